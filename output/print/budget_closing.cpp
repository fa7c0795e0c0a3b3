/*
 * Keeps one table of the budget's closing lines together with the rules for showing each of them.
 * An output walks its own list of BudgetLine values, fetches each row with BudgetClosingOf and
 * asks BudgetLineShown whether the header data calls for it. Nothing is remembered between calls:
 * the conditions read the header dataset passed in.
 */
#include "output/print/budget_closing.h"

#include "output/print/template_document.h"

namespace tplprint {

namespace {

using L = BudgetLine;

// BudgetClosingOf indexes this array by the enum value, so the rows must stand in the order of
// BudgetLine; a new line goes in at the same place in both.
const BudgetClosingLine kLines[] = {
    {L::DiscountBefore, "[値　　　引]", "M_BE_NEBIKI", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     "M_BE_NEBIKI_TEKIYO", nullptr, nullptr, nullptr, nullptr},
    {L::WorksTotal, "[工　事　計]", "M_KOJI_KEI", "Y_KOJI_KEI", "T_KOJI_KEI_KIKAN", "KOJI_KEI_ZAN",
     "KOJI_KEI_RIEKI_RITSU", "KOJI_KEI_RIEKI", "T_KOJI_KEI_RIEKI_RITSU", "T_KOJI_KEI_RIEKI", nullptr, "**M_KOJI_KEI",
     "**Y_KOJI_KEI", "**T_KOJI_KEI", "**Z_KOJI_KEI"},
    {L::Welfare, "[法定福利費]", "M_H_FUKURIHI", "Y_H_FUKURIHI", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     nullptr, "**M_H_FUKURIHI", "**Y_H_FUKURIHI", nullptr, nullptr},
    {L::Total, "[合　　　計]", "M_KEI", "Y_KEI", "T_KEI_KIKAN", "ZAN", "KEI_RIEKI_RITSU", "KEI_RIEKI",
     "T_KEI_RIEKI_RITSU", "T_KEI_RIEKI", nullptr, "**M_KEI", "**Y_KEI", "**T_KEI", "**Z_KEI"},
    {L::NonTaxable, "[うち非課税]", "M_HIKAZEI", "Y_HIKAZEI", "T_HIKAZEI_KIKAN", nullptr, nullptr, nullptr, nullptr,
     nullptr, nullptr, "**M_HIKAZEI", "**Y_HIKAZEI", "**T_HIKAZEI", nullptr},
    {L::Tax, "[消　費　税]", "M_TAX", "Y_TAX", "T_TAX_KIKAN", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     "**M_TAX", "**Y_TAX", "**T_TAX", nullptr},
    {L::DiscountAfter, "[値　　　引]", "M_AF_NEBIKI", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
     "M_AF_NEBIKI_TEKIYO", "**M_AF_NEBIKI", nullptr, nullptr, nullptr},
    {L::TotalWithTax, "[税込み合計]", "M_KEI_KOMI", "Y_KEI_KOMI", "T_KEI_KOMI_KIKAN", "ZAN_KOMI",
     "KEI_KOMI_RIEKI_RITSU", "KEI_KOMI_RIEKI", "T_KEI_KOMI_RIEKI_RITSU", "T_KEI_KOMI_RIEKI", nullptr, "**M_KEI_KOMI",
     "**Y_KEI_KOMI", "**T_KEI_KOMI", "**Z_KEI_KOMI"},
};

}  // namespace

const BudgetClosingLine &BudgetClosingOf(BudgetLine id)
{
    return kLines[int(id)];
}

bool BudgetLineShown(const BudgetClosingLine &line, BudgetWhen when, const ds::ClientDataSet &h)
{
    switch (when) {
    case BudgetWhen::Always:
        return true;
    case BudgetWhen::NotNull:
        // Null and zero differ here: a stored 0 still shows the line.
        return !FieldIsNull(h, line.m);
    case BudgetWhen::Table:
        break;
    }
    switch (line.id) {
    case L::DiscountBefore:
    case L::DiscountAfter:
        return !FieldIsNull(h, line.m);
    case L::WorksTotal:
    case L::Welfare:
        // The works total depends on the welfare cost, not on its own amount: with M_H_FUKURIHI at
        // 0 both lines drop out.
        return !FieldMoney(h, "M_H_FUKURIHI").isZero();
    case L::NonTaxable:
        // One side is enough: estimate 0 and ordered 5,000 shows the line. The budget's Y_HIKAZEI
        // is not consulted.
        return !FieldMoney(h, "M_HIKAZEI").isZero() || !FieldMoney(h, "T_HIKAZEI_KIKAN").isZero();
    default:
        return true;
    }
}

bool BudgetTaxIncluded(const ds::ClientDataSet &h)
{
    return FieldText(h, "TANKA_KUBUN") == QStringLiteral("税込");
}

}  // namespace tplprint
