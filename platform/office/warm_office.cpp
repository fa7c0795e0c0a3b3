#include "platform/office/warm_office.h"

#include "platform/office/office_p.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace office {

using detail::Fail;
using S = PdfResult::Status;

namespace {

const char kHelperName[] = "qv-office-helper.py";

// Debian's python3, which python3-uno serves; another one on PATH only when
// it is missing.
QString findPython()
{
    const QFileInfo debian(QStringLiteral("/usr/bin/python3"));
    if (debian.isFile() && debian.isExecutable())
        return debian.absoluteFilePath();
    return QStandardPaths::findExecutable(QStringLiteral("python3"));
}

enum class Wait { Line, Eof, TimedOut, Cancelled };

}  // namespace

QString FindOfficeHelper()
{
    QStringList places;
    if (QCoreApplication::instance()) {
        const QString dir = QCoreApplication::applicationDirPath();
        places << dir + u'/' + QLatin1String(kHelperName)
               << dir + QStringLiteral("/../share/quillmarkvela3/") + QLatin1String(kHelperName);
    }
#ifdef QV_OFFICE_HELPER
    places << QStringLiteral(QV_OFFICE_HELPER);
#endif
    for (const QString &p : places)
        if (QFileInfo(p).isFile())
            return QFileInfo(p).absoluteFilePath();
    return {};
}

struct WarmOffice::Private {
    std::mutex m;  // one conversion at a time; guards what follows
    int fd = -1;   // the helper's stdin and stdout
    pid_t helper = 0;
    std::atomic<pid_t> helperPid{0};  // `helper`, for a forced end without the lock
    std::atomic<bool> ending{false};  // a forced end: nothing is started again
    std::atomic<qint64> office{0};  // the listener, leader of its own group
    bool ready = false;
    std::string buffer;  // what the helper wrote past the last line
    std::string work;    // the private work folder
    std::atomic<int> starts{0};
    int failedStarts = 0;
    bool disabled = false;
    int jobs = 0;

    bool running() const { return helper > 0; }

    bool spawn()
    {
        if (ending)
            return false;
        const QString python = findPython();
        const QString script = FindOfficeHelper();
        const QString program = FindOfficeProgram();
        if (python.isEmpty() || script.isEmpty() || program.isEmpty())
            return false;
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/qv-office-XXXXXX"));
        if (!dir.isValid())
            return false;
        dir.setAutoRemove(false);
        work = QFile::encodeName(dir.path()).toStdString();
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!detail::WriteProfileSettings(dir.filePath(QStringLiteral("profile")))) {
            removeWork();
            return false;
        }
        const QString pipe = QStringLiteral("qv-office-%1-%2")
                                 .arg(QCoreApplication::applicationPid())
                                 .arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));

        int sv[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
            removeWork();
            return false;
        }
        const std::string py = QFile::encodeName(python).toStdString();
        const std::string sc = QFile::encodeName(script).toStdString();
        const std::string pr = QFile::encodeName(program).toStdString();
        const std::string pn = pipe.toStdString();
        char *argv[] = {const_cast<char *>(py.c_str()), const_cast<char *>(sc.c_str()),
                        const_cast<char *>(pr.c_str()), const_cast<char *>(work.c_str()),
                        const_cast<char *>(pn.c_str()), nullptr};
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, sv[1], 0);
        posix_spawn_file_actions_adddup2(&fa, sv[1], 1);
        posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
        posix_spawnattr_t at;
        posix_spawnattr_init(&at);
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD})
            sigaddset(&defaults, s);
        posix_spawnattr_setsigmask(&at, &none);
        posix_spawnattr_setsigdefault(&at, &defaults);
        posix_spawnattr_setflags(&at, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        pid_t pid = 0;
        // the program's environment, with the font names mapped
        const QString fonts = detail::WriteFontConfig(dir.filePath(QStringLiteral("profile")));
        std::vector<std::string> envText;
        for (char **e = environ; *e; ++e)
            if (fonts.isEmpty() || std::strncmp(*e, "FONTCONFIG_FILE=", 16) != 0)
                envText.emplace_back(*e);
        if (!fonts.isEmpty())
            envText.push_back("FONTCONFIG_FILE=" + QFile::encodeName(fonts).toStdString());
        std::vector<char *> envp;
        for (std::string &e : envText)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        const int rc = ::posix_spawn(&pid, py.c_str(), &fa, &at, argv, envp.data());
        posix_spawn_file_actions_destroy(&fa);
        posix_spawnattr_destroy(&at);
        ::close(sv[1]);
        if (rc != 0) {
            ::close(sv[0]);
            removeWork();
            return false;
        }
        fd = sv[0];
        helper = pid;
        helperPid = pid;
        ready = false;
        buffer.clear();
        office = 0;
        ++starts;
        return true;
    }

    // The next line from the helper, waiting until `deadline` (ms of `clock`)
    // and polling `cancel`.
    Wait readLine(std::string &line, const QElapsedTimer &clock, qint64 deadline, const std::atomic<bool> *cancel)
    {
        for (;;) {
            const size_t nl = buffer.find('\n');
            if (nl != std::string::npos) {
                line = buffer.substr(0, nl);
                buffer.erase(0, nl + 1);
                return Wait::Line;
            }
            if (cancel && cancel->load())
                return Wait::Cancelled;
            const qint64 left = deadline - clock.elapsed();
            if (left <= 0)
                return Wait::TimedOut;
            pollfd p{fd, POLLIN, 0};
            const int n = ::poll(&p, 1, int(std::min<qint64>(left, 50)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                continue;
            char chunk[4096];
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return Wait::Eof;
            buffer.append(chunk, size_t(got));
        }
    }

    bool send(const QJsonObject &request)
    {
        const QByteArray bytes = QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n';
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

    // Waits up to `ms` for the helper to end; true when it did.
    bool reap(int ms)
    {
        for (int waited = 0;; waited += 20) {
            int status = 0;
            const pid_t r = ::waitpid(helper, &status, WNOHANG);
            if (r == helper || (r < 0 && errno == ECHILD))
                return true;
            if (waited >= ms)
                return false;
            ::usleep(20000);
        }
    }

    void removeWork()
    {
        if (work.empty())
            return;
        std::error_code ec;
        std::filesystem::remove_all(work, ec);
        work.clear();
    }

    // Ends the listener and the helper at once (a hung or stopped
    // conversion, a listener found dead).
    void kill()
    {
        if (const qint64 pid = office.exchange(0); pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
        if (helper > 0) {
            // the helper ends a listener it started but did not yet report
            ::kill(helper, SIGTERM);
            if (!reap(5000)) {
                ::kill(helper, SIGKILL);
                reap(5000);
            }
        }
        closeAll();
    }

    // Ends them in order: the listener closes, then the helper.
    void stop()
    {
        if (helper > 0 && ready && send(QJsonObject{{QStringLiteral("quit"), true}}) && reap(8000)) {
            office = 0;
            closeAll();
            return;
        }
        kill();
    }

    void closeAll()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        helper = 0;
        helperPid = 0;
        ready = false;
        buffer.clear();
        removeWork();
    }
};

WarmOffice &WarmOffice::Instance()
{
    static WarmOffice instance;
    return instance;
}

WarmOffice::WarmOffice() : d(std::make_unique<Private>()) {}

WarmOffice::~WarmOffice()
{
    Stop();
}

bool WarmOffice::Available() const
{
    return !findPython().isEmpty() && !FindOfficeHelper().isEmpty() && !FindOfficeProgram().isEmpty();
}

void WarmOffice::Start()
{
    // A conversion under way has its listener already.
    std::unique_lock<std::mutex> lock(d->m, std::try_to_lock);
    if (!lock.owns_lock() || d->disabled || d->running())
        return;
    // Started ahead of a conversion, it also makes a small PDF of its own
    // once it answers (read when it is ready, no answer), so that the first
    // conversion does not load Calc and its filters either.
    if (d->spawn())
        d->send(QJsonObject{{QStringLiteral("warm"), true}});
}

void WarmOffice::Stop()
{
    std::lock_guard<std::mutex> lock(d->m);
    if (d->running())
        d->stop();
    d->removeWork();
    d->ending = false;
}

void WarmOffice::EndNow()
{
    d->ending = true;
    std::unique_lock<std::mutex> lock(d->m, std::try_to_lock);
    if (lock.owns_lock()) {
        if (d->running())
            d->kill();
        d->removeWork();
        return;
    }
    // A conversion holds the converter: its processes are ended from here.
    // The helper, told to go, kills what is left of the listener's group
    // and removes the work folder; the converting thread sees its input
    // close.
    if (const qint64 pid = d->office.exchange(0); pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
    if (const pid_t helper = d->helperPid.load(); helper > 0) {
        ::kill(helper, SIGTERM);
        for (int waited = 0; waited < 3000; waited += 20) {
            int status = 0;
            const pid_t r = ::waitpid(helper, &status, WNOHANG);
            if (r == helper || (r < 0 && errno == ECHILD))
                break;
            ::usleep(20000);
        }
    }
}

qint64 WarmOffice::ListenerPid() const
{
    return d->office.load();
}

int WarmOffice::Starts() const
{
    return d->starts.load();
}

std::optional<PdfResult> WarmOffice::Convert(const QString &workbook, const QString &pdfOut,
                                             const PdfOptions &options)
{
    if (!options.program.isEmpty() || !QFileInfo(workbook).isFile())
        return std::nullopt;  // the cold path says what is wrong
    std::lock_guard<std::mutex> lock(d->m);
    if (d->disabled)
        return std::nullopt;
    QElapsedTimer clock;
    clock.start();
    const qint64 deadline = options.timeoutMs;
    auto stopped = [&](Wait w) {
        d->kill();
        return w == Wait::Cancelled ? Fail(S::Cancelled, detail::CancelledText())
                                    : Fail(S::TimedOut, detail::TimedOutText(options.timeoutMs));
    };

    for (int attempt = 0;; ++attempt) {
        if (!d->running() && !d->spawn())
            return std::nullopt;  // nothing to run it with: cold
        std::string line;
        if (!d->ready) {
            if (options.progress)
                options.progress(PdfProgress{});
            const Wait w = d->readLine(line, clock, deadline, options.cancel);
            if (w == Wait::Cancelled || w == Wait::TimedOut)
                return stopped(w);
            const QJsonObject answer =
                w == Wait::Line ? QJsonDocument::fromJson(QByteArray::fromStdString(line)).object() : QJsonObject();
            if (!answer.value(QStringLiteral("ready")).toBool()) {
                d->kill();
                // python3-uno missing, LibreOffice refusing to start: two
                // such starts and this run converts cold
                if (++d->failedStarts >= 2)
                    d->disabled = true;
                return std::nullopt;
            }
            d->ready = true;
            d->office = qint64(answer.value(QStringLiteral("pid")).toDouble());
        }

        // The book and its PDF in a folder of the job's own, so that no lock
        // file or output ever lands beside the user's files.
        const QString job =
            QFile::decodeName(QByteArray::fromStdString(d->work)) + QStringLiteral("/job-%1").arg(++d->jobs);
        const QString suffix = QFileInfo(workbook).suffix().isEmpty() ? QStringLiteral("xlsx")
                                                                      : QFileInfo(workbook).suffix();
        const QString input = job + QStringLiteral("/book.") + suffix;
        const QString pdf = job + QStringLiteral("/book.pdf");
        auto dropJob = [&] { QDir(job).removeRecursively(); };
        if (!QDir().mkpath(job) || !QFile::copy(workbook, input)) {
            dropJob();
            return std::nullopt;
        }
        const bool sent = d->send(QJsonObject{{QStringLiteral("in"), input}, {QStringLiteral("out"), pdf}});
        // the progress lines, then the answer
        Wait w = sent ? Wait::Line : Wait::Eof;
        QJsonObject answer;
        while (w == Wait::Line) {
            w = d->readLine(line, clock, deadline, options.cancel);
            answer = w == Wait::Line ? QJsonDocument::fromJson(QByteArray::fromStdString(line)).object() : QJsonObject();
            const QString stage = answer.value(QStringLiteral("progress")).toString();
            if (stage.isEmpty())
                break;
            if (options.progress)
                options.progress(PdfProgress{stage == u"write" ? PdfProgress::Stage::Writing : PdfProgress::Stage::Reading,
                                             answer.value(QStringLiteral("value")).toInt(),
                                             answer.value(QStringLiteral("range")).toInt()});
        }
        if (w == Wait::Cancelled || w == Wait::TimedOut)
            return stopped(w);  // the job folder goes with the work folder
        const bool ok = answer.value(QStringLiteral("ok")).toBool();
        if (!ok) {
            const bool dead = w != Wait::Line || answer.value(QStringLiteral("dead")).toBool();
            if (!dead) {
                dropJob();
                return std::nullopt;  // the cold path tries and says why
            }
            // the listener died: a new one, once
            d->kill();
            if (attempt == 0)
                continue;
            return std::nullopt;
        }
        if (!QFileInfo(pdf).isFile() || QFileInfo(pdf).size() == 0) {
            dropJob();
            return std::nullopt;
        }
        QString why;
        const bool published = detail::Publish(pdf, pdfOut, &why);
        dropJob();
        if (!published)
            return Fail(S::WriteFailed, QStringLiteral("PDF ファイル「%1」を書き込めません。%2").arg(pdfOut, why));
        return PdfResult{};
    }
}

}  // namespace office
