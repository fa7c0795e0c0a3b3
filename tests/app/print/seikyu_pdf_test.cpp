// An invoice printed end to end into the shipped sample template: the print
// job, the report, LibreOffice's PDF, read back with pdftotext. Also the
// templates the job refuses before any page.
#include "output/print/document_prints.h"
#include "platform/report/report.h"

#include "tests/app/print/pdf_fixture.h"
#include "tests/output/print/invoice_fixture.h"
#include "tests/support/qt_printers.h"

#include "platform/xlsx/xlsx.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>
#include <optional>
#include <vector>

namespace {

using pdf_test::pageWords;
using pdf_test::Word;

// The text of each page of a PDF.
QStringList pageTexts(const QString &pdf)
{
    QStringList pages;
    const int n = report::PdfPageCount(pdf);
    for (int i = 1; i <= n; ++i) {
        QProcess p;
        const QString page = QString::number(i);
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), page,
                                              QStringLiteral("-l"), page, pdf, QStringLiteral("-")});
        p.waitForFinished(60000);
        pages << QString::fromUtf8(p.readAllStandardOutput());
    }
    return pages;
}

// Stands in for the preview window: keeps the page count it was given and
// the finished PDF's pages as text.
class TextPreview : public TPrintPreview {
public:
    TextPreview(int &pageCount, QStringList &pages) : pageCount_(pageCount), pages_(pages) {}
    void SetTITLE1(const QString &t) override { title_ = t; }
    QString TITLE1() const override { return title_; }
    void SetPAGE1(int p) override { pageCount_ = p; }
    int PAGE1() const override { return pageCount_; }
    bool ShowPdf(const QString &pdf) override
    {
        pages_ = pageTexts(pdf);
        return true;
    }
    void ShowModal() override {}

private:
    int &pageCount_;
    QStringList &pages_;
    QString title_;
};

// The text without any blank, so that spaced labels compare plainly.
QString squeezed(QString s)
{
    return s.remove(QRegularExpression(QStringLiteral("[\\s\\x{3000}]")));
}

class SeikyuPdfTest : public InvoiceFixture {
protected:
    void SetUpLines() override
    {
        invoice(QStringLiteral("S-0420"));
        exec(QStringLiteral("UPDATE T_SEIKYU SET KOJI_NAME = '外壁塗装工事', CUST_NAME = '山田工務店', TANKA_KUBUN = "
                            "'税抜', S_KEI = 500000, S_KEI_TAX = 50000, S_TAX = 50000, S_KEI_KOMI = 550000"));
        line(1, 0, 0, QStringLiteral("足場工事"), 120000);
        line(2, 1, 1, QStringLiteral("くさび足場"), 120000);
        line(3, 0, 0, QStringLiteral("塗装工事"), 380000);
        line(4, 3, 1, QStringLiteral("外壁シリコン塗装"), 380000);
    }
    void SetUp() override
    {
        InvoiceFixture::SetUp();
        setFormat({{"XLS_PATH1", QStringLiteral(QV_SAMPLE_DIR "/seikyu.xlsx")}});
    }
    bool print()
    {
        pages.clear();
        pageCount = 0;
        return RunPrintJob(
            nullptr, [this](QWidget *) { return std::make_unique<TextPreview>(pageCount, pages); },
            QStringLiteral("請求書"), [this](TF_ap_m &job) { tplprint::A_SEIKYU(job, *d); }, true);
    }
    int pageCount = 0;   // the report's, given to the preview
    QStringList pages;   // of the PDF
};

TEST_F(SeikyuPdfTest, SampleTemplatePrintsCoverBreakdownAndClosingLines)
{
    setHeader({{"UCHIKIN", -100000}, {"SASHIHIKI", 450000}});
    ASSERT_TRUE(print()) << shown.join('\n').toStdString();
    ASSERT_EQ(pages.size(), 4);  // the cover, the top block, the two heading blocks
    EXPECT_EQ(pageCount, 4);
    const QString cover = squeezed(pages[0]);
    for (const char *expected : {"御請求書", "山田工務店様", "S-0420", "外壁塗装工事", "450,000", "-100,000"})
        EXPECT_TRUE(cover.contains(QString::fromUtf8(expected))) << expected << "\n" << pages[0].toStdString();
    const QString top = squeezed(pages[1]);
    for (const char *expected : {"足場工事", "塗装工事", "[合計]", "[消費税]", "[税込み合計]", "550,000", "[内金]",
                                 "[御請求金額]", "450,000"})
        EXPECT_TRUE(top.contains(QString::fromUtf8(expected))) << expected << "\n" << pages[1].toStdString();
    EXPECT_TRUE(squeezed(pages[2]).contains(QStringLiteral("くさび足場")));
    EXPECT_TRUE(squeezed(pages[3]).contains(QStringLiteral("外壁シリコン塗装")));
    for (const QString &page : pages)
        EXPECT_FALSE(page.contains(QStringLiteral("**"))) << page.toStdString();  // no variable left showing
}

// The figure printed after `label` on a line of the page's text; nullopt
// when the label or its figure is missing.
std::optional<long long> figureAfter(const QString &page, const QString &label)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QRegularExpression::escape(label) + QStringLiteral("[ \\x{3000}]+¥?(-?[0-9,]+)(?![0-9,])"))
            .match(page);
    if (!m.hasMatch())
        return std::nullopt;
    return QString(m.captured(1)).remove(u',').toLongLong();
}

// An after-tax discount of 3,000 in either price mode, the figures as the
// invoice's totals leave them: the sample cover's lines, read from the PDF,
// add up to the total with tax and on to the amount billed. (With prices
// with tax the discount is inside S_KEI: printing S_KEI above it counted
// it twice.)
TEST_F(SeikyuPdfTest, TheSampleCoverAddsUpInBothPriceModes)
{
    const struct {
        const char *mode;
        std::map<QString, QVariant> figures;
        long long first;  // the cover's first line
    } cases[] = {
        {"税抜",
         {{"S_KOJI_KEI", 1030000}, {"S_KEI", 1030000}, {"S_KEI_TAX", 103000}, {"S_TAX", 103000},
          {"S_AF_NEBIKI", -3000}, {"S_KEI_KOMI", 1130000}, {"UCHIKIN", -100000}, {"SASHIHIKI", 1030000}},
         1030000},
        {"税込",
         {{"S_KOJI_KEI", 1130000}, {"S_KEI", 1027273}, {"S_KEI_TAX", 102727}, {"S_TAX", 102727},
          {"S_AF_NEBIKI", -3000}, {"S_KEI_KOMI", 1130000}, {"UCHIKIN", -100000}, {"SASHIHIKI", 1030000}},
         1030273},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        std::map<QString, QVariant> header = c.figures;
        header[QStringLiteral("TANKA_KUBUN")] = QString::fromUtf8(c.mode);
        setHeader(header);
        ASSERT_TRUE(print()) << shown.join('\n').toStdString();
        ASSERT_FALSE(pages.isEmpty());
        const QString &cover = pages[0];
        std::map<QString, long long> shown;
        for (const char *label : {"工事価格", "消費税", "値引", "税込合計", "内金", "差引請求額", "御請求金額"}) {
            const std::optional<long long> v = figureAfter(cover, QString::fromUtf8(label));
            ASSERT_TRUE(v) << label << "\n" << cover.toStdString();
            shown[QString::fromUtf8(label)] = *v;
        }
        EXPECT_EQ(shown[QStringLiteral("工事価格")], c.first);
        EXPECT_EQ(shown[QStringLiteral("工事価格")] + shown[QStringLiteral("消費税")] + shown[QStringLiteral("値引")],
                  shown[QStringLiteral("税込合計")])
            << cover.toStdString();
        EXPECT_EQ(shown[QStringLiteral("税込合計")], 1130000);
        EXPECT_EQ(shown[QStringLiteral("税込合計")] + shown[QStringLiteral("内金")], shown[QStringLiteral("差引請求額")]);
        EXPECT_EQ(shown[QStringLiteral("御請求金額")], shown[QStringLiteral("差引請求額")]);
    }
}

TEST_F(SeikyuPdfTest, TemplatesWithoutTheirSheetsStopBeforeAnyPage)
{
    QTemporaryDir dir;
    const QString bad = dir.filePath("cover_only.xlsx");
    {
        xlsx::TXlsx b;
        b.NewBook(bad);
        b.RenameSheet(0, QStringLiteral("表紙"));
        b.Pos(0, 0).PutStr(QStringLiteral("**S_NO"));
        b.CloseTemplate();
    }
    const QString filter = d->Lines().Filter();
    const bool filtered = d->Lines().Filtered();
    const struct {
        QString path;
        const char *named;  // what the message names
    } cases[] = {{bad, "内訳"}, {dir.filePath("gone.xlsx"), "gone.xlsx"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.named);
        shown.clear();
        setFormat({{"XLS_PATH1", c.path}});
        EXPECT_FALSE(print());
        EXPECT_TRUE(pages.isEmpty());
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].contains(QString::fromUtf8(c.named))) << shown[0].toStdString();
        // the invoice as it was
        EXPECT_EQ(d->Lines().Filter(), filter);
        EXPECT_EQ(d->Lines().Filtered(), filtered);
        EXPECT_EQ(d->Header().State(), ds::DataSetState::Browse);
    }
}

TEST_F(SeikyuPdfTest, LinesOnTheSampleCoverWithoutLineCellsAreRefusedBeforeAnyPage)
{
    setFormat({{"DTL_ON_HYOSHI_FLG", QStringLiteral("○")}});
    EXPECT_FALSE(print());
    EXPECT_TRUE(pages.isEmpty());  // no PDF reached the preview
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("表紙ワークシートに内訳の項目が存在しません。")))
        << shown[0].toStdString();
    EXPECT_EQ(d->Header().State(), ds::DataSetState::Browse);
}

// 70 top-level lines, 20 a breakdown page, none on the cover.
class LongInvoiceTest : public SeikyuPdfTest {
protected:
    void SetUpLines() override
    {
        invoice(QStringLiteral("S-0070"));
        exec(QStringLiteral("UPDATE T_SEIKYU SET TANKA_KUBUN = '税抜', S_KEI = 1000000, S_KEI_TAX = 100000, S_TAX = "
                            "100000, S_KEI_KOMI = 1100000"));
        for (int i = 1; i <= 70; ++i)
            line(i, 0, 0, QStringLiteral("明細%1").arg(i), 10000 + i);
    }
};

TEST_F(LongInvoiceTest, CoverAndFourBreakdownPagesInTheReportAndThePdf)
{
    setFormat({{"RECORD_SU2", 20}, {"DTL_ON_HYOSHI_FLG", QVariant()}});
    ASSERT_TRUE(print()) << shown.join('\n').toStdString();
    EXPECT_EQ(pageCount, 5);
    ASSERT_EQ(pages.size(), 5);
    auto shows = [&](int page, int n) {
        return pages[page].contains(QRegularExpression(QStringLiteral("明細%1(?!\\d)").arg(n)));
    };
    for (int p = 1; p <= 4; ++p) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(shows(p, p * 20 - 19)) << pages[p].toStdString();
        EXPECT_FALSE(shows(p, p * 20 + 1)) << pages[p].toStdString();
    }
    EXPECT_TRUE(shows(4, 70));
    const QString last = squeezed(pages[4]);
    for (const char *label : {"[合計]", "[消費税]", "[税込み合計]", "1,100,000"})
        EXPECT_TRUE(last.contains(QString::fromUtf8(label))) << label << "\n" << pages[4].toStdString();
}

// The long invoice with a remark that runs far past the table on its
// second breakdown page and an item name longer than its cell.
class LongRemarkTest : public LongInvoiceTest {
protected:
    static QString longName() { return QStringLiteral("シリコン樹脂塗料3回塗り（下塗り・中塗り・上塗り）外壁全面高圧洗浄込み"); }
    void SetUpLines() override
    {
        LongInvoiceTest::SetUpLines();
        exec(QStringLiteral("UPDATE T_SEIKYU_SUB SET TEKIYO = '%1' WHERE KOMOKU_NAME = '明細25'")
                 .arg(QString(80, QChar(u'備'))));
        exec(QStringLiteral("UPDATE T_SEIKYU_SUB SET KOMOKU_NAME = '%1' WHERE KOMOKU_NAME = '明細45'").arg(longName()));
    }
};

TEST_F(LongRemarkTest, EveryBreakdownPagePrintsAtOneScaleAndTheLongNameWhole)
{
    setFormat({{"RECORD_SU2", 20}, {"DTL_ON_HYOSHI_FLG", QVariant()}});
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("s.pdf"));
    QString title;
    int count = 0;
    ASSERT_TRUE(RunPrintJob(
        nullptr, [&](QWidget *) { return std::make_unique<pdf_test::KeepingPreview>(pdf, title, count); },
        QStringLiteral("請求書"), [this](TF_ap_m &job) { tplprint::A_SEIKYU(job, *d); }, true))
        << shown.join('\n').toStdString();
    const std::vector<std::vector<Word>> pages = pageWords(pdf);
    ASSERT_EQ(pages.size(), 5u);
    // the caption of the amount column: the same box on every breakdown page
    auto caption = [&](size_t page) -> std::optional<Word> {
        for (const Word &w : pages[page])
            if (w.text == QStringLiteral("金額"))
                return w;
        return std::nullopt;
    };
    const std::optional<Word> first = caption(1);
    ASSERT_TRUE(first);
    for (size_t page = 2; page < pages.size(); ++page) {
        SCOPED_TRACE(page);
        const std::optional<Word> w = caption(page);
        ASSERT_TRUE(w);
        EXPECT_NEAR(w->xMin, first->xMin, 0.5);
        EXPECT_NEAR(w->xMax, first->xMax, 0.5);
        EXPECT_NEAR(w->yMax - w->yMin, first->yMax - first->yMin, 0.2);
    }
    // the long item name stands whole on its page
    EXPECT_TRUE(squeezed(pdf_test::pdfText(pdf, 4)).contains(longName())) << pdf_test::pdfText(pdf, 4).toStdString();
}

}  // namespace
