#include "output/print/estimate_print.h"

#include "output/print/template_vars.h"
#include "output/print/tree_print_impl.h"

#include "editors/document/document_core.h"
#include "platform/dataset/dataset.h"
#include "platform/report/report.h"

#include <memory>

namespace tplprint {

namespace {

const QString kKomoku = QStringLiteral("**KOMOKU");

// The cells of a decorated total row.
const QStringList &keiCells()
{
    static const QStringList cells{kKomoku,
                                   QStringLiteral("**M_KINGAKU"),
                                   QStringLiteral("**Y_KINGAKU"),
                                   QStringLiteral("**RIEKI"),
                                   QStringLiteral("**RIEKI_RITSU"),
                                   QStringLiteral("**BIKOU"),
                                   QStringLiteral("**HATTYUSAKI_CD"),
                                   QStringLiteral("**HATTYUSAKI_NAME"),
                                   QStringLiteral("**UCHIWAKE_MEMO")};
    return cells;
}

// The cells of a line.
const TemplateDocument::LineLayout &lineLayout()
{
    static const TemplateDocument::LineLayout layout{
        {{"**KIKAKU", "SHIYO"}, {"**TAX_FLG", "TAX_FLG"}, {"**ROUMUHI_FLG", "ROUMUHI_FLG"}},
        {{"**M_SU", "M_SU", "**M_TANKA", "M_TANKA"}, {"**Y_SU", "Y_SU", "**Y_TANKA", "Y_TANKA"}},
        true,
        {{"**NEBIKI_RITSU", "NEBIKI_RITSU"}, {"**SHIKIRI_RITSU", "SHIKIRI_RITSU"}},
        {{"**M_KINGAKU", "M_KEI", "M_SYOKEI"},
         {"**Y_KINGAKU", "Y_KEI", "Y_SYOKEI"},
         {"**RIEKI", "RIEKI", "SYOKEI_RIEKI"},
         {"**RIEKI_RITSU", "RIEKI_RITSU", "SYOKEI_RIEKI_RITSU"}},
        {{"**BIKOU", "TEKIYO"},
         {"**HATTYUSAKI_CD", "HATTYUSAKI_CD"},
         {"**HATTYUSAKI_NAME", "HATTYUSAKI_NAME"},
         {"**UCHIWAKE_MEMO", "MEMO"},
         {"**SYUKEI_NAME", "SYUKEI_NAME"}},
        keiCells()};
    return layout;
}

}  // namespace

template class TreePrint<TMitsumoriDocument>;

EstimatePrint::EstimatePrint(TemplateSink &sink, TMitsumoriDocument &doc, ds::ClientDataSet &format,
                             ds::ClientDataSet &kaisya, std::function<QString(const QString &)> kojiCd, int &y,
                             QString &printSheet, int incY)
    : TreePrint(sink, doc, format, kaisya, std::move(kojiCd), y, printSheet, incY, tplvars::Estimate, lineLayout())
{
}

std::vector<int> EstimatePrint::BlockList() const
{
    return EstimateBlockList(doc_.VST(), FormatText("HIDE_CHILD_PRINT_FLG"), FormatText("Y_FLG"));
}

std::vector<int> EstimateBlockList(const TMitsumoriTree &t, const QString &mode, const QString &yFlg)
{
    // A parent carries blocks when it is sold: it has a selling quantity or
    // amount (or the budget-only switch prints every one).
    auto sold = [&t, &yFlg](PVirtualNode p) {
        if (yFlg == QStringLiteral("○"))
            return true;
        if (!yFlg.isEmpty())
            return false;
        const TMitsumoriTreeData &d = t.Data(p);
        return !d.R_M_SU.isZero() || !d.R_M_KEI.isZero();
    };
    return BlockList(t, mode, sold);
}

QString EstimatePrint::BlockFilter(bool yFlg, bool level0, const QString &parentLinkId)
{
    QString f = level0 ? QStringLiteral("M_PRINT_FLG IS NULL AND NODE_LEVEL = 0")
                       : QStringLiteral("M_PRINT_FLG IS NULL AND P_M_LINK_ID = '") + parentLinkId + u'\'';
    if (yFlg)
        return f;
    if (level0)
        return f + QStringLiteral(
                       " AND (M_SU IS NOT NULL  OR  (CHILD_COUNT = 0 AND   M_SU IS NULL AND   Y_SU IS NULL AND   "
                       "M_SYOKEI IS NULL)  OR  (CHILD_COUNT <> 0 AND   (M_SU IS NOT NULL OR   (M_KEI IS NOT NULL AND "
                       "M_KEI <> 0)))  OR  ((KUBUN_FLG = '小計' OR    KUBUN_FLG = '合計') AND   (M_SYOKEI <> 0 OR   "
                       "(M_SYOKEI = 0 AND    Y_SYOKEI = 0))))");
    return f + QStringLiteral(
                   " AND (M_SU IS NOT NULL OR  (CHILD_COUNT = 0 AND   M_SU IS NULL AND   Y_SU IS NULL AND   M_SYOKEI "
                   "IS NULL) OR  (CHILD_COUNT <> 0 AND   (M_SU IS NOT NULL OR   (M_KEI IS NOT NULL AND M_KEI <> 0)))  "
                   "OR  ((KUBUN_FLG = '小計' OR    KUBUN_FLG = '合計') AND   (M_SYOKEI <> 0 OR   (M_SYOKEI = 0 AND    "
                   "Y_SYOKEI = 0))))");
}

QString EstimatePrint::blockFilter(tree::NodeId first, bool top) const
{
    return BlockFilter(FormatOn("Y_FLG"), top, doc_.VST().Data(first).R_P_M_LINK_ID);
}

// ---- Closing lines ----

void EstimatePrint::ClosingLines()
{
    const ds::ClientDataSet &h = header();
    // A unit-price estimate has none.
    if (!FieldIsNull(h, "TANKA_M_FLG"))
        return;
    const bool taxPrint = FieldText(h, "TAX_PRINT") == QStringLiteral("消費税出力");
    using W = When;
    const ClosingRow nebikiBe{"[値　　　引]", W::NonZero, "M_BE_NEBIKI", {{"**M_KINGAKU", "M_BE_NEBIKI"}},
                              "M_BE_NEBIKI_TEKIYO"};
    const ClosingRow kojiKei{"[工　事　計]",
                             W::NonZero,
                             "M_H_FUKURIHI",
                             {{"**M_KINGAKU", "M_KOJI_KEI"},
                              {"**Y_KINGAKU", "Y_KOJI_KEI"},
                              {"**RIEKI", "KOJI_KEI_RIEKI"},
                              {"**RIEKI_RITSU", "KOJI_KEI_RIEKI_RITSU"}}};
    const ClosingRow fukurihi{
        "[法定福利費]", W::NonZero, "M_H_FUKURIHI", {{"**M_KINGAKU", "M_H_FUKURIHI"}, {"**Y_KINGAKU", "Y_H_FUKURIHI"}},
        nullptr,        true};
    auto keiKomi = [](W when) {
        return ClosingRow{"[税込み合計]",
                          when,
                          "M_KEI_KOMI",
                          {{"**M_KINGAKU", "M_KEI_KOMI"},
                           {"**Y_KINGAKU", "Y_KEI_KOMI"},
                           {"**RIEKI", "KEI_KOMI_RIEKI"},
                           {"**RIEKI_RITSU", "KEI_KOMI_RIEKI_RITSU"}}};
    };
    const ClosingRow hikazei{"[うち非課税]", W::NonZero, "M_HIKAZEI",
                             {{"**M_KINGAKU", "M_HIKAZEI"}, {"**Y_KINGAKU", "Y_HIKAZEI"}}};
    auto tax = [](W when) {
        return ClosingRow{"[消　費　税]", when, "M_TAX", {{"**M_KINGAKU", "M_TAX"}, {"**Y_KINGAKU", "Y_TAX"}}};
    };
    const ClosingRow nebikiAf{"[値　　　引]", W::NonZero, "M_AF_NEBIKI", {{"**M_KINGAKU", "M_AF_NEBIKI"}},
                              "M_AF_NEBIKI_TEKIYO"};
    // Only when the tax is printed.
    auto withTax = [taxPrint](ClosingRow r) {
        r.enabled = taxPrint;
        return r;
    };

    std::vector<ClosingRow> rows;
    if (FieldText(h, "TANKA_KUBUN") != QStringLiteral("税込")) {
        rows = {nebikiBe,
                kojiKei,
                fukurihi,
                {"[合　　　計]",
                 W::NotNull,
                 "M_KEI",
                 {{"**M_KINGAKU", "M_KEI"},
                  {"**Y_KINGAKU", "Y_KEI"},
                  {"**RIEKI", "KEI_RIEKI"},
                  {"**RIEKI_RITSU", "KEI_RIEKI_RITSU"}}},
                withTax(hikazei),
                withTax(tax(W::NotNull)),
                withTax(nebikiAf),
                withTax(keiKomi(W::NotNull))};
    } else {
        rows = {nebikiAf, kojiKei, fukurihi, keiKomi(W::Always), hikazei, tax(W::Always)};
    }
    ClosingTable(rows, h, keiCells(), {QStringLiteral("M_"), QStringLiteral("Y_")});
}

}  // namespace tplprint
