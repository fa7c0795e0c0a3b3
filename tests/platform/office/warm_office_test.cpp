// The warm converter with a real LibreOffice: one listener serves book after
// book, a killed one is replaced, "中止" and the time limit stop it, and
// Stop() leaves no process and no work folder behind.
#include "platform/office/warm_office.h"
#include "platform/xlsx/xlsx.h"
#include "tests/support/qt_printers.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPdfDocument>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <csignal>
#include <optional>
#include <vector>

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// True once the process is gone (or a zombie left to init).
bool gone(qint64 pid)
{
    QElapsedTimer t;
    t.start();
    do {
        const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
        if (stat.isEmpty() || stat.contains(") Z "))
            return true;
        QThread::msleep(20);
    } while (t.elapsed() < 10000);
    return false;
}

class WarmOfficeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // the converter's work folder goes here; checked empty at the end
        tmp = new QTemporaryDir;
        oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp->path()));
    }
    static void TearDownTestSuite()
    {
        office::WarmOffice::Instance().Stop();
        qputenv("TMPDIR", oldTmp);
        delete tmp;
        tmp = nullptr;
    }
    void SetUp() override
    {
        if (!office::WarmOffice::Instance().Available() || QStandardPaths::findExecutable("pdftotext").isEmpty())
            GTEST_SKIP() << "LibreOffice, python3-uno or pdftotext is not installed";
        ASSERT_TRUE(dir.isValid());
    }
    QString book(const QString &name, const QString &text, double number)
    {
        const QString path = dir.filePath(name);
        xlsx::TXlsx b;
        b.NewBook(path);
        b.Pos(0, 0).PutStr(text);
        b.Pos(0, 1).PutDouble(number);
        b.Pos(0, 2).PutFunc(QStringLiteral("A2*2"), 1);  // stale cached result
        b.CloseBook();
        return path;
    }
    office::WarmOffice &warm() { return office::WarmOffice::Instance(); }

    static inline QTemporaryDir *tmp = nullptr;
    static inline QByteArray oldTmp;
    QTemporaryDir dir;
};

TEST_F(WarmOfficeTest, OneListenerConvertsBookAfterBook)
{
    const int starts = warm().Starts();
    const QString pdf = dir.filePath("見積 1.pdf");
    writeAll(pdf, "stale");
    ASSERT_TRUE(office::ConvertToPdf(book("a.xlsx", QStringLiteral("一冊目"), 21), pdf).ok());
    const qint64 listener = warm().ListenerPid();
    EXPECT_GT(listener, 0);
    QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("一冊目"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("42"))) << text.toStdString();  // recalculated on load

    ASSERT_TRUE(office::ConvertToPdf(book("b.xlsx", QStringLiteral("二冊目"), 50), pdf).ok());
    text = pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("二冊目"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("一冊目")));
    EXPECT_TRUE(text.contains(QStringLiteral("100"))) << text.toStdString();
    // the same listener served both, started at most once here
    EXPECT_EQ(warm().ListenerPid(), listener);
    EXPECT_LE(warm().Starts(), starts + 1);
    // nothing beside the books
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({"a.xlsx", "b.xlsx", "見積 1.pdf"}));
}

TEST_F(WarmOfficeTest, ProgressTellsTheStartTheReadingAndThePagesWritten)
{
    warm().Stop();
    using Stage = office::PdfProgress::Stage;
    std::vector<office::PdfProgress> told;
    office::PdfOptions options;
    options.progress = [&](const office::PdfProgress &p) { told.push_back(p); };
    // three sheets, a page each
    const QString path = dir.filePath("three.xlsx");
    {
        xlsx::TXlsx b;
        b.NewBook(path);
        for (int i = 1; i < 3; ++i)
            b.CopySheet(0, i, QString::number(i + 1));
        for (int i = 0; i < 3; ++i) {
            b.SetSheetNo(i);
            b.Pos(0, 0).PutStr(QStringLiteral("頁%1").arg(i + 1));
        }
        b.CloseBook();
    }
    const QString pdf = dir.filePath("three.pdf");
    ASSERT_TRUE(office::ConvertToPdf(path, pdf, options).ok());
    ASSERT_FALSE(told.empty());
    // LibreOffice's start first, then reading, then writing to the last page
    EXPECT_EQ(told.front().stage, Stage::Starting);
    auto last = [&](Stage stage) {
        const auto it = std::find_if(told.rbegin(), told.rend(), [&](const auto &p) { return p.stage == stage; });
        return it == told.rend() ? std::optional<office::PdfProgress>() : std::optional(*it);
    };
    ASSERT_TRUE(last(Stage::Reading));
    ASSERT_TRUE(last(Stage::Writing));
    EXPECT_EQ(last(Stage::Writing)->range, 3);
    EXPECT_EQ(last(Stage::Writing)->value, 3);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end(),
                               [](const auto &a, const auto &b) { return int(a.stage) < int(b.stage); }));

    // a listener already there: no start to tell
    told.clear();
    ASSERT_TRUE(office::ConvertToPdf(path, pdf, options).ok());
    ASSERT_FALSE(told.empty());
    EXPECT_NE(told.front().stage, Stage::Starting);
}

// The warm converter gives the sheets their print areas and titles after
// loading the book (faster than LibreOffice reading them from the file):
// the pages must be those of the book read as it stands, as the cold
// conversion reads it.
TEST_F(WarmOfficeTest, PrintAreasAndTitlesGivenAfterLoadingMakeTheSamePages)
{
    if (!office::WarmOffice::Instance().Available())
        GTEST_SKIP();
    const QString path = dir.filePath("areas.xlsx");
    {
        xlsx::TXlsx b;
        b.NewBook(path);
        b.CopySheet(0, 1, QStringLiteral("長い頁"));
        b.CopySheet(0, 2, QStringLiteral("It's"));
        // a page whose area leaves out what stands beside and below it
        b.SetSheetNo(0);
        b.Pos(0, 0).PutStr(QStringLiteral("範囲内"));
        b.Pos(5, 0).PutStr(QStringLiteral("右の外"));
        b.Pos(0, 9).PutStr(QStringLiteral("下の外"));
        b.SetPrintArea(QStringLiteral("A1:C5"));
        // a sheet of several pages repeating its two title rows
        b.SetSheetNo(1);
        b.Pos(0, 0).PutStr(QStringLiteral("見出し一"));
        b.Pos(0, 1).PutStr(QStringLiteral("見出し二"));
        for (int r = 2; r < 160; ++r)
            b.Pos(0, r).PutStr(QStringLiteral("行%1").arg(r + 1));
        b.SetPrintTitles(0, 1);
        b.SetPrintArea(QStringLiteral("A1:B160"));
        // a quoted sheet name with a quote in it
        b.SetSheetNo(2);
        b.Pos(1, 1).PutStr(QStringLiteral("引用"));
        b.Pos(7, 7).PutStr(QStringLiteral("外"));
        b.SetPrintArea(QStringLiteral("B2:C3"));
        b.CloseBook();
    }
    const QString warmPdf = dir.filePath("warm.pdf"), coldPdf = dir.filePath("cold.pdf");
    ASSERT_TRUE(office::ConvertToPdf(path, warmPdf).ok());
    office::PdfOptions cold;
    cold.warm = false;
    ASSERT_TRUE(office::ConvertToPdf(path, coldPdf, cold).ok());
    const QString warmText = pdfText(warmPdf), coldText = pdfText(coldPdf);
    EXPECT_EQ(warmText, coldText);
    EXPECT_GT(warmText.count(QStringLiteral("見出し一")), 1) << warmText.toStdString();
    EXPECT_TRUE(warmText.contains(QStringLiteral("範囲内")));
    EXPECT_TRUE(warmText.contains(QStringLiteral("引用")));
    QStringList lines;
    for (const QString &line : warmText.split(QLatin1Char('\n')))
        lines << line.trimmed();
    for (const QString &outside : {QStringLiteral("右の外"), QStringLiteral("下の外"), QStringLiteral("外")})
        EXPECT_FALSE(lines.contains(outside)) << outside.toStdString();
    // the pages themselves, drawn
    QPdfDocument w, c;
    ASSERT_EQ(w.load(warmPdf), QPdfDocument::Error::None);
    ASSERT_EQ(c.load(coldPdf), QPdfDocument::Error::None);
    ASSERT_EQ(w.pageCount(), c.pageCount());
    for (int i = 0; i < w.pageCount(); ++i)
        EXPECT_EQ(w.render(i, QSize(300, 420)), c.render(i, QSize(300, 420))) << "page " << i + 1;
}

TEST_F(WarmOfficeTest, KilledListenerIsReplaced)
{
    const QString pdf = dir.filePath("out.pdf");
    ASSERT_TRUE(office::ConvertToPdf(book("a.xlsx", QStringLiteral("前"), 1), pdf).ok());
    const qint64 listener = warm().ListenerPid();
    ASSERT_GT(listener, 0);
    const int starts = warm().Starts();
    ::kill(-pid_t(listener), SIGKILL);
    ASSERT_TRUE(gone(listener));

    writeAll(pdf, "stale");
    const office::PdfResult r = office::ConvertToPdf(book("b.xlsx", QStringLiteral("後"), 2), pdf);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("後")));
    EXPECT_EQ(warm().Starts(), starts + 1);
    EXPECT_NE(warm().ListenerPid(), listener);
    EXPECT_GT(warm().ListenerPid(), 0);
}

TEST_F(WarmOfficeTest, StopAndTimeLimitEndTheListenerAndKeepTheOldPdf)
{
    const QString source = book("a.xlsx", QStringLiteral("中止"), 1);
    const QString pdf = dir.filePath("out.pdf");
    ASSERT_TRUE(office::ConvertToPdf(source, pdf).ok());  // listening

    std::atomic<bool> cancel(true);
    office::PdfOptions stopped;
    stopped.cancel = &cancel;
    office::PdfOptions hurried;
    hurried.timeoutMs = 1;
    const struct {
        const char *name;
        office::PdfOptions options;
        office::PdfResult::Status status;
    } cases[] = {
        {"中止", stopped, office::PdfResult::Status::Cancelled},
        {"time limit", hurried, office::PdfResult::Status::TimedOut},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // a listener for the case, then the stopped job ends it
        ASSERT_TRUE(office::ConvertToPdf(source, pdf).ok());
        const qint64 listener = warm().ListenerPid();
        writeAll(pdf, "old");
        const office::PdfResult r = office::ConvertToPdf(source, pdf, c.options);
        EXPECT_EQ(r.status, c.status) << r.error.toStdString();
        EXPECT_EQ(readAll(pdf), QByteArray("old"));
        EXPECT_TRUE(gone(listener));
        EXPECT_EQ(warm().ListenerPid(), 0);
    }
}

TEST_F(WarmOfficeTest, StopLeavesNoProcessAndNoFolder)
{
    const QString pdf = dir.filePath("out.pdf");
    ASSERT_TRUE(office::ConvertToPdf(book("a.xlsx", QStringLiteral("終了"), 1), pdf).ok());
    const qint64 listener = warm().ListenerPid();
    ASSERT_GT(listener, 0);
    warm().Stop();
    EXPECT_TRUE(gone(listener));
    EXPECT_EQ(warm().ListenerPid(), 0);
    // the work folder with the profile and its lock went with it
    EXPECT_EQ(QDir(tmp->path()).entryList({QStringLiteral("qv-*")}, QDir::AllEntries | QDir::Hidden), QStringList());

    // started again on demand, and in the background
    warm().Start();
    ASSERT_TRUE(office::ConvertToPdf(book("b.xlsx", QStringLiteral("再開"), 1), pdf).ok());
    EXPECT_TRUE(pdfText(pdf).contains(QStringLiteral("再開")));
    EXPECT_NE(warm().ListenerPid(), listener);
}

// Processes whose command line names `text`.
QList<qint64> processesNaming(const QString &text)
{
    QList<qint64> found;
    const QByteArray wanted = QFile::encodeName(text);
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || pid == QCoreApplication::applicationPid())
            continue;
        const QByteArray stat = readAll(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.isEmpty() && !stat.contains(") Z ") &&
            readAll(QStringLiteral("/proc/%1/cmdline").arg(pid)).contains(wanted))
            found << pid;
    }
    return found;
}

TEST_F(WarmOfficeTest, StopWhileTheListenerStartsEndsItAndItsHelper)
{
    // the program quits while LibreOffice is still starting in the background
    warm().Stop();
    const int starts = warm().Starts();
    warm().Start();
    EXPECT_EQ(warm().Starts(), starts + 1);
    QElapsedTimer t;
    t.start();
    bool office = false;
    while (!office && t.elapsed() < 30000) {
        for (qint64 pid : processesNaming(tmp->path()))
            office = office || readAll(QStringLiteral("/proc/%1/cmdline").arg(pid)).contains("--accept=pipe");
        if (!office)
            QThread::msleep(20);
    }
    ASSERT_TRUE(office) << "LibreOffice did not start";
    warm().Stop();
    for (qint64 pid : processesNaming(tmp->path()))
        EXPECT_TRUE(gone(pid)) << pid;
    EXPECT_EQ(warm().ListenerPid(), 0);
    EXPECT_EQ(QDir(tmp->path()).entryList({QStringLiteral("qv-*")}, QDir::AllEntries | QDir::Hidden), QStringList());
}

}  // namespace

// A forced end of the program: the listener's group and the helper go, with
// the work folder, whether the converter is idle or a conversion on another
// thread holds it.
TEST_F(WarmOfficeTest, EndNowEndsTheListenerIdleOrInTheMiddleOfAConversion)
{
    for (const bool converting : {false, true}) {
        SCOPED_TRACE(converting);
        const QString pdf = dir.filePath("out.pdf");
        ASSERT_TRUE(office::ConvertToPdf(book("a.xlsx", QStringLiteral("終了"), 1), pdf).ok());
        const qint64 listener = warm().ListenerPid();
        ASSERT_GT(listener, 0);
        const QString second = book("b.xlsx", QStringLiteral("途中"), 2);
        std::atomic<bool> inside{false}, release{false};
        std::future<std::optional<office::PdfResult>> job;
        if (converting) {
            office::PdfOptions o;
            o.progress = [&](const office::PdfProgress &) {
                inside = true;
                while (!release)
                    QThread::msleep(5);
            };
            job = std::async(std::launch::async, [&, o] { return warm().Convert(second, dir.filePath("b.pdf"), o); });
            QElapsedTimer t;
            t.start();
            while (!inside && t.elapsed() < 30000)
                QThread::msleep(5);
            ASSERT_TRUE(inside);
        }
        warm().EndNow();
        EXPECT_TRUE(gone(listener));
        release = true;
        if (converting) {
            const std::optional<office::PdfResult> r = job.get();
            EXPECT_FALSE(r && r->ok());
        }
        EXPECT_EQ(warm().ListenerPid(), 0);
        EXPECT_EQ(QDir(tmp->path()).entryList({QStringLiteral("qv-*")}, QDir::AllEntries | QDir::Hidden), QStringList());
        warm().Stop();  // the next case may start one again
    }
}
