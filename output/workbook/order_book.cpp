/*
 * Fills the order's workbook in three passes that share the state of the job and of this object.
 * The cover gets its values first; Blocks then writes a row for each record and runs the closing
 * plan; the final pass either adds the tax formula or turns formulas into values. While rows are
 * written, job_.Y counts them, and the start rows in job_ together with syokeiSheet_ and
 * gokeiSheet_ say where the open subtotal and total ranges begin. base_ carries the place of the
 * closing total from the plan to the tax formula, so the passes have to run in this order.
 */
#include "output/workbook/order_book.h"

#include "data/modules/dm_db_m.h"
#include "editors/document/open_document.h"
#include "output/print/template_document.h"
#include "output/print/template_vars.h"
#include "output/workbook/book_formulas.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"

#include <algorithm>

namespace tplbook {

using namespace fx;

namespace {

// The mark of a line without consumption tax.
const QString kNoTaxMark = QStringLiteral("※");

// The order's cover items: nine free items on the workbook's cover.
const tplvars::DocumentProfile &coverProfile()
{
    // Built on the first call and shared afterwards. Only komokuCount differs from tplvars::Order,
    // which itself stays unchanged because the lambda edits a copy.
    static const tplvars::DocumentProfile p = [] {
        tplvars::DocumentProfile o = tplvars::Order;
        o.komokuCount = 9;
        return o;
    }();
    return p;
}

// The order's totals and tax rate on the cover, as numbers (null as 0).
tplvars::VarList amounts(const ds::ClientDataSet &h)
{
    tplvars::VarList out;
    for (const auto &[var, field] : {std::pair{"**KEI", "T_KEI"}, std::pair{"**TAX", "T_TAX"},
                                     std::pair{"**KEI_KOMI", "T_KEI_KOMI"}, std::pair{"**TAX_RITSU", "TAX_RITSU"}})
        out.push_back({QString::fromLatin1(var), tplprint::FieldMoney(h, field).toDouble(), tplvars::As::Value});
    return out;
}

}  // namespace

const QString OrderBook::ListSheetTakenText =
    QStringLiteral("テンプレートにシート「内訳一覧」が既にあります。\r\n\r\nテンプレートを確認してください。");

const Profile &OrderProfile()
{
    // The first list names the nine detail variables, the second the five that have column
    // letters, the third the header variables. SheetHeader and the value mode in FinalPass supply
    // texts for the same three header names, so a change to one belongs in all of them.
    static const Profile p = [] {
        Profile p = DetailProfile(
            {"**NO", "**KOMOKU", "**KIKAKU", "**SU", "**TANI", "**TANKA", "**KINGAKU", "**BIKOU", "**TAX_FLG"},
            {"**KOMOKU", "**SU", "**TANKA", "**KINGAKU", "**TAX_FLG"}, {"**KAISYA", "**T_NO", "**KOJI"});
        p.keepCover = true;
        return p;
    }();
    return p;
}

using LF = LineFields;

OrderBook::OrderBook(TF_xls_m &job, doc::TOpenDocument &doc, ds::ClientDataSet &format, ds::ClientDataSet &kaisya,
                     ds::ClientDataSet *xlsCol)
    : TemplateBook(job, OrderProfile(), format, xlsCol), doc_(doc), kaisya_(kaisya)
{
    // The handles are looked up once here and used for every row. Whether a variable has a column
    // depends on the sheet being written, hence the Has() tests further down.
    vNo_ = Var("**NO"), vKomoku_ = Var("**KOMOKU"), vKikaku_ = Var("**KIKAKU"), vSu_ = Var("**SU");
    vTani_ = Var("**TANI"), vTanka_ = Var("**TANKA"), vKin_ = Var("**KINGAKU"), vBikou_ = Var("**BIKOU");
    vTaxFlg_ = Var("**TAX_FLG");
    // An order has one set of quantity, price and amount fields, so sides[0] is the only side read
    // in this class. lines() can be called here because doc_ is already initialised when the
    // constructor body runs.
    f_ = std::make_unique<LineFields>(lines(), "T_SUB_ID",
                                      std::vector<LineFields::SideNames>{{"SU", "T_TANKA", "T_KEI", "T_SYOKEI"}});
}

OrderBook::~OrderBook() = default;

ds::ClientDataSet &OrderBook::header() const
{
    return doc_.Header();
}

ds::ClientDataSet &OrderBook::lines() const
{
    return doc_.Lines();
}

double OrderBook::headerNumber(const char *field) const
{
    return tplprint::FieldMoney(header(), field).toDouble();
}

// ---- Cover ----

void OrderBook::CoverBlock()
{
    const ds::ClientDataSet &h = header();
    const QString kojiId = tplprint::FieldText(h, "KOJI_ID");
    QString kojiCd;
    // An order without a project id skips the lookup and passes an empty code on to the cover.
    if (!kojiId.isEmpty())
        Guarded([&] { kojiCd = doc_.Module().GET_KOJI_CD(kojiId); });

    tplvars::Write(book_, tplvars::DocumentHeader(h, coverProfile(), kojiCd));
    tplvars::Write(book_, tplvars::Company(kaisya_));
    tplvars::Write(book_, amounts(h));
    tplvars::Write(book_, tplvars::Staff(h, coverProfile()));
    tplvars::WriteStamp(book_, tplprint::FieldText(h, "IMAGE1"), format_);
}

std::vector<HeaderValue> OrderBook::SheetHeader() const
{
    const ds::ClientDataSet &h = header();
    return {{"**KAISYA", tplprint::FieldText(kaisya_, "KAISYA_NAME")},
            {"**T_NO", tplprint::FieldText(h, "T_NO")},
            {"**KOJI", tplprint::FieldText(h, "KOJI_NAME")}};
}

// ---- Lines ----

void OrderBook::Blocks()
{
    ds::ClientDataSet &d = lines();
    // Read before the loop because amount() needs the rounding text for every product it writes.
    keiHasu_ = tplprint::FieldText(header(), "KEI_HASU");
    heading = Heading();
    // Forgets the total's position from an earlier run; a sheet index of -1 makes the tax link and
    // taxFormula() fall back to stored values.
    base_ = {-1, 0};

    // True when the rows start on the list sheet instead of the cover, so that sheet has to exist
    // before the first row is placed.
    if (kind() == Sheet::Breakdown) {
        UCHIWAKE_SET();
        UCHIWAKE_SHEET_ADD();
    }
    job_.Y = 0;
    StartRanges();
    const int count = d.RecordCount();
    blockRows_ = count;
    for (int record = 1; record <= count; ++record) {
        // DSR is the 0-based index of the first detail row, so this is the 1-based number of the
        // last row on the page. With DSR 10 and 20 lines per page it is 30; a total block due to
        // start in row 31 starts in row 11 of the list sheet instead.
        const int coverEnd = job_.DSR + LinesPerPage();
        if (LineOverflow() && job_.GOKEI_S_ROW > coverEnd) {
            // the total block begins on this sheet
            job_.GOKEI_S_ROW = job_.DSR + 1;
            gokeiSheet_ = Sheet::Breakdown;
        }
        // The row has to be ready and the record current before lineRow() writes, and Y goes up
        // only afterwards, because the row position and the page test in restart() count from the
        // lines already written.
        DETAIL_ROW_ADD();
        d.SetRecNo(record);
        lineRow();
        ++job_.Y;
    }

    // Runs after the last record, since the closing totals sum the line rows above them.
    RunClosingPlan(ClosingPlan());

    // The last page filled with empty rows to its end.
    if (CurrentSheet() != kCover && kind() == Sheet::Breakdown) {
        // With 30 lines per page and 47 rows written, 47 % 30 = 17 rows are in use on the last
        // page and 13 empty ones follow. A page that is exactly full gets none.
        const int perPage = LinesPerPage();
        if (job_.Y % perPage > 0)
            for (int n = perPage - job_.Y % perPage; n > 0; --n)
                FillRow();
    }
}

// Writes the current record into the current row. The amount has to come before restart(), which
// moves the start rows that the sum formula of this same line still needs.
void OrderBook::lineRow()
{
    const LineFields &f = *f_;
    const QString kubun = LF::text(f.kubun);
    const bool subtotal = kubun == QStringLiteral("小計");
    const bool total = kubun == QStringLiteral("合計");

    Marker().PutStr(LF::text(f.key));
    putItem(vNo_, vKomoku_, f.no, f.name, subtotal || total);
    putText(vKikaku_, f.spec);
    putText(vTaxFlg_, f.taxFlg);
    putFormatted(vSu_, f.sides[0].su, "SU_FORMAT", "SU_DECIMAL_FORMAT");
    putText(vTani_, f.tani);
    // With TANKA_FLG off, a line with a quantity of one shows no unit price. amount() tests the
    // same condition, because a product would then refer to an empty price cell.
    const bool one = LF::one(f.sides[0].su);
    if (!(one && !TANKA_FLG))
        putFormatted(vTanka_, f.sides[0].tanka, "TANKA_FORMAT", "TANKA_DECIMAL_FORMAT");
    amount(subtotal, total);
    putText(vBikou_, f.tekiyo);
    restart(subtotal, total);
}

// Chooses between a range sum for subtotal and total lines, a rounded product for ordinary lines,
// and the plain stored figure where no formula can be built. A null amount leaves the cell
// untouched. For lines of 100 and 200, a subtotal of 300 and another line of 50, the total comes
// to 350, as the subtotal row is left out of it.
void OrderBook::amount(bool subtotal, bool total)
{
    const LineFields &f = *f_;
    if (!Has(vKin_))
        return;
    if (subtotal || total) {
        if (LF::null(f.sides[0].syokei))
            return;
        // a total sums its block without the subtotal lines in it
        const QString formula = total ? RangeSum(vKin_, job_.GOKEI_S_ROW, gokeiSheet_, true)
                                      : RangeSum(vKin_, job_.SYOKEI_S_ROW, syokeiSheet_, false);
        if (formula.isEmpty())
            putNumber(vKin_, LF::number(f.sides[0].syokei));
        else
            putFormula(vKin_, formula, LF::number(f.sides[0].syokei));
        return;
    }
    if (LF::null(f.sides[0].kei))
        return;
    const bool one = LF::one(f.sides[0].su);
    // The product needs both columns on this sheet and both values in the record; if one is absent
    // the stored amount goes in as a number.
    if (!Has(vSu_) || !Has(vTanka_) || LF::null(f.sides[0].su) || LF::null(f.sides[0].tanka) || (one && !TANKA_FLG)) {
        putNumber(vKin_, LF::number(f.sides[0].kei));
        return;
    }
    const int r = Row1();
    // A quantity in D12 and a price in F12 give D12*F12. With a percent unit the quantity is a
    // percentage: 5 at a price of 2000 gives 5*2000/100 = 100.
    QString body = CellRef(vSu_, r) + u'*' + CellRef(vTanka_, r);
    if (IsPercent(LF::text(f.tani)))
        body += QStringLiteral("/100");
    putFormula(vKin_, RoundWhole(keiHasu_, body), LF::number(f.sides[0].kei));
}

// Opens the next sum range in the row below a subtotal or total line. A subtotal moves only the
// subtotal start; a total moves both, since no later subtotal may reach back across it.
void OrderBook::restart(bool subtotal, bool total)
{
    if (!subtotal && !total)
        return;
    // a sum line that ends the cover: the next block begins on the list sheet
    const Sheet next = OnCover() && CoverLinesPerPage() <= job_.Y + 1 ? Sheet::Breakdown : kind();
    const int r = Row1() + 1;
    job_.SYOKEI_S_ROW = r;
    syokeiSheet_ = next;
    if (total) {
        job_.GOKEI_S_ROW = r;
        gokeiSheet_ = next;
    }
}

// ---- Closing lines ----

std::vector<TemplateBook::ClosingStep> OrderBook::ClosingPlan()
{
    const bool included = tplprint::FieldText(header(), "TANKA_KUBUN") == QStringLiteral("税込");
    auto notNull = [this](const char *field) { return [this, field] { return !tplprint::FieldIsNull(header(), field); }; };
    // the closing rows are told apart from the lines by their labels
    auto total = [this](const char *field, QStringList less, bool base) {
        // The labels in `less` keep earlier closing rows out of the sum. With lines of 1000, a net
        // total row of 1000 and tax of 100, leaving out the net row gives 1100 rather than 2100.
        return [this, field, less, base] {
            PutClosingFormula(vKin_,
                              ClosingSum([&](const QString &p, int from, int to) {
                                  return LinesLess(p, vKin_, from, to, less);
                              }),
                              headerNumber(field));
            if (base)
                base_ = {book_.SheetNo(), Row0()};
        };
    };
    auto link = [this](const char *var, const char *field) {
        return [this, var, field] {
            return Has(vKin_) ? std::vector<CoverLink>{CellLink(var, vKin_, headerNumber(field))}
                              : std::vector<CoverLink>{};
        };
    };
    // The tax goes in as a plain number here; taxFormula() may replace it later, once every row
    // has its final place.
    const ClosingStep tax{kTaxText, notNull("T_TAX"), [this] { PutClosingValue(vKin_, headerNumber("T_TAX"), kPlainColor); },
                          [this, included] {
                              std::vector<CoverLink> out;
                              if (!Has(vKin_))
                                  return out;
                              out.push_back(CellLink("**TAX", vKin_, headerNumber("T_TAX")));
                              if (!included)
                                  return out;
                              // the total without tax: the total with tax, where
                              // it was written, less this row; else its value
                              CoverLink kei{"**KEI", nullptr, headerNumber("T_KEI")};
                              if (base_.sheet >= 0) {
                                  // These values are captured by copy because the link function
                                  // outlives this call. With the total of 1100 in H40 and the tax
                                  // of 100 in H41, **KEI becomes H40-H41 = 1000. The total may sit
                                  // on an earlier sheet, where the amount can have another column,
                                  // so its column and sheet prefix come from that sheet.
                                  const QString own = CellRef(vKin_, Row1());
                                  const QString sheet = book_.SheetName2(base_.sheet);
                                  const int col = ColOn(sheet, vKin_);
                                  const bool here = base_.sheet == book_.SheetNo();
                                  const QString at = xlsx::CellName(col, base_.row);
                                  kei.formula = [own, at, here, sheet](const QString &p) {
                                      return (here ? p : xlsx::SheetPrefix(sheet)) + at + u'-' + p + own;
                                  };
                              }
                              out.push_back(kei);
                              return out;
                          }};
    if (included)
        return {{kKomiText, notNull("T_KEI_KOMI"), total("T_KEI_KOMI", {}, true), link("**KEI_KOMI", "T_KEI_KOMI")},
                tax};
    return {{kNukiText, notNull("T_KEI"), total("T_KEI", {}, true), link("**KEI", "T_KEI")},
            tax,
            {kKomiText, notNull("T_KEI_KOMI"), total("T_KEI_KOMI", {kNukiText}, false),
             link("**KEI_KOMI", "T_KEI_KOMI")}};
}

// ---- Final pass ----

void OrderBook::FinalPass()
{
    // FUNC_FLG selects the mode: on, the formulas stay and the tax gets one too; off, unit prices,
    // amounts and cover totals are turned into values, with the header's figures and texts handed
    // over for the linked cells.
    if (FUNC_FLG)
        taxFormula();
    if (FormatOn("KEI_FLG"))
        TotalFonts({kSyokeiText, kGokeiText, kNukiText, kTaxText, kKomiText}, {vKomoku_, vKin_, vBikou_});
    if (!FUNC_FLG)
        ConvertValues({vTanka_, vKin_},
                      {{"**KEI", headerNumber("T_KEI")},
                       {"**KEI_KOMI", headerNumber("T_KEI_KOMI")},
                       {"**TAX", headerNumber("T_TAX")}},
                      false,
                      {{"**KAISYA", tplprint::FieldText(kaisya_, "KAISYA_NAME")},
                       {"**T_NO", tplprint::FieldText(header(), "T_NO")},
                       {"**KOJI", tplprint::FieldText(header(), "KOJI_NAME")}});
}

// Replaces the tax number with a formula over the closing total less the lines marked as untaxed.
// With a total of 1000 and marked lines of 200, the taxed base is 800. Each early return leaves
// the number from the closing step in place.
void OrderBook::taxFormula()
{
    // without the row of the total the tax belongs to, the tax keeps its value
    if (base_.sheet < 0)
        return;
    const bool onCover = FormatOn("DTL_ON_HYOSHI_FLG");

    // The lines without tax on every sheet of lines, down to the tax row.
    QString less;
    for (int i = 0, n = book_.SheetCount(); i < n; ++i) {
        const QString sheet = book_.SheetName2(i);
        if ((sheet == kCover && !onCover) || sheet == kBreakdown)
            continue;
        // Both calls are needed before the tests below: the first selects the sheet that Pos()
        // reads, the second the columns that Has() and Col() answer for.
        book_.SetSheetNo(i);
        LayoutOf(sheet);
        if (!Has(vTaxFlg_) || !Has(vKin_))
            continue;
        // the 1-based number of the last row above the tax row (or the end)
        int last = job_.DSR;
        bool stopped = false;
        // The callback cannot end the walk, so the flag makes it ignore the remaining rows. With
        // DSR 9 and the tax at index 15, last ends at 15 and the range covers rows 10 to 15.
        WalkRows([&](int row, const QString &) {
            if (stopped)
                return;
            if (Has(vKomoku_) && book_.Pos(Col(vKomoku_), row).GetStr() == kTaxText)
                stopped = true;
            else
                last = row + 1;
        });
        if (last <= job_.DSR)
            continue;  // no row of lines on this sheet
        const QString p = xlsx::SheetPrefix(sheet);
        // One term per sheet, so lines that run from the cover onto the list sheet are all
        // deducted. The three-argument arg() replaces all places at once, so a "%1" inside a sheet
        // name would not be taken for a placeholder.
        less += QStringLiteral("-SUMIF(%1,\"=%2\",%3)")
                    .arg(Range(p, Letters(vTaxFlg_), job_.DSR + 1, last), kNoTaxMark,
                         Range(p, Letters(vKin_), job_.DSR + 1, last));
    }

    const std::vector<Found> tax =
        FindRows([](const QString &, const QString &label) { return label == kTaxText; }, vKin_);
    // There is no tax row when T_TAX is null, because the closing plan skips that step.
    if (tax.empty())
        return;
    const Found &t = tax.front();
    const QString baseSheet = book_.SheetName2(base_.sheet);
    const int col = ColOn(baseSheet, vKin_);
    if (col < 0)
        return;
    const QString base = (baseSheet == t.sheet ? QString() : xlsx::SheetPrefix(baseSheet)) +
                         xlsx::CellName(col, base_.row);
    // The loop above left the layout of another sheet selected; the tax row's own sheet has to be
    // current again before Has() and the write.
    LayoutOf(t.sheet);
    if (!Has(vTaxFlg_))
        return;  // a sheet without the tax mark keeps the value
    const bool included = tplprint::FieldText(header(), "TANKA_KUBUN") == QStringLiteral("税込");
    PutFound(t, vKin_,
             TaxFormula(tplprint::FieldText(header(), "TAX_HASU"), base + less,
                        tplprint::FieldMoney(header(), "TAX_RITSU").toShortString(), included),
             headerNumber("T_TAX"));
}

}  // namespace tplbook
