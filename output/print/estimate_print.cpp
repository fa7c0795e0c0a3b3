#include "output/print/estimate_print.h"

#include "editors/document/document_core.h"
#include "platform/dataset/dataset.h"

namespace tplprint {

EstimatePrint::EstimatePrint(TemplateSink &sink, TMitsumoriDocument &doc, ds::ClientDataSet &format,
                             ds::ClientDataSet &kaisya, std::function<QString(const QString &)> kojiCd, int &y,
                             QString &printSheet, int incY)
    : TemplateDocument(sink, format, y, printSheet, incY), doc_(doc), kaisya_(kaisya), kojiCd_(std::move(kojiCd))
{
}

ds::ClientDataSet &EstimatePrint::header() const
{
    return doc_.Header();
}

ds::ClientDataSet &EstimatePrint::lines() const
{
    return doc_.Lines();
}

void EstimatePrint::Run()
{
    Opening();
    Cover();
    Breakdown();
}

void EstimatePrint::Opening() {}
std::vector<int> EstimatePrint::BlockList() const { return {}; }
void EstimatePrint::Breakdown() {}
void EstimatePrint::ClosingLines() {}
QString EstimatePrint::BlockFilter(bool, bool, const QString &) { return {}; }
void EstimatePrint::PAGE_HEADER_WRITE() {}
void EstimatePrint::blockStart(int, bool &) {}
void EstimatePrint::headingRow(int) {}
void EstimatePrint::lineRow() {}
void EstimatePrint::welfareBreakdown() {}

}  // namespace tplprint
