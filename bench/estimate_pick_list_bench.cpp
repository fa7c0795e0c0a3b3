// The estimate pick list on 10,000 estimates in 200 folders: the first
// showing (every estimate listed) and each filter query (customer word,
// status, project code, date range, a folder with its sub-folders), beside
// a raw fetch of the same statement's rows through fb::Statement.
//
// Goal: each within 2× of its raw fetch.
//
// Run: QT_QPA_PLATFORM=offscreen build/bench/estimate_pick_list_bench

#include "bench/bench_modules.h"
#include "lists/picks/document_pick_lists.h"
#include "platform/dataset/dataset.h"
#include "platform/ui/edit_widgets.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>

namespace {

// The fixture fills folders, projects and 10,000 estimates by modulo rules, so the size of each
// filter's result follows from the row number. Each timed window path has a raw partner that takes
// its SQL and parameters from the same window class through BuildStatement, so both sides run the
// same query. applyFilter sets the window's fields and the stub folder pane, which it reaches
// through gPane. The window must therefore be made first, then filtered, and only then queried.
constexpr int kEstimates = 10000;
constexpr int kFolders = 200;
constexpr int kProjects = 100;

struct Bench : BenchModules {
    Bench()
    {
        buildDataSets();
        fb::Connection &c = m.SQLC_DB;
        c.startTransaction(1);
        // 20 top folders under the root, each with 9 children.
        fb::Statement folder(c, QStringLiteral("INSERT INTO T_M_FOLDER (M_FOLDER_ID, M_FOLDER_CD, LINK_ID, P_LINK_ID, "
                                               "NODE_LEVEL, M_FOLDER_NAME, IMG) VALUES (:ID, :ID, :ID, :P, :LV, :N, 0)"));
        for (int i = 1; i <= kFolders; ++i) {
            // Rows 1, 11, 21 and so on are top folders, and the nine after each are its children.
            // For i = 17 the parent is 17 - 16 % 10 = 11; for i = 20 it is 20 - 19 % 10 = 11.
            const bool top = i % 10 == 1;
            folder.set(QStringLiteral("ID"), fb::formatId(i));
            folder.set(QStringLiteral("P"), top ? QStringLiteral("0000000000") : fb::formatId(i - (i - 1) % 10));
            folder.set(QStringLiteral("LV"), top ? 1 : 2);
            folder.set(QStringLiteral("N"), QStringLiteral("フォルダ%1").arg(i));
            folder.execute();
        }
        fb::Statement koji(c, QStringLiteral("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD, KOJI_NAME) VALUES (:ID, :CD, :N)"));
        for (int i = 1; i <= kProjects; ++i) {
            koji.set(QStringLiteral("ID"), fb::formatId(i));
            // The padding makes project 42 read K0042, the code that filter 2 types in.
            koji.set(QStringLiteral("CD"), QStringLiteral("K%1").arg(i, 4, 10, QLatin1Char('0')));
            koji.set(QStringLiteral("N"), QStringLiteral("工事%1").arg(i));
            koji.execute();
        }
        fb::Statement ins(c, QStringLiteral(
                                 "INSERT INTO T_MITSUMORI (M_ID, M_NO, M_FOLDER_ID, KOJI_ID, CUST_NAME, M_SAKI, KOJI_NAME, "
                                 "KOJI_BASYO, M_DATE, JYOKYO_FLG, KEIYAKU_FLG, M_KEI, M_TAX, M_KEI_KOMI, M_BIKOU) VALUES "
                                 "(:ID, :NO, :F, :K, :C, :S, :N, :B, :D, :J, :KY, :KEI, :TAX, :KOMI, :BI)"));
        const QString names[] = {QStringLiteral("山田工務店"), QStringLiteral("田中建設"), QStringLiteral("佐藤設備"),
                                 QStringLiteral("鈴木塗装"), QStringLiteral("高橋電気")};
        const QString status[] = {QStringLiteral("見積"), QStringLiteral("契約"), QStringLiteral("完成"),
                                  QStringLiteral("保留")};
        for (int i = 1; i <= kEstimates; ++i) {
            ins.set(QStringLiteral("ID"), fb::formatId(i));
            ins.set(QStringLiteral("NO"), QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')));
            // The remainder spreads the estimates evenly, 50 to a folder, so folders 1 to 10 hold
            // 500 between them.
            ins.set(QStringLiteral("F"), fb::formatId(i % kFolders + 1));
            // Two thirds of the estimates have no project, so the query also meets NULL in
            // KOJI_ID. K0042 needs i % 100 = 41 and i divisible by 3, as with 141 and 441, which
            // leaves 33 estimates.
            if (i % 3 == 0)
                ins.set(QStringLiteral("K"), fb::formatId(i % kProjects + 1));
            else
                ins.setNull(QStringLiteral("K"));
            // Every fifth estimate gets the 山田 name, 2,000 in all; the number appended makes each
            // customer name different.
            ins.set(QStringLiteral("C"), names[i % 5] + QString::number(i));
            ins.set(QStringLiteral("S"), QStringLiteral("見積先%1").arg(i));
            ins.set(QStringLiteral("N"), QStringLiteral("工事名 %1 様邸 改修工事").arg(i));
            ins.set(QStringLiteral("B"), QStringLiteral("東京都千代田区%1").arg(i % 50));
            // Dates run over 1,500 days from 2020-01-01 and then start again. The year 2021 covers
            // offsets 366 to 730, each used seven times, so 2,555 estimates fall in the range of
            // filter 3.
            ins.set(QStringLiteral("D"), fb::Timestamp::fromDate(QDate(2020, 1, 1).addDays(i % 1500)));
            ins.set(QStringLiteral("J"), status[i % 4]);
            // This is the same remainder that picks 契約 from the status array, so the flag and the
            // status agree; change both together.
            if (i % 4 == 1)
                ins.set(QStringLiteral("KY"), QStringLiteral("契約"));
            else
                ins.setNull(QStringLiteral("KY"));
            // The three amounts stay consistent: for i = 5, 100005 plus 10000 tax gives 110005.
            ins.set(QStringLiteral("KEI"), 100000.0 + i);
            ins.set(QStringLiteral("TAX"), 10000.0);
            ins.set(QStringLiteral("KOMI"), 110000.0 + i);
            ins.set(QStringLiteral("BI"), QStringLiteral("メモ %1").arg(i));
            ins.execute();
        }
        c.commit();
    }
};

Bench &bench()
{
    static Bench instance;
    return instance;
}

// The folder tree standing in for the real one: folder 1 and its 9 children.
struct BenchPane : lists::IFolderPane {
    QLabel widget;
    bool sub = false;
    QWidget *Widget() override { return &widget; }
    void Build() override {}
    lists::Clause FolderClause() const override
    {
        // An empty clause leaves the folder out of the query, which is the state for every filter
        // except 4.
        if (!sub)
            return {};
        lists::Clause c;
        QStringList names;
        for (int i = 1; i <= 10; ++i) {
            names << QStringLiteral(":F%1").arg(i);
            c.params.insert(QStringLiteral("F%1").arg(i), fb::formatId(i));
        }
        // The text starts with AND because it continues a WHERE condition. Its placeholders :F1 to
        // :F10 match the parameter keys F1 to F10, which carry no colon.
        c.sql = QStringLiteral("AND  M. M_FOLDER_ID IN (") + names.join(u',') + QStringLiteral(") ");
        return c;
    }
    QString FocusedFolderId() const override { return {}; }
};

// Points to the pane of the window made last and does not own it. It may be used only while that
// window lives, and a second window would redirect it.
BenchPane *gPane = nullptr;
lists::FolderPaneFactory paneFactory()
{
    return [](lists::TDocPickList &) {
        auto p = std::make_unique<BenchPane>();
        // The address is taken before the unique_ptr is handed over to the caller.
        gPane = p.get();
        return p;
    };
}

// The filters, one per benchmark argument.
void applyFilter(lists::TF_mitsumori_list &w, int filter)
{
    // Everything is reset first, so exactly one filter is active whatever was set before.
    w.E_CUST_NAME->clear();
    w.E_KOJI_CD->clear();
    w.E_S_DATE->clear();
    w.E_E_DATE->clear();
    w.CB_JYOKYO_FLG->setCurrentIndex(0);
    gPane->sub = false;
    switch (filter) {
    case 0: w.E_CUST_NAME->setText(QStringLiteral("山田")); break;
    case 1: w.CB_JYOKYO_FLG->setCurrentIndex(w.CB_JYOKYO_FLG->findText(QStringLiteral("契約"))); break;
    case 2: w.E_KOJI_CD->setText(QStringLiteral("K0042")); break;
    case 3:
        w.E_S_DATE->setText(QStringLiteral("2021/01/01"));
        w.E_E_DATE->setText(QStringLiteral("2021/12/31"));
        break;
    case 4: gPane->sub = true; break;
    default: break;
    }
}

void BM_FirstShow(benchmark::State &state)
{
    bench();
    for (auto _ : state) {
        lists::TF_mitsumori_list w(nullptr, paneFactory());
        w.show();
        // No filter is set on a new window, so anything but the full 10,000 rows means the timing
        // is of the wrong work.
        if (w.DataSet()->RecordCount() != kEstimates)
            state.SkipWithError("wrong count");
        w.hide();
    }
}

void BM_FirstShowRaw(benchmark::State &state)
{
    Bench &b = bench();
    lists::TF_mitsumori_list w(nullptr, paneFactory());
    lists::TDocPickList::Statement st;
    // The statement is built once, outside the loop, so the baseline pays only for fetching.
    w.BuildStatement(st);
    for (auto _ : state)
        if (BenchRawFetch(b.m.SQLC_DB, st.sql, st.params) != kEstimates)
            state.SkipWithError("wrong count");
}

void BM_Filter(benchmark::State &state)
{
    bench();
    lists::TF_mitsumori_list w(nullptr, paneFactory());
    // The first showing and the filter entry happen before the loop; each iteration times only the
    // repeated query.
    w.show();
    applyFilter(w, static_cast<int>(state.range(0)));
    for (auto _ : state)
        w.A_DATA_OPENExecute();
    state.counters["found"] = w.DataSet()->RecordCount();
}

void BM_FilterRaw(benchmark::State &state)
{
    Bench &b = bench();
    lists::TF_mitsumori_list w(nullptr, paneFactory());
    w.show();
    applyFilter(w, static_cast<int>(state.range(0)));
    lists::TDocPickList::Statement st;
    w.BuildStatement(st);
    int found = 0;
    for (auto _ : state)
        found = BenchRawFetch(b.m.SQLC_DB, st.sql, st.params);
    // Should equal the count BM_Filter reports for the same argument.
    state.counters["found"] = found;
}

}  // namespace

BENCHMARK(BM_FirstShow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstShowRaw)->Unit(benchmark::kMillisecond);
// 0 customer word, 1 status, 2 project code, 3 date range, 4 folder with sub-folders
BENCHMARK(BM_Filter)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilterRaw)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

// The windows are widgets, so the runner is given QApplication as its application type.
int main(int argc, char **argv) { return RunBenchmarks<QApplication>(argc, argv); }
