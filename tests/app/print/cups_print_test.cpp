// Printing from the preview on a real print service (a private cupsd with a
// PDF printer): the printed file holds the preview's pages, text, fonts and
// paper in the chosen range and copies; a job the print service refuses or
// stops is told with the printer's name and the service's reason, and the
// preview stays open for another printer.
#include "app/frame/stop_request.h"
#include "app/print/preview_vb.h"
#include "app/settings/main_settings.h"
#include "platform/os/registry.h"
#include "platform/print/print_system.h"
#include "platform/ui/message_box.h"
#include "platform/ui/progress_window.h"
#include "tests/app/print/pdf_fixture.h"
#include "tests/app/print/private_cups.h"
#include "tests/support/asking_window.h"
#include "tests/support/qt_printers.h"

#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QCloseEvent>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QEventLoop>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <set>
#include <thread>

namespace {

using cups_test::PrivateCups;
using cups_test::SilentService;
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
        TF_preview_vb::StopFollowing();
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
        // The window is up before the service is asked for its printers.
        EXPECT_TRUE(p->LookingUpPrinters());
        EXPECT_FALSE(p->A_PRINT->isEnabled());
        waitForLook(*p);
        return p;
    }
    static void waitForLook(const TF_preview_vb &p)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !p.LookingUpPrinters(); }, 20000));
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
        waitForFollows();
    }

    static void waitForFollows() { cups_test::WaitForFollowedJobs(); }

    QString printed() const { return cups->path(QStringLiteral("out/PDF.pdf")); }

    static inline std::unique_ptr<PrivateCups> cups;
    static inline QString why;
    QTemporaryDir dir;
    QString report;
    QStringList messages;
    QString savedPrinter;
};

// The jobs of `printer` the print service still holds or works on.
std::vector<std::pair<int, ipp_jstate_t>> activeJobs(const QString &printer)
{
    std::vector<std::pair<int, ipp_jstate_t>> found;
    cups_job_t *jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, printer.toUtf8().constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    for (int i = 0; i < n; ++i)
        found.emplace_back(jobs[i].id, jobs[i].state);
    cupsFreeJobs(n, jobs);
    return found;
}

// The newest job of `printer`, whatever its state.
int lastJob(const QString &printer)
{
    cups_job_t *jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, printer.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    int id = 0;
    for (int i = 0; i < n; ++i)
        id = std::max(id, jobs[i].id);
    cupsFreeJobs(n, jobs);
    return id;
}

// The values of one attribute of a job as the print service keeps it.
QStringList jobAttribute(int jobId, const char *name)
{
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/jobs/%d", jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
    ipp_t *response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    QStringList values;
    if (ipp_attribute_t *a = ippFindAttribute(response, name, IPP_TAG_ZERO)) {
        for (int i = 0; i < ippGetCount(a); ++i) {
            const ipp_tag_t tag = ippGetValueTag(a);
            values << (tag == IPP_TAG_INTEGER || tag == IPP_TAG_ENUM ? QString::number(ippGetInteger(a, i))
                                                                     : QString::fromUtf8(ippGetString(a, i, nullptr)));
        }
    }
    ippDelete(response);
    return values;
}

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
        // service stops the job; it is told, and left to the queue.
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
        // Told at the hand-over, or after it naming the document too.
        EXPECT_TRUE(messages[0].contains(QStringLiteral("プリンタ「%1」で印刷できませんでした。\n%2\n（")
                                               .arg(name, QString::fromUtf8(c.reason))))
            << messages[0].toStdString();
        EXPECT_TRUE(p->isVisible());
        // Not cancelled by the program: stopped in the queue, as the service left it.
        EXPECT_EQ(jobAttribute(lastJob(name), "job-state"), QStringList{QString::number(IPP_JSTATE_STOPPED)});
    }
}

TEST_F(CupsPrintTest, CancelInTheProgressWindowCancelsTheJob)
{
    // The program's main window, away from the screen's middle.
    QMainWindow main;
    main.setGeometry(40, 60, 700, 420);
    main.show();
    auto p = preview(QStringLiteral("PDF"));
    QFile::remove(printed());
    // 中止 at once, as the progress window comes up over the main window.
    QPoint progressCentre;
    QTimer::singleShot(0, [&] {
        if (F_progress) {
            progressCentre = F_progress->frameGeometry().center();
            F_progress->B_ABORT->click();
        }
    });
    print(*p, 1, 4, 1);
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(F_progress, nullptr);
    EXPECT_LE((progressCentre - main.frameGeometry().center()).manhattanLength(), 4)
        << progressCentre.x() << "," << progressCentre.y();
    // A job that went on would be out well within this time.
    QThread::msleep(1500);
    EXPECT_FALSE(QFile::exists(printed()));
}

bool waitForFile(const QString &path)
{
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(path) && t.elapsed() < 30000)
        QThread::msleep(50);
    QThread::msleep(200);  // written out
    return QFile::exists(path);
}

TEST_F(CupsPrintTest, AHeldJobStaysInTheQueueAndTheUserIsToldWhereItWaits)
{
    // A queue that holds every job until it is released at the printer.
    ASSERT_EQ(cups->addPdfPrinter(QStringLiteral("Held"), cups->path(QStringLiteral("out/Held.pdf")),
                                  {QStringLiteral("-o"), QStringLiteral("job-hold-until-default=indefinite")}),
              QString());
    auto p = preview(QStringLiteral("Held"));
    print(*p, 1, 4, 1);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(u"「見積書」はプリンタ「Held」の待ち行列で保留されています。\nプリンタで解除すると印刷されます。"))
        << messages[0].toStdString();
    EXPECT_TRUE(p->isVisible());
    // Not cancelled: it waits held, and prints once released.
    const auto jobs = activeJobs(QStringLiteral("Held"));
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].second, IPP_JSTATE_HELD);
    ASSERT_EQ(cups->run(QStringLiteral("lp"), {QStringLiteral("-i"), QString::number(jobs[0].first),
                                               QStringLiteral("-H"), QStringLiteral("resume")}),
              QString());
    ASSERT_TRUE(waitForFile(cups->path(QStringLiteral("out/Held.pdf")))) << cups->log().toStdString();
    EXPECT_EQ(pageSizes(cups->path(QStringLiteral("out/Held.pdf"))).size(), 4u);
}

// 印刷 with every page once.
void printAll(TF_preview_vb &p)
{
    TF_preview_vb::PrintoutAnswerer = [](TF_printout &d) {
        d.RB_ALL->setChecked(true);
        d.E_BUSU->setText(QStringLiteral("1"));
        d.B_OKClick();
    };
    p.A_PRINTExecute();
}

TEST_F(CupsPrintTest, AJobOnAStoppedPrinterStaysUntilItIsResumedAndTheUserIsToldWhy)
{
    struct Case {
        const char *printer;
        bool slow;                 // its jobs wait until the test lets them go
        QStringList before;        // run before printing
        QStringList after;         // run once the job is in the queue
        const char *reason;        // the printer's own words in the message
        bool deviceError = false;  // its device fails until it is mended
    };
    const Case cases[] = {
        // Paused by an administrator before the print.
        {"PausedBefore", false, {"cupsdisable", "-r", "用紙補給中", "PausedBefore"}, {}, "用紙補給中"},
        // Paused while the program's job waits behind another.
        // (the service keeps the reason "paused" as the printer's own).
        {"PausedBehind", true, {}, {"cupsdisable", "-r", "紙詰まり", "PausedBehind"}, "paused"},
        // Stopped by the service's own error policy after a device error.
        {"ErrorStops", false, {}, {}, "給紙できません", true},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.printer);
        SCOPED_TRACE(c.printer);
        const QString out = cups->path(QStringLiteral("%1/%2.pdf").arg(QLatin1String(c.deviceError ? "dev" : "out"), name));
        ASSERT_EQ(c.slow          ? cups->addSlowPrinter(name, out)
                  : c.deviceError ? cups->addBrokenPrinter(name)
                                  : cups->addPdfPrinter(name, out),
                  QString());
        if (c.slow) {  // the job ahead of the program's
            ASSERT_EQ(cups->run(QStringLiteral("lp"), {QStringLiteral("-d"), name, report}), QString());
        }
        if (!c.before.isEmpty()) {
            ASSERT_EQ(cups->run(c.before.first(), c.before.mid(1)), QString());
        }
        auto p = preview(name);
        messages.clear();
        printAll(*p);
        const int job = lastJob(name);
        ASSERT_GT(job, 0);
        if (!c.after.isEmpty()) {
            ASSERT_EQ(cups->run(c.after.first(), c.after.mid(1)), QString());
        }
        // Told once, with the printer's reason, that the job waits.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.isEmpty(); }, 15000));
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("「見積書」はプリンタ「%1」の待ち行列で待っています。\n"
                                                          "プリンタが停止しています。")
                                               .arg(name)))
            << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(QString::fromUtf8(c.reason))) << messages[0].toStdString();
        // Still in the queue, and followed on.
        QTest::qWait(300);
        const auto active = activeJobs(name);
        EXPECT_TRUE(std::any_of(active.begin(), active.end(), [&](const auto &j) { return j.first == job; }));
        EXPECT_EQ(TF_preview_vb::FollowedJobs(), 1);
        // Resumed, it prints; nothing more is told.
        if (c.slow)
            cups->letSlowPrinter(name, true);
        if (c.deviceError)
            cups->mendDevice(name);
        ASSERT_EQ(cups->run(QStringLiteral("cupsenable"), {name}), QString());
        waitForFollows();
        EXPECT_EQ(jobAttribute(job, "job-state"), QStringList{QString::number(IPP_JSTATE_COMPLETED)});
        EXPECT_EQ(messages.size(), 1) << messages.join(QStringLiteral(" / ")).toStdString();
    }
}

TEST_F(CupsPrintTest, WhatThePrinterDialogAndTheColourSettingSayReachesTheJob)
{
    // A queue that prints on both sides.
    const QString out = cups->path(QStringLiteral("out/Duplex.pdf"));
    ASSERT_EQ(cups->addPdfPrinter(QStringLiteral("Duplex"), out, {}, QStringLiteral("-"), true), QString());
    auto p = preview(QStringLiteral("PDF"));
    const QString savedColour = settings::Current().PRINT_COLOR_MODE;

    // ［プリンタ］ answered with the keys and the mouse: the printer, then
    // long-edge double-sided.
    bool offeredPrint = true;
    QTimer::singleShot(0, [&] {
        auto *d = dynamic_cast<TF_printer_choice *>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !d->Looking(); }, 15000));
        offeredPrint = false;
        for (QPushButton *b : d->findChildren<QPushButton *>())
            offeredPrint = offeredPrint || b->text().contains(u"印刷");
        d->CB_PRINTER->setFocus();
        QTest::keyClicks(d->CB_PRINTER, QStringLiteral("Duplex"));
        d->CB_SIDES->setFocus();
        QTest::keyClick(d->CB_SIDES, Qt::Key_Down);
        QTest::keyClick(d->CB_SIDES, Qt::Key_Down);
        QTest::mouseClick(d->B_OK, Qt::LeftButton);
    });
    p->A_PRINTERExecute();
    EXPECT_FALSE(offeredPrint);
    ASSERT_EQ(p->PrinterName(), QStringLiteral("Duplex"));
    EXPECT_EQ(p->Sides(), QStringLiteral("two-sided-long-edge"));

    // Each colour setting read back from the job the queue keeps; the
    // choices of the dialog apply to every print that follows.
    struct Case {
        const char *setting;
        QStringList colour;  // empty: the printer's own (nothing asked)
    };
    const Case cases[] = {
        {"指定しない", {}},
        {"カラー", {"color"}},
        {"白黒", {"monochrome"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting);
        settings::Current().PRINT_COLOR_MODE = QString::fromUtf8(c.setting);
        QFile::remove(out);
        messages.clear();
        print(*p, 1, 4, 2);
        EXPECT_EQ(messages, QStringList());
        const int job = lastJob(QStringLiteral("Duplex"));
        EXPECT_EQ(jobAttribute(job, "sides"), QStringList{QStringLiteral("two-sided-long-edge")});
        EXPECT_EQ(jobAttribute(job, "copies"), QStringList{QStringLiteral("2")});
        const QStringList colour = jobAttribute(job, "print-color-mode");
        if (c.colour.isEmpty())
            EXPECT_FALSE(colour.contains(QStringLiteral("monochrome"))) << colour.join(',').toStdString();
        else
            EXPECT_EQ(colour, c.colour);
        EXPECT_EQ(pageSizes(out).size(), 8u);
    }
    settings::Current().PRINT_COLOR_MODE = savedColour;
}

TEST_F(CupsPrintTest, TheWindowsAnswerOnceTheJobIsHandedOverAndItsEndIsToldLater)
{
    struct Case {
        const char *printer;
        bool go;           // the printer prints, or its filter fails
        QStringList told;  // what the later message holds; empty: nothing told
    };
    const Case cases[] = {
        {"SlowOk", true, {}},
        {"SlowFails", false, {"「見積書」をプリンタ「SlowFails」で印刷できませんでした。", "印刷システムが印刷を中止しました。"}},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromLatin1(c.printer);
        SCOPED_TRACE(c.printer);
        const QString out = cups->path(QStringLiteral("out/%1.pdf").arg(name));
        ASSERT_EQ(cups->addSlowPrinter(name, out), QString());
        auto p = preview(name);
        messages.clear();
        TF_preview_vb::PrintoutAnswerer = [](TF_printout &d) {
            d.RB_ALL->setChecked(true);
            d.B_OKClick();
        };
        p->A_PRINTExecute();
        // Handed over while the printer still works on it: 印刷中 is gone,
        // the preview takes input, nothing is told yet.
        EXPECT_EQ(F_progress, nullptr);
        EXPECT_TRUE(p->isEnabled());
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_EQ(TF_preview_vb::FollowedJobs(), 1);
        EXPECT_EQ(messages, QStringList());
        EXPECT_TRUE(pageSizes(out).empty());
        // The preview answers the user's click.
        for (QToolButton *b : p->findChildren<QToolButton *>())
            if (b->defaultAction() == p->A_LAST)
                QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(p->CurrentPage(), 4);

        cups->letSlowPrinter(name, c.go);
        waitForFollows();
        EXPECT_EQ(TF_preview_vb::FollowedJobs(), 0);
        if (c.told.isEmpty()) {
            EXPECT_EQ(messages, QStringList());
            EXPECT_EQ(pageSizes(out).size(), 4u);
        } else {
            ASSERT_EQ(messages.size(), 1);
            for (const QString &part : c.told)
                EXPECT_TRUE(messages[0].contains(part)) << messages[0].toStdString();
        }
    }
}

TEST_F(CupsPrintTest, TheUsersOwnInstanceAndDefaultsApply)
{
    const QString out = cups->path(QStringLiteral("out/Mine.pdf"));
    ASSERT_EQ(cups->addPdfPrinter(QStringLiteral("Mine"), out), QString());
    // The user's default for the queue, and an instance of their own.
    ASSERT_EQ(cups->run(QStringLiteral("lpoptions"), {QStringLiteral("-p"), QStringLiteral("Mine"), QStringLiteral("-o"),
                                                      QStringLiteral("number-up=2")}),
              QString());
    ASSERT_EQ(cups->run(QStringLiteral("lpoptions"), {QStringLiteral("-p"), QStringLiteral("Mine/draft"),
                                                      QStringLiteral("-o"), QStringLiteral("number-up=4")}),
              QString());
    ASSERT_EQ(cups->run(QStringLiteral("lpoptions"), {QStringLiteral("-d"), QStringLiteral("Mine/draft")}), QString());
    struct Case {
        const char *printer;
        int first, last, copies;
        size_t sheets;
    };
    const Case cases[] = {
        {"Mine", 1, 4, 1, 2},        // two pages a sheet
        {"Mine/draft", 1, 4, 1, 1},  // four
        {"Mine/draft", 1, 4, 2, 2},  // the program's copies over the instance's
        {"Mine", 2, 3, 1, 1},        // and its range
    };
    // The user's default instance is the printer a preview opens with.
    auto p = preview(QString());
    EXPECT_EQ(p->PrinterName(), QStringLiteral("Mine/draft"));
    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2-%3 x%4").arg(QString::fromLatin1(c.printer)).arg(c.first).arg(c.last).arg(c.copies).toStdString());
        TF_preview_vb::PrinterDialogAnswerer = [&] { return QString::fromLatin1(c.printer); };
        p->A_PRINTERExecute();
        ASSERT_EQ(p->PrinterName(), QString::fromLatin1(c.printer));
        QFile::remove(out);
        messages.clear();
        print(*p, c.first, c.last, c.copies);
        EXPECT_EQ(messages, QStringList());
        ASSERT_TRUE(QFile::exists(out)) << cups->log().toStdString();
        EXPECT_EQ(pageSizes(out).size(), c.sheets);
    }
    // A tray in the user's paper default stays; the size is the pages'.
    ASSERT_EQ(cups->run(QStringLiteral("lpoptions"), {QStringLiteral("-p"), QStringLiteral("Mine"), QStringLiteral("-o"),
                                                      QStringLiteral("media=Letter,Upper")}),
              QString());
    TF_preview_vb::PrinterDialogAnswerer = [] { return QStringLiteral("Mine"); };
    p->A_PRINTERExecute();
    print(*p, 1, 1, 1);
    EXPECT_EQ(messages, QStringList());
    EXPECT_EQ(jobAttribute(lastJob(QStringLiteral("Mine")), "media"),
              (QStringList{QStringLiteral("iso_a4_210x297mm"), QStringLiteral("Upper")}));
    p.reset();
    QFile::remove(cups->path(QStringLiteral("conf/lpoptions")));
}

class CupsTroubleTest : public CupsPrintTest {
protected:
    void SetUp() override
    {
        CupsPrintTest::SetUp();
        savedTimeout = print_system::RequestTimeoutMsec.load();
        savedUnknown = print_system::UnknownAfterMsec.load();
        print_system::RequestTimeoutMsec = 1000;
        print_system::UnknownAfterMsec = 1000;
    }
    void TearDown() override
    {
        CupsPrintTest::TearDown();
        print_system::RequestTimeoutMsec = savedTimeout;
        print_system::UnknownAfterMsec = savedUnknown;
        if (cups)
            cups->use();
    }
    static void pointAt(const QString &server) { ::setenv("CUPS_SERVER", server.toUtf8().constData(), 1); }

    int savedTimeout = 0, savedUnknown = 0;
};

TEST_F(CupsTroubleTest, AServiceThatDoesNotAnswerIsToldAndCancelStaysLive)
{
    SilentService silent;
    ASSERT_FALSE(silent.server().isEmpty());

    // Opened while the service is silent: the preview opens and says so.
    pointAt(silent.server());
    {
        auto p = preview(QStringLiteral("PDF"));
        EXPECT_TRUE(p->isVisible());
        EXPECT_FALSE(p->A_PRINT->isEnabled());
        EXPECT_TRUE(p->SB_PRINTER->text().startsWith(u"印刷システムが応答しません。")) << p->SB_PRINTER->text().toStdString();
        // ［プリンタ］ says so too, rather than showing an empty list.
        bool asked = false;
        TF_preview_vb::PrinterDialogAnswerer = [&] {
            asked = true;
            return QStringLiteral("PDF");
        };
        messages.clear();
        // The dialog is up (its ｷｬﾝｾﾙ live) while the service is waited for.
        bool upWhileLooking = false;
        QTimer::singleShot(0, [&] {
            auto *d = dynamic_cast<TF_printer_choice *>(QApplication::activeModalWidget());
            upWhileLooking = d && d->isVisible() && d->Looking() && d->B_CANCEL->isEnabled();
        });
        p->A_PRINTERExecute();
        EXPECT_TRUE(upWhileLooking);
        EXPECT_FALSE(asked);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(u"印刷システムが応答しません。")) << messages[0].toStdString();
    }

    // Falling silent after the preview opened: printing says so, and 中止
    // ends the wait at once however long the service would be waited for.
    struct Case {
        bool cancel;
        int timeoutMsec;
        QStringList told;
    };
    const Case cases[] = {
        {false, 1000, {"プリンタ「PDF」で印刷できませんでした。\n印刷システムが応答しません。"}},
        {true, 600000, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cancel);
        cups->use();
        auto p = preview(QStringLiteral("PDF"));
        ASSERT_TRUE(p->A_PRINT->isEnabled());
        pointAt(silent.server());
        print_system::RequestTimeoutMsec = c.timeoutMsec;
        QFile::remove(printed());
        messages.clear();
        if (c.cancel)
            QTimer::singleShot(300, [] {
                if (F_progress)
                    QTest::mouseClick(F_progress->B_ABORT, Qt::LeftButton);
            });
        print(*p, 1, 4, 1);
        print_system::RequestTimeoutMsec = 1000;
        EXPECT_EQ(F_progress, nullptr);
        EXPECT_EQ(messages.size(), c.told.size());
        for (int i = 0; i < std::min<int>(messages.size(), c.told.size()); ++i)
            EXPECT_TRUE(messages[i].startsWith(c.told[i])) << messages[i].toStdString();
        EXPECT_TRUE(p->isVisible());
        EXPECT_FALSE(QFile::exists(printed()));
    }
}

TEST_F(CupsTroubleTest, AServiceThatStopsIsToldAsSuch)
{
    // A service of this test's own, stopped under the preview.
    struct Case {
        bool whileFollowed;  // stopped after the job was handed over
        QStringList told;
    };
    const Case cases[] = {
        {false, {"プリンタ「Slow」で印刷できませんでした。\n印刷システムに接続できません。"}},
        {true,
         {"「見積書」がプリンタ「Slow」で印刷されたかどうかわかりません。\n印刷システムに接続できません。",
          "もう一度印刷する前に、プリンタで印刷されたかどうかを確かめてください。"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.whileFollowed);
        PrivateCups own;
        ASSERT_EQ(own.start(), QString());
        ASSERT_EQ(own.addSlowPrinter(QStringLiteral("Slow"), own.path(QStringLiteral("out/Slow.pdf"))), QString());
        auto p = preview(QStringLiteral("Slow"));
        ASSERT_TRUE(p->A_PRINT->isEnabled());
        messages.clear();
        if (!c.whileFollowed) {
            own.stop();
            print(*p, 1, 4, 1);
        } else {
            TF_preview_vb::PrintoutAnswerer = [](TF_printout &d) {
                d.RB_ALL->setChecked(true);
                d.B_OKClick();
            };
            p->A_PRINTExecute();
            ASSERT_EQ(TF_preview_vb::FollowedJobs(), 1);
            own.stop();
            waitForFollows();
        }
        ASSERT_EQ(messages.size(), 1);
        for (const QString &part : c.told)
            EXPECT_TRUE(messages[0].contains(part)) << messages[0].toStdString();
        EXPECT_FALSE(messages[0].contains(u"印刷エラーが発生しました。"));
        // The system's reason is the connect's own: the socket went with the service.
        EXPECT_TRUE(messages[0].contains(
            QStringLiteral("（%1: %2）").arg(own.socket(), QString::fromLocal8Bit(std::strerror(ENOENT)))))
            << messages[0].toStdString();
        EXPECT_TRUE(p->isVisible());
        // A preview opened now says the service cannot be reached, not
        // that no printer is set.
        auto again = preview(QStringLiteral("Slow"));
        EXPECT_FALSE(again->A_PRINT->isEnabled());
        EXPECT_TRUE(again->SB_PRINTER->text().startsWith(u"印刷システムに接続できません。"))
            << again->SB_PRINTER->text().toStdString();
    }
}


TEST_F(CupsTroubleTest, AStopOrACloseWhileTheJobIsHandedOverEndsThePrint)
{
    SilentService silent;
    ASSERT_FALSE(silent.server().isEmpty());
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    enum class How { WindowManagerClose, StopSignal };
    for (How how : {How::WindowManagerClose, How::StopSignal}) {
        SCOPED_TRACE(int(how));
        QMainWindow main;
        main.show();
        AskingWindow editor;  // its close question is left unanswered: the user is away
        editor.show();
        stop::TStopRequest request(main);
        // The preview as a print job shows it: modal, freed when it closes.
        settings::Current().PR_NAME = QStringLiteral("PDF");
        QPointer<TF_preview_vb> p = new TF_preview_vb(&main);
        p->TITLE1 = QStringLiteral("見積書");
        ASSERT_TRUE(p->LoadPdf(report));
        p->setWindowModality(Qt::ApplicationModal);
        p->show();
        waitForLook(*p);
        ASSERT_TRUE(p->A_PRINT->isEnabled());
        // The service falls silent: the hand-over would wait for ever.
        pointAt(silent.server());
        print_system::RequestTimeoutMsec = 600000;

        QEventLoop away;
        int code = -1;
        stop::TStopRequest::GraceMs = 300;
        stop::TStopRequest::End = [&](int c) {
            code = c;
            away.quit();
        };
        messages.clear();
        MessageBox::setAnswerer([&](const MessageBox::Request &r) {
            messages << r.text;
            if (r.text == u"変更を保存しますか？")
                away.exec();
            return MessageBox::Result::Cancel;
        });
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!F_progress || !F_progress->isVisible())
                return;
            watch.stop();
            if (how == How::StopSignal)
                request.Request(SIGTERM);
            else
                F_progress->close();  // the close box of the desktop
        });
        watch.start();
        printAll(*p);
        print_system::RequestTimeoutMsec = 1000;
        EXPECT_EQ(F_progress, nullptr);
        EXPECT_EQ(TF_preview_vb::FollowedJobs(), 0);
        if (how == How::WindowManagerClose) {
            // The print stopped; the preview stays for another try.
            EXPECT_EQ(messages, QStringList());
            ASSERT_FALSE(p.isNull());
            EXPECT_TRUE(p->isVisible());
        } else {
            // Ended as a stop: every window asked in turn, the unanswered
            // question's window kept in its recovery copy.
            EXPECT_TRUE(QTest::qWaitFor([&] { return code != -1; }, 10000));
            EXPECT_EQ(code, 128 + SIGTERM);
            EXPECT_EQ(messages, QStringList{QStringLiteral("変更を保存しますか？")});
            EXPECT_TRUE(p.isNull() || !p->isVisible());
            const QStringList copies = stop::TakeLastRecoveryCopies();
            ASSERT_EQ(copies.size(), 1);
            EXPECT_TRUE(QFileInfo(copies[0]).fileName().startsWith(QStringLiteral("E-1_")));
        }
        stop::TStopRequest::End = {};
        stop::TStopRequest::GraceMs = 60000;
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            messages << r.text;
            return MessageBox::Result::Ok;
        });
        delete p.data();
        cups->use();
    }
}

TEST_F(CupsTroubleTest, WithoutTheEnvironmentTheMachinesOwnSetupDecidesWhetherAServiceIsExpected)
{
    // The workstation's own client configuration names the service; the
    // process is not pointed at it.
    PrivateCups own;
    ASSERT_EQ(own.start(), QString());
    ASSERT_EQ(own.addPdfPrinter(QStringLiteral("Own"), own.path(QStringLiteral("out/Own.pdf"))), QString());
    own.writeClientConf();
    ::unsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
    const QStringList savedSchedulers = print_system::SchedulerPaths;
    {
        auto p = preview(QStringLiteral("Own"));
        EXPECT_EQ(p->PrinterName(), QStringLiteral("Own"));
        EXPECT_TRUE(p->A_PRINT->isEnabled());
    }
    // The service stops: its socket goes with it.
    own.stop();
    ASSERT_FALSE(QFile::exists(own.socket()));
    struct Case {
        bool clientConf;
        QStringList schedulers;
        QString told;  // the status bar's text
    };
    const QString unreachable = print_system::ReachText(print_system::Reach::Unreachable);
    const Case cases[] = {
        {true, {}, unreachable},                        // named by the client configuration
        {false, savedSchedulers, unreachable},          // the scheduler is installed here
        {false, {}, TF_preview_vb::NoPrinterText},      // no print service on this machine
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.told.toStdString() + (c.clientConf ? " client.conf" : ""));
        if (!c.clientConf)
            QFile::remove(own.path(QStringLiteral("conf/client.conf")));
        print_system::SchedulerPaths = c.schedulers;
        if (!c.clientConf && c.schedulers.isEmpty() && cups_test::SocketAnswers(QStringLiteral("/run/cups/cups.sock")))
            continue;  // the machine's own service runs
        auto p = preview(QStringLiteral("Own"));
        EXPECT_FALSE(p->A_PRINT->isEnabled());
        EXPECT_TRUE(p->SB_PRINTER->text().startsWith(c.told)) << p->SB_PRINTER->text().toStdString();
    }
    print_system::SchedulerPaths = savedSchedulers;
}

TEST_F(CupsTroubleTest, AFollowedJobIsToldAsWhatHappened)
{
    // A service that keeps no job history: the job left the queue, and the
    // service answered throughout. A service that falls silent under a
    // followed job: not known, because it does not answer.
    enum class Then { NoHistory, FallsSilent };
    struct Case {
        Then then;
        QStringList told;
    };
    const Case cases[] = {
        {Then::NoHistory, {}},
        {Then::FallsSilent,
         {"「見積書」がプリンタ「Slow」で印刷されたかどうかわかりません。\n印刷システムが応答しません。"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.then));
        PrivateCups own;
        ASSERT_EQ(own.start(c.then != Then::NoHistory), QString());
        ASSERT_EQ(own.addSlowPrinter(QStringLiteral("Slow"), own.path(QStringLiteral("out/Slow.pdf"))), QString());
        auto p = preview(QStringLiteral("Slow"));
        messages.clear();
        printAll(*p);
        ASSERT_EQ(TF_preview_vb::FollowedJobs(), 1);
        const int job = lastJob(QStringLiteral("Slow"));
        switch (c.then) {
        case Then::NoHistory:
            own.letSlowPrinter(QStringLiteral("Slow"), true);
            break;
        case Then::FallsSilent:
            own.silence(true);
            break;
        }
        waitForFollows();
        ASSERT_EQ(messages.size(), c.told.size()) << messages.join(QStringLiteral(" / ")).toStdString();
        for (int i = 0; i < c.told.size(); ++i) {
            EXPECT_TRUE(messages[i].startsWith(c.told[i])) << messages[i].toStdString();
            // The reason in brackets names the service, not a stale errno.
            EXPECT_TRUE(messages[i].contains(QStringLiteral("（%1）").arg(own.socket()))) << messages[i].toStdString();
        }
        if (c.then == Then::NoHistory) {
            EXPECT_EQ(pageSizes(own.path(QStringLiteral("out/Slow.pdf"))).size(), 4u);
            EXPECT_EQ(jobAttribute(job, "job-state"), QStringList());  // no longer listed
        }
        own.stop();
        cups->use();
    }
}

TEST_F(CupsTroubleTest, NoMessageOpensWhileAJobIsHandedOver)
{
    // An earlier job's failure comes in as the next job is handed over (to
    // a service that does not answer): its message waits until the
    // hand-over ended.
    SilentService silent;
    const QString out = cups->path(QStringLiteral("out/Earlier.pdf"));
    ASSERT_EQ(cups->addSlowPrinter(QStringLiteral("Earlier"), out), QString());
    auto p = preview(QStringLiteral("Earlier"));
    printAll(*p);
    ASSERT_EQ(TF_preview_vb::FollowedJobs(), 1);
    cups->letSlowPrinter(QStringLiteral("Earlier"), false);
    // Its follow ends; what it found is not told before the window thread
    // takes its events again, which is inside the next hand-over.
    QElapsedTimer t;
    t.start();
    while (TF_preview_vb::FollowedJobs() > 0 && t.elapsed() < 30000)
        QThread::msleep(20);
    pointAt(silent.server());
    QList<bool> whileHandingOver;
    messages.clear();
    MessageBox::setAnswerer([&](const MessageBox::Request &r) {
        messages << r.text;
        whileHandingOver << TF_preview_vb::HandingOver();
        return MessageBox::Result::Ok;
    });
    printAll(*p);
    waitForFollows();
    ASSERT_EQ(messages.size(), 2) << messages.join(QStringLiteral(" / ")).toStdString();
    EXPECT_TRUE(messages[0].startsWith(u"プリンタ「Earlier」で印刷できませんでした。\n印刷システムが応答しません。"))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[1].startsWith(u"「見積書」をプリンタ「Earlier」で印刷できませんでした。")) << messages[1].toStdString();
    EXPECT_EQ(whileHandingOver, (QList<bool>{false, false}));
}

TEST_F(CupsTroubleTest, TheHandOversBoundCountsOnlyTheServicesSilence)
{
    // The service is silent for half a second while a window the user
    // leaves open for two holds up the progress window's thread: the job
    // is handed over all the same (the bound is one second).
    PrivateCups own;
    ASSERT_EQ(own.start(), QString());
    const QString out = own.path(QStringLiteral("out/Quiet.pdf"));
    ASSERT_EQ(own.addPdfPrinter(QStringLiteral("Quiet"), out), QString());
    auto p = preview(QStringLiteral("Quiet"));
    messages.clear();
    MessageBox::setAnswerer([&](const MessageBox::Request &r) {
        messages << r.text;
        QEventLoop away;
        QTimer::singleShot(2000, &away, &QEventLoop::quit);
        away.exec();
        return MessageBox::Result::Ok;
    });
    // Silent as the print begins; the window opens while it is waited for.
    own.silence(true);
    std::thread resume([&own] {
        QThread::msleep(500);
        own.silence(false);
    });
    QTimer::singleShot(100, [] { MessageBox::information(QStringLiteral("別の画面のお知らせ")); });
    printAll(*p);
    resume.join();
    waitForFollows();
    EXPECT_EQ(messages, QStringList{QStringLiteral("別の画面のお知らせ")});
    EXPECT_EQ(pageSizes(out).size(), 4u);
    own.stop();
}

TEST(PrintSystem, TheUsersMediaKeepsWhatItSaysBeyondThePaperSize)
{
    struct Case {
        const char *user, *merged;
    };
    const Case cases[] = {
        {"", "iso_a3_297x420mm"},
        {"A4", "iso_a3_297x420mm"},
        {"A4,Upper", "iso_a3_297x420mm,Upper"},
        {"Upper", "iso_a3_297x420mm,Upper"},
        {"iso_a4_210x297mm,tray-2,Photo", "iso_a3_297x420mm,tray-2,Photo"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user);
        EXPECT_EQ(print_system::MergedMedia(QString::fromLatin1(c.user), QStringLiteral("iso_a3_297x420mm")),
                  QString::fromLatin1(c.merged));
    }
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
