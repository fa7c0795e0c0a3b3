/*
 * Writes the supplier summary into the workbook a job has opened, either line by line from the
 * budget tree or as one row per supplier from a dataset. WriteSupplierBook picks the layout and
 * starts the job, whose action calls Breakdown or Totals through RunAction. Both copy a pattern
 * row once per entry, with job.Y as the offset from that row, and delete the pattern row at the
 * very end. Breakdown writes formulas with stored results, Totals plain numbers.
 */
#include "output/workbook/supplier_book.h"

#include "app/settings/main_settings.h"
#include "editors/purchasing/yosan_model.h"
#include "output/print/supplier_print.h"
#include "output/print/template_document.h"
#include "output/workbook/book_formulas.h"
#include "output/workbook/template_book.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"
#include "platform/xlsx/xlsx.h"

#include <optional>

namespace supplierbook {

namespace {

using tplprint::FieldMoney;
using tplprint::FieldText;
using tplprint::Guarded;

// 0-based column indexes for Pos(). The formulas name the same columns by letter, as in "D" and
// "F", so moving a column means changing both.
enum Col { A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X };

constexpr int kTotalIndent = 22;
constexpr int kRule = 0x1000000;  // thin
// The title also selects the layout: WriteSupplierBook compares the call text with this one and
// treats every other text as the breakdown.
const QString kTotalsCall = QStringLiteral("発注先別集計表");
const QString kBreakdownCall = QStringLiteral("発注先別内訳集計表");

QString ref(const char *col, int row1)
{
    return QLatin1String(col) + QString::number(row1);
}

void header(xlsx::TXlsx &b, const char *var, const QString &text)
{
    Guarded([&] { b.Cell(QString::fromLatin1(var)).PutStr(text); });
}

// The rows of one breakdown line: its cells at row index `row`.
class LineWriter {
public:
    LineWriter(xlsx::TXlsx &b, int row, QString hasu)
        : b_(b), row_(row), hasu_(std::move(hasu)), s_(settings::Current())
    {
        // Going through quint32 keeps the colour positive in 64 bits: a setting of -1 becomes
        // 4294967295 and not -1.
        link_ = qint64(quint32(s_.LINK_COLOR));
    }

    xlsx::XlsCell at(int col) { return b_.Pos(col, row_); }
    // Pos() counts rows from 0 and formulas from 1, so the cells at row index 5 are referred to as
    // row 6.
    int r() const { return row_ + 1; }

    // A quantity or unit price: nothing for 0, else its format, then the value.
    void number(int col, const Money &v, bool unitPrice)
    {
        if (v.isZero())
            return;
        // Whole values and fractions have separate formats: a quantity of 3 takes SU_FORMAT, 2.5
        // takes SU_DECIMAL_FORMAT. An empty setting leaves the format copied with the pattern row.
        const QString &format = v.isWhole() ? (unitPrice ? s_.TANKA_FORMAT : s_.SU_FORMAT)
                                            : (unitPrice ? s_.TANKA_DECIMAL_FORMAT : s_.SU_DECIMAL_FORMAT);
        xlsx::XlsCell cell = at(col);
        if (!format.isEmpty())
            cell.Attr().PutFormat(format);
        cell.PutDouble(v.toDouble());
    }

    // An amount: nothing for 0; with a unit price of its side the rounded
    // product of quantity and unit price, else the plain figure.
    void amount(int col, const Money &v, const Money &tanka, const char *su, const char *price, bool percent)
    {
        if (v.isZero())
            return;
        xlsx::XlsCell cell = at(col);
        // Without a unit price the product would show 0, so the stored amount is written instead,
        // with the font colour reset to set it apart from formula cells.
        if (tanka.isZero()) {
            cell.Attr().PutFontColor(tplbook::kResetColor);
            cell.PutDouble(v.toDouble());
            return;
        }
        // On row 6 this gives D6*F6. For a percent unit, 10 at a price of 5000 becomes 10*5000/100
        // = 500.
        QString core = ref(su, r()) + u'*' + ref(price, r());
        if (percent)
            core += QStringLiteral("/100");
        formula(col, tplbook::fx::RoundWhole(hasu_, core), v);
    }

    // The link colour marks cells that calculate; the stored figure goes along as the formula's
    // result.
    void formula(int col, const QString &f, const Money &cached)
    {
        xlsx::XlsCell cell = at(col);
        cell.Attr().PutFontColor(link_);
        cell.PutFunc(f, cached.toDouble());
    }

private:
    xlsx::TXlsx &b_;
    int row_;
    QString hasu_;
    const TMainSettings &s_;
    qint64 link_ = 0;
};

}  // namespace

// Writes the top-level lines with estimate, budget and order side by side, then a total line. The
// header and the tree may both be null; the sheet then gets empty texts and a total of 0.
void Breakdown(TF_xls_m &job, const tplprint::SupplierSummary &summary)
{
    xlsx::TXlsx &b = job.Xls1;
    const QString hasu = summary.header ? FieldText(*summary.header, "KEI_HASU") : QString();
    header(b, "**KOJI_NAME", summary.header ? FieldText(*summary.header, "KOJI_NAME") : QString());
    header(b, "**HATTYUSAKI_NAME", summary.supplierText);
    header(b, "**SYUKEI_DATE", QStringLiteral("集計日：") + summary.summaryDate);

    Money m, y, t, zan;
    // Starts at 1 because offset 0 is the pattern row, which has to stay unchanged while it is
    // being copied.
    job.Y = 1;
    if (summary.tree) {
        const tree::Tree<TJikkoTreeData> &tr = *summary.tree;
        for (tree::NodeId n = tr.First(); n != tree::NoNode; n = tr.Next(n)) {
            // The walk visits every node, but only level 0 is written and summed, so an amount
            // held by both a parent and its children is not counted twice.
            if (tr.Level(n) != 0)
                continue;
            const TJikkoTreeData &d = tr.Data(n);
            const int row = kBreakdownRow + job.Y;
            b.RowCopy(kBreakdownRow, row);
            LineWriter w(b, row, hasu);
            // the line's unit decides the percentage for all three sides
            const bool percent = tplbook::fx::IsPercent(d.R_TANI);
            w.at(A).PutStr(d.R_KOMOKU_NAME);
            w.at(B).PutStr(d.R_SHIYO);
            w.number(C, d.R_M_SU_M, false);
            w.number(D, d.R_M_SU, false);
            w.at(E).PutStr(d.R_TANI);
            w.number(F, d.R_M_TANKA, true);
            w.amount(G, d.R_M_KEI, d.R_M_TANKA, "D", "F", percent);
            w.number(H, d.R_Y_SU_M, false);
            w.number(I, d.R_Y_SU, false);
            w.at(J).PutStr(d.R_TANI);
            w.number(K, d.R_Y_TANKA, true);
            w.amount(L, d.R_Y_KEI, d.R_Y_TANKA, "I", "K", percent);
            w.number(M, d.R_T_SU, false);
            w.at(N).PutStr(d.R_T_TANI);
            w.number(O, d.R_T_TANKA, true);
            w.amount(P, d.R_T_KEI, d.R_T_TANKA, "M", "O", percent);
            // Budget less order, written even when the result is 0: with 80000 in L and 75000 in P
            // it shows 5000. An amount cell left blank counts as 0 in the subtraction.
            w.formula(Q, ref("L", w.r()) + QStringLiteral("-") + ref("P", w.r()), d.R_YOSAN_ZAN);
            w.at(R).PutStr(d.R_HATTYUSAKI_NAME);
            w.at(S).PutStr(d.R_TYUMON_HATTYUSAKI_NAME);
            w.at(T).PutStr(d.R_T_NO);
            w.at(U).PutStr(d.R_HAKKO_DATE);
            w.at(V).PutStr(d.R_T_BIKOU);
            w.at(W).PutStr(d.R_TEKIYO);
            w.at(X).PutStr(d.R_MEMO);
            // Running sums of the stored figures, used below as the cached results of the total
            // formulas.
            m += d.R_M_KEI;
            y += d.R_Y_KEI;
            t += d.R_T_KEI;
            zan += d.R_YOSAN_ZAN;
            ++job.Y;
        }
    }

    // The total line below the last line.
    const int row = kBreakdownRow + job.Y;
    b.RowCopy(kBreakdownRow, row);
    LineWriter w(b, row, hasu);
    w.at(A).Attr().PutIndent(kTotalIndent);
    w.at(A).PutStr(QStringLiteral("[合　計]"));
    // Y is still 1 when no line was written, since it goes up after each one.
    const bool lines = job.Y > 1;
    auto total = [&](int col, const char *letter, const Money &cached) {
        if (lines) {
            // The range begins at the pattern row, whose 1-based number is kBreakdownRow + 1,
            // because that row is still in place when the formula is written.
            w.formula(col, tplbook::fx::Sum(QString(), QLatin1String(letter), kBreakdownRow + 1, job.Y + 4), cached);
        } else {
            // no line to sum: the range would hold only the line row, which
            // goes below
            xlsx::XlsCell cell = w.at(col);
            cell.Attr().PutFontColor(tplbook::kResetColor);
            cell.PutDouble(0);
        }
    };
    // The estimate total appears only when the summary shows the estimate; the other three are
    // written in either case.
    if (summary.estimateShown)
        total(G, "G", m);
    total(L, "L", y);
    total(P, "P", t);
    total(Q, "Q", zan);
    if (job.Y > kBreakdownRuleFrom)
        for (int c = A; c <= W; ++c)
            w.at(c).Attr().PutLineBottom(kRule, tplbook::kResetColor);
    // Has to stay the last step: every row index above counts the pattern row, and deleting it
    // moves the lines up by one.
    b.RowDelete(kBreakdownRow, 1);
}

// Writes one row per record in dataset order. The grand total is itself a record, recognised by
// its supplier id and indented, so nothing is added up here. A null or closed dataset gives an
// empty list.
void Totals(TF_xls_m &job, const tplprint::SupplierSummary &summary)
{
    xlsx::TXlsx &b = job.Xls1;
    header(b, "**KOJI_NAME", summary.header ? FieldText(*summary.header, "KOJI_NAME") : QString());
    header(b, "**SYUKEI_DATE", QStringLiteral("集計日：") + summary.summaryDate);

    job.Y = 1;
    ds::ClientDataSet *set = summary.totals;
    if (set && set->Active()) {
        // This moves the dataset's current record to the end; A_YOSAN_SYUKEI_TOTAL puts it back
        // afterwards.
        for (set->First(); !set->Eof(); set->Next()) {
            const int row = kTotalsRow + job.Y;
            b.RowCopy(kTotalsRow, row);
            b.Pos(A, row).PutStr(FieldText(*set, "HATTYUSAKI_CD"));
            xlsx::XlsCell name = b.Pos(B, row);
            name.PutStr(FieldText(*set, "HATTYUSAKI_NAME"));
            if (FieldText(*set, "HATTYUSAKI_ID") == QLatin1String(tplprint::kSupplierTotalId))
                name.Attr().PutIndent(kTotalIndent);
            int col = C;
            // The order of the names fixes the columns, C to F. Zeros are written too, unlike in
            // the breakdown.
            for (const char *f : {"M_KEI", "Y_KEI", "T_KEI", "YOSAN_ZAN"}) {
                xlsx::XlsCell cell = b.Pos(col++, row);
                cell.Attr().PutFontColor(tplbook::kResetColor);
                cell.PutDouble(FieldMoney(*set, f).toDouble());
            }
            ++job.Y;
        }
    }
    // the row below the list, once the list runs past the ruled rows
    if (job.Y > kTotalsRuleFrom)
        for (int c = A; c <= F; ++c)
            b.Pos(c, kTotalsRow + job.Y).Attr().PutLineBottom(kRule, tplbook::kResetColor);
    b.RowDelete(kTotalsRow, 1);
}

bool WriteSupplierBook(QWidget *owner, const QString &call, const tplprint::SupplierSummary &summary,
                       const QString &outFile)
{
    const bool totals = call == kTotalsCall;
    return xls_job::Run(owner, totals ? kTotalsCall : kBreakdownCall, outFile, [&](TF_xls_m &job) {
        if (totals)
            job.A_YOSAN_SYUKEI_TOTAL(summary);
        else
            job.A_YOSAN_SYUKEI(summary);
    });
}

}  // namespace supplierbook

// ---- The actions of the workbook job ----

void TF_xls_m::A_YOSAN_SYUKEI(const tplprint::SupplierSummary &summary)
{
    // A title already set by the caller is kept; the default serves a job started without one.
    if (CALL.isEmpty())
        CALL = QStringLiteral("発注先別内訳集計表");
    RunAction({}, [&] { supplierbook::Breakdown(*this, summary); }, {});
}

void TF_xls_m::A_YOSAN_SYUKEI_TOTAL(const tplprint::SupplierSummary &summary)
{
    if (CALL.isEmpty())
        CALL = QStringLiteral("発注先別集計表");
    ds::ClientDataSet *set = summary.totals;
    // Remembered before the action starts, because Totals() leaves the dataset at its end. It
    // stays empty without an open dataset, and then no record is looked up afterwards.
    const QString current = set && set->Active() ? tplprint::FieldText(*set, "HATTYUSAKI_ID") : QString();
    // Held outside the three steps so that the first can switch the bound controls off and the
    // last can switch them on again; if an exception leaves the function, the destructor still
    // releases them.
    std::optional<ds::ControlsOff> controls;
    RunAction([&] {
                  if (set)
                      controls.emplace(*set);
              },
              [&] { supplierbook::Totals(*this, summary); },
              [&] {
                  // back on the supplier chosen before, its grid following again
                  if (set && set->Active() && !current.isEmpty())
                      set->Locate(QStringLiteral("HATTYUSAKI_ID"), current);
                  // Released only after Locate(), so the grid goes straight to the restored
                  // supplier and does not follow the search.
                  controls.reset();
              });
}
