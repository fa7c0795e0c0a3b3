// The execution budget printed end to end on the shipped fixed template
// yosan_p.xlsx: the print job chosen by the budget print settings, the
// report, LibreOffice's PDF read back with pdftotext; and the templates the
// job refuses.
#include "output/print/document_prints.h"
#include "app/settings/main_settings.h"
#include "platform/report/report.h"
#include "tests/app/print/pdf_fixture.h"
#include "templates/template_source.h"

#include "tests/output/print/budget_fixture.h"
#include "tests/support/qt_printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

using pdf_test::KeepingPreview;
using pdf_test::pdfText;

class YosanPdfTest : public BudgetFixture {
protected:
    void SetUp() override
    {
        BudgetFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        settings::SetPrintFolder(QStringLiteral(QV_PRINT_DIR) + QLatin1Char('/'));
    }
    void TearDown() override
    {
        settings::SetPrintFolder(QString());
        BudgetFixture::TearDown();
    }
    bool print()
    {
        title.clear();
        pages = -1;
        return tplprint::PrintBudget(
            nullptr, [this](QWidget *) { return std::make_unique<KeepingPreview>(pdf(), title, pages); }, model,
            QStringLiteral("2024/03/10"));
    }
    QString pdf() const { return dir.filePath(QStringLiteral("out.pdf")); }

    QTemporaryDir dir;
    QString title;
    int pages = -1;
};

TEST_F(YosanPdfTest, TwoHeadingsOf45LinesPagePerBlock)
{
    std::vector<Line> ls{{"足場工事", 0}};
    for (const Line &l : run(QStringLiteral("足場部材"), 45, 1))
        ls.push_back(l);
    ls.push_back({"塗装工事", 0});
    for (const Line &l : run(QStringLiteral("塗装部材"), 45, 1))
        ls.push_back(l);
    lines(ls);
    settingsRow(QStringLiteral("PRINT_KUBUN = '既定', DF_OUT = '階層ごと', DF_KAI_PAGE_FLG = '○'"));
    load();
    ASSERT_TRUE(print()) << shown.join('\n').toStdString();
    EXPECT_EQ(title, QStringLiteral("実行予算書"));
    // cover, the top-level block, three pages for each heading's block
    EXPECT_EQ(pages, 8);
    EXPECT_EQ(report::PdfPageCount(pdf()), 8);
    EXPECT_TRUE(pdfText(pdf(), 1).contains(QStringLiteral("B-12")));
    const QString top = pdfText(pdf(), 2);
    EXPECT_TRUE(top.contains(QStringLiteral("足場工事")));
    EXPECT_TRUE(top.contains(QStringLiteral("集計日：2024/03/10")));
    EXPECT_TRUE(top.contains(QStringLiteral("[税込み合計]")));
    EXPECT_TRUE(pdfText(pdf(), 3).contains(QStringLiteral("足場部材16")));
    EXPECT_FALSE(pdfText(pdf(), 4).contains(QStringLiteral("足場部材16")));
    EXPECT_TRUE(pdfText(pdf(), 5).contains(QStringLiteral("足場部材45")));
    EXPECT_TRUE(pdfText(pdf(), 6).contains(QStringLiteral("塗装工事")));
    EXPECT_TRUE(pdfText(pdf(), 8).contains(QStringLiteral("塗装部材45")));
    EXPECT_FALSE(pdfText(pdf(), 7).contains(QStringLiteral("塗装部材45")));
}

TEST_F(YosanPdfTest, AsDisplayedWhenTheSettingsSaySo)
{
    lines(run(QStringLiteral("明細"), 20, 0));
    settingsRow(QStringLiteral("PRINT_KUBUN = '既定', DF_OUT = '先頭から', DF_KAI_PAGE_FLG = '○'"));
    load();
    ASSERT_TRUE(print()) << shown.join('\n').toStdString();
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(report::PdfPageCount(pdf()), 3);
    const QString last = pdfText(pdf(), 3);
    EXPECT_TRUE(last.contains(QStringLiteral("明細18")));
    EXPECT_TRUE(last.contains(QStringLiteral("[合")));
    EXPECT_FALSE(last.contains(QStringLiteral("明細17")));
}

TEST_F(YosanPdfTest, RefusedTemplatesSayOnceAndShowNoPreview)
{
    lines({{"A", 0}});
    settingsRow(QStringLiteral("PRINT_KUBUN = '既定', DF_OUT = NULL"));
    load();

    // no template at all
    settings::SetPrintFolder(dir.filePath(QStringLiteral("nothing")) + QLatin1Char('/'));
    EXPECT_FALSE(print());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("yosan_p.xlsx"))) << shown[0].toStdString();
    EXPECT_FALSE(QFile::exists(pdf()));

    // a template that lacks a detail variable
    QFile src(QStringLiteral(QV_TEMPLATE_SRC "/yosan_p.txt"));
    ASSERT_TRUE(src.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(src.readAll());
    text.remove(QStringLiteral("P6 \"**T_BIKOU\""));
    const QString folder = dir.filePath(QStringLiteral("broken"));
    ASSERT_TRUE(QDir().mkpath(folder));
    tpl::BuildTemplate(text, QStringLiteral("yosan_p.txt"), folder + QStringLiteral("/yosan_p.xlsx"));
    settings::SetPrintFolder(folder + QLatin1Char('/'));
    shown.clear();
    EXPECT_FALSE(print());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("**T_BIKOU"))) << shown[0].toStdString();
    EXPECT_FALSE(QFile::exists(pdf()));
}

// ---------------------------------------------------------------- the user's template

TEST_F(YosanPdfTest, SampleTemplateFiftyLinesOnFourBreakdownPages)
{
    lines(run(QStringLiteral("明細"), 50, 0));
    settingsRow(QStringLiteral("PRINT_KUBUN = 'オリジナル', XLS_PATH = '" QV_SAMPLE_DIR "/yosan.xlsx', "
                               "DTL_ON_HYOSHI_FLG = NULL, DTL_NOT_KAIPAGE_FLG = '○', HIDE_CHILD_PRINT_FLG = NULL, "
                               "RECORD_SU2 = 15"));
    load();
    ASSERT_TRUE(print()) << shown.join('\n').toStdString();
    EXPECT_EQ(title, QStringLiteral("実行予算書"));
    EXPECT_EQ(pages, 5);  // the cover and 50 lines with 3 closing lines, 15 a page
    EXPECT_EQ(report::PdfPageCount(pdf()), 5);
    EXPECT_TRUE(pdfText(pdf(), 1).contains(QStringLiteral("甲商事")));
    EXPECT_FALSE(pdfText(pdf(), 1).contains(QStringLiteral("明細1")));
    EXPECT_TRUE(pdfText(pdf(), 2).contains(QStringLiteral("明細15")));
    EXPECT_FALSE(pdfText(pdf(), 2).contains(QStringLiteral("明細16")));
    const QString last = pdfText(pdf(), 5);
    EXPECT_TRUE(last.contains(QStringLiteral("明細50")));
    EXPECT_TRUE(last.contains(QStringLiteral("[税込み合計]")));
    EXPECT_TRUE(last.contains(QStringLiteral("集計日：2024/03/10")));
    // the lines print at a size one reads, without profit columns that no
    // line fills
    const std::vector<std::vector<pdf_test::Word>> words = pdf_test::pageWords(pdf());
    ASSERT_EQ(words.size(), 5u);
    int seen = 0;
    for (const pdf_test::Word &w : words[1])
        if (w.text.startsWith(QStringLiteral("明細"))) {
            ++seen;
            EXPECT_GE(w.yMax - w.yMin, 8.0) << w.text.toStdString();
        }
    EXPECT_EQ(seen, 15);
    EXPECT_FALSE(pdfText(pdf(), 2).contains(QStringLiteral("利益")));
}

TEST_F(YosanPdfTest, SampleTemplateLinesOnTheCover)
{
    lines({{"足場工事", 0}, {"くさび足場", 1}, {"塗装工事", 0}});
    settingsRow(QStringLiteral("PRINT_KUBUN = 'オリジナル', XLS_PATH = '" QV_SAMPLE_DIR "/yosan.xlsx', "
                               "DTL_ON_HYOSHI_FLG = '○', DTL_NOT_KAIPAGE_FLG = NULL, HIDE_CHILD_PRINT_FLG = NULL, "
                               "RECORD_SU1 = 30, RECORD_SU2 = 30"));
    load();
    ASSERT_TRUE(print()) << shown.join('\n').toStdString();
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(report::PdfPageCount(pdf()), 2);
    const QString cover = pdfText(pdf(), 1);
    EXPECT_TRUE(cover.contains(QStringLiteral("足場工事")));
    EXPECT_TRUE(cover.contains(QStringLiteral("塗装工事")));
    EXPECT_TRUE(cover.contains(QStringLiteral("[合")));
    const QString breakdown = pdfText(pdf(), 2);
    EXPECT_TRUE(breakdown.contains(QStringLiteral("くさび足場")));
    EXPECT_TRUE(breakdown.contains(QStringLiteral("足場工事")));  // the block's label in the page header
}

TEST_F(YosanPdfTest, UserTemplateWithoutItsSheetsIsOneMessage)
{
    lines({{"A", 0}});
    settingsRow(QStringLiteral("PRINT_KUBUN = 'オリジナル', XLS_PATH = '" QV_PRINT_DIR "/yosan_p.xlsx'"));
    load();
    EXPECT_FALSE(print());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("内訳"))) << shown[0].toStdString();
    EXPECT_FALSE(QFile::exists(pdf()));
}

}  // namespace
