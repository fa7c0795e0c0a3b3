/*
 * Fills a four-sheet estimate workbook: cover, welfare costs, line rows with their closing block,
 * and the materials list. FillBook checks that all sheets exist, then selects each in turn, and
 * the writers work on the selected sheet. Most computed cells get a formula plus the program's own
 * figure as its result. The formulas reach across sheets through cell names such as KEI_HASU and
 * TAX_RITSU, which the cover writer fills. writeLines returns the number of lines, from which
 * writeClosing works out its rows, so the two must run in that order.
 */
#include "output/workbook/mobile_book.h"

#include "output/print/template_document.h"

#include "app/settings/main_settings.h"
#include "data/modules/dm_db_m.h"
#include "data/rules/rounding.h"
#include "editors/document/document_core.h"
#include "editors/document/document_text.h"
#include "editors/document/mobile_layout.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"
#include "platform/db/fbdb.h"

#include <cmath>

namespace mobile {

namespace {

constexpr int kLineStyle = 0x1000000;  // thin
constexpr qint64 kAutomatic = 0x80000000;

// These codes build both field names and cell names, as in KENPO_K_RITSU or M_H_FUKURIHI_KENPO, so
// a change here affects the dataset and the template alike.
const char *const kInsurances[] = {"KENPO", "KAIGO", "KOSEI", "JIDO", "KOYO", "ROSAI"};

// A text ("" for NULL), a NULL test and an amount (NULL reads as 0) of a field.
QString text(const ds::ClientDataSet &d, const char *name) { return tplprint::FieldText(d, name); }
bool isNull(const ds::ClientDataSet &d, const char *name) { return tplprint::FieldIsNull(d, name); }
Money money(const ds::ClientDataSet &d, const char *name) { return tplprint::FieldMoney(d, name); }

double number(const ds::ClientDataSet &d, const char *name) { return money(d, name).toDouble(); }

// The program's figure of a ratio in percent as the fraction a formula gives.
double fraction(const ds::ClientDataSet &d, const char *name) { return number(d, name) / 100.0; }

// A write to a named cell: the template decides by its names which values
// appear, so a name it lacks (or any other failure of the cell) is skipped.
template <class F>
void guarded(F &&write)
{
    // Each named write is wrapped by itself, so one failure costs one value and the next write
    // still runs. The cells of the lines, closing block and materials are written by position
    // without this wrapper, and their errors reach the caller.
    try {
        write();
    } catch (const std::exception &) {
    }
}

// A value rounded to whole units by the rounding word held in `mode`
// ("KEI_HASU", "TAX_HASU"): up, down, else half away from zero.
QString rounded(const QString &mode, const QString &expr)
{
    // `mode` is the name of a cell, so the workbook rounds again when the user changes the word
    // there. With 10.4 the three branches give 11, 10 and 10.
    return QStringLiteral("IF(%1=\"切上げ\",ROUNDUP(%2,0),IF(%1=\"切捨て\",ROUNDDOWN(%2,0),ROUND(%2,0)))").arg(mode, expr);
}

// Quantity × unit price of a row, ÷ 100 for a percent unit, rounded by KEI_HASU.
QString amountFormula(QChar su, QChar tanka, const QString &row)
{
    // For columns D and J and row 5 this gives D5*J5.
    const QString product = QStringLiteral("%1%3*%2%3").arg(su).arg(tanka).arg(row);
    const QString keiHasu = QStringLiteral("KEI_HASU");
    // Column F holds the unit, and the half-width and full-width percent signs both count.
    // Quantity 50 at 1000 gives 500 with a percent unit and 50000 without.
    return QStringLiteral("IF(OR(F%1=\"%\",F%1=\"％\"),(%2),(%3))")
        .arg(row, rounded(keiHasu, product + QStringLiteral("/100")), rounded(keiHasu, product));
}

// The 0-based column of a line field on 内訳.
int column(const char *field) { return mobile::Column(field); }

int sheetOrFail(xlsx::TXlsx &book, const QString &name)
{
    // A negative number means the sheet is missing. Unlike a missing cell name this stops the job,
    // because whole sections depend on the sheet.
    const int no = book.SheetNo2(name);
    if (no < 0)
        throw xlsx::XlsxError(QStringLiteral("「%1」ワークシートが存在しません。").arg(name));
    return no;
}

// ---- 表紙 ----

void writeCover(xlsx::TXlsx &book, TMitsumoriDocument &doc)
{
    const ds::ClientDataSet &h = doc.Header();
    auto str = [&](const QString &cell, const char *field) {
        guarded([&] { book.Cell(cell).PutStr(text(h, field)); });
    };
    // For cells that bear the name of their field. Where the two differ, as with M_TEL and TEL,
    // str is called directly.
    auto same = [&](const char *name) { str(QString::fromLatin1(name), name); };
    same("M_TITLE");
    same("M_NO");
    // Written as a day number so that the cell holds a real date value. A NULL date leaves the
    // template's cell as it is.
    if (!isNull(h, "M_DATE"))
        guarded([&] { book.Cell(QStringLiteral("M_DATE")).PutDouble(xls_job::DayNumber(h.FieldByName(QStringLiteral("M_DATE")).AsTimestamp())); });
    for (const char *name : {"JYOKYO_FLG", "YUBIN", "ADDRESS1", "ADDRESS2", "ADDRESS3", "ADDRESS4", "ADDRESS5",
                             "CUST_NAME", "KEISYO", "M_SAKI"})
        same(name);
    str(QStringLiteral("M_TEL"), "TEL");
    str(QStringLiteral("M_FAX"), "FAX");
    for (const char *name : {"KOJI_NAME", "KOJI_BASYO", "FORMAT_CD", "SYAIN_CD", "TAX_PRINT"})
        same(name);
    guarded([&] { book.Cell(QStringLiteral("TAX_RITSU")).PutDouble(number(h, "TAX_RITSU")); });
    for (int i = 1; i <= 8; ++i) {
        // Held in a variable because str reads the field name through constData(), which is valid
        // only while the array lives.
        const QByteArray title = QStringLiteral("M_KOMOKU%1_STR").arg(i).toLatin1();
        str(QString::fromLatin1(title), title.constData());
    }
    for (int i = 1; i <= 8; ++i) {
        const QByteArray value = QStringLiteral("M_KOMOKU%1").arg(i).toLatin1();
        str(QString::fromLatin1(value), value.constData());
    }
    // The two rounding words are input for the formulas of the other sheets as well as text on the
    // cover: rounded() compares these cells with 切上げ and 切捨て.
    for (const char *name : {"M_BIKOU", "KEI_HASU", "TAX_HASU"})
        same(name);
    guarded([&] {
        book.Cell(QStringLiteral("MOKUHYO_RIEKI_RITSU")).PutDouble(settings::Current().MOKUHYO_RIEKI_RITSU);
    });
    same("TANKA_M_FLG");
    same("KEIYAKU_FLG");
    guarded([&] { book.Cell(QStringLiteral("KOJI_CD")).PutStr(doc.Module().GET_KOJI_CD(text(h, "KOJI_ID"))); });
}

// ---- 法定福利費 ----

void writeWelfare(xlsx::TXlsx &book, TMitsumoriDocument &doc)
{
    const ds::ClientDataSet &h = doc.Header();
    guarded([&] {
        // Only NULL means no calculation. The M_H_FUKURIHI and Y_H_FUKURIHI formulas below compare
        // this cell with 計算する and give 0 for anything else, so the wording must match exactly.
        book.Cell(QStringLiteral("H_FUKURIHI_CALC_FLG"))
            .PutStr(isNull(h, "H_FUKURIHI_CALC_FLG") ? QStringLiteral("計算しない") : QStringLiteral("計算する"));
    });
    guarded([&] { book.Cell(QStringLiteral("ROUMUHI_HOU")).PutStr(text(h, "ROUMUHI_HOU")); });
    guarded([&] { book.Cell(QStringLiteral("ROUMUHI_RITSU")).PutDouble(number(h, "ROUMUHI_RITSU")); });

    // The flagged rows of 内訳 from row 2 to 68; the rows inserted for the
    // lines later fall inside the range, which widens with them.
    const LabourSums sums = LabourSum(doc.VST());
    guarded([&] {
        book.Cell(QStringLiteral("D6")).PutFunc(QStringLiteral("SUMIF(内訳!Q2:Q68,\"●\",内訳!L2:L68)"), sums.m.toDouble());
    });
    guarded([&] {
        book.Cell(QStringLiteral("E6")).PutFunc(QStringLiteral("SUMIF(内訳!Q2:Q68,\"●\",内訳!M2:M68)"), sums.y.toDouble());
    });
    // D7 and E7 compute labour as a share of the construction amount. LabourByRate works out the
    // same share here to supply the formulas' results.
    const QString hasu = text(h, "KEI_HASU");
    const Money rate = money(h, "ROUMUHI_RITSU");
    const Money rm = LabourByRate(money(h, "M_KOJI_KEI"), rate, hasu);
    const Money ry = LabourByRate(money(h, "Y_KOJI_KEI"), rate, hasu);
    const QString keiHasu = QStringLiteral("KEI_HASU");
    guarded([&] {
        book.Cell(QStringLiteral("D7")).PutFunc(rounded(keiHasu, QStringLiteral("D5*ROUMUHI_RITSU/100")), rm.toDouble());
    });
    guarded([&] {
        book.Cell(QStringLiteral("E7")).PutFunc(rounded(keiHasu, QStringLiteral("E5*ROUMUHI_RITSU/100")), ry.toDouble());
    });
    // Entered labour costs are written only when that method is chosen. Otherwise these cells keep
    // what the template has.
    if (text(h, "ROUMUHI_HOU") == u"入力") {
        guarded([&] { book.Cell(QStringLiteral("M_ROUMUHI_I")).PutDouble(number(h, "M_ROUMUHI")); });
        guarded([&] { book.Cell(QStringLiteral("Y_ROUMUHI_I")).PutDouble(number(h, "Y_ROUMUHI")); });
    }
    for (const char *suffix : {"_K_RITSU", "_RITSU"})
        for (const char *code : kInsurances) {
            const QByteArray name = QByteArray(code) + suffix;
            guarded([&] { book.Cell(QString::fromLatin1(name)).PutDouble(number(h, name.constData())); });
        }
    for (const char *code : kInsurances) {
        const QByteArray name = QByteArray(code) + "_STR";
        guarded([&] { book.Cell(QString::fromLatin1(name)).PutStr(text(h, name.constData())); });
    }
    guarded([&] { book.Cell(QStringLiteral("D5")).PutFunc(QStringLiteral("M_KOJI_KEI"), number(h, "M_KOJI_KEI")); });
    guarded([&] { book.Cell(QStringLiteral("E5")).PutFunc(QStringLiteral("Y_KOJI_KEI"), number(h, "Y_KOJI_KEI")); });
    // The method word picks the source: 積算 takes the sum of flagged lines in D6, 労務費率 the rated
    // share in D7, and any other word D8. The Y side does the same in column E.
    guarded([&] {
        book.Cell(QStringLiteral("M_ROUMUHI"))
            .PutFunc(QStringLiteral("IF(ROUMUHI_HOU=\"積算\",D6,IF(ROUMUHI_HOU=\"労務費率\",D7,D8))"), number(h, "M_ROUMUHI"));
    });
    guarded([&] {
        book.Cell(QStringLiteral("Y_ROUMUHI"))
            .PutFunc(QStringLiteral("IF(ROUMUHI_HOU=\"積算\",E6,IF(ROUMUHI_HOU=\"労務費率\",E7,E8))"), number(h, "Y_ROUMUHI"));
    });
    for (const char *code : kInsurances)
        for (const char *side : {"M", "Y"}) {
            const QString c = QString::fromLatin1(code);
            // Both rates are percentages, hence the division by 100 twice. Labour of 1,000,000
            // with rates 50 and 10 gives 1,000,000*50*10/10000 = 50,000.
            const QString expr = QStringLiteral("%1_ROUMUHI*%2_K_RITSU*%2_RITSU/10000").arg(QLatin1String(side), c);
            const QByteArray name = QByteArray(side) + "_H_FUKURIHI_" + code;
            guarded([&] {
                book.Cell(QString::fromLatin1(name)).PutFunc(rounded(QStringLiteral("KEI_HASU"), expr), number(h, name.constData()));
            });
        }
    guarded([&] {
        book.Cell(QStringLiteral("M_H_FUKURIHI"))
            .PutFunc(QStringLiteral("IF(H_FUKURIHI_CALC_FLG=\"計算する\",SUM(D12:D17),0)"), number(h, "M_H_FUKURIHI"));
    });
    guarded([&] {
        book.Cell(QStringLiteral("Y_H_FUKURIHI"))
            .PutFunc(QStringLiteral("IF(H_FUKURIHI_CALC_FLG=\"計算する\",SUM(E12:E17),0)"), number(h, "Y_H_FUKURIHI"));
    });
}

// ---- 内訳: the line rows ----

// Column J (K) of a line: the amount per unit where the amount is what the
// line holds (an expense line, a parent taking its children's sum as the
// amount), else the unit price; nothing for a NULL price.
void writeUnitPrice(xlsx::XlsCell cell, const ds::ClientDataSet &l, const char *su, const char *kei, const char *tanka)
{
    const double q = number(l, su);
    const double amount = number(l, kei);
    // A rate of 0 still marks an expense line, as only NULL is tested. A zero quantity cannot be
    // divided by, so such a line falls through to the stored unit price.
    if (!isNull(l, "KEIHI_RITSU") && q != 0) {
        cell.PutDouble(amount / q);
        return;
    }
    const ds::Field *cc = l.FindField(QStringLiteral("CHILD_COUNT"));
    if (text(l, "TENKI_KUBUN") == u"金額" && cc && !cc->IsNull() && cc->AsInteger() > 0 && q != 0) {
        const QString tani = text(l, "TANI");
        // amountFormula divides by 100 for a percent unit, so the price is scaled up to match:
        // amount 500 at quantity 50 gives 1000, and 50*1000/100 is 500 again.
        cell.PutDouble(amount / q * (tani == u"%" || tani == u"％" ? 100.0 : 1.0));
        return;
    }
    if (!isNull(l, tanka))
        cell.PutDouble(number(l, tanka));
}

int writeLines(TF_xls_m &job, TMitsumoriDocument &doc)
{
    xlsx::TXlsx &book = job.Xls1;
    ds::ClientDataSet lines;
    // A cursor of its own, so that the filter and the moves below leave the position in the
    // document's lines alone.
    lines.CloneCursor(doc.Lines(), true);
    // Only top-level lines go out. Their children count through the amounts stored on the parent.
    lines.SetFilter(QStringLiteral("NODE_LEVEL = 0"));
    lines.SetFiltered(true);
    // Rows count from 0 here, so this is row 2 of the sheet, the template's line row below the
    // titles.
    job.DSR = 1;
    const int n = lines.RecordCount();
    // One insertion below the line row, inside every range that reaches
    // across it (the welfare sheet's sums, the closing block's names), so
    // those ranges widen with the lines; then the line row's copies.
    if (n > 0) {
        // The template row takes the first line and the copies take the rest, so one copy stays
        // over: with 3 lines, sheet rows 3 to 5 are inserted and the lines fill rows 2 to 4.
        book.RowInsert(job.DSR + 1, n);
        for (int k = 1; k <= n; ++k)
            book.RowCopy(job.DSR, job.DSR + k);
    }
    const bool supplier = job.HATTYUSAKI_OUT_FLG;
    // the supplier's code as the database has it now
    doctext::Codes codes(doc.Module());
    int i = 0;
    for (lines.First(); !lines.Eof() && i < n; lines.Next(), ++i) {
        const int r = job.DSR + i;
        // Pos counts rows from 0 while formulas count from 1, so the first line is r = 1 but "2"
        // in a formula.
        const QString row = QString::number(r + 1);
        // each field in its column of the breakdown's layout
        auto cell = [&](const char *field) { return book.Pos(column(field), r); };
        auto str = [&](const char *field) { cell(field).PutStr(text(lines, field)); };
        // Leaves a NULL cell blank, where number() alone would write 0.
        auto num = [&](const char *field) {
            if (!isNull(lines, field))
                cell(field).PutDouble(number(lines, field));
        };
        if (!isNull(lines, "KOMOKU_NO"))
            cell("KOMOKU_NO").PutValue(lines.FieldByName(QStringLiteral("KOMOKU_NO")).Value());
        str("KOMOKU_NAME");
        str("SHIYO");
        num("M_SU");
        num("Y_SU");
        str("TANI");
        num("TEIKA");
        writeUnitPrice(cell("M_TANKA"), lines, "M_SU", "M_KEI", "M_TANKA");
        writeUnitPrice(cell("Y_TANKA"), lines, "Y_SU", "Y_KEI", "Y_TANKA");
        str("TEKIYO");
        str("ROUMUHI_FLG");
        str("TAX_FLG");
        if (supplier)
            cell("HATTYUSAKI_CD").PutStr(text(lines, "HATTYUSAKI_ID").isEmpty() ? QString()
                                                                                 : codes.HattyusakiCd(text(lines, "HATTYUSAKI_ID")));
        str("MEMO");
        str("SYUKEI_NAME");
        // The column letters in these formulas are fixed, while the target cell comes from the
        // layout in Column(), so the two have to change together. The ratios are fractions: a
        // price of 800 on a list price of 1000 gives 0.8, and the stored 80 is divided by 100 to
        // agree.
        cell("NEBIKI_RITSU").PutFunc(QStringLiteral("IF(G%1<>0,J%1/G%1,0)").arg(row), fraction(lines, "NEBIKI_RITSU"));
        cell("SHIKIRI_RITSU").PutFunc(QStringLiteral("IF(G%1<>0,K%1/G%1,0)").arg(row), fraction(lines, "SHIKIRI_RITSU"));
        cell("M_KEI").PutFunc(amountFormula(u'D', u'J', row), number(lines, "M_KEI"));
        cell("Y_KEI").PutFunc(amountFormula(u'E', u'K', row), number(lines, "Y_KEI"));
        cell("RIEKI").PutFunc(QStringLiteral("L%1-M%1").arg(row), number(lines, "RIEKI"));
        cell("RIEKI_RITSU").PutFunc(QStringLiteral("IF(L%1=0,0,N%1/L%1)").arg(row), fraction(lines, "RIEKI_RITSU"));
    }
    return n;
}

// ---- 内訳: the closing block and the cover's links ----

void writeClosing(TF_xls_m &job, TMitsumoriDocument &doc, int n, int coverSheet, int linesSheet)
{
    xlsx::TXlsx &book = job.Xls1;
    const ds::ClientDataSet &h = doc.Header();
    // 税込 means that prices already contain the tax. It changes the discount row, the tax formula,
    // the fields behind the results and the number of closing rows.
    const bool komi = text(h, "TANKA_KUBUN") == u"税込";
    // Follows the line rows and the spare rows. With 3 lines and DSR 1 it is kSpareRows + 5. The
    // row above it, s, is the last one that can hold a line.
    const int r0 = job.DSR + kSpareRows + n + 1;  // 1-based, as formulas name rows
    const int s = r0 - 1;
    auto at = [&](int col, int row) { return book.Pos(col, row - 1); };
    auto f = [&](int col, int row, const QString &formula, double cached) { at(col, row).PutFunc(formula, cached); };
    // the closing rows use the line columns: amounts under the amounts,
    // profit and ratio under theirs, a remark under 摘要, the rate under 仕様
    const int L = column("M_KEI"), M = column("Y_KEI"), N = column("RIEKI"), O = column("RIEKI_RITSU");
    const int P = column("TEKIYO"), C = column("SHIYO");
    auto discount = [&](int row, const char *amount, const char *remark) {
        if (!isNull(h, amount))
            at(L, row).PutDouble(number(h, amount));
        at(P, row).PutStr(text(h, remark));
    };
    auto profit = [&](int row, const char *rieki, const char *ritsu) {
        f(N, row, QStringLiteral("L%1-M%1").arg(row), number(h, rieki));
        f(O, row, QStringLiteral("IF(L%1=0,0,N%1/L%1)").arg(row), fraction(h, ritsu));
    };
    // The cover is selected only for this one write. The line sheet has to be selected again at
    // once, because every other helper here writes to the current sheet.
    auto link = [&](int coverRow, int row, const char *field) {
        book.SetSheetNo(coverSheet);
        book.Pos(1, coverRow - 1).PutFunc(QStringLiteral("内訳!L%1").arg(row), number(h, field));
        book.SetSheetNo(linesSheet);
    };
    // The non-taxable amount is taken off first. At rate 10, prices without tax give
    // 100,000*10/100 = 10,000, and prices with tax have it extracted as 110,000*10/110 = 10,000.
    auto tax = [&](QChar col, int total, int free) {
        const QString base = komi ? QStringLiteral("((%1%2-%1%3)*TAX_RITSU/(100+TAX_RITSU))")
                                  : QStringLiteral("((%1%2-%1%3)*TAX_RITSU/100)");
        return rounded(QStringLiteral("TAX_HASU"), base.arg(col).arg(total).arg(free));
    };
    const int r1 = r0 + 1, r2 = r0 + 2, r3 = r0 + 3, r4 = r0 + 4, r5 = r0 + 5;
    // The first closing row is the discount inside the construction total: the after-tax one when
    // prices include tax, else the before-tax one.
    if (komi)
        discount(r0, "M_AF_NEBIKI", "M_AF_NEBIKI_TEKIYO");
    else
        discount(r0, "M_BE_NEBIKI", "M_BE_NEBIKI_TEKIYO");
    // The sum starts at the first line and runs through the discount row, so the discount is added
    // with whatever sign it is stored with.
    f(L, r1, QStringLiteral("SUM(L2:L%1)").arg(r0), number(h, "M_KOJI_KEI"));
    f(M, r1, QStringLiteral("SUM(M2:M%1)").arg(r0), number(h, "Y_KOJI_KEI"));
    profit(r1, "KOJI_KEI_RIEKI", "KOJI_KEI_RIEKI_RITSU");
    f(L, r2, QStringLiteral("M_H_FUKURIHI"), number(h, "M_H_FUKURIHI"));
    f(M, r2, QStringLiteral("Y_H_FUKURIHI"), number(h, "Y_H_FUKURIHI"));
    f(L, r3, QStringLiteral("L%1+L%2").arg(r1).arg(r2), number(h, komi ? "M_KEI_KOMI" : "M_KEI"));
    f(M, r3, QStringLiteral("M%1+M%2").arg(r1).arg(r2), number(h, komi ? "Y_KEI_KOMI" : "Y_KEI"));
    profit(r3, komi ? "KEI_KOMI_RIEKI" : "KEI_RIEKI", komi ? "KEI_KOMI_RIEKI_RITSU" : "KEI_RIEKI_RITSU");
    link(21, r3, komi ? "M_KEI_KOMI" : "M_KEI");
    // Ends at s, one row above the discount, so the discount never reduces the non-taxable amount
    // and falls wholly on the taxable part.
    f(L, r4, QStringLiteral("SUMIF(R2:R%1,\"※\",L2:L%1)").arg(s), number(h, "M_HIKAZEI"));
    f(M, r4, QStringLiteral("SUMIF(R2:R%1,\"※\",M2:M%1)").arg(s), number(h, "Y_HIKAZEI"));
    f(L, r5, tax(u'L', r3, r4), number(h, "M_TAX"));
    f(M, r5, tax(u'M', r3, r4), number(h, "Y_TAX"));
    at(C, r5).PutFunc(QStringLiteral("TAX_RITSU&\"%\""), money(h, "TAX_RITSU").toShortString() + QLatin1Char('%'));
    link(22, r5, "M_TAX");
    // With 税込 the total in r3 already contains the tax and its discount stands in r0, so the rows
    // for the discount after tax and the final total are left out, as is the link in cover row 23.
    if (komi)
        return;
    const int r6 = r0 + 6, r7 = r0 + 7;
    discount(r6, "M_AF_NEBIKI", "M_AF_NEBIKI_TEKIYO");
    // Total before tax, plus tax, plus the discount after tax, which is again added with its own
    // sign.
    f(L, r7, QStringLiteral("L%1+L%2+L%3").arg(r3).arg(r5).arg(r6), number(h, "M_KEI_KOMI"));
    f(M, r7, QStringLiteral("M%1+M%2+M%3").arg(r3).arg(r5).arg(r6), number(h, "Y_KEI_KOMI"));
    profit(r7, "KEI_KOMI_RIEKI", "KEI_KOMI_RIEKI_RITSU");
    link(23, r7, "M_KEI_KOMI");
}

// ---- 部材マスタ ----

int writeMaterials(xlsx::TXlsx &book, TDM_db_m &m)
{
    // The outer joins keep materials that have no supplier or no category. Rows are ordered by
    // category first, and the SortOrder setting only decides the order within one: by id for 登録順,
    // else by code.
    const QString sql =
        QStringLiteral("SELECT  B. *,  H. HATTYUSAKI_CD,  H. HATTYUSAKI_NAME,  K. NODE_LEVEL,  K. P_B_LINK_ID,  "
                       "K. B_KUBUN_CD,  K. B_KUBUN_NAME FROM  T_BUZAI B LEFT OUTER JOIN T_HATTYUSAKI H ON  "
                       "B. HATTYUSAKI_ID = H. HATTYUSAKI_ID LEFT OUTER JOIN T_B_KUBUN K ON  B. B_KUBUN_ID = "
                       "K. B_KUBUN_ID WHERE  B. BUZAI_ID IS NOT NULL ORDER BY  K. NODE_LEVEL, K. P_B_LINK_ID, "
                       "K. B_KUBUN_CD,") +
        (settings::Current().SortOrder == u"登録順" ? QStringLiteral(" B. BUZAI_ID") : QStringLiteral(" B. BUZAI_CD"));
    struct Column {
        const char *field;
        bool number;
    };
    // The position in this table is the sheet column, A to O. The count 15 recurs in the index
    // array and both loops, and the column numbers FillBook hides and the range of its filter
    // depend on this order too.
    static const Column columns[] = {
        {"BUZAI_CD", false}, {"B_KUBUN_NAME", false}, {"KOMOKU_NAME", false}, {"SHIYO", false},
        {"M_SU", true},      {"Y_SU", true},          {"TANI", false},        {"TEIKA", true},
        {"NEBIKI_RITSU", true}, {"SHIKIRI_RITSU", true}, {"M_TANKA", true},   {"Y_TANKA", true},
        {"TEKIYO", false},   {"HATTYUSAKI_CD", false}, {"SYUKEI_NAME", false}};
    fb::Statement q(m.SQLC_DB, sql);
    q.open();
    int index[15];
    for (int c = 0; c < 15; ++c)
        index[c] = q.columnIndex(QString::fromLatin1(columns[c].field));
    const int first = 1;
    int k = 0;
    while (q.fetch()) {
        const int r = first + k;
        for (int c = 0; c < 15; ++c) {
            const int i = index[c];
            // A field the query does not return leaves its column blank instead of failing the
            // list.
            if (i < 0)
                continue;
            if (columns[c].number) {
                // four decimals, as the program holds its figures
                const double v = q.isNull(i) ? 0.0 : Money::fromDouble(q.asDouble(i)).toDouble();
                // Zero and NULL both stay blank in the number columns.
                if (v != 0)
                    book.Pos(c, r).PutDouble(v);
            } else {
                book.Pos(c, r).PutStr(q.isNull(i) ? QString() : q.asString(i));
            }
        }
        xlsx::XlsAttr frame = book.Pos(0, r, 14).Attr();
        frame.PutLineTop(kLineStyle, kAutomatic);
        frame.PutLineBottom(kLineStyle, kAutomatic);
        frame.PutLineLeft(kLineStyle, kAutomatic);
        frame.PutLineRight(kLineStyle, kAutomatic);
        ++k;
    }
    // The number of materials, which FillBook needs for the extent of the filter.
    return k;
}

void hide(xlsx::TXlsx &book, std::initializer_list<int> columns)
{
    for (int c : columns)
        book.SetColHidden(c - 1, true);  // as the spreadsheet counts them, from 1
}

void hideLines(xlsx::TXlsx &book, std::initializer_list<const char *> fields)
{
    // Goes by field name through the layout, so these columns follow a layout change, unlike the
    // numbers passed to hide().
    for (const char *field : fields)
        book.SetColHidden(column(field), true);
}

}  // namespace

LabourSums LabourSum(const TMitsumoriTree &t)
{
    LabourSums sums;
    for (PVirtualNode n = t.First(); n != tree::NoNode; n = t.Next(n)) {
        // Only flagged leaves count. A parent's amount already contains its children, and subtotal
        // and total rows repeat other lines, so including them would count labour twice.
        const TMitsumoriTreeData &d = t.Data(n);
        if (t.HasChildren(n) || d.R_KUBUN_FLG == u"小計" || d.R_KUBUN_FLG == u"合計" || d.R_ROUMUHI_FLG != u"●")
            continue;
        Money fm = Money::fromInt(1), fy = Money::fromInt(1);
        for (PVirtualNode p = t.Parent(n); p != tree::NoNode; p = t.Parent(p)) {
            const TMitsumoriTreeData &a = t.Data(p);
            // A parent that passes its sum up as a unit price multiplies everything below by its
            // quantity. A leaf of 1,000 under such parents with quantities 3 and 2 counts as
            // 6,000, while parents of another kind leave the factor unchanged.
            if (a.R_TENKI_KUBUN != u"単価")
                continue;
            fm = fm * a.R_M_SU;
            fy = fy * a.R_Y_SU;
        }
        sums.m += fm * d.R_M_KEI;
        sums.y += fy * d.R_Y_KEI;
    }
    return sums;
}

Money LabourByRate(Money kojiKei, Money ratePercent, const QString &hasu)
{
    const Money raw = Money::mulDiv(kojiKei, ratePercent, Money::fromInt(100));
    // An empty word means rounding to nearest, and a word that is neither of the two tested below
    // rounds up. A construction amount of 1,234,567 at 20 percent is 246,913.4, which gives
    // 246,913 when truncated and 246,914 when rounded up.
    const QString mode = hasu.isEmpty() ? kRoundoffText : hasu;
    if (mode == kRoundoffText)
        return Roundoff(raw);
    if (mode == kTruncateText)
        return Truncate(raw);
    return CeilEx(raw);
}

void FillBook(TF_xls_m &job, TMitsumoriDocument &doc, const ShownColumns &shown)
{
    xlsx::TXlsx &book = job.Xls1;
    // Every sheet is there before anything is written.
    const int cover = sheetOrFail(book, QStringLiteral("表紙"));
    const int welfare = sheetOrFail(book, QStringLiteral("法定福利費"));
    const int lines = sheetOrFail(book, QStringLiteral("内訳"));
    const int materials = sheetOrFail(book, QStringLiteral("部材マスタ"));

    book.SetSheetNo(cover);
    writeCover(book, doc);
    // The welfare sheet comes before the lines because its sums over 内訳 must be in place when
    // writeLines inserts rows, or their ranges would not widen.
    book.SetSheetNo(welfare);
    writeWelfare(book, doc);
    book.SetSheetNo(lines);
    const int n = writeLines(job, doc);
    // Relies on the job.DSR that writeLines set as well as on its count.
    writeClosing(job, doc, n, cover, lines);
    // the breakdown's columns hidden as the editor hides them
    if (!shown.Y)
        hideLines(book, {"Y_SU", "Y_TANKA", "Y_KEI", "RIEKI", "RIEKI_RITSU"});
    if (!shown.TEIKA)
        hideLines(book, {"TEIKA", "NEBIKI_RITSU"});
    // This ratio divides the Y unit price by the list price, so it is hidden as soon as either of
    // them is, since it would let a reader work out the hidden one.
    if (!shown.Y || !shown.TEIKA)
        hideLines(book, {"SHIKIRI_RITSU"});
    if (!shown.HATTYUSAKI)
        hideLines(book, {"HATTYUSAKI_CD"});
    if (!shown.SYUKEI_NAME)
        hideLines(book, {"SYUKEI_NAME"});

    book.SetSheetNo(materials);
    job.DSR = 1;
    const int count = writeMaterials(book, doc.Module());
    // One more than the count for the title row: 20 materials give A1:O21.
    book.SetAutoFilter(QStringLiteral("A1:O%1").arg(count + 1));
    // Numbers from 1 in the order of the table in writeMaterials: 6 is Y_SU and 12 is Y_TANKA.
    if (!shown.Y)
        hide(book, {6, 12});
    if (!shown.TEIKA)
        hide(book, {8, 9});
    if (!shown.Y || !shown.TEIKA)
        hide(book, {10});
    if (!shown.HATTYUSAKI)
        hide(book, {14});
    if (!shown.SYUKEI_NAME)
        hide(book, {15});
    // The job ends with the cover selected instead of the materials list.
    book.SetSheetNo(cover);
}

}  // namespace mobile

void TF_xls_m::A_MOBILE_MITSUMORI2(TMitsumoriDocument &doc, const mobile::ShownColumns &shown)
{
    // The lambda holds the document and the column choices by reference, so both must stay alive
    // until the action has run.
    RunAction({}, [&] { mobile::FillBook(*this, doc, shown); }, {});
}
