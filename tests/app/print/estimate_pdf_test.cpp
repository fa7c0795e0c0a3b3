// An estimate printed end to end into the two shipped sample templates:
// the print job, the report, LibreOffice's PDF, read back with pdftotext.
// Also the templates the job refuses before any page.
#include "app/print/ap_m.h"

#include "tests/editors/document/open_document_fixture.h"
#include "tests/support/qt_printers.h"

#include "platform/dataset/dataset.h"
#include "platform/xlsx/xlsx.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Stands in for the preview window: reads the finished PDF as text.
class TextPreview : public TPrintPreview {
public:
    explicit TextPreview(QStringList &texts) : texts_(texts) {}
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
        return true;
    }
    void ShowModal() override {}

private:
    QStringList &texts_;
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
            nullptr, [this](QWidget *) { return std::make_unique<TextPreview>(texts); }, QStringLiteral("見積書"),
            [this](TF_ap_m &job) { job.A_MITSUMORI(*d); }, true);
    }
    QStringList texts;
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

}  // namespace
