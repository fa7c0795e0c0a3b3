// The estimate list's document commands on a fresh database: the lock rules
// of every command as one table, the acting set, the reservation with its
// retry, the folder a new estimate is filed in, the commands whose windows
// are not there yet, and a whole round from a new estimate to its delete
// through the real editor on the offscreen platform.

#include "lists/commands/estimate_commands.h"

#include "app/settings/main_settings.h"
#include "data/routines/reservation.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "lists/folders/folder_tree.h"
#include "lists/window/list_window.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "tests/app/dialogs/dialog_fixture.h"

#include <QAction>
#include <QMenu>
#include <QTimer>
#include <QToolBar>

#include <map>
#include <set>

using namespace lists;

namespace {

// These texts are compared in full with what the commands show, so any change of wording or of a
// line break in a command must be made here too.
const QString kLocked = QStringLiteral("この見積書はロックされています。");
const QString kDeleteQuestion =
    QStringLiteral("選択している見積書を削除してよろしいですか？\r\n\r\n注：一度削除すると元に戻せません。");
const QString kLockQuestion = QStringLiteral("選択している見積書をロックします。よろしいですか？");
const QString kUnlockQuestion = QStringLiteral("選択している見積書のロックを解除します。よろしいですか？");
const QString kPasswordNote = QStringLiteral("\r\n\r\n※　ロックの解除にはパスワードが必要になります。");

// DialogFixture's recorders (shown, requests) and its queue of prepared answers take the place of
// a user at the message boxes. The remaining dialogs and the editor are answered through static
// hooks set in SetUp, so a command runs to its end without input.
class EstimateCommandsTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        // Settings are one shared object, so the copy is taken before the first assertion below.
        // If that assertion fails, the test body is skipped but TearDown still runs and writes
        // this copy back.
        kept = settings::Current();
        settings::Current().AUTO_SAVE_FLG = QStringLiteral("しない");
        settings::Current().SortOrder = QString();
        {
            // The editor's first-use questions were answered long ago.
            os::Registry reg;
            ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Kankyo"), true));
            reg.WriteString(QStringLiteral("AUTO_SAVE_INI"), QStringLiteral("True"));
            reg.WriteString(QStringLiteral("VIEW_COLUMN_INI"), QStringLiteral("True"));
        }
        exec("DELETE FROM T_MITSUMORI");
        // Answers the status dialog with one fixed text, which the tests then look for in
        // JYOKYO_FLG. It adds one entry per dialog, not per estimate, so a bulk update of several
        // estimates must leave exactly one entry.
        TDocumentCommands::AskStatus = [this](const QString &call, QString *status) {
            statusAsked << call;
            *status = QStringLiteral("受注");
            return true;
        };
        // Stands for a password dialog answered correctly. The counter shows that the dialog was
        // reached, as it leaves nothing in shown.
        TDocumentCommands::UnlockPassword = [this](QWidget *) {
            ++passwordAsked;
            return true;
        };
        // The ids and the caption are copied here because the editor is gone by the time a test
        // checks them.
        TF_mitsumori_sub::OnCreated = [this](TF_mitsumori_sub &e) {
            opened << e.Document().OPEN_M_ID;
            folders << e.Document().INS_M_FOLDER_ID;
            kubun << e.KubunCaption();
            // Closing is put off to the event loop, so the editor is not cancelled in the middle
            // of its own creation. With the editor as context object, Qt drops the call if the
            // editor is destroyed first.
            QTimer::singleShot(0, &e, [this, &e] {
                if (onEditor)
                    onEditor(e);
                else
                    e.CANCEL_SUB();  // a new one's reserved row is removed
            });
        };
    }
    void TearDown() override
    {
        // The hooks are static and capture this fixture or locals of a test. Left in place, they
        // would call into destroyed objects when a later test runs a command.
        TDocumentCommands::AskStatus = {};
        TDocumentCommands::UnlockPassword = {};
        TF_mitsumori_sub::OnCreated = {};
        ReserveRetryWait = {};
        EstimateOpeners() = {};
        // The reservation test opens a transaction by hand. If it stops at a failed assertion
        // before the rollback, the transaction is ended here, before the base class tears down.
        if (dm.SQLC_DB.inTransaction())
            dm.SQLC_DB.rollback();
        settings::Current() = kept;
        DialogFixture::TearDown();
    }
    void exec(const QString &sql) { dm.SQLC_DB.execute(sql); }
    void exec(const char *sql) { exec(QString::fromUtf8(sql)); }
    // For queries that always give one row, such as SELECT COUNT(*); the result of fetch is not
    // looked at.
    int count(const QString &sql)
    {
        fb::Statement s(dm.SQLC_DB, sql);
        s.open();
        s.fetch();
        return s.asInt(0);
    }
    // Estimate n of the fixture; far from the ids the reservations hand out.
    static constexpr int kBase = 90000;
    // Estimate 2 has the number 90002, formatted as the database stores ids. stored() subtracts
    // kBase again, so the tests can speak of estimates 1, 2 and 3.
    static QString id(int n) { return fb::formatId(kBase + n); }
    // Estimates 1..n, numbered "M-<n>".
    void estimates(int n)
    {
        // The second arg fills both places of %2: for i = 2 the row gets M_NO 'M-2' and KOJI_NAME
        // '工事2'. LOCK_FLG and JYOKYO_FLG are not given a value.
        for (int i = 1; i <= n; ++i)
            exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME) VALUES ('%1', 'M-%2', '工事%2')")
                     .arg(id(i))
                     .arg(i));
    }
    void lockSettings(int use, const char *flag, bool password = false)
    {
        // Everything is cleared first, so a case depends only on the values it names and not on
        // the case before it.
        exec("UPDATE T_LOCK SET USE_FLG = 0, COPY_FLG = 0, LOAD_FLG = 0, DELETE_FLG = 0, JYOKYO_FLG = 0, "
             "UCHIWAKE_READ_FLG = 0, UNLOCK_PASSWORD = NULL");
        exec(QStringLiteral("UPDATE T_LOCK SET USE_FLG = %1").arg(use));
        if (flag)
            exec(QStringLiteral("UPDATE T_LOCK SET %1 = 1").arg(QLatin1String(flag)));
        if (password)
            exec("UPDATE T_LOCK SET UNLOCK_PASSWORD = 'hash'");
        // T_LOCK was changed behind the program's back, so the lookup tables are opened again to
        // pick up the new values.
        ASSERT_TRUE(lookup.Master_Open());
    }
    // Writes the mark straight to the table. A list that is already open does not learn of it, so
    // call this before window() or refresh the list afterwards.
    void lock(int n) { exec(QStringLiteral("UPDATE T_MITSUMORI SET LOCK_FLG = 'ロック' WHERE M_ID = '%1'").arg(id(n))); }
    // The commands are registered under the list's name before the window is constructed, because
    // commands() expects to find them on the finished window. A_EXECSQLExecute then fills the
    // list, so rows have to be inserted before this call.
    std::unique_ptr<TListWindow> window()
    {
        ListWindowParts parts;
        parts.commands = &AddEstimateListCommands;
        TListWindow::RegisterParts(QStringLiteral("TF_mitsumori"), parts);
        auto w = std::make_unique<TListWindow>(EstimateListDescriptor(), nullptr);
        w->resize(1000, 600);
        w->A_EXECSQLExecute();
        return w;
    }
    TEstimateListCommands &commands(TListWindow &w)
    {
        TEstimateListCommands *c = EstimateListCommands(w);
        EXPECT_NE(c, nullptr);
        return *c;
    }
    // The rows belong to the data module, not to the window, so moving this dataset moves the
    // list's current row without a click.
    ds::ClientDataSet &listData() { return *dm.CDS_Q_MITSUMORI; }
    // Record numbers start at 1 while the loop index starts at 0, hence r + 1. The result is 0
    // when the estimate is not in the list.
    int recNoOf(int n)
    {
        const int idx = listData().FieldByName(QStringLiteral("M_ID")).Index();
        for (int r = 0; r < listData().RecordCount(); ++r)
            if (listData().VisibleValue(r, idx).toString() == id(n))
                return r + 1;
        return 0;
    }
    // Selects the estimates in this order; the last one is the current row.
    void select(TListWindow &w, const std::vector<int> &ns)
    {
        // The first row replaces whatever was selected before, and the Ctrl clicks add the others
        // to it. ns must hold at least one number, and {3, 2, 1} leaves estimate 1 as the current
        // row.
        listData().SetRecNo(recNoOf(ns.front()));
        w.SelectCurrentRowAlone();
        for (size_t i = 1; i < ns.size(); ++i)
            w.ClickRow(recNoOf(ns[i]), Qt::ControlModifier);
    }
    // Reads the table itself, so the result does not depend on what the list shows. A condition
    // that contains :S needs the status argument. A reserved row left behind would appear as an
    // extra number, which is how the reservation test notices one.
    std::set<int> stored(const char *where = "1 = 1", const QString &status = {})
    {
        std::set<int> r;
        fb::Statement s(dm.SQLC_DB, QStringLiteral("SELECT M_ID FROM T_MITSUMORI WHERE %1").arg(QLatin1String(where)));
        if (!status.isNull())
            s.set(QStringLiteral("S"), status);
        s.open();
        while (s.fetch())
            r.insert(s.asString(0).toInt() - kBase);
        return r;
    }

    TMainSettings kept;
    QStringList statusAsked;
    int passwordAsked = 0;
    QStringList opened, folders, kubun;
    // Replaces the default cancel when set. It has to end the editing itself, by a commit or a
    // cancel, since the command waits for the editor.
    std::function<void(TF_mitsumori_sub &)> onEditor;
};

// ---------------------------------------------------------------- lock rules

enum class Cmd { Delete, Status, Lock, Unlock, Load, Copy };

// One row of the table, filled by position, so a new field must be added at the same place in
// every case. Each case starts with estimates 1 to 3.
struct GateCase {
    const char *name;
    Cmd cmd;
    int use;                 // USE_FLG
    // A column of T_LOCK. Set to 1 it forbids that command on a locked estimate; left at 0 the
    // command is allowed. The case "locked edit allowed by the flag" sets COPY_FLG on purpose, to
    // show that another command's flag does not stop an edit.
    const char *flag;        // the command's own flag set to 1, or none
    bool password;           // an unlock password is set
    std::vector<int> locked; // estimates carrying the lock mark
    std::vector<int> selected;
    // Used up in order, one for each question. An answer left over fails the case, because an
    // expected question was not asked.
    std::vector<MessageBox::Result> answers;
    QStringList messages;    // shown, in order
    std::set<int> remaining; // estimates left
    std::set<int> lockedAfter;
    std::set<int> withStatus; // estimates that got the status
    int editors;             // estimate editors opened
};

// Gives the icon that belongs to a text. Whatever is not listed counts as a question, including
// the lock question with its password note, so a new warning or information text in the table must
// be added here.
MessageBox::Icon iconOf(const QString &text)
{
    if (text == kLocked || text == kDeleteQuestion)
        return MessageBox::Icon::Warning;
    if (text == kLockDisabledText)
        return MessageBox::Icon::Information;
    return MessageBox::Icon::Question;
}

TEST_F(EstimateCommandsTest, LockRulesOfEveryCommand)
{
    using R = MessageBox::Result;
    // The note belongs to the question only when an unlock password is set; the tests without a
    // password expect the bare question.
    const QString lockPw = kLockQuestion + kPasswordNote;
    // In the first case 1, 2 and 3 are selected and 2 is locked: one question is asked, 1 and 3
    // are deleted, and 2 stays with its lock. The second case selects 2 alone, and then the locked
    // message comes instead of the question. This difference between one and several is repeated
    // for the status.
    const std::vector<GateCase> cases = {
        {"bulk delete skips the locked one silently", Cmd::Delete, 1, "DELETE_FLG", false, {2}, {1, 2, 3}, {R::Yes},
         {kDeleteQuestion}, {2}, {2}, {}, 0},
        {"single locked delete: message, nothing deleted", Cmd::Delete, 1, "DELETE_FLG", false, {2}, {2}, {},
         {kLocked}, {1, 2, 3}, {2}, {}, 0},
        {"delete of a locked one allowed by the flag", Cmd::Delete, 1, nullptr, false, {2}, {2}, {R::Yes},
         {kDeleteQuestion}, {1, 3}, {}, {}, 0},
        {"lock feature off: locks do not count", Cmd::Delete, 0, "DELETE_FLG", false, {2}, {1, 2}, {R::Yes},
         {kDeleteQuestion}, {3}, {}, {}, 0},
        {"delete answered No", Cmd::Delete, 1, "DELETE_FLG", false, {}, {1, 3}, {R::No}, {kDeleteQuestion},
         {1, 2, 3}, {}, {}, 0},
        {"single locked status: message, no dialog", Cmd::Status, 1, "JYOKYO_FLG", false, {2}, {2}, {}, {kLocked},
         {1, 2, 3}, {2}, {}, 0},
        {"bulk status skips the locked one", Cmd::Status, 1, "JYOKYO_FLG", false, {2}, {3, 2, 1}, {}, {},
         {1, 2, 3}, {2}, {1, 3}, 0},
        {"lock with the feature off: information", Cmd::Lock, 0, nullptr, false, {}, {1}, {},
         {kLockDisabledText}, {1, 2, 3}, {}, {}, 0},
        {"locking a locked one: nothing, no question", Cmd::Lock, 1, nullptr, false, {1}, {1}, {}, {}, {1, 2, 3},
         {1}, {}, 0},
        {"bulk lock with a password set", Cmd::Lock, 1, nullptr, true, {1}, {1, 2}, {R::Yes}, {lockPw},
         {1, 2, 3}, {1, 2}, {}, 0},
        {"unlock with the feature off: nothing", Cmd::Unlock, 0, nullptr, false, {1}, {1}, {}, {}, {1, 2, 3}, {1},
         {}, 0},
        {"unlocking an unlocked one: nothing", Cmd::Unlock, 1, nullptr, false, {}, {1}, {}, {}, {1, 2, 3}, {}, {},
         0},
        {"unlock asks without a password", Cmd::Unlock, 1, nullptr, false, {1, 2}, {1, 2}, {R::Yes},
         {kUnlockQuestion}, {1, 2, 3}, {}, {}, 0},
        {"unlock with a password: the password dialog instead", Cmd::Unlock, 1, nullptr, true, {1, 3}, {3}, {}, {},
         {1, 2, 3}, {1}, {}, 0},
        {"single locked edit: message, no editor", Cmd::Load, 1, "LOAD_FLG", false, {2}, {2}, {}, {kLocked},
         {1, 2, 3}, {2}, {}, 0},
        {"locked edit allowed by the flag", Cmd::Load, 1, "COPY_FLG", false, {2}, {2}, {}, {}, {1, 2, 3}, {2}, {},
         1},
        {"single locked copy: message, nothing reserved", Cmd::Copy, 1, "COPY_FLG", false, {2}, {2}, {}, {kLocked},
         {1, 2, 3}, {2}, {}, 0},
    };
    for (const GateCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The same three ids are inserted for every case, so the rows of the case before have to
        // go first. Rows, settings and marks are all in place before window() loads the list.
        exec("DELETE FROM T_MITSUMORI");
        estimates(3);
        lockSettings(c.use, c.flag, c.password);
        for (int n : c.locked)
            lock(n);
        // The recorders live as long as the fixture, which all cases share, so they are emptied
        // for each one.
        shown.clear();
        requests.clear();
        statusAsked.clear();
        opened.clear();
        passwordAsked = 0;
        answers.assign(c.answers.begin(), c.answers.end());
        auto w = window();
        TEstimateListCommands &cmd = commands(*w);
        select(*w, c.selected);
        switch (c.cmd) {
        case Cmd::Delete: cmd.A_DELETEExecute(); break;
        case Cmd::Status: cmd.A_JYOKYO_FLG_UPDATEExecute(); break;
        case Cmd::Lock: cmd.A_LOCKExecute(); break;
        case Cmd::Unlock: cmd.A_UNLOCKExecute(); break;
        case Cmd::Load: cmd.A_LOADExecute(); break;
        case Cmd::Copy: cmd.A_INS_COPYExecute(); break;
        }
        EXPECT_EQ(shown, c.messages);
        for (const MessageBox::Request &r : requests)
            EXPECT_EQ(r.icon, iconOf(r.text)) << r.text.toStdString();
        EXPECT_TRUE(answers.empty());
        EXPECT_EQ(stored(), c.remaining);
        EXPECT_EQ(stored("LOCK_FLG IS NOT NULL"), c.lockedAfter);
        EXPECT_EQ(stored("JYOKYO_FLG = :S", QStringLiteral("受注")), c.withStatus);
        // The status is asked once for the whole set, and not at all when the locked message was
        // shown. For {3, 2, 1} with 2 locked that is one dialog, after which 1 and 3 carry the
        // status.
        EXPECT_EQ(statusAsked.size(), c.cmd == Cmd::Status && c.messages.isEmpty() ? 1 : 0);
        // Holds for the table's one unlock case with a password, where the feature is on and the
        // estimate is locked. Locking with a password set only adds the note and never asks for
        // it.
        EXPECT_EQ(passwordAsked, c.cmd == Cmd::Unlock && c.password ? 1 : 0);
        EXPECT_EQ(opened.size(), c.editors);
    }
}

// Delete, status, lock and unlock act on the selection unless the current
// row is outside it; edit and copy make the current row the selection.
TEST_F(EstimateCommandsTest, ActingSetIsTheSelectionOrTheCurrentRowAlone)
{
    estimates(4);
    // No flag is set, so locks forbid nothing here. The edit at the end needs this, since estimate
    // 1 is locked by the first step.
    lockSettings(1, nullptr);
    auto w = window();
    TEstimateListCommands &cmd = commands(*w);

    select(*w, {1, 3});
    answers = {MessageBox::Result::Yes};
    cmd.A_LOCKExecute();
    EXPECT_EQ(stored("LOCK_FLG IS NOT NULL"), (std::set<int>{1, 3}));

    // The current row moved outside the selection: it alone is unlocked.
    select(*w, {1, 3});
    // Moves the current record without touching the selection, which is how the current row comes
    // to lie outside {1, 3}.
    ASSERT_TRUE(listData().Locate(QStringLiteral("M_ID"), id(4)));
    // The selection {1, 3} gives way to estimate 4 alone, and only 4 gets the status.
    cmd.A_JYOKYO_FLG_UPDATEExecute();
    EXPECT_EQ(w->SL_SELECT_LIST(), QStringList{id(4)});
    EXPECT_EQ(stored("JYOKYO_FLG = :S", QStringLiteral("受注")), (std::set<int>{4}));

    // Estimate 1 is clicked last and is therefore the current row. Edit opens it alone, and 2
    // drops out of the selection.
    select(*w, {2, 1});
    cmd.A_LOADExecute();
    EXPECT_EQ(opened, QStringList{id(1)});
    EXPECT_EQ(kubun, QStringList{QStringLiteral("修正")});
    EXPECT_EQ(w->SL_SELECT_LIST(), QStringList{id(1)});
}

// A trigger refuses every change of estimate 2: delete and status report it
// and go on with the others; lock stops there, without a refresh.
TEST_F(EstimateCommandsTest, FailuresAreReportedPerEstimateOrStopTheLock)
{
    estimates(3);
    exec("CREATE EXCEPTION E_REFUSED 'refused'");
    // A BEFORE trigger that raises an exception makes the single statement fail, so only the
    // change of estimate 2 is refused. OLD is filled for updates and deletes alike.
    exec(QStringLiteral("CREATE TRIGGER T_REFUSE FOR T_MITSUMORI BEFORE UPDATE OR DELETE AS BEGIN "
                        "IF (OLD.M_ID = '%1') THEN EXCEPTION E_REFUSED; END")
             .arg(id(2)));
    // With no flag set, every refusal comes from the trigger. Estimate 1 is locked in the first
    // step and must still accept the status and the delete.
    lockSettings(1, nullptr);
    auto w = window();
    TEstimateListCommands &cmd = commands(*w);

    select(*w, {1, 2, 3});
    answers = {MessageBox::Result::Yes};
    EXPECT_TRUE(cmd.A_LOCKExecute());
    EXPECT_EQ(shown, (QStringList{kLockQuestion, kCommandErrorText}));
    EXPECT_EQ(requests.back().icon, MessageBox::Icon::Error);
    // The lock reached 1, failed at 2 and never tried 3.
    EXPECT_EQ(stored("LOCK_FLG IS NOT NULL"), std::set<int>{1});
    EXPECT_TRUE(listData().FieldByName(QStringLiteral("LOCK_FLG")).IsNull());  // not re-read

    shown.clear();
    select(*w, {1, 2, 3});
    EXPECT_TRUE(cmd.A_JYOKYO_FLG_UPDATEExecute());
    // The status went on past the failure, so there is one error for estimate 2 while 1 and 3 are
    // updated.
    EXPECT_EQ(shown, QStringList{kCommandErrorText});
    EXPECT_EQ(stored("JYOKYO_FLG = :S", QStringLiteral("受注")), (std::set<int>{1, 3}));

    shown.clear();
    select(*w, {1, 2, 3});
    answers = {MessageBox::Result::Yes};
    EXPECT_TRUE(cmd.A_DELETEExecute());
    EXPECT_EQ(shown, (QStringList{kDeleteQuestion, kCommandErrorText}));
    EXPECT_EQ(stored(), std::set<int>{2});
    EXPECT_EQ(listData().RecordCount(), 1);
}

// ---------------------------------------------------------------- reservation and folder

// The reservation is refused while another transaction of the connection is
// open: the first attempt fails, the pause ends that transaction (or not).
// The list has the real folder tree (and is closed with it at the end).
TEST_F(EstimateCommandsTest, ReservationIsRetriedOnceAfterASecond)
{
    estimates(1);
    auto w = window();
    // The window takes ownership of the tree. The tree supplies the folder of a new estimate,
    // checked below as the root's id.
    w->SetFolderPane(std::make_unique<TFolderTree>(MitsumoriFolders(), QStringLiteral("\\F_mitsumori"), w.get()));
    w->FolderPane()->Build();
    TEstimateListCommands &cmd = commands(*w);
    QList<int> waits;

    // Fails once, then succeeds: the editor opens on the new row, filed in
    // the focused root folder, as a new estimate.
    ReserveRetryWait = [&](int ms) {
        waits << ms;
        // Ending the open transaction during the pause removes the obstacle, so the second attempt
        // succeeds.
        dm.SQLC_DB.rollback();
    };
    // Opened on the same connection that the reservation uses, which makes its first attempt fail.
    dm.SQLC_DB.startTransaction();
    EXPECT_TRUE(cmd.A_INSERTExecute());
    EXPECT_EQ(waits, QList<int>{kReserveRetryMs});
    ASSERT_EQ(opened.size(), 1);
    EXPECT_NE(opened.front(), TDM_db_m::NO_ID);
    EXPECT_EQ(folders, QStringList{QStringLiteral("0000000000")});
    EXPECT_EQ(kubun, QStringList{QStringLiteral("新規")});
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    EXPECT_EQ(stored(), std::set<int>{1});  // cancelled: the reserved row is gone again

    // Fails twice: the message, no editor, no row.
    waits.clear();
    // This pause leaves the transaction open, so the second attempt fails as well. A single wait
    // is still expected, because nothing is tried after the second failure.
    ReserveRetryWait = [&](int ms) { waits << ms; };
    dm.SQLC_DB.startTransaction();
    EXPECT_FALSE(cmd.A_INSERTExecute());
    dm.SQLC_DB.rollback();
    EXPECT_EQ(waits, QList<int>{kReserveRetryMs});
    EXPECT_EQ(shown, QStringList{kMitsumoriReserveFailText});
    EXPECT_EQ(requests.back().icon, MessageBox::Icon::Error);
    // Still the editor of the first round; opened was not cleared in between.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(stored(), std::set<int>{1});
}

// ---------------------------------------------------------------- windows of later parts

TEST_F(EstimateCommandsTest, OtherDocumentsCommandsWaitForTheirWindows)
{
    estimates(2);
    // Only estimate 2 is linked to a project. Estimate 1 stays without one for the second half of
    // the test.
    exec("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD) VALUES ('0000000077', 'K-77')");
    exec(QStringLiteral("UPDATE T_MITSUMORI SET KOJI_ID = '0000000077' WHERE M_ID = '%1'").arg(id(2)));
    {
        // This window is made while no opener is set and goes away at the end of the block. The
        // enabled actions are checked on a second window, made after the openers are in place.
        auto w = window();
        TEstimateListCommands &cmd = commands(*w);
        for (QAction *a : {cmd.A_YOSAN, cmd.A_SEIKYU_INSERT, cmd.A_SEIKYU_GOKEI_INSERT, cmd.A_KOJI_LOAD,
                           cmd.A_SEIKYU_POPUP})
            EXPECT_FALSE(a->isEnabled()) << a->objectName().toStdString();
        for (QAction *a : {cmd.A_INSERT, cmd.A_LOAD, cmd.A_DELETE, cmd.A_INS_COPY, cmd.A_LOCK, cmd.A_UNLOCK,
                           cmd.A_JYOKYO_FLG_UPDATE})
            EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
        EXPECT_FALSE(cmd.A_YOSANExecute());
    }

    QStringList calls;
    EstimateListOpeners &o = EstimateOpeners();
    o.budget = [&](QWidget *, const QString &m) { calls << "budget " + m; };
    o.invoice = [&](QWidget *, const InvoiceOpenRequest &r) {
        // The reserved id is not known beforehand, so only its presence is recorded: 1 means a
        // real id, 0 means NO_ID.
        calls << QStringLiteral("invoice %1 from %2 gokei %3 one %4")
                     .arg(r.OPEN_S_ID != TDM_db_m::NO_ID)
                     .arg(r.INS_COPY_M_ID)
                     .arg(r.GOKEI_SEIKYU_MODE)
                     .arg(r.GOKEI_SEIKYU_ONLY_ONE_FLG);
    };
    o.combinedDialog = [&](QWidget *, const CombinedInvoiceDialogRequest &r) -> std::shared_ptr<void> {
        calls << "combined " + r.selection.join(u',');
        return std::make_shared<int>(0);
    };
    o.project = [&](QWidget *, const ProjectOpenRequest &r) {
        calls << QStringLiteral("project %1 %2 %3 %4").arg(r.OPEN_KOJI_ID, r.OLD_CD, r.INS_M_ID).arg(r.isNew);
    };
    auto w = window();
    TEstimateListCommands &cmd = commands(*w);
    for (QAction *a : {cmd.A_YOSAN, cmd.A_SEIKYU_INSERT, cmd.A_SEIKYU_GOKEI_INSERT, cmd.A_KOJI_LOAD})
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();

    select(*w, {2});
    EXPECT_TRUE(cmd.A_YOSANExecute());
    EXPECT_TRUE(cmd.A_SEIKYU_GOKEI_INSERTExecute());
    EXPECT_TRUE(cmd.A_KOJI_LOADExecute());
    // With estimate 2 alone selected, the combined command calls its dialog and then the invoice
    // opener with both flags set. The two spaces after K-77 come from the empty INS_M_ID, as the
    // project already exists.
    EXPECT_EQ(calls, (QStringList{"budget " + id(2), "combined " + id(2), "invoice 1 from " + id(2) + " gokei 1 one 1",
                                  "project 0000000077 K-77  0"}));

    // A locked estimate without a project: only the information.
    lockSettings(1, nullptr);
    lock(1);
    // The mark was written directly to the table, so the open list has to read it again.
    w->A_DATASET_REFRESHExecute();
    select(*w, {1});
    calls.clear();
    EXPECT_FALSE(cmd.A_KOJI_LOADExecute());
    EXPECT_EQ(shown, QStringList{TEstimateListCommands::NotLinkedText});
    // Unlocked: the offer to create one.
    exec("UPDATE T_MITSUMORI SET LOCK_FLG = NULL");
    // The list is not refreshed after the update above, so the command must find out for itself
    // that the mark is gone.
    answers = {MessageBox::Result::Yes};
    EXPECT_TRUE(cmd.A_KOJI_LOADExecute());
    EXPECT_EQ(shown.back(), TEstimateListCommands::NewProjectQuestionText);
    // Here the empty field is OLD_CD: a new project has no code yet, but it does carry the
    // estimate it is made from.
    EXPECT_EQ(calls, QStringList{"project 0000000000  " + id(1) + " 1"});
    // The invoice of the current row reserves an invoice row.
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM T_SEIKYU"));
    // The combined invoice ran earlier in this test, so the number of rows is compared with a
    // count taken just before and not with a fixed value.
    EXPECT_TRUE(cmd.A_SEIKYU_INSERTExecute());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM T_SEIKYU")), before + 1);
    EXPECT_EQ(calls.back(), "invoice 1 from " + id(1) + " gokei 0 one 0");
}

TEST_F(EstimateCommandsTest, ToolbarAndMenusInTheirOrder)
{
    auto w = window();
    // The toolbar is read through iconText and the menu through text, because the captions differ:
    // 新規 [F1] on the toolbar, 新規 in the menu.
    auto texts = [](const QList<QAction *> &actions) {
        QStringList r;
        for (QAction *a : actions)
            r << (a->isSeparator() ? QStringLiteral("|") : a->iconText());
        return r;
    };
    // The whole row is compared, separators included, so an added or moved action fails here.
    // Full-width brackets as in ［F2］ and half-width ones as in [F1] are different characters and
    // must match exactly.
    EXPECT_EQ(texts(w->ToolBar->actions()),
              (QStringList{"新規 [F1]", "編集 ［F2］", "削除 ［F3］", "コピー ［F4］", "|", "実行予算(&Y)",
                           "請求書(&S)", "|", "工事(&K)", "|", "状況更新(&U)", "|", "抽出 ［F5］", "|",
                           "表示列(&V)", "|", "印刷(&P)", "Excel [F9]", "|", "閉じる ［F12］"}));
    QStringList menu;
    for (QAction *a : w->MainMenu->actions())
        menu << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(w->MainMenu->title(), QStringLiteral("見積書(&A)"));
    EXPECT_EQ(menu, (QStringList{"新規", "編集", "削除", "コピー", "-", "実行予算書", "-", "請求書を作成",
                                 "合計請求書を作成", "-", "工事", "-", "状況更新(&U)", "ロック", "-", "すべて選択", "-",
                                 "抽出", "表示する列(&V)", "合計の表示", "登録順に並び替え", "-", "印刷", "一覧表（Excel）", "Excel出力", "-",
                                 "エクスポート", "-", "閉じる"}));
    // Compares the action objects, not their captions, so the submenu must hold the very actions
    // the commands own, lock before unlock.
    EXPECT_EQ(commands(*w).A_LOCK_POPUP->menu()->actions(),
              (QList<QAction *>{commands(*w).A_LOCK, commands(*w).A_UNLOCK}));
}

// ---------------------------------------------------------------- a whole round

TEST_F(EstimateCommandsTest, NewTypeSaveShowOpenAgainDelete)
{
    estimates(1);
    auto w = window();
    TEstimateListCommands &cmd = commands(*w);

    // Fills the current line as a user would. A line at rest must be put into edit state first;
    // one that is already being inserted or edited is left in that state. Post then writes the
    // values to the record.
    auto typeLine = [](TMitsumoriDocument &d, const char *name, double su, double tanka) {
        ds::ClientDataSet &l = d.Lines();
        if (l.State() == ds::DataSetState::Browse)
            l.Edit();
        l.FieldByName(QStringLiteral("KOMOKU_NAME")).SetAsString(QString::fromUtf8(name));
        l.FieldByName(QStringLiteral("M_SU")).SetAsFloat(su);
        l.FieldByName(QStringLiteral("M_TANKA")).SetAsFloat(tanka);
        l.Post();
    };
    QString newId;
    onEditor = [&](TF_mitsumori_sub &e) {
        TMitsumoriDocument &d = e.Document();
        newId = d.OPEN_M_ID;
        typeLine(d, "基礎", 2, 1500);
        ASSERT_TRUE(d.A_INSERT());
        typeLine(d, "屋根", 1, 700);
        EXPECT_TRUE(e.A_COMMIT()) << shown.join(u'|').toStdString();
    };
    // Returns only after the editor has closed, so the handler has run and newId is filled when
    // the next line checks it.
    ASSERT_TRUE(cmd.A_INSERTExecute());
    ASSERT_FALSE(newId.isEmpty());
    // The list shows the new estimate, on its row, with its total.
    EXPECT_EQ(w->CurrentId(), newId);
    EXPECT_EQ(listData().RecordCount(), 2);
    // 2 × 1500 + 1 × 700 = 3700, from the two lines typed above.
    EXPECT_EQ(listData().FieldByName(QStringLiteral("M_KEI")).AsFloat(), 3700);

    int lines = 0;
    // Replaces the first handler. Cancelling an existing estimate must leave it in place, since
    // the delete below still needs it.
    onEditor = [&](TF_mitsumori_sub &e) {
        lines = e.Document().VST().Count();
        e.CANCEL_SUB();
    };
    // Nothing is selected by hand: the list stayed on the new estimate after the save, and edit
    // takes the current row.
    ASSERT_TRUE(cmd.A_LOADExecute());
    EXPECT_EQ(opened.back(), newId);
    EXPECT_EQ(kubun.back(), QStringLiteral("修正"));
    EXPECT_EQ(lines, 2);

    answers = {MessageBox::Result::Yes};
    ASSERT_TRUE(cmd.A_DELETEExecute());
    // The lines and the second table's rows share the estimate's M_ID and must go with it, or they
    // would remain without an owner.
    for (const char *table : {"T_MITSUMORI", "T_MITSUMORI_SUB", "T_MITSUMORI_Y"})
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE M_ID = '%2'").arg(QLatin1String(table), newId)),
                  0)
            << table;
    // Only the fixture's estimate 1 is left.
    EXPECT_EQ(listData().RecordCount(), 1);
}

}  // namespace
