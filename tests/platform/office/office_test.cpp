/*
 * Tests the conversion of workbooks to PDF through an external LibreOffice, and the handing of
 * files to the desktop. Most conversion tests put a small shell script in the program's place,
 * which lets them record its arguments, make it fail, hang or be slow, and then check the status,
 * the error text and the PDF left behind. Two tests run the real program and read the PDF back
 * with pdftotext; they are skipped when either tool is absent. The fixture redirects TMPDIR to an
 * empty folder before each test, so whatever a conversion leaves behind shows up there.
 */
#include "platform/office/office.h"
#include "platform/xlsx/xlsx.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>
#include <zip.h>

#include <csignal>
#include <limits>

#include <sys/stat.h>

namespace {

// A missing or unreadable file gives the same empty result as an empty one; the wait for a process
// to vanish from /proc relies on that.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT here returns only from this helper, and the calling test carries on. An existing
// file is truncated, so tests can rewrite a script or a book in place.
void writeAll(const QString &path, const QByteArray &bytes, bool executable = false)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Closed before the script is ever started: Linux refuses to execute a file that is still open
    // for writing.
    f.close();
    if (executable)
        f.setPermissions(f.permissions() | QFile::ExeOwner);
}

// A one-sheet workbook as Excel writes it: A1 text, A2 a number and A3 a
// formula whose cached result is deliberately stale.
bool writeWorkbook(const QString &path)
{
    // The smallest set of parts that makes a workbook. A1 is an inline string, so no
    // shared-strings part is needed. A3 holds A2*2+1, which is 1234 × 2 + 1 = 2469, while its
    // cached value says 999; the figure in the PDF therefore tells whether formulas were
    // recalculated.
    const std::pair<const char *, const char *> parts[] = {
        {"[Content_Types].xml",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/></Types>)"},
        {"_rels/.rels",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties" Target="docProps/app.xml"/></Relationships>)"},
        {"docProps/app.xml",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties"><Application>Microsoft Excel</Application><AppVersion>16.0300</AppVersion></Properties>)"},
        {"xl/workbook.xml",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="表紙" sheetId="1" r:id="rId1"/></sheets><calcPr calcId="191029"/></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/></Relationships>)"},
        {"xl/worksheets/sheet1.xml",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>見積書</t></is></c></row><row r="2"><c r="A2"><v>1234</v></c></row><row r="3"><c r="A3"><f>A2*2+1</f><v>999</v></c></row></sheetData></worksheet>)"},
    };
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    for (const auto &[name, text] : parts) {
        // The last argument 0 leaves the buffer with the caller, and libzip reads it only in
        // zip_close(). That works because the parts are string literals, which live as long as the
        // program.
        zip_source_t *src = zip_source_buffer(z, text, strlen(text), 0);
        if (!src || zip_file_add(z, name, src, ZIP_FL_ENC_UTF_8) < 0) {
            // A source belongs to the archive only once zip_file_add() has succeeded, so after a
            // failure it is freed here; the archive is then dropped without writing a file.
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
    }
    // The file is written at this point, so this result decides whether the workbook exists.
    return zip_close(z) == 0;
}

// Receives the URLs that QDesktopServices would otherwise give to the desktop. The slot is called
// by name through the meta-object system, hence Q_OBJECT here and the .moc include at the end of
// the namespace.
class UrlCatcher : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl &url) { urls.append(url); }

public:
    QList<QUrl> urls;
};

// Runs with TMPDIR pointing at a folder of its own, to see what is left there.
class OfficeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid() && tmp.isValid());
        oldTmp = qgetenv("TMPDIR");
        // Both folders were created as members before this runs, so dir does not end up inside tmp
        // and cannot appear among the leftovers.
        qputenv("TMPDIR", QFile::encodeName(tmp.path()));
    }
    void TearDown() override { qputenv("TMPDIR", oldTmp); }

    QStringList leftInTemp() const { return QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot); }

    // A stand-in for the office program; FAKE_MODE picks what it does.
    QString fakeProgram(const QByteArray &body)
    {
        // The blank in the name checks that the program path is passed on as a single word. Each
        // call overwrites the script of the call before, so a test has one fake at a time.
        const QString path = dir.filePath("fake soffice");
        writeAll(path, "#!/bin/sh\n" + body, true);
        return path;
    }

    // Holds the books, PDFs and fake programs of a test; tmp is kept for what the conversion
    // itself creates.
    QTemporaryDir dir;
    QTemporaryDir tmp;
    QByteArray oldTmp;
};

TEST_F(OfficeTest, ConvertsWorkbookWithFormulasRecalculated)
{
    const QString soffice = office::FindOfficeProgram();
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (soffice.isEmpty() || pdftotext.isEmpty())
        GTEST_SKIP() << "LibreOffice or pdftotext not installed";

    // The blanks and Japanese characters in the file and folder names are part of the test.
    const QString book = dir.filePath("見積 001.xlsx");
    ASSERT_TRUE(writeWorkbook(book));
    QDir(dir.path()).mkpath("出力 先");
    const QString pdf = dir.filePath("出力 先/見積書.pdf");
    // An older file already stands at the target, so the "%PDF-" check below also proves that it
    // was replaced.
    writeAll(pdf, "stale");

    // the cold path: a LibreOffice of its own, gone with its files
    office::PdfOptions cold;
    cold.warm = false;
    const office::PdfResult r = office::ConvertToPdf(book, pdf, cold);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_TRUE(r.error.isEmpty());
    EXPECT_TRUE(readAll(pdf).startsWith("%PDF-"));

    QProcess text;
    text.start(pdftotext, {"-enc", "UTF-8", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString shown = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(shown.contains(QString::fromUtf8("見積書"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains("1234")) << shown.toStdString();
    // 2469 appears only if A3 was recalculated; 999 would be its stale cached value.
    EXPECT_TRUE(shown.contains("2469")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("999")) << shown.toStdString();

    EXPECT_EQ(leftInTemp(), QStringList());
    // LibreOffice lock files begin with a dot, so without QDir::Hidden one would go unnoticed. The
    // PDF is in a subfolder and does not count here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"見積 001.xlsx"}));  // no lock file beside the book
}

TEST_F(OfficeTest, MissingProgramIsReported)
{
    const QString book = dir.filePath("a.xlsx");
    writeAll(book, "x");
    const QString pdf = dir.filePath("a.pdf");

    office::PdfOptions explicitPath;
    explicitPath.program = dir.filePath("no/soffice");
    const office::PdfResult r = office::ConvertToPdf(book, pdf, explicitPath);
    EXPECT_EQ(r.status, office::PdfResult::Status::ProgramMissing);
    EXPECT_TRUE(r.error.startsWith(QString::fromUtf8("LibreOffice が見つかりません。"))) << r.error.toStdString();

    const QByteArray oldPath = qgetenv("PATH");
    // With PATH reduced to a folder that holds no office program, the search made for default
    // options has nothing to find. The old value is put back right after the call, since the
    // environment is shared by the whole process.
    qputenv("PATH", QFile::encodeName(dir.path()));
    const office::PdfResult onPath = office::ConvertToPdf(book, pdf);
    qputenv("PATH", oldPath);
    EXPECT_EQ(onPath.status, office::PdfResult::Status::ProgramMissing);
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST_F(OfficeTest, ProgramGetsPrivateProfileAndPdfIsPublished)
{
    // Records its arguments and the profile it was given, then "converts".
    const QString log = dir.filePath("args.txt");
    const QString seenXcu = dir.filePath("seen.xcu");
    office::PdfOptions o;
    // The script takes its first argument as the profile URL and strips the prefix to get the
    // folder. It copies the settings file while running, because the profile is gone afterwards.
    // It then shifts to --outdir and writes book.pdf there, the name that follows from the input
    // copy book.xlsx. TMPDIR is appended last and without a newline, which makes it the last entry
    // when the log is split.
    o.program = fakeProgram(QStringLiteral(R"(
for a in "$@"; do printf '%s\n' "$a"; done > '%1'
prof="${1#-env:UserInstallation=file://}"
cp "$prof/user/registrymodifications.xcu" '%2'
while [ "$1" != "--outdir" ]; do shift; done
printf '%%PDF-1.4 fake' > "$2/book.pdf"
printf '%s' "$TMPDIR" >> '%1'
)").arg(log, seenXcu).toUtf8());
    const QString book = dir.filePath("in.xlsx");
    writeAll(book, "book");
    const QString pdf = dir.filePath("out.pdf");

    const office::PdfResult r = office::ConvertToPdf(book, pdf, o);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_EQ(readAll(pdf), QByteArray("%PDF-1.4 fake"));
    // A new PDF in the user's folder takes the user's normal mode.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(pdf).constData(), &st), 0);
    // The umask can be read only by replacing it, hence the two calls above. With a mask of 022
    // the expected mode is 0644; a PDF that kept the tighter mode of a private temporary file
    // would fail.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

    const QStringList args = QString::fromUtf8(readAll(log)).split('\n');
    ASSERT_GE(args.size(), 5);
    EXPECT_TRUE(args[0].startsWith("-env:UserInstallation=file://" + tmp.path() + "/")) << args[0].toStdString();
    EXPECT_TRUE(args.contains("--headless"));
    // The order from here on is fixed: --convert-to, pdf, --outdir, the folder, the input file.
    // The fake programs count on the folder following --outdir.
    const qsizetype conv = args.indexOf("--convert-to");
    ASSERT_GE(conv, 0);
    EXPECT_EQ(args[conv + 1], "pdf");
    EXPECT_EQ(args[conv + 2], "--outdir");
    EXPECT_TRUE(args[conv + 4].endsWith("/book.xlsx"));  // a copy, not the user's file
    EXPECT_TRUE(args.last().startsWith(tmp.path() + "/"));  // the program's TMPDIR is private too

    const QByteArray xcu = readAll(seenXcu);
    // This profile setting makes LibreOffice recalculate xlsx formulas on loading; the real
    // conversion above depends on it for its 2469.
    EXPECT_TRUE(xcu.contains(R"(<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value>)"))
        << xcu.toStdString();
    EXPECT_EQ(leftInTemp(), QStringList());
}

TEST_F(OfficeTest, FailuresLeaveTheOldPdfAlone)
{
    const QString book = dir.filePath("in.xlsx");
    writeAll(book, "book");
    const QString pdf = dir.filePath("out.pdf");
    writeAll(pdf, "old");

    // Three ways to fail: an exit code with a message on stderr, success reported without any PDF,
    // and death by a signal. The second shows that exit code 0 is not enough, and that the
    // program's standard output reaches the error text as well.
    const struct {
        QByteArray body;
        office::PdfResult::Status status;
        const char *inError;
    } cases[] = {
        {"echo 'Error: source file could not be loaded' >&2\nexit 3\n", office::PdfResult::Status::Failed,
         "終了コード 3)。\nError: source file could not be loaded"},
        {"echo 'convert nothing'\nexit 0\n", office::PdfResult::Status::Failed, "convert nothing"},
        {"kill -9 $$\n", office::PdfResult::Status::Failed, "異常終了"},
    };
    for (const auto &c : cases) {
        office::PdfOptions o;
        o.program = fakeProgram(c.body);
        const office::PdfResult r = office::ConvertToPdf(book, pdf, o);
        EXPECT_EQ(r.status, c.status) << c.body.toStdString();
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.inError))) << r.error.toStdString();
        // The PDF from before must survive each failure untouched.
        EXPECT_EQ(readAll(pdf), QByteArray("old"));
    }

    office::PdfOptions o;
    o.program = fakeProgram("exit 0\n");
    // The program itself would run here; it is the missing workbook that gives BadInput.
    EXPECT_EQ(office::ConvertToPdf(dir.filePath("none.xlsx"), pdf, o).status,
              office::PdfResult::Status::BadInput);
    EXPECT_EQ(leftInTemp(), QStringList());
}

TEST_F(OfficeTest, TimeoutStopsProgramAndItsChildren)
{
    const QString pidFile = dir.filePath("child.pid");
    office::PdfOptions o;
    // The shell starts a background child, notes its process id and waits for it. Stopping the
    // shell alone would leave the sleep running, and that is what this test looks for.
    o.program = fakeProgram(QStringLiteral("sleep 60 &\necho $! > '%1'\nwait\n").arg(pidFile).toUtf8());
    o.timeoutMs = 1500;
    const QString book = dir.filePath("in.xlsx");
    writeAll(book, "book");
    const QString pdf = dir.filePath("out.pdf");

    QElapsedTimer t;
    t.start();
    const office::PdfResult r = office::ConvertToPdf(book, pdf, o);
    // Far below the 60 seconds of the sleep, so the call cannot have waited for the child to
    // finish, yet loose enough for a slow machine.
    EXPECT_LT(t.elapsed(), 20000);
    EXPECT_EQ(r.status, office::PdfResult::Status::TimedOut);
    EXPECT_TRUE(r.error.contains(QString::fromUtf8("1.5 秒以内に終わらなかった"))) << r.error.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_EQ(leftInTemp(), QStringList());

    // The background child went with the group (gone, or a zombie awaiting init).
    const pid_t child = pid_t(readAll(pidFile).trimmed().toLong());
    // Without a valid process id the check below would look at the wrong /proc entry and could
    // pass for no reason.
    ASSERT_GT(child, 0);
    // The kill is delivered at once; the process may take a moment to end.
    QByteArray stat;
    QElapsedTimer gone;
    gone.start();
    do {
        // The file reads as empty once the process is gone. In its text the state letter follows
        // the name in parentheses, so ") Z " marks a zombie.
        stat = readAll(QStringLiteral("/proc/%1/stat").arg(child));
        if (stat.isEmpty() || stat.contains(") Z "))
            break;
        QThread::msleep(20);
    } while (gone.elapsed() < 5000);
    EXPECT_TRUE(stat.isEmpty() || stat.contains(") Z ")) << stat.toStdString();
}

TEST_F(OfficeTest, TimeLimitGrowsWithThePages)
{
    // The limit is the larger of timeoutMs and pages × perPageMs: 42 × 1000 = 42,000 stays under
    // the floor of 120,000, while 466 × 1000 = 466,000 exceeds it. A zero rate or a negative page
    // count falls back to the floor. 3,000,000 × 1000 does not fit in an int and is capped at its
    // maximum instead of wrapping to a negative limit.
    const struct {
        int timeoutMs, pages, perPageMs, limit;
    } cases[] = {
        {120000, 0, 1000, 120000},    // pages unknown: the set limit
        {120000, 42, 1000, 120000},   // a short book: the set limit is the floor
        {120000, 466, 1000, 466000},  // a long list: a second a page
        {120000, 466, 0, 120000},
        {120000, -5, 1000, 120000},
        {120000, 3000000, 1000, std::numeric_limits<int>::max()},
    };
    for (const auto &c : cases) {
        office::PdfOptions o;
        o.timeoutMs = c.timeoutMs;
        o.pages = c.pages;
        o.perPageMs = c.perPageMs;
        EXPECT_EQ(office::TimeLimitMs(o), c.limit) << c.pages << " pages";
    }

    // A conversion slower than the floor finishes when its pages allow it,
    // and times out (a failure, never a PDF) when they do not.
    const QString book = dir.filePath("in.xlsx");
    writeAll(book, "book");
    const QString pdf = dir.filePath("out.pdf");
    office::PdfOptions o;
    o.program = fakeProgram(R"(
sleep 1
while [ "$1" != "--outdir" ]; do shift; done
printf '%%PDF-1.4 slow' > "$2/book.pdf"
)");
    // The fake needs about one second. With no page count the limit is 400 ms and it is stopped;
    // with the 4 pages set further down it is 4 × 2000 = 8000 ms, which is ample.
    o.timeoutMs = 400;
    o.perPageMs = 2000;
    const office::PdfResult timedOut = office::ConvertToPdf(book, pdf, o);
    EXPECT_EQ(timedOut.status, office::PdfResult::Status::TimedOut);
    EXPECT_TRUE(timedOut.error.contains(QString::fromUtf8("0.4 秒以内に終わらなかった"))) << timedOut.error.toStdString();
    EXPECT_FALSE(QFile::exists(pdf));

    o.pages = 4;
    const office::PdfResult done = office::ConvertToPdf(book, pdf, o);
    ASSERT_TRUE(done.ok()) << done.error.toStdString();
    EXPECT_EQ(readAll(pdf), QByteArray("%PDF-1.4 slow"));
}

TEST_F(OfficeTest, OpenWithDesktopHandsOverFileUrl)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    const QString file = dir.filePath("見積 1.pdf");
    writeAll(file, "x");
    EXPECT_TRUE(office::OpenWithDesktop(file));
    // A missing file and an empty path are refused before any URL is sent, which is why the
    // catcher ends up with exactly one.
    EXPECT_FALSE(office::OpenWithDesktop(dir.filePath("none.pdf")));
    EXPECT_FALSE(office::OpenWithDesktop(QString()));
    // The handler is registered for the whole process while catcher is a local object, so it must
    // be removed before the test returns.
    QDesktopServices::unsetUrlHandler("file");
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(file));
}

}  // namespace

#include "office_test.moc"


// A workbook written by the program's own writer comes out of LibreOffice as a
// PDF that shows what was written, formulas with their figures.
TEST(OfficeWithWorkbookWriter, WrittenBookConvertsToPdfWithItsValues)
{
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (office::FindOfficeProgram().isEmpty() || pdftotext.isEmpty())
        GTEST_SKIP() << "LibreOffice or pdftotext not installed";
    QTemporaryDir dir;
    const QString book = dir.filePath("book.xlsx");
    {
        // The book is closed and the writer destroyed at the end of this block, before LibreOffice
        // is given the file.
        xlsx::TXlsx x;
        x.NewBook(book);
        x.Pos(0, 0).PutStr(QString::fromUtf8("御見積書"));
        x.Pos(0, 1).PutStr(QString::fromUtf8("工事名：外壁塗装"));
        x.Pos(1, 2).PutDouble(125000);
        x.Pos(1, 3).PutDouble(0.1);
        // Pos() takes column then row, both from zero, so Pos(1, 2) is B3 and Pos(1, 3) is B4. The
        // formula gives 125000 × 0.1 = 12500 in B5, and the next one 125000 + 12500 = 137500. One
        // is written without the leading "=" and one with it, as both forms are accepted.
        x.Pos(1, 4).PutFunc(QStringLiteral("B3*B4"), 12500);
        x.Pos(1, 5).PutFunc(QStringLiteral("=B3+B5"), 137500);
        x.CloseBook();
    }
    const QString pdf = dir.filePath("book.pdf");
    // Uses the default options, where the fixture's real conversion switches warm off.
    const office::PdfResult r = office::ConvertToPdf(book, pdf);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    QProcess text;
    text.start(pdftotext, {"-enc", "UTF-8", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(60000));
    const QString shown = QString::fromUtf8(text.readAllStandardOutput());
    for (const char *expected : {"御見積書", "工事名：外壁塗装", "125000", "12500", "137500"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(expected))) << expected << "\n" << shown.toStdString();
}
