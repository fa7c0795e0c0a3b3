// The mobile estimate workbook of an estimate of 1,000 and of 2,000
// top-level lines: the export (cover, welfare sheet, line rows, closing
// block, an empty materials master, the book written) and the import of
// that book back into the same estimate (read and checked as a whole, every
// row a new line through the line rules, the tree rebuilt, the totals
// recomputed). The export must stay linear in the lines: compare the two
// sizes.
//
// Goal: export and import of 2,000 lines under 2 s each.
//
// Run: build/bench/mobile_book_bench

#include "app/settings/main_settings.h"
#include "bench/bench_main.h"
#include "bench/bench_modules.h"
#include "editors/document/document_core.h"
#include "output/workbook/mobile_book.h"
#include "output/workbook/xls_m.h"
#include "platform/ui/message_box.h"

#include <map>
#include <memory>

namespace {

struct MobileBench : BenchModules {
    std::map<int, std::unique_ptr<TMitsumoriDocument>> docs;
    MobileBench()
    {
        buildDataSets();
        lookup.Master_Open();
        settings::SetPrintFolder(QStringLiteral(QV_PRINT_DIR "/"));
        // every question answered Yes; the bench database has no postal-code
        // database, so the import's postal-code lookup reports itself here
        MessageBox::setAnswerer([](const MessageBox::Request &) { return MessageBox::Result::Yes; });
    }
    // The estimate of `n` top-level lines, opened.
    TMitsumoriDocument &doc(int n)
    {
        auto &d = docs[n];
        if (d)
            return *d;
        const QString mId = fb::formatId(n);
        fb::Statement head(m.SQLC_DB, QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, TANKA_KUBUN, KEI_HASU, TAX_RITSU) "
                                                     "VALUES (:ID, '税抜', '四捨五入', 10)"));
        head.set(QStringLiteral("ID"), mId);
        head.execute();
        m.SQLC_DB.startTransaction(1);
        {
            fb::Statement ins(m.SQLC_DB,
                              QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, "
                                             "NODE_LEVEL, CHILD_COUNT, KOMOKU_NO, KOMOKU_NAME, SHIYO, TANI, M_SU, "
                                             "M_TANKA, M_KEI, Y_SU, Y_TANKA, Y_KEI, TEKIYO) VALUES (:ID, :M_ID, :LINK, "
                                             ":P, 0, 0, :NO, :NAME, '仕様', 'm2', :SU, 1000, :MK, :SU, 700, :YK, '摘要')"));
            for (int i = 0; i < n; ++i) {
                const int id = n * 10 + i;
                ins.set(QStringLiteral("ID"), fb::formatId(id));
                ins.set(QStringLiteral("M_ID"), mId);
                ins.set(QStringLiteral("LINK"), fb::formatId(id));
                ins.set(QStringLiteral("P"), TDM_db_m::NO_ID);
                ins.set(QStringLiteral("NO"), QString::number(i + 1));
                ins.set(QStringLiteral("NAME"), QStringLiteral("項目 %1").arg(i + 1));
                ins.set(QStringLiteral("SU"), 1 + i % 3);
                ins.set(QStringLiteral("MK"), 1000.0 * (1 + i % 3));
                ins.set(QStringLiteral("YK"), 700.0 * (1 + i % 3));
                ins.execute();
            }
        }
        m.SQLC_DB.commit();
        d = std::make_unique<TMitsumoriDocument>(m, lookup);
        d->OPEN_M_ID = mId;
        d->Open();
        d->A_ALL_RECALC();
        return *d;
    }
    QString book(int n) { return dir.filePath(QStringLiteral("mobile_%1.xlsx").arg(n)); }
    void write(TMitsumoriDocument &d, int n)
    {
        d.MakeCurrent();
        TF_xls_m job;
        job.CALL = QStringLiteral("モバイル見積書");
        job.OUT_FILE = book(n);
        job.HATTYUSAKI_OUT_FLG = true;
        job.A_MOBILE_MITSUMORI2(d, mobile::ShownColumns{});
    }
};

MobileBench &bench()
{
    static MobileBench instance;
    return instance;
}

void BM_Export(benchmark::State &state)
{
    const int n = int(state.range(0));
    TMitsumoriDocument &d = bench().doc(n);
    for (auto _ : state)
        bench().write(d, n);
    state.counters["lines"] = n;
}
BENCHMARK(BM_Export)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Import(benchmark::State &state)
{
    const int n = int(state.range(0));
    TMitsumoriDocument &d = bench().doc(n);
    bench().write(d, n);
    for (auto _ : state) {
        d.MakeCurrent();
        if (!d.MOBILE_IMPORT_SUB(bench().book(n)))
            state.SkipWithError("import failed");
    }
    state.counters["lines"] = n;
}
BENCHMARK(BM_Import)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char **argv)
{
    const int rc = RunBenchmarks(argc, argv);
    for (auto &[n, d] : bench().docs)
        d->Close();
    F_mitsumori_sub = nullptr;
    return rc;
}
