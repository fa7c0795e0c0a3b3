// Saves large estimates one after the other until it is killed. The crash
// test starts it, kills it with SIGKILL in the middle of a save, and then
// checks that every estimate in the database has all of its lines or none.
//
// Usage: qv-crash-save <database> <lines> [<client config>]
//   <database>  a file path (embedded engine) or host/port:path (server);
//               the password comes from ISC_PASSWORD.
// Prints "saving <M_ID>" before each commit and "saved <M_ID>" after it.

#include "data/modules/catalogue.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: qv-crash-save <database> <lines>\n");
        return 2;
    }
    fb::ConnectParams p;
    p.database = QString::fromLocal8Bit(argv[1]);
    p.password = qEnvironmentVariable("ISC_PASSWORD");
    if (argc > 3)
        p.config = QString::fromLocal8Bit(argv[3]);
    const int lineCount = std::atoi(argv[2]);

    TDM_db_m m;
    TDM_db_lookup lookup;
    TDM_db_list list;
    m.DB_PARAMS = p;
    try {
        m.SQLC_DB.connect(p);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "connect: %s\n", e.what());
        return 1;
    }
    Catalogue::BuildDataSets(m, lookup, list);
    DM_db_m = &m;
    DM_db_lookup = &lookup;
    DM_db_list = &list;
    // Line ids are made here: one procedure call per line, each in a short
    // transaction of its own, would make the run crawl on forced writes.
    m.CDS_MITSUMORI_SUB->OnNewRecord = nullptr;

    try {
        for (;;) {
            const QString id = m.INSERT_T_MITSUMORI();
            if (id == TDM_db_m::NO_ID) {
                std::fprintf(stderr, "reserve: %s\n", qPrintable(m.LastErrorText));
                return 1;
            }

            for (ds::ClientDataSet *d : {m.CDS_MITSUMORI, m.CDS_MITSUMORI_Y, m.CDS_MITSUMORI_SUB}) {

                d->Close();
                d->Params()[QStringLiteral("M_ID")] = id;
                d->Open(m.SQLC_DB);
            }
            ds::ClientDataSet &lines = *m.CDS_MITSUMORI_SUB;
            ds::Field &subId = lines.FieldByName(QStringLiteral("M_SUB_ID"));
            ds::Field &mId = lines.FieldByName(QStringLiteral("M_ID"));
            ds::Field &name = lines.FieldByName(QStringLiteral("KOMOKU_NAME"));
            ds::Field &level = lines.FieldByName(QStringLiteral("NODE_LEVEL"));
            const qint64 base = qint64(id.toLongLong()) * 100000;
            lines.DisableControls();
            for (int i = 0; i < lineCount; ++i) {
                lines.Append();
                subId.SetAsString(fb::formatId(base + i));
                mId.SetAsString(id);
                name.SetAsString(QStringLiteral("明細 %1 の品名（長めの文字列で頁を埋める）").arg(i));
                level.SetValue(1);
                lines.Post();
            }
            lines.EnableControls();
            m.CDS_MITSUMORI->Edit();
            m.CDS_MITSUMORI->FieldByName(QStringLiteral("KOJI_NAME")).SetAsString(QStringLiteral("耐障害試験"));
            m.CDS_MITSUMORI->Post();
            std::printf("saving %s\n", qPrintable(id));
            std::fflush(stdout);
            if (!m.MITSUMORI_COMMIT(QString(), QString())) {
                std::fprintf(stderr, "save: %s\n", qPrintable(m.LastErrorText));
                return 1;
            }
            std::printf("saved %s\n", qPrintable(id));
            std::fflush(stdout);
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}
