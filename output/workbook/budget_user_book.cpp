#include "output/workbook/budget_user_book.h"

#include "data/modules/dm_db_m.h"
#include "editors/purchasing/yosan_model.h"
#include "output/print/budget_print.h"
#include "output/print/template_document.h"
#include "output/print/template_vars.h"
#include "output/print/tree_document.h"
#include "output/workbook/book_formulas.h"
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
    return tplprint::BudgetBlockList(model_, FormatText("HIDE_CHILD_PRINT_FLG"));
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
    const ds::ClientDataSet &h = header();
    // Where the operands of the profit formulas stand, before any cell of
    // the cover is written.
    QHash<QByteArray, QString> at;
    for (const CoverFormula &f : CoverFormulas())
        for (const char *v : {f.a, f.b})
            if (!at.contains(v)) {
                int c = -1, r = -1;
                try {
                    book_.GetVarNamePos(QString::fromLatin1(v), c, r);
                } catch (const xlsx::XlsxError &) {
                    c = r = -1;
                }
                at.insert(v, c >= 0 && r >= 0 ? TF_xls_m::CalcCellName(c, r) : QString());
            }

    const QString kojiId = tplprint::FieldText(h, "KOJI_ID");
    QString kojiCd;
    if (!kojiId.isEmpty())
        Guarded([&] { kojiCd = dm_.GET_KOJI_CD(kojiId); });
    // the template's own number formats show the rates
    tplvars::Write(book_, tplvars::BudgetCover(h, kaisya_, summaryDate_, kojiCd, QString()));
    tplvars::Write(book_, tplprint::ReadBudgetCoverTexts(dm_, h));
    tplvars::Write(book_, tplvars::Staff(h, tplvars::Budget));

    for (const CoverFormula &f : CoverFormulas()) {
        const QString a = at.value(f.a), b = at.value(f.b);
        if (a.isEmpty() || b.isEmpty())
            continue;  // the figure BudgetCover wrote stays
        // a rate over a zero base shows 0, not a division error
        const QString formula = f.rate ? QStringLiteral("IF(%1=0,0,(%1-%2)/%1*100)").arg(a, b)
                                       : QStringLiteral("%1-%2").arg(a, b);
        const double cached = tplprint::FieldIsNull(h, f.field) ? 0.0 : tplprint::FieldValue(h, f.field).toDouble();
        const QString var = QString::fromLatin1(f.result);
        for (xlsx::XlsCell &cell : book_.Cells(var))
            Guarded([&] {
                cell.Attr().PutFontColor(linkColor_);
                cell.PutFunc(formula, cached);
            });
    }

    tplvars::WriteStamp(book_, tplprint::FieldText(h, "IMAGE1"), format_);
}

std::vector<HeaderValue> BudgetBook::SheetHeader() const
{
    const ds::ClientDataSet &h = header();
    return {{"**SYUKEI_DATE", QStringLiteral("集計日：") + summaryDate_},
            {"**KAISYA", tplprint::FieldText(kaisya_, "KAISYA_NAME")},
            {"**M_NO", tplprint::FieldText(h, "M_NO")},
            {"**KOJI", tplprint::FieldText(h, "KOJI_NAME")},
            {"**M_DATE", tplprint::FieldValue(h, "M_DATE"), true},
            {"**KOKYAKU", tplvars::Kokyaku(h)}};
}

// ---- Blocks ----

void BudgetBook::Blocks()
{
    const std::vector<int> blocks = BlockList();
    // Only the hidden levels: the cover is deleted at the end, so no line
    // may go onto it; the blocks start on breakdown sheets.
    if (FormatText("HIDE_CHILD_PRINT_FLG") == QStringLiteral("●"))
        UCHIWAKE_SET();
    order_ = tplprint::PreOrder(model_.VST());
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

void BudgetBook::blockHead(int entry)
{
    const tree::Tree<TJikkoTreeData> &t = model_.VST();
    first_ = order_[size_t(entry)];
    heading_ = t.Level(first_) > 0 ? t.Parent(first_) : tree::NoNode;
    heading = Heading();
    if (heading_ != tree::NoNode) {
        const TJikkoTreeData &p = t.Data(heading_);
        heading.present = true;
        heading.label = model_.KomokuLabelWrite(first_);
        heading.no = p.R_KOMOKU_NO;
        heading.name = p.R_KOMOKU_NAME;
        heading.spec = p.R_SHIYO;
    }

    if (kind() == Sheet::Breakdown) {
        UCHIWAKE_SET();
        UCHIWAKE_SHEET_ADD();
    }
    if (listSheet() && kind() == Sheet::Breakdown && !SheetAdded()) {
        // on below the earlier blocks, after a separator row
        DETAIL_ROW_ADD();
        Marker().PutStr(kSeparatorMarker);
        ++job_.Y;
    } else {
        job_.Y = 0;
    }
    if (listSheet() && heading.present) {
        DETAIL_ROW_ADD();
        Marker().PutStr(kHeadingMarker);
        if (Has(vNo))
            At(vNo).PutStr(heading.no);
        if (Has(vKomoku))
            At(vKomoku).PutStr(heading.name);
        if (Has(vKikaku))
            At(vKikaku).PutStr(heading.spec);
        ++job_.Y;
    }
    StartRanges();
    blockRows_ = 0;
}

void BudgetBook::blockEnd()
{
    FillBlockEnd(heading_ == tree::NoNode);
    if (heading_ != tree::NoNode)
        headingLinks();
    else
        UCHIWAKE_SET();  // every later block goes to the breakdown sheets
}

void BudgetBook::headingLinks()
{
    const TJikkoTreeData &h = data(heading_);
    // The block's rows on the current sheet, its subtotal and total rows
    // left out.
    const QString prefix = xlsx::SheetPrefix(CurrentSheet());
    const int from = job_.GOKEI_S_ROW, to = job_.DSR + job_.Y;
    struct Amount {
        int var;
        double cached;
        QString formula;
    };
    std::vector<Amount> amounts;
    for (const auto &[v, kei] : {std::pair{int(vMKingaku), h.R_M_KEI}, std::pair{int(vYKingaku), h.R_Y_KEI},
                                 std::pair{int(vTKingaku), h.R_T_KEI}})
        if (Has(v))
            amounts.push_back({v, kei.toDouble(), fx::SumLessTotals(prefix, Letters(v), Letters(vKomoku), from, to)});
    if (amounts.empty())
        return;

    const int lines = book_.SheetNo();
    for (int i = 0, n = book_.SheetCount(); i < n; ++i) {
        book_.SetSheetNo(i);
        const QString name = book_.SheetName();
        // the heading's own row, found by its link id in column 0 from the
        // sheet's first detail row down to where the written rows end
        if (keys_.size() < size_t(n))
            keys_.resize(size_t(n));
        KeyIndex &k = keys_[size_t(i)];
        if (k.next < 0)
            k.next = DetailRowOn(name);
        for (;; ++k.next) {
            const std::optional<QString> key = RowMarker(k.next);
            if (!key)
                break;
            if (!key->isEmpty() && !k.first.contains(*key))  // the first row of a key stays
                k.first.insert(*key, k.next);
        }
        const auto found = k.first.constFind(h.R_M_LINK_ID);
        if (found != k.first.constEnd()) {
            const int row = found.value();
            for (const Amount &a : amounts) {
                const int col = ColOn(name, a.var);
                if (col < 0)
                    continue;
                xlsx::XlsCell cell = book_.Pos(col, row);
                cell.Attr().PutFontColor(linkColor_);
                cell.PutFunc(a.formula, a.cached);
            }
        }
    }
    // the lines go on on their own sheet
    book_.SetSheetNo(lines);
}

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
