// An estimate printed end to end into the two shipped sample templates:
// the print job, the report, LibreOffice's PDF, read back with pdftotext.
// Also the templates the job refuses before any page.
#include "output/print/document_prints.h"
#include "output/workbook/xls_m.h"
#include "platform/office/office.h"
#include "platform/report/report.h"

#include "tests/editors/document/open_document_fixture.h"
#include "tests/support/qt_printers.h"

#include "platform/dataset/dataset.h"
#include "platform/xlsx/xlsx.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>

namespace {

// The text of each page of a PDF.
QStringList pageTexts(const QString &pdf)
{
    QStringList pages;
    const int n = report::PdfPageCount(pdf);
    for (int i = 1; i <= n; ++i) {
        QProcess p;
        const QString page = QString::number(i);
        p.start(QStringLiteral("pdftotext"),
                {QStringLiteral("-layout"), QStringLiteral("-f"), page, QStringLiteral("-l"), page, pdf, QStringLiteral("-")});
        p.waitForFinished(60000);
        pages << QString::fromUtf8(p.readAllStandardOutput());
    }
    return pages;
}

// Stands in for the preview window: reads the finished PDF as text.
class TextPreview : public TPrintPreview {
public:
    TextPreview(QStringList &texts, QStringList &pages) : texts_(texts), pageTexts_(pages) {}
    void SetTITLE1(const QString &t) override { title_ = t; }
    QString TITLE1() const override { return title_; }
    void SetPAGE1(int p) override { pages_ = p; }
    int PAGE1() const override { return pages_; }
    bool ShowPdf(const QString &pdf) override
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        p.waitForFinished(60000);
        texts_ << QString::fromUtf8(p.readAllStandardOutput());
        pageTexts_ = pageTexts(pdf);
        return true;
    }
    void ShowModal() override {}

private:
    QStringList &texts_;
    QStringList &pageTexts_;
    QString title_;
    int pages_ = 0;
};

// The text without any blank, so that spaced labels compare plainly.
QString squeezed(QString s)
{
    return s.remove(QRegularExpression(QStringLiteral("[\\s\\x{3000}]")));
}

class EstimatePdfTest : public OpenDocumentFixture {
protected:
    void SetUpLines() override
    {
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, CUST_NAME, KEISYO, TAX_HASU, KEI_HASU, "
                            "TAX_RITSU, TANKA_KUBUN, FORMAT_ID, M_KOJI_KEI, M_KEI, M_TAX, M_KEI_KOMI) VALUES ('%1', 'M-0420', "
                            "'外壁塗装工事', '山田工務店', '様', '切捨て', '切捨て', 10, '税抜', '0000000001', 500000, "
                            "500000, 50000, 550000)")
                 .arg(sid(1)));
        line(1, 0, 0, QStringLiteral("足場工事"), 120000);
        line(2, 1, 1, QStringLiteral("くさび足場"), 120000);
        line(3, 0, 0, QStringLiteral("塗装工事"), 380000);
        line(4, 3, 1, QStringLiteral("外壁シリコン塗装"), 380000);
    }
    void SetUp() override
    {
        OpenDocumentFixture::SetUp();
        ds::ClientDataSet &f = *lookup.CDS_T_FORMAT;
        ASSERT_TRUE(f.Locate("FORMAT_ID", QStringLiteral("0000000001")));
        f.Edit();
        f.FieldByName("XLS_PATH1").SetAsString(QStringLiteral(QV_SAMPLE_DIR "/mitsumori.xlsx"));
        f.FieldByName("XLS_PATH2").SetAsString(QStringLiteral(QV_SAMPLE_DIR "/mitsumori_betto.xlsx"));
        f.Post();
    }
    bool print()
    {
        return RunPrintJob(
            nullptr, [this](QWidget *) { return std::make_unique<TextPreview>(texts, pages); }, QStringLiteral("見積書"),
            [this](TF_ap_m &job) { tplprint::A_MITSUMORI(job, *d); }, true);
    }
    QStringList texts;
    QStringList pages;  // of the last preview
};

TEST_F(EstimatePdfTest, SampleTemplatesPrintCoverBreakdownAndClosingLines)
{
    for (const char *tax : {"消費税出力", "消費税別途"}) {
        SCOPED_TRACE(tax);
        texts.clear();
        ds::ClientDataSet &h = d->Header();
        h.Edit();
        h.FieldByName("TAX_PRINT").SetAsString(QString::fromUtf8(tax));
        h.Post();
        ASSERT_TRUE(print()) << shown.join('\n').toStdString();
        ASSERT_EQ(texts.size(), 1);
        const QString text = squeezed(texts[0]);
        for (const char *expected : {"御見積書", "山田工務店様", "M-0420", "外壁塗装工事", "足場工事", "くさび足場",
                                     "外壁シリコン塗装", "[合計]", "500,000"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected;
        // no variable is left showing
        EXPECT_FALSE(text.contains(QStringLiteral("**")));
        EXPECT_EQ(text.contains(QStringLiteral("[税込み合計]")), QByteArray(tax) == "消費税出力");
    }
}

TEST_F(EstimatePdfTest, TemplateWithoutABreakdownSheetStopsBeforeAnyPage)
{
    QTemporaryDir dir;
    const QString bad = dir.filePath("cover_only.xlsx");
    {
        xlsx::TXlsx b;
        b.NewBook(bad);
        b.RenameSheet(0, QStringLiteral("表紙"));
        b.Pos(0, 0).PutStr(QStringLiteral("**M_NO"));
        b.CloseTemplate();
    }
    ds::ClientDataSet &f = *lookup.CDS_T_FORMAT;
    f.Edit();
    f.FieldByName("XLS_PATH2").SetAsString(bad);
    f.Post();
    EXPECT_FALSE(print());
    EXPECT_TRUE(texts.isEmpty());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("内訳"))) << shown[0].toStdString();

    // a format whose template file is missing
    shown.clear();
    f.Edit();
    f.FieldByName("XLS_PATH2").SetAsString(dir.filePath("gone.xlsx"));
    f.Post();
    EXPECT_FALSE(print());
    EXPECT_TRUE(texts.isEmpty());
    EXPECT_EQ(shown.size(), 1);
}

TEST_F(EstimatePdfTest, LinesOnASampleCoverWithoutLineCellsAreRefusedBeforeAnyPage)
{
    ds::ClientDataSet &f = *lookup.CDS_T_FORMAT;
    f.Edit();
    f.FieldByName("DTL_ON_HYOSHI_FLG").SetAsString(QStringLiteral("○"));
    f.Post();
    for (const char *tax : {"消費税出力", "消費税別途"}) {  // one sample template each
        SCOPED_TRACE(tax);
        texts.clear();
        shown.clear();
        ds::ClientDataSet &h = d->Header();
        h.Edit();
        h.FieldByName("TAX_PRINT").SetAsString(QString::fromUtf8(tax));
        h.Post();
        EXPECT_FALSE(print());
        EXPECT_TRUE(texts.isEmpty());  // no PDF reached the preview
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].startsWith(QStringLiteral("表紙ワークシートに内訳の項目が存在しません。")))
            << shown[0].toStdString();
    }
}

// The figure printed after `label` on a line of the page's text; -1 when
// the label or its figure is missing.
long long figureAfter(const QString &page, const QString &label)
{
    const QRegularExpressionMatch m =
        QRegularExpression(QRegularExpression::escape(label) + QStringLiteral("[ \\x{3000}]+¥?(-?[0-9,]+)(?![0-9,])"))
            .match(page);
    return m.hasMatch() ? QString(m.captured(1)).remove(u',').toLongLong() : -1;
}

// An estimate of two lines priced without or with tax, 消費税出力, given an
// after-tax discount of 3,000 and figured by the estimate's own arithmetic.
class EstimateCoverSumTest : public EstimatePdfTest {
protected:
    void SetUpLines() override
    {
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, CUST_NAME, KEISYO, TAX_HASU, KEI_HASU, "
                            "TAX_RITSU, TANKA_KUBUN, TAX_PRINT, FORMAT_ID) VALUES ('%1', 'M-0003', '外壁塗装工事', "
                            "'山田工務店', '様', '切捨て', '切捨て', 10, '税抜', '消費税出力', '0000000001')")
                 .arg(sid(1)));
        line(1, 0, 0, QStringLiteral("足場工事"), 120000);
        line(2, 0, 0, QStringLiteral("塗装工事"), 910000);
    }
    // The estimate in price mode `mode` with its second line at `amount`,
    // opened again, the discount typed and everything figured anew.
    void figure(const char *mode, int amount)
    {
        d.reset();
        exec(QStringLiteral("UPDATE T_MITSUMORI SET TANKA_KUBUN = '%1' WHERE M_ID = '%2'")
                 .arg(QString::fromUtf8(mode), sid(1)));
        exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET M_TANKA = %1, M_KEI = %1 WHERE M_SUB_ID = '%2'")
                 .arg(amount)
                 .arg(sid(2)));
        d = std::make_unique<TMitsumoriDocument>(dm, lookup);
        d->OPEN_M_ID = sid(1);
        ASSERT_TRUE(d->Open()) << d->ErrorText.toStdString();
        ds::ClientDataSet &h = d->Header();
        h.Edit();
        h.FieldByName("M_AF_NEBIKI").SetAsString(QStringLiteral("-3000"));
        h.Post();
        ASSERT_TRUE(d->A_ALL_RECALC());
    }
};

// The sample cover's lines, read from the PDF, add up to the total with
// tax in both price modes. (With prices with tax the discount is inside
// M_KEI: a cover printing M_KEI above the discount counted it twice.)
TEST_F(EstimateCoverSumTest, TheSampleCoverAddsUpInBothPriceModes)
{
    const struct {
        const char *mode;
        int amount;       // of the second line
        long long first;  // the cover's first line
    } cases[] = {{"税抜", 910000, 1030000}, {"税込", 1013000, 1030273}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        figure(c.mode, c.amount);
        ASSERT_EQ(d->Header().FieldByName("M_KEI_KOMI").AsMoney().toShortString(), QStringLiteral("1130000"));
        texts.clear();
        ASSERT_TRUE(print()) << shown.join('\n').toStdString();
        ASSERT_FALSE(pages.isEmpty());
        const QString &cover = pages[0];
        std::map<QString, long long> figures;
        for (const char *label : {"工事価格", "消費税", "値引", "税込合計", "御見積金額"})
            figures[QString::fromUtf8(label)] = figureAfter(cover, QString::fromUtf8(label));
        EXPECT_EQ(figures[QStringLiteral("工事価格")], c.first) << cover.toStdString();
        EXPECT_EQ(figures[QStringLiteral("値引")], -3000);
        EXPECT_EQ(figures[QStringLiteral("工事価格")] + figures[QStringLiteral("消費税")] + figures[QStringLiteral("値引")],
                  figures[QStringLiteral("税込合計")])
            << cover.toStdString();
        EXPECT_EQ(figures[QStringLiteral("税込合計")], 1130000);
        EXPECT_EQ(figures[QStringLiteral("御見積金額")], 1130000);
    }
}

// A 75-line estimate: one breakdown block of three pages (30 lines a page)
// after the cover, printed and written into both sample templates.
class LongEstimateTest : public EstimatePdfTest {
protected:
    void SetUpLines() override
    {
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, CUST_NAME, KEISYO, TAX_HASU, KEI_HASU, "
                            "TAX_RITSU, TANKA_KUBUN, FORMAT_ID, M_KOJI_KEI, M_KEI, M_TAX, M_KEI_KOMI) VALUES ('%1', "
                            "'M-0075', '内装改修工事', '山田工務店', '様', '切捨て', '切捨て', 10, '税抜', '0000000001', "
                            "978000, 978000, 97800, 1075800)")
                 .arg(sid(1)));
        for (int i = 1; i <= 75; ++i)
            line(i, 0, 0, QStringLiteral("明細%1").arg(i), 10000 + i * 80);
    }
    void setTaxPrint(const char *tax)
    {
        ds::ClientDataSet &h = d->Header();
        h.Edit();
        h.FieldByName("TAX_PRINT").SetAsString(QString::fromUtf8(tax));
        h.Post();
    }
    // No line id, marker or variable on any page; every breakdown page with
    // its header rows and its own lines.
    void expectCleanPages(const QStringList &pdfPages)
    {
        ASSERT_EQ(pdfPages.size(), 4);
        for (int i = 0; i < pdfPages.size(); ++i) {
            SCOPED_TRACE(i + 1);
            const QString page = pdfPages[i];
            // (1899/12/30: the day 0 of an empty date)
            for (const QString &stray : {QStringLiteral("9999999999"), QStringLiteral("-999999999"),
                                         QStringLiteral("00000010"), QStringLiteral("**"), QStringLiteral("1899")})
                EXPECT_FALSE(page.contains(stray)) << stray.toStdString() << "\n" << page.toStdString();
            if (i == 0)
                continue;
            EXPECT_TRUE(squeezed(page).contains(QStringLiteral("項目仕様"))) << page.toStdString();
            // its own 30 lines, the first and the last of them, none of the next page
            auto shows = [&](int n) {
                return page.contains(QRegularExpression(QStringLiteral("明細%1(?!\\d)").arg(n)));
            };
            EXPECT_TRUE(shows(i * 30 - 29)) << page.toStdString();
            EXPECT_TRUE(shows(std::min(i * 30, 75))) << page.toStdString();
            EXPECT_FALSE(shows(i * 30 + 1)) << page.toStdString();
        }
        EXPECT_TRUE(squeezed(pdfPages[3]).contains(QStringLiteral("[合計]")));
        // the stray top-right "0" of a breakdown page (a link to an empty
        // cover cell): no line of a page ends in a lone 0
        static const QRegularExpression lone0(QStringLiteral("(^|\\s)0\\s*$"));
        for (int i = 1; i < pdfPages.size(); ++i)
            for (const QString &l : pdfPages[i].split(u'\n'))
                EXPECT_FALSE(l.contains(lone0)) << l.toStdString();
    }
};

// The amount a cover shows in both of its cells of the same variable.
void expectTwice(const QString &cover, const char *amount)
{
    EXPECT_EQ(cover.count(QString::fromUtf8(amount)), 2) << amount << "\n" << cover.toStdString();
}

TEST_F(LongEstimateTest, PrintedPagesShowNoMarkerAndEveryAmountCell)
{
    const struct {
        const char *tax;
        const char *twice;  // the amount of the variable that stands twice on the cover
    } cases[] = {{"消費税出力", "1,075,800"}, {"消費税別途", "978,000"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.tax);
        setTaxPrint(c.tax);
        pages.clear();
        ASSERT_TRUE(print()) << shown.join('\n').toStdString();
        expectCleanPages(pages);
        if (pages.size() == 4) {
            expectTwice(pages[0], c.twice);
            // 工事価格 holds the amount before tax
            EXPECT_TRUE(squeezed(pages[0]).contains(QStringLiteral("工事価格978,000"))) << pages[0].toStdString();
        }
    }
}

TEST_F(LongEstimateTest, WorkbookPdfKeepsItsPageBreaksAndHidesTheMarkers)
{
    // as a new user has it: no company name yet, which the breakdown pages link to
    ds::ClientDataSet &kaisya = *lookup.CDS_T_KAISYA;
    kaisya.Edit();
    kaisya.FieldByName("KAISYA_NAME").Clear();
    kaisya.Post();
    QTemporaryDir dir;
    for (const char *tax : {"消費税出力", "消費税別途"}) {
        SCOPED_TRACE(tax);
        setTaxPrint(tax);
        const QString book = dir.filePath(QStringLiteral("%1.xlsx").arg(QString::fromUtf8(tax)));
        const QString pdf = dir.filePath(QStringLiteral("%1.pdf").arg(QString::fromUtf8(tax)));
        ASSERT_TRUE(xls_job::Run(nullptr, QStringLiteral("見積書"), book, [this](TF_xls_m &job) { job.A_MITSUMORI(*d); }))
            << shown.join('\n').toStdString();
        const office::PdfResult r = office::ConvertToPdf(book, pdf);
        ASSERT_TRUE(r.ok()) << r.error.toStdString();
        const QStringList pdfPages = pageTexts(pdf);
        expectCleanPages(pdfPages);
        if (pdfPages.size() == 4) {
            EXPECT_TRUE(squeezed(pdfPages[0]).contains(QStringLiteral("工事価格978,000"))) << pdfPages[0].toStdString();
        }
    }
}

}  // namespace
