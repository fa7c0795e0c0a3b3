#pragma once
// A small mutation fuzzer for the readers of user files (workbooks, settings,
// grid layouts, postal-code files). It mutates seed inputs (bit flips, byte
// runs, tokens from a dictionary, cuts, splices) and feeds each result to the
// reader under test for a bounded time. A reader passes when it neither
// crashes nor trips a sanitizer; refusing the input with an error is fine.
//
// Runs are reproducible: the random seed is printed at the start and can be
// set with QV_FUZZ_SEED; QV_FUZZ_SECONDS overrides the time budget (a longer
// run by hand: QV_FUZZ_SECONDS=600 ctest -L fuzz).

#include <QByteArray>
#include <QByteArrayList>

#include <cstdint>
#include <functional>

namespace fuzz {

struct Options {
    double seconds = 8.0;           // budget, unless QV_FUZZ_SECONDS is set
    uint64_t maxRuns = 0;           // 0: no limit but time
    qsizetype maxLength = 1 << 20;  // mutants are cut to this size
    QByteArrayList dictionary;      // tokens worth splicing in ("XFD1", "<c r=")
};

// Returns the number of inputs tried. The target must not throw for input
// it rejects: it catches the reader's own errors itself.
uint64_t Run(const QByteArrayList &seeds, const std::function<void(const QByteArray &)> &target,
             const Options &options = {});

}  // namespace fuzz
