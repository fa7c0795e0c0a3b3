#include "platform/print/print_system.h"

#include <cups/cups.h>
#include <cups/pwg.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace print_system {

std::atomic<int> RequestTimeoutMsec{5000};
std::atomic<int> UnknownAfterMsec{15000};
QStringList SchedulerPaths{QStringLiteral("/usr/sbin/cupsd"), QStringLiteral("/sbin/cupsd"),
                           QStringLiteral("/usr/local/sbin/cupsd")};

namespace {

constexpr qint64 kChunk = 64 * 1024;
constexpr double kSliceSec = 0.1;      // how often a waiting request looks at its bound and cancel
constexpr int kWaitSliceMsec = 30;     // how often the caller's progress is asked
constexpr int kFollowPollMsec = 400;
// A job stopped on a printer that runs may be on its way to being aborted:
// it is told as waiting only once it stays so.
constexpr int kStoppedGraceMsec = 2000;


QString text(const char *s)
{
    return s ? QString::fromUtf8(s) : QString();
}

// Why a connection to `server` fails, as the system tells it: the client
// library keeps only that no address answered.
int connectErrno(const QByteArray &server, int port)
{
    int error = ECONNREFUSED;
    auto attempt = [&error](int family, const sockaddr *addr, socklen_t len) {
        const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        bool ok = ::connect(fd, addr, len) == 0;
        if (!ok && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int soError = ETIMEDOUT;
            socklen_t l = sizeof soError;
            if (::poll(&p, 1, 500) == 1)
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &l);
            ok = soError == 0;
            errno = soError;
        }
        if (!ok)
            error = errno;
        ::close(fd);
        return ok;
    };
    if (server.startsWith('/')) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, server.constData(), sizeof addr.sun_path - 1);
        attempt(AF_UNIX, reinterpret_cast<const sockaddr *>(&addr), sizeof addr);
        return error;
    }
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(server.constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return EHOSTUNREACH;
    for (addrinfo *a = found; a; a = a->ai_next)
        if (attempt(a->ai_family, a->ai_addr, a->ai_addrlen))
            break;
    ::freeaddrinfo(found);
    return error;
}

// One connection to the print service, closed with the object. Each request
// is armed with its own bound; a request that waits past it, or whose
// `cancel` is set, ends with an error at its next look (every slice).
class Connection {
public:
    explicit Connection(const std::atomic<bool> *cancel = nullptr) : cancel_(cancel)
    {
        arm();
        // Made first and connected after, so that the error kept is the
        // connect's own and not what its clean-up left in errno.
        http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 0, nullptr);
        if (!http_) {
            error_ = errno ? errno : EHOSTUNREACH;
            return;
        }
        if (httpReconnect2(http_, std::max(RequestTimeoutMsec.load(), 100), nullptr) != 0) {
            error_ = httpError(http_);
            httpClose(http_);
            http_ = nullptr;
            timedOut_ = error_ == ETIMEDOUT;
            if (!timedOut_)
                error_ = connectErrno(QByteArray(cupsServer()), ippPort());
            return;
        }
        httpSetTimeout(http_, kSliceSec, &Connection::onWait, this);
    }
    ~Connection() { close(); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    http_t *get() const { return http_; }
    explicit operator bool() const { return http_ != nullptr; }
    void close()
    {
        if (http_)
            httpClose(http_);
        http_ = nullptr;
    }
    // A new bound for the next request.
    void arm() { deadline_ = QDeadlineTimer(std::max(RequestTimeoutMsec.load(), 100)); }
    bool timedOut() const { return timedOut_; }
    bool cancelled() const { return cancelled_ || (cancel_ && cancel_->load()); }
    // Why the connection could not be made.
    QString errorText() const
    {
        return QStringLiteral("%1: %2").arg(QString::fromUtf8(cupsServer()),
                                            QString::fromLocal8Bit(std::strerror(error_)));
    }

private:
    static int onWait(http_t *, void *data)
    {
        auto *c = static_cast<Connection *>(data);
        if (c->cancel_ && c->cancel_->load()) {
            c->cancelled_ = true;
            return 0;
        }
        if (c->deadline_.hasExpired()) {
            c->timedOut_ = true;
            return 0;
        }
        return 1;
    }

    const std::atomic<bool> *cancel_;
    http_t *http_ = nullptr;
    int error_ = 0;
    QDeadlineTimer deadline_;
    bool timedOut_ = false;
    bool cancelled_ = false;
};

// Whether a client configuration names a print server.
bool clientConfigured()
{
    QStringList files;
    const char *root = std::getenv("CUPS_SERVERROOT");
    files << (root && *root ? QFile::decodeName(root) : QStringLiteral("/etc/cups")) + QStringLiteral("/client.conf");
    files << QDir::homePath() + QStringLiteral("/.cups/client.conf");
    for (const QString &name : files) {
        QFile f(name);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine()).trimmed();
            if (line.startsWith(QLatin1String("ServerName"), Qt::CaseInsensitive) &&
                line.section(QLatin1Char(' '), 1).trimmed().size() > 0)
                return true;
        }
    }
    return false;
}

// The status of the last request with the server's message to it (a
// message that is only errno's "no error" left behind says nothing).
QString lastErrorText(ipp_status_t status)
{
    QString t = text(ippErrorString(status));
    const QString message = text(cupsLastErrorString());
    if (!message.isEmpty() && message != t && message != QString::fromLocal8Bit(std::strerror(0)))
        t += QStringLiteral(": ") + message;
    return t;
}

QString reasonOfStatus(ipp_status_t status)
{
    switch (status) {
    case IPP_STATUS_ERROR_NOT_FOUND:
        return QStringLiteral("プリンタが見つかりません。削除されたか、名前が変わった可能性があります。");
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        return QStringLiteral("プリンタが印刷を受け付けていません。");
    case IPP_STATUS_ERROR_FORBIDDEN:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
        return QStringLiteral("このプリンタで印刷する権限がありません。");
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        return ReachText(Reach::Unreachable);
    case IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED:
        return QStringLiteral("プリンタがこの印刷データの形式に対応していません。");
    default:
        return QStringLiteral("印刷システムが印刷を受け付けませんでした。");
    }
}

Outcome outcome(Outcome::State state, int jobId, const QString &reason = {}, const QString &systemText = {})
{
    Outcome o;
    o.state = state;
    o.jobId = jobId;
    o.reason = reason;
    o.systemText = systemText;
    return o;
}

Outcome failure(const QString &reason, const QString &systemText, int jobId = 0)
{
    return outcome(Outcome::State::Failed, jobId, reason, systemText);
}

// What a request that failed on `c` comes to: cancelled by the caller, a
// service that does not answer, or the service's refusal.
Outcome requestFailure(const Connection &c, ipp_status_t status, int jobId = 0)
{
    if (c.cancelled())
        return outcome(Outcome::State::Cancelled, jobId);
    if (c.timedOut())
        return failure(ReachText(Reach::NotAnswering), text(cupsServer()), jobId);
    return failure(reasonOfStatus(status), lastErrorText(status), jobId);
}

Outcome connectFailure(const Connection &c)
{
    if (c.cancelled())
        return outcome(Outcome::State::Cancelled, 0);
    if (c.timedOut())
        return failure(ReachText(Reach::NotAnswering), c.errorText());
    return failure(ReachText(Reach::Unreachable), c.errorText());
}

QStringList keywords(ipp_t *response, const char *name)
{
    QStringList list;
    if (ipp_attribute_t *a = ippFindAttribute(response, name, IPP_TAG_KEYWORD))
        for (int i = 0; i < ippGetCount(a); ++i)
            list << text(ippGetString(a, i, nullptr));
    list.removeAll(QStringLiteral("none"));
    return list;
}

QString textAttribute(ipp_t *response, const char *name)
{
    ipp_attribute_t *a = ippFindAttribute(response, name, IPP_TAG_TEXT);
    return a ? text(ippGetString(a, 0, nullptr)).trimmed() : QString();
}

struct State {
    ipp_status_t status = IPP_STATUS_OK;  // of the request itself
    QString statusText;
    bool known = false;
    int state = 0;
    QStringList reasons;
    QString message;

    // The reasons and the message as the print service gave them.
    QString systemText() const
    {
        QString t = reasons.join(QStringLiteral(", "));
        if (!message.isEmpty())
            t += (t.isEmpty() ? QString() : QStringLiteral(": ")) + message;
        return t;
    }
};

State ask(Connection &c, ipp_op_t op, const char *uriName, const QString &path, const char *const (&wanted)[3],
          const char *stateName, const char *reasonsName, const char *messageName)
{
    State s;
    ipp_t *request = ippNewRequest(op);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "%s",
                     path.toUtf8().constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, uriName, nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    c.arm();
    ipp_t *response = cupsDoRequest(c.get(), request, "/");
    s.status = cupsLastError();
    s.statusText = lastErrorText(s.status);
    if (response && ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING) {
        if (ipp_attribute_t *a = ippFindAttribute(response, stateName, IPP_TAG_ENUM)) {
            s.known = true;
            s.state = ippGetInteger(a, 0);
        }
        s.reasons = keywords(response, reasonsName);
        s.message = textAttribute(response, messageName);
    }
    ippDelete(response);
    return s;
}

State jobState(Connection &c, int jobId)
{
    static const char *const wanted[] = {"job-state", "job-state-reasons", "job-printer-state-message"};
    return ask(c, IPP_OP_GET_JOB_ATTRIBUTES, "job-uri", QStringLiteral("/jobs/%1").arg(jobId), wanted, "job-state",
               "job-state-reasons", "job-printer-state-message");
}

State printerState(Connection &c, const QString &queue)
{
    static const char *const wanted[] = {"printer-state", "printer-state-reasons", "printer-state-message"};
    return ask(c, IPP_OP_GET_PRINTER_ATTRIBUTES, "printer-uri", QStringLiteral("/printers/") + queue, wanted,
               "printer-state", "printer-state-reasons", "printer-state-message");
}

QString queueOf(const QString &printer)
{
    return printer.section(QLatin1Char('/'), 0, 0);
}

const QString &cannotCancelText()
{
    static const QString t = QStringLiteral("印刷を取り消せませんでした。");
    return t;
}

// Cancels a job, on a connection of its own (the one that sent the job may
// be in the middle of a request), and checks that it was: a job that ended
// meanwhile is reported as it ended (one the service no longer lists has
// left the queue), one still in the queue as handed over with why it could
// not be cancelled, and one whose state cannot be learnt as unknown.
Outcome cancelJob(const QString &printer, int jobId, const Outcome &cancelled)
{
    Connection c;
    if (!c)
        return outcome(Outcome::State::Unknown, jobId, cannotCancelText(), c.errorText());
    c.arm();
    const ipp_status_t status = cupsCancelJob2(c.get(), queueOf(printer).toUtf8().constData(), jobId, 0);
    if (status <= IPP_STATUS_OK_CONFLICTING)
        return cancelled;
    const QString why = c.timedOut() ? text(cupsServer()) : lastErrorText(status);
    const State s = jobState(c, jobId);
    if (!s.known && s.status == IPP_STATUS_ERROR_NOT_FOUND && !c.timedOut())
        return outcome(Outcome::State::Printed, jobId);
    if (!s.known)
        return outcome(Outcome::State::Unknown, jobId, cannotCancelText(), why);
    switch (s.state) {
    case IPP_JSTATE_COMPLETED:
        return outcome(Outcome::State::Printed, jobId);
    case IPP_JSTATE_CANCELED:
    case IPP_JSTATE_ABORTED:
        return cancelled;
    default:
        return outcome(Outcome::State::HandedOver, jobId, cannotCancelText(), why);
    }
}

// The job's end, or its wait on a stopped printer, as far as one look
// tells; nothing while it waits its turn or prints. A job on a stopped
// printer (paused by an administrator, or stopped by the service after a
// device error) stays in the queue and prints once the printer is resumed:
// it is told as waiting with the printer's own reason. A job stopped on a
// printer that runs is given `graceMsec` to move on, then told as failed;
// it is left to the queue all the same (only the user's 中止 cancels).
std::optional<Outcome> lookAtJob(Connection &c, const QString &printer, int jobId, const State &s,
                                 QElapsedTimer &stoppedFor, int graceMsec)
{
    switch (s.state) {
    case IPP_JSTATE_COMPLETED:
        return outcome(Outcome::State::Printed, jobId);
    case IPP_JSTATE_ABORTED:
        return failure(QStringLiteral("印刷システムが印刷を中止しました。"), s.systemText(), jobId);
    case IPP_JSTATE_CANCELED:
        return failure(QStringLiteral("印刷が取り消されました。"), s.systemText(), jobId);
    case IPP_JSTATE_HELD:
        // Left in the queue: it waits to be released at the printer.
        return outcome(Outcome::State::Held, jobId, QStringLiteral("プリンタで解除すると印刷されます。"),
                       s.systemText());
    case IPP_JSTATE_STOPPED:
    case IPP_JSTATE_PENDING: {
        const State p = printerState(c, queueOf(printer));
        const bool printerStopped = p.known && p.state == IPP_PSTATE_STOPPED;
        if (s.state != IPP_JSTATE_STOPPED && !printerStopped) {
            stoppedFor.invalidate();
            return std::nullopt;
        }
        if (!stoppedFor.isValid())
            stoppedFor.start();
        if (!printerStopped && stoppedFor.elapsed() < graceMsec)
            return std::nullopt;
        if (!printerStopped) {
            // Stopped by the service (its filters failed): it stays in the
            // queue, where an administrator may restart or cancel it.
            return failure(QStringLiteral("印刷システムが印刷を中止しました。"), s.systemText(), jobId);
        }
        // The printer's own words first: why it stopped.
        State told = p;
        if (told.message.isEmpty())
            told.message = s.message;
        for (const QString &r : s.reasons)
            if (!told.reasons.contains(r))
                told.reasons << r;
        return outcome(Outcome::State::Waiting, jobId,
                       QStringLiteral("プリンタが停止しています。印刷は待ち行列に残り、プリンタが再開されると印刷されます。"),
                       told.systemText());
    }
    default:
        stoppedFor.invalidate();
        return std::nullopt;
    }
}

// A call's work on a thread of its own, with what the caller waits on.
template <class T>
struct Shared {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::optional<T> result;
    std::atomic<bool> cancel{false};
    std::atomic<qint64> sent{0};
    std::atomic<bool> asked{false};  // a request that may change something went out
    std::atomic<int> jobId{0};       // the job the work created, once it exists
};

constexpr int kCancelGraceMsec = 1000;

template <class T>
struct Waited {
    std::optional<T> result;  // nothing: left to end by itself
    bool cancelled = false;   // the caller asked to cancel
    bool asked = false;
    int jobId = 0;            // the job created before the work was left
};

// Runs `work` on a thread of its own and waits for it, asking `progress`
// every slice with the bytes sent so far. A cancel asked by the progress
// callback is passed to the work, which ends at its next look; the client
// library may linger on a service that does not answer, so a work that
// does not end within a second of a cancel, or neither ends nor moves for
// `quietMsec`, is left to end by itself (it cancels what it created).
template <class T>
Waited<T> runWaited(std::function<T(Shared<T> &)> work, const Progress &progress, qint64 total, int quietMsec)
{
    auto s = std::make_shared<Shared<T>>();
    std::thread([s, work = std::move(work)] {
        T r = work(*s);
        {
            std::lock_guard<std::mutex> l(s->m);
            s->result = std::move(r);
            s->done = true;
        }
        s->cv.notify_all();
    }).detach();
    // Only the time spent waiting on the work counts: the caller's progress
    // callback may be held up by the user (a window that opened meanwhile),
    // which is no silence of the service.
    qint64 quietMs = 0;
    qint64 lastSent = -1;
    Waited<T> w;
    for (;;) {
        {
            QElapsedTimer slice;
            slice.start();
            std::unique_lock<std::mutex> l(s->m);
            if (s->cv.wait_for(l, std::chrono::milliseconds(kWaitSliceMsec), [&] { return s->done; })) {
                w.result = std::move(s->result);
                return w;
            }
            quietMs += slice.elapsed();
        }
        const qint64 sent = s->sent.load();
        if (sent != lastSent && !w.cancelled) {
            lastSent = sent;
            quietMs = 0;
        }
        if (progress && !progress(std::min(sent, total), total) && !w.cancelled) {
            w.cancelled = true;
            s->cancel = true;
            quietMs = 0;
        }
        if (quietMs > (w.cancelled ? kCancelGraceMsec : quietMsec)) {
            s->cancel = true;
            w.asked = s->asked.load();
            w.jobId = s->jobId.load();
            return w;
        }
    }
}

Outcome handOver(const Job &job, Shared<Outcome> &s)
{
    Connection c(&s.cancel);
    if (!c)
        return connectFailure(c);
    const QString queue = queueOf(job.printer);
    const QString instance = job.printer.section(QLatin1Char('/'), 1);
    const QByteArray name = queue.toUtf8();
    const QByteArray title = job.title.toUtf8();

    // The user's own setup of the printer (the instance's options, the
    // defaults set with lpoptions) and the program's own settings over it.
    cups_option_t *options = nullptr;
    int count = 0;
    c.arm();
    if (cups_dest_t *dest = cupsGetNamedDest(c.get(), name.constData(),
                                             instance.isEmpty() ? nullptr : instance.toUtf8().constData())) {
        for (int i = 0; i < dest->num_options; ++i)
            count = cupsAddOption(dest->options[i].name, dest->options[i].value, count, &options);
        cupsFreeDests(1, dest);
    } else if (c.cancelled() || c.timedOut()) {
        return requestFailure(c, cupsLastError());
    }
    auto add = [&](const char *option, const QString &value) {
        count = cupsAddOption(option, value.toUtf8().constData(), count, &options);
    };
    if (job.firstPage > 0 && job.lastPage >= job.firstPage)
        add("page-ranges", QStringLiteral("%1-%2").arg(job.firstPage).arg(job.lastPage));
    const int copies = std::max(job.copies, 1);
    add("copies", QString::number(copies));
    if (copies > 1)
        add("multiple-document-handling", QStringLiteral("separate-documents-collated-copies"));
    const QString media = MediaFor(job.pagePoints);
    if (!media.isEmpty())
        add("media", MergedMedia(text(cupsGetOption("media", count, options)), media));
    if (!job.colour.isEmpty())
        add("print-color-mode", job.colour);
    if (!job.sides.isEmpty())
        add("sides", job.sides);

    c.arm();
    s.asked = true;
    const int jobId = cupsCreateJob(c.get(), name.constData(), title.constData(), count, options);
    cupsFreeOptions(count, options);
    if (jobId == 0) {
        const ipp_status_t status = cupsLastError();
        Outcome o = requestFailure(c, status);
        // The client library may say no more than that it found no such
        // destination; the printer's own answer says why.
        if (o.failed() && !c.timedOut() && status == IPP_STATUS_ERROR_INTERNAL) {
            const State p = printerState(c, queue);
            if (p.status > IPP_STATUS_OK_CONFLICTING)
                o = failure(reasonOfStatus(p.status), p.statusText);
        }
        return o;
    }
    s.jobId = jobId;
    // From here on a job exists: whatever stops the hand-over cancels it.
    auto abandon = [&](ipp_status_t status) {
        const Outcome o = requestFailure(c, status, jobId);
        c.close();
        return cancelJob(job.printer, jobId, o);
    };

    c.arm();
    if (cupsStartDocument(c.get(), name.constData(), jobId, title.constData(), CUPS_FORMAT_PDF, 1) !=
        HTTP_STATUS_CONTINUE)
        return abandon(cupsLastError());
    const qint64 total = job.pdf.size();
    for (qint64 sent = 0; sent < total;) {
        if (s.cancel.load()) {
            // The half-sent document is dropped with its connection.
            c.close();
            return cancelJob(job.printer, jobId, outcome(Outcome::State::Cancelled, jobId));
        }
        const qint64 n = std::min(kChunk, total - sent);
        c.arm();
        if (cupsWriteRequestData(c.get(), job.pdf.constData() + sent, size_t(n)) != HTTP_STATUS_CONTINUE)
            return abandon(cupsLastError());
        sent += n;
        s.sent = sent;
    }
    if (s.cancel.load()) {
        c.close();
        return cancelJob(job.printer, jobId, outcome(Outcome::State::Cancelled, jobId));
    }
    c.arm();
    const ipp_status_t finished = cupsFinishDocument(c.get(), name.constData());
    if (finished > IPP_STATUS_OK_CONFLICTING)
        return abandon(finished);

    // One look: held, already ended, or on a stopped printer; else it is
    // the queue's. A cancel asked meanwhile still reaches the job.
    const State st = jobState(c, jobId);
    if (s.cancel.load()) {
        c.close();
        return cancelJob(job.printer, jobId, outcome(Outcome::State::Cancelled, jobId));
    }
    if (!st.known)
        return outcome(Outcome::State::HandedOver, jobId);
    QElapsedTimer stoppedFor;
    if (std::optional<Outcome> end = lookAtJob(c, job.printer, jobId, st, stoppedFor, kStoppedGraceMsec))
        return *end;
    return outcome(Outcome::State::HandedOver, jobId);
}

Printers look(Shared<Printers> &s)
{
    Printers p;
    Connection c(&s.cancel);
    if (!c) {
        p.reach = c.timedOut() ? Reach::NotAnswering : ServiceExpected() ? Reach::Unreachable : Reach::Absent;
        p.systemText = c.errorText();
        return p;
    }
    cups_dest_t *dests = nullptr;
    c.arm();
    const int n = cupsGetDests2(c.get(), &dests);
    const ipp_status_t status = cupsLastError();
    if (n == 0 && (c.timedOut() || c.cancelled())) {
        p.reach = Reach::NotAnswering;
        p.systemText = text(cupsServer());
    } else if (n == 0 && status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE) {
        p.reach = Reach::Unreachable;
        p.systemText = lastErrorText(status);
    } else {
        p.reach = Reach::Answers;
    }
    for (int i = 0; i < n; ++i) {
        QString name = text(dests[i].name);
        if (dests[i].instance)
            name += QLatin1Char('/') + text(dests[i].instance);
        if (!p.names.contains(name))
            p.names << name;
        if (dests[i].is_default)
            p.defaultName = name;
    }
    cupsFreeDests(n, dests);
    return p;
}

}  // namespace

QString ReachText(Reach reach)
{
    switch (reach) {
    case Reach::NotAnswering:
        return QStringLiteral("印刷システムが応答しません。");
    case Reach::Unreachable:
        return QStringLiteral("印刷システムに接続できません。印刷システムが停止している可能性があります。");
    default:
        return {};
    }
}

Printers Look()
{
    const int bound = RequestTimeoutMsec.load();
    Waited<Printers> w = runWaited<Printers>([](Shared<Printers> &s) { return look(s); }, {}, 0, bound + 500);
    if (w.result)
        return *w.result;
    Printers none;
    none.reach = Reach::NotAnswering;
    none.systemText = text(cupsServer());
    return none;
}

void LookLater(QObject *context, std::function<void(const Printers &)> done)
{
    QPointer<QObject> guard(context);
    // The global pool: the program waits for it when it ends.
    QThreadPool::globalInstance()->start([guard, done = std::move(done)] {
        const Printers found = Look();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done, found] {
                if (guard)
                    done(found);
            },
            Qt::QueuedConnection);
    });
}

bool ServiceExpected()
{
    const char *server = std::getenv("CUPS_SERVER");
    if ((server && *server) || clientConfigured())
        return true;
    for (const QString &path : SchedulerPaths)
        if (QFileInfo(path).isExecutable())
            return true;
    return false;
}

QString MergedMedia(const QString &userMedia, const QString &size)
{
    QStringList parts;
    bool placed = false;
    for (const QString &part : userMedia.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QByteArray p = part.trimmed().toUtf8();
        const bool isSize = pwgMediaForPWG(p.constData()) || pwgMediaForLegacy(p.constData()) ||
                            pwgMediaForPPD(p.constData());
        if (!isSize)
            parts << part.trimmed();
        else if (!placed)
            parts << size;
        placed = placed || isSize;
    }
    if (!placed)
        parts.prepend(size);
    return parts.join(QLatin1Char(','));
}

QString MediaFor(const QSizeF &points)
{
    if (points.isEmpty())
        return {};
    const auto hundredths = [](double pt) { return int(std::lround(pt * 2540.0 / 72.0)); };
    const int width = hundredths(std::min(points.width(), points.height()));
    const int length = hundredths(std::max(points.width(), points.height()));
    pwg_media_t *media = pwgMediaForSize(width, length);
    return media ? text(media->pwg) : QString();
}

QString FailureMessage(const QString &printer, const Outcome &outcome)
{
    QString m = QStringLiteral("プリンタ「%1」で印刷できませんでした。\n%2").arg(printer, outcome.reason);
    if (!outcome.systemText.isEmpty())
        m += QStringLiteral("\n（%1）").arg(outcome.systemText);
    return m;
}

QString LaterMessage(const QString &document, const QString &printer, const Outcome &outcome)
{
    QString m;
    switch (outcome.state) {
    case Outcome::State::Waiting:
        m = QStringLiteral("「%1」はプリンタ「%2」の待ち行列で待っています。\n%3")
                .arg(document, printer, outcome.reason);
        break;
    case Outcome::State::Held:
        m = QStringLiteral("「%1」はプリンタ「%2」の待ち行列で保留されています。\n%3")
                .arg(document, printer, outcome.reason);
        break;
    case Outcome::State::Failed:
        m = QStringLiteral("「%1」をプリンタ「%2」で印刷できませんでした。\n%3").arg(document, printer, outcome.reason);
        break;
    case Outcome::State::Unknown:
        m = QStringLiteral("「%1」がプリンタ「%2」で印刷されたかどうかわかりません。\n%3\n"
                           "もう一度印刷する前に、プリンタで印刷されたかどうかを確かめてください。")
                .arg(document, printer, outcome.reason);
        break;
    default:
        return {};
    }
    if (!outcome.systemText.isEmpty())
        m += QStringLiteral("\n（%1）").arg(outcome.systemText);
    return m;
}

Outcome HandOver(const Job &job, const Progress &progress)
{
    // A cancel asked at once (the window's 中止 as it comes up) never
    // reaches the service.
    if (progress && !progress(0, job.pdf.size()))
        return outcome(Outcome::State::Cancelled, 0);
    const Job copy = job;
    Waited<Outcome> w = runWaited<Outcome>([copy](Shared<Outcome> &s) { return handOver(copy, s); }, progress,
                                           job.pdf.size(), RequestTimeoutMsec.load() + 500);
    if (w.result)
        return *w.result;
    // Left to end by itself: a job it created may yet print, as its cancel
    // was not confirmed.
    if (w.cancelled && w.jobId == 0)
        return outcome(Outcome::State::Cancelled, 0);
    if (w.cancelled)
        return outcome(Outcome::State::Unknown, w.jobId, cannotCancelText(), text(cupsServer()));
    // The service stopped answering: before the job was asked for nothing
    // was created; after, whether it prints is not known.
    return outcome(w.asked ? Outcome::State::Unknown : Outcome::State::Failed, 0, ReachText(Reach::NotAnswering),
                   text(cupsServer()));
}

Outcome Follow(const QString &printer, int jobId, const std::atomic<bool> &stop,
               const std::function<void(const Outcome &)> &waiting)
{
    QElapsedTimer unknownFor;
    QElapsedTimer stoppedFor;
    QString lastWhy;
    bool timedOut = false;
    bool waitTold = false;
    for (;;) {
        if (stop.load())
            return outcome(Outcome::State::HandedOver, jobId);
        {
            Connection c(&stop);
            State s;
            if (c)
                s = jobState(c, jobId);
            if (stop.load())
                return outcome(Outcome::State::HandedOver, jobId);
            if (s.known) {
                unknownFor.invalidate();
                std::optional<Outcome> end = lookAtJob(c, printer, jobId, s, stoppedFor, kStoppedGraceMsec);
                if (end && end->state == Outcome::State::Waiting) {
                    // Told once while the printer stays stopped; the job
                    // is followed on until it prints or ends.
                    if (!waitTold && waiting)
                        waiting(*end);
                    waitTold = true;
                } else if (end) {
                    return *end;
                } else {
                    waitTold = false;
                }
            } else if (c && !c.timedOut() && s.status == IPP_STATUS_ERROR_NOT_FOUND) {
                // The service answers but no longer lists the job (it keeps
                // no job history, or it was purged): it has left the queue.
                return outcome(Outcome::State::Printed, jobId);
            } else {
                // Not known yet: the service may be restarting. Told as
                // unknown once it stays so.
                timedOut = c.timedOut();
                lastWhy = !c ? c.errorText() : timedOut ? text(cupsServer()) : s.statusText;
                if (!unknownFor.isValid())
                    unknownFor.start();
                if (unknownFor.elapsed() >= UnknownAfterMsec.load())
                    return outcome(Outcome::State::Unknown, jobId,
                                   ReachText(timedOut ? Reach::NotAnswering : Reach::Unreachable), lastWhy);
            }
        }
        for (int waited = 0; waited < kFollowPollMsec && !stop.load(); waited += kWaitSliceMsec)
            QThread::msleep(kWaitSliceMsec);
    }
}

}  // namespace print_system
