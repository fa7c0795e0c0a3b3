#include "output/print/invoice_print.h"

#include "output/print/template_vars.h"
#include "output/print/tree_print_impl.h"

#include "editors/document/seikyu_document.h"
#include "platform/dataset/dataset.h"
#include "platform/report/report.h"

namespace tplprint {

namespace {

const QString kKomoku = QStringLiteral("**KOMOKU");

// The cells of a decorated total row.
const QStringList &keiCells()
{
    static const QStringList cells{kKomoku, QStringLiteral("**S_KINGAKU"), QStringLiteral("**BIKOU"),
                                   QStringLiteral("**UCHIWAKE_MEMO")};
    return cells;
}

// The cells of a line.
const TemplateDocument::LineLayout &lineLayout()
{
    static const TemplateDocument::LineLayout layout{
        {{"**KIKAKU", "SHIYO"}, {"**TAX_FLG", "TAX_FLG"}, {"**ROUMUHI_FLG", "ROUMUHI_FLG"}},
        {{"**S_SU", "S_SU", "**S_TANKA", "S_TANKA"}},
        true,
        {{"**NEBIKI_RITSU", "NEBIKI_RITSU"}},
        {{"**S_KINGAKU", "S_KEI", "S_SYOKEI"}},
        {{"**BIKOU", "TEKIYO"}, {"**UCHIWAKE_MEMO", "MEMO"}},
        keiCells()};
    return layout;
}

}  // namespace

template class TreePrint<TSeikyuDocument>;

InvoicePrint::InvoicePrint(TemplateSink &sink, TSeikyuDocument &doc, ds::ClientDataSet &format,
                           ds::ClientDataSet &kaisya, std::function<QString(const QString &)> kojiCd, int &y,
                           QString &printSheet, int incY)
    : TreePrint(sink, doc, format, kaisya, std::move(kojiCd), y, printSheet, incY, tplvars::Invoice, lineLayout())
{
}

void InvoicePrint::Cover()
{
    coverPage({tplvars::InvoiceAmounts(header())});
}

std::vector<int> InvoicePrint::BlockList() const
{
    return tplprint::BlockList(doc_.VST(), FormatText("HIDE_CHILD_PRINT_FLG"));
}

QString InvoicePrint::BlockFilter(bool top, const QString &parentLinkId)
{
    return top ? QStringLiteral("S_PRINT_FLG IS NULL AND NODE_LEVEL = 0")
               : QStringLiteral("S_PRINT_FLG IS NULL AND P_S_LINK_ID = ") + FilterQuoted(parentLinkId);
}

QString InvoicePrint::blockFilter(tree::NodeId first, bool top) const
{
    return BlockFilter(top, doc_.VST().Data(first).R_P_S_LINK_ID);
}

// ---- Closing lines ----

void InvoicePrint::ClosingLines()
{
    using W = When;
    auto kingaku = [](const char *field) {
        return std::vector<std::pair<const char *, const char *>>{{"**S_KINGAKU", field}};
    };
    const ClosingRow kojiKei{"[工　事　計]", W::NonZero, "S_H_FUKURIHI", kingaku("S_KOJI_KEI")};
    const ClosingRow fukurihi{"[法定福利費]", W::NonZero, "S_H_FUKURIHI", kingaku("S_H_FUKURIHI"), nullptr, true};
    const ClosingRow kiseikyu{"[既請求金額]", W::NonZero, "S_KISEIKYU", kingaku("S_KISEIKYU"), "S_KISEIKYU_TEKIYO"};
    const ClosingRow hikazei{"[うち非課税]", W::NonZero, "S_HIKAZEI", kingaku("S_HIKAZEI")};

    std::vector<ClosingRow> rows;
    if (FieldText(header(), "TANKA_KUBUN") != QStringLiteral("税込")) {
        rows = {{"[値　　　引]", W::NonZero, "S_BE_NEBIKI", kingaku("S_BE_NEBIKI"), "S_BE_NEBIKI_TEKIYO"},
                kojiKei,
                fukurihi,
                {"[合　　　計]", W::NotNull, "S_KEI", kingaku("S_KEI")},
                hikazei,
                // tested on the tax with the earlier invoices', showing this invoice's own
                {"[消　費　税]", W::NotNull, "S_TAX", kingaku("S_KEI_TAX")},
                {"[値　　　引]", W::NotNull, "S_AF_NEBIKI", kingaku("S_AF_NEBIKI"), "S_AF_NEBIKI_TEKIYO"},
                kiseikyu,
                {"[税込み合計]", W::NotNull, "S_KEI_KOMI", kingaku("S_KEI_KOMI")}};
    } else {
        rows = {{"[値　　　引]", W::NonZero, "S_AF_NEBIKI", kingaku("S_AF_NEBIKI"), "S_AF_NEBIKI_TEKIYO"},
                kojiKei,
                fukurihi,
                kiseikyu,
                {"[税込み合計]", W::Always, nullptr, kingaku("S_KEI_KOMI")},
                hikazei,
                {"[消　費　税]", W::Always, nullptr, kingaku("S_TAX")}};
    }
    // the advance payments (held negative) and what is left to bill
    rows.push_back({"[内　　　金]", W::NonZero, "UCHIKIN", kingaku("UCHIKIN")});
    rows.push_back({"[御請求金額]", W::NonZero, "UCHIKIN", kingaku("SASHIHIKI")});
    ClosingTable(rows, header(), keiCells(), {QStringLiteral("S_")});
}

}  // namespace tplprint
