#pragma once
// The members of TreePrint (tree_document.h), included by the print of each
// kind with its document's declaration, which instantiates them once.

#include "output/print/tree_document.h"

namespace tplprint {

template <class Document>
TreePrint<Document>::TreePrint(TemplateSink &sink, Document &doc, ds::ClientDataSet &format,
                               ds::ClientDataSet &kaisya, std::function<QString(const QString &)> kojiCd, int &y,
                               QString &printSheet, int incY, const tplvars::DocumentProfile &profile,
                               const LineLayout &line)
    : DocumentPrint(sink, format, doc.Lines(), doc.VST(), y, printSheet, incY),
      doc_(doc),
      kaisya_(kaisya),
      kojiCd_(std::move(kojiCd)),
      profile_(profile),
      line_(line)
{
}

template <class Document>
void TreePrint<Document>::Breakdown()
{
    Blocks(BlockList());
}

template <class Document>
void TreePrint<Document>::PAGE_HEADER_WRITE()
{
    DocumentPageHeader(header(), kaisya_, profile_);
}

template <class Document>
QString TreePrint<Document>::blockLabel(tree::NodeId first) const
{
    return doc_.KomokuLabelWrite(first);
}

template <class Document>
TreeDocument::Heading TreePrint<Document>::heading(tree::NodeId parent) const
{
    const auto &p = doc_.VST().Data(parent);
    return {p.R_KOMOKU_NO, p.R_KOMOKU_NAME, p.R_TEKIYO};
}

template <class Document>
void TreePrint<Document>::lineRow()
{
    LineCells(line_, lines_, tankaFlg_);
}

template <class Document>
void TreePrint<Document>::coverPage(const std::vector<tplvars::VarList> &amounts)
{
    CoverPage(header(), kaisya_, profile_, kojiCd_, amounts);
}

template <class Document>
ds::ClientDataSet &TreePrint<Document>::header() const
{
    return doc_.Header();
}

template <class Document>
ds::ClientDataSet &TreePrint<Document>::lines() const
{
    return doc_.Lines();
}

}  // namespace tplprint
