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
#include <QMainWindow>
#include <QTest>
#include <QToolButton>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>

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
        // Told at the hand-over, or after it naming the document too.
        EXPECT_TRUE(messages[0].contains(QStringLiteral("プリンタ「%1」で印刷できませんでした。\n%2\n（")
                                               .arg(name, QString::fromUtf8(c.reason))))
            << messages[0].toStdString();
        EXPECT_TRUE(p->isVisible());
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
    p.reset();
    QFile::remove(cups->path(QStringLiteral("conf/lpoptions")));
}

// A print service that takes the connection and never answers: a socket
// that listens and accepts nobody.
class SilentService {
public:
    SilentService()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr *>(&addr), len) == 0 && ::listen(fd_, 16) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
            server_ = QStringLiteral("127.0.0.1:%1").arg(ntohs(addr.sin_port));
    }
    ~SilentService()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    QString server() const { return server_; }

private:
    int fd_ = -1;
    QString server_;
};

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
        p->A_PRINTERExecute();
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
        EXPECT_TRUE(p->isVisible());
        // A preview opened now says the service cannot be reached, not
        // that no printer is set.
        auto again = preview(QStringLiteral("Slow"));
        EXPECT_FALSE(again->A_PRINT->isEnabled());
        EXPECT_TRUE(again->SB_PRINTER->text().startsWith(u"印刷システムに接続できません。"))
            << again->SB_PRINTER->text().toStdString();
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
