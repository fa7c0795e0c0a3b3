// The project list on a fresh database: its sort and title marks, the
// computed amounts and the rate totals, the search word's size rule, the
// conditions dialog as a user leaves it, the delete of projects and of
// project folders under the lock settings, the status question, the editor
// round trip, and the window in the main window as a user meets it.

#include "lists/commands/koji_commands.h"

#include "shell/main/f_main.h"
#include "app/settings/main_settings.h"
#include "lists/commands/estimate_commands.h"
#include "lists/conditions/column_dialog.h"
#include "lists/conditions/condition_dialogs.h"
#include "lists/folders/folder_tree.h"
#include "lists/window/koji_list.h"
#include "lists/window/list_window.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/tree/node_store.h"
#include "platform/ui/edit_widgets.h"
#include "tests/app/dialogs/dialog_fixture.h"
#include "tests/support/menu_walker.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <vector>

using namespace lists;
using conditions::TF_koji_sql;

namespace {

// Each test starts from empty document tables and its own settings, drives a list window without a
// main window around it, and reads the outcome from dm.CDS_Q_KOJI, the data set that the window's
// query fills. Message texts collect in `shown`, and `answers` holds the replies to questions, so
// a test clears `shown` just before the step it checks.
class KojiListTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        ASSERT_TRUE(gridDir.isValid());
        // settings::Current() hands out a reference to shared settings, so a copy is taken before
        // the first change and TearDown writes it back. Without that, the values set here would
        // leak into later tests.
        kept = settings::Current();
        TMainSettings &s = settings::Current();
        s.GRIDPass = gridDir.path();
        s.SortOrder = QString();
        s.AutoRefresh = QStringLiteral("False");
        s.KOJI_JYOKYO_UPDATE_FLG = QStringLiteral("False");
        // One decimal is what the total boxes are checked against: 2500/3000 is 83.333 percent and
        // must read "83.3".
        s.RIEKI_RITSU_FORMAT = QStringLiteral(",0.0");
        // Children go before their parents: payments before invoices, the _SUB tables before their
        // heads, T_KOJI last. No step leaves a row pointing at a parent that has already gone.
        for (const char *t : {"T_NYUKIN", "T_TYUMON_SUB", "T_TYUMON", "T_SEIKYU_SUB", "T_SEIKYU", "T_MITSUMORI_SUB",
                              "T_MITSUMORI", "T_KOJI"})
            exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(t)));
        // The top node, level 0, must survive: the folders that tests add on level 1 name
        // 0000000000 as their parent link.
        exec("DELETE FROM T_K_FOLDER WHERE NODE_LEVEL > 0");
        exec("UPDATE T_LOCK SET USE_FLG = 0, DELETE_FLG = 0, COPY_FLG = 0, LOAD_FLG = 0, JYOKYO_FLG = 0, "
             "UNLOCK_PASSWORD = NULL");
        // Comes after the T_LOCK reset on purpose. A test that later changes T_LOCK to switch the
        // lock on, or adds an employee, calls Master_Open again before it relies on the change.
        ASSERT_TRUE(lookup.Master_Open());
        RegisterKojiListWindow();
        // Stands in for the project editor. It keeps the request for the test to inspect and
        // reports `editorHolds` as the project saved, so an empty `editorHolds` plays a cancelled
        // editor. The caller may pass no place for the saved id, hence the check.
        EstimateOpeners().project = [this](QWidget *, const ProjectOpenRequest &r) {
            opened.push_back(r);
            if (r.savedKojiId)
                *r.savedKojiId = editorHolds;
        };
    }
    void TearDown() override
    {
        // The hooks are shared and their lambdas capture this fixture or a test's locals, so they
        // are emptied before those objects go. The settings copy is put back before the base
        // fixture is taken down.
        EstimateOpeners() = {};
        TDocumentCommands::AskStatus = nullptr;
        TKojiListCommands::Import = nullptr;
        settings::Current() = kept;
        DialogFixture::TearDown();
    }
    void exec(const QString &sql) { dm.SQLC_DB.execute(sql); }
    void exec(const char *sql) { exec(QString::fromUtf8(sql)); }
    // Project n gets number 90000 + n. The documents of project n use 10000, 20000, 30000 and
    // 40000 plus n, so ids of different kinds cannot meet and a test can work out each id from n.
    static QString id(int n) { return fb::formatId(90000 + n); }
    // Only the number and the code have to be given. A null `folder` or `syain` is stored as SQL
    // NULL, which is a different input from the id 0000000000.
    struct Project {
        int n;
        const char *cd;
        const char *name = "工事";
        double m = 0, y = 0;        // contract and budget, with tax
        const char *folder = nullptr;
        const char *syain = nullptr;
        const char *koki = "2026-04-10";
    };
    // :M and :Y each stand twice in the statement, so one set() fills the amount without tax and
    // the one with tax alike. The order amounts are not set here; a test that needs them updates
    // the row afterwards.
    void project(const Project &p)
    {
        fb::Statement st(dm.SQLC_DB,
                         QStringLiteral("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD, KOJI_NAME, M_KEI, M_KEI_KOMI, Y_KEI, "
                                        "Y_KEI_KOMI, S_KEI_KOMI, N_KEI_KOMI, K_FOLDER_ID, SYAIN_ID, KOKI_S) "
                                        "VALUES (:I, :C, :N, :M, :M, :Y, :Y, 0, 0, :F, :S, :K)"));
        st.set(QStringLiteral("I"), id(p.n));
        st.set(QStringLiteral("C"), QString::fromUtf8(p.cd));
        st.set(QStringLiteral("N"), QString::fromUtf8(p.name));
        st.set(QStringLiteral("M"), p.m);
        st.set(QStringLiteral("Y"), p.y);
        p.folder ? st.set(QStringLiteral("F"), QString::fromLatin1(p.folder)) : st.setNull(QStringLiteral("F"));
        p.syain ? st.set(QStringLiteral("S"), QString::fromLatin1(p.syain)) : st.setNull(QStringLiteral("S"));
        st.set(QStringLiteral("K"), QString::fromLatin1(p.koki));
        st.execute();
    }
    // The folder's id also serves as its code. `parentLink` must be the LINK_ID of the folder
    // above, and `level` one more than that folder's level; nothing here checks either.
    void folder(const char *fid, const char *link, const char *parentLink, int level, const char *name)
    {
        exec(QStringLiteral("INSERT INTO T_K_FOLDER (K_FOLDER_ID, K_FOLDER_CD, LINK_ID, P_LINK_ID, NODE_LEVEL, "
                            "K_FOLDER_NAME, IMG) VALUES ('%1', '%1', '%2', '%3', %4, '%5', 0)")
                 .arg(QLatin1String(fid), QLatin1String(link), QLatin1String(parentLink))
                 .arg(level)
                 .arg(QString::fromUtf8(name)));
    }
    // One document of each kind on project n; `locked`: the table whose document is locked.
    void documents(int n, const char *locked = nullptr)
    {
        // Gives an SQL literal, not a value: the quoted lock word for the one table named in
        // `locked`, a bare NULL for the others. That is why %4 has no quotes in the statements
        // below.
        const auto lock = [&](const char *t) {
            return locked && QLatin1String(locked) == QLatin1String(t) ? QStringLiteral("'ロック'") : QStringLiteral("NULL");
        };
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_ID, LOCK_FLG) VALUES ('%1', 'M%2', '%3', %4)")
                 .arg(fb::formatId(10000 + n)).arg(n).arg(id(n), lock("T_MITSUMORI")));
        exec(QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_ID, LOCK_FLG) VALUES ('%1', 'S%2', '%3', %4)")
                 .arg(fb::formatId(20000 + n)).arg(n).arg(id(n), lock("T_SEIKYU")));
        // The payment hangs on the invoice inserted just above (20000 + n) as well as on the
        // project, so a delete has to reach it too. It has no lock of its own here.
        exec(QStringLiteral("INSERT INTO T_NYUKIN (NYUKIN_ID, S_ID, KOJI_ID, N_KEI_KOMI) VALUES ('%1', '%2', '%3', 10)")
                 .arg(fb::formatId(30000 + n), fb::formatId(20000 + n), id(n)));
        exec(QStringLiteral("INSERT INTO T_TYUMON (T_ID, T_NO, KOJI_ID, LOCK_FLG) VALUES ('%1', 'T%2', '%3', %4)")
                 .arg(fb::formatId(40000 + n)).arg(n).arg(id(n), lock("T_TYUMON")));
    }
    // Returns the first column of the first row as a number. The result of fetch() is not looked
    // at, so the query must be one that always gives a row, such as SELECT COUNT(*).
    int stored(const QString &sql)
    {
        fb::Statement s(dm.SQLC_DB, sql);
        s.open();
        s.fetch();
        return s.asInt(0);
    }
    int count(const char *table, int n)
    {
        return stored(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE KOJI_ID = '%2'").arg(QLatin1String(table), id(n)));
    }
    // The window has no parent and belongs to the caller. It closes when the pointer goes out of
    // scope, which matters to tests that look at what a window keeps from one opening to the next.
    std::unique_ptr<TListWindow> window()
    {
        auto w = std::make_unique<TListWindow>(KojiListDescriptor(), nullptr);
        w->resize(1100, 600);
        return w;
    }
    // The codes in the order the list shows them. Rows are read by position, counted from 0,
    // instead of stepping through the records.
    QStringList codes()
    {
        ds::ClientDataSet &d = *dm.CDS_Q_KOJI;
        QStringList r;
        const int idx = d.FieldByName(QStringLiteral("KOJI_CD")).Index();
        for (int i = 0; i < d.RecordCount(); ++i)
            r << d.VisibleValue(i, idx).toString();
        return r;
    }
    // Turns a project id into the 1-based record number that SetRecNo and ClickRow take, while
    // VisibleValue counts from 0. The result is 0 when the project is not in the list.
    int recNoOf(const QString &kojiId)
    {
        ds::ClientDataSet &d = *dm.CDS_Q_KOJI;
        const int idx = d.FieldByName(QStringLiteral("KOJI_ID")).Index();
        for (int r = 0; r < d.RecordCount(); ++r)
            if (d.VisibleValue(r, idx).toString() == kojiId)
                return r + 1;
        return 0;
    }
    QString title(TListWindow &w, const char *field)
    {
        for (int i = 0; i < w.RxDBGrid1->columnCount(); ++i)
            if (w.RxDBGrid1->column(i).fieldName == QLatin1String(field))
                return w.RxDBGrid1->column(i).title;
        return QStringLiteral("<none>");
    }
    // Puts a sort column in the registry as if an earlier window had left it there. ASSERT_TRUE in
    // a helper leaves only the helper, not the test, so a caller that depends on the key has to
    // check for itself.
    void storeOrderColumn(const QString &value)
    {
        os::Registry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\F_koji"), true));
        reg.WriteString(QStringLiteral("ORDER_COLUMN"), value);
    }

    QTemporaryDir gridDir;
    TMainSettings kept;
    std::vector<ProjectOpenRequest> opened;
    QString editorHolds;
};

// Gives the window's own conditions dialog, not a new one, so whatever a test sets on it rules
// that window's next query. EXPECT is used because ASSERT cannot stand in a function that returns
// a value.
TF_koji_sql &kojiDialogOf(TListWindow &w)
{
    auto *d = dynamic_cast<TF_koji_sql *>(w.Conditions());
    EXPECT_NE(d, nullptr);
    return *d;
}

// Uses click() and not setChecked(), so that handlers of the clicked signal run as for a user. A
// box already ticked is left alone, since a second click would clear it.
void tick(TF_koji_sql &d, int n, const QString &op = {})
{
    if (!d.CheckBox(n)->isChecked())
        d.CheckBox(n)->click();
    // Not every condition needs an operator: CB(n) may be null, and an empty `op` leaves the
    // choice as it is. A text that is not in the box makes findText return -1, which clears the
    // choice.
    if (QComboBox *cb = d.CB(n); cb && !op.isEmpty())
        cb->setCurrentIndex(cb->findText(op));
}

}  // namespace

// ---------------------------------------------------------------- sorting

TEST_F(KojiListTest, SortsByCodeAtFirstAndMarksOnlyANumberedSortColumn)
{
    // Ids and codes run in different orders on purpose. By id the codes read 003, 001, 002, by id
    // backwards 002, 001, 003, and by code 001, 002, 003, so each result shows which sort was at
    // work.
    project({1, "003"});
    project({2, "001"});
    project({3, "002"});
    {
        // The block ends the first window before the registry values are written below, so its
        // closing cannot replace them.
        auto w = window();
        w->A_EXECSQLExecute();
        EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
        EXPECT_EQ(w->ORDER_COLUMN, QStringLiteral("KOJI_CD"));
        EXPECT_EQ(codes(), (QStringList{"001", "002", "003"}));
        EXPECT_EQ(title(*w, "KOJI_CD"), QStringLiteral("工事No"));

        // After a title click ORDER_COLUMN holds the column's number instead of its name, and only
        // the numbered form puts a mark on the title.
        w->TitleClick(QStringLiteral("KOJI_CD"));
        EXPECT_EQ(w->ORDER_COLUMN, QStringLiteral("2"));
        EXPECT_EQ(codes(), (QStringList{"003", "002", "001"}));
        EXPECT_EQ(title(*w, "KOJI_CD"), QStringLiteral("工事No;▽"));

        w->A_SORTExecute(false);  // 降順: the last registered first, no mark
        EXPECT_EQ(w->ORDER_COLUMN, QStringLiteral("KOJI_ID"));
        EXPECT_EQ(codes(), (QStringList{"002", "001", "003"}));
        EXPECT_EQ(title(*w, "KOJI_CD"), QStringLiteral("工事No"));
    }
    // What was in force at close comes back; a value naming no column of
    // the list (edited or damaged) sorts by the code.
    struct Case {
        const char *stored;
        const char *column;
        QStringList codes;
    };
    // All four run ascending. "KOJI_ID" and "2" are accepted as they stand. The third text begins
    // with a real column name but is not one as a whole, and 99 lies beyond the columns, so both
    // must fall back to KOJI_CD.
    const Case cases[] = {
        {"KOJI_ID", "KOJI_ID", {"003", "001", "002"}},
        {"2", "2", {"001", "002", "003"}},
        {"KOJI_CD DESC; DELETE FROM T_KOJI", "KOJI_CD", {"001", "002", "003"}},
        {"99", "KOJI_CD", {"001", "002", "003"}},
    };
    for (const Case &c : cases) {
        storeOrderColumn(QString::fromLatin1(c.stored));
        os::Registry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\F_koji"), true));
        // The direction is written anew in each round, because the window of the round before, or
        // the descending sort above, may have left another one.
        reg.WriteString(QStringLiteral("SORT_DIRECTION"), QStringLiteral("昇順"));
        auto w = window();
        w->A_EXECSQLExecute();
        EXPECT_EQ(w->ORDER_COLUMN, QString::fromLatin1(c.column)) << c.stored;
        EXPECT_EQ(codes(), c.codes) << c.stored;
    }
    // One of the stored values contains a DELETE statement; three rows left show that the text
    // never ran as SQL.
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM T_KOJI")), 3);
}

// ---------------------------------------------------------------- amounts

TEST_F(KojiListTest, ComputedAmountsAndRateTotalsHoldOverMissingOrdersAndZeroContracts)
{
    project({1, "001", "注文なし", 1000, 600});
    project({2, "002", "契約ゼロ", 0, 500});
    project({3, "003", "注文あり", 2000, 1000});
    // Only project 3 gets order amounts. Projects 1 and 2 keep what the insert left, which the
    // list must treat as 0.
    exec(QStringLiteral("UPDATE T_KOJI SET T_KEI = 500, T_KEI_KOMI = 500 WHERE KOJI_ID = '%1'").arg(id(3)));
    auto w = window();
    w->A_P_TOTALExecute(true);
    w->A_EXECSQLExecute();
    ds::ClientDataSet &d = *dm.CDS_Q_KOJI;
    struct Case {
        int n;
        double tKei, tRieki, tRitsu, yRitsu, yZan;
    };
    // Project 3 traced: contract 2000 less orders 500 is a profit of 1500, or 75 percent; less
    // budget 1000 it is 50 percent; the budget left is 1000 - 500 = 500. In project 1 the budget
    // rate is (1000 - 600) / 1000 = 40 percent, and all 600 is left.
    const Case cases[] = {
        {1, 0, 1000, 100, 40, 600},  // no orders: the whole contract is profit over orders
        {2, 0, 0, 0, 0, 500},        // contract 0: both rates 0
        {3, 500, 1500, 75, 50, 500},
    };
    for (const Case &c : cases) {
        // Locate makes the project the current record, and the field reads below depend on that.
        // Without a match they would check some other row, hence ASSERT.
        ASSERT_TRUE(d.Locate(QStringLiteral("KOJI_ID"), id(c.n)));
        EXPECT_DOUBLE_EQ(d.FieldByName(QStringLiteral("T_KEI_KOMI")).AsFloat(), c.tKei) << c.n;
        EXPECT_DOUBLE_EQ(d.FieldByName(QStringLiteral("T_RIEKI_KOMI")).AsFloat(), c.tRieki) << c.n;
        EXPECT_DOUBLE_EQ(d.FieldByName(QStringLiteral("T_RIEKI_RITSU_KOMI")).AsFloat(), c.tRitsu) << c.n;
        EXPECT_DOUBLE_EQ(d.FieldByName(QStringLiteral("Y_RIEKI_RITSU_KOMI")).AsFloat(), c.yRitsu) << c.n;
        EXPECT_DOUBLE_EQ(d.FieldByName(QStringLiteral("Y_ZAN_KOMI")).AsFloat(), c.yZan) << c.n;
    }
    ASSERT_EQ(w->TotalEdits.size(), 12);
    EXPECT_EQ(w->TotalEdits[0]->text(), QStringLiteral("3,000"));    // 契約金額
    EXPECT_EQ(w->TotalEdits[9]->text(), QStringLiteral("30.0"));     // 実行利益率 (3000-2100)/3000
    // The 2500 is 1000 + 0 + 1500 from the three rows. Averaging the row rates 100, 0 and 75 would
    // give 58.3, so this value tells the two ways apart.
    EXPECT_EQ(w->TotalEdits[11]->text(), QStringLiteral("83.3"));    // 注文利益率 2500/3000, a ratio of sums

    // Only the project with a zero contract: the rate totals stay empty.
    w->CB_WORD->setEditText(QStringLiteral("契約ゼロ"));
    w->A_EXECSQLExecute();
    // With one row of contract 0 there is nothing to divide by. The row itself shows a rate of 0,
    // but the total boxes are left blank, which the next lines tell apart.
    ASSERT_EQ(d.RecordCount(), 1);
    EXPECT_EQ(w->TotalEdits[0]->text(), QStringLiteral("0"));
    EXPECT_EQ(w->TotalEdits[9]->text(), QString());
    EXPECT_EQ(w->TotalEdits[11]->text(), QString());
}

// ---------------------------------------------------------------- search word

TEST_F(KojiListTest, ASearchWordLongerThanTheCodeAllowsFindsNamesOnly)
{
    // The code of project 1 contains the nine-letter word too. Finding only X1, which has the word
    // in its name, proves that the code was left out of the search.
    project({1, "ABCDEFGHIJ", "改修"});
    project({2, "X1", "ABCDEFGHI邸"});
    project({3, "ＡＢＣ", "外構"});
    auto w = window();
    struct Case {
        const char *word;
        QStringList codes;
    };
    const Case cases[] = {
        {"ABCDEFGHI", {"X1"}},                 // nine characters: never the code
        {"ABCDEFGH", {"ABCDEFGHIJ", "X1"}},   // eight: code and name
        {"abc", {}},                           // the three forms, not another case
        {"ABC", {"ABCDEFGHIJ", "X1", "ＡＢＣ"}},  // the full-width code too
    };
    for (const Case &c : cases) {
        w->CB_WORD->setEditText(QString::fromUtf8(c.word));
        w->A_EXECSQLExecute();
        // Both lists are sorted before comparing, because this test is about which projects are
        // found and not about their order.
        QStringList got = codes();
        got.sort();
        QStringList want = c.codes;
        want.sort();
        EXPECT_EQ(got, want) << c.word;
    }
}

// ---------------------------------------------------------------- conditions

TEST_F(KojiListTest, ConditionsDialogChecksDatesAndItsControlsRuleTheNextQuery)
{
    exec("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME) VALUES ('0000050001', 'T1', '田中')");
    // The employee was added after SetUp opened the masters, so they are opened again before the
    // dialog has to turn code T1 into a name.
    ASSERT_TRUE(lookup.Master_Open());
    // The three rows cover the employee cases, a real one, the id 0000000000 and NULL, and the
    // start dates lie a month apart so that a date range can pick out one of them.
    project({1, "001", "田中邸", 0, 0, nullptr, "0000050001", "2026-04-01"});
    project({2, "002", "佐藤邸", 0, 0, nullptr, "0000000000", "2026-05-01"});
    project({3, "003", "", 0, 0, nullptr, nullptr, "2026-06-01"});
    auto w = window();
    w->A_EXECSQLExecute();
    TF_koji_sql &d = kojiDialogOf(*w);

    // A date box takes digits and "/" and tidies the date on leaving it.
    d.show();
    // Key presses and focus checks need an active window; without the wait, focusWidget() and the
    // typed text could not be relied on.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    QTest::mouseClick(d.CheckBox(8), Qt::LeftButton);
    ASSERT_TRUE(d.CheckBox(8)->isChecked());
    EXPECT_EQ(d.focusWidget(), d.E_KOKI_S_S);
    d.E_KOKI_S_S->clear();
    // The "a" is typed but must not arrive, so "2026/4a/1" becomes "2026/4/1". Tab then leaves the
    // box, and that is what pads the month and the day to two digits.
    QTest::keyClicks(d.E_KOKI_S_S, QStringLiteral("2026/4a/1"));
    EXPECT_EQ(d.E_KOKI_S_S->text(), QStringLiteral("2026/4/1"));
    QTest::keyClick(d.E_KOKI_S_S, Qt::Key_Tab);
    EXPECT_EQ(d.E_KOKI_S_S->text(), QStringLiteral("2026/04/01"));
    d.hide();

    // The checks, in screen order, with the focus on the offending box.
    struct Case {
        const char *from, *to;
        const char *message;
        QLineEdit *TF_koji_sql::*focus;
    };
    const Case cases[] = {
        {"2026/04/02", "2026/04/01", "集計期間として正しくありません。", &TF_koji_sql::E_KOKI_S_S},
        {"2026/13/01", "2026/04/30", "日付として認識できません。", &TF_koji_sql::E_KOKI_S_S},
        {"2026/04/01", "x", "日付として認識できません。", &TF_koji_sql::E_KOKI_S_E},
    };
    for (const Case &c : cases) {
        // setText does not go through the keyboard, so it can put in values such as "x" that
        // typing would not let through, and the check on the commit button is tested on its own.
        d.E_KOKI_S_S->setText(QString::fromLatin1(c.from));
        d.E_KOKI_S_E->setText(QString::fromLatin1(c.to));
        shown.clear();
        QWidget *focused = nullptr;
        // Has to be queued before ShowModal, which does not return until the dialog closes; the
        // timer fires inside its event loop. A refused commit keeps the dialog open, so the focus
        // is read first and reject() then ends the wait.
        QTimer::singleShot(0, [&] {
            d.BB_COMMIT->click();
            focused = d.focusWidget();
            d.reject();
        });
        EXPECT_FALSE(d.ShowModal(w.get())) << c.from;
        EXPECT_EQ(shown, QStringList{QString::fromUtf8(c.message)}) << c.from << " " << shown.join(u'|').toStdString();
        EXPECT_EQ(focused, d.*c.focus) << c.from;
    }
    // From equal to To is a range.
    d.E_KOKI_S_S->setText(QStringLiteral("2026/04/01"));
    d.E_KOKI_S_E->setText(QStringLiteral("2026/04/01"));
    QTimer::singleShot(0, [&] { QTest::mouseClick(d.BB_COMMIT, Qt::LeftButton); });
    ASSERT_TRUE(d.ShowModal(w.get()));
    w->A_EXECSQLExecute();
    EXPECT_EQ(codes(), QStringList{"001"});
    EXPECT_EQ(w->L_JOKEN->text(), QStringLiteral("着工日： 2026/04/01～2026/04/01　　"));

    // Cancel after a change: the rows stay; the next query uses the change.
    d.CheckBox(8)->click();
    tick(d, 10, QStringLiteral("である"));
    d.E_SYAIN_CD->setText(QStringLiteral("ZZ"));  // nobody: projects without an employee
    EXPECT_EQ(d.E_SYAIN_NAME->text(), QString());
    QTimer::singleShot(0, [&] { QTest::mouseClick(d.BB_CANCEL, Qt::LeftButton); });
    EXPECT_FALSE(d.ShowModal(w.get()));
    EXPECT_EQ(codes(), QStringList{"001"});
    w->A_EXECSQLExecute();
    // Project 002 has the employee id 0000000000 and 003 has NULL, and both count as having no
    // employee.
    EXPECT_EQ(codes(), (QStringList{"002", "003"}));
    EXPECT_EQ(w->L_JOKEN->text(), QString());  // 担当者 adds no part

    // An empty name "を含む": only the nameless project; "でない": the named ones.
    d.CheckBox(10)->click();
    tick(d, 4, QStringLiteral("を含む"));
    d.E_KOJI_NAME->clear();
    w->A_EXECSQLExecute();
    EXPECT_EQ(codes(), QStringList{"003"});
    tick(d, 4, QStringLiteral("でない"));
    w->A_EXECSQLExecute();
    EXPECT_EQ(codes(), (QStringList{"001", "002"}));
    d.CheckBox(4)->click();

    // Saved with 担当者 "でない", restored by the next dialog with the name.
    tick(d, 10, QStringLiteral("でない"));
    d.E_SYAIN_CD->setText(QStringLiteral("T1"));
    EXPECT_EQ(d.E_SYAIN_NAME->text(), QStringLiteral("田中"));
    // The conditions are stored by the save button alone. The dialog is then left by reject(), so
    // the saved state cannot come from a commit.
    QTimer::singleShot(0, [&] {
        QTest::mouseClick(d.BB_SAVE, Qt::LeftButton);
        d.reject();
    });
    d.ShowModal(w.get());
    {
        // A second dialog object, so its controls can only show what was stored. Box 8 was cleared
        // before saving and must come back cleared.
        TF_koji_sql again;
        EXPECT_TRUE(again.CheckBox(10)->isChecked());
        EXPECT_EQ(again.CB(10)->currentText(), QStringLiteral("でない"));
        EXPECT_EQ(again.E_SYAIN_NAME->text(), QStringLiteral("田中"));
        EXPECT_FALSE(again.CheckBox(8)->isChecked());
    }
    w->A_EXECSQLExecute();
    // Project 003 with its NULL employee must appear under "でない" as well. A bare SQL <> would drop
    // it, since a comparison with NULL is never true.
    EXPECT_EQ(codes(), (QStringList{"002", "003"}));

    // A restored date range that is no date: the list refuses it and stays closed.
    d.CheckBox(10)->click();
    tick(d, 9);
    // Put straight into the box without going through the commit button, so the dialog's own date
    // check never runs and the list has to refuse the range itself.
    d.E_K_DATE_S->setText(QStringLiteral("2026/99/99"));
    shown.clear();
    w->A_EXECSQLExecute();
    EXPECT_EQ(shown, QStringList{QStringLiteral("集計する期間が不正です。")});
    EXPECT_FALSE(dm.CDS_Q_KOJI->Active());
    EXPECT_EQ(w->L_JOKEN->text(), QString());
}

// ---------------------------------------------------------------- delete

TEST_F(KojiListTest, DeleteRefusesAProjectWithALockedDocumentAndTakesEverythingOfTheOthers)
{
    project({1, "001"});
    project({2, "002"});
    documents(1, "T_MITSUMORI");
    documents(2);
    // With USE_FLG and DELETE_FLG both set, locked documents may not be deleted. The masters are
    // opened again so that the commands see the change.
    exec("UPDATE T_LOCK SET USE_FLG = 1, DELETE_FLG = 1");
    ASSERT_TRUE(lookup.Master_Open());
    auto w = window();
    w->A_EXECSQLExecute();
    ds::ClientDataSet &d = *dm.CDS_Q_KOJI;
    TKojiListCommands *c = KojiListCommands(*w);
    ASSERT_NE(c, nullptr);

    // One locked project: the lock message, no question.
    d.SetRecNo(recNoOf(id(1)));
    // The command works on the selected rows, not just on the current record, so moving the record
    // alone would not be enough. The Ctrl click further down adds the second project to this
    // selection.
    w->SelectCurrentRowAlone();
    shown.clear();
    EXPECT_FALSE(c->A_DELETEExecute());
    EXPECT_EQ(shown, QStringList{QStringLiteral("ロックされている見積書があるので削除できません。")});

    // Both: asked once; the locked one stays without a word, the other
    // goes with its estimates, invoices, payments and orders.
    w->ClickRow(recNoOf(id(2)), Qt::ControlModifier);
    answers = {MessageBox::Result::Yes};
    shown.clear();
    EXPECT_TRUE(c->A_DELETEExecute());
    EXPECT_EQ(shown, QStringList{KojiCommandKind().deleteQuestion});
    EXPECT_EQ(requests.back().defaultButton, MessageBox::Result::No);
    EXPECT_EQ(codes(), QStringList{"001"});
    for (const char *t : {"T_MITSUMORI", "T_SEIKYU", "T_NYUKIN", "T_TYUMON"}) {
        EXPECT_EQ(count(t, 2), 0) << t;
        // The locked project keeps all four documents, including those without a lock: it is
        // passed over as a whole.
        EXPECT_EQ(count(t, 1), 1) << t;
    }
}

// The refusal is checked twice, first by calling the function with a list of folder ids, then
// through the tree's delete command, which must give the same message and leave every row in
// place.
TEST_F(KojiListTest, AFolderIsNotDeletedWhileAProjectBelowHoldsALockedDocument)
{
    folder("0000000101", "0000000101", "0000000000", 1, "親");
    folder("0000000102", "0000000102", "0000000101", 2, "子");
    project({1, "001", "工事", 0, 0, "0000000101"});
    project({2, "002", "工事", 0, 0, "0000000102"});
    documents(2, "T_SEIKYU");
    const QStringList subtree{QStringLiteral("0000000102"), QStringLiteral("0000000101")};

    // Lock off, or deleting locked documents allowed: no refusal.
    EXPECT_EQ(KojiFolderDeleteRefusal(subtree), QString());
    exec("UPDATE T_LOCK SET USE_FLG = 1, DELETE_FLG = 1");
    ASSERT_TRUE(lookup.Master_Open());
    // The message names the folder where the locked document lies, the child 子, and not the parent
    // that heads the subtree.
    EXPECT_EQ(KojiFolderDeleteRefusal(subtree), QStringLiteral("子 フォルダにロックされた請求書データがあるため削除できません。"));

    // Through the tree: the refusal and nothing deleted.
    auto w = window();
    auto *tree = dynamic_cast<TFolderTree *>(w->FolderPane());
    ASSERT_NE(tree, nullptr);
    // Builds the tree and puts the focus on the parent folder; the query and the folder delete
    // below both go by that folder.
    tree->A_MAKE_VSTExecute(QStringLiteral("0000000101"));
    w->A_EXECSQLExecute();
    EXPECT_EQ(codes(), (QStringList{"001", "002"}));  // the folder with its sub-folder
    shown.clear();
    EXPECT_FALSE(tree->A_FOLDER_DELETEExecute());
    EXPECT_EQ(shown, QStringList{QStringLiteral("子 フォルダにロックされた請求書データがあるため削除できません。")});
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM T_K_FOLDER WHERE NODE_LEVEL > 0")), 2);
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM T_KOJI")), 2);

    // Unlocked: asked with the project list's question, then all of it goes.
    exec("UPDATE T_SEIKYU SET LOCK_FLG = NULL");
    answers = {MessageBox::Result::Yes};
    shown.clear();
    EXPECT_TRUE(tree->A_FOLDER_DELETEExecute());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.front().endsWith(QStringLiteral("注２：子フォルダの工事とその見積書、請求書、入金等もすべて削除されます。")));
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM T_KOJI")), 0);
    // The payment lies deepest, under the invoice of a project in the sub-folder, so its absence
    // shows that the delete went all the way down.
    EXPECT_EQ(stored(QStringLiteral("SELECT COUNT(*) FROM T_NYUKIN")), 0);
}

// ---------------------------------------------------------------- status

TEST_F(KojiListTest, StatusQuestionCancelNoAndYes)
{
    project({1, "001"});
    documents(1);
    // SetUp turns this off. With it on, a status change asks whether the estimates and invoices
    // should take the new status too.
    settings::Current().KOJI_JYOKYO_UPDATE_FLG = QStringLiteral("True");
    // Replaces the status dialog: it hands back 完了 and returns true, as if the user had chosen it
    // and confirmed.
    TDocumentCommands::AskStatus = [](const QString &call, QString *status) {
        EXPECT_EQ(call, QStringLiteral("工事"));
        *status = QStringLiteral("完了");
        return true;
    };
    auto w = window();
    w->A_EXECSQLExecute();
    TKojiListCommands *c = KojiListCommands(*w);
    const auto statuses = [&] {
        return QStringList{
            QString::number(stored(QStringLiteral("SELECT COUNT(*) FROM T_KOJI WHERE JYOKYO_FLG = '完了'"))),
            QString::number(stored(QStringLiteral("SELECT COUNT(*) FROM T_MITSUMORI WHERE JYOKYO_FLG = '完了'"))),
            QString::number(stored(QStringLiteral("SELECT COUNT(*) FROM T_SEIKYU WHERE JYOKYO_FLG = '完了'")))};
    };
    struct Case {
        MessageBox::Result answer;
        QStringList after;
    };
    // The order matters, because each round starts from the rows the last one left. Cancel must
    // store nothing, not even the project's own status; No stores the project alone; Yes adds the
    // estimate and the invoice.
    const Case cases[] = {{MessageBox::Result::Cancel, {"0", "0", "0"}},
                          {MessageBox::Result::No, {"1", "0", "0"}},
                          {MessageBox::Result::Yes, {"1", "1", "1"}}};
    for (const Case &k : cases) {
        answers = {k.answer};
        shown.clear();
        c->A_JYOKYO_FLG_UPDATEExecute();
        EXPECT_EQ(shown, QStringList{QStringLiteral("選択した「状況」を登録されている見積書と請求書に反映させますか？")});
        EXPECT_EQ(statuses(), k.after);
    }
}

// ---------------------------------------------------------------- the editor

TEST_F(KojiListTest, TheListIsReadAgainAfterTheEditorAndGoesToTheSavedProject)
{
    folder("0000000101", "0000000101", "0000000000", 1, "現場");
    for (int n = 1; n <= 3; ++n)
        project({n, QStringLiteral("00%1").arg(n).toLatin1().constData()});
    auto w = window();
    auto *tree = dynamic_cast<TFolderTree *>(w->FolderPane());
    ASSERT_NE(tree, nullptr);
    w->A_EXECSQLExecute();
    ds::ClientDataSet &d = *dm.CDS_Q_KOJI;
    TKojiListCommands *c = KojiListCommands(*w);
    d.SetRecNo(recNoOf(id(2)));

    // Cancelled: read again (another workstation's project appears), the row stays.
    project({4, "004"});
    editorHolds.clear();
    ASSERT_TRUE(c->A_INSERTExecute());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].isNew);
    EXPECT_EQ(opened[0].OPEN_KOJI_ID, QStringLiteral("0000000000"));
    EXPECT_EQ(opened[0].INS_K_FOLDER_ID, std::optional<QString>(QStringLiteral("0000000000")));
    EXPECT_EQ(d.RecordCount(), 4);
    EXPECT_EQ(w->CurrentId(), id(2));

    // Saved: the list goes to the project the editor holds.
    editorHolds = id(4);
    // Project 2 is opened but the editor reports project 4, as when the user moves to another one
    // there. The list must go by the reported id, and the selection moves along with the row.
    ASSERT_TRUE(c->A_LOADExecute());
    EXPECT_EQ(opened.back().OPEN_KOJI_ID, id(2));
    EXPECT_EQ(opened.back().OLD_CD, QStringLiteral("002"));
    EXPECT_FALSE(opened.back().isNew);
    EXPECT_EQ(w->CurrentId(), id(4));
    EXPECT_EQ(w->SL_SELECT_LIST(), QStringList{id(4)});

    // A copy, with the tree hidden: the folder focused last still files it.
    tree->A_MAKE_VSTExecute(QStringLiteral("0000000101"));
    w->A_FOLDER->trigger();
    ASSERT_FALSE(w->A_FOLDER->isChecked());
    w->A_EXECSQLExecute();  // the folder is empty
    project({5, "005", "工事", 0, 0, "0000000101"});
    w->A_EXECSQLExecute();
    // The id is in no row, so there is nowhere to go and the list must stay on project 5, the one
    // copied.
    editorHolds = QStringLiteral("0000099999");  // saved, but not in this list
    ASSERT_TRUE(c->A_INS_COPYExecute());
    EXPECT_EQ(opened.back().INS_COPY_KOJI_ID, id(5));
    EXPECT_EQ(opened.back().INS_K_FOLDER_ID, std::optional<QString>(QStringLiteral("0000000101")));
    EXPECT_EQ(w->CurrentId(), id(5));

    // The import files projects in a focused folder below the top node only.
    QStringList imported;
    // The hook writes to the local `imported`, so it is cleared again before this test ends.
    TKojiListCommands::Import = [&](QWidget *, const QString &f) {
        imported << f;
        return true;
    };
    EXPECT_TRUE(c->A_IMPORTExecute());
    // An empty id puts the focus on the top node, for which the import receives an empty folder
    // id.
    tree->A_MAKE_VSTExecute(QString());
    EXPECT_TRUE(c->A_IMPORTExecute());
    TKojiListCommands::Import = nullptr;
    EXPECT_EQ(imported, (QStringList{QStringLiteral("0000000101"), QString()}));
}

// ---------------------------------------------------------------- in the main window

class KojiListWindowTest : public KojiListTest {
protected:
    void SetUp() override
    {
        KojiListTest::SetUp();
        {
            // DM_db_m is null only while TF_main is being built. The saved pointer is put back at
            // once, replacing whatever the constructor left there, so the tests go on with the
            // fixture's module.
            TDM_db_m *modules = DM_db_m;
            DM_db_m = nullptr;
            main = std::make_unique<TF_main>(QStringList{});
            DM_db_m = modules;
        }
        main->resize(1300, 800);
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    }
    void TearDown() override
    {
        // The main window goes first, while settings, hooks and database are still in place. Its
        // end must also take the list window and the conditions dialog along, which the two null
        // checks confirm.
        main.reset();
        EXPECT_EQ(F_koji, nullptr);
        EXPECT_EQ(conditions::F_koji_sql, nullptr);
        KojiListTest::TearDown();
    }
    std::unique_ptr<TF_main> main;
};

// Here the list is opened through the main window and worked by keys, mouse and menus, to show
// that each command can be reached and leads to the same results as the direct calls in the other
// tests.
TEST_F(KojiListWindowTest, EveryCommandStandsWhereTheUserLooksAndKeysAndTitlesWork)
{
    project({1, "001"});
    project({2, "002"});
    main->OpenForm(QStringLiteral("TF_koji"));
    ASSERT_NE(F_koji, nullptr);
    TListWindow *w = F_koji;
    // The list does not have to be filled when OpenForm returns, so the test lets events run for
    // up to three seconds until the data set is open.
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->DataSet()->Active(); }, 3000));
    EXPECT_EQ(w->SB_SHITA[3]->text(), QStringLiteral("【税込】"));

    // A query in the window (the window is disabled while it runs) leaves
    // the keyboard focus where it was.
    w->RxDBGrid1->setFocus();
    w->A_EXECSQLExecute();
    ASSERT_TRUE(QTest::qWaitFor([w] { return w->DataSet()->Active(); }, 3000));
    EXPECT_TRUE(w->RxDBGrid1->hasFocus());

    // F2, Enter and a double click open the current project.
    w->RxDBGrid1->setFocus();
    QTest::keyClick(w->RxDBGrid1, Qt::Key_F2);
    QTest::keyClick(w->RxDBGrid1, Qt::Key_Return);
    // The centre of the cell in the first row, fourth column, in viewport coordinates. The double
    // click goes to the main window's handle, so the point is mapped to that window; the popup
    // walk below uses it unmapped.
    const QPoint cell = w->RxDBGrid1->visualRect(w->RxDBGrid1->model()->index(0, 3)).center();
    QTest::mouseDClick(main->windowHandle(), Qt::LeftButton, {}, w->RxDBGrid1->viewport()->mapTo(main.get(), cell));
    ASSERT_EQ(opened.size(), 3u);
    for (const ProjectOpenRequest &r : opened)
        EXPECT_FALSE(r.isNew);
    QTest::keyClick(w->RxDBGrid1, Qt::Key_F1);
    ASSERT_EQ(opened.size(), 4u);
    EXPECT_TRUE(opened.back().isNew);

    // A click on the 工事No title sorts by column 2, descending, marked.
    QHeaderView *header = w->RxDBGrid1->horizontalHeader();
    // The column is looked up by its field name, so the test does not depend on where 工事No stands
    // in the grid.
    int section = -1;
    for (int i = 0; i < w->RxDBGrid1->columnCount(); ++i)
        if (w->RxDBGrid1->column(i).fieldName == QLatin1String("KOJI_CD"))
            section = i;
    ASSERT_GE(section, 0);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(header->visualIndex(section)) + 10, header->height() / 2));
    EXPECT_EQ(w->ORDER_COLUMN, QStringLiteral("2"));
    EXPECT_EQ(codes(), (QStringList{"002", "001"}));

    menuwalk::MenuWalker walk(*main);
    ASSERT_TRUE(walk.WalkToolBar());
    ASSERT_TRUE(walk.WalkPopup(w->RxDBGrid1, cell, QStringLiteral("PM_EDIT")));
    ASSERT_TRUE(walk.WalkMenuBar());
    const QString menu = QStringLiteral("menu:工事(&A)");
    // Each entry holds a caption, the place where it must be found, and whether it must be
    // enabled. Check() returns the entries that do not hold, so one run reports all of them
    // together.
    std::vector<menuwalk::Expect> table;
    for (const char *c : {"新規 [F1]", "編集 ［F2］", "削除 ［F3］", "コピー ［F4］", "状況更新(&U)", "フォルダ(&F)",
                          "抽出 ［F5］", "表示列(&V)", "Excel [F9]", "閉じる ［F12］"})
        table.push_back({QString::fromUtf8(c), QStringLiteral("toolbar"), true});
    for (const char *c : {"新規", "編集", "削除", "コピー", "状況更新(&U)", "すべて選択"})
        table.push_back({QString::fromUtf8(c), QStringLiteral("popup:PM_EDIT"), true});
    for (const char *c : {"昇順", "降順"}) {
        table.push_back({QString::fromUtf8(c), QStringLiteral("popup:PM_EDIT/登録順に並び替え"), true});
        table.push_back({QString::fromUtf8(c), menu + QStringLiteral("/登録順に並び替え"), true});
    }
    for (const char *c : {"新規", "編集", "削除", "コピー", "状況更新(&U)", "コードNoの桁数変更", "すべて選択", "抽出",
                          "表示する列(&V)", "合計の表示", "Excel出力", "エクスポート", "閉じる"})
        table.push_back({QString::fromUtf8(c), menu, true});
    // The import window is not registered here: its command rests.
    table.push_back({QStringLiteral("インポート"), menu, false});
    const QStringList missing = walk.Check(table);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u'\n').toStdString();
    // A loop over no matches would pass unnoticed; the table above already demands this caption on
    // the toolbar and the next one in the menu.
    for (const menuwalk::Found &f : walk.Find(QStringLiteral("抽出 ［F5］")))
        EXPECT_EQ(f.action->toolTip(), QStringLiteral("表示する工事を絞り込みます。"));
    for (const menuwalk::Found &f : walk.Find(QStringLiteral("表示する列(&V)")))
        EXPECT_EQ(f.action->toolTip(), QStringLiteral("列の表示を切り替えます"));

    // The column dialog from its toolbar button: a shown contract amount comes back 80 wide.
    auto col = [w](const char *f) {
        for (const grid::GridColumn &c : w->RxDBGrid1->columns())
            if (c.fieldName == QLatin1String(f))
                return c;
        return grid::GridColumn{};
    };
    auto run = [&](std::function<void(conditions::TF_koji_column &)> set) {
        // Queued before the click, because the click opens a modal dialog and does not return
        // until that closes. `set` is captured by value, so the timer keeps its own copy.
        QTimer::singleShot(0, [set] {
            auto *d = qobject_cast<conditions::TF_koji_column *>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            set(*d);
            d->Button1Click();
        });
        for (QAction *a : w->ToolBar->actions())
            if (auto *b = qobject_cast<QToolButton *>(w->ToolBar->widgetForAction(a)); b && b->text() == QStringLiteral("表示列(&V)"))
                QTest::mouseClick(b, Qt::LeftButton);
    };
    auto indexOf = [w](const char *f) {
        for (int i = 0; i < w->RxDBGrid1->columnCount(); ++i)
            if (w->RxDBGrid1->column(i).fieldName == QLatin1String(f))
                return i;
        return -1;
    };
    // Both widths differ from anything the dialog would set, so after hiding and showing one can
    // tell a kept width from a reset one: KOJI_NAME keeps its 300, while M_KEI_KOMI drops from 120
    // to 80.
    w->RxDBGrid1->setColumnWidthAt(indexOf("KOJI_NAME"), 300);
    w->RxDBGrid1->setColumnWidthAt(indexOf("M_KEI_KOMI"), 120);
    run([](conditions::TF_koji_column &d) {
        d.Box(QStringLiteral("M_KEI_KOMI"))->setChecked(false);
        d.Box(QStringLiteral("KOJI_NAME"))->setChecked(false);
    });
    EXPECT_FALSE(col("M_KEI_KOMI").visible);
    run([](conditions::TF_koji_column &d) {
        d.Box(QStringLiteral("M_KEI_KOMI"))->setChecked(true);
        d.Box(QStringLiteral("KOJI_NAME"))->setChecked(true);
        d.Box(QStringLiteral("T_RIEKI_RITSU_KOMI"))->setChecked(true);
    });
    EXPECT_EQ(col("M_KEI_KOMI").width, 80);
    EXPECT_EQ(col("KOJI_NAME").width, 300);
    EXPECT_EQ(col("T_RIEKI_RITSU_KOMI").width, 50);
}
