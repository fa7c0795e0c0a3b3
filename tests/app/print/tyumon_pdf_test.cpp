// The purchase order printed end to end through the print job into the
// shipped samples of the order and the acknowledgement: the report, the
// PDF from LibreOffice, read back with pdftotext. Also the formats and
// templates the job refuses before any page.
#include "output/print/document_prints.h"
#include "platform/report/report.h"

#include "editors/purchasing/tyumon_document.h"
#include "platform/dataset/dataset.h"
#include "platform/db/fbdb.h"
#include "platform/xlsx/xlsx.h"
#include "tests/data/dm_fixture.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <memory>

namespace {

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

// Stands in for the preview window: keeps the title, the page count and
// the finished PDF's pages as text.
class TextPreview : public TPrintPreview {
public:
    TextPreview(QString &title, int &pageCount, QStringList &pages)
        : title_(title), pageCount_(pageCount), pages_(pages)
    {
    }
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
    QString &title_;
    int &pageCount_;
    QStringList &pages_;
};

QString squeezed(QString s)
{
    return s.remove(QRegularExpression(QStringLiteral("[\\s\\x{3000}]")));
}

class TyumonPdfTest : public ModulesFixture {
protected:
    static QString id(int n) { return QStringLiteral("%1").arg(n, 10, 10, QLatin1Char('0')); }
    void exec(const QString &sql) { dm.SQLC_DB.execute(sql); }

    void SetUp() override
    {
        ModulesFixture::SetUp();
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            shown << r.text;
            return MessageBox::Result::Ok;
        });
        exec(QStringLiteral("UPDATE T_KAISYA SET KAISYA_NAME = '高橋建設'"));
        exec(QStringLiteral("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, HATTYUSAKI_NAME, KEISYO, TEL, "
                            "FAX) VALUES ('0000070001', 'H1', '丸山設備', '御中', '03-1111-2222', '03-1111-3333')"));
        exec(QStringLiteral("INSERT INTO T_TYUMON (T_ID, T_NO, KOJI_NAME, HATTYUSAKI_ID, H_FORMAT_ID, U_FORMAT_ID, "
                            "TANKA_KUBUN, TAX_RITSU, TAX_HASU, KEI_HASU, T_KEI, T_TAX, T_KEI_KOMI) VALUES ('%1', "
                            "'T-0060', '外壁塗装工事', '0000070001', '0000000003', '0000000004', '税抜', 10, "
                            "'切捨て', '切捨て', %2, %3, %4)")
                 .arg(id(1))
                 .arg(lineCount() * 10000)
                 .arg(lineCount() * 1000)
                 .arg(lineCount() * 11000));
        for (int i = 1; i <= lineCount(); ++i)
            exec(QStringLiteral("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, KOMOKU_NO, KOMOKU_NAME, SU, TANI, T_TANKA, "
                                "T_KEI) VALUES ('%1', '%2', '%3', '明細%3', 2, '式', 5000, 10000)")
                     .arg(id(100 + i), id(1))
                     .arg(i));
        ASSERT_TRUE(lookup.Master_Open());
        for (const auto &[formatId, sample] :
             {std::pair{"0000000003", "tyumon.xlsx"}, {"0000000004", "tyumon_uke.xlsx"}})
            setFormat(formatId, {{"XLS_PATH1", QStringLiteral(QV_SAMPLE_DIR "/") + QString::fromLatin1(sample)},
                                 {"RECORD_SU2", 20},
                                 {"DTL_ON_HYOSHI_FLG", QVariant()}});
        d = std::make_unique<TTyumonDocument>(dm, lookup);
        d->MakeCurrent();
        d->OPEN_T_ID = id(1);
        ASSERT_TRUE(d->Open()) << d->ErrorText.toStdString();
        shown.clear();
    }
    void TearDown() override
    {
        d.reset();
        ModulesFixture::TearDown();
    }
    virtual int lineCount() const { return 60; }
    void setFormat(const char *formatId, const std::map<QString, QVariant> &values)
    {
        ds::ClientDataSet &f = *lookup.CDS_T_FORMAT;
        ASSERT_TRUE(f.Locate(QStringLiteral("FORMAT_ID"), QString::fromLatin1(formatId)));
        f.Edit();
        for (const auto &[name, v] : values)
            f.FieldByName(name).SetValue(v);
        f.Post();
    }
    // `positioned`: on the format row made current by the caller.
    bool print(bool acknowledgement, bool positioned = false)
    {
        pages.clear();
        pageCount = 0;
        title.clear();
        return RunPrintJob(
            nullptr, [this](QWidget *) { return std::make_unique<TextPreview>(title, pageCount, pages); },
            QStringLiteral("注文書"),
            [&](TF_ap_m &job) {
                ds::ControlsOff controls(d->Lines());
                if (positioned)
                    tplprint::A_TYUMON(job, *d);
                else
                    tplprint::A_TYUMON(job, *d, acknowledgement);
            },
            true);
    }
    bool shows(int page, int n) const
    {
        return pages[page].contains(QRegularExpression(QStringLiteral("明細%1(?!\\d)").arg(n)));
    }

    std::unique_ptr<TTyumonDocument> d;
    QStringList shown;
    QString title;
    int pageCount = 0;
    QStringList pages;
};

// 60 lines at 20 a page, none on the cover: the cover, three full pages,
// and the closing lines on a fifth; the order and its acknowledgement print
// the same values into their own templates, both titled "注文書". The order
// goes to the supplier, its telephone and fax labelled; the acknowledgement
// to the own company, the supplier signing it as contractor.
TEST_F(TyumonPdfTest, OrderAndAcknowledgementOfSixtyLinesFillFivePages)
{
    const struct {
        bool acknowledgement;
        const char *coverTitle;
        std::vector<const char *> parties;  // on the cover
        std::vector<const char *> absent;   // nowhere on the cover
    } cases[] = {{false, "注文書", {"丸山設備御中", "TEL03-1111-2222", "FAX03-1111-3333"}, {"請負者"}},
                 {true, "注文請書", {"高橋建設御中", "請負者", "代表者"}, {"丸山設備", "03-1111-2222"}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.coverTitle);
        ASSERT_TRUE(print(c.acknowledgement)) << shown.join('\n').toStdString();
        EXPECT_EQ(title, "注文書");
        EXPECT_EQ(pageCount, 5);
        ASSERT_EQ(pages.size(), 5);
        const QString cover = squeezed(pages[0]);
        std::vector<const char *> expected{c.coverTitle, "T-0060", "外壁塗装工事", "高橋建設", "600,000", "60,000",
                                           "660,000"};
        expected.insert(expected.end(), c.parties.begin(), c.parties.end());
        for (const char *text : expected)
            EXPECT_TRUE(cover.contains(QString::fromUtf8(text))) << text << "\n" << pages[0].toStdString();
        for (const char *text : c.absent)
            EXPECT_FALSE(cover.contains(QString::fromUtf8(text))) << text << "\n" << pages[0].toStdString();
        for (int p = 1; p <= 3; ++p) {
            SCOPED_TRACE(p);
            EXPECT_TRUE(shows(p, p * 20 - 19)) << pages[p].toStdString();
            EXPECT_TRUE(shows(p, p * 20));
            EXPECT_FALSE(shows(p, p * 20 + 1));
            for (const char *header : {"T-0060", "高橋建設", "外壁塗装工事"})
                EXPECT_TRUE(squeezed(pages[p]).contains(QString::fromUtf8(header))) << header;
        }
        EXPECT_TRUE(shows(3, 60));
        const QString last = squeezed(pages[4]);
        for (const char *label : {"[税抜き合計]", "[消費税]", "[税込み合計]", "660,000"})
            EXPECT_TRUE(last.contains(QString::fromUtf8(label))) << label << "\n" << pages[4].toStdString();
        EXPECT_FALSE(shows(4, 60));
        for (const QString &page : pages)
            EXPECT_FALSE(page.contains(QStringLiteral("**"))) << page.toStdString();
    }
}

// An order of two lines, its totals figured by the order's own arithmetic
// in either price mode: the sample covers' lines, read from the PDF, add
// up to the total with tax (with prices with tax the tax is taken out of
// the total, the amount without tax is what is left).
class ShortOrderTest : public TyumonPdfTest {
protected:
    int lineCount() const override { return 2; }
};

TEST_F(ShortOrderTest, TheSampleCoversAddUpInBothPriceModes)
{
    const struct {
        const char *mode;
        int sum;  // of the lines
        long long kei, tax, komi;
    } cases[] = {{"税抜", 1030003, 1030003, 103000, 1133003}, {"税込", 1133000, 1030000, 103000, 1133000}};
    auto figureAfter = [](const QString &page, const char *label) -> long long {
        const QRegularExpressionMatch m =
            QRegularExpression(QRegularExpression::escape(QString::fromUtf8(label)) +
                               QStringLiteral("[ \\x{3000}]+¥?(-?[0-9,]+)(?![0-9,])"))
                .match(page);
        return m.hasMatch() ? QString(m.captured(1)).remove(u',').toLongLong() : -1;
    };
    for (const auto &c : cases) {
        ds::ClientDataSet &h = d->Header();
        h.Edit();
        h.FieldByName(QStringLiteral("TANKA_KUBUN")).SetAsString(QString::fromUtf8(c.mode));
        h.FieldByName(QStringLiteral("T_SUM_UCHIWAKE")).SetAsMoney(Money::fromInt(c.sum));
        h.Post();
        for (const bool acknowledgement : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.mode << (acknowledgement ? " 注文請書" : " 注文書"));
            ASSERT_TRUE(print(acknowledgement)) << shown.join('\n').toStdString();
            ASSERT_FALSE(pages.isEmpty());
            const QString &cover = pages[0];
            const long long kei = figureAfter(cover, "金額（税抜）");
            const long long tax = figureAfter(cover, "消費税");
            const long long komi = figureAfter(cover, "合計");
            EXPECT_EQ(kei, c.kei) << cover.toStdString();
            EXPECT_EQ(tax, c.tax);
            EXPECT_EQ(komi, c.komi);
            EXPECT_EQ(kei + tax, komi);
        }
    }
}

TEST_F(TyumonPdfTest, FormatsAndTemplatesThatCannotPrintStopBeforeAnyPage)
{
    QTemporaryDir dir;
    const QString coverOnly = dir.filePath("cover_only.xlsx");
    {
        xlsx::TXlsx b;
        b.NewBook(coverOnly);
        b.RenameSheet(0, QStringLiteral("表紙"));
        b.Pos(0, 0).PutStr(QStringLiteral("**T_NO"));
        b.CloseTemplate();
    }
    const struct {
        const char *name;
        QString path;       // the order format's template
        QVariant formatId;  // the order's H_FORMAT_ID
        const char *named;  // what the message names
    } cases[] = {
        {"no breakdown sheet", coverOnly, "0000000003", "内訳"},
        {"template gone", dir.filePath("gone.xlsx"), "0000000003", "gone.xlsx"},
        {"format gone", coverOnly, "0000000099", "帳票書式"},
        {"no format", coverOnly, QVariant(), "帳票書式"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        setFormat("0000000003", {{"XLS_PATH1", c.path}});
        d->Header().Edit();
        d->Header().FieldByName(QStringLiteral("H_FORMAT_ID")).SetValue(c.formatId);
        d->Header().Post();
        EXPECT_FALSE(print(false));
        EXPECT_TRUE(pages.isEmpty());
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].contains(QString::fromUtf8(c.named))) << shown[0].toStdString();
    }
    // the caller's row, whatever the order names: its template is taken
    shown.clear();
    setFormat("0000000003", {{"XLS_PATH1", coverOnly}});
    EXPECT_FALSE(print(false, true));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("内訳"))) << shown[0].toStdString();
}

// Every template a shipped format names has its sample, so that the first
// start can put it where the format points.
TEST_F(TyumonPdfTest, LinesOnTheSampleCoversWithoutLineCellsAreRefusedBeforeAnyPage)
{
    for (const char *formatId : {"0000000003", "0000000004"})
        setFormat(formatId, {{"DTL_ON_HYOSHI_FLG", QStringLiteral("○")}});
    for (const bool acknowledgement : {false, true}) {
        SCOPED_TRACE(acknowledgement);
        shown.clear();
        EXPECT_FALSE(print(acknowledgement));
        EXPECT_TRUE(pages.isEmpty());  // no PDF reached the preview
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].startsWith(QStringLiteral("表紙ワークシートに内訳の項目が存在しません。")))
            << shown[0].toStdString();
    }
}

TEST_F(TyumonPdfTest, EveryShippedFormatHasItsSample)
{
    fb::Statement q(dm.SQLC_DB, QStringLiteral("SELECT FORMAT_ID, XLS_PATH1, XLS_PATH2 FROM T_FORMAT"));
    q.open();
    int named = 0;
    while (q.fetch())
        for (int col : {1, 2})
            if (!q.isNull(col)) {
                ++named;
                const QString sample = QStringLiteral(QV_SAMPLE_DIR "/") + QFileInfo(q.asString(col)).fileName();
                EXPECT_TRUE(QFileInfo(sample).isFile()) << q.asString(0).toStdString() << " " << sample.toStdString();
            }
    EXPECT_GE(named, 5);
}

}  // namespace
