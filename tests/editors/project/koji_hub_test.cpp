// The project editor's document commands on a real database, in the window
// the user sees: the lock gate, save-first, the bulk commands over locked
// estimates, orders numbered after their estimate, an invoice with
// payments, the status copy, and where each command stands and how keys
// and clicks reach it.

#include "editors/project/f_koji_sub.h"
#include "editors/project/koji_hub.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/invoice/f_seikyu_sub.h"

#include "app/grid/multi_title_grid.h"
#include "app/settings/main_settings.h"
#include "lists/commands/openers.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "tests/app/dialogs/dialog_fixture.h"
#include "tests/support/menu_walker.h"
#include "tests/support/qt_printers.h"

#include <QAction>
#include <QApplication>
#include <QScopeGuard>
#include <QTimer>
#include <QTest>
#include <QToolBar>

using namespace project;
using menuwalk::Expect;
using menuwalk::MenuWalker;

namespace {

// The ids of the two seeded projects. Many SQL literals below spell '0000000901' and '0000000902'
// out instead of using these names, so a change here has to be made there too, or those rows would
// hang on a project that the tests do not open.
const QString kProject = QStringLiteral("0000000901");
const QString kOther = QStringLiteral("0000000902");

// Seeds two projects and writes test rows straight into the database, past the editor. A window
// that is already open does not learn of such rows by itself, which is why some tests call
// Refresh() on a list before they click in it.
class KojiHubTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        // Copied by value before the next line changes the process-wide settings; TearDown writes
        // the copy back, so the sort order set here does not reach other tests.
        kept = settings::Current();
        settings::Current().SortOrder = QStringLiteral("登録順");
        // The first project has a customer and the second has only a number. The attach test
        // depends on that customer and sets it to NULL first, because the offer to take over an
        // estimate's data is made to a project without one.
        exec(QStringLiteral("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD, KOJI_NAME, CUST_NAME) VALUES ('%1', '8', '改装', "
                            "'山田')")
                 .arg(kProject));
        exec(QStringLiteral("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD) VALUES ('%1', '9')").arg(kOther));
    }
    // The hooks are static and outlive the test, while many of the lambdas put in them capture the
    // test's locals by reference. Left set, they would be called on dead variables by the next
    // test that runs the same command. A test that sets a further hook has to clear it here or by
    // itself.
    void TearDown() override
    {
        lists::Openers().Clear();
        TKojiHub::AskCreation = {};
        TKojiHub::PickEstimate = {};
        TKojiHub::PickInvoice = {};
        TKojiHub::OpenEstimate = {};
        lists::TDocumentCommands::AskStatus = {};
        settings::Current() = kept;
        DialogFixture::TearDown();
    }
    // Runs one statement in its own transaction and commits at once, so the editor's later reads
    // can see the row.
    void exec(const QString &sql)
    {
        dm.SQLC_DB.startTransaction();
        dm.SQLC_DB.execute(sql);
        dm.SQLC_DB.commit();
    }
    // Returns the first column of the first row. No row, SQL NULL and an empty string all compare
    // equal to QString(), so a check against QString() cannot tell a cleared column from a deleted
    // row.
    QString text(const QString &sql)
    {
        fb::Statement q(dm.SQLC_DB, sql);
        q.open();
        return q.fetch() && !q.isNull(0) ? q.asString(0) : QString();
    }
    // The lock settings: the feature and the flags named set to 1.
    void lockSettings(bool use, const QStringList &flags = {})
    {
        // The flags not named are written as 0, so a call replaces the whole earlier setting
        // instead of adding to it. lockSettings(true, {"DELETE_FLG"}) builds "USE_FLG = 1,
        // COPY_FLG = 0, LOAD_FLG = 0, DELETE_FLG = 1, JYOKYO_FLG = 0, UCHIWAKE_READ_FLG = 0".
        QString set = QStringLiteral("USE_FLG = %1").arg(use ? 1 : 0);
        for (const char *f : {"COPY_FLG", "LOAD_FLG", "DELETE_FLG", "JYOKYO_FLG", "UCHIWAKE_READ_FLG"})
            set += QStringLiteral(", %1 = %2").arg(QLatin1String(f)).arg(flags.contains(QLatin1String(f)) ? 1 : 0);
        // An UPDATE without WHERE: it relies on the settings row being there already and would
        // change nothing in an empty table.
        exec(QStringLiteral("UPDATE T_LOCK SET ") + set);
        // The lookup dataset is closed and opened again so that it reads the flags just written;
        // without this the gate would go on working with the values loaded before.
        lookup.CDS_T_LOCK->Close();
        lookup.CDS_T_LOCK->Open(dm.SQLC_DB);
    }
    // Adds an estimate to kProject with an amount of 1000. The lock and contract marks are texts,
    // not booleans: 'ロック' or '契約' when set and NULL when not, so the SQL quotes are part of the
    // argument.
    void estimate(const QString &id, const QString &no, bool locked = false, bool contract = false)
    {
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_ID, KOJI_NAME, M_KEI_KOMI, LOCK_FLG, "
                            "KEIYAKU_FLG) VALUES ('%1', '%2', '%3', '外壁', 1000, %4, %5)")
                 .arg(id, no, kProject, locked ? QStringLiteral("'ロック'") : QStringLiteral("NULL"),
                      contract ? QStringLiteral("'契約'") : QStringLiteral("NULL")));
    }
    // Tells which project a document belongs to. An empty result means detached, but a deleted row
    // gives the same, so the tests that expect a document to survive compare with kProject.
    QString kojiOf(const QString &table, const QString &key, const QString &id)
    {
        return text(QStringLiteral("SELECT KOJI_ID FROM %1 WHERE %2 = '%3'").arg(table, key, id));
    }
    // Opens the stored project: the id and the old number, which matches the seeded KOJI_CD '8',
    // are set before SetMode(false). The wait for activation matters because focus and key events
    // need an active window. A failed ASSERT here leaves only this helper, and the calling test
    // runs on.
    void show(TF_koji_sub &w)
    {
        w.Project().OPEN_KOJI_ID = kProject;
        w.Project().OLD_CD = QStringLiteral("8");
        w.SetMode(false);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // Selects rows `rows` of the estimate grid by clicks (Ctrl for the
    // ones after the first); the last one clicked is current.
    static void select(TF_koji_sub &w, const std::vector<int> &rows)
    {
        w.DBGrid1->setFocus();
        bool first = true;
        for (int r : rows) {
            // Clicks the centre of the cell in column 3. The plain first click replaces the
            // earlier selection and the Ctrl clicks add to it; a row listed twice would be toggled
            // off again, so each row should be given once.
            const QPoint at = w.DBGrid1->visualRect(w.DBGrid1->model()->index(r, 3)).center();
            QTest::mouseClick(w.DBGrid1->viewport(), Qt::LeftButton, first ? Qt::NoModifier : Qt::ControlModifier, at);
            first = false;
        }
    }
    // Runs a command by its action name, without the menus. The tests check the effects on the
    // very next line, so a command has to finish, its modal dialogs included, before trigger()
    // returns. An action that has been disabled ignores trigger(), which shows up as a missing
    // message or an unchanged row.
    void trigger(TF_koji_sub &w, const char *name)
    {
        QAction *a = w.Action(QLatin1String(name));
        ASSERT_TRUE(a);
        a->trigger();
    }

    // The settings as they were before SetUp changed them.
    TMainSettings kept;
};

// Puts nine commands through three lock settings each: only their own flag on, the other flags on,
// and the feature off. A true from Gate means that the command is refused.
TEST_F(KojiHubTest, GateReadsOneTableOfFlagAndCommand)
{
    // The invoice and the order added next are locked as well, so a false for them shows that the
    // command is not guarded for that kind of document, and not merely that the document was free.
    estimate("0000000501", "1", true);
    estimate("0000000502", "2", false);
    exec("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_ID, LOCK_FLG) VALUES ('0000000701', '1', '0000000901', 'ロック')");
    exec("INSERT INTO T_TYUMON (T_ID, T_NO, M_ID, KOJI_ID, LOCK_FLG) VALUES ('0000000601', '1-001', '0000000501', "
         "'0000000901', 'ロック')");
    TF_koji_sub w(dm, &lookup);
    show(w);
    TKojiHub &hub = *w.Hub;
    struct Case {
        HubCommand command;
        const char *flag;  // the flag guarding it; nullptr: the lock feature itself
        bool invoice, order;  // whether it guards invoices and orders too
    };
    // Read a row as command, flag, invoices, orders. Budget, for example, is refused for the
    // locked estimate under LOAD_FLG, while the locked invoice and order pass. Detach has no flag
    // of its own and is refused for estimates and invoices, but not for orders.
    const Case cases[] = {
        {HubCommand::Copy, "COPY_FLG", true, true},
        {HubCommand::CopySource, "COPY_FLG", false, false},
        {HubCommand::Load, "LOAD_FLG", true, true},
        {HubCommand::Budget, "LOAD_FLG", false, false},
        {HubCommand::Delete, "DELETE_FLG", true, true},
        {HubCommand::Status, "JYOKYO_FLG", true, false},
        {HubCommand::StatusCopy, "JYOKYO_FLG", true, false},
        {HubCommand::InvoiceFromEstimate, "UCHIWAKE_READ_FLG", false, false},
        {HubCommand::Detach, nullptr, true, false},
    };
    const QStringList all = {"COPY_FLG", "LOAD_FLG", "DELETE_FLG", "JYOKYO_FLG", "UCHIWAKE_READ_FLG"};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flag ? c.flag : "any");
        // The flag alone on: locked documents refused, unlocked ones not.
        lockSettings(true, c.flag ? QStringList{QLatin1String(c.flag)} : QStringList{});
        // The locked and the unlocked estimate are tried under the same setting, so a gate that
        // looked at the flag alone and not at the document would fail on the second line.
        EXPECT_TRUE(hub.Gate(c.command, HubDoc::Estimate, "0000000501", false));
        EXPECT_FALSE(hub.Gate(c.command, HubDoc::Estimate, "0000000502", false));
        EXPECT_EQ(hub.Gate(c.command, HubDoc::Invoice, "0000000701", false), c.invoice);
        EXPECT_EQ(hub.Gate(c.command, HubDoc::Order, "0000000601", false), c.order);
        // Every other flag on but this one: nothing refused (but for the
        // commands any lock refuses).
        QStringList others = all;
        // A case without a flag removes nothing here, so all five flags stay on and the expected
        // value !c.flag is true: Detach is still refused. For Copy the list loses COPY_FLG, and
        // the locked estimate passes.
        if (c.flag)
            others.removeAll(QLatin1String(c.flag));
        lockSettings(true, others);
        EXPECT_EQ(hub.Gate(c.command, HubDoc::Estimate, "0000000501", false), !c.flag);
        // The feature off: nothing refused at all.
        lockSettings(false, all);
        // All five flags are 1 but USE_FLG is 0, so this also holds for Detach: the main switch
        // outweighs the flags.
        EXPECT_FALSE(hub.Gate(c.command, HubDoc::Estimate, "0000000501", false));
    }
    // Payments are never tested.
    lockSettings(true, all);
    // GateOf answers from the command and the kind of document alone, with no id, so no payment
    // row has to exist for this check.
    for (HubCommand c : {HubCommand::Copy, HubCommand::Load, HubCommand::Delete})
        EXPECT_EQ(GateOf(c, HubDoc::Payment), Guard::None);
    // A single document refused by its flag says so and ends the command
    // before anything is opened.
    int opened = 0;
    // Counts the openings in place of a real editor. The count has to stay 0, since the refusal
    // must come before the estimate is opened.
    TKojiHub::OpenEstimate = [&](QWidget *, const TKojiHub::EstimateOpen &) -> std::optional<bool> {
        ++opened;
        return false;
    };
    shown.clear();
    // Row 0 has to be the locked estimate 0000000501. LOAD_FLG is still on from the lockSettings
    // call above, and that is what refuses the command.
    select(w, {0});
    trigger(w, "A_LOAD_MITSUMORI");
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(shown, QStringList{QStringLiteral("この見積書はロックされています。")});
    w.close();
}

// Follows the counter `asked`: it rises to 1 for the stored project and must stay there for the
// unsaved one, because the question about how to create the estimate may only come after a
// successful save.
TEST_F(KojiHubTest, SaveFirstAsksOnlyForAProjectWithUnsavedChanges)
{
    int asked = 0;
    TKojiHub::AskCreation = [&](QWidget *) -> std::optional<bool> {
        ++asked;
        return std::nullopt;  // cancelled: nothing reserved
    };
    const QString estimates = QStringLiteral("SELECT COUNT(*) FROM T_MITSUMORI");
    {
        // A stored project without changes: no question.
        TF_koji_sub w(dm, &lookup);
        show(w);
        shown.clear();
        trigger(w, "A_INSERT_MITSUMORI");
        EXPECT_TRUE(shown.isEmpty());
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(text(estimates), QStringLiteral("0"));
        w.close();
    }
    // A project never saved: the question; No changes nothing, Yes without a
    // number fails in the save and creates nothing.
    TF_koji_sub w(dm, &lookup);
    // SetMode(true) without a project id gives a project that has no row in T_KOJI yet, unlike the
    // show() helper, which opens a stored one.
    w.SetMode(true);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const QString projects = text(QStringLiteral("SELECT COUNT(*) FROM T_KOJI"));
    // Neither answer may add a project or an estimate. No ends the command at the question; Yes
    // goes on into the save, which stops at the missing number.
    for (MessageBox::Result answer : {MessageBox::Result::No, MessageBox::Result::Yes}) {
        shown.clear();
        answers = {answer};
        trigger(w, "A_INSERT_MITSUMORI");
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.front(), QStringLiteral("保存します。よろしいですか？"));
        // value(1) gives an empty string when there is no second message, so a missing text fails
        // the comparison instead of reading past the end of the list.
        if (answer == MessageBox::Result::Yes)
            EXPECT_EQ(shown.value(1), kCodeRequiredText);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(text(QStringLiteral("SELECT COUNT(*) FROM T_KOJI")), projects);
        EXPECT_EQ(text(estimates), QStringLiteral("0"));
    }
    // The attach command asks the same way.
    shown.clear();
    answers = {MessageBox::Result::No};
    trigger(w, "A_READ_MITSUMORI");
    EXPECT_EQ(shown, QStringList{QStringLiteral("保存します。よろしいですか？")});
    // Meant for the question on closing, as this project is still unsaved; No drops it.
    answers = {MessageBox::Result::No};
    w.close();
}

// Compares a command over several estimates, which passes over locked ones without a word, with
// the same command on one locked estimate, which warns. Detach, delete and the contract mark are
// run in turn.
TEST_F(KojiHubTest, BulkCommandsSkipLockedEstimatesAndSingleOnesWarn)
{
    // The ids and the numbers 1 to 3 rise together, and the checks take grid row i to be m[i]. A
    // different sort order in the grid would break that link.
    const QString m[] = {"0000000501", "0000000502", "0000000503"};
    // Detach below is refused for locked estimates although only DELETE_FLG is on, because it goes
    // by the lock itself and not by one of the flags.
    lockSettings(true, {"DELETE_FLG"});
    struct Case {
        const char *what;
        int locked;     // the locked row
        int current;    // the row clicked last
    };
    // Detach of three with the locked one as the current row or another.
    for (const Case &c : {Case{"locked current", 2, 2}, Case{"locked other", 0, 2}}) {
        SCOPED_TRACE(c.what);
        exec("DELETE FROM T_MITSUMORI");
        for (int i = 0; i < 3; ++i)
            estimate(m[i], QString::number(i + 1), i == c.locked);
        TF_koji_sub w(dm, &lookup);
        show(w);
        std::vector<int> rows = {0, 1, 2};
        // Moves the current row to the end of the click order, since select() leaves the last
        // clicked row current. With current = 2 the list is {0, 1}, then {0, 1, 2}.
        std::erase(rows, c.current);
        rows.push_back(c.current);
        select(w, rows);
        // The locked estimate is part of the selection; it is the command that leaves it out, not
        // the grid.
        ASSERT_EQ(w.SL_MITSUMORI_LIST.size(), 3);
        shown.clear();
        answers = {MessageBox::Result::Yes};
        trigger(w, "A_RELEASE_MITSUMORI");
        // The whole list is compared, so a lock message beside the question would fail here.
        EXPECT_EQ(shown, QStringList{QStringLiteral("選択している見積書をこの工事から除外します。よろしいですか？")});
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(kojiOf("T_MITSUMORI", "M_ID", m[i]), i == c.locked ? kProject : QString()) << i;
        // The window's own list must have been read again by the command; the locked estimate is
        // the one row left, which is why the next click goes to row 0.
        EXPECT_EQ(w.Project().List(ListKind::Estimates).RecordCount(), 1);
        // The one left, locked, alone: the warning and no question.
        select(w, {0});
        shown.clear();
        trigger(w, "A_RELEASE_MITSUMORI");
        EXPECT_EQ(shown, QStringList{QStringLiteral("この見積書はロックされています。")});
        EXPECT_EQ(kojiOf("T_MITSUMORI", "M_ID", m[c.locked]), kProject);
        w.close();
    }
    // Delete of three, one locked, under DELETE_FLG: the two others go
    // without a lock message.
    exec("DELETE FROM T_MITSUMORI");
    // Row 1 is the locked one, and rows 0 and 1 carry the contract mark, so an unlocked estimate
    // with the mark and one without it are both deleted.
    for (int i = 0; i < 3; ++i)
        estimate(m[i], QString::number(i + 1), i == 1, i != 2);
    TF_koji_sub w(dm, &lookup);
    show(w);
    select(w, {0, 1, 2});
    shown.clear();
    answers = {MessageBox::Result::Yes};
    trigger(w, "A_DELETE_MITSUMORI");
    ASSERT_EQ(shown.size(), 1);
    // Only the start of the question is compared, as more text may follow it.
    EXPECT_TRUE(shown.front().startsWith(QStringLiteral("選択している見積書を削除してよろしいですか？")));
    // LIST joins the ids with commas, so the result equals m[1] only if that one estimate is left.
    EXPECT_EQ(text("SELECT LIST(M_ID) FROM T_MITSUMORI"), m[1]);
    // Contract mark on three of which two are marked: one marked after.
    exec("DELETE FROM T_MITSUMORI");
    // Rows 0 and 1 start with the mark and row 2 without it. The command turns each mark round, so
    // {set, set, none} becomes {none, none, set}, and only m[2] is found below.
    for (int i = 0; i < 3; ++i)
        estimate(m[i], QString::number(i + 1), false, i != 2);
    // The rows were replaced in the database behind the open window; without this the clicks would
    // land on the old list.
    w.Project().List(ListKind::Estimates).Refresh();
    select(w, {0, 1, 2});
    answers = {MessageBox::Result::Yes};
    trigger(w, "A_MITSUMORI_KEIYAKU");
    EXPECT_EQ(text("SELECT LIST(M_ID) FROM T_MITSUMORI WHERE KEIYAKU_FLG IS NOT NULL"), m[2]);
    w.close();
}

// Checks the number a new order receives and what the hub hands to the order editor, for a new
// order and for a copy, with no, one and two estimates in the project.
TEST_F(KojiHubTest, OrdersAreTheNextOfTheirEstimate)
{
    std::vector<lists::OrderOpenRequest> requests;
    QStringList numbers;
    // The order editor as far as the hub sees it: it reserves the row,
    // and here the user cancels (the row goes again).
    lists::Openers().order = [&](QWidget *, const lists::OrderOpenRequest &r) -> std::optional<lists::OrderOpenResult> {
        // Reserves a real row, notes the number it got and deletes it again, so the same number is
        // free for the next call. The false in the result reports that nothing was saved.
        requests.push_back(r);
        const QString id = dm.INSERT_T_TYUMON(r.M_ID, r.M_NO);
        numbers << text(QStringLiteral("SELECT T_NO FROM T_TYUMON WHERE T_ID = '%1'").arg(id));
        dm.TYUMON_DELETE(id);
        return lists::OrderOpenResult{false, id};
    };
    TF_koji_sub w(dm, &lookup);
    show(w);
    // No estimate: the warning, nothing reserved.
    shown.clear();
    trigger(w, "A_INSERT_TYUMON");
    EXPECT_EQ(shown, QStringList{QStringLiteral("先に見積書を作成してください。")});
    EXPECT_TRUE(requests.empty());
    w.close();

    estimate("0000000501", "0012");
    // These two values have to turn up in the request for a new order, which shows that they are
    // taken from the estimate.
    exec("UPDATE T_MITSUMORI SET KOJI_BASYO = '東町', TANKA_KUBUN = '1' WHERE M_ID = '0000000501'");
    // arg(i) fills each %1, so the first pass writes the id 0000000601, the number 0012-001 and
    // M_ID_NO 1, and the second pass the same with 2. The next order of this estimate is therefore
    // 0012-003.
    for (int i = 1; i <= 2; ++i)
        exec(QStringLiteral("INSERT INTO T_TYUMON (T_ID, T_NO, M_ID, M_ID_NO, KOJI_ID) VALUES ('000000060%1', "
                            "'0012-00%1', '0000000501', %1, '%2')")
                 .arg(i)
                 .arg(kProject));
    TF_koji_sub again(dm, &lookup);
    show(again);
    trigger(again, "A_INSERT_TYUMON");  // one estimate: straight to it
    // The copy command works on the current order of this grid, here the first row, which is why
    // INS_COPY_T_ID is expected to be 0000000601.
    again.DBGrid5->setFocus();
    trigger(again, "A_COPY_TYUMON");
    ASSERT_EQ(requests.size(), 2u);
    // The number is the same twice because the first reserved order was deleted before the second
    // was made; a number that was used up would give 0012-004 for the copy.
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("0012-003"), QStringLiteral("0012-003")}));
    EXPECT_EQ(requests[0].INS_KOJI_BASYO, QStringLiteral("東町"));
    EXPECT_EQ(requests[0].INS_TANKA_KUBUN, QStringLiteral("1"));
    EXPECT_FALSE(requests[0].INS_COPY_MODE);
    EXPECT_TRUE(requests[1].INS_COPY_MODE);
    EXPECT_EQ(requests[1].INS_COPY_T_ID, QStringLiteral("0000000601"));
    // Two estimates: the pick list of this project; without a choice nothing.
    estimate("0000000502", "0013");
    // Shows the second estimate to the open window. With two of them the hub can no longer go
    // straight to the only one and has to ask.
    again.Project().List(ListKind::Estimates).Refresh();
    QString pickedFor;
    // Notes which project the pick list was opened for and returns no choice. The command must end
    // there, so the number of requests stays at 2.
    TKojiHub::PickEstimate = [&](QWidget *, const TKojiHub::EstimatePick &p) -> std::optional<QString> {
        pickedFor = p.OPEN_KOJI_ID;
        return std::nullopt;
    };
    trigger(again, "A_INSERT_TYUMON");
    EXPECT_EQ(pickedFor, kProject);
    EXPECT_EQ(requests.size(), 2u);
    again.close();
}

// Runs two commands on one invoice with a payment: delete must leave both as they are, while
// detach must take both out of the project and bring the totals down.
TEST_F(KojiHubTest, InvoiceWithPaymentsStaysOnDeleteAndTakesThemOnDetach)
{
    exec("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_ID, S_KEI_KOMI) VALUES ('0000000701', '1', '0000000901', 5000)");
    exec("INSERT INTO T_NYUKIN (NYUKIN_ID, S_ID, KOJI_ID, N_KEI_KOMI) VALUES ('0000000801', '0000000701', "
         "'0000000901', 3000)");
    // The raw inserts do not touch the project's totals, so these two calls bring them up to date.
    // They come before the window opens, because the 3000 is checked right after it has loaded.
    ASSERT_TRUE(dm.KOJI_SEIKYU_UPDATE(kProject));
    ASSERT_TRUE(dm.KOJI_NYUKIN_UPDATE(kProject));
    TF_koji_sub w(dm, &lookup);
    show(w);
    // A reference to the window's own dataset, so the checks further down see the totals as read
    // again after the detach, not a copy from before.
    ds::ClientDataSet &totals = w.Project().Totals();
    EXPECT_EQ(totals.FieldByName("N_KEI_KOMI").AsString(), QStringLiteral("3000"));
    w.DBGrid3->setFocus();
    shown.clear();
    answers = {MessageBox::Result::Yes};
    trigger(w, "A_DELETE_SEIKYU");
    // The answer was Yes and the invoice is still there, so it is the payment that keeps it; no
    // second message explains this to the user.
    EXPECT_EQ(shown.size(), 1);  // the question only
    EXPECT_EQ(kojiOf("T_SEIKYU", "S_ID", "0000000701"), kProject);
    EXPECT_EQ(w.Project().List(ListKind::Payments).RecordCount(), 1);

    answers = {MessageBox::Result::Yes};
    trigger(w, "A_RELEASE_SEIKYU");
    EXPECT_EQ(kojiOf("T_SEIKYU", "S_ID", "0000000701"), QString());
    // The payment is detached along with its invoice; if it kept the project id, its 3000 would
    // still count there.
    EXPECT_EQ(kojiOf("T_NYUKIN", "NYUKIN_ID", "0000000801"), QString());
    EXPECT_TRUE(w.Project().List(ListKind::Invoices).IsEmpty());
    EXPECT_TRUE(w.Project().List(ListKind::Payments).IsEmpty());
    // With no documents left the totals must read "0" and not be empty, and they must do so in the
    // window without opening it again.
    EXPECT_EQ(totals.FieldByName("N_KEI_KOMI").AsString(), QStringLiteral("0"));
    EXPECT_EQ(totals.FieldByName("S_KEI_KOMI").AsString(), QStringLiteral("0"));
    w.close();
}

// Copies a status that is set in the editor but not yet saved to the project's documents, first
// with the status flag on and then with it off.
TEST_F(KojiHubTest, StatusCopySkipsLockedDocumentsAndLeavesTheProjectToItsSave)
{
    estimate("0000000501", "1", true);
    estimate("0000000502", "2");
    // The invoice is unlocked and already has a status, so the copy must replace an existing value
    // and not only fill empty ones.
    exec("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_ID, JYOKYO_FLG) VALUES ('0000000701', '1', '0000000901', '見積')");
    lockSettings(true, {"JYOKYO_FLG"});
    TF_koji_sub w(dm, &lookup);
    show(w);
    ds::ClientDataSet &k = w.Project().Koji();
    // SetAsString needs the dataset in edit mode. The new value stays in the editor, and the copy
    // has to take it from there, since T_KOJI does not hold it yet.
    k.Edit();
    k.FieldByName("JYOKYO_FLG").SetAsString(QStringLiteral("完了"));
    w.Project().SameStatusUpdate(w.Project());
    const QString status = QStringLiteral("SELECT JYOKYO_FLG FROM %1 WHERE %2 = '%3'");
    EXPECT_EQ(text(status.arg("T_MITSUMORI", "M_ID", "0000000501")), QString());
    EXPECT_EQ(text(status.arg("T_MITSUMORI", "M_ID", "0000000502")), QStringLiteral("完了"));
    EXPECT_EQ(text(status.arg("T_SEIKYU", "S_ID", "0000000701")), QStringLiteral("完了"));
    // Still empty: the copy writes the documents at once but leaves the project's own row to its
    // save.
    EXPECT_EQ(text(status.arg("T_KOJI", "KOJI_ID", kProject)), QString());
    EXPECT_EQ(w.Project().List(ListKind::Estimates).RecordCount(), 2);
    // With the flag off the locked one takes it too.
    lockSettings(true, {});
    // The feature stays on and only the flag is off, so the locked estimate is written this time.
    w.Project().SameStatusUpdate(w.Project());
    EXPECT_EQ(text(status.arg("T_MITSUMORI", "M_ID", "0000000501")), QStringLiteral("完了"));
    // The changed status is still pending in the project, so closing can ask to save; No discards
    // it.
    answers = {MessageBox::Result::No};
    w.close();
}

// Follows three ways into the invoice editor: from one estimate, as a combined invoice through its
// dialog, and by editing an existing invoice that is then closed unsaved.
TEST_F(KojiHubTest, InvoicesFromEstimatesCarryTheirPropertiesAndListsAreReadAgainEvenWhenCancelled)
{
    estimate("0000000501", "1");
    estimate("0000000502", "2");
    exec("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_ID) VALUES ('0000000701', '1', '0000000901')");
    std::vector<lists::InvoiceOpenRequest> made;
    // Only keeps the request and inserts nothing; the checks look at what the hub asks for, not at
    // an invoice.
    lists::Openers().newInvoice() = [&](QWidget *, const lists::InvoiceOpenRequest &r) { made.push_back(r); };
    std::optional<lists::CombinedInvoiceDialogRequest> asked;
    bool confirm = false;
    // A null pointer means that the dialog was cancelled and any other that it was confirmed, so
    // `confirm` lets the same hook serve both runs.
    lists::Openers().combinedDialog = [&](QWidget *, const lists::CombinedInvoiceDialogRequest &r) {
        asked = r;
        return confirm ? std::make_shared<int>(1) : std::shared_ptr<int>();
    };
    TF_koji_sub w(dm, &lookup);
    show(w);
    const QString reserved = QStringLiteral("SELECT COUNT(*) FROM T_SEIKYU");
    // Two estimates selected, the second current: the invoice is made from
    // the current one only.
    select(w, {0, 1});
    trigger(w, "A_SEIKYU_MITSUMORI");
    ASSERT_EQ(made.size(), 1u);
    // Row 1 was clicked last and is current, so its id is expected although two rows are selected.
    EXPECT_EQ(made[0].INS_COPY_M_ID, QStringLiteral("0000000502"));
    EXPECT_FALSE(made[0].GOKEI_SEIKYU_MODE);
    EXPECT_FALSE(made[0].KOJI_INS_MODE);
    // The combined invoice: the dialog gets the selection in ascending
    // order; cancelled, nothing is reserved.
    const QString before = text(reserved);
    trigger(w, "A_SEIKYU_GOKEI_INSERT");
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->selection.size(), 2);
    EXPECT_EQ(asked->sortDirection, QStringLiteral("昇順"));
    EXPECT_EQ(asked->orderField, w.Project().SEIKYU_GOKEI_INSERT_ORDER_COLUMN);
    EXPECT_EQ(made.size(), 1u);
    EXPECT_EQ(text(reserved), before);
    // One estimate selected and the dialog confirmed.
    confirm = true;
    // From row 1 the key moves to row 0 and, without Shift or Ctrl, leaves that row alone
    // selected. The ASSERT below guards this, because the flag for a single estimate depends on
    // it.
    QTest::keyClick(w.DBGrid1, Qt::Key_Up);  // the first row alone
    ASSERT_EQ(w.SL_MITSUMORI_LIST, QStringList{QStringLiteral("0000000501")});
    trigger(w, "A_SEIKYU_GOKEI_INSERT");
    ASSERT_EQ(made.size(), 2u);
    EXPECT_TRUE(made[1].GOKEI_SEIKYU_MODE);
    EXPECT_TRUE(made[1].KOJI_INS_MODE);
    EXPECT_TRUE(made[1].GOKEI_SEIKYU_ONLY_ONE_FLG);
    EXPECT_EQ(made[1].INS_COPY_M_ID, QStringLiteral("0000000501"));
    // An invoice editor closed without saving, after a payment was entered
    // from it: the payments and totals are read again all the same.
    lists::Openers().editInvoice() = [&](QWidget *, const lists::InvoiceEditRequest &) {
        exec("INSERT INTO T_NYUKIN (NYUKIN_ID, S_ID, KOJI_ID, N_KEI_KOMI) VALUES ('0000000801', '0000000701', "
             "'0000000901', 3000)");
        dm.KOJI_NYUKIN_UPDATE(kProject);
        return false;
    };
    w.DBGrid3->setFocus();
    trigger(w, "A_LOAD_SEIKYU");
    EXPECT_EQ(w.Project().List(ListKind::Payments).RecordCount(), 1);
    EXPECT_EQ(w.Project().Totals().FieldByName("N_KEI_KOMI").AsString(), QStringLiteral("3000"));
    w.close();
}

// Attaches an estimate that belongs to the other project, which moves it to this one, and takes
// its customer data into the project's fields.
TEST_F(KojiHubTest, AttachingOffersTheEstimatesDataToAProjectWithoutCustomer)
{
    // Removes the seeded customer; with one in place the project would not meet the condition for
    // the offer.
    exec("UPDATE T_KOJI SET CUST_NAME = NULL WHERE KOJI_ID = '0000000901'");
    exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_ID, CUST_NAME, M_SAKI, KOJI_NAME) VALUES ('0000000501', '1', "
         "'0000000902', '佐藤', '佐藤様邸', '屋根')");
    TKojiHub::PickEstimate = [](QWidget *, const TKojiHub::EstimatePick &p) -> std::optional<QString> {
        EXPECT_EQ(p.CALL, QStringLiteral("工事登録"));
        EXPECT_EQ(p.LINK_KOJI_ID, kProject);
        return QStringLiteral("0000000501");
    };
    TF_koji_sub w(dm, &lookup);
    show(w);
    shown.clear();
    // The first answer accepts the transfer; the second is there for whatever question follows,
    // and only the first text is checked.
    answers = {MessageBox::Result::Yes, MessageBox::Result::No};
    trigger(w, "A_READ_MITSUMORI");
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.front(), QStringLiteral("見積書の情報を工事の基本情報に転記しますか？"));
    EXPECT_EQ(kojiOf("T_MITSUMORI", "M_ID", "0000000501"), kProject);
    EXPECT_EQ(w.Project().List(ListKind::Estimates).RecordCount(), 1);
    EXPECT_EQ(w.Project().Koji().FieldByName("CUST_NAME").AsString(), QStringLiteral("佐藤"));
    // M_SAKI of the estimate arrives in K_SAKI of the project, so the two fields differ in name.
    EXPECT_EQ(w.Project().Koji().FieldByName("K_SAKI").AsString(), QStringLiteral("佐藤様邸"));
    // Written with the project's save, not before.
    EXPECT_EQ(text("SELECT CUST_NAME FROM T_KOJI WHERE KOJI_ID = '0000000901'"), QString());
    answers = {MessageBox::Result::No};
    w.close();
}

// Uses one unlocked invoice and one locked order, so that lock and unlock each meet a document
// they can change and one that already is as they would leave it.
TEST_F(KojiHubTest, LockAndUnlockOfTheCurrentInvoiceOrOrder)
{
    estimate("0000000501", "1");
    exec("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_ID) VALUES ('0000000701', '1', '0000000901')");
    exec("INSERT INTO T_TYUMON (T_ID, T_NO, M_ID, KOJI_ID, LOCK_FLG) VALUES ('0000000601', '1-001', '0000000501', "
         "'0000000901', 'ロック')");
    const QString invoiceMark = QStringLiteral("SELECT LOCK_FLG FROM T_SEIKYU WHERE S_ID = '0000000701'");
    const QString orderMark = QStringLiteral("SELECT LOCK_FLG FROM T_TYUMON WHERE T_ID = '0000000601'");
    // Both marks are checked after each case, so a command that changed the wrong kind of document
    // would be noticed.
    struct Case {
        bool use;
        const char *action;
        QString message;  // the one text shown; empty: nothing
        QString invoice, order;  // the marks afterwards
    };
    const QString lock = QStringLiteral("ロック");
    // The order of the rows matters, since the marks carry over from case to case: the fifth locks
    // the invoice, so the sixth expects it still locked while it frees the order. With the feature
    // off, locking explains itself and unlocking stays silent.
    const Case cases[] = {
        {false, "A_LOCK_SEIKYU", lists::kLockDisabledText, {}, lock},
        {false, "A_UNLOCK_TYUMON", {}, {}, lock},
        {true, "A_UNLOCK_SEIKYU", {}, {}, lock},  // not locked: nothing
        {true, "A_LOCK_TYUMON", {}, {}, lock},    // locked already: nothing
        {true, "A_LOCK_SEIKYU", QStringLiteral("選択している請求書をロックします。よろしいですか？"), lock, lock},
        {true, "A_UNLOCK_TYUMON", QStringLiteral("選択している注文書のロックを解除します。よろしいですか？"), lock, {}},
    };
    TF_koji_sub w(dm, &lookup);
    show(w);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.action);
        // No flag is named, so all five are 0: locking and unlocking depend on the feature being
        // on, not on one of the flags.
        lockSettings(c.use);
        shown.clear();
        // Queued anew for each case, because some cases ask nothing and leave the answer unused.
        answers = {MessageBox::Result::Yes};
        trigger(w, c.action);
        EXPECT_EQ(shown, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(text(invoiceMark), c.invoice);
        EXPECT_EQ(text(orderMark), c.order);
    }
    answers.clear();
    w.close();
}

// A new estimate and a new invoice made from the project take its person in
// charge, and the project editor stays in sight under them and after.
TEST_F(KojiHubTest, NewEstimateAndInvoiceTakeTheProjectsPersonInCharge)
{
    exec(QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME) VALUES ('0000050001', 'S1', '佐藤')"));
    exec(QStringLiteral("UPDATE T_KOJI SET SYAIN_ID = '0000050001' WHERE KOJI_ID = '%1'").arg(kProject));
    // Opened after the insert so that the new person is among the lookup rows when the editors
    // search for the name.
    ASSERT_TRUE(lookup.Master_Open());
    // The unsaved documents ask with Yes, No and Cancel, and No closes them without saving; other
    // boxes are just confirmed.
    MessageBox::setAnswerer([](const MessageBox::Request &r) {
        // Closing the new documents unsaved.
        return r.buttons == MessageBox::Buttons::YesNoCancel ? MessageBox::Result::No : MessageBox::Result::Ok;
    });
    TKojiHub::AskCreation = [](QWidget *) -> std::optional<bool> { return false; };  // an empty estimate
    lists::Openers().newInvoice() = [](QWidget *owner, const lists::InvoiceOpenRequest &r) {
        TF_seikyu_sub::OpenRequest req;
        req.OPEN_S_ID = r.OPEN_S_ID;
        req.isNew = true;
        req.KOJI_INS_MODE = r.KOJI_INS_MODE;
        TF_seikyu_sub::RunModal(owner, *DM_db_m, *DM_db_lookup, req);
    };
    TF_koji_sub w(dm, &lookup);
    show(w);
    struct Seen {
        QString staff, staffName;
        bool projectShown = false;
    };
    Seen estimate, invoice;
    // Records what the new document holds, and whether the project window is visible while the
    // document's window is still open on top of it.
    auto look = [&w](ds::ClientDataSet &h, Seen &seen) {
        seen.staff = h.FieldByName(QStringLiteral("SYAIN_ID")).AsString();
        seen.staffName = h.FieldByName(QStringLiteral("SYAIN_NAME")).AsString();
        seen.projectShown = w.isVisible();
    };
    // trigger() below blocks while the editor is open, so the look at it must come from a timer
    // that runs inside the editor's own event loop. The timer also closes the editor; without that
    // the test would hang. With &e as its context it does not fire once the editor is gone.
    TF_mitsumori_sub::OnCreated = [&](TF_mitsumori_sub &e) {
        QTimer::singleShot(50, &e, [&] {
            look(e.Document().Header(), estimate);
            e.close();
        });
    };
    TF_seikyu_sub::OnCreated = [&](TF_seikyu_sub &e) {
        QTimer::singleShot(50, &e, [&] {
            look(e.Document().Header(), invoice);
            e.close();
        });
    };
    // TearDown does not clear these two hooks, and they capture locals of this test. The guard
    // also clears them when an ASSERT leaves the test early.
    const auto clear = qScopeGuard([] {
        TF_mitsumori_sub::OnCreated = {};
        TF_seikyu_sub::OnCreated = {};
    });
    MenuWalker walk(w);
    ASSERT_TRUE(walk.WalkMenuBar());
    for (const char *menu : {"menu:見積", "menu:請求"}) {
        // Both menus have an entry with this caption, so the path picks the right one.
        QAction *insert = walk.EnabledAction(QStringLiteral("新規"), QString::fromUtf8(menu));
        ASSERT_TRUE(insert) << menu;
        insert->trigger();
        EXPECT_TRUE(w.isVisible()) << menu;
    }
    EXPECT_EQ(estimate.staff, u"0000050001");
    EXPECT_EQ(estimate.staffName, u"佐藤");
    EXPECT_TRUE(estimate.projectShown);
    EXPECT_EQ(invoice.staff, u"0000050001");
    EXPECT_EQ(invoice.staffName, u"佐藤");
    EXPECT_TRUE(invoice.projectShown);
}

// 作成方法の選択 offers the copy first only when there is an estimate to copy.
TEST_F(KojiHubTest, CreationMethodDefaultsToAnEmptyEstimateWhenNoneExists)
{
    TF_koji_sub w(dm, &lookup);
    show(w);
    // The same window serves both cases. The estimate for the second is inserted without a
    // Refresh(), so the command has to find it when it runs.
    struct Case {
        bool estimateExists;
        bool copyChecked;
    } cases[] = {{false, false}, {true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.estimateExists);
        if (c.estimateExists)
            estimate(QStringLiteral("0000000501"), QStringLiteral("1"));
        // Stays empty if the dialog never appears, so a missing dialog fails the comparison and is
        // not mistaken for an unchecked button.
        std::optional<bool> copyChecked;
        // Queued before the command, because trigger() does not return while the modal dialog is
        // open; the timer fires in the dialog's event loop, reads the button and closes it with
        // Escape.
        QTimer::singleShot(0, &w, [&] {
            auto *dlg = qobject_cast<TF_koji_mitsumori_insert *>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            copyChecked = dlg->RB_COPY->isChecked();
            QTest::keyClick(dlg, Qt::Key_Escape);
        });
        trigger(w, "A_INSERT_MITSUMORI");
        EXPECT_EQ(copyChecked, std::optional<bool>(c.copyChecked));
    }
}

// Return in 作成方法の選択 confirms the choice from wherever the focus is
// as the dialog opens or after the keys that move through it; on キャンセル
// it cancels.
TEST_F(KojiHubTest, CreationMethodConfirmsOnReturn)
{
    struct Case {
        const char *name;
        std::vector<Qt::Key> before;  // pressed before Return
        bool copy;                    // RB_COPY checked at the start
        bool accepted;
        // Down moves the choice to the second button, so Return accepts with RB_COPY off. One Tab
        // leaves the choice as it was and Return still accepts; the second Tab reaches the cancel
        // button, where Return rejects, and the choice is then not compared.
        bool copyChosen;
    } cases[] = {
        {"as opened", {}, true, true, true},
        {"as opened, empty estimate", {}, false, true, false},
        {"Down (the second choice)", {Qt::Key_Down}, true, true, false},
        {"Tab", {Qt::Key_Tab}, true, true, true},
        {"Tab Tab (キャンセル)", {Qt::Key_Tab, Qt::Key_Tab}, true, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Shown with show() and not run modally, so the test can send the keys itself and still
        // read the dialog's state after it has closed.
        TF_koji_mitsumori_insert dlg;
        if (!c.copy)
            dlg.RB_NEW->setChecked(true);
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        // The keys go to the widget with the focus, so there has to be one before the first key is
        // sent.
        ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.focusWidget() != nullptr; }, 2000));
        for (Qt::Key k : c.before)
            QTest::keyClick(QApplication::focusWidget(), k);
        // Taken before Return, because closing the dialog moves the focus away; its name is then
        // used in the failure texts.
        QWidget *at = QApplication::focusWidget();
        ASSERT_TRUE(at && dlg.isAncestorOf(at));
        QTest::keyClick(at, Qt::Key_Return);
        EXPECT_FALSE(dlg.isVisible()) << "on " << at->objectName().toStdString();
        EXPECT_EQ(dlg.OK_FLG, c.accepted) << "on " << at->objectName().toStdString();
        // The dialog reports its outcome twice, in OK_FLG and in result(), and the two must agree.
        EXPECT_EQ(dlg.result(), c.accepted ? QDialog::Accepted : QDialog::Rejected);
        if (c.accepted)
            EXPECT_EQ(dlg.RB_COPY->isChecked(), c.copyChosen);
    }
}

TEST_F(KojiHubTest, CommandsStandWhereTheUserFindsThemAndKeysReachThem)
{
    // One invoice and no estimate, payment or order: this is what decides the on and off values in
    // the table below.
    exec("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_ID) VALUES ('0000000701', '1', '0000000901')");
    QStringList edited;
    // Records the id at each opening, so the size of the list shows whether a key opened the
    // invoice exactly once.
    lists::Openers().editInvoice() = [&](QWidget *, const lists::InvoiceEditRequest &r) {
        edited << r.OPEN_S_ID;
        return false;
    };
    lists::Openers().newInvoice() = [](QWidget *, const lists::InvoiceOpenRequest &) {};
    lists::Openers().payment = [](QWidget *, const lists::PaymentEditRequest &) { return lists::PaymentEditResult{}; };
    TF_koji_sub w(dm, &lookup);
    show(w);
    // The grids' own bars start hidden; a click on a grid shows its bar
    // alone, and the focus leaving the grid hides it again.
    auto shownBars = [&] {
        // Lists the visible bars by name, so one comparison shows both that the right bar is there
        // and that the others are hidden.
        QStringList r;
        for (const char *name : {"TB_MITSUMORI", "TB_SEIKYU", "TB_NYUKIN", "TB_TYUMON"})
            if (QToolBar *b = w.findChild<QToolBar *>(QLatin1String(name)); b && b->isVisible())
                r << QLatin1String(name);
        return r;
    };
    {
        EXPECT_EQ(shownBars(), QStringList());
        QTest::mouseClick(w.DBGrid3->viewport(), Qt::LeftButton, {},
                          w.DBGrid3->visualRect(w.DBGrid3->model()->index(0, 3)).center());
        EXPECT_EQ(shownBars(), QStringList{QStringLiteral("TB_SEIKYU")});
        // The estimate grid has no row to aim at, so a fixed point inside its viewport is clicked.
        QTest::mouseClick(w.DBGrid1->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
        EXPECT_EQ(shownBars(), QStringList{QStringLiteral("TB_MITSUMORI")});
        QTest::mouseClick(w.DBE_KOJI_NAME, Qt::LeftButton);
        EXPECT_EQ(shownBars(), QStringList());
    }
    MenuWalker walk(w);
    // The table below can only find commands in places that were walked, so a new place in it
    // needs its own walk here.
    ASSERT_TRUE(walk.WalkPopup(w.DBGrid1, QPoint(20, 20), QStringLiteral("PM_MITSUMORI")));
    ASSERT_TRUE(walk.WalkPopup(w.DBGrid3, w.DBGrid3->visualRect(w.DBGrid3->model()->index(0, 3)).center(),
                               QStringLiteral("PM_SEIKYU")));
    ASSERT_TRUE(walk.WalkPopup(w.DBGrid4, QPoint(20, 20), QStringLiteral("PM_NYUKIN")));
    ASSERT_TRUE(walk.WalkDropDown(QStringLiteral("見積(&A)")));
    // The menu button focused the estimates; its menu open and closed kept their bar.
    EXPECT_EQ(shownBars(), QStringList{QStringLiteral("TB_MITSUMORI")});
    ASSERT_TRUE(walk.WalkToolBar());
    ASSERT_TRUE(walk.WalkMenuBar());
    const std::optional<bool> on = true, off = false;
    const QString PM = QStringLiteral("popup:PM_MITSUMORI");
    const QString PS = QStringLiteral("popup:PM_SEIKYU");
    // An entry is the caption, the place and whether it is enabled. The place is the kind and name
    // of the menu, with submenus after a slash, as in "popup:PM_MITSUMORI/関連付け"; captions such as
    // "新規" occur in several places and need it to be told apart.
    const std::vector<Expect> table = {
        // An empty estimate grid: only new and attach act.
        {"新規", PM, on},
        {"編集", PM, off},
        {"削除", PM, off},
        {"コピー", PM, off},
        {"追加", PM + "/関連付け", on},
        {"除外", PM + "/関連付け", off},
        {"実行予算書", PM, off},
        {"請求書", PM + "/請求書の作成", off},
        {"合計請求書", PM + "/請求書の作成", off},
        {"ロック", PM + "/ロック", off},
        {"解除", PM + "/ロック", off},
        {"状況更新(&U)", PM, off},
        {"契約区分の変更", PM, off},
        {"すべて選択", PM, on},
        {"Excel", PM, on},
        {"新規", "toolbar:見積(&A)", on},
        // The invoices with a row.
        {"新規", PS, on},
        {"編集", PS, on},
        {"削除", PS, on},
        {"コピー", PS, on},
        {"追加", PS + "/関連付け", on},
        {"除外", PS + "/関連付け", on},
        {"ロック", PS + "/ロック", on},
        {"解除", PS + "/ロック", on},
        {"状況更新(&U)", PS, on},
        {"Excel", PS, on},
        {"新規", "popup:PM_NYUKIN", on},
        {"編集", "popup:PM_NYUKIN", off},
        {"Excel", "popup:PM_NYUKIN", on},
        // The window's menu buttons and the grids' own bars.
        {"見積(&A)", "toolbar", on},
        {"請求(&B)", "toolbar", on},
        {"入金(&C)", "toolbar", on},
        {"注文(&D)", "toolbar", on},
        {"関連付け", "toolbar", on},
        {"請求書を作成", "toolbar", off},
        // The main menu's submenus (without "すべて選択").
        {"新規", "menu:見積", on},
        {"合計請求書", "menu:見積/請求書の作成", off},
        {"除外", "menu:請求/関連付け", on},
        {"コピー", "menu:入金", off},
        {"解除", "menu:注文/ロック", off},
    };
    // Check returns the entries that do not match, so a failure prints them together and not just
    // the first.
    EXPECT_EQ(walk.Check(table), QStringList());
    // The table can only say what is present; this loop covers what must be absent from the main
    // menu.
    for (const menuwalk::Found &f : walk.Commands())
        EXPECT_FALSE(f.where.startsWith(QStringLiteral("menu:")) && f.caption == QStringLiteral("すべて選択"));

    // F2, Enter and a double click on the invoice grid open the invoice.
    w.DBGrid3->setFocus();
    QTest::keyClick(w.DBGrid3, Qt::Key_F2);
    EXPECT_EQ(edited.size(), 1);
    QTest::keyClick(w.DBGrid3, Qt::Key_Return);
    EXPECT_EQ(edited.size(), 2);
    const QPoint row = w.DBGrid3->visualRect(w.DBGrid3->model()->index(0, 3)).center();
    // Sent to the window with the point mapped into it, so the event finds its way to the grid as
    // a user's double click would, and is not handed to the viewport directly.
    QTest::mouseDClick(w.windowHandle(), Qt::LeftButton, {}, w.DBGrid3->viewport()->mapTo(&w, row));
    // Three openings of the same invoice, one for each way in; an extra one from the double click
    // would make the list longer.
    EXPECT_EQ(edited, QStringList(3, QStringLiteral("0000000701")));
    // F2 elsewhere does nothing.
    w.DBE_KOJI_NAME->setFocus();
    QTest::keyClick(w.DBE_KOJI_NAME, Qt::Key_F2);
    EXPECT_EQ(edited.size(), 3);
    w.close();
}

}  // namespace
