#pragma once
// The office program: opening a file with the desktop's program for it, and
// turning a workbook into a PDF with LibreOffice running headless.

#include <QString>

#include <atomic>
#include <functional>

namespace office {

// Opens a local file with the program the desktop associates with it.
// False when the file does not exist or nothing could open it.
bool OpenWithDesktop(const QString &path);
// The same through the desktop's handler (xdg-open), waiting up to `waitMs`
// for its verdict while the window keeps painting: empty when the file was
// handed over (or the handler is still busy opening it), else the reason
// it could not be opened in one sentence. What the handler itself wrote
// (its own words, often many lines) goes to `said` when given, else it is
// added to the reason on lines of its own.
QString OpenWithDesktopHandler(const QString &path, int waitMs = 4000, QString *said = nullptr);

// How far a conversion is, as the converter tells it: LibreOffice starting
// (no figures), the book being read (`value` of `range`), the PDF being
// written (`value` pages of `range`).
struct PdfProgress {
    enum class Stage { Starting, Reading, Writing };
    Stage stage = Stage::Starting;
    int value = 0;
    int range = 0;
};

struct PdfOptions {
    // The office program to run; empty: "soffice", then "libreoffice" on PATH.
    QString program;
    // How long the conversion may take before the program is stopped: at
    // least `timeoutMs`, and `perPageMs` for each of `pages` when the book's
    // page count is known (a list of hundreds of pages takes minutes on a
    // busy machine). See TimeLimitMs().
    int timeoutMs = 120000;
    int pages = 0;
    int perPageMs = 1000;
    // When set and it turns true, the program is stopped and the conversion
    // ends with Status::Cancelled (polled a few times a second).
    const std::atomic<bool> *cancel = nullptr;
    // Sent to the program's warm converter (one LibreOffice kept listening,
    // see warm_office.h) when it can be had; a cold LibreOffice otherwise.
    // Never when `program` is given.
    bool warm = true;
    // Told how far the conversion is, on the thread that converts; the
    // figures come from the warm converter (a cold one says only that it
    // starts).
    std::function<void(const PdfProgress &)> progress;
};

struct PdfResult {
    enum class Status { Ok, ProgramMissing, BadInput, StartFailed, Failed, TimedOut, WriteFailed, Cancelled };
    Status status = Status::Ok;
    QString error;  // the reason in the user's words; empty on success

    bool ok() const { return status == Status::Ok; }
    explicit operator bool() const { return ok(); }
};

// The time a conversion with `options` may take, in milliseconds.
int TimeLimitMs(const PdfOptions &options);

// The office program that ConvertToPdf() would run, or empty.
QString FindOfficeProgram(const PdfOptions &options = {});

// Converts `workbook` (formulas recalculated on load) to the PDF file
// `pdfOut`: through the warm converter when `options.warm` allows and it can
// be had, else cold. `pdfOut` is replaced only by a complete PDF (a new one
// with the user's normal mode, a replaced one keeping its mode). Blocks
// until the conversion ends or the time is up: call it from a worker thread
// when the window must stay responsive.
PdfResult ConvertToPdf(const QString &workbook, const QString &pdfOut,
                       const PdfOptions &options = {});
// The cold path alone: a LibreOffice of its own for this one conversion, with
// its own profile and work folder, removed afterwards.
PdfResult ConvertCold(const QString &workbook, const QString &pdfOut, const PdfOptions &options = {});

}  // namespace office
