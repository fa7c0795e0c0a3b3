// Printing from the preview on a real print service (a private cupsd with a
// PDF printer): the printed file holds the preview's pages, text, fonts and
// paper in the chosen range and copies; a job the print service refuses or
// stops is told with the printer's name and the service's reason, and the
// preview stays open for another printer.
#include "app/print/preview_vb.h"
#include "app/settings/main_settings.h"
#include "platform/os/registry.h"
#include "platform/print/print_system.h"
#include "platform/ui/message_box.h"
#include "platform/ui/progress_window.h"
#include "tests/app/print/pdf_fixture.h"
#include "tests/app/print/private_cups.h"
#include "tests/support/qt_printers.h"

#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <set>

namespace {

using cups_test::PrivateCups;
using pdf_test::embeddedFonts;
using pdf_test::pageSizes;
using pdf_test::paper;
using pdf_test::pdfText;

// A small report as the program makes them: four A4 pages of Japanese text
// in an embedded font, the third page turned.
void makeReport(const QString &path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    writer.setTitle(QStringLiteral("見積書"));
    QPainter p;
    for (int page = 1; page <= 4; ++page) {
        writer.setPageOrientation(page == 3 ? QPageLayout::Landscape : QPageLayout::Portrait);
        if (page == 1)
            p.begin(&writer);
        else
            writer.newPage();
        p.setFont(QFont(QStringLiteral("Noto Sans CJK JP"), 16));
        p.drawText(60, 80, QStringLiteral("御見積書　第%1頁").arg(page));
        p.setFont(QFont(QStringLiteral("Noto Serif CJK JP"), 11));
        p.drawText(60, 120, QStringLiteral("内装改修工事　一式　金額 %1,250,000円").arg(page));
        p.drawRect(50, 60, 400, 80);
    }
    p.end();
}

class CupsPrintTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        cups = std::make_unique<PrivateCups>();
        why = cups->startWithPdfPrinter();
    }
    static void TearDownTestSuite() { cups.reset(); }

    void SetUp() override
    {
        if (!why.isEmpty())
            GTEST_SKIP() << "no print service can run here: " << why.toStdString();
        ASSERT_TRUE(dir.isValid());
        os::Registry::SetRootFolder(dir.path());
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            messages << r.text;
            return MessageBox::Result::Ok;
        });
        savedPrinter = settings::Current().PR_NAME;
        report = dir.filePath(QStringLiteral("report.pdf"));
        makeReport(report);
    }
    void TearDown() override
    {
        MessageBox::setAnswerer(nullptr);
        TF_preview_vb::PrintoutAnswerer = nullptr;
        TF_preview_vb::PrinterDialogAnswerer = nullptr;
        settings::Current().PR_NAME = savedPrinter;
    }

    // The preview of the report, opened with `printer` as the settings' printer.
    std::unique_ptr<TF_preview_vb> preview(const QString &printer)
    {
        settings::Current().PR_NAME = printer;
        auto p = std::make_unique<TF_preview_vb>();
        p->setAttribute(Qt::WA_DeleteOnClose, false);
        p->TITLE1 = QStringLiteral("見積書");
        EXPECT_TRUE(p->LoadPdf(report));
        p->show();
        return p;
    }

    // 印刷 with the pages and copies typed into the dialog.
    void print(TF_preview_vb &p, int first, int last, int copies)
    {
        TF_preview_vb::PrintoutAnswerer = [=](TF_printout &d) {
            d.RB_SHITEI->setChecked(true);
            d.E_START->setText(QString::number(first));
            d.E_END->setText(QString::number(last));
            d.E_BUSU->setText(QString::number(copies));
            d.B_OKClick();
        };
        p.A_PRINTExecute();
    }

    QString printed() const { return cups->path(QStringLiteral("out/PDF.pdf")); }

    static inline std::unique_ptr<PrivateCups> cups;
    static inline QString why;
    QTemporaryDir dir;
    QString report;
    QStringList messages;
    QString savedPrinter;
};

TEST_F(CupsPrintTest, ThePrinterGetsThePreviewsPagesInTheRangeAndCopies)
{
    auto p = preview(QStringLiteral("PDF"));
    ASSERT_EQ(p->PrinterName(), QStringLiteral("PDF"));
    ASSERT_TRUE(p->A_PRINT->isEnabled());
    const std::vector<QSize> shown = pageSizes(report);
    ASSERT_EQ(shown.size(), 4u);
    const std::set<QString> fonts = embeddedFonts(report);
    ASSERT_GE(fonts.size(), 2u);

    struct Case {
        int first, last, copies;
        std::vector<int> pages;
    };
    const Case cases[] = {
        {1, 4, 1, {1, 2, 3, 4}},
        {2, 3, 1, {2, 3}},
        {2, 3, 2, {2, 3, 2, 3}},  // the copies collated
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1-%2 x%3").arg(c.first).arg(c.last).arg(c.copies).toStdString());
        QFile::remove(printed());
        messages.clear();
        print(*p, c.first, c.last, c.copies);
        EXPECT_EQ(messages, QStringList());
        EXPECT_TRUE(p->isVisible());
        ASSERT_TRUE(QFile::exists(printed())) << cups->log().toStdString();

        const std::vector<QSize> sizes = pageSizes(printed());
        ASSERT_EQ(sizes.size(), c.pages.size());
        for (size_t i = 0; i < c.pages.size(); ++i) {
            SCOPED_TRACE(i + 1);
            // The same text on the same paper; the turned page is turned
            // onto the sheet as a printer turns it.
            EXPECT_EQ(pdfText(printed(), int(i) + 1).simplified(), pdfText(report, c.pages[i]).simplified());
            EXPECT_EQ(paper(sizes[i]), paper(shown[c.pages[i] - 1]));
        }
        EXPECT_EQ(embeddedFonts(printed()), fonts);
        // The vector pages, not pictures of them.
        EXPECT_LE(QFileInfo(printed()).size(), 2 * QFileInfo(report).size());
        // The job's name is the report's title, its paper the pages' size.
        const QString job = cups->pageLog().trimmed().section(QLatin1Char('\n'), -1);
        EXPECT_TRUE(job.contains(QStringLiteral("見積書"))) << job.toStdString();
        EXPECT_TRUE(job.contains(QStringLiteral("iso_a4_210x297mm"))) << job.toStdString();
    }
}

TEST_F(CupsPrintTest, AJobThePrintServiceRefusesIsToldAndThePreviewStaysOpen)
{
    struct Case {
        const char *printer;
        QStringList change;  // the print service's command run after the preview opened
        const char *reason, *systemText;
    };
    const QString missing = cups->path(QStringLiteral("missing/out.pdf"));
    const Case cases[] = {
        {"Refusing", {"cupsreject", "-r", "トナー交換中", "Refusing"}, "プリンタが印刷を受け付けていません。",
         "server-error-not-accepting-jobs"},
        {"Removed", {"lpadmin", "-x", "Removed"}, "プリンタが見つかりません。", "client-error-not-found"},
        {"Stopped", {"cupsdisable", "-r", "紙詰まり", "Stopped"}, "プリンタが停止しているため、印刷を取り消しました。",
         "紙詰まり"},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.printer);
        SCOPED_TRACE(c.printer);
        ASSERT_EQ(cups->addPdfPrinter(name, cups->path(QStringLiteral("out/%1.pdf").arg(name))), QString());
        auto p = preview(name);
        ASSERT_EQ(p->PrinterName(), name);
        ASSERT_EQ(cups->run(c.change.first(), c.change.mid(1)), QString());
        messages.clear();
        print(*p, 1, 4, 1);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("プリンタ「%1」で印刷できませんでした。").arg(name)))
            << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QString::fromUtf8(c.reason))) << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QString::fromUtf8(c.systemText))) << messages[0].toStdString();
        EXPECT_FALSE(QFile::exists(cups->path(QStringLiteral("out/%1.pdf").arg(name))));

        // Still open: another printer is chosen and prints.
        EXPECT_TRUE(p->isVisible());
        EXPECT_TRUE(p->A_PRINT->isEnabled());
        TF_preview_vb::PrinterDialogAnswerer = [] { return QStringLiteral("PDF"); };
        p->A_PRINTERExecute();
        EXPECT_EQ(p->PrinterName(), QStringLiteral("PDF"));
        QFile::remove(printed());
        messages.clear();
        print(*p, 1, 4, 1);
        EXPECT_EQ(messages, QStringList());
        EXPECT_EQ(pageSizes(printed()).size(), 4u);
    }
}

TEST_F(CupsPrintTest, AJobThePrintServiceGivesUpIsTold)
{
    struct Case {
        const char *printer, *filter, *reason;
        QString device;
    };
    const Case cases[] = {
        // A filter that fails, a device that cannot be written: the print
        // service stops the job, which is then cancelled.
        {"Failing", "/bin/false", "印刷システムが印刷を中止しました。", cups->path(QStringLiteral("out/Failing.pdf"))},
        {"Unwritable", "-", "印刷システムが印刷を中止しました。",
         cups->path(QStringLiteral("missing/out.pdf"))},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.printer);
        SCOPED_TRACE(c.printer);
        ASSERT_EQ(cups->addPdfPrinter(name, c.device,
                                      {QStringLiteral("-o"), QStringLiteral("printer-error-policy=abort-job")},
                                      QString::fromLatin1(c.filter)),
                  QString());
        auto p = preview(name);
        messages.clear();
        print(*p, 1, 1, 1);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("プリンタ「%1」で印刷できませんでした。\n%2\n（")
                                               .arg(name, QString::fromUtf8(c.reason))))
            << messages[0].toStdString();
        EXPECT_TRUE(p->isVisible());
    }
}

TEST_F(CupsPrintTest, CancelInTheProgressWindowCancelsTheJob)
{
    auto p = preview(QStringLiteral("PDF"));
    QFile::remove(printed());
    // 中止 at once, as the progress window comes up.
    QTimer::singleShot(0, [] {
        if (F_progress)
            F_progress->B_ABORT->click();
    });
    print(*p, 1, 4, 1);
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(F_progress, nullptr);
    // A job that went on would be out well within this time.
    QThread::msleep(1500);
    EXPECT_FALSE(QFile::exists(printed()));
}

TEST(PrintSystem, MediaOfThePagesSize)
{
    struct Case {
        QSizeF points;
        const char *media;
    };
    const Case cases[] = {
        {{595, 842}, "iso_a4_210x297mm"},
        {{842, 595}, "iso_a4_210x297mm"},  // a turned page, the same paper
        {{841.89, 1190.55}, "iso_a3_297x420mm"},
        {{612, 792}, "na_letter_8.5x11in"},
        {{}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.media);
        EXPECT_EQ(print_system::MediaFor(c.points), QString::fromLatin1(c.media));
    }
}

}  // namespace
