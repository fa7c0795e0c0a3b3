#pragma once
// The start the invoice benchmarks share: the modules opened on a database
// holding the benchmark estimate (bench_modules.h), and that estimate read
// into a new invoice.

#include "bench/bench_modules.h"
#include "editors/document/seikyu_document.h"
#include "platform/db/fbdb.h"

#include <memory>

// The postal database (the header's postal code looks its address up in it),
// every dataset and the masters, with the estimate of 10,023 lines stored
// under `mId`; its line count.
inline int BenchOpenInvoiceModules(BenchModules &b, const QString &mId = QStringLiteral("0000000001"))
{
    fb::ConnectParams zip;
    zip.database = b.dir.filePath(QStringLiteral("ZIP.FDB"));
    DatabaseFiles::CreateZipDatabase(zip);
    b.m.ZIP_PARAMS = zip;
    b.m.SQLC_ZIP.connect(zip);
    b.buildDataSets();
    b.lookup.Master_Open();
    BenchEstimate stored(b.m.SQLC_DB, mId);
    return stored.lines;
}

// The estimate `mId` read into a newly reserved invoice, open in the
// headless document (made the current one first when `current`).
inline std::unique_ptr<TSeikyuDocument> BenchReadInvoice(BenchModules &b, const QString &mId, bool current = false)
{
    auto d = std::make_unique<TSeikyuDocument>(b.m, b.lookup);
    if (current)
        d->MakeCurrent();
    d->OPEN_S_ID = b.m.INSERT_T_SEIKYU();
    d->IS_NEW = true;
    d->INS_COPY_M_ID = mId;
    if (!d->Open() || !d->A_INS_MITSUMORI_READ())
        qFatal("invoice not read: %s", qPrintable(d->ErrorText));
    return d;
}

// The same invoice stored and closed; its id.
inline QString BenchStoreInvoice(BenchModules &b, const QString &mId)
{
    auto d = BenchReadInvoice(b, mId, true);
    if (!d->Commit())
        qFatal("no invoice stored: %s", qPrintable(d->ErrorText));
    const QString id = d->OPEN_S_ID;
    d->Close();
    return id;
}
