// The fixed list templates as the build makes them: the named first sheet,
// the captions in row 1, a record row of formats only in row 2, nothing
// below, and a printed page that holds the captions and 43 records.
#include "platform/office/office.h"
#include "platform/report/report.h"
#include "platform/xlsx/xlsx.h"
#include "tests/platform/xlsx/xlsx_books.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The kind of a column's record cell: plain text, a quantity or price, an
// amount in yen, a date.
enum class Kind { Text, Number, Amount, Date };

// One workbook and what it should hold. The file is looked up under the print directory, and the
// columns run from A rightwards, so a column's index in the vector is also the zero-based column
// number passed to Pos. The texts are UTF-8 and are decoded before they are compared.
struct ListTemplate {
    const char* file;
    const char* sheet;
    std::vector<std::pair<const char*, Kind>> columns;
};

const std::vector<ListTemplate>& templates()
{
    using K = Kind;
    // Built on the first call and then shared by both tests, so an entry added here is checked for
    // its layout and also printed. The order matters for the last entry alone: it is the one
    // filled with 44 records.
    static const std::vector<ListTemplate> list = {
        {"buzai.xlsx", "部材リスト",
         {{"コード", K::Text}, {"項目", K::Text}, {"仕様", K::Text}, {"見積数量", K::Number}, {"予算数量", K::Number},
          {"単位", K::Text}, {"見積単価", K::Number}, {"予算単価", K::Number}, {"摘要", K::Text}}},
        {"custmor.xlsx", "顧客",
         {{"顧客コード", K::Text}, {"顧客名", K::Text}, {"TEL", K::Text}, {"FAX", K::Text}, {"住所", K::Text},
          {"備考", K::Text}}},
        {"hattyusaki.xlsx", "発注先",
         {{"発注先コード", K::Text}, {"発注先名", K::Text}, {"所属", K::Text}, {"TEL", K::Text}, {"FAX", K::Text},
          {"住所", K::Text}, {"備考", K::Text}}},
        {"syain.xlsx", "社員",
         {{"社員コード", K::Text}, {"社員名", K::Text}, {"退職", K::Text}, {"TEL", K::Text}, {"FAX", K::Text},
          {"住所", K::Text}, {"備考", K::Text}}},
        {"tyumon.xlsx", "注文書リスト",
         {{"注文No", K::Text}, {"発行日", K::Date}, {"発注先", K::Text}, {"内容", K::Text}, {"金額", K::Amount},
          {"備考", K::Text}}},
        {"t_ichiran.xlsx", "注文",
         {{"注文No", K::Text}, {"発行日", K::Date}, {"発注先", K::Text}, {"工事名", K::Text}, {"内容", K::Text},
          {"担当者", K::Text}, {"金額", K::Amount}, {"備考", K::Text}}},
        {"m_ichiran.xlsx", "見積一覧",
         {{"状況", K::Text}, {"見積No", K::Text}, {"見積日", K::Date}, {"顧客名", K::Text}, {"見積先", K::Text},
          {"工事名", K::Text}, {"担当者", K::Text}, {"確認", K::Text}, {"備考", K::Text}}},
    };
    return list;
}

QString templatePath(const char* file)
{
    return QDir(QStringLiteral(QV_PRINT_DIR)).filePath(QString::fromUtf8(file));
}

TEST(PrintTemplates, ListTemplatesHoldCaptionsAndARecordRowOfFormats)
{
    for (const auto& t : templates()) {
        SCOPED_TRACE(t.file);
        const QString path = templatePath(t.file);
        xlsx::TXlsx book;
        // The assertion ends the whole test, as nothing below can be checked on a book that did
        // not open.
        ASSERT_NO_THROW(book.ReadBook(path));
        EXPECT_EQ(book.SheetCount(), 1);
        EXPECT_EQ(book.SheetName2(0), QString::fromUtf8(t.sheet));
        const int n = int(t.columns.size());
        // -1 stands for a kind the template does not have. custmor.xlsx holds text columns only,
        // so all three stay -1, which passes the checks against 0 and skips the format code
        // checks.
        int numberFormat = -1, amountFormat = -1, dateFormat = -1;
        for (int c = 0; c < n; ++c) {
            SCOPED_TRACE(c);
            EXPECT_EQ(book.Pos(c, 0).GetStr(), QString::fromUtf8(t.columns[size_t(c)].first));
            // Pos takes the column first and counts both from 0, so this is row 2 of the sheet.
            const auto record = book.Pos(c, 1);
            EXPECT_TRUE(record.Exists());  // formatted
            // The cell is there for its format alone; a value left in it would be copied into the
            // filled records.
            EXPECT_EQ(record.GetValue(), QVariant());
            const int fmt = record.GetAttrNo();
            switch (t.columns[size_t(c)].second) {
            case Kind::Text: EXPECT_EQ(fmt, 0); break;
            case Kind::Number: numberFormat = fmt; break;
            case Kind::Amount: amountFormat = fmt; break;
            case Kind::Date: dateFormat = fmt; break;
            }
            EXPECT_FALSE(book.Pos(c, 2).Exists());
        }
        EXPECT_FALSE(book.Pos(n, 0).Exists());  // the captions end with the columns
        EXPECT_FALSE(book.Pos(n, 1).Exists());
        EXPECT_NE(numberFormat, 0);
        EXPECT_NE(amountFormat, 0);
        EXPECT_NE(dateFormat, 0);
        book.CloseBook();

        const std::string sheet = xlsx_books::readEntry(path, "xl/worksheets/sheet1.xml");
        const std::string wb = xlsx_books::readEntry(path, "xl/workbook.xml");
        const std::string styles = xlsx_books::readEntry(path, "xl/styles.xml");
        EXPECT_EQ(sheet.find("<row r=\"3\""), std::string::npos);  // nothing below the record row
        const auto setup = sheet.find("<pageSetup ");
        ASSERT_NE(setup, std::string::npos);
        // Only the text of this one element is searched, so the same attribute elsewhere in the
        // sheet cannot satisfy the check. The assertion above keeps npos out of substr, which
        // would throw.
        const std::string page = sheet.substr(setup, sheet.find("/>", setup) - setup);
        // Paper size 9 is A4. One page wide with a height of 0 leaves the number of pages
        // downwards open, so a longer list runs on to further pages.
        for (const char* attr : {"paperSize=\"9\"", "orientation=\"landscape\"", "fitToWidth=\"1\"", "fitToHeight=\"0\""})
            EXPECT_NE(page.find(attr), std::string::npos) << attr << page;
        // Row 1 repeats at the top of each printed page. The sheet id counts from 0.
        EXPECT_NE(wb.find("<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"0\">'" + std::string(t.sheet)
                          + "'!$1:$1</definedName>"),
                  std::string::npos) << wb;
        // Looks up the format code of a custom number format by its id and gives an empty string
        // when the id is not listed. The code runs from the end of head to the next double quote;
        // a quote inside a code is escaped in the XML and does not end it early.
        auto code = [&](int id) {
            const std::string head = "<numFmt numFmtId=\"" + std::to_string(id) + "\" formatCode=\"";
            const auto p = styles.find(head);
            return p == std::string::npos ? std::string() : styles.substr(p + head.size(), styles.find('"', p + head.size()) - p - head.size());
        };
        if (numberFormat > 0) {
            EXPECT_EQ(code(numberFormat), "#,##0.####");
        }
        if (dateFormat > 0) {
            EXPECT_EQ(code(dateFormat), "yyyy/mm/dd");
        }
        if (amountFormat > 0) {
            EXPECT_EQ(amountFormat, 3);  // the built-in "#,##0"
        }
    }
}

// Every template, filled as the list workbook fills it (the record row copied
// under itself), converts; the captions and 43 records print on one page, a
// 44th record goes on to a second page instead of shrinking the first.
TEST(PrintTemplates, FortyThreeRecordsPrintOnOnePage)
{
    // Without the converter there is nothing to measure, so the test is skipped and not failed.
    if (office::FindOfficeProgram().isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Makes a filled copy of the template in the temporary directory and returns its path. Records
    // first go to row indexes 2 and up, below the format row.
    auto fill = [&](const ListTemplate& t, int records) {
        const QString out = dir.filePath(QString::fromUtf8(t.file));
        xlsx::TXlsx book;
        book.OpenBook(out, templatePath(t.file));
        for (int y = 1; y <= records; ++y) {
            book.RowCopy(1, 1 + y);
            for (int c = 0; c < int(t.columns.size()); ++c) {
                auto cell = book.Pos(c, 1 + y);
                switch (t.columns[size_t(c)].second) {
                case Kind::Text: cell.PutStr(QStringLiteral("東京都千代田区丸の内%1丁目").arg(y)); break;
                case Kind::Number: cell.PutDouble(1234.5 * y); break;
                case Kind::Amount: cell.PutDouble(1234567.0 * y); break;
                case Kind::Date: cell.PutDouble(46000 + y); break;
                }
            }
        }
        // Deleted only after the loop, since every pass copies from this row. With 43 records,
        // indexes 2 to 44 move up to 1 to 43, directly under the captions.
        book.RowDelete(1, 1);
        book.CloseBook();
        return out;
    };
    for (const auto& t : templates()) {
        SCOPED_TRACE(t.file);
        const QString pdf = dir.filePath(QStringLiteral("list.pdf"));
        const office::PdfResult r = office::ConvertToPdf(fill(t, 43), pdf);
        // Every template converts to the same list.pdf, so stopping here keeps the page count from
        // reading the previous template's result.
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        EXPECT_EQ(report::PdfPageCount(pdf), 1);
    }
    const QString pdf = dir.filePath(QStringLiteral("longer.pdf"));
    // One record more makes 45 rows with the captions.
    ASSERT_TRUE(office::ConvertToPdf(fill(templates().back(), 44), pdf).ok());
    EXPECT_EQ(report::PdfPageCount(pdf), 2);
}

}  // namespace
