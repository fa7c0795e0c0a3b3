#include "app/maintenance/gbak.h"

#include "platform/ui/file_prompt.h"
#include "platform/os/registry.h"
#include "platform/ui/message_box.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QVersionNumber>

#ifdef Q_OS_WIN
#include <windows.h>
#endif
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace gbak {

namespace {

const QString kPathKey = QStringLiteral("\\Path");
const QString kToolValue = QStringLiteral("GBAKPath");

#ifdef Q_OS_WIN
const QString kServerFolder = QStringLiteral("Firebird_3_0_3");

QString programFilesFolder(const char *variable)
{
    QString dir = QDir::fromNativeSeparators(qEnvironmentVariable(variable));
    while (dir.endsWith(u'/'))
        dir.chop(1);
    return dir;
}
#endif

QProcessEnvironment toolEnvironment(const fb::ConnectParams &account)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ISC_USER"), account.user);
    env.insert(QStringLiteral("ISC_PASSWORD"), account.password);
    return env;
}

}  // namespace

QString ReadToolSetting()
{
    os::Registry reg;
    if (!reg.OpenKey(kPathKey, false))
        return QString();
    return reg.ReadStr(kToolValue, QString());
}

void WriteToolSetting(const QString &path)
{
    os::Registry reg;
    if (reg.OpenKey(kPathKey, true)) {
        reg.WriteString(kToolValue, path);
        reg.CloseKey();
    }
    reg.Flush();
}

BackupToolPlaces BackupToolDefaults()
{
#ifdef Q_OS_WIN
    const QString tail = QStringLiteral("/TARNWICKS/") + kServerFolder + QStringLiteral("/gbak.exe");
    return {programFilesFolder("ProgramFiles(x86)") + tail, programFilesFolder("ProgramFiles") + tail};
#else
    return {QStringLiteral("/usr/bin/gbak"), QStringLiteral("/usr/bin/gbak")};
#endif
}

QString RestoreToolDefault()
{
#ifdef Q_OS_WIN
    // A program installed in a folder KESTREL6 beside the server's folder.
    QString dir = QDir::fromNativeSeparators(QCoreApplication::applicationDirPath()) + u'/';
    return dir.replace(QStringLiteral("KESTREL6/"), kServerFolder + QStringLiteral("/gbak.exe"));
#else
    return QStringLiteral("/usr/bin/gbak");
#endif
}

QString AskForTool(const QString &warning, QWidget *parent)
{
    MessageBox::warning(warning, parent);
    FilePrompt::Request req;
    req.kind = FilePrompt::Kind::Open;
    req.title = QStringLiteral("gbakユーティリティの指定");
#ifdef Q_OS_WIN
    req.filter = QStringLiteral("gbakファイル (gbak.exe)");
#else
    req.filter = QStringLiteral("gbakファイル (gbak)");
#endif
    const QString chosen = FilePrompt::ask(req, parent);
    if (chosen.isEmpty() || !QFile::exists(chosen))
        return QString();
    WriteToolSetting(chosen);
    return chosen;
}

QStringList BackupArguments(const QString &database, const QString &file)
{
    return {QStringLiteral("-b"), database, file};
}

QStringList RestoreArguments(const QString &file, const QString &database)
{
    return {QStringLiteral("-REP"), QStringLiteral("-p"), QStringLiteral("8192"), file, database};
}

void MakePrivate(const QString &file)
{
    if (QFileInfo::exists(file))
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString RunResult::message() const
{
    if (!started)
        return QStringLiteral("Exec Error ") + startError;
    return output.trimmed();
}

RunResult Run(const QString &program, const QStringList &arguments, const fb::ConnectParams &account)
{
    RunResult r;
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    p.setProcessEnvironment(toolEnvironment(account));
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
#ifdef Q_OS_WIN
    p.setCreateProcessArgumentsModifier([](QProcess::CreateProcessArguments *a) {
        a->flags |= CREATE_NO_WINDOW;
    });
#endif
#ifdef Q_OS_UNIX
    p.setChildProcessModifier([] { ::umask(077); });
#endif

    p.start();
    if (!p.waitForStarted(-1)) {  // returns as soon as the program runs or failed to
        r.startError = p.errorString();
        return r;
    }
    if (p.state() != QProcess::NotRunning) {
        QEventLoop loop;
        QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
        if (p.state() != QProcess::NotRunning)
            loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    r.started = true;
    r.crashed = p.exitStatus() == QProcess::CrashExit;
    r.exitCode = p.exitCode();
    r.output = QString::fromLocal8Bit(p.readAll());
    return r;
}

ShowMode ShowModeOf(const QString &autoBackUpDisplay)
{
    if (autoBackUpDisplay == QStringLiteral("非表示"))
        return ShowMode::Hidden;
    if (autoBackUpDisplay == QStringLiteral("表示"))
        return ShowMode::Shown;
    return ShowMode::Minimized;
}

std::optional<qint64> StartDetached(const QString &program, const QStringList &arguments,
                                    const fb::ConnectParams &account, ShowMode mode)
{
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    p.setProcessEnvironment(toolEnvironment(account));
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
#ifdef Q_OS_WIN
    p.setCreateProcessArgumentsModifier([mode](QProcess::CreateProcessArguments *a) {
        a->startupInfo->dwFlags |= STARTF_USESHOWWINDOW;
        a->startupInfo->wShowWindow = mode == ShowMode::Hidden  ? SW_HIDE
                                      : mode == ShowMode::Shown ? SW_SHOWNORMAL
                                                                : SW_SHOWMINNOACTIVE;
        a->flags |= CREATE_NEW_CONSOLE;
    });
#else
    Q_UNUSED(mode);  // the tool has no window here
#endif
    qint64 pid = 0;
#ifdef Q_OS_UNIX
    // A detached start takes no child modifier: the tool inherits this
    // process's mask, set for the moment of the start. Another thread
    // creating a file meanwhile gets a stricter mode, never a looser one.
    const mode_t mask = ::umask(077);
    const bool started = p.startDetached(&pid);
    ::umask(mask);
#else
    const bool started = p.startDetached(&pid);
#endif
    if (!started)
        return std::nullopt;
    return pid;
}

int NextSlot(int count, int max)
{
    return count < max ? count + 1 : 1;
}

QString DefaultBackupFileName(const QString &version, const QDate &date)
{
    return QStringLiteral("KESTREL6_") + version + u'_' + date.toString(QStringLiteral("yyyyMMdd")) +
           QStringLiteral(".GBK");
}

QString ProductVersionText()
{
    const QVersionNumber v = QVersionNumber::fromString(QCoreApplication::applicationVersion());
    return QStringLiteral("%1.%2.%3").arg(v.majorVersion()).arg(v.minorVersion()).arg(v.microVersion());
}

std::optional<int> CountAttachments(const fb::ConnectParams &params)
{
    try {
        fb::Connection c;
        c.connect(params);
        // System attachments (garbage collector, cache writer) are not users.
        fb::Statement q(c, QStringLiteral("SELECT COUNT(*) FROM MON$ATTACHMENTS WHERE MON$SYSTEM_FLAG = 0"));
        q.open();
        if (!q.fetch())
            return std::nullopt;
        const int n = q.asInt(0);
        q.close();
        c.disconnect();
        return n;
    } catch (const fb::Error &) {
        return std::nullopt;
    }
}

}  // namespace gbak
