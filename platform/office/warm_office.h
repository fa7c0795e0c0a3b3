#pragma once
// The warm converter: one headless LibreOffice per program run, kept
// listening on a private pipe, with a profile of its own in a private work
// folder. Workbooks reach it through the program's office helper
// (qv-office-helper.py, run with Debian's python3 and python3-uno), which
// speaks UNO to it. ConvertToPdf() uses it first and falls back to a cold
// LibreOffice when it cannot be had.
//
// The listener starts in the background (Start()) or at the first
// conversion. One that died is started again once within a conversion; a
// conversion that runs past its time or is stopped by the user ends the
// listener (the next one starts a new one). Stop(), also run when the
// program ends, ends it and removes its work folder with the profile lock;
// should the program die first, the helper sees its input close and does
// the same.

#include "platform/office/office.h"

#include <QString>

#include <memory>
#include <optional>

namespace office {

class WarmOffice {
public:
    // The program's one converter.
    static WarmOffice &Instance();
    ~WarmOffice();
    WarmOffice(const WarmOffice &) = delete;
    WarmOffice &operator=(const WarmOffice &) = delete;

    // True when the helper, Debian's python3 and the office program are
    // there (nothing is started).
    bool Available() const;
    // Starts the listener unless it runs or is starting; returns at once.
    // Once it answers, it converts a small book of its own, so that the
    // first conversion finds everything loaded.
    void Start();
    // Converts `workbook` to `pdfOut` as ConvertToPdf() does (time limit,
    // cancel flag, the PDF replaced only by a complete one). Nothing when
    // the warm converter cannot do it (not available, its start failed, the
    // listener died twice): the caller converts cold.
    std::optional<PdfResult> Convert(const QString &workbook, const QString &pdfOut, const PdfOptions &options);
    // Ends the listener and its helper and removes the work folder; waits
    // for them. Harmless when nothing runs. Lifts an EndNow().
    void Stop();
    // The program ends at once (a forced end): the listener's process group
    // is killed and the helper told to go (it removes the work folder),
    // also while a conversion on another thread holds the converter; waits
    // a few seconds at most. No listener is started again (a conversion
    // under way fails) until Stop().
    void EndNow();

    // The listener's process id once it answered, 0 otherwise (for tests).
    qint64 ListenerPid() const;
    // Listeners started in this run (for tests).
    int Starts() const;

private:
    WarmOffice();
    struct Private;
    std::unique_ptr<Private> d;
};

// The office helper shipped with the program, or empty.
QString FindOfficeHelper();

}  // namespace office
