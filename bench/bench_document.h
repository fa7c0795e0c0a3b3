#pragma once
// Benchmarks of the open document: the estimate of 10,023 lines in 4
// levels (bench_modules.h) opened in the headless document core, every
// question answered Yes.

#include "bench/bench_modules.h"
#include "editors/document/document_core.h"
#include "platform/ui/message_box.h"

struct BenchDocument : BenchModules {
    int lines = 0;
    TMitsumoriDocument doc{m, lookup};
    BenchDocument()
    {
        buildDataSets();
        lookup.Master_Open();
        BenchEstimate estimate(m.SQLC_DB, QStringLiteral("0000000001"));
        lines = estimate.lines;
        MessageBox::setAnswerer([](const MessageBox::Request &) { return MessageBox::Result::Yes; });
        doc.OPEN_M_ID = QStringLiteral("0000000001");
        doc.Open();
    }
};
