#include "output/print/order_print.h"

#include "output/print/template_vars.h"

#include "platform/dataset/dataset.h"
#include "platform/report/report.h"

namespace tplprint {

namespace {

const QString kKomoku = QStringLiteral("**KOMOKU");
const QString kKingaku = QStringLiteral("**KINGAKU");

// The cells of a decorated total line.
const QStringList &keiCells()
{
    static const QStringList cells{kKomoku, kKingaku, QStringLiteral("**BIKOU")};
    return cells;
}

}  // namespace

OrderPrint::OrderPrint(TemplateSink &sink, ds::ClientDataSet &header, ds::ClientDataSet &lines,
                       ds::ClientDataSet &format, ds::ClientDataSet &kaisya,
                       std::function<QString(const QString &)> kojiCd, int &y, QString &printSheet, int incY)
    : TemplateDocument(sink, format, y, printSheet, incY), header_(header), lines_(lines), kaisya_(kaisya),
      kojiCd_(std::move(kojiCd))
{
}

void OrderPrint::Opening()
{
    tankaFlg_ = FormatOn("TANKA_FLG");
    if (FormatOn("DTL_ON_HYOSHI_FLG"))
        HYOSHI_SET();
    else
        UCHIWAKE_SET();
}

void OrderPrint::Cover()
{
    sink_.BeginPage(QStringLiteral("表紙"), QStringLiteral("1"));

    const ds::ClientDataSet &h = header_;
    const QString kojiId = FieldText(h, "KOJI_ID");
    const QString kojiCd = kojiId.isEmpty() || !kojiCd_ ? QString() : kojiCd_(kojiId);
    tplvars::Write(sink_, tplvars::DocumentHeader(h, tplvars::Order, kojiCd));
    tplvars::Write(sink_, tplvars::Company(kaisya_));
    tplvars::Write(sink_, tplvars::OrderAmounts(h));
    tplvars::Write(sink_, tplvars::Staff(h, tplvars::Order));
    tplvars::WriteStamp(sink_, FieldText(h, "IMAGE1"), format_);

    // Lines on the cover go on on the open cover page from Y 0.
    Y = 0;
    if (!FormatOn("DTL_ON_HYOSHI_FLG"))
        PageBreak(true);
}

void OrderPrint::PAGE_HEADER_WRITE()
{
    HeaderStr(QStringLiteral("**KAISYA"), FieldText(kaisya_, "KAISYA_NAME"));
    HeaderStr(QStringLiteral("**T_NO"), FieldText(header_, "T_NO"));
    HeaderStr(QStringLiteral("**KOJI"), FieldText(header_, "KOJI_NAME"));
}

void OrderPrint::Lines()
{
    ds::ClientDataSet &d = lines_;
    for (d.First(); !d.Eof(); d.Next()) {
        PageFullCheck();
        lineRow();
        ++Y;
    }
}

void OrderPrint::lineRow()
{
    // quantities and prices are judged at four decimals
    static const LineLayout layout{{{"**KIKAKU", "SHIYO"}, {"**TAX_FLG", "TAX_FLG"}},
                                   {{"**SU", "SU", "**TANKA", "T_TANKA"}},
                                   false,
                                   {},
                                   {{"**KINGAKU", "T_KEI", "T_SYOKEI"}},
                                   {{"**BIKOU", "TEKIYO"}},
                                   keiCells()};
    LineCells(layout, lines_, tankaFlg_);
}

const std::vector<OrderPrint::ClosingRow> &OrderPrint::ClosingTable(const QString &tankaKubun)
{
    static const std::vector<ClosingRow> withoutTax{
        {"[税抜き合計]", "T_KEI"}, {"[消　費　税]", "T_TAX"}, {"[税込み合計]", "T_KEI_KOMI"}};
    static const std::vector<ClosingRow> withTax{{"[税込み合計]", "T_KEI_KOMI"}, {"[消　費　税]", "T_TAX"}};
    return tankaKubun == QStringLiteral("税込") ? withTax : withoutTax;
}

void OrderPrint::ClosingLines()
{
    for (const ClosingRow &c : ClosingTable(FieldText(header_, "TANKA_KUBUN"))) {
        if (FieldIsNull(header_, c.field))
            continue;
        // a failure to end the full page stops the print here
        if (Y >= LinesPerPage())
            PageBreak(false);
        ClosingLineBlock(keiCells(), QString::fromUtf8(c.label), {{kKingaku, FieldMoney(header_, c.field).toDouble()}});
    }
}

}  // namespace tplprint
