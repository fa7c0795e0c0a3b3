// The order workbook in the user's template, read back from the written
// file: line, subtotal and total formulas across the cover and the list
// sheet, the closing lines of both price kinds with their cover links, the
// tax formula less the lines without tax, the last page filled, the value
// mode, the acknowledgement's own format row and the templates that cannot
// take an order; LibreOffice recalculating the book arrives at the cached
// figures, and the book's PDF breaks page by page.
#include "output/workbook/xls_m.h"

#include "editors/purchasing/tyumon_document.h"
#include "output/workbook/order_book.h"
#include "output/workbook/template_book.h"
#include "tests/data/dm_fixture.h"
#include "tests/output/workbook/book_fixture.h"

#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/report/report.h"
#include "platform/ui/message_box.h"
#include "platform/xlsx/xlsx.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <map>
#include <memory>

namespace {

using namespace book_test;

// The template of the worked examples: on "内訳" the header in rows 1-3 and
// the detail row 5 (DSR 4) with B number, C item, D spec, E quantity,
// F unit, G unit price, H tax mark, I remark, K amount; column A left to
// the markers. The cover holds the header and total variables and, with
// `coverDetail`, the same detail row on row 20 (DSR 19). `title` stands in
// A1 of the cover.
struct TemplateShape {
    bool coverDetail = true;
    bool breakdown = true;
    bool listSheet = false;  // a sheet "内訳一覧" already there
    const char *title = "注文書";
};

void makeTemplate(const QString &path, const TemplateShape &t)
{
    const struct {
        int col;
        const char *var;
    } detail[] = {{1, "**NO"},   {2, "**KOMOKU"},  {3, "**KIKAKU"}, {4, "**SU"},     {5, "**TANI"},
                  {6, "**TANKA"}, {7, "**TAX_FLG"}, {8, "**BIKOU"},  {10, "**KINGAKU"}};
    xlsx::TXlsx b;
    b.NewBook(path);
    b.RenameSheet(0, QStringLiteral("表紙"));
    b.Pos(0, 0).PutStr(QString::fromUtf8(t.title));
    b.Pos(1, 1).PutStr(QStringLiteral("**T_NO"));
    b.Pos(1, 2).PutStr(QStringLiteral("**KOJI"));
    b.Pos(2, 2).PutStr(QStringLiteral("**KAISYA"));
    b.Pos(1, 3).PutStr(QStringLiteral("**KEI"));
    b.Pos(2, 3).PutStr(QStringLiteral("**TAX"));
    b.Pos(3, 3).PutStr(QStringLiteral("**KEI_KOMI"));
    b.Pos(4, 3).PutStr(QStringLiteral("**TAX_RITSU"));
    if (t.coverDetail)
        for (const auto &d : detail)
            b.Pos(d.col, 19).PutStr(QString::fromLatin1(d.var));
    if (t.breakdown) {
        b.SetSheetNo(b.AddSheet(QStringLiteral("内訳")));
        b.Pos(1, 0).PutStr(QStringLiteral("**T_NO"));
        b.Pos(1, 1).PutStr(QStringLiteral("**KAISYA"));
        for (const auto &d : detail)
            b.Pos(d.col, 4).PutStr(QString::fromLatin1(d.var));
        // one page wide, as tall as the rows make it
        b.SetFitToPage(1, 0);
    }
    if (t.listSheet)
        b.AddSheet(QStringLiteral("内訳一覧"));
    b.CloseTemplate();
}

const QString kOrder = QStringLiteral("0000060001");
const QString kOrderFormat = QStringLiteral("0000000003");
const QString kAckFormat = QStringLiteral("0000000004");

struct Line {
    const char *name;
    double su = -1;  // -1: null
    double tanka = -1;
    double kei = -1;
    const char *kubun = "";
    const char *tani = "";
    const char *taxFlg = "";
};

class OrderBookTest : public ModulesFixture, protected BookFiles {
protected:
    void SetUp() override
    {
        ModulesFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        dm.SQLC_DB.execute(QStringLiteral(
            "INSERT INTO T_TYUMON (T_ID, T_NO, KOJI_NAME, HAKKO_DATE, INSERT_DATE, UPDATE_DATE, TAX_RITSU, TAX_HASU, "
            "KEI_HASU, TANKA_KUBUN, H_FORMAT_ID, U_FORMAT_ID) VALUES ('0000060001', 'T-5', '改修', '2024-03-01', "
            "'2024-03-01 10:00:00', '2024-03-01 10:00:00', 10, '切捨て', '切捨て', '税抜', '0000000003', "
            "'0000000004')"));
        ASSERT_TRUE(lookup.Master_Open());
        makeTemplate(tpl, {false});
        for (const QString &id : {kOrderFormat, kAckFormat})
            setFormat(id, {{"XLS_PATH1", tpl}, {"RECORD_SU1", 30}, {"RECORD_SU2", 30},
                           {"FUNC_FLG", QStringLiteral("○")}, {"DTL_ON_HYOSHI_FLG", QVariant()},
                           {"TANKA_FLG", QVariant()}, {"KEI_FLG", QVariant()}});
    }
    void TearDown() override
    {
        d.reset();
        ModulesFixture::TearDown();
    }
    void setFormat(const QString &id, const std::map<QString, QVariant> &values)
    {
        ASSERT_TRUE(lookup.CDS_T_FORMAT->Locate(QStringLiteral("FORMAT_ID"), id));
        testdm::setFields(*lookup.CDS_T_FORMAT, values);
    }
    void setFormat(const std::map<QString, QVariant> &values) { setFormat(kOrderFormat, values); }
    void lines(const std::vector<Line> &ls)
    {
        int id = 0;
        for (const Line &l : ls) {
            fb::Statement q(dm.SQLC_DB,
                            QStringLiteral("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, KOMOKU_NAME, SU, T_TANKA, T_KEI, "
                                           "T_SYOKEI, KUBUN_FLG, TANI, TAX_FLG) VALUES (:ID, :T_ID, :NAME, :SU, "
                                           ":TANKA, :KEI, :SYOKEI, :KUBUN, :TANI, :TAX)"));
            q.set(QStringLiteral("ID"), QStringLiteral("%1").arg(++id + 7000, 10, 10, QLatin1Char('0')));
            q.set(QStringLiteral("T_ID"), kOrder);
            q.set(QStringLiteral("NAME"), QString::fromUtf8(l.name));
            const bool sum = *l.kubun != 0;
            auto num = [&q](const char *p, double v) {
                if (v < 0)
                    q.setNull(QString::fromLatin1(p));
                else
                    q.set(QString::fromLatin1(p), v);
            };
            num("SU", l.su);
            num("TANKA", l.tanka);
            num("KEI", sum ? -1 : l.kei);
            num("SYOKEI", sum ? l.kei : -1);
            auto txt = [&q](const char *p, const char *v) {
                if (*v)
                    q.set(QString::fromLatin1(p), QString::fromUtf8(v));
                else
                    q.setNull(QString::fromLatin1(p));
            };
            txt("KUBUN", l.kubun);
            txt("TANI", l.tani);
            txt("TAX", l.taxFlg);
            q.execute();
        }
    }
    // Opens the order with the header's figures as given.
    void open(const std::map<QString, QVariant> &header)
    {
        d = std::make_unique<TTyumonDocument>(dm, lookup);
        d->MakeCurrent();
        d->OPEN_T_ID = kOrder;
        ASSERT_TRUE(d->Open()) << d->ErrorText.toStdString();
        for (ds::Field *fld : d->Header().Fields())
            fld->OnChange = nullptr;
        testdm::setFields(d->Header(), header);
    }
    bool write(bool acknowledgement = false)
    {
        QFile::remove(out);
        return xls_job::Run(nullptr, QStringLiteral("注文書"), out,
                            [this, acknowledgement](TF_xls_m &job) { job.A_TYUMON(*d, acknowledgement); });
    }
    // In formula mode LibreOffice brings every formula cell of every sheet
    // to its cached figure.
    void expectRecalculatedAsCached()
    {
        const QString again = recalculated(dir, out);
        ASSERT_FALSE(again.isEmpty());
        // the amounts, and the cover's totals
        const int compared = compareRecalculated(out, again, [](int s, int c, int r) -> std::optional<double> {
            if (c == 10 || (s == 0 && r == 3 && c >= 1 && c <= 3))
                return 1e-6;
            return std::nullopt;
        });
        EXPECT_GE(compared, 5);
    }

    std::unique_ptr<TTyumonDocument> d;
};

struct FormulaCase {
    const char *sheet;
    const char *cell;
    const char *formula;  // "" a value
    double value;
};

void expectCells(const QString &out, const std::vector<FormulaCase> &cases, bool formulas)
{
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.sheet) + "!" + c.cell);
        const StoredSheet s(out, QString::fromUtf8(c.sheet));
        EXPECT_EQ(s.formula(QString::fromLatin1(c.cell)), formulas ? QString::fromUtf8(c.formula) : QString());
        EXPECT_DOUBLE_EQ(s.cached(QString::fromLatin1(c.cell)), c.value);
    }
}

// Twenty lines on the list sheet from row 5, prices without tax: one in
// percent, one without tax ("※") and of quantity 1.
TEST_F(OrderBookTest, PricesWithoutTaxInBothModes)
{
    std::vector<Line> ls{{"割増", 2, 1000, 20, "", "%"}};
    for (int i = 0; i < 18; ++i)
        ls.push_back({"材料", 3, 100, 300});
    ls.push_back({"運搬", 1, 500, 500, "", "", "※"});
    lines(ls);
    open({{"T_KEI", 5920}, {"T_TAX", 542}, {"T_KEI_KOMI", 6462}});
    setFormat({{"KEI_FLG", QStringLiteral("○")}, {"KEI_B_FLG", QStringLiteral("○")}});

    const std::vector<FormulaCase> cases = {
        {"内訳一覧", "K5", "TRUNC(E5*G5/100)", 20},
        {"内訳一覧", "K6", "TRUNC(E6*G6)", 300},
        {"内訳一覧", "K24", "", 500},  // quantity 1: the stored amount
        {"内訳一覧", "K25",
         "SUM(K5:K24)-SUMIF(C5:C24,\"=[小　　　計]\",K5:K24)-SUMIF(C5:C24,\"=[合　　　計]\",K5:K24)", 5920},
        {"内訳一覧", "K26", "ROUNDDOWN((K25-SUMIF('内訳一覧'!H5:H25,\"=※\",'内訳一覧'!K5:K25))*10/100, 0)", 542},
        {"内訳一覧", "K27",
         "SUM(K5:K26)-SUMIF(C5:C26,\"=[小　　　計]\",K5:K26)-SUMIF(C5:C26,\"=[合　　　計]\",K5:K26)"
         "-SUMIF(C5:C26,\"=[税抜き合計]\",K5:K26)",
         6462},
        {"表紙", "B4", "'内訳一覧'!K25", 5920},
        {"表紙", "C4", "'内訳一覧'!K26", 542},
        {"表紙", "D4", "'内訳一覧'!K27", 6462},
    };
    for (const bool formulas : {true, false}) {
        SCOPED_TRACE(formulas ? "formulas" : "values");
        setFormat({{"FUNC_FLG", formulas ? QVariant(QStringLiteral("○")) : QVariant()}});
        ASSERT_TRUE(write()) << shown.join('\n').toStdString();
        EXPECT_EQ(sheetNames(out), (QStringList{"表紙", "内訳一覧"}));
        expectCells(out, cases, formulas);
        const StoredSheet list(out, QStringLiteral("内訳一覧"));
        // 20 lines and 3 closing rows, filled to one page of 30
        EXPECT_EQ(list.lastRow(), 4 + 30);
        xlsx::TXlsx b;
        b.ReadBook(out);
        b.SetSheetNo(1);
        EXPECT_TRUE(b.Pos(6, 23).GetStr().isEmpty());  // no unit price at quantity 1
        EXPECT_EQ(b.Pos(2, 24).GetStr(), QStringLiteral("[税抜き合計]"));
        EXPECT_EQ(b.Pos(0, 24).GetStr(), QStringLiteral("9999999999"));
        // the closing rows in the total font, the lines not
        EXPECT_TRUE(fontOf(out, list, "C26").bold);
        EXPECT_TRUE(fontOf(out, list, "K26").bold);
        EXPECT_FALSE(fontOf(out, list, "C6").bold);
        // the page header: links to the cover, or its texts in value mode
        EXPECT_EQ(list.formula("B1"), formulas ? QStringLiteral("IF('表紙'!B2=\"\",\"\",'表紙'!B2)") : QString());
        EXPECT_EQ(b.Pos(1, 0).GetStr(), QStringLiteral("T-5"));
        b.CloseBook();
        if (formulas)
            expectRecalculatedAsCached();
        else
            EXPECT_EQ(list.formulaCells(), QStringList());
    }
}

// The lines begin on the cover (30 rows from row 20): a subtotal and a
// total across both sheets, prices with tax, lines without tax on both.
TEST_F(OrderBookTest, PricesWithTaxAcrossTheCoverAndTheList)
{
    makeTemplate(tpl, {true});
    std::vector<Line> ls{{"運搬", 2, 100, 200, "", "", "※"}};
    for (int i = 1; i < 30; ++i)
        ls.push_back({"材料", 2, 100, 200});
    ls.push_back({"手間", 2, 100, 200});
    ls.push_back({"諸費", 3, 100, 300, "", "", "※"});
    ls.push_back({"材料", 2, 100, 200});
    ls.push_back({"[小　　　計]", -1, -1, 6700, "小計"});
    ls.push_back({"[合　　　計]", -1, -1, 6700, "合計"});
    lines(ls);
    // tax in 6700 less 500 without tax: 6200*10/110 = 563.6
    open({{"TANKA_KUBUN", QStringLiteral("税込")}, {"T_KEI", 6137}, {"T_TAX", 563}, {"T_KEI_KOMI", 6700}});
    setFormat({{"DTL_ON_HYOSHI_FLG", QStringLiteral("○")}});
    ASSERT_TRUE(write()) << shown.join('\n').toStdString();

    const char *const coverPart = "SUM('表紙'!K20:K49)-SUMIF('表紙'!C20:C49,\"=[小　　　計]\",'表紙'!K20:K49)"
                                  "-SUMIF('表紙'!C20:C49,\"=[合　　　計]\",'表紙'!K20:K49)";
    const std::vector<FormulaCase> cases = {
        {"内訳一覧", "K8", "SUM('表紙'!K20:K49)+SUM(K5:K7)", 6700},
        {"内訳一覧", "K9",
         "SUM('表紙'!K20:K49)-SUMIF('表紙'!C20:C49,\"=[小　　　計]\",'表紙'!K20:K49)"
         "+SUM(K5:K8)-SUMIF(C5:C8,\"=[小　　　計]\",K5:K8)",
         6700},
        {"内訳一覧", "K10",
         (std::string(coverPart) +
          "+SUM(K5:K9)-SUMIF(C5:C9,\"=[小　　　計]\",K5:K9)-SUMIF(C5:C9,\"=[合　　　計]\",K5:K9)")
             .c_str(),
         6700},
        {"内訳一覧", "K11",
         "ROUNDDOWN((K10-SUMIF('表紙'!H20:H49,\"=※\",'表紙'!K20:K49)-SUMIF('内訳一覧'!H5:H10,\"=※\","
         "'内訳一覧'!K5:K10))*10/100/(1+10/100), 0)",
         563},
        {"表紙", "B4", "'内訳一覧'!K10-'内訳一覧'!K11", 6137},
        {"表紙", "D4", "'内訳一覧'!K10", 6700},
    };
    // (the formula text of K10 lives as long as the case table)
    const std::string k10 = std::string(coverPart) +
                            "+SUM(K5:K9)-SUMIF(C5:C9,\"=[小　　　計]\",K5:K9)-SUMIF(C5:C9,\"=[合　　　計]\",K5:K9)";
    std::vector<FormulaCase> table = cases;
    table[2].formula = k10.c_str();
    expectCells(out, table, true);
    EXPECT_EQ(StoredSheet(out, QStringLiteral("表紙")).formula("K20"), QStringLiteral("TRUNC(E20*G20)"));
    expectRecalculatedAsCached();
}

// The total with tax is the cover's last row and the tax opens the list
// sheet: the tax formula and the cover's total without tax refer to the
// row where the total was written, on the cover.
TEST_F(OrderBookTest, TaxOnTheFirstRowOfTheListRefersToTheCoversTotal)
{
    makeTemplate(tpl, {true});
    std::vector<Line> ls{{"運搬", 2, 100, 200, "", "", "※"}};
    for (int i = 1; i < 29; ++i)
        ls.push_back({"材料", 2, 100, 200});
    lines(ls);
    open({{"TANKA_KUBUN", QStringLiteral("税込")}, {"T_KEI", 5291}, {"T_TAX", 509}, {"T_KEI_KOMI", 5800}});
    setFormat({{"DTL_ON_HYOSHI_FLG", QStringLiteral("○")}});
    ASSERT_TRUE(write()) << shown.join('\n').toStdString();
    expectCells(out,
                {{"表紙", "K49",
                  "SUM(K20:K48)-SUMIF(C20:C48,\"=[小　　　計]\",K20:K48)-SUMIF(C20:C48,\"=[合　　　計]\",K20:K48)", 5800},
                 {"内訳一覧", "K5",
                  "ROUNDDOWN(('表紙'!K49-SUMIF('表紙'!H20:H49,\"=※\",'表紙'!K20:K49))*10/100/(1+10/100), 0)", 509},
                 {"表紙", "B4", "'表紙'!K49-'内訳一覧'!K5", 5291},
                 {"表紙", "C4", "'内訳一覧'!K5", 509}},
                true);
    expectRecalculatedAsCached();
}

// The acknowledgement is the same order in the template of its own format
// row (U_FORMAT_ID).
TEST_F(OrderBookTest, OrderAndAcknowledgementByTheirFormatRows)
{
    lines({{"材料", 2, 100, 200}});
    open({{"T_KEI", 200}, {"T_TAX", 20}, {"T_KEI_KOMI", 220}});
    const QString ack = dir.filePath("ack.xlsx");
    makeTemplate(ack, {false, true, false, "注文請書"});
    setFormat(kAckFormat, {{"XLS_PATH1", ack}});
    for (const bool acknowledgement : {false, true}) {
        SCOPED_TRACE(acknowledgement);
        ASSERT_TRUE(write(acknowledgement)) << shown.join('\n').toStdString();
        xlsx::TXlsx b;
        b.ReadBook(out);
        b.SetSheetNo(0);
        EXPECT_EQ(b.Pos(0, 0).GetStr(), acknowledgement ? QStringLiteral("注文請書") : QStringLiteral("注文書"));
        EXPECT_EQ(b.Pos(1, 1).GetStr(), QStringLiteral("T-5"));
        b.CloseBook();
        expectCells(out, {{"表紙", "D4", "'内訳一覧'!K8", 220}}, true);
    }
}

TEST_F(OrderBookTest, TemplatesThatCannotTakeTheOrderWriteNothing)
{
    lines({{"材料", 2, 100, 200}});
    open({{"T_KEI", 200}});
    const struct {
        TemplateShape shape;
        bool onCover;
        QString message;
    } cases[] = {
        {{false, true}, true, tplbook::TemplateBook::NoCoverDetailText},
        {{true, false}, false, QStringLiteral("内訳")},
        {{false, true, true}, false, tplbook::OrderBook::ListSheetTakenText},
    };
    for (const auto &c : cases) {
        makeTemplate(tpl, c.shape);
        setFormat({{"DTL_ON_HYOSHI_FLG", c.onCover ? QVariant(QStringLiteral("○")) : QVariant()}});
        shown.clear();
        EXPECT_FALSE(write());
        EXPECT_FALSE(QFileInfo::exists(out));
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].contains(c.message)) << shown[0].toStdString();
    }
    // an order without a format row of its kind
    d->Header().Edit();
    d->Header().FieldByName(QStringLiteral("U_FORMAT_ID")).Clear();
    d->Header().Post();
    makeTemplate(tpl, {false});
    shown.clear();
    EXPECT_FALSE(write(true));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("帳票書式"))) << shown[0].toStdString();
}

// 60 lines at 20 a page fill three pages of the list; the closing lines
// open a fourth: the PDF has the cover and four pages, the closing lines on
// the last.
TEST_F(OrderBookTest, ClosingLinesOpenANewPage)
{
    std::vector<Line> ls;
    for (int i = 1; i <= 60; ++i)
        ls.push_back({i == 60 ? "最終行" : "材料", 2, 100, 200});
    lines(ls);
    open({{"T_KEI", 12000}, {"T_TAX", 1200}, {"T_KEI_KOMI", 13200}});
    setFormat({{"RECORD_SU2", 20}});
    ASSERT_TRUE(write()) << shown.join('\n').toStdString();
    const QString pdf = dir.filePath("out.pdf");
    ASSERT_TRUE(xls_job::MakePdf(out, pdf)) << shown.join('\n').toStdString();
    const int pages = report::PdfPageCount(pdf);
    EXPECT_EQ(pages, 1 + 4);
    auto text = [&](int page) {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                              QString::number(page), pdf, QStringLiteral("-")});
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    EXPECT_TRUE(text(4).contains(QStringLiteral("最終行")));
    EXPECT_TRUE(text(5).contains(QStringLiteral("[税込み合計]")));
}

}  // namespace
