#include "output/workbook/budget_user_book.h"

#include "data/modules/dm_db_m.h"
#include "editors/purchasing/yosan_model.h"
#include "output/print/template_document.h"
#include "output/print/template_vars.h"
#include "output/print/tree_document.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"

namespace tplbook {

namespace {

// The detail variables in the order of the scan; the lettered ones keep
// their column letters for formulas, the numeric ones are cleared to 0.
struct BudgetDetail {
    const char *name;
    bool lettered;
    bool numeric;
};
constexpr BudgetDetail kDetail[] = {
    {"**NO", false, false},          {"**KOMOKU", true, false},           {"**KIKAKU", false, false},
    {"**M_SU", true, true},          {"**Y_SU", true, true},              {"**TANI", false, false},
    {"**M_TANKA", true, true},       {"**Y_TANKA", true, true},           {"**M_KINGAKU", true, true},
    {"**Y_KINGAKU", true, true},     {"**RIEKI_RITSU", true, true},       {"**RIEKI", true, true},
    {"**BIKOU", false, false},       {"**HATTYUSAKI_CD", false, false},   {"**HATTYUSAKI_NAME", false, false},
    {"**TAX_FLG", true, false},      {"**T_SU", true, true},              {"**T_TANI", false, false},
    {"**T_TANKA", true, true},       {"**T_KINGAKU", true, true},         {"**Y_ZANDAKA", true, true},
    {"**T_BIKOU", false, false},     {"**T_NO", false, false},            {"**T_JYOKYO", false, false},
    {"**T_DATE", false, false},      {"**T_HATTYUSAKI_CD", false, false}, {"**T_HATTYUSAKI_NAME", false, false},
    {"**T_TAX_FLG", true, false},    {"**UCHIWAKE_MEMO", false, false},   {"**SYUKEI_NAME", false, false},
};
static_assert(std::size(kDetail) == BudgetBook::vCount);

}  // namespace

const Profile &BudgetProfile()
{
    static const Profile p = [] {
        Profile p;
        for (const BudgetDetail &d : kDetail)
            p.detail.push_back({d.name, d.lettered, d.numeric,
                                qstrcmp(d.name, "**BIKOU") == 0 ? "**M_BIKOU" : nullptr});
        p.linkedHeader = {"**M_NO", "**KAISYA", "**KOJI", "**M_DATE", "**KOKYAKU"};
        return p;
    }();
    return p;
}

BudgetBook::BudgetBook(TF_xls_m &job, TDM_db_m &dm, TYosanModel &model, ds::ClientDataSet &format,
                       ds::ClientDataSet &kaisya, ds::ClientDataSet *xlsCol, QString summaryDate)
    : TemplateBook(job, BudgetProfile(), format, xlsCol),
      dm_(dm),
      model_(model),
      kaisya_(kaisya),
      summaryDate_(std::move(summaryDate))
{
}

BudgetBook::~BudgetBook() = default;

ds::ClientDataSet &BudgetBook::header() const
{
    return model_.Header();
}

const TJikkoTreeData &BudgetBook::data(tree::NodeId n) const
{
    return model_.VST().Data(n);
}

std::vector<int> BudgetBook::BlockList() const
{
    return tplprint::BlockList(model_.VST(), FormatText("HIDE_CHILD_PRINT_FLG"), {}, true);
}

const std::vector<BudgetBook::CoverFormula> &BudgetBook::CoverFormulas()
{
    static const std::vector<CoverFormula> f = {
        {"**KOJI_KEI_RIEKI", "**M_KOJI_KEI", "**Y_KOJI_KEI", false, "KOJI_KEI_RIEKI"},
        {"**KOJI_KEI_RIEKI_RITSU", "**M_KOJI_KEI", "**Y_KOJI_KEI", true, "KOJI_KEI_RIEKI_RITSU"},
        {"**Z_KOJI_KEI", "**Y_KOJI_KEI", "**T_KOJI_KEI", false, "KOJI_KEI_ZAN"},
        {"**T_KOJI_KEI_RIEKI", "**M_KOJI_KEI", "**T_KOJI_KEI", false, "T_KOJI_KEI_RIEKI"},
        {"**T_KOJI_KEI_RIEKI_RITSU", "**M_KOJI_KEI", "**T_KOJI_KEI", true, "T_KOJI_KEI_RIEKI_RITSU"},
        {"**KEI_RIEKI", "**M_KEI", "**Y_KEI", false, "KEI_RIEKI"},
        {"**KEI_RIEKI_RITSU", "**M_KEI", "**Y_KEI", true, "KEI_RIEKI_RITSU"},
        {"**Z_KEI", "**Y_KEI", "**T_KEI", false, "ZAN"},
        {"**T_KEI_RIEKI", "**M_KEI", "**T_KEI", false, "T_KEI_RIEKI"},
        {"**T_KEI_RIEKI_RITSU", "**M_KEI", "**T_KEI", true, "T_KEI_RIEKI_RITSU"},
        {"**KEI_KOMI_RIEKI", "**M_KEI_KOMI", "**Y_KEI_KOMI", false, "KEI_KOMI_RIEKI"},
        {"**KEI_KOMI_RIEKI_RITSU", "**M_KEI_KOMI", "**Y_KEI_KOMI", true, "KEI_KOMI_RIEKI_RITSU"},
        {"**T_KEI_KOMI_RIEKI", "**M_KEI_KOMI", "**T_KEI_KOMI", false, "T_KEI_KOMI_RIEKI"},
        {"**T_KEI_KOMI_RIEKI_RITSU", "**M_KEI_KOMI", "**T_KEI_KOMI", true, "T_KEI_KOMI_RIEKI_RITSU"},
        {"**Z_KEI_KOMI", "**Y_KEI_KOMI", "**T_KEI_KOMI", false, "ZAN_KOMI"},
    };
    return f;
}

// ---- Cover ----

void BudgetBook::CoverBlock()
{
}

void BudgetBook::coverFormula(const CoverFormula &) {}
void BudgetBook::coverImage() {}

std::vector<HeaderValue> BudgetBook::SheetHeader() const
{
    return {};
}

// ---- Blocks ----

void BudgetBook::Blocks()
{
    std::vector<int> blocks = BlockList();
    InitLines();
    for (blockIndex_ = 0; blockIndex_ < int(blocks.size()); ++blockIndex_) {
        blockHead(blocks[size_t(blockIndex_)]);
        BlockLines(first_);
        if (heading_ == tree::NoNode)
            ClosingLines();
        blockEnd();
    }
    FillListEnd();
}

void BudgetBook::blockHead(int) {}
void BudgetBook::blockEnd() {}
void BudgetBook::headingLinks() {}

// ---- Final passes ----

void BudgetBook::FinalPass()
{
    if (listSheet())
        HeadingStyling();
    if (FormatOn("KEI_FLG"))
        TotalStyling();
    if (FUNC_FLG)
        TaxFixUp();
    else
        ValueMode();
}

}  // namespace tplbook
