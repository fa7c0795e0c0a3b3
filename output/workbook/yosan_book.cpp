#include "output/workbook/yosan_book.h"

#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "editors/purchasing/yosan_model.h"
#include "output/print/budget_print.h"
#include "output/print/template_document.h"
#include "output/print/template_vars.h"
#include "output/workbook/book_formulas.h"
#include "output/workbook/template_book.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"
#include "platform/xlsx/xlsx.h"

#include <vector>

namespace yosanbook {

namespace {

using tplprint::FieldMoney;
using tplprint::FieldText;
using tplprint::Guarded;

// Detail columns.
enum Col { A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Yc };

const QString kMarker = QStringLiteral("9999999999");
const QString kCoverSheet = QStringLiteral("表紙");
const QString kTemplateSheet = QStringLiteral("内訳");
const QString kListSheet = QStringLiteral("内訳一覧");
constexpr int kClosingIndent = 22;

const QString kSyokei = QStringLiteral("小計");
const QString kGokei = QStringLiteral("合計");
const QString kKeihiSyokei = QStringLiteral("経費(小計)");
const QString kKeihiKaiso = QStringLiteral("経費(階層)");
const QString kKeihiChokuzen = QStringLiteral("経費(直前)");

bool isExpense(const QString &kubun)
{
    return kubun == kKeihiSyokei || kubun == kKeihiKaiso || kubun == kKeihiChokuzen;
}

// A rate or unit as it stands in a formula: plain decimal text.
QString number(const Money &m)
{
    return m.toShortString();
}

QString ref(const char *col, int row1)
{
    return QLatin1String(col) + QString::number(row1);
}

// The profit and rate cells of the cover: formulas over the fixed amount
// cells (estimate O, budget AC, ordered AQ, profits BS and CM). A rate of a
// zero estimate is 0, as the program shows it, not a division error.
struct CoverFormula {
    const char *var;
    const char *formula;
    const char *field;
};
const CoverFormula kCoverFormulas[] = {
    {"**KOJI_KEI_RIEKI", "O30-AC30", "KOJI_KEI_RIEKI"},
    {"**KOJI_KEI_RIEKI_RITSU", "IF(O30=0,0,BS30/O30*100)", "KOJI_KEI_RIEKI_RITSU"},
    {"**T_KOJI_KEI_RIEKI", "O30-AQ30", "T_KOJI_KEI_RIEKI"},
    {"**T_KOJI_KEI_RIEKI_RITSU", "IF(O30=0,0,CM30/O30*100)", "T_KOJI_KEI_RIEKI_RITSU"},
    {"**KEI_RIEKI", "O32-AC32", "KEI_RIEKI"},
    {"**KEI_RIEKI_RITSU", "IF(O32=0,0,BS32/O32*100)", "KEI_RIEKI_RITSU"},
    {"**T_KEI_RIEKI", "O32-AQ32", "T_KEI_RIEKI"},
    {"**T_KEI_RIEKI_RITSU", "IF(O32=0,0,CM32/O32*100)", "T_KEI_RIEKI_RITSU"},
    {"**KEI_KOMI_RIEKI", "O35-AC35", "KEI_KOMI_RIEKI"},
    {"**KEI_KOMI_RIEKI_RITSU", "IF(O35=0,0,BS35/O35*100)", "KEI_KOMI_RIEKI_RITSU"},
    {"**T_KEI_KOMI_RIEKI", "O35-AQ35", "T_KEI_KOMI_RIEKI"},
    {"**T_KEI_KOMI_RIEKI_RITSU", "IF(O35=0,0,CM35/O35*100)", "T_KEI_KOMI_RIEKI_RITSU"},
};

// Empty rows that complete the last page of a block of `k` rows.
int fillRows(int k)
{
    if (k < kLinesPerPage)
        return kLinesPerPage - k;
    return k % kLinesPerPage ? kLinesPerPage - k % kLinesPerPage : 0;
}

}  // namespace

YosanBook::YosanBook(TF_xls_m &job, TDM_db_m &dm, TYosanModel &model, ds::ClientDataSet &kaisya,
                     ds::ClientDataSet *settings, QString summaryDate)
    : job_(job),
      dm_(dm),
      model_(model),
      kaisya_(kaisya),
      settings_(settings),
      summaryDate_(std::move(summaryDate))
{
    linkColor_ = qint64(quint32(settings::Current().LINK_COLOR));
    hasu_ = FieldText(model_.Header(), "KEI_HASU");
}

xlsx::TXlsx &YosanBook::book()
{
    return job_.Xls1;
}

ds::ClientDataSet &YosanBook::header() const
{
    return model_.Header();
}

// ---- Cover ----

void YosanBook::YOSAN_HYOSHI_WRITE()
{
    xlsx::TXlsx &b = book();
    const int cover = b.SheetNo2(kCoverSheet);
    if (cover < 0)
        throw xlsx::XlsxError(QStringLiteral("テンプレートに表紙シートがありません。"));
    b.SetSheetNo(cover);

    ds::ClientDataSet &h = header();
    tplvars::VarList values = tplvars::BudgetCover(h, kaisya_, summaryDate_, dm_.GET_KOJI_CD(FieldText(h, "KOJI_ID")),
                                                   QString());
    std::erase_if(values, [](const tplvars::VarValue &v) {
        for (const CoverFormula &f : kCoverFormulas)
            if (v.var == QLatin1String(f.var))
                return true;
        return false;
    });
    tplvars::Write(b, values);
    for (const CoverFormula &f : kCoverFormulas) {
        const QString var = QLatin1String(f.var);
        Guarded([&] { b.Cell(var).Attr().PutFontColor(linkColor_); });
        Guarded([&] { b.Cell(var).PutFunc(QLatin1String(f.formula), FieldMoney(h, f.field).toDouble()); });
    }

    // The budget's own texts: the dataset is closed again whatever happens.
    ds::ClientDataSet &texts = *dm_.CDS_MITSUMORI_Y;
    texts.Close();
    try {
        texts.Params()[QStringLiteral("M_ID")] = FieldText(h, "M_ID");
        texts.Open(dm_.SQLC_DB);
        tplvars::Write(b, tplvars::BudgetCoverTexts(texts, h));
    } catch (...) {
        texts.Close();
        throw;
    }
    texts.Close();
}

// ---- Sheets and rows ----

void YosanBook::UCHIWAKE_SET()
{
    job_.DSC = 0;
    job_.DSR = kFirstRow;
}

void YosanBook::UCHIWAKE_SHEET_ADD(tree::NodeId heading)
{
    xlsx::TXlsx &b = book();
    const int templateIndex = b.SheetNo2(kTemplateSheet);
    if (templateIndex < 0)
        throw xlsx::XlsxError(QStringLiteral("テンプレートに内訳シートがありません。"));
    QString name = kListSheet;
    if (heading != tree::NoNode && !oneSheet_) {
        const TJikkoTreeData &d = model_.VST().Data(heading);
        name = tplbook::HeadingSheetName(d.R_KOMOKU_NO, d.R_KOMOKU_NAME, d.R_SHIYO);
    }
    if (!sheetName_.isEmpty() && !oneSheet_)
        pageBreaks();
    newSheet_ = tplbook::AddBlockSheet(b, templateIndex, name, oneSheet_);
    sheetName_ = b.SheetName();
    if (!newSheet_)
        return;
    Guarded([&] { b.Cell(QStringLiteral("**KAISYA")).PutStr(FieldText(kaisya_, "KAISYA_NAME")); });
    Guarded([&] { b.Cell(QStringLiteral("**KOJI_NAME")).PutStr(FieldText(header(), "KOJI_NAME")); });
    Guarded([&] { b.Cell(QStringLiteral("**SYUKEI_DATE")).PutStr(QStringLiteral("集計日：") + summaryDate_); });
}

// A page break every 35 rows of the sheet below its first detail row.
void YosanBook::pageBreaks()
{
    xlsx::TXlsx &b = book();
    for (int row = job_.DSR + kLinesPerPage; row < job_.DSR + job_.Y; row += kLinesPerPage)
        b.Cell(QString::number(row + 1)).PutBreak(true);
}

void YosanBook::DETAIL_ROW_CLEAR()
{
    xlsx::TXlsx &b = book();
    const int row = job_.DSR + job_.Y;
    for (int c : {B, A, X})
        b.Pos(c, row).Attr().PutFontStyle(0);
    static const int texts[] = {A, B, E, J, N, R, S, T, U, V, W, X, Yc};
    static const int numbers[] = {C, D, F, G, H, I, K, L, M, O, P, Q};
    for (int c : texts)
        b.Pos(c, row).PutValue(QString());
    for (int c : numbers)
        b.Pos(c, row).PutValue(0);
}

void YosanBook::PrepareRow()
{
    if (job_.Y > 0)
        book().RowCopy(job_.DSR, job_.DSR + job_.Y);
    DETAIL_ROW_CLEAR();
}

xlsx::XlsCell YosanBook::At(int col)
{
    return book().Pos(col, job_.DSR + job_.Y);
}

void YosanBook::PutValueCell(int col, double value)
{
    xlsx::XlsCell cell = At(col);
    cell.Attr().PutFontColor(tplbook::kResetColor);
    cell.PutDouble(value);
}

void YosanBook::PutFormulaCell(int col, const QString &formula, double cached)
{
    xlsx::XlsCell cell = At(col);
    cell.Attr().PutFontColor(linkColor_);
    cell.PutFunc(formula, cached);
}

void YosanBook::fill(int rows)
{
    for (int i = 0; i < rows; ++i) {
        PrepareRow();
        ++job_.Y;
    }
}

void YosanBook::putQuantity(int col, const Money &value, bool unitPrice)
{
    if (value.isZero())
        return;
    const TMainSettings &s = settings::Current();
    const QString &format = value.isWhole() ? (unitPrice ? s.TANKA_FORMAT : s.SU_FORMAT)
                                            : (unitPrice ? s.TANKA_DECIMAL_FORMAT : s.SU_DECIMAL_FORMAT);
    xlsx::XlsCell cell = At(col);
    if (!format.isEmpty())
        cell.Attr().PutFormat(format);
    cell.PutDouble(value.toDouble());
}

void YosanBook::quantities(const TJikkoTreeData &d, bool unitPrices)
{
    putQuantity(C, d.R_M_SU_M, false);
    putQuantity(D, d.R_M_SU, false);
    At(E).PutStr(d.R_TANI);
    if (unitPrices)
        putQuantity(F, d.R_M_TANKA, true);
    putQuantity(H, d.R_Y_SU_M, false);
    putQuantity(I, d.R_Y_SU, false);
    At(J).PutStr(d.R_TANI);
    if (unitPrices)
        putQuantity(K, d.R_Y_TANKA, true);
    putQuantity(M, d.R_T_SU, false);
    At(N).PutStr(d.R_T_TANI);
    putQuantity(O, d.R_T_TANKA, true);
}

void YosanBook::unorderedBlank(const TJikkoTreeData &d)
{
    if (d.R_T_SU.isZero() && d.R_T_TANKA.isZero() && d.R_T_KEI.isZero())
        At(P).Attr().PutFormat(QStringLiteral("#,##0;-#,##0;"));
}

QString YosanBook::product(const char *x, const char *y, int r, const TJikkoTreeData &d, bool percent) const
{
    QString p = ref(x, r) + u'*' + ref(y, r);
    if (percent && tplbook::fx::IsPercent(d.R_TANI))
        p += QStringLiteral("/100");
    return tplbook::fx::RoundWhole(hasu_, p);
}

// ---- Per heading ----

void YosanBook::detailLine(tree::NodeId n)
{
    namespace fx = tplbook::fx;
    const tree::Tree<TJikkoTreeData> &t = model_.VST();
    const TJikkoTreeData d = tplprint::BudgetBlockLine(model_, n);
    const QString &kubun = d.R_KUBUN_FLG;
    const bool children = t.HasChildren(n);

    PrepareRow();
    curRow_ = job_.DSR + job_.Y;
    const int r = curRow_ + 1;
    const int above = curRow_;

    At(A).PutStr(d.R_M_LINK_ID);
    const bool closing = kubun == kSyokei || kubun == kGokei;
    At(B).Attr().PutIndent(closing ? kClosingIndent : t.Level(n));
    At(B).PutStr(TYosanModel::GetKomokuName(d));
    At(X).PutStr(d.R_TAX_FLG);
    At(Yc).PutStr(d.R_T_TAX_FLG);
    quantities(d, true);

    const QString remaining = ref("L", r) + u'-' + ref("P", r);
    if (kubun == kGokei || kubun == kSyokei) {
        const bool total = kubun == kGokei;
        const int from = total ? job_.GOKEI_S_ROW : job_.SYOKEI_S_ROW;
        const struct {
            int col;
            const char *letter;
            Money cached;
        } cells[] = {{G, "G", d.R_M_SYOKEI}, {L, "L", d.R_Y_SYOKEI}, {P, "P", d.R_T_SYOKEI}};
        for (const auto &c : cells) {
            if (curRow_ < from)
                PutValueCell(c.col, c.cached.toDouble());
            else if (total)
                PutFormulaCell(c.col, fx::SumLessSubtotals(QString(), QLatin1String(c.letter), QStringLiteral("B"), from, above),
                               c.cached.toDouble());
            else
                PutFormulaCell(c.col, fx::Sum(QString(), QLatin1String(c.letter), from, above), c.cached.toDouble());
            if (c.col == G && !total)
                prevKeiCell_ = ref("G", r);
        }
        // a subtotal's remaining budget is its own, as its amounts are
        PutFormulaCell(Q, remaining, d.R_YOSAN_ZAN_SYOKEI.toDouble());
        if (!total)
            keihiSyokeiRow_ = curRow_ + 2;
    } else if (isExpense(kubun)) {
        const Money &unit = d.R_KEIHI_MARUME;
        const QString rate = number(d.R_KEIHI_RITSU);
        const QString &mode = d.R_KEIHI_HASU_SYORI;
        if (kubun == kKeihiChokuzen) {
            if (!prevKeiCell_.isEmpty())
                PutFormulaCell(G, fx::RoundUnit(mode, prevKeiCell_ + u'*' + rate + QStringLiteral("/100"), unit),
                               d.R_M_KEI.toDouble());
            else
                PutValueCell(G, d.R_M_KEI.toDouble());
        } else if (!d.R_M_KEI.isZero()) {
            const int s = kubun == kKeihiSyokei ? keihiSyokeiRow_ : keihiKaisoRow_;
            if (s < curRow_)
                PutFormulaCell(G,
                               fx::RoundUnit(mode,
                                             u'(' + fx::SumLessSubtotals(QString(), QStringLiteral("G"), QStringLiteral("B"), s, above) +
                                                 QStringLiteral(")*") + rate + QStringLiteral("/100"),
                                             unit),
                               d.R_M_KEI.toDouble());
            else
                At(G).PutDouble(d.R_M_KEI.toDouble());
        }
        keihiSyokeiRow_ = keihiKaisoRow_ = curRow_ + 2;
        if (!d.R_Y_KEI.isZero()) {
            if (curRow_ < job_.SYOKEI_S_ROW)
                PutValueCell(L, d.R_Y_KEI.toDouble());
            else
                PutFormulaCell(L,
                               fx::RoundWhole(mode, ref("G", r) + u'*' + number(d.R_KEIHI_RIEKI_RITSU) + QStringLiteral("/100")),
                               d.R_Y_KEI.toDouble());
        }
        if (children)
            PutValueCell(P, d.R_T_KEI.toDouble());
        else
            PutFormulaCell(P, fx::RoundWhole(hasu_, ref("M", r) + u'*' + ref("O", r)), d.R_T_KEI.toDouble());
        PutFormulaCell(Q, remaining, d.R_YOSAN_ZAN.toDouble());
    } else {
        if (!children || !d.R_M_TANKA.isZero())
            PutFormulaCell(G, product("D", "F", r, d, true), d.R_M_KEI.toDouble());
        else
            PutValueCell(G, d.R_M_KEI.toDouble());
        prevKeiCell_ = ref("G", r);
        if (!children || !d.R_Y_TANKA.isZero())
            PutFormulaCell(L, product("I", "K", r, d, true), d.R_Y_KEI.toDouble());
        else
            PutValueCell(L, d.R_Y_KEI.toDouble());
        const bool allZero = d.R_T_SU.isZero() && d.R_T_TANKA.isZero() && d.R_T_KEI.isZero();
        if ((!children && !d.R_T_SU.isZero() && !d.R_T_TANKA.isZero()) || allZero ||
            (children && !d.R_T_TANKA.isZero()))
            PutFormulaCell(P, product("M", "O", r, d, true), d.R_T_KEI.toDouble());
        else
            PutValueCell(P, d.R_T_KEI.toDouble());
        PutFormulaCell(Q, remaining, d.R_YOSAN_ZAN.toDouble());
    }
    if (!closing)
        unorderedBlank(d);

    At(T).PutStr(d.R_T_NO);
    At(U).PutStr(d.R_HAKKO_DATE);
    At(R).PutStr(d.R_HATTYUSAKI_NAME);
    At(S).PutStr(d.R_TYUMON_HATTYUSAKI_NAME);
    At(V).PutStr(d.R_T_BIKOU);
    At(W).PutStr(d.R_TEKIYO);
    if (kubun == kSyokei)
        job_.SYOKEI_S_ROW = curRow_ + 2;
}

void YosanBook::PerHeading()
{
    const tree::Tree<TJikkoTreeData> &t = model_.VST();
    asDisplayed_ = false;
    oneSheet_ = !settings_ || FieldText(*settings_, "DF_KAI_PAGE_FLG") != QStringLiteral("○");
    UCHIWAKE_SET();

    // The first node of every block: the first top-level line, then the
    // first child of every line that has children, in tree order (not of a
    // line whose order rows hang below it).
    std::vector<tree::NodeId> heads;
    int level = 0;
    for (tree::NodeId n = t.First(); n != tree::NoNode; n = t.Next(n)) {
        if (heads.empty() || (t.Level(n) > level && !model_.OrdersBelowOnly(t.Parent(n))))
            heads.push_back(n);
        level = t.Level(n);
    }

    for (const tree::NodeId first : heads) {
        const tree::NodeId heading = t.Level(first) > 0 ? t.Parent(first) : tree::NoNode;
        UCHIWAKE_SHEET_ADD(heading);
        int rows = 0;  // rows of the block on its page: heading, lines, closing lines
        if (oneSheet_ && !newSheet_) {
            PrepareRow();
            At(A).PutStr(kMarker);
            ++job_.Y;
        } else {
            job_.Y = 0;
        }
        if (heading != tree::NoNode) {
            const TJikkoTreeData &hd = t.Data(heading);
            PrepareRow();
            At(A).PutStr(kMarker);
            At(B).Attr().PutFontStyle(1);
            At(A).Attr().PutFontStyle(1);
            At(B).Attr().PutIndent(t.Level(heading));
            At(B).PutStr(TYosanModel::GetKomokuName(hd));
            At(X).PutStr(hd.R_TAX_FLG);
            ++job_.Y;
            ++rows;
        }
        job_.SYOKEI_S_ROW = job_.GOKEI_S_ROW = keihiSyokeiRow_ = keihiKaisoRow_ = job_.DSR + job_.Y + 1;
        // an expense line on the previous line never reaches into another block
        prevKeiCell_.clear();
        for (tree::NodeId n = first; n != tree::NoNode; n = t.NextSibling(n)) {
            detailLine(n);
            ++rows;
            ++job_.Y;
        }
        if (heading == tree::NoNode) {
            if (closingLines)
                rows += closingLines(*this);
            if (oneSheet_) {
                const int n = fillRows(rows);
                if (n > 1)
                    fill(n - 1);
            }
        }
        if (!oneSheet_)
            fill(fillRows(rows));
        UCHIWAKE_SET();
    }
    if (!sheetName_.isEmpty())
        pageBreaks();
    book().DelSheet(book().SheetNo2(kTemplateSheet), 1);
}

// ---- As displayed ----

void YosanBook::displayedLine(tree::NodeId n)
{
    const tree::Tree<TJikkoTreeData> &t = model_.VST();
    const TJikkoTreeData &d = t.Data(n);
    const QString &kubun = d.R_KUBUN_FLG;
    const bool children = t.HasChildren(n);

    PrepareRow();
    const int r = job_.DSR + job_.Y + 1;
    At(A).PutStr(d.R_M_LINK_ID);
    const bool closing = kubun == kSyokei || kubun == kGokei;
    At(B).Attr().PutIndent(closing ? kClosingIndent : t.Level(n));
    At(B).Attr().PutFontStyle(children ? 1 : 0);
    At(B).PutStr(TYosanModel::GetKomokuName(d));
    At(X).PutStr(d.R_TAX_FLG);
    At(Yc).PutStr(d.R_T_TAX_FLG);
    const bool expense = isExpense(kubun);
    quantities(d, !expense);

    const QString remaining = ref("L", r) + u'-' + ref("P", r);
    if (children) {
        // a parent shows no amounts
    } else if (closing) {
        PutValueCell(G, d.R_M_SYOKEI.toDouble());
        PutValueCell(L, d.R_Y_SYOKEI.toDouble());
        PutValueCell(P, d.R_T_SYOKEI.toDouble());
        PutValueCell(Q, d.R_YOSAN_ZAN_SYOKEI.toDouble());
    } else if (expense) {
        PutValueCell(G, d.R_M_KEI.toDouble());
        PutValueCell(L, d.R_Y_KEI.toDouble());
        PutValueCell(P, d.R_T_KEI.toDouble());
        PutFormulaCell(Q, remaining, d.R_YOSAN_ZAN.toDouble());
    } else {
        PutFormulaCell(G, product("D", "F", r, d, true), d.R_M_KEI.toDouble());
        PutFormulaCell(L, product("I", "K", r, d, true), d.R_Y_KEI.toDouble());
        if (!d.R_T_SU.isZero() && !d.R_T_TANKA.isZero())
            PutFormulaCell(P, product("M", "O", r, d, true), d.R_T_KEI.toDouble());
        else
            PutValueCell(P, d.R_T_KEI.toDouble());
        PutFormulaCell(Q, remaining, d.R_YOSAN_ZAN.toDouble());
    }
    if (!children && !closing)
        unorderedBlank(d);

    At(T).PutStr(d.R_T_NO);
    At(U).PutStr(d.R_HAKKO_DATE);
    At(R).PutStr(d.R_HATTYUSAKI_NAME);
    At(S).PutStr(d.R_TYUMON_HATTYUSAKI_NAME);
    At(V).PutStr(d.R_T_BIKOU);
    At(W).PutStr(d.R_TEKIYO);
}

void YosanBook::AsDisplayed()
{
    const tree::Tree<TJikkoTreeData> &t = model_.VST();
    asDisplayed_ = true;
    oneSheet_ = false;
    UCHIWAKE_SET();
    job_.Y = 0;
    UCHIWAKE_SHEET_ADD(tree::NoNode);
    for (tree::NodeId n = t.First(); n != tree::NoNode; n = t.Next(n)) {
        displayedLine(n);
        ++job_.Y;
    }
    if (closingLines)
        closingLines(*this);
    pageBreaks();
    book().DelSheet(book().SheetNo2(kTemplateSheet), 1);
}

}  // namespace yosanbook

// ---- The actions of the workbook job ----

namespace {

void runBudget(TF_xls_m &job, TYosanModel &model, const QString &summaryDate, bool asDisplayed)
{
    if (job.CALL.isEmpty())
        job.CALL = QStringLiteral("実行予算書");
    ds::ClientDataSet *kaisya = DM_db_lookup ? DM_db_lookup->CDS_T_KAISYA : nullptr;
    ds::ClientDataSet *settingsRow = DM_db_lookup ? DM_db_lookup->CDS_T_YOSAN_PRINT : nullptr;
    if (!DM_db_m || !kaisya)
        throw xlsx::XlsxError(QStringLiteral("データベースが開かれていません。"));
    const QString date =
        summaryDate.isNull() ? model.SummaryDate().toString(QStringLiteral("yyyy/MM/dd")) : summaryDate;
    yosanbook::YosanBook yb(job, *DM_db_m, model, *kaisya, settingsRow, date);
    yb.closingLines = yosanbook::ClosingLines;
    job.RunAction([&] { yb.YOSAN_HYOSHI_WRITE(); },
                  [&] {
                      if (asDisplayed)
                          yb.AsDisplayed();
                      else
                          yb.PerHeading();
                  },
                  {});
}

}  // namespace

bool yosanbook::WriteDefaultBudgetBook(QWidget *owner, TYosanModel &model, const QString &summaryDate,
                                       const QString &outFile)
{
    ds::ClientDataSet *settingsRow = DM_db_lookup ? DM_db_lookup->CDS_T_YOSAN_PRINT : nullptr;
    const bool asDisplayed = settingsRow && FieldText(*settingsRow, "DF_OUT") == QStringLiteral("先頭から");
    return xls_job::Run(owner, QStringLiteral("実行予算書"), outFile, [&](TF_xls_m &job) {
        if (asDisplayed)
            job.A_YOSAN2(model, summaryDate);
        else
            job.A_YOSAN(model, summaryDate);
    });
}

void TF_xls_m::A_YOSAN(TYosanModel &model, const QString &summaryDate)
{
    runBudget(*this, model, summaryDate, false);
}

void TF_xls_m::A_YOSAN2(TYosanModel &model, const QString &summaryDate)
{
    runBudget(*this, model, summaryDate, true);
}
