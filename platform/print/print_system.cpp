#include "platform/print/print_system.h"

#include <cups/cups.h>
#include <cups/pwg.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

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

namespace print_system {

std::atomic<int> RequestTimeoutMsec{5000};
std::atomic<int> UnknownAfterMsec{15000};

namespace {

constexpr qint64 kChunk = 64 * 1024;
constexpr double kSliceSec = 0.1;      // how often a waiting request looks at its bound and cancel
constexpr int kWaitSliceMsec = 30;     // how often the caller's progress is asked
constexpr int kFollowPollMsec = 400;
constexpr int kStoppedGraceMsec = 2000;

// Whether a print service answered in this run: once one has, its going
// away is a stopped service, not a machine without one.
std::atomic<bool> g_seen{false};

QString text(const char *s)
{
    return s ? QString::fromUtf8(s) : QString();
}

// One connection to the print service, closed with the object. Each request
// is armed with its own bound; a request that waits past it, or whose
// `cancel` is set, ends with an error at its next look (every slice).
class Connection {
public:
    explicit Connection(const std::atomic<bool> *cancel = nullptr) : cancel_(cancel)
    {
        arm();
        http_ = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                             std::max(RequestTimeoutMsec.load(), 100), nullptr);
        error_ = errno;
        if (http_)
            httpSetTimeout(http_, kSliceSec, &Connection::onWait, this);
        else if (error_ == ETIMEDOUT)
            timedOut_ = true;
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

// Whether this machine has a print service at all: one named to the client,
// a local one's socket, or one that answered earlier in this run. Without
// any, printing goes through the caller's own fallback.
bool serviceExpected()
{
    if (g_seen.load() || std::getenv("CUPS_SERVER"))
        return true;
    const QString server = text(cupsServer());
    if (server.startsWith(QLatin1Char('/')))
        return QFileInfo::exists(server);
    return server != QLatin1String("localhost") && server != QLatin1String("127.0.0.1") &&
           server != QLatin1String("::1");
}

// The status of the last request with the server's message to it.
QString lastErrorText(ipp_status_t status)
{
    QString t = text(ippErrorString(status));
    const QString message = text(cupsLastErrorString());
    if (!message.isEmpty() && message != t)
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
        g_seen = true;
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

// Cancels a job, on a connection of its own (the one that sent the job may
// be in the middle of a request), and checks that it was: a job that ended
// meanwhile is reported as it ended, one that cannot be cancelled as unknown.
Outcome cancelJob(const QString &printer, int jobId, const Outcome &cancelled)
{
    Connection c;
    if (!c)
        return outcome(Outcome::State::Unknown, jobId, QStringLiteral("印刷を取り消せませんでした。"), c.errorText());
    c.arm();
    const ipp_status_t status = cupsCancelJob2(c.get(), queueOf(printer).toUtf8().constData(), jobId, 0);
    if (status <= IPP_STATUS_OK_CONFLICTING)
        return cancelled;
    const QString why = lastErrorText(status);
    const State s = jobState(c, jobId);
    if (s.known) {
        switch (s.state) {
        case IPP_JSTATE_COMPLETED:
            return outcome(Outcome::State::Printed, jobId);
        case IPP_JSTATE_CANCELED:
        case IPP_JSTATE_ABORTED:
            return cancelled;
        default:
            break;
        }
    }
    return outcome(Outcome::State::Unknown, jobId, QStringLiteral("印刷を取り消せませんでした。"), why);
}

// The job's end as far as one look tells, or nothing while it waits its
// turn or prints. A job on a stopped printer (or stopped itself) is given
// `stoppedFor` to move on or end on its own, as a job the print service is
// giving up passes through "stopped" before it is aborted; then it is
// cancelled, so that it does not come out after it was reported.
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
        if (s.state != IPP_JSTATE_STOPPED && !(p.known && p.state == IPP_PSTATE_STOPPED)) {
            stoppedFor.invalidate();
            return std::nullopt;
        }
        if (!stoppedFor.isValid())
            stoppedFor.start();
        if (stoppedFor.elapsed() < graceMsec)
            return std::nullopt;
        State told = s;
        if (told.message.isEmpty())
            told.message = p.message;
        for (const QString &r : p.reasons)
            if (!told.reasons.contains(r))
                told.reasons << r;
        return cancelJob(printer, jobId,
                         failure(s.state == IPP_JSTATE_STOPPED
                                     ? QStringLiteral("印刷システムが印刷を中止しました。")
                                     : QStringLiteral("プリンタが停止しているため、印刷を取り消しました。"),
                                 told.systemText(), jobId));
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
};

constexpr int kCancelGraceMsec = 1000;

template <class T>
struct Waited {
    std::optional<T> result;  // nothing: left to end by itself
    bool cancelled = false;   // the caller asked to cancel
    bool asked = false;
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
    QElapsedTimer quiet;
    quiet.start();
    qint64 lastSent = -1;
    Waited<T> w;
    for (;;) {
        {
            std::unique_lock<std::mutex> l(s->m);
            if (s->cv.wait_for(l, std::chrono::milliseconds(kWaitSliceMsec), [&] { return s->done; })) {
                w.result = std::move(s->result);
                return w;
            }
        }
        const qint64 sent = s->sent.load();
        if (sent != lastSent && !w.cancelled) {
            lastSent = sent;
            quiet.restart();
        }
        if (progress && !progress(std::min(sent, total), total) && !w.cancelled) {
            w.cancelled = true;
            s->cancel = true;
            quiet.restart();
        }
        if (quiet.elapsed() > (w.cancelled ? kCancelGraceMsec : quietMsec)) {
            s->cancel = true;
            w.asked = s->asked.load();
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
        add("media", media);
    if (!job.colour.isEmpty())
        add("print-color-mode", job.colour);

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
    g_seen = true;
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

    // One look: held, already ended, or on a stopped printer (where it
    // would wait for ever); else it is the queue's.
    const State st = jobState(c, jobId);
    if (!st.known)
        return outcome(Outcome::State::HandedOver, jobId);
    QElapsedTimer stoppedFor;
    if (std::optional<Outcome> end = lookAtJob(c, job.printer, jobId, st, stoppedFor, 0))
        return *end;
    return outcome(Outcome::State::HandedOver, jobId);
}

Printers look(Shared<Printers> &s)
{
    Printers p;
    Connection c(&s.cancel);
    if (!c) {
        p.reach = c.timedOut() ? Reach::NotAnswering : serviceExpected() ? Reach::Unreachable : Reach::Absent;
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
        g_seen = true;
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
    if (w.cancelled)
        return outcome(Outcome::State::Cancelled, 0);
    // The service stopped answering: before the job was asked for nothing
    // was created; after, whether it prints is not known.
    return outcome(w.asked ? Outcome::State::Unknown : Outcome::State::Failed, 0, ReachText(Reach::NotAnswering),
                   text(cupsServer()));
}

Outcome Follow(const QString &printer, int jobId, const std::atomic<bool> &stop)
{
    QElapsedTimer unknownFor;
    QElapsedTimer stoppedFor;
    QString lastWhy;
    bool timedOut = false;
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
                if (std::optional<Outcome> end = lookAtJob(c, printer, jobId, s, stoppedFor, kStoppedGraceMsec))
                    return *end;
            } else {
                // Not known yet: the service may be restarting. Told as
                // unknown once it stays so.
                timedOut = c.timedOut();
                lastWhy = c ? s.statusText : c.errorText();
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
