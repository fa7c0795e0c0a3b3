#pragma once
// The system's print service (CUPS): the printers it offers and print jobs
// handed to it as the finished PDF itself, so that the printer draws the same
// vector pages the preview shows. No windows: a job reports its progress
// through a callback, which may also cancel it, and ends with an outcome
// that says in Japanese, with the print service's own words, why a job was
// not printed.

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace print_system {

// Whether a print service answers at all; without one a caller prints
// through its own fallback.
bool Available();
// The print service's printers and its default printer (empty: none).
QStringList Destinations();
QString DefaultDestination();

// The PWG media name of a page of `points` (either orientation), for
// example "iso_a4_210x297mm"; empty for an empty size.
QString MediaFor(const QSizeF &points);

struct Job {
    QString printer;
    QString title;        // the job's name in the queue
    QByteArray pdf;       // the document, as the preview shows it
    int firstPage = 0;    // 1-based; 0 (or a range of every page) prints all
    int lastPage = 0;
    int copies = 1;
    QSizeF pagePoints;    // the size of the pages: the paper asked for
    QString colour;       // "color", "monochrome" or empty (the printer's own)
};

struct Outcome {
    enum class State {
        Printed,    // the print service finished the job
        Queued,     // still waiting or printing when the follow-up time ran out
        Cancelled,  // cancelled by the caller's progress callback
        Failed,     // not created, not accepted, stopped or cancelled by the system
    };
    State state = State::Failed;
    int jobId = 0;
    QString reason;      // what happened, in Japanese
    QString systemText;  // the print service's own words (status, reasons, message)

    bool failed() const { return state == State::Failed; }
};

// The message for a failed job: the printer, the reason, the system's text.
QString FailureMessage(const QString &printer, const Outcome &outcome);

// Told the bytes sent of the total while the document goes out, then
// (total, total) while the job is followed; returns false to cancel the job.
using Progress = std::function<bool(qint64 done, qint64 total)>;

// Creates the job on `job.printer`, sends the PDF and follows the job until
// it is finished, fails, or `followFor` has passed. A job that stops on a
// stopped printer or is held is cancelled and reported as failed, so that a
// failure always means nothing is printed later.
Outcome Print(const Job &job, const Progress &progress = {},
              std::chrono::milliseconds followFor = std::chrono::seconds(30));

}  // namespace print_system
