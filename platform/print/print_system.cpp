#include "platform/print/print_system.h"

#include <cups/cups.h>
#include <cups/pwg.h>

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <optional>

namespace print_system {

namespace {

constexpr int kConnectMsec = 5000;
constexpr qint64 kChunk = 64 * 1024;
constexpr int kPollMsec = 150;
constexpr int kSliceMsec = 30;
constexpr int kStoppedGraceMsec = 2000;

// One connection to the print service, closed with the object.
class Connection {
public:
    Connection() : http_(httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                                      kConnectMsec, nullptr)),
                   error_(errno) {}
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
    // Why the connection could not be made.
    QString errorText() const
    {
        return QStringLiteral("%1: %2").arg(QString::fromUtf8(cupsServer()), QString::fromLocal8Bit(std::strerror(error_)));
    }

private:
    http_t *http_;
    int error_;
};

QString text(const char *s)
{
    return s ? QString::fromUtf8(s) : QString();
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
        return QStringLiteral("印刷システムに接続できませんでした。");
    case IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED:
        return QStringLiteral("プリンタがこの印刷データの形式に対応していません。");
    default:
        return QStringLiteral("印刷システムが印刷を受け付けませんでした。");
    }
}

Outcome failure(const QString &reason, const QString &systemText, int jobId = 0)
{
    Outcome o;
    o.state = Outcome::State::Failed;
    o.jobId = jobId;
    o.reason = reason;
    o.systemText = systemText;
    return o;
}

Outcome requestFailure(ipp_status_t status, int jobId = 0)
{
    return failure(reasonOfStatus(status), lastErrorText(status), jobId);
}

Outcome connectFailure(const Connection &c)
{
    return failure(reasonOfStatus(IPP_STATUS_ERROR_SERVICE_UNAVAILABLE), c.errorText());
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

State jobState(http_t *http, int jobId)
{
    ipp_t *request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/jobs/%d",
                     jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    static const char *const wanted[] = {"job-state", "job-state-reasons", "job-printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    State s;
    ipp_t *response = cupsDoRequest(http, request, "/");
    if (response && ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING) {
        if (ipp_attribute_t *a = ippFindAttribute(response, "job-state", IPP_TAG_ENUM)) {
            s.known = true;
            s.state = ippGetInteger(a, 0);
        }
        s.reasons = keywords(response, "job-state-reasons");
        s.message = textAttribute(response, "job-printer-state-message");
    }
    ippDelete(response);
    return s;
}

State printerState(http_t *http, const QString &printer)
{
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     printer.toUtf8().constData());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    static const char *const wanted[] = {"printer-state", "printer-state-reasons", "printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    State s;
    ipp_t *response = cupsDoRequest(http, request, "/");
    s.status = cupsLastError();
    s.statusText = lastErrorText(s.status);
    if (response && ippGetStatusCode(response) <= IPP_STATUS_OK_CONFLICTING) {
        if (ipp_attribute_t *a = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM)) {
            s.known = true;
            s.state = ippGetInteger(a, 0);
        }
        s.reasons = keywords(response, "printer-state-reasons");
        s.message = textAttribute(response, "printer-state-message");
    }
    ippDelete(response);
    return s;
}

// Cancels a job on a connection of its own: the one that sent the job may
// be in the middle of a request.
void cancelJob(const QString &printer, int jobId)
{
    Connection c;
    if (c)
        cupsCancelJob2(c.get(), printer.toUtf8().constData(), jobId, 0);
}

// Waits about `msec`, asking the progress callback now and then; false when
// it asked to cancel.
bool pause(const Progress &progress, qint64 total, int msec)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < msec) {
        if (progress && !progress(total, total))
            return false;
        QThread::msleep(kSliceMsec);
    }
    return true;
}

// The job's end, or nothing while it waits its turn or prints. A job on a
// stopped printer (or stopped itself) is given `stoppedFor` to move on or
// end on its own, as a job the print service is giving up passes through
// "stopped" before it is aborted.
std::optional<Outcome> jobEnd(http_t *http, const Job &job, int jobId, QElapsedTimer &stoppedFor)
{
    const State s = jobState(http, jobId);
    if (!s.known)
        return std::nullopt;
    switch (s.state) {
    case IPP_JSTATE_COMPLETED: {
        Outcome o;
        o.state = Outcome::State::Printed;
        o.jobId = jobId;
        return o;
    }
    case IPP_JSTATE_ABORTED:
        return failure(QStringLiteral("印刷システムが印刷を中止しました。"), s.systemText(), jobId);
    case IPP_JSTATE_CANCELED:
        return failure(QStringLiteral("印刷が取り消されました。"), s.systemText(), jobId);
    case IPP_JSTATE_HELD:
        cancelJob(job.printer, jobId);
        return failure(QStringLiteral("印刷データがプリンタの待ち行列で保留されたため、印刷を取り消しました。"),
                       s.systemText(), jobId);
    case IPP_JSTATE_STOPPED:
    case IPP_JSTATE_PENDING: {
        // A job waits for ever on a stopped printer; a job that merely
        // waits its turn is left to the queue.
        const State p = printerState(http, job.printer);
        if (s.state != IPP_JSTATE_STOPPED && !(p.known && p.state == IPP_PSTATE_STOPPED)) {
            stoppedFor.invalidate();
            return std::nullopt;
        }
        if (!stoppedFor.isValid())
            stoppedFor.start();
        if (stoppedFor.elapsed() < kStoppedGraceMsec)
            return std::nullopt;
        State told = s;
        if (told.message.isEmpty())
            told.message = p.message;
        for (const QString &r : p.reasons)
            if (!told.reasons.contains(r))
                told.reasons << r;
        // Cancelled, so that it does not come out after it was reported.
        cancelJob(job.printer, jobId);
        return failure(s.state == IPP_JSTATE_STOPPED
                           ? QStringLiteral("印刷システムが印刷を中止しました。")
                           : QStringLiteral("プリンタが停止しているため、印刷を取り消しました。"),
                       told.systemText(), jobId);
    }
    default:
        stoppedFor.invalidate();
        return std::nullopt;
    }
}

}  // namespace

bool Available()
{
    Connection c;
    return bool(c);
}

QStringList Destinations()
{
    QStringList names;
    Connection c;
    if (!c)
        return names;
    cups_dest_t *dests = nullptr;
    const int n = cupsGetDests2(c.get(), &dests);
    for (int i = 0; i < n; ++i)
        if (!dests[i].instance && !names.contains(text(dests[i].name)))
            names << text(dests[i].name);
    cupsFreeDests(n, dests);
    return names;
}

QString DefaultDestination()
{
    Connection c;
    if (!c)
        return {};
    cups_dest_t *dest = cupsGetNamedDest(c.get(), nullptr, nullptr);
    const QString name = dest ? text(dest->name) : QString();
    cupsFreeDests(dest ? 1 : 0, dest);
    return name;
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

Outcome Print(const Job &job, const Progress &progress, std::chrono::milliseconds followFor)
{
    Connection c;
    if (!c)
        return connectFailure(c);
    const QByteArray printer = job.printer.toUtf8();
    const QByteArray title = job.title.toUtf8();

    cups_option_t *options = nullptr;
    int count = 0;
    auto add = [&](const char *name, const QString &value) {
        count = cupsAddOption(name, value.toUtf8().constData(), count, &options);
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

    const int jobId = cupsCreateJob(c.get(), printer.constData(), title.constData(), count, options);
    cupsFreeOptions(count, options);
    if (jobId == 0) {
        const ipp_status_t status = cupsLastError();
        Outcome o = requestFailure(status);
        // The client library may say no more than that it found no such
        // destination; the printer's own answer says why.
        if (status == IPP_STATUS_ERROR_INTERNAL) {
            const State p = printerState(c.get(), job.printer);
            if (p.status > IPP_STATUS_OK_CONFLICTING)
                o = failure(reasonOfStatus(p.status), p.statusText);
        }
        return o;
    }

    if (cupsStartDocument(c.get(), printer.constData(), jobId, title.constData(), CUPS_FORMAT_PDF, 1) !=
        HTTP_STATUS_CONTINUE) {
        const Outcome o = requestFailure(cupsLastError(), jobId);
        cancelJob(job.printer, jobId);
        return o;
    }
    const qint64 total = job.pdf.size();
    for (qint64 sent = 0; sent < total;) {
        if (progress && !progress(sent, total)) {
            // The half-sent document is dropped with its connection.
            c.close();
            cancelJob(job.printer, jobId);
            Outcome o;
            o.state = Outcome::State::Cancelled;
            o.jobId = jobId;
            return o;
        }
        const qint64 n = std::min(kChunk, total - sent);
        if (cupsWriteRequestData(c.get(), job.pdf.constData() + sent, size_t(n)) != HTTP_STATUS_CONTINUE) {
            const Outcome o = requestFailure(cupsLastError(), jobId);
            c.close();
            cancelJob(job.printer, jobId);
            return o;
        }
        sent += n;
    }
    const ipp_status_t finished = cupsFinishDocument(c.get(), printer.constData());
    if (finished > IPP_STATUS_OK_CONFLICTING) {
        const Outcome o = requestFailure(finished, jobId);
        cancelJob(job.printer, jobId);
        return o;
    }

    // Followed until it ends, fails or the time is up; the progress
    // callback may cancel it meanwhile.
    QElapsedTimer since;
    since.start();
    QElapsedTimer stoppedFor;
    for (;;) {
        if (std::optional<Outcome> end = jobEnd(c.get(), job, jobId, stoppedFor))
            return *end;
        if (since.elapsed() >= followFor.count()) {
            Outcome queued;
            queued.state = Outcome::State::Queued;
            queued.jobId = jobId;
            return queued;
        }
        if (!pause(progress, total, kPollMsec)) {
            cancelJob(job.printer, jobId);
            Outcome cancelled;
            cancelled.state = Outcome::State::Cancelled;
            cancelled.jobId = jobId;
            return cancelled;
        }
    }
}

}  // namespace print_system
