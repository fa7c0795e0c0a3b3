// The supplier summary printed end to end on the shipped templates: the
// print job by CALL, the report, LibreOffice's PDF counted and read back
// with pdftotext; and a missing template.
#include "output/print/document_prints.h"
#include "app/settings/main_settings.h"
#include "platform/report/report.h"
#include "tests/app/print/pdf_fixture.h"
#include "platform/ui/message_box.h"
#include "tests/output/print/supplier_fixture.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using pdf_test::KeepingPreview;
using pdf_test::pdfText;

// Each test's prints go through one path: print() hands the job a KeepingPreview that fills pdf(),
// title and pages, and the tests then read that file back, while message texts gather in shown.
class SupplierPdfTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings::SetPrintFolder(QStringLiteral(QV_PRINT_DIR) + QLatin1Char('/'));
        // Answering Ok at once lets a print that raises a message run on unattended. The lambda
        // holds this, so TearDown has to take it out before the fixture is destroyed.
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            shown << r.text;
            return MessageBox::Result::Ok;
        });
    }
    void TearDown() override
    {
        MessageBox::setAnswerer({});
        settings::SetPrintFolder(QString());
    }
    bool print(const QString &call)
    {
        title.clear();
        // Title, count and file are reset so that a second print in one test cannot pass on the
        // results of the first; -1 stands for a count never reported. shown is not reset and
        // gathers over all prints of a test.
        pages = -1;
        QFile::remove(pdf());
        return tplprint::PrintSupplierSummary(
            nullptr, [this](QWidget *) { return std::make_unique<KeepingPreview>(pdf(), title, pages); }, call,
            sum.s);
    }
    QString pdf() const { return dir.filePath(QStringLiteral("out.pdf")); }

    QTemporaryDir dir;
    suppliertest::Summary sum;
    QString title;
    int pages = -1;
    QStringList shown;
};

// 40 lines: 17, 17 and 6 lines with the total, each page with its header;
// 120 suppliers and the total row: 52, 52 and 17 rows.
TEST_F(SupplierPdfTest, BothViewsPrintPageByPage)
{
    sum.lines(QStringLiteral("明細"), 40);
    sum.suppliers(120);
    ASSERT_TRUE(print(QStringLiteral("発注先別内訳集計表"))) << shown.join('\n').toStdString();
    EXPECT_EQ(title, QStringLiteral("発注先別内訳集計表"));
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(report::PdfPageCount(pdf()), 3);
    const QString second = pdfText(pdf(), 2);
    EXPECT_TRUE(second.contains(QStringLiteral("駅前改修 / <すべて>")));
    EXPECT_TRUE(second.contains(QStringLiteral("集計日：2024/03/10")));
    EXPECT_TRUE(second.contains(QStringLiteral("明細34")));
    EXPECT_FALSE(second.contains(QStringLiteral("明細35")));
    const QString last = pdfText(pdf(), 3);
    EXPECT_TRUE(last.contains(QStringLiteral("明細40")));
    // The dot does not match a line break, so the label and the first figure must share a line.
    // The last figure is the difference of the two before it: 32,000 - 20,000 = 12,000.
    EXPECT_TRUE(last.contains(QRegularExpression(QStringLiteral("合\\s*計.*40,000\\s+32,000\\s+20,000\\s+12,000"))))
        << last.toStdString();

    ASSERT_TRUE(print(QStringLiteral("発注先別集計表"))) << shown.join('\n').toStdString();
    EXPECT_EQ(title, QStringLiteral("発注先別集計表"));
    EXPECT_EQ(report::PdfPageCount(pdf()), 3);
    const QString third = pdfText(pdf(), 3);
    EXPECT_TRUE(third.contains(QStringLiteral("発注先120")));
    // Two pages of 52 end at supplier 104; the third has 105 to 120, 16 rows, and the total as its
    // 17th.
    EXPECT_FALSE(third.contains(QStringLiteral("発注先104 ")));
    EXPECT_TRUE(third.contains(QRegularExpression(QStringLiteral("120,000\\s+96,000\\s+36,000\\s+60,000"))));
    // The slash belongs to the heading of the other view, as in its second page above.
    EXPECT_FALSE(third.contains(QStringLiteral(" / ")));
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
}

// A template missing from the print folder: one message, no preview.
TEST_F(SupplierPdfTest, MissingTemplateShowsOneMessage)
{
    // The folder exists but is empty, so only the template is missing.
    QDir(dir.path()).mkpath(QStringLiteral("print"));
    settings::SetPrintFolder(dir.filePath(QStringLiteral("print")) + QLatin1Char('/'));
    sum.lines(QStringLiteral("明細"), 2);
    EXPECT_FALSE(print(QStringLiteral("発注先別内訳集計表")));
    EXPECT_EQ(shown.size(), 1);
    // print() removed any earlier file first, so none here means that no PDF was kept.
    EXPECT_FALSE(QFile::exists(pdf()));
}

}  // namespace
