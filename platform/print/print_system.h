#pragma once
// The system's print service (CUPS): the printers it offers and print jobs
// handed to it as the finished PDF itself, so that the printer draws the same
// vector pages the preview shows. No windows. Every call to the service runs
// on a thread of its own and every request is bounded, so that a service that
// accepts a connection and never answers is told as such within seconds;
// the caller's progress callback is asked in the meantime on the caller's
// thread (a window keeps painting and its 中止 stays live) and may cancel.

#include <QByteArray>
#include <QObject>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace print_system {

// How long one request may go unanswered before the service counts as not
// answering (milliseconds).
extern std::atomic<int> RequestTimeoutMsec;
// How long the state of a followed job may stay unknown (the service stopped
// or does not answer) before the follow ends as unknown (milliseconds).
extern std::atomic<int> UnknownAfterMsec;

// The PWG media name of a page of `points` (either orientation), for
// example "iso_a4_210x297mm"; empty for an empty size.
QString MediaFor(const QSizeF &points);

enum class Reach {
    Answers,       // the service answered
    NotAnswering,  // it took the connection but did not answer in time
    Unreachable,   // the machine is set up for one (ServiceExpected) but it cannot be reached
    Absent,        // no print service on this machine
};

struct Printers {
    Reach reach = Reach::Absent;
    QStringList names;    // queues and the user's instances ("queue/instance")
    QString defaultName;  // the user's default (may be an instance); empty: none
    QString systemText;   // why it could not be asked
};
// The service's printers with the user's own instances and default.
// Blocks for at most RequestTimeoutMsec and a half second.
Printers Look();
// Look() off the caller's thread: `done` is called on the thread of
// `context` once the answer is in, unless `context` is gone by then.
void LookLater(QObject *context, std::function<void(const Printers &)> done);
// Why printing cannot go through the service in the state `reach`, in
// Japanese (empty for Answers and Absent).
QString ReachText(Reach reach);

struct Job {
    QString printer;      // a queue, or "queue/instance" of the user's own
    QString title;        // the job's name in the queue
    QByteArray pdf;       // the document, as the preview shows it
    int firstPage = 0;    // 1-based; 0 (or a range of every page) prints all
    int lastPage = 0;
    int copies = 1;
    QSizeF pagePoints;    // the size of the pages: the paper asked for
    QString colour;       // "color", "monochrome" or empty (the printer's own)
    QString sides;        // "one-sided", "two-sided-long-edge", ... or empty (the printer's own)
};

struct Outcome {
    enum class State {
        HandedOver,  // in the queue: waits its turn or prints
        Held,        // in the queue, held until released at the printer
        Waiting,     // in the queue of a stopped printer: prints once it is resumed
        Printed,     // the print service finished the job
        Cancelled,   // cancelled at the caller's request
        Failed,      // not created, not accepted, stopped or aborted by the system
        Unknown,     // the service stopped answering: printed or not is not known
    };
    State state = State::Failed;
    int jobId = 0;
    QString reason;      // what happened, in Japanese
    QString systemText;  // the print service's own words (status, reasons, message)

    bool failed() const { return state == State::Failed; }
};

// The user's `media` option with its size part replaced by `size`: what
// the user set beyond the size (a tray, a type) stays ("A4,Upper" and
// "iso_a3_297x420mm" give "iso_a3_297x420mm,Upper").
QString MergedMedia(const QString &userMedia, const QString &size);

// The message for a failed job: the printer, the reason, the system's text.
QString FailureMessage(const QString &printer, const Outcome &outcome);
// The message for a job that was handed over and then held, waits on a
// stopped printer, failed or became unknown, naming the document and the
// printer; empty for a job that printed or was cancelled.
QString LaterMessage(const QString &document, const QString &printer, const Outcome &outcome);

// Told the bytes sent of the total while the document goes out, and asked
// again while the service is waited for; returns false to cancel the job.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// Creates the job on `job.printer` with the user's own options of that
// printer (its instance, its defaults) and the job's own (range, copies,
// paper and the user's tray, colour, sides) over them, sends the PDF and
// looks at the job once: handed over, held, waiting on a stopped printer
// (the job stays: the printer prints it once resumed), or failed. A cancel
// asked after the job exists cancels it; one that comes too late leaves it
// HandedOver (or Printed) with the reason why.
Outcome HandOver(const Job &job, const Progress &progress = {});

// Follows a handed-over job until it is printed or has left the queue,
// fails, is held or its state stays unknown for UnknownAfterMsec. A job
// that waits on a stopped printer stays in the queue: `waiting` is told so
// once each time the printer stops, and the follow goes on. Only the
// service itself cancels or aborts a job here. `stop` ends the follow at
// once (the outcome is then HandedOver). Blocks: run it off the window's
// thread.
Outcome Follow(const QString &printer, int jobId, const std::atomic<bool> &stop,
               const std::function<void(const Outcome &)> &waiting = {});

// Whether this machine is set up for a print service (its scheduler is
// installed, or a client configuration or the environment names one),
// whether or not it runs now. Without one, printing goes through the
// caller's own fallback.
bool ServiceExpected();
// Where the scheduler is looked for (tests replace it).
extern QStringList SchedulerPaths;

}  // namespace print_system
