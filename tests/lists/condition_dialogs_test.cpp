// The condition dialogs, the estimate list's column dialog and the status
// update on a fresh database, as a user works them.

#include "lists/conditions/column_dialog.h"
#include "lists/conditions/condition_dialogs.h"
#include "lists/conditions/status_update.h"

#include "app/grid/multi_title_grid.h"
#include "app/settings/main_settings.h"
#include "data/modules/pick_lists.h"
#include "platform/ui/edit_widgets.h"
#include "tests/masters/masters_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QScopeGuard>
#include <QRadioButton>

using namespace lists::conditions;

namespace {

// Pick lists that answer with fixed rows.
struct FakePickLists : IPickLists {
    // Neither factory builds a list; the tests here go through Pick alone.
    std::unique_ptr<IPickList> CreateCustList(QWidget *) override { return nullptr; }
    std::unique_ptr<IPickList> CreateHSyozokuList(QWidget *) override { return nullptr; }
    // Logs the kind and the request before it looks for an answer, so an opening is counted even
    // when nothing is chosen. A kind without an entry in answers gives nullopt, which stands for a
    // user who closes the list without a choice.
    std::optional<PickResult> Pick(PickKind kind, const PickRequest &rq, QWidget *) override
    {
        asked << kind;
        requests << rq;
        if (!answers.contains(kind))
            return std::nullopt;
        return answers.value(kind);
    }
    // An entry stays until a test replaces it, so repeated calls for one kind get the same result.
    QMap<PickKind, PickResult> answers;
    // Grows in step with requests: the same index in both describes the same call. Nothing clears
    // either list, so counts add up over a whole test.
    QList<PickKind> asked;
    QList<PickRequest> requests;
};

}  // namespace

class ConditionDialogs : public MastersFixture {
protected:
    void SetUp() override
    {
        MastersFixture::SetUp();
        PickLists = &picks;
    }
    void TearDown() override
    {
        // The global pointer refers to a member of this fixture, so it is taken back before the
        // fixture and its picks go away.
        PickLists = nullptr;
        MastersFixture::TearDown();
    }
    FakePickLists picks;
};

TEST_F(ConditionDialogs, DateChecks)
{
    // focusEnd matters only when a message is expected; it names the box that must hold the focus
    // after the refusal.
    struct Case {
        const char *start, *end;
        const char *message;  // nullptr: the search runs
        bool focusEnd;
    };
    // The rows in turn: a valid start with an empty end fails on the end box; month 13 fails on
    // the start box; a start one day after the end is a wrong period and goes back to the start
    // box; 2024/1/31 and 2024/01/31 are the same day, so a one-digit month is read and a one-day
    // period is accepted.
    const Case cases[] = {
        {"2024/01/05", "", "日付として認識できません。", true},
        {"2024/13/01", "2024/01/31", "日付として認識できません。", false},
        {"2024/02/01", "2024/01/31", "集計期間として正しくありません。", false},
        {"2024/1/31", "2024/01/31", nullptr, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.start) + "~" + c.end);
        TF_tyumon_sql d;
        d.show();
        // The focus check below needs a window that is really on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        d.CheckBox(3)->click();
        d.E_S_DATE->setText(c.start);
        d.E_E_DATE->setText(c.end);
        // Emptied for each case so that the size check counts only the messages of this run.
        shown.clear();
        const bool ran = d.A_COMMITExecute();
        // The return value and SQL_FLG have to agree: both true when the search may run, both
        // false after a refusal.
        EXPECT_EQ(ran, c.message == nullptr);
        EXPECT_EQ(d.SQL_FLG, ran);
        if (c.message) {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown.front(), QString::fromUtf8(c.message));
            EXPECT_EQ(QApplication::focusWidget(), c.focusEnd ? d.E_E_DATE : d.E_S_DATE);
        }
    }
    // Unticked, the dates are not checked.
    TF_tyumon_sql d;
    d.E_S_DATE->setText("x");
    EXPECT_TRUE(d.A_COMMITExecute());
}

TEST_F(ConditionDialogs, DateBoxTakesLeadingZerosOnLeaving)
{
    TF_mitsumori_sql d;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    // A disabled widget takes no focus in Qt, so the condition is ticked before the focus moves
    // between its two date boxes.
    d.CheckBox(3)->click();
    d.E_S_DATE->setFocus();
    d.E_S_DATE->setText("2024/1/5");
    // Leaving the start box is what rewrites its text: 2024/1/5 becomes 2024/01/05. Setting the
    // text alone is not what the test relies on.
    d.E_E_DATE->setFocus();
    EXPECT_EQ(d.E_S_DATE->text(), "2024/01/05");
    // Letters cannot be typed.
    QTest::keyClicks(d.E_E_DATE, "ab");
    EXPECT_FALSE(d.E_E_DATE->text().contains('a'));
}

TEST_F(ConditionDialogs, SaveReloadAndStartSwitch)
{
    exec("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME) VALUES ('9000000001', '77', '山田')");
    // The row was inserted by plain SQL, so the lookup dataset has to be read again before the
    // dialog can resolve code 77.
    lookup.CDS_T_SYAIN->Refresh();
    {
        TF_mitsumori_sql d;
        // Nothing has been saved on a fresh database, so the start switch is off and the
        // conditions begin unticked with their boxes disabled.
        EXPECT_FALSE(d.ShowAtStart());
        EXPECT_FALSE(d.CheckBox(8)->isChecked());
        EXPECT_FALSE(d.E_JYOKYO_FLG->isEnabled());
        d.CheckBox(8)->click();
        EXPECT_TRUE(d.E_JYOKYO_FLG->isEnabled());
        d.E_JYOKYO_FLG->setText("受注");
        d.CB(8)->setCurrentIndex(1);  // でない
        d.CheckBox(5)->click();
        // Setting the text is enough: the name and the hidden id follow each change of the code,
        // without Enter.
        d.E_SYAIN_CD->setText("77");
        EXPECT_EQ(d.E_SYAIN_NAME->text(), "山田");
        EXPECT_EQ(d.SQL_SYAIN_ID, "9000000001");
        // Condition 7 is never ticked in this dialog. Its text is dropped by the save, and the
        // reloaded box is empty.
        d.E_M_NO->setText("kept unticked");
        d.CheckBox(14)->click();
        d.E_MEMO->setText("x");
        d.CheckBox(14)->click();  // cleared: the text stays
        EXPECT_EQ(d.E_MEMO->text(), "x");
        EXPECT_FALSE(d.E_MEMO->isEnabled());
        // This box is what ShowAtStart reports once the settings have been saved and loaded again.
        d.CB_SQL_FLG->setChecked(true);
        d.A_SAVEExecute();
    }
    // The first dialog is gone by now, so whatever this one shows was read back from the saved
    // settings.
    TF_mitsumori_sql d;
    EXPECT_TRUE(d.ShowAtStart());
    EXPECT_TRUE(d.CheckBox(8)->isChecked());
    EXPECT_EQ(d.E_JYOKYO_FLG->text(), "受注");
    EXPECT_EQ(d.CB(8)->currentText(), "でない");
    EXPECT_EQ(d.E_SYAIN_NAME->text(), "山田");
    EXPECT_EQ(d.SQL_SYAIN_ID, "9000000001");
    EXPECT_FALSE(d.CheckBox(7)->isChecked());
    EXPECT_EQ(d.E_M_NO->text(), "");
    EXPECT_FALSE(d.CheckBox(14)->isChecked());
    const lists::ConditionClauses c = d.Clauses();
    // The search uses the employee's id, not the typed code: the parameter is 9000000001 and not
    // 77.
    EXPECT_EQ(c.params.value("SYAIN_ID"), "9000000001");
    EXPECT_EQ(c.params.value("JYOKYO_FLG"), "受注");
    // Only ticked conditions appear, and not in the order of their box numbers: 8 (状況) stands
    // before 5 (担当者). Each entry, the last one included, ends with two full-width spaces.
    EXPECT_EQ(d.Summary(), "状況： 受注 「でない」　　担当者： 山田 「である」　　");
    // A code that matches nobody leaves name and id empty.
    d.E_SYAIN_CD->setText("78");
    EXPECT_EQ(d.E_SYAIN_NAME->text(), "");
    EXPECT_EQ(d.SQL_SYAIN_ID, "");
}

TEST_F(ConditionDialogs, PickersWriteTheirChoice)
{
    TF_mitsumori_sql d;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.CheckBox(8)->click();
    // A listed status longer than what may be typed is written whole.
    const QString longStatus = QString(20, QChar(u'状'));
    picks.answers[PickKind::JyokyoFlg] = {longStatus, {}, {}};
    d.E_JYOKYO_FLG->clickButton();
    EXPECT_EQ(d.E_JYOKYO_FLG->text(), longStatus);
    d.E_JYOKYO_FLG->setFocus();
    d.A_LIST->trigger();  // F4 on the focused box
    // One opening came from the button and one from F4, which acts on whichever box has the focus;
    // hence the focus call before the trigger.
    EXPECT_EQ(picks.asked.count(PickKind::JyokyoFlg), 2);
    // A picker of an unticked (disabled) box does nothing.
    d.E_KOMOKU_NAME->clickButton();
    // Condition 9 is ticked only further down, so at this point the click must not even reach
    // Pick.
    EXPECT_FALSE(picks.asked.contains(PickKind::Komoku));
    // The phrase list gets the box's text and the item name.
    d.CheckBox(9)->click();
    d.CheckBox(10)->click();
    d.E_KOMOKU_NAME->setText("足場");
    d.E_SHIYO->setText("単管");
    picks.answers[PickKind::Shiyo] = {"単管足場", {}, {}};
    d.E_SHIYO->clickButton();
    // The request is built from the boxes as they stand at the click. The choice then replaces the
    // whole text: 単管 becomes 単管足場 and is not appended to.
    EXPECT_EQ(picks.requests.back().filter, "単管");
    EXPECT_EQ(picks.requests.back().komokuName, "足場");
    EXPECT_EQ(picks.requests.back().call, "見積");
    EXPECT_EQ(d.E_SHIYO->text(), "単管足場");
}

TEST_F(ConditionDialogs, EnterInAnUnknownSupplierCodeOpensItsList)
{
    exec("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, HATTYUSAKI_NAME) VALUES ('9000000001', '5', '丸山')");
    lookup.CDS_T_HATTYUSAKI->Refresh();
    TF_tyumon_sql d;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.CheckBox(2)->click();
    d.E_HATTYUSAKI_CD->setText("6");
    QTest::keyClick(d.E_HATTYUSAKI_CD, Qt::Key_Return);
    // Code 6 matches no supplier, so Enter opens the list. No answer is prepared, which leaves the
    // code as typed.
    EXPECT_EQ(picks.asked.count(PickKind::Hattyusaki), 1);
    d.E_HATTYUSAKI_CD->setText("5");
    EXPECT_EQ(d.E_HATTYUSAKI_NAME->text(), "丸山");
    EXPECT_EQ(d.SQL_HATTYUSAKI_ID, "9000000001");
    // Code 5 is already resolved by its text, so the same key now moves on to another widget: the
    // count stays at 1 and the focus leaves the box.
    QTest::keyClick(d.E_HATTYUSAKI_CD, Qt::Key_Return);
    EXPECT_EQ(picks.asked.count(PickKind::Hattyusaki), 1);
    EXPECT_NE(QApplication::focusWidget(), d.E_HATTYUSAKI_CD);
}

TEST_F(ConditionDialogs, PaymentInvoiceNumber)
{
    // One invoice has a number of its own (S-1) and two share one (S-2), which gives the unique
    // and the ambiguous case.
    exec("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME) VALUES ('9000000001', 'S-1', '外壁')");
    exec("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME) VALUES ('9000000002', 'S-2', '屋根')");
    exec("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME) VALUES ('9000000003', 'S-2', '内装')");
    TF_nyukin_sql d;
    // Box numbers belong to each dialog: 7 is the invoice number here, while the estimate dialog
    // uses 7 for E_M_NO.
    d.CheckBox(7)->click();
    d.E_S_NO->setText("S-1");
    EXPECT_EQ(d.SQL_S_ID, "9000000001");
    EXPECT_EQ(d.E_KOJI_NAME2->text(), "外壁");
    d.E_S_NO->setText("S-");
    // Numbers are matched whole. S- is the beginning of all three numbers but equals none, so id
    // and project name are cleared.
    EXPECT_EQ(d.SQL_S_ID, "");
    EXPECT_EQ(d.E_KOJI_NAME2->text(), "");
    // A shared number: the invoice list decides; without a choice the
    // number stays unresolved.
    d.E_S_NO->setText("S-2");
    EXPECT_EQ(picks.requests.back().locate, "S-2");
    EXPECT_EQ(d.SQL_S_ID, "");
    // The value is left empty because the dialog takes the id from the row. With S-2 on two
    // invoices, only S_ID can tell them apart.
    picks.answers[PickKind::Seikyu] = {"", {{"S_ID", "9000000003"}, {"S_NO", "S-2"}, {"KOJI_NAME", "内装"}}, {}};
    // Setting a line edit to the text it already holds signals no change, so the number is moved
    // away and back to run the lookup again.
    d.E_S_NO->setText("S-");
    d.E_S_NO->setText("S-2");
    EXPECT_EQ(d.SQL_S_ID, "9000000003");
    EXPECT_EQ(d.E_KOJI_NAME2->text(), "内装");
    EXPECT_EQ(d.Clauses().params.value("S_ID"), "9000000003");
    d.A_SAVEExecute();

    // Reloaded by its id: the invoice's current number.
    exec("UPDATE T_SEIKYU SET S_NO = 'S-9' WHERE S_ID = '9000000003'");
    // The save kept the id, not the number: invoice 9000000003 was renamed from S-2 to S-9 in
    // between, and the new dialog shows S-9.
    TF_nyukin_sql again;
    EXPECT_EQ(again.SQL_S_ID, "9000000003");
    EXPECT_EQ(again.E_S_NO->text(), "S-9");
    EXPECT_EQ(again.Summary(), "請求No： S-9　内装 「である」　　");
}

// ---------------------------------------------------------------- columns

class ColumnDialog : public MastersFixture {
protected:
    // Builds a grid with three plain columns and, for each amount field, a pair: the field itself
    // and its _KOMI twin. Only three _KOMI columns start visible, so the dialog opens on a grid
    // that shows amounts with tax.
    void SetUp() override
    {
        MastersFixture::SetUp();
        QList<grid::GridColumn> cols;
        for (const char *f : {"JYOKYO_FLG", "M_NO", "UPDATE_DATE"})
            cols << grid::Column(f, "", 60);
        for (const QString &a : TF_mitsumori_column::AmountFields())
            for (const QString &f : {a, a + "_KOMI"}) {
                grid::GridColumn c;
                c.fieldName = f;
                // Differs from the widths the dialog assigns (80 and 50), so a width that was not
                // set would show up in the checks.
                c.width = 99;
                c.visible = f == "M_KEI_KOMI" || f == "Y_KEI_KOMI" || f == "Y_RIEKI_KOMI";
                cols << c;
            }
        grid.setColumns(cols);
    }
    // Returns a copy, so it has to be called again after the dialog has changed the grid.
    grid::GridColumn col(const char *f) { return grid.column(grid.indexOfField(f)); }
    // Lists the visible amount columns in grid order, both twins included. M_NO does not match the
    // prefixes and is left out.
    QStringList visibleAmounts()
    {
        QStringList out;
        for (const grid::GridColumn &c : grid.columns())
            if (c.visible && (c.fieldName.startsWith("M_KEI") || c.fieldName.startsWith("Y_") || c.fieldName.startsWith("T_")))
                out << c.fieldName;
        return out;
    }
    // The dialogs work on this grid through a pointer, so it is a fixture member and outlives
    // them.
    grid::TMultiTitleJvDBGrid grid;
};

TEST_F(ColumnDialog, TaxKindSwapsTheVisibleAmounts)
{
    TF_mitsumori_column d(&grid);
    d.RB_KOMI->setChecked(true);
    d.show();
    // An amount box is ticked when the column for the chosen tax kind is visible: M_KEI is ticked
    // because M_KEI_KOMI is shown.
    EXPECT_TRUE(d.Box("M_KEI")->isChecked());
    EXPECT_TRUE(d.Box("Y_KEI")->isChecked());
    EXPECT_TRUE(d.Box("Y_RIEKI")->isChecked());
    EXPECT_FALSE(d.Box("T_KEI")->isChecked());
    EXPECT_TRUE(d.Box("UPDATE_DATE")->isChecked());
    d.Box("Y_RIEKI_RITSU")->setChecked(true);
    // The ticks survive the change of tax kind and now apply to the columns without _KOMI.
    d.RB_NUKI->setChecked(true);
    d.Button1Click();
    EXPECT_TRUE(d.OK_FLG);
    // The exact list also proves that the _KOMI twins were hidden: three columns carried over plus
    // the one ticked here.
    EXPECT_EQ(visibleAmounts(), (QStringList{"M_KEI", "Y_KEI", "Y_RIEKI", "Y_RIEKI_RITSU"}));
    // The dialog sets widths by kind of column: 99 becomes 80 for an amount and 50 for the ratio,
    // 60 becomes 130 for the update date, and M_NO keeps its 60.
    EXPECT_EQ(col("M_KEI").width, 80);
    EXPECT_EQ(col("Y_RIEKI_RITSU").width, 50);
    EXPECT_EQ(col("UPDATE_DATE").width, 130);
    EXPECT_EQ(col("M_NO").width, 60);
}

TEST_F(ColumnDialog, NothingTickedHidesAllAndCancelChangesNothing)
{
    {
        TF_mitsumori_column d(&grid);
        d.show();
        for (const QString &a : TF_mitsumori_column::AmountFields())
            d.Box(a)->setChecked(false);
        d.Box("M_NO")->setChecked(false);
        d.Button2Click();
        EXPECT_FALSE(d.OK_FLG);
    }
    // The three _KOMI columns from SetUp are still there, so unticking boxes does not touch the
    // grid until Button1Click.
    EXPECT_EQ(visibleAmounts().size(), 3);
    EXPECT_TRUE(col("M_NO").visible);
    // The boxes are filled from the grid again, so M_NO is ticked although it was cleared in the
    // cancelled dialog.
    TF_mitsumori_column d(&grid);
    d.show();
    for (const QString &a : TF_mitsumori_column::AmountFields())
        d.Box(a)->setChecked(false);
    d.Button1Click();
    EXPECT_TRUE(visibleAmounts().isEmpty());
    EXPECT_TRUE(col("M_NO").visible);
}

// ---------------------------------------------------------------- status

TEST_F(ConditionDialogs, StatusRememberedPerKind)
{
    {
        TF_jyokyo_flg_update d;
        // Set before show, because both the caption and the remembered status depend on the kind
        // of document.
        d.CALL = "見積書";
        d.show();
        EXPECT_EQ(d.E_JYOKYO_FLG->text(), "");
        EXPECT_EQ(d.L_CAPTION->text(), "選択している見積書の状況を更新します。");
        d.E_JYOKYO_FLG->setText("受注");
        d.Button1Click();
        EXPECT_TRUE(d.OK_FLG);
        EXPECT_EQ(d.JYOKYO_FLG, "受注");
    }
    {
        TF_jyokyo_flg_update d;
        d.CALL = "見積書";
        d.show();
        EXPECT_EQ(d.E_JYOKYO_FLG->text(), "受注");
        d.E_JYOKYO_FLG->setText("失注");
        d.Button2Click();  // nothing remembered
        EXPECT_FALSE(d.OK_FLG);
    }
    TF_jyokyo_flg_update inv;
    inv.CALL = "請求書";
    inv.show();
    // 受注 was remembered for estimates only; invoices have a memory of their own, still empty.
    EXPECT_EQ(inv.E_JYOKYO_FLG->text(), "");
    TF_jyokyo_flg_update est;
    est.CALL = "見積書";
    est.show();
    // The cancelled 失注 left no trace: the status from the last confirmed dialog comes back.
    EXPECT_EQ(est.E_JYOKYO_FLG->text(), "受注");
}

TEST_F(ConditionDialogs, StatusUpdateSkipsLockedDocuments)
{
    for (const char *id : {"9000000001", "9000000002", "9000000003"})
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, JYOKYO_FLG) VALUES ('%1', 'old')").arg(id));
    const QString locked = "9000000002";
    int asked = 0, refreshed = 0;
    QStringList reported;
    // Reads the status from the table itself, so the checks do not depend on what a list shows.
    const auto status = [&](const char *id) {
        fb::Statement s(dm.SQLC_DB, "SELECT JYOKYO_FLG FROM T_MITSUMORI WHERE M_ID = :M");
        s.set("M", id);
        s.open();
        s.fetch();
        return s.asString(0);
    };
    StatusUpdate u;
    u.call = "見積書";
    // The report flag asks for the user to be told. The answer is the same either way; only
    // reported refusals are noted.
    u.locked = [&](const QString &id, bool report) {
        if (id == locked && report)
            reported << id;
        return id == locked;
    };
    u.refresh = [&] { ++refreshed; };
    u.ask = [&](const QString &call, QString *s) {
        ++asked;
        EXPECT_EQ(call, "見積書");
        *s = "new";
        return true;
    };

    // A single locked document is refused before the dialog.
    u.selection = {"9000000001"};
    u.currentId = locked;  // not selected: the selection becomes the current row
    EXPECT_FALSE(RunStatusUpdate(u));
    // RunStatusUpdate writes to the selection it is given: a current row outside the selection
    // replaces it, here 9000000001 by the locked document.
    EXPECT_EQ(u.selection, QStringList{locked});
    EXPECT_EQ(reported, QStringList{locked});
    EXPECT_EQ(asked, 0);

    // In a selection the locked one is skipped silently.
    u.selection = {"9000000003", locked, "9000000001"};
    // The current row is part of the selection this time, so all three documents are handled.
    u.currentId = "9000000001";
    EXPECT_TRUE(RunStatusUpdate(u));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(refreshed, 1);
    EXPECT_EQ(status("9000000001"), "new");
    EXPECT_EQ(status("9000000003"), "new");
    EXPECT_EQ(status("9000000002"), "old");
    EXPECT_TRUE(shown.isEmpty());

    // Cancelled: nothing changes, no refresh.
    u.ask = [](const QString &, QString *) { return false; };
    EXPECT_FALSE(RunStatusUpdate(u));
    EXPECT_EQ(refreshed, 1);
}

// A document another workstation is saving (its row held, the save not
// ending) is refused within the limit with the being-saved-elsewhere
// message; the rest of the selection is updated and the list refreshed.
TEST_F(ConditionDialogs, StatusUpdateBehindAHeldRowSaysItIsSavedElsewhere)
{
    for (const char *id : {"9000000001", "9000000002"})
        exec(QStringLiteral("INSERT INTO T_SEIKYU (S_ID, JYOKYO_FLG) VALUES ('%1', 'old')").arg(id));
    fb::Connection other;
    other.connect(testdb::embedded(db->data));
    other.startTransaction(5);
    // Setting a column to itself changes no data, but the open transaction now holds the row
    // against other writers.
    other.execute(QStringLiteral("UPDATE T_SEIKYU SET KOJI_NAME = KOJI_NAME WHERE S_ID = '9000000002'"));
    dm.SAVE_LOCK_TIMEOUT = 1;
    int refreshed = 0;
    StatusUpdate u;
    u.call = "請求書";
    u.selection = {"9000000001", "9000000002"};
    u.currentId = "9000000001";
    u.refresh = [&] { ++refreshed; };
    u.ask = [](const QString &, QString *s) {
        *s = "new";
        return true;
    };
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(RunStatusUpdate(u));
    // With the limit at 1, the whole run has to end in under 2000 ms instead of waiting for the
    // other connection.
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_EQ(shown, QStringList{TDM_db_m::RowBusyText("請求書", "実行")});
    EXPECT_EQ(refreshed, 1);
    // The refused document stays selected along with the updated one.
    EXPECT_EQ(u.selection, (QStringList{"9000000001", "9000000002"}));
    other.rollback();
    fb::Statement s(dm.SQLC_DB, "SELECT S_ID, JYOKYO_FLG FROM T_SEIKYU ORDER BY S_ID");
    s.open();
    QStringList rows;
    while (s.fetch())
        rows << s.asString(0) + ":" + s.asString(1);
    EXPECT_EQ(rows, (QStringList{"9000000001:new", "9000000002:old"}));
}

TEST_F(ConditionDialogs, ProjectStatusAsksWhetherToCarryOn)
{
    exec("INSERT INTO T_KOJI (KOJI_ID, JYOKYO_FLG) VALUES ('9000000001', 'old')");
    exec("INSERT INTO T_MITSUMORI (M_ID, KOJI_ID, JYOKYO_FLG) VALUES ('9000000011', '9000000001', 'old')");
    settings::Current().KOJI_JYOKYO_UPDATE_FLG = "True";
    // The settings are shared by the whole program, so the guard clears the switch however the
    // test ends.
    auto reset = qScopeGuard([] { settings::Current().KOJI_JYOKYO_UPDATE_FLG.clear(); });
    StatusUpdate u;
    u.call = "工事";
    // No selection is given; the current row alone is enough to run the update.
    u.currentId = "9000000001";
    u.ask = [](const QString &, QString *s) {
        *s = "完了";
        return true;
    };
    // Supplies the reply to the question box. Cancel gives up the update as a whole, while Yes
    // also carries the status to the project's documents.
    answers = {MessageBox::Result::Cancel};
    EXPECT_FALSE(RunStatusUpdate(u));
    answers = {MessageBox::Result::Yes};
    EXPECT_TRUE(RunStatusUpdate(u));
    EXPECT_EQ(shown.back(), "選択した「状況」を登録されている見積書と請求書に反映させますか？");
    fb::Statement s(dm.SQLC_DB, "SELECT JYOKYO_FLG FROM T_MITSUMORI WHERE M_ID = '9000000011'");
    s.open();
    s.fetch();
    // The estimate was never selected; it got 完了 through its KOJI_ID.
    EXPECT_EQ(s.asString(0), "完了");
}
