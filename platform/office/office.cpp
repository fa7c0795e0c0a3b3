/*
 * Turns workbooks into PDF files with LibreOffice and opens files with the desktop's own
 * application. A conversion goes to the warm instance first when the options allow it; if that
 * gives no result, a separate headless process does the work in a private temporary folder. The
 * finished PDF is then copied to its destination by way of a temporary file, so a failed
 * conversion leaves an earlier PDF there as it was. Failures come back as a status with a Japanese
 * message for the user. The time limit is settled once and shared by both attempts.
 */
#include "platform/office/office.h"
#include "platform/office/office_p.h"
#include "platform/office/warm_office.h"

#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#ifdef Q_OS_UNIX
#include <algorithm>
#include <limits>
#include <csignal>
#include <unistd.h>
#endif

namespace office {
namespace detail {

// Formulas recalculated whenever a workbook is loaded (0 = always), so the
// PDF never shows stale cached results.
const char kRegistry[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="OOXMLRecalcMode" oor:op="fuse"><value>0</value></prop></item>
<item oor:path="/org.openoffice.Office.Calc/Formula/Load"><prop oor:name="ODFRecalcMode" oor:op="fuse"><value>0</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="FirstRun" oor:op="fuse"><value>false</value></prop></item>
<item oor:path="/org.openoffice.Office.Common/Misc"><prop oor:name="ShowTipOfTheDay" oor:op="fuse"><value>false</value></prop></item>
</oor:items>
)";

PdfResult Fail(PdfResult::Status status, const QString &error)
{
    PdfResult r;
    r.status = status;
    r.error = error;
    return r;
}

bool WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Must run before the program starts on this profile, since the settings are read at startup. An
// existing settings file is overwritten.
bool WriteProfileSettings(const QString &profile)
{
    return QDir().mkpath(profile + QStringLiteral("/user"))
           && WriteFile(profile + QStringLiteral("/user/registrymodifications.xcu"), kRegistry);
}

// Writes a font configuration that includes the one in force (FONTCONFIG_FILE, else the system
// default) and adds aliases on top of it. The path is escaped because it lands inside XML. An
// empty result means the file could not be written; ConvertCold then leaves the environment's font
// setting alone.
QString WriteFontConfig(const QString &folder)
{
    QString system = qEnvironmentVariable("FONTCONFIG_FILE");
    if (system.isEmpty())
        system = QStringLiteral("/etc/fonts/fonts.conf");
    const QString text = QStringLiteral(
        "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
        "  <include ignore_missing=\"yes\">%1</include>\n"
        "  <alias binding=\"same\"><family>OCRB</family><prefer><family>OCR B</family></prefer></alias>\n"
        "  <alias binding=\"same\"><family>ＭＳ Ｐ明朝</family><prefer><family>IPAPMincho</family></prefer></alias>\n"
        "</fontconfig>\n")
                             .arg(system.toHtmlEscaped());
    const QString path = QDir(folder).filePath(QStringLiteral("fonts.conf"));
    return QDir().mkpath(folder) && WriteFile(path, text.toUtf8()) ? path : QString();
}

QString TimedOutText(int timeoutMs)
{
    // Dividing by 1000.0 keeps fractions: 2500 ms reads as 2.5 seconds.
    return QStringLiteral("PDF の作成が %1 秒以内に終わらなかったため、LibreOffice を停止しました。")
        .arg(timeoutMs / 1000.0);
}

QString CancelledText()
{
    return QStringLiteral("PDF の作成を中止しました。");
}

QString MissingProgramText()
{
    return QStringLiteral("LibreOffice が見つかりません。PDF を作成するには LibreOffice を"
                          "インストールしてください。");
}

// Joins error output and standard output, errors first. Reading drains the process's buffers, so a
// second call would not return the same text again.
QString programOutput(QProcess &p)
{
    QString text = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    if (!out.isEmpty())
        text = text.isEmpty() ? out : text + u'\n' + out;
    return text;
}

// Copies `from` beside `to` under a temporary name and renames it into place.
bool Publish(const QString &from, const QString &to, QString *why)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        *why = in.errorString();
        return false;
    }
    // A new file takes the user's normal mode (umask), one replaced keeps
    // its own; a private place is the caller's folder's business.
    QSaveFile out(to);
    if (!out.open(QIODevice::WriteOnly)) {
        *why = out.errorString();
        return false;
    }
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        // An empty chunk before the end of the file means a read error; treating it as failure
        // also keeps the loop from spinning.
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            *why = in.error() != QFile::NoError ? in.errorString() : out.errorString();
            out.cancelWriting();
            return false;
        }
    }
    // Only the commit replaces the target; until then a file already at that path stays intact.
    if (!out.commit()) {
        *why = out.errorString();
        return false;
    }
    return true;
}

}  // namespace detail

using namespace detail;

bool OpenWithDesktop(const QString &path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()));
}

// Returns an empty string when the opener succeeded or is still running after `waitMs`, otherwise
// a message for the user. The opener's own error text goes to `said` when given, else it is
// appended to the message. A local event loop runs while waiting, so other events of the calling
// thread are handled meanwhile.
QString OpenWithDesktopHandler(const QString &path, int waitMs, QString *said)
{
    if (said)
        said->clear();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return QStringLiteral("ファイル「%1」が見つかりません。").arg(path);
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(QUrl::fromLocalFile(info.absoluteFilePath()))
                   ? QString()
                   : QStringLiteral("このファイルを開くアプリケーションが見つかりません。");
    // The handler lives on after us when it is still opening the file.
    auto *p = new QProcess;
    p->setProgram(opener);
    p->setArguments({info.absoluteFilePath()});
    p->setStandardInputFile(QProcess::nullDevice());
    p->setStandardOutputFile(QProcess::nullDevice());
    QEventLoop loop;
    QObject::connect(p, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(p, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    p->start();
    // A start that fails at once may emit its error before the loop runs, and that quit would be
    // lost. Without this check the call would then sit out the whole `waitMs`.
    if (p->state() != QProcess::NotRunning)
        loop.exec();
    // From here the process object belongs to its finished signal, which deletes it; the other
    // path deletes it below.
    if (p->state() != QProcess::NotRunning) {
        // still at it: left to finish by itself
        QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
        return {};
    }
    QString why;
    if (p->error() == QProcess::FailedToStart)
        why = QStringLiteral("デスクトップのファイルを開くプログラムを起動できません (%1)。").arg(p->errorString());
    else if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0)
        why = QStringLiteral("このファイルを開くアプリケーションが見つかりません。");
    const QString own = QString::fromLocal8Bit(p->readAllStandardError()).trimmed();
    if (!why.isEmpty() && !own.isEmpty()) {
        if (said)
            *said = own;
        else
            why += u'\n' + own;
    }
    delete p;
    return why;
}

// A bare program name is looked up in PATH, while one with a slash or backslash must be an
// executable file. A program that was named but not found gives an empty string, without falling
// back to the default names.
QString FindOfficeProgram(const PdfOptions &options)
{
    if (!options.program.isEmpty()) {
        if (!options.program.contains(u'/') && !options.program.contains(u'\\'))
            return QStandardPaths::findExecutable(options.program);
        const QFileInfo info(options.program);
        return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
    }
    for (const QString &name : {QStringLiteral("soffice"), QStringLiteral("libreoffice")}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

// The larger of the fixed limit and the per-page allowance. With timeoutMs 60000 and perPageMs
// 500, 200 pages give 100000 ms, while 10 pages (5000) keep 60000. The product is taken in 64 bits
// and clamped to the int range, so large page counts cannot overflow.
int TimeLimitMs(const PdfOptions &options)
{
    const qint64 scaled = qint64(std::max(0, options.pages)) * std::max(0, options.perPageMs);
    return int(std::clamp<qint64>(std::max<qint64>(options.timeoutMs, scaled), 0, std::numeric_limits<int>::max()));
}

PdfResult ConvertToPdf(const QString &workbook, const QString &pdfOut, const PdfOptions &given)
{
    PdfOptions options = given;
    options.timeoutMs = TimeLimitMs(given);
    // ConvertCold applies TimeLimitMs again. If pages stayed set, a limit of 100000 ms cut to
    // 70000 by a slow warm attempt would be raised back to 100000.
    options.pages = 0;  // the limit is settled
    // A caller that names its own program bypasses the warm instance.
    if (options.warm && options.program.isEmpty()) {
        QElapsedTimer spent;
        spent.start();
        // Any result from the warm instance is final, even a failed or cancelled one; only an
        // empty optional leads to the cold start.
        if (std::optional<PdfResult> warm = WarmOffice::Instance().Convert(workbook, pdfOut, options))
            return *warm;
        // cold, within what is left of the time
        options.timeoutMs = int(std::max<qint64>(1000, options.timeoutMs - spent.elapsed()));
    }
    return ConvertCold(workbook, pdfOut, options);
}

// Blocks the calling thread until the program ends, is cancelled or runs out of time. The steps
// before the start return early, so a missing program or book costs no process.
PdfResult ConvertCold(const QString &workbook, const QString &pdfOut, const PdfOptions &given)
{
    using S = PdfResult::Status;
    PdfOptions options = given;
    options.timeoutMs = TimeLimitMs(given);
    const QString program = FindOfficeProgram(options);
    if (program.isEmpty())
        return Fail(S::ProgramMissing, MissingProgramText());
    if (options.progress)
        options.progress(PdfProgress{});

    const QFileInfo source(workbook);
    if (!source.isFile())
        return Fail(S::BadInput, QStringLiteral("ブック「%1」が見つかりません。").arg(workbook));

    // Profile, copy of the book, output and the program's own temporary
    // files all live in one private folder that goes away at the end.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/qv-pdf-XXXXXX"));
    const QDir dir(work.path());
    const QString profile = dir.filePath(QStringLiteral("profile"));
    const QString outDir = dir.filePath(QStringLiteral("out"));
    const QString tmpDir = dir.filePath(QStringLiteral("tmp"));
    // The copy keeps the book's extension: "report.ods" becomes "book.ods", and a name without one
    // becomes "book.xlsx".
    const QString suffix = source.suffix().isEmpty() ? QStringLiteral("xlsx") : source.suffix();
    // A plain name: the program names its output after the input and leaves
    // its lock file beside it, never beside the user's file.
    const QString input = dir.filePath(QStringLiteral("book.") + suffix);
    if (!work.isValid() || !dir.mkpath(QStringLiteral("profile/user")) || !dir.mkpath(QStringLiteral("out"))
        || !dir.mkpath(QStringLiteral("tmp"))
        || !WriteProfileSettings(profile)
        || !QFile::copy(workbook, input))
        return Fail(S::BadInput,
                    QStringLiteral("PDF 作成用の作業フォルダーを用意できません (%1)。").arg(work.path()));

    QProcess p;
    p.setProgram(program);
    // The private profile lets this process run independently of a LibreOffice the user already
    // has open.
    p.setArguments({
        QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(QUrl::FullyEncoded),
        QStringLiteral("--headless"),
        QStringLiteral("--invisible"),
        QStringLiteral("--nologo"),
        QStringLiteral("--nodefault"),
        QStringLiteral("--norestore"),
        QStringLiteral("--nolockcheck"),
        QStringLiteral("--convert-to"),
        QStringLiteral("pdf"),
        QStringLiteral("--outdir"),
        outDir,
        input,
    });
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmpDir);
    const QString fonts = WriteFontConfig(profile);
    if (!fonts.isEmpty())
        env.insert(QStringLiteral("FONTCONFIG_FILE"), fonts);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(work.path());
#ifdef Q_OS_UNIX
    // A group of its own, so that a timeout stops the launcher's children too.
    p.setChildProcessModifier([] { ::setpgid(0, 0); });
#endif
    p.start();
    if (!p.waitForStarted(30000)) {
        const QString why = p.errorString();
        p.kill();
        p.waitForFinished(5000);
        return Fail(S::StartFailed, QStringLiteral("LibreOffice を起動できません (%1)。").arg(why));
    }
    // Kept now because QProcess reports 0 once the process has ended. On Unix it is also the
    // group's number, as the child made itself group leader.
    const qint64 pid = p.processId();

    // The negative number signals the whole group; the plain kill covers systems without groups.
    // Waiting afterwards lets the process end before the temporary folder is removed.
    auto stop = [&] {
#ifdef Q_OS_UNIX
        if (pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
#endif
        p.kill();
        p.waitForFinished(10000);
    };
    QElapsedTimer clock;
    clock.start();
    bool finished = false;
    while (!finished) {
        const qint64 left = options.timeoutMs - clock.elapsed();
        if (left <= 0)
            break;
        // With a cancel flag the wait is cut into slices of at most 100 ms, so a cancellation is
        // noticed soon; with 250 ms left the waits are about 100, 100 and 50. Without one, a
        // single wait covers all the time left.
        finished = p.waitForFinished(options.cancel ? int(std::min<qint64>(left, 100)) : int(left));
        if (!finished && options.cancel && options.cancel->load()) {
            stop();
            return Fail(S::Cancelled, CancelledText());
        }
        // waitForFinished also returns false for a process that has already ended. Leaving the
        // loop here lets the exit code decide the outcome, not the time limit.
        if (!finished && p.state() == QProcess::NotRunning)
            break;
    }
    if (!finished && p.state() != QProcess::NotRunning) {
        stop();
        return Fail(S::TimedOut, TimedOutText(options.timeoutMs));
    }

    // The output is named after the input copy, so it is "book.pdf" whatever the user's file is
    // called.
    const QString pdf = QDir(outDir).filePath(QStringLiteral("book.pdf"));
    const QString output = programOutput(p);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString code = p.exitStatus() == QProcess::NormalExit ? QString::number(p.exitCode())
                                                                    : QStringLiteral("異常終了");
        return Fail(S::Failed, QStringLiteral("PDF を作成できませんでした (LibreOffice の終了コード %1)。\n%2")
                                   .arg(code, output)
                                   .trimmed());
    }
    // An exit code of 0 does not prove that a PDF was written, so a missing or empty file counts
    // as a failure too.
    if (!QFileInfo(pdf).isFile() || QFileInfo(pdf).size() == 0)
        return Fail(S::Failed,
                    QStringLiteral("PDF を作成できませんでした (LibreOffice が PDF を出力しませんでした)。\n%1")
                        .arg(output)
                        .trimmed());

    QString why;
    if (!Publish(pdf, pdfOut, &why))
        return Fail(S::WriteFailed, QStringLiteral("PDF ファイル「%1」を書き込めません。%2").arg(pdfOut, why));
    return {};
}

}  // namespace office
