// The workbook job: the template by workbook kind, the skeleton that leaves
// no half-filled book behind, the callers' checks, and the list workbooks
// filled from the list datasets and read back.
#include "output/workbook/xls_m.h"

#include "app/settings/main_settings.h"
#include "platform/dataset/dataset.h"
#include "platform/ui/message_box.h"
#include "tests/data/dm_fixture.h"
#include "tests/platform/xlsx/xlsx_books.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

#include <pugixml.hpp>

namespace {

TEST(XlsJob, CalcCellName)
{
    // Columns and rows count from 0, while the name's row counts from 1. The letters have no zero
    // digit: column 51 is 1 * 26 + 25, so "AZ", and 52 starts "BA". The cases sit on both sides of
    // each change of length: 25 and 26, then 701 ("ZZ") and 702 ("AAA").
    const struct {
        int x, y;
        const char *name;
    } cases[] = {{0, 0, "A1"},   {25, 9, "Z10"},  {26, 0, "AA1"},    {51, 2, "AZ3"},
                 {52, 0, "BA1"}, {701, 99, "ZZ100"}, {701, 0, "ZZ1"}, {702, 0, "AAA1"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TF_xls_m::CalcCellName(c.x, c.y), QString::fromLatin1(c.name));
    }
}

// Whether the cell (an A1 name on the first sheet of a written book) has a
// ruled bottom edge.
bool bottomRuled(const QString &book, const char *cell)
{
    // Reads the stored XML instead of going through the workbook class, so the answer is what the
    // file holds. The path is the cell's `s` index into cellXfs, that format's borderId into
    // borders, then the bottom edge's style.
    pugi::xml_document sheet, styles;
    sheet.load_string(xlsx_books::readEntry(book, "xl/worksheets/sheet1.xml").c_str());
    styles.load_string(xlsx_books::readEntry(book, "xl/styles.xml").c_str());
    // A cell that is not stored counts as unruled, so a false result does not prove that the cell
    // exists.
    const pugi::xml_node c = sheet.select_node((std::string("//c[@r='") + cell + "']").c_str()).node();
    if (!c)
        return false;
    // A cell without an `s` attribute yields 0, which is the sheet format's default entry in
    // cellXfs.
    const int xf = c.attribute("s").as_int();
    const pugi::xpath_node_set xfs = styles.select_nodes("/styleSheet/cellXfs/xf");
    if (xf >= int(xfs.size()))
        return false;
    const int border = xfs[size_t(xf)].node().attribute("borderId").as_int();
    const pugi::xpath_node_set borders = styles.select_nodes("/styleSheet/borders/border");
    if (border >= int(borders.size()))
        return false;
    // An edge can be present as an empty `bottom` element, so only a style other than "none"
    // counts as a rule.
    const pugi::xml_node bottom = borders[size_t(border)].node().child("bottom");
    return bottom && bottom.attribute("style") && std::string(bottom.attribute("style").value()) != "none";
}

// A list template: header texts in row 0, the record row's contents (what
// a column keeps when nothing is written) in row 1, formats from `format`.
void makeListTemplate(const QString &path, int columns, const std::map<int, QString> &row1 = {})
{
    // The folder of `path` has to exist already. The texts of `row1` go in after the formats, and
    // a column not named there has a format but no text in the record row.
    xlsx::TXlsx b;
    b.NewBook(path);
    for (int c = 0; c < columns; ++c) {
        b.Pos(c, 0).PutStr(QStringLiteral("見出し%1").arg(c));
        // Only the left edge is drawn, so a bottom rule found later in a written book must come
        // from the job and not from this template.
        b.Pos(c, 1).Attr().PutLineLeft(7, 0x80000000);
    }
    for (const auto &[c, text] : row1)
        b.Pos(c, 1).PutStr(text);
    b.CloseBook();
}

// Gives each test a temporary print folder for its templates and an output path beside it. The
// usual order is: make the template, insert rows with sql(), open() the dataset, run the job, then
// readBack() before text() or `book` is used.
class XlsListTest : public ModulesFixture {
protected:
    void SetUp() override
    {
        ModulesFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        QDir().mkpath(dir.filePath("print"));
        // From here on the job finds its templates under `dir`, so a test that makes none runs
        // without a template unless it sets another print folder.
        settings::SetPrintFolder(dir.filePath("print"));
        out = dir.filePath("out.xlsx");
    }
    void TearDown() override
    {
        // The setting outlives the fixture while the temporary folder does not, so it is reset
        // before the next test.
        settings::SetPrintFolder(QString());
        ModulesFixture::TearDown();
    }
    QString tpl(const char *name) const { return dir.filePath(QStringLiteral("print/") + QLatin1String(name)); }
    void sql(const QString &s) { dm.SQLC_DB.execute(s); }
    ds::ClientDataSet &open(ds::ClientDataSet *d)
    {
        // Closing first makes the dataset read the tables again. Rows inserted with sql() after
        // this call are not in the set until it is opened anew.
        d->Close();
        testdm::openDesign(*d, dm.SQLC_DB);
        return *d;
    }
    // The written book, its first sheet current.
    xlsx::TXlsx &readBack()
    {
        // The book stays open on `out` for text() and Pos(). A test that writes `out` again in a
        // loop closes it first.
        book.ReadBook(out);
        book.SetSheetNo(0);
        return book;
    }
    // Column and row count from 0, so text(0, 3) is cell A4, whereas bottomRuled() takes the A1
    // name.
    QString text(int c, int r) { return book.Pos(c, r).GetStr(); }

    QTemporaryDir dir;
    QString out;
    xlsx::TXlsx book;
};

TEST_F(XlsListTest, TemplateChosenByKind)
{
    // The paths come from three places: the format record holds two of them, the budget print
    // record one, and the print folder supplies the rest. Distinct made-up paths show which field
    // was used.
    ds::ClientDataSet &format = open(lookup.CDS_T_FORMAT);
    ASSERT_FALSE(format.IsEmpty());
    format.Edit();
    format.FieldByName("XLS_PATH1").SetAsString(QStringLiteral("/f/tax.xlsx"));
    format.FieldByName("XLS_PATH2").SetAsString(QStringLiteral("/f/notax.xlsx"));
    format.Post();
    ds::ClientDataSet &budget = open(lookup.CDS_T_YOSAN_PRINT);
    // The table may or may not come with a record, so one is added or the existing one changed.
    // Either way the current record carries the path.
    if (budget.IsEmpty())
        budget.Append();
    else
        budget.Edit();
    budget.FieldByName("XLS_PATH").SetAsString(QStringLiteral("/f/budget.xlsx"));
    budget.Post();
    ds::ClientDataSet &estimate = *dm.CDS_MITSUMORI;
    estimate.Close();
    // An id that matches no estimate opens the set empty, so the record appended next is the only
    // one and the current one.
    estimate.Params()[QStringLiteral("M_ID")] = QStringLiteral("none");
    estimate.Open(dm.SQLC_DB);
    estimate.Append();
    estimate.FieldByName("M_ID").SetAsString(QStringLiteral("0000000001"));
    estimate.Post();
    auto setEstimate = [&](const char *field, const QVariant &v) {
        estimate.Edit();
        estimate.FieldByName(field).SetValue(v);
        estimate.Post();
    };

    // The expected names are joined straight onto this value, so it must end in a separator even
    // though SetUp passes the folder without one.
    const QString p = settings::PrintFolder();
    // The order matters, because a value set by `arrange` stays until a later case changes it. The
    // third case leaves TAX_PRINT null, which gives an estimate the second path, yet the 請求書 and
    // 注文書 cases after it still expect the first: they do not follow that field.
    const struct {
        const char *call;
        std::function<void()> arrange;
        QString expected;
    } cases[] = {
        {"見積書", [&] { setEstimate("TAX_PRINT", QStringLiteral("消費税出力")); }, "/f/tax.xlsx"},
        {"見積書", [&] { setEstimate("TAX_PRINT", QStringLiteral("消費税別途")); }, "/f/notax.xlsx"},
        {"見積書", [&] { setEstimate("TAX_PRINT", QVariant()); }, "/f/notax.xlsx"},
        {"請求書", {}, "/f/tax.xlsx"},
        {"注文書", {}, "/f/tax.xlsx"},
        {"顧客", {}, p + "custmor.xlsx"},
        {"社員", {}, p + "syain.xlsx"},
        {"発注先", {}, p + "hattyusaki.xlsx"},
        {"見積一覧", {}, p + "m_ichiran.xlsx"},
        {"部材リスト", {}, p + "buzai.xlsx"},
        {"実行予算書", {}, p + "yosan_x.xlsx"},
        {"実行予算書・オリジナル", {}, "/f/budget.xlsx"},
        {"注文書リスト", {}, p + "tyumon.xlsx"},
        {"注文一覧", {}, p + "t_ichiran.xlsx"},
        {"発注先別内訳集計表", {}, p + "yosan_syukei_x.xlsx"},
        {"発注先別集計表", {}, p + "yosan_syukei_total.xlsx"},
        {"モバイル見積書", [&] { setEstimate("TANKA_KUBUN", QStringLiteral("税込")); },
         p + "m_mobile_h_fukurihi_komi.xlsx"},
        {"モバイル見積書", [&] { setEstimate("TANKA_KUBUN", QStringLiteral("税抜")); },
         p + "m_mobile_h_fukurihi_nuki.xlsx"},
        {"モバイル見積書", [&] { setEstimate("TANKA_KUBUN", QVariant()); }, p + "m_mobile_h_fukurihi_nuki.xlsx"},
        {"分類別集計表", {}, p + "syukei_name_syukei_x.xlsx"},
        // captions of actions are no keys
        {"見積一覧表", {}, QString()},
        {"注文一覧表", {}, QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.call);
        if (c.arrange)
            c.arrange();
        // A new job for each case, so that no FORMAT_FILE is left over from the one before.
        TF_xls_m job;
        job.CALL = QString::fromUtf8(c.call);
        job.OUT_FILE = out;
        // none of the templates exists: the book cannot open, nothing is written
        EXPECT_THROW(job.A_PRE_SYORI(), xlsx::XlsxError);
        // The path has to be set before the book is opened, since it is read here after the
        // opening has thrown. An unknown kind leaves it empty and fails in the same way.
        EXPECT_EQ(job.FORMAT_FILE, c.expected);
        EXPECT_FALSE(QFile::exists(out));
    }
}

TEST_F(XlsListTest, MaterialsListRowsFormatsAndPosition)
{
    // The "-" marks stand in the four number columns. A mark that survives shows that the job left
    // the cell alone, which an empty cell could not tell apart from one written empty.
    makeListTemplate(tpl("buzai.xlsx"), 9, {{3, "-"}, {4, "-"}, {6, "-"}, {7, "-"}});
    sql("INSERT INTO T_BUZAI (BUZAI_ID, BUZAI_CD, KOMOKU_NAME, SHIYO, M_SU, Y_SU, TANI, M_TANKA, Y_TANKA, TEKIYO) "
        "VALUES ('0000000001', 'B1', '合板', '12mm', 2.5, NULL, '枚', 1200, NULL, NULL)");
    sql("INSERT INTO T_BUZAI (BUZAI_ID, BUZAI_CD, KOMOKU_NAME, M_SU, Y_SU, M_TANKA, Y_TANKA, TEKIYO) "
        "VALUES ('0000000002', 'B2', '釘', 100, 90, 0.75, 0.5, '箱')");
    sql("INSERT INTO T_BUZAI (BUZAI_ID, BUZAI_CD, KOMOKU_NAME) VALUES ('0000000003', 'B3', '砂')");
    ds::ClientDataSet &d = open(list.CDS_BUZAI_LIST);
    ASSERT_EQ(d.RecordCount(), 3);
    // The middle record of three: a job that left the dataset on its first or last record would
    // fail the check after the run.
    ASSERT_TRUE(d.Locate("BUZAI_ID", QStringLiteral("0000000002")));

    TF_xls_m job;
    job.CALL = QStringLiteral("部材リスト");
    job.OUT_FILE = out;
    job.A_BUZAI();

    EXPECT_EQ(d.FieldByName("BUZAI_ID").AsString(), QStringLiteral("0000000002"));
    // A job that switches the dataset's controls off while it walks the records must switch them
    // on again, or bound views would stop following the dataset.
    EXPECT_FALSE(d.ControlsDisabled());
    readBack();
    EXPECT_EQ(text(0, 0), QStringLiteral("見出し0"));  // the header stays
    // the records in rows 1..3, in the dataset's order
    QStringList codes;
    for (int r = 1; r <= 3; ++r)
        codes << text(0, r);
    EXPECT_EQ(codes, (QStringList{"B1", "B2", "B3"}));
    EXPECT_EQ(text(1, 1), QStringLiteral("合板"));
    EXPECT_DOUBLE_EQ(book.Pos(3, 1).GetDouble(), 2.5);
    EXPECT_EQ(text(4, 1), QStringLiteral("-"));  // a null quantity keeps the template's cell
    EXPECT_DOUBLE_EQ(book.Pos(6, 2).GetDouble(), 0.75);
    EXPECT_EQ(text(7, 1), QStringLiteral("-"));
    EXPECT_EQ(text(8, 1), QString());  // a null text is written empty
    EXPECT_EQ(text(8, 2), QStringLiteral("箱"));
    EXPECT_FALSE(book.Pos(0, 4).Exists());  // nothing below the last record
    // the template row's formats on every record row; the bottom rule only
    // under the last one
    for (const char *cell : {"A2", "I2", "A3", "I3"})
        EXPECT_FALSE(bottomRuled(out, cell)) << cell;
    // Row 4 by A1 name is row 3 counted from 0, the third and last record.
    for (const char *cell : {"A4", "E4", "I4"})
        EXPECT_TRUE(bottomRuled(out, cell)) << cell;
    // J is the tenth column and the template has nine, so the rule must stop at I.
    EXPECT_FALSE(bottomRuled(out, "J4"));
}

TEST_F(XlsListTest, EstimateListDatesMemoAndKeptColumn)
{
    makeListTemplate(tpl("m_ichiran.xlsx"), 9, {{2, "日付なし"}, {7, "□"}});
    // The remark has a CR LF pair after the first part and a lone LF after the second. The pair is
    // dropped and the lone LF kept, so the cell reads as two lines, the first made of two parts.
    sql("INSERT INTO T_MITSUMORI (M_ID, M_NO, M_DATE, JYOKYO_FLG, CUST_NAME, M_BIKOU) VALUES "
        "('0000000001', 'M-1', '2026-04-01 12:00:00', '受注', '甲', '一行目' || ASCII_CHAR(13) || ASCII_CHAR(10) "
        "|| '二行目' || ASCII_CHAR(10) || '三')");
    sql("INSERT INTO T_MITSUMORI (M_ID, M_NO) VALUES ('0000000002', 'M-2')");
    ds::ClientDataSet &d = open(dm.CDS_Q_MITSUMORI);
    ASSERT_EQ(d.RecordCount(), 2);

    TF_xls_m job;
    job.CALL = QStringLiteral("見積一覧");
    job.OUT_FILE = out;
    job.A_M_ICHIRAN();

    readBack();
    EXPECT_EQ(text(0, 1), QStringLiteral("受注"));
    EXPECT_EQ(text(1, 1), QStringLiteral("M-1"));
    // The whole part counts days and the fraction is the time of day. 2026-01-02 is 46024, 1 April
    // is 89 days later, which gives 46113, and noon adds 0.5.
    EXPECT_DOUBLE_EQ(book.Pos(2, 1).GetDouble(), 46113.5);  // 2026-04-01 noon as a day number
    EXPECT_EQ(text(2, 2), QStringLiteral("日付なし"));      // no date: the template's cell
    EXPECT_EQ(text(7, 1), QStringLiteral("□"));
    // The second record shows the mark too, so the template row's contents are repeated for each
    // record and not just kept in the first.
    EXPECT_EQ(text(7, 2), QStringLiteral("□"));
    EXPECT_EQ(text(8, 1), QStringLiteral("一行目二行目\n三"));  // only CR LF pairs go
    EXPECT_EQ(text(1, 2), QStringLiteral("M-2"));
}

TEST_F(XlsListTest, EveryListWritesItsRowsAndComesBackToItsRecord)
{
    sql("INSERT INTO T_CUSTMOR (CUST_ID, CUST_CD, CUST_NAME, YUBIN, ADDRESS1, ADDRESS2, CUST_BIKOU) VALUES "
        "('0000000001', 'C1', '甲社', '100-0001', '東京都', '千代田区', 'a' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'b')");
    sql("INSERT INTO T_CUSTMOR (CUST_ID, CUST_CD, CUST_NAME) VALUES ('0000000002', 'C2', '乙社')");
    sql("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME, TAISYOKU) VALUES ('0000000001', 'S1', '山田', '退職')");
    sql("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME) VALUES ('0000000002', 'S2', '佐藤')");
    sql("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, HATTYUSAKI_NAME) VALUES ('0000000001', 'H1', '丙')");
    sql("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, HATTYUSAKI_NAME) VALUES ('0000000002', 'H2', '丁')");
    sql("INSERT INTO T_TYUMON (T_ID, T_NO, HAKKO_DATE, KOJI_NAME, T_KEI_KOMI) VALUES "
        "('0000000001', 'T1', '2026-01-02', '改修', 1100)");
    sql("INSERT INTO T_TYUMON (T_ID, T_NO) VALUES ('0000000002', 'T2')");

    // One row per list: the job's action is held as a member pointer, and `key` names the field
    // that identifies the record to come back to. `firstRow` is null for the order lists, whose
    // column 1 is a date checked as a number.
    const struct {
        const char *call, *file, *key;
        int columns;
        ds::ClientDataSet *set;
        void (TF_xls_m::*action)();
        int amountColumn;  // -1: none
        const char *firstRow;  // column 1 of the first record
    } lists[] = {
        {"顧客", "custmor.xlsx", "CUST_ID", 6, dm.CDS_Q_CUSTMOR, &TF_xls_m::A_CUSTMOR, -1, "甲社"},
        {"社員", "syain.xlsx", "SYAIN_ID", 7, dm.CDS_Q_SYAIN, &TF_xls_m::A_SYAIN, -1, "山田"},
        {"発注先", "hattyusaki.xlsx", "HATTYUSAKI_ID", 7, dm.CDS_Q_HATTYUSAKI, &TF_xls_m::A_HATTYUSAKI, -1, "丙"},
        {"注文書リスト", "tyumon.xlsx", "T_ID", 6, list.CDS_TYUMON_LIST, &TF_xls_m::A_TYUMON_LIST, 4, nullptr},
        {"注文一覧", "t_ichiran.xlsx", "T_ID", 8, dm.CDS_Q_TYUMON, &TF_xls_m::A_T_ICHIRAN, 6, nullptr},
    };
    for (const auto &l : lists) {
        SCOPED_TRACE(l.call);
        makeListTemplate(tpl(l.file), l.columns);
        ds::ClientDataSet &d = open(l.set);
        ASSERT_EQ(d.RecordCount(), 2);
        // Leaves the dataset on the second of two records, so a job that ended on the first would
        // be noticed. The key is read from the dataset, which keeps the check independent of its
        // sort order.
        d.Last();
        const QString key = d.FieldByName(l.key).AsString();
        // Without this, a job that wrote nothing could pass on the book of the list before.
        QFile::remove(out);

        TF_xls_m job;
        job.CALL = QString::fromUtf8(l.call);
        job.OUT_FILE = out;
        (job.*l.action)();

        EXPECT_EQ(d.FieldByName(l.key).AsString(), key);
        readBack();
        EXPECT_EQ(text(0, 0), QStringLiteral("見出し0"));
        EXPECT_FALSE(text(0, 1).isEmpty());
        EXPECT_FALSE(text(0, 2).isEmpty());
        EXPECT_FALSE(book.Pos(0, 3).Exists());
        if (l.firstRow) {
            EXPECT_EQ(text(1, 1), QString::fromUtf8(l.firstRow));
        }
        if (l.amountColumn >= 0) {
            EXPECT_DOUBLE_EQ(book.Pos(l.amountColumn, 1).GetDouble(), 1100);
            // Unlike the quantities and unit prices of the materials list, where a null leaves the
            // template's cell as it was.
            EXPECT_DOUBLE_EQ(book.Pos(l.amountColumn, 2).GetDouble(), 0);  // a null amount is 0
            EXPECT_DOUBLE_EQ(book.Pos(1, 1).GetDouble(), 46024);          // 2026-01-02
        }
        // The next round deletes and rewrites `out`, so the book must not stay open on it.
        book.CloseBook();
    }
    // the master lists write their remarks as they are
    readBack();
    book.CloseBook();
    makeListTemplate(tpl("custmor.xlsx"), 6);
    open(dm.CDS_Q_CUSTMOR);
    TF_xls_m job;
    job.CALL = QStringLiteral("顧客");
    job.OUT_FILE = out;
    job.A_CUSTMOR();
    readBack();
    // The CR LF pair survives here, whereas the estimate list drops it from its memo.
    EXPECT_EQ(text(5, 1), QStringLiteral("a\r\nb"));
    // Postal code, one space, then both address parts joined without a separator.
    EXPECT_EQ(text(4, 1), QStringLiteral("100-0001 東京都千代田区"));
}

TEST_F(XlsListTest, EmptyListGivesTheHeaderOnly)
{
    makeListTemplate(tpl("syain.xlsx"), 7);
    ds::ClientDataSet &d = open(dm.CDS_Q_SYAIN);
    ASSERT_TRUE(d.IsEmpty());
    TF_xls_m job;
    job.CALL = QStringLiteral("社員");
    job.OUT_FILE = out;
    job.A_SYAIN();
    readBack();
    EXPECT_EQ(text(6, 0), QStringLiteral("見出し6"));
    // The template had a formatted cell here, so its absence shows that the unused record row was
    // removed and not just left blank.
    EXPECT_FALSE(book.Pos(0, 1).Exists());
}

TEST_F(XlsListTest, MissingTemplateWritesNothingAndLeavesTheDataset)
{
    sql("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME) VALUES ('0000000001', 'S1', '山田')");
    ds::ClientDataSet &d = open(dm.CDS_Q_SYAIN);
    TF_xls_m job;
    job.CALL = QStringLiteral("社員");
    job.OUT_FILE = out;
    // A try block instead of EXPECT_THROW, because the message has to name the missing template.
    // ADD_FAILURE covers the case where nothing is thrown.
    try {
        job.A_SYAIN();
        ADD_FAILURE() << "no failure";
    } catch (const xlsx::XlsxError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("syain.xlsx"))) << e.message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(out));
    EXPECT_FALSE(d.ControlsDisabled());
    // With one record in the set, a job that had walked to the end before failing would leave the
    // dataset at Eof.
    EXPECT_FALSE(d.Eof());
}

// A failure while the book is filled: the caller's state comes back, the
// failure reaches the caller, and the file at OUT_FILE is the one that was
// there before.
TEST_F(XlsListTest, FailureWhileFillingKeepsTheEarlierFile)
{
    makeListTemplate(tpl("buzai.xlsx"), 9);
    {
        // The inner block closes the file, so its bytes are on disk before the job starts. They
        // are no workbook, which makes any overwriting show in the comparison at the end.
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier");
    }
    TF_xls_m job;
    job.CALL = QStringLiteral("部材リスト");
    job.OUT_FILE = out;
    bool restored = false;
    // The second callable fills the book and the third restores the caller's state. The filling
    // changes a cell before it throws, so there is a half-made book to discard.
    EXPECT_THROW(job.RunAction({},
                               [&] {
                                   job.Xls1.Pos(0, 5).PutStr(QStringLiteral("途中"));
                                   throw xlsx::XlsxError(QStringLiteral("書けません"));
                               },
                               [&] { restored = true; }),
                 xlsx::XlsxError);
    EXPECT_TRUE(restored);
    // The failed run must also close its book, not only leave `out` alone.
    EXPECT_FALSE(job.Xls1.IsOpen());
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("earlier"));
}

TEST_F(XlsListTest, CallerChecksAndReportsFailures)
{
    QStringList boxes;
    // Collects the message texts and answers Ok, so no box waits for a user and each step can
    // count what was shown.
    MessageBox::setAnswerer([&](const MessageBox::Request &r) {
        boxes << r.text;
        return MessageBox::Result::Ok;
    });
    makeListTemplate(tpl("buzai.xlsx"), 9);
    open(list.CDS_BUZAI_LIST);

    // in use in the office program: the lock file beside it
    {
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // LibreOffice marks an open document with a file named ".~lock.", the document's name and
        // "#" in the same folder. Its presence is enough here; it has no content.
        QFile lock(dir.filePath(".~lock.out.xlsx#"));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    }
    int ran = 0;
    auto action = [&](TF_xls_m &j) {
        ++ran;
        // F_xls_m points to the running job only for the length of the run: it is this job inside
        // the action and null again afterwards, also after a failure.
        EXPECT_EQ(F_xls_m, &j);
        j.A_BUZAI();
    };
    EXPECT_FALSE(xls_job::Run(nullptr, QStringLiteral("部材リスト"), out, action));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], out + QStringLiteral("は使用されているので作成できません。"));
    EXPECT_EQ(ran, 0);
    // With the lock file left in place, the later runs on `out` would be refused before their
    // action is called.
    QFile::remove(dir.filePath(".~lock.out.xlsx#"));

    // a folder that takes no files (here: none at all)
    boxes.clear();
    const QString missing = dir.filePath("missing");
    EXPECT_FALSE(xls_job::Run(nullptr, QStringLiteral("部材リスト"), missing + "/x.xlsx", action));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(missing)) << boxes[0].toStdString();
    EXPECT_EQ(ran, 0);
    // The check must not create the folder it was asked about.
    EXPECT_FALSE(QFileInfo::exists(missing));

    // a failing action: its reason in one box, the job gone
    boxes.clear();
    // The exception stops inside Run, which returns false and shows the message as it is.
    EXPECT_FALSE(xls_job::Run(nullptr, QStringLiteral("部材リスト"), out,
                              [](TF_xls_m &) { throw xlsx::XlsxError(QStringLiteral("セルに書けません")); }));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("セルに書けません")});
    EXPECT_EQ(F_xls_m, nullptr);

    // and a good one
    boxes.clear();
    // `out` has held an empty file since the lock step. The run has to replace it with a book that
    // can be read.
    EXPECT_TRUE(xls_job::Run(nullptr, QStringLiteral("部材リスト"), out, action));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(F_xls_m, nullptr);
    readBack();
    EXPECT_EQ(text(0, 0), QStringLiteral("見出し0"));
}

// The shipped templates: each list keeps its captions, its records under
// them and the record row's formats.
TEST_F(XlsListTest, ShippedTemplatesTakeTheirLists)
{
    // Replaces the temporary print folder set by SetUp; TearDown resets the setting in either
    // case.
    settings::SetPrintFolder(QStringLiteral(QV_PRINT_DIR));
    sql("INSERT INTO T_MITSUMORI (M_ID, M_NO, M_DATE, KOJI_NAME) VALUES ('0000000001', 'M-1', '2026-04-01', '改修')");
    sql("INSERT INTO T_BUZAI (BUZAI_ID, BUZAI_CD, KOMOKU_NAME, M_SU) VALUES ('0000000001', 'B1', '合板', 2.5)");
    sql("INSERT INTO T_TYUMON (T_ID, T_NO, T_KEI_KOMI) VALUES ('0000000001', 'T1', 1100)");
    sql("INSERT INTO T_CUSTMOR (CUST_ID, CUST_CD, CUST_NAME) VALUES ('0000000001', 'C1', '甲社')");
    sql("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME) VALUES ('0000000001', 'S1', '山田')");
    sql("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, HATTYUSAKI_NAME) VALUES ('0000000001', 'H1', '丙')");
    // `first` is null for the estimate list: its first column is the status, which the inserted
    // row leaves null, so the number in column 1 is checked instead.
    const struct {
        const char *call, *caption, *first;
        ds::ClientDataSet *set;
        void (TF_xls_m::*action)();
    } lists[] = {
        {"見積一覧", "状況", nullptr, dm.CDS_Q_MITSUMORI, &TF_xls_m::A_M_ICHIRAN},
        {"部材リスト", "コード", "B1", list.CDS_BUZAI_LIST, &TF_xls_m::A_BUZAI},
        {"注文書リスト", "注文No", "T1", list.CDS_TYUMON_LIST, &TF_xls_m::A_TYUMON_LIST},
        {"注文一覧", "注文No", "T1", dm.CDS_Q_TYUMON, &TF_xls_m::A_T_ICHIRAN},
        {"顧客", "顧客コード", "C1", dm.CDS_Q_CUSTMOR, &TF_xls_m::A_CUSTMOR},
        {"社員", "社員コード", "S1", dm.CDS_Q_SYAIN, &TF_xls_m::A_SYAIN},
        {"発注先", "発注先コード", "H1", dm.CDS_Q_HATTYUSAKI, &TF_xls_m::A_HATTYUSAKI},
    };
    for (const auto &l : lists) {
        SCOPED_TRACE(l.call);
        open(l.set);
        QFile::remove(out);
        TF_xls_m job;
        job.CALL = QString::fromUtf8(l.call);
        job.OUT_FILE = out;
        (job.*l.action)();
        readBack();
        EXPECT_EQ(text(0, 0), QString::fromUtf8(l.caption));
        if (l.first) {
            EXPECT_EQ(text(0, 1), QString::fromUtf8(l.first));
        } else {
            EXPECT_EQ(text(1, 1), QStringLiteral("M-1"));
        }
        EXPECT_FALSE(book.Pos(0, 2).Exists());
        // The only record is also the last one, so its row carries the closing rule.
        EXPECT_TRUE(bottomRuled(out, "A2"));
        book.CloseBook();
    }
}

// Every workbook output ends alike: a book the desktop opens is told
// nothing more; one nothing can open is told once, with what was made and
// where, the opener's own words behind the details.
TEST(XlsJob, AWrittenFileNothingOpensIsToldOnceWithItsPlace)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The opener scripts below never read this file, so its content need not be a workbook.
    const QString book = dir.filePath(QStringLiteral("分類別集計表No1.xlsx"));
    {
        QFile f(book);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("book");
    }
    // The desktop's opener of this test: succeeds or fails as told.
    const QString bin = dir.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    const QString opener = bin + QStringLiteral("/xdg-open");
    const QByteArray savedPath = qgetenv("PATH");
    // The test's folder goes in front, so its xdg-open is found before one installed on the
    // system. The old value stays behind it for other programs and is put back at the end.
    qputenv("PATH", QFile::encodeName(bin) + ':' + savedPath);
    struct Case {
        const char *script;
        const char *made;
        bool opened;
    };
    // The last two cases run the same failing script and differ only in `made`, which shows that
    // the message takes its first word from the argument.
    const Case cases[] = {
        {"#!/bin/sh\nexit 0\n", "Excelファイル", true},
        {"#!/bin/sh\necho 'xdg-open: no method available for opening' >&2\nexit 3\n", "Excelファイル", false},
        {"#!/bin/sh\necho 'xdg-open: no method available for opening' >&2\nexit 3\n", "PDFファイル", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.made);
        QFile::remove(opener);
        {
            // The block closes the script before it is run: Linux refuses to execute a file that
            // is still open for writing.
            QFile f(opener);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.script);
        }
        QFile::setPermissions(opener, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        std::vector<MessageBox::Request> told;
        MessageBox::setAnswerer([&](const MessageBox::Request &r) {
            told.push_back(r);
            return MessageBox::Result::Ok;
        });
        const QString made = QString::fromUtf8(c.made);
        EXPECT_EQ(xls_job::OpenBook(book, nullptr, made), c.opened);
        // The answerer refers to `told`, which ends with this round of the loop, so it must not
        // stay installed.
        MessageBox::setAnswerer(nullptr);
        if (c.opened) {
            EXPECT_TRUE(told.empty());
            continue;
        }
        // ASSERT, because the lines below read told[0].
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].icon, MessageBox::Icon::Warning);
        EXPECT_EQ(told[0].text, made + QStringLiteral("は「") + QDir::toNativeSeparators(book) +
                                    QStringLiteral("」に作成しましたが、このファイルを開くことのできるプログラムが見つかりませんでした。"));
        // The opener's complaint belongs in the details. The count guards against the same
        // statement appearing twice in the text.
        EXPECT_EQ(told[0].text.count(QStringLiteral("見つかりません")), 1);
        EXPECT_TRUE(told[0].detail.contains(QStringLiteral("no method available"))) << told[0].detail.toStdString();
    }
    qputenv("PATH", savedPath);
}

TEST(XlsJob, SaveDialogs)
{
    // Both functions only return a request and show no dialog, so the fields can be compared
    // directly. This one takes no arguments and starts in the documents folder; SD_PDF passes on
    // the folder and file name it is given.
    const FilePrompt::Request x = TF_xls_m::SaveDialog1();
    EXPECT_EQ(x.kind, FilePrompt::Kind::Save);
    EXPECT_EQ(x.title, QStringLiteral("Excelファイルの作成"));
    EXPECT_EQ(x.defaultSuffix, QStringLiteral("xlsx"));
    EXPECT_TRUE(x.filter.contains(QStringLiteral("*.xlsx")));
    EXPECT_EQ(x.folder, settings::MyDocumentsPath());
    const FilePrompt::Request p = TF_xls_m::SD_PDF(QStringLiteral("/tmp"), QStringLiteral("a.pdf"));
    EXPECT_EQ(p.title, QStringLiteral("PDFファイルの作成"));
    EXPECT_EQ(p.defaultSuffix, QStringLiteral("pdf"));
    EXPECT_EQ(p.folder, QStringLiteral("/tmp"));
    EXPECT_EQ(p.fileName, QStringLiteral("a.pdf"));
}

}  // namespace
