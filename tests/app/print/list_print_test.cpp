// The list prints and the address labels end to end: the print job on the
// shipped fixed templates (or a blank book), LibreOffice's PDF, the book
// read back for its rules and the PDF for its pages, positions and fonts.
#include "app/print/ap_m.h"

#include "app/settings/main_settings.h"
#include "platform/dataset/dataset.h"
#include "platform/report/report.h"
#include "platform/xlsx/xlsx.h"
#include "tests/app/dialogs/dialog_fixture.h"
#include "tests/platform/xlsx/xlsx_books.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <pugixml.hpp>

namespace {

// Stands in for the preview window: keeps the PDF and the book it was made of.
class KeepingPreview : public TPrintPreview {
public:
    // The title and page count are written through references into the fixture, so a test can
    // still check them after the print job has finished with its preview.
    KeepingPreview(const QString &dir, QString &title, int &pages) : dir_(dir), title_(title), pages_(pages) {}
    void SetTITLE1(const QString &t) override { title_ = t; }
    QString TITLE1() const override { return title_; }
    void SetPAGE1(int p) override { pages_ = p; }
    int PAGE1() const override { return pages_; }
    bool ShowPdf(const QString &pdf) override
    {
        const QDir out(dir_);
        // QFile::copy does not overwrite an existing file, so a second print within one test would
        // return false here if the earlier pair were left in place.
        QFile::remove(out.filePath("out.pdf"));
        QFile::remove(out.filePath("out.xlsx"));
        // The book is picked up under the name report.xlsx from the PDF's own folder. If either
        // copy fails the result is false.
        return QFile::copy(pdf, out.filePath("out.pdf"))
               && QFile::copy(QFileInfo(pdf).dir().filePath("report.xlsx"), out.filePath("out.xlsx"));
    }
    // Returns at once, so the job runs on to its end with no window waiting for a user.
    void ShowModal() override {}

private:
    QString dir_;
    QString &title_;
    int &pages_;
};

// Returns standard output only. A program that cannot be started gives an empty string, which
// shows up as a failed text check in the caller and not as an error here.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The style of one edge ("left", "bottom" ...) of a cell of the n-th sheet
// (from 1) of a written book; "" for none.
std::string edge(const QString &book, int sheet, const std::string &cell, const char *side)
{
    // A cell does not hold its border itself: its s attribute is an index into cellXfs, that
    // entry's borderId is an index into borders, and the border has one child element per side
    // carrying the style name. Both indexes count from 0 in document order, just as the XPath node
    // sets do.
    pugi::xml_document sh, styles;
    sh.load_string(xlsx_books::readEntry(book, "xl/worksheets/sheet" + std::to_string(sheet) + ".xml").c_str());
    styles.load_string(xlsx_books::readEntry(book, "xl/styles.xml").c_str());
    const pugi::xml_node c = sh.select_node((std::string("//c[@r='") + cell + "']").c_str()).node();
    // A cell absent from the sheet gives the same "" as a cell without that border, so an expected
    // "" covers both.
    if (!c)
        return "";
    const pugi::xpath_node_set xfs = styles.select_nodes("/styleSheet/cellXfs/xf");
    // A cell without an s attribute reads as 0 and so takes the first format.
    const pugi::xml_node xf = xfs[size_t(c.attribute("s").as_int())].node();
    const pugi::xpath_node_set borders = styles.select_nodes("/styleSheet/borders/border");
    return borders[size_t(xf.attribute("borderId").as_int())].node().child(side).attribute("style").value();
}

// Shared ground for the print tests: fill tables with sql() or customers(), load them with open(),
// run one job with print(), then examine the kept book() and pdf(). A later print in the same test
// replaces both files.
class ListPrintTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        settings::SetPrintFolder(QStringLiteral(QV_PRINT_DIR) + QLatin1Char('/'));
    }
    void TearDown() override
    {
        // The folder is set through a free function and not held by the fixture, so it is put back
        // to empty here and does not stay set after the test.
        settings::SetPrintFolder(QString());
        DialogFixture::TearDown();
    }
    void sql(const QString &text)
    {
        fb::Statement s(dm.SQLC_DB, text);
        s.execute();
    }
    // `n` customers C0001.. with a postal address
    void customers(int n)
    {
        // Existing customers go first, so the list holds exactly n rows; with n = 0 the loop below
        // is never entered and the table stays empty.
        sql("DELETE FROM T_CUSTMOR");
        // The values follow from the number, which lets a test tell the rows apart: 13 gives
        // CUST_ID 0000000013, code C0013, name 顧客13, postal code 100-0003 and building ビル13階.
        // Postal codes repeat after ten customers.
        dm.SQLC_DB.executeImmediate(QStringLiteral("EXECUTE BLOCK AS DECLARE i INTEGER = 1; BEGIN WHILE (i <= %1) DO BEGIN "
                           "INSERT INTO T_CUSTMOR (CUST_ID, CUST_CD, CUST_NAME, KEISYO, YUBIN, ADDRESS1, ADDRESS2, "
                           "ADDRESS3, ADDRESS5, M_SAKI) VALUES (LPAD(:i, 10, '0'), 'C' || LPAD(:i, 4, '0'), "
                           "'顧客' || :i, '様', '100-000' || MOD(:i, 10), '東京都', '千代田区', '丸の内', "
                           "'ビル' || :i || '階', 'ご担当者様'); i = i + 1; END END")
                .arg(n));
    }
    // Closed and opened again so that rows changed by sql() since the last load are seen. Call it
    // after the change and before print().
    ds::ClientDataSet &open(ds::ClientDataSet *d)
    {
        d->Close();
        testdm::openDesign(*d, dm.SQLC_DB);
        return *d;
    }
    bool print(const QString &call, const std::function<void(TF_ap_m &)> &action)
    {
        // Cleared before each job; a job that never reaches the preview then leaves "" and -1, not
        // the values of the print before it.
        title.clear();
        pages = -1;
        return RunPrintJob(
            nullptr, [this](QWidget *) { return std::make_unique<KeepingPreview>(dir.path(), title, pages); }, call,
            action);
    }
    QString book() const { return dir.filePath("out.xlsx"); }
    QString pdf() const { return dir.filePath("out.pdf"); }

    QTemporaryDir dir;
    QString title;
    int pages = -1;
};

TEST_F(ListPrintTest, CustomerListPagesAfter43LinesAndFramesOnlyTheLastLine)
{
    struct Case {
        int rows;
        int pages;
        const char *lastCell;  // the last line's first cell on the last page
    };
    // Row 1 is the heading and a page takes 43 lines, rows 2 to 44. So 43 customers end at A44, 44
    // put one line on page 2 at A2, and 130 = 3 × 43 + 1 end at A2 of page 4. With no customers
    // the heading itself is the last line. Each page is a sheet of its own in the book.
    for (const Case c : {Case{0, 1, "A1"}, Case{43, 1, "A44"}, Case{44, 2, "A2"}, Case{130, 4, "A2"}}) {
        SCOPED_TRACE(c.rows);
        customers(c.rows);
        open(dm.CDS_Q_CUSTMOR);
        ASSERT_TRUE(print(QStringLiteral("顧客一覧表"), [](TF_ap_m &f) { f.A_CUSTMOR(); }))
            << shown.join('\n').toStdString();
        EXPECT_EQ(title, QStringLiteral("顧客一覧表"));
        EXPECT_EQ(pages, c.pages);
        EXPECT_EQ(report::PdfPageCount(pdf()), c.pages);
        EXPECT_EQ(edge(book(), c.pages, c.lastCell, "bottom"), "thin");
        // Skipping the column letter leaves the row number: "A44" becomes "F44", the last column
        // of the same line.
        EXPECT_EQ(edge(book(), c.pages, "F" + std::string(c.lastCell + 1), "bottom"), "thin");
        if (c.rows == 0)
            continue;
        // The outer sides of the table are thin, the rules between its columns hair.
        EXPECT_EQ(edge(book(), 1, "A2", "left"), "thin");
        EXPECT_EQ(edge(book(), 1, "B2", "left"), "hair");
        EXPECT_EQ(edge(book(), 1, "F2", "right"), "thin");
        if (c.pages > 1) {
            EXPECT_EQ(edge(book(), 1, "A44", "bottom"), "hair");  // a full page ends in the rule
            EXPECT_EQ(edge(book(), c.pages, "A3", "bottom"), "");  // one line on the last page
        }
    }
    // The files are still those of the last case, 130 customers. Three full pages take 129 of
    // them, so page 4 holds C0130 alone, and 130 modulo 10 gives the postal code 100-0000.
    const QString text = run("pdftotext", {"-layout", "-f", "4", "-l", "4", pdf(), "-"});
    EXPECT_TRUE(text.contains(QStringLiteral("C0130"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("100-0000 東京都千代田区丸の内"))) << text.toStdString();
}

TEST_F(ListPrintTest, EstimateAndOrderListsCleanRemarksAndLeaveEmptyCellsAlone)
{
    sql("INSERT INTO T_MITSUMORI (M_ID, M_NO, M_DATE, JYOKYO_FLG, CUST_NAME, M_BIKOU) VALUES ('0000000001', 'M-1', "
        "'2026-04-01', '受注', '甲', '一行目' || ASCII_CHAR(13) || ASCII_CHAR(10) || '二行目')");
    // Every other field of this row stays NULL, to show what an empty field leaves in its cell.
    sql("INSERT INTO T_MITSUMORI (M_ID, M_NO) VALUES ('0000000002', 'M-2')");
    open(dm.CDS_Q_MITSUMORI);
    ASSERT_TRUE(print(QStringLiteral("見積一覧表"), [](TF_ap_m &f) { f.A_MITSUMORI_ICHIRAN(); }))
        << shown.join('\n').toStdString();
    xlsx::TXlsx b;
    b.ReadBook(book());
    // Pos takes the column first, then the row, both from 0: (8, 1) is I2, the first line under
    // the heading. The line break inside the remark is dropped and nothing is put in its place.
    EXPECT_EQ(b.Pos(8, 1).GetStr(), QStringLiteral("一行目二行目"));
    EXPECT_DOUBLE_EQ(b.Pos(2, 1).GetDouble(), 46113);  // a date value
    // A NULL date may leave the cell without a value or with an empty text; both pass.
    EXPECT_FALSE(b.Pos(2, 2).GetValue().isValid() && !b.Pos(2, 2).GetStr().isEmpty());
    EXPECT_TRUE(b.Pos(7, 1).GetStr().isEmpty());
    EXPECT_EQ(edge(book(), 1, "H2", "left"), "hair");  // column 7 ruled, never written
    EXPECT_EQ(edge(book(), 1, "H3", "bottom"), "thin");
    b.Discard();

    // the order list: column 4 has no field behind it and stays empty
    sql("INSERT INTO T_TYUMON (T_ID, T_NO, T_BIKOU, T_KEI_KOMI) VALUES ('0000000001', 'T-1', 'a' || ASCII_CHAR(13) || "
        "ASCII_CHAR(10) || 'b', 12345)");
    open(dm.CDS_Q_TYUMON);
    ASSERT_TRUE(print(QStringLiteral("注文一覧表"), [](TF_ap_m &f) { f.A_TYUMON_ICHIRAN(); }))
        << shown.join('\n').toStdString();
    b.ReadBook(book());
    EXPECT_EQ(b.Pos(0, 1).GetStr(), QStringLiteral("T-1"));
    EXPECT_TRUE(b.Pos(4, 1).GetStr().isEmpty());
    EXPECT_EQ(edge(book(), 1, "E2", "bottom"), "thin");
    EXPECT_DOUBLE_EQ(b.Pos(6, 1).GetDouble(), 12345);
    EXPECT_EQ(b.Pos(7, 1).GetStr(), QStringLiteral("ab"));
    b.Discard();
}

TEST_F(ListPrintTest, MissingTemplateIsOneMessageAndNoPreview)
{
    // This folder is never created, so no template can be found in it.
    settings::SetPrintFolder(dir.filePath("nothing") + QLatin1Char('/'));
    open(dm.CDS_Q_SYAIN);
    EXPECT_FALSE(print(QStringLiteral("社員一覧表"), [](TF_ap_m &f) { f.A_SYAIN(); }));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("syain.xlsx"))) << shown[0].toStdString();
    // The temporary folder is new for each test, so a PDF here could only come from this job.
    EXPECT_FALSE(QFile::exists(pdf()));
}

// ---------------------------------------------------------------- labels

class LabelPrintTest : public ListPrintTest {
protected:
    void SetUp() override
    {
        ListPrintTest::SetUp();
        // 2 × 6 labels of 86.4 × 42.3 from 18.6 / 21.5; insets 3 and 2
        sql("UPDATE T_LABEL SET LABEL_SIZE = 'A4', LABEL_COL = 2, LABEL_ROW = 6, LABEL_WIDTH = 86.4, "
            "LABEL_HEIGHT = 42.3, TOP_MARGIN = 21.5, LEFT_MARGIN = 18.6, MIDDLE_MARGIN = 0, WRITE_LEFT = 3, "
            "WRITE_TOP = 2, FONT_SIZE = 10");
        open(dm.CDS_LABEL);
    }
    // Padded to ten digits to match CUST_ID as customers() writes it: ids(1, 3) gives 0000000003,
    // 0000000002, 0000000001.
    QStringList ids(int from, int to)
    {
        QStringList r;
        for (int i = to; i >= from; --i)  // chosen backwards: printed in the list's order all the same
            r << QStringLiteral("%1").arg(i, 10, 10, QLatin1Char('0'));
        return r;
    }
    // With all true each selected customer gets one label; with false the dataset's current row
    // fills the sheet and the selection has no effect.
    bool labels(bool all, const QStringList &selection)
    {
        return print(QStringLiteral("顧客一覧"), [&](TF_ap_m &f) { f.A_CUST_LABEL(all, selection); });
    }
    // The words of one PDF page with their boxes (points from the top left).
    struct Word {
        QString text;
        double x, y;
    };
    QList<Word> words(int page)
    {
        const QString html = run("pdftotext", {"-bbox", "-f", QString::number(page), "-l", QString::number(page), pdf(), "-"});
        QList<Word> r;
        // Only the top left corner of each box is captured. Words keep the order in which
        // pdftotext lists them, and the test of the first label relies on the postal code coming
        // first.
        const QRegularExpression re(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
        for (auto m = re.globalMatch(html); m.hasNext();) {
            const auto w = m.next();
            r << Word{w.captured(3), w.captured(1).toDouble(), w.captured(2).toDouble()};
        }
        return r;
    }
};

TEST_F(LabelPrintTest, SelectedRowsFillSheetsInTheListsOrderAtTheirMillimetres)
{
    customers(40);
    open(dm.CDS_Q_CUSTMOR);
    // A sheet holds 2 × 6 = 12 labels, so 13 customers need a second one.
    ASSERT_TRUE(labels(true, ids(1, 13))) << shown.join('\n').toStdString();
    EXPECT_EQ(title, QStringLiteral("宛名ラベル"));
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(report::PdfPageCount(pdf()), 2);
    // page 2 holds the 13th alone, at the top left
    const QString second = run("pdftotext", {"-layout", "-f", "2", "-l", "2", pdf(), "-"}).remove(QLatin1Char(' '));
    EXPECT_TRUE(second.contains(QStringLiteral("顧客13"))) << second.toStdString();
    EXPECT_FALSE(second.contains(QStringLiteral("顧客12")));
    // the first label's postal code: 18.6 + 3 mm from the left, 21.5 + 2 from the top
    const QList<Word> first = words(1);
    ASSERT_FALSE(first.isEmpty());
    const Word code = first.front();
    EXPECT_EQ(code.text, QStringLiteral("100-0001"));
    // Points per millimetre, from 72 points and 25.4 mm to the inch; dividing a PDF position by it
    // gives millimetres.
    constexpr double pt = 72 / 25.4;
    EXPECT_NEAR(code.x / pt, 21.6, 0.5);
    EXPECT_NEAR(code.y / pt, 23.5, 0.5);
    // the second column: one label width further
    bool secondColumn = false;
    // Customers 2 and 12 share this postal code. Labels fill row by row, so both stand in the
    // second column and the same position holds for each.
    for (const Word &w : first)
        if (w.text == QStringLiteral("100-0002")) {
            EXPECT_NEAR(w.x / pt, 21.6 + 86.4, 0.5);
            secondColumn = true;
        }
    // Without this flag the loop would pass even if the word never appeared.
    EXPECT_TRUE(secondColumn);
    const QString fonts = run("pdffonts", {pdf()});
    EXPECT_TRUE(fonts.contains(QStringLiteral("OCRB"))) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(QStringLiteral("IPAPMincho"))) << fonts.toStdString();

    // 30 labels make two full sheets and one of six.
    ASSERT_TRUE(labels(true, ids(1, 30)));
    EXPECT_EQ(report::PdfPageCount(pdf()), 3);
}

// A long prefecture and a long building name are printed whole inside their
// own label's frame (the label less its insets), never over the next label.
TEST_F(LabelPrintTest, LongAddressLinesStayWholeInsideTheirOwnLabel)
{
    customers(2);
    const QString prefecture = QStringLiteral("鹿児島県鹿児島県鹿児島県鹿児島");
    const QString building = QStringLiteral("グランドメゾン丸の内パークタワーレジデンス東館二十三階二三〇五号室");
    // Only customer 1 gets the long lines; customer 2 keeps its short ones in the label to the
    // right.
    sql(QStringLiteral("UPDATE T_CUSTMOR SET ADDRESS1 = '%1', ADDRESS5 = '%2' WHERE CUST_ID = '0000000001'")
            .arg(prefecture, building));
    open(dm.CDS_Q_CUSTMOR);
    ASSERT_TRUE(labels(true, ids(1, 2))) << shown.join('\n').toStdString();
    // Every word of the first column ends inside its frame: 18.6 + 86.4 − 3 mm.
    const QString html = run("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf(), "-"});
    const QRegularExpression re(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"[0-9.]+\" xMax=\"([0-9.]+)\""));
    constexpr double pt = 72 / 25.4;
    int seen = 0;
    for (auto m = re.globalMatch(html); m.hasNext();) {
        const auto w = m.next();
        const double left = w.captured(1).toDouble() / pt, right = w.captured(2).toDouble() / pt;
        // The second column begins at 105 mm. A word is sorted by its left edge, so one that
        // starts in the first label and runs into the next is still checked below.
        if (left >= 18.6 + 86.4)
            continue;  // the second column
        ++seen;
        // The frame ends at 102 mm; 0.3 mm is allowed for rounding.
        EXPECT_LE(right, 18.6 + 86.4 - 3 + 0.3) << w.captured(0).toStdString();
    }
    // Makes sure the loop really measured words of the first column.
    EXPECT_GE(seen, 5);
    const QString text = run("pdftotext", {"-layout", "-f", "1", "-l", "1", pdf(), "-"}).remove(QLatin1Char(' '));
    // Blanks are removed but line breaks are not, so the building name must stand on one line to
    // be found.
    EXPECT_TRUE(text.contains(building)) << text.toStdString();
    EXPECT_TRUE(text.contains(prefecture + QStringLiteral("千代田区丸の内"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("ビル2階")));
}

TEST_F(LabelPrintTest, OneRowFillsASheetAndAnotherPaperIsRefusedBeforeAnyPage)
{
    customers(3);
    ds::ClientDataSet &list = open(dm.CDS_Q_CUSTMOR);
    // Makes customer 2 the current row, the one to be repeated.
    list.SetRecNo(2);
    ASSERT_TRUE(labels(false, ids(1, 3)));
    EXPECT_EQ(report::PdfPageCount(pdf()), 1);
    const QString text = run("pdftotext", {"-layout", pdf(), "-"}).remove(QLatin1Char(' '));
    // 12 is every label of the sheet, 2 × 6.
    EXPECT_EQ(text.count(QStringLiteral("顧客2様")), 12);
    EXPECT_EQ(text.count(QStringLiteral("ご担当者様")), 12);

    // nothing selected: one empty page
    ASSERT_TRUE(labels(true, {}));
    EXPECT_EQ(pages, 1);

    // The PDF of the print before would otherwise still be there and spoil the last check.
    QFile::remove(pdf());
    sql("UPDATE T_LABEL SET LABEL_SIZE = 'B5'");
    open(dm.CDS_LABEL);
    // Emptied so that the count below covers the refused job alone.
    shown.clear();
    EXPECT_FALSE(labels(true, ids(1, 3)));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("B5")));
    EXPECT_FALSE(QFile::exists(pdf()));
}

}  // namespace
