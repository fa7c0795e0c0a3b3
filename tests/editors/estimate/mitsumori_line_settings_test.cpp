// The estimate editor's line settings and numbering commands on the
// offscreen platform: "行の設定" of a parent line and of a new lower level
// through TF_tenki, "No" through its dialog, the labour-cost edits by
// ROUMUHI_HOU, the estimate date through the calendar and the "重複" marker.
#include "editors/window/line_settings.h"

#include "app/common/calendar_dialog.h"
#include "app/dialogs/tenki_dialog.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/estimate/komoku_no_dialog.h"
#include "editors/estimate/mitsumori_actions.h"
#include "editors/window/line_commands.h"
#include "platform/dataset/dataset.h"
#include "platform/db/fbdb.h"
#include "tests/editors/estimate/editor_fixture.h"

#include <QAction>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

using TMitsumoriLineCommands = window::TLineCommands;
using TMitsumoriLineSettings = window::TLineSettings;

class LineSettingsWindowTest : public EditorWindowFixture {
protected:
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        TMitsumoriLineCommands::AskTenki = nullptr;
        // A top line "工事" (quantity 2, children's sum as unit price) over
        // two leaves, and a leaf "諸口".
        exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, TAX_HASU, KEI_HASU, TAX_RITSU, TANKA_KUBUN, "
             "ROUMUHI_HOU) VALUES ('0000090001', 'E-1', '元', '切捨て', '切捨て', 10, '税抜', '積算')");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, CHILD_COUNT, "
             "KOMOKU_NAME, M_SU, M_TANKA, M_KEI, TENKI_KUBUN) VALUES ('0000090101', '0000090001', '0000091101', "
             "'0000000000', 0, 2, '工事', 2, 2500, 5000, '単価')");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, KOMOKU_NAME, M_SU, "
             "M_TANKA, M_KEI) VALUES ('0000090102', '0000090001', '0000091102', '0000091101', 1, '材料', 2, 1000, "
             "2000)");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, KOMOKU_NAME, M_SU, "
             "M_TANKA, M_KEI) VALUES ('0000090103', '0000090001', '0000091103', '0000091101', 1, '手間', 1, 500, "
             "500)");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, KOMOKU_NAME, M_SU, "
             "M_TANKA, M_KEI) VALUES ('0000090104', '0000090001', '0000091104', '0000000000', 0, '諸口', 1, 10, 10)");
    }
    void TearDown() override
    {
        TMitsumoriLineSettings::ShowDialog = nullptr;
        TMitsumoriLineCommands::AskTenki = nullptr;
        EditorWindowFixture::TearDown();
    }
    static QString val(TF_mitsumori_sub &w, const char *id, const char *field)
    {
        ds::ClientDataSet c;
        c.CloneCursor(w.Document().Lines(), true);
        EXPECT_TRUE(c.Locate(QStringLiteral("M_SUB_ID"), QString::fromLatin1(id)));
        const ds::Field &f = c.FieldByName(QString::fromLatin1(field));
        return f.IsNull() ? QStringLiteral("<null>") : f.AsString();
    }
};

TEST_F(LineSettingsWindowTest, LineSettingsOfAParentThroughTheDialog)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    focus(w, "0000090101");
    int shows = 0;
    bool cancel = true;
    TMitsumoriLineSettings::ShowDialog = [&](QDialog &dlg) {
        ++shows;
        auto *t = qobject_cast<TF_tenki *>(&dlg);
        ASSERT_NE(t, nullptr);
        dlg.show();
        // The line's settings, whatever the dialog remembers.
        EXPECT_TRUE(t->RB_TANKA->isChecked());
        EXPECT_FALSE(t->CB_HIDE_CHILD_FLG->isChecked());
        EXPECT_FALSE(t->CB_TANKA_MARUME->isEnabled());
        if (cancel) {
            t->B_CANCEL->click();
            return;
        }
        t->RB_KINGAKU->click();
        t->CB_TANKA_MARUME->setCurrentText(QStringLiteral("1"));
        t->CB_HIDE_CHILD_FLG->setChecked(true);
        t->B_OK->click();
    };
    trigger(w, "A_EDIT");
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(val(w, "0000090101", "TENKI_KUBUN"), "単価");

    cancel = false;
    trigger(w, "A_EDIT");
    EXPECT_EQ(shows, 2);
    EXPECT_EQ(val(w, "0000090101", "TENKI_KUBUN"), "金額");
    EXPECT_EQ(val(w, "0000090101", "TANKA_MARUME"), "1");
    EXPECT_EQ(val(w, "0000090101", "HIDE_CHILD_FLG"), "○");
    EXPECT_EQ(val(w, "0000090101", "M_KEI"), "2500");  // the children's sum as its amount

    // A leaf: "行の設定" does nothing; locked: the lock message only.
    focus(w, "0000090104");
    trigger(w, "A_EDIT");
    EXPECT_EQ(shows, 2);
    focus(w, "0000090101");
    w.Document().LOCK_FLG = true;
    trigger(w, "A_TENKI_KUBUN_EDIT");
    EXPECT_EQ(shows, 2);
    EXPECT_EQ(shown.value(0), TMitsumoriDocument::LockedText);
}

TEST_F(LineSettingsWindowTest, FirstChildAsksTheLineSettings)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    ASSERT_TRUE(TMitsumoriLineCommands::AskTenki);
    focus(w, "0000090104");
    TMitsumoriLineSettings::ShowDialog = [&](QDialog &dlg) {
        auto *t = qobject_cast<TF_tenki *>(&dlg);
        ASSERT_NE(t, nullptr);
        dlg.show();
        t->RB_KINGAKU->click();
        t->CB_TANKA_MARUME->setCurrentText(QStringLiteral("2"));
        t->B_OK->click();
    };
    answers = {MessageBox::Result::Yes};
    w.A_VST_DOWNExecute();
    EXPECT_TRUE(w.Document().VST().HasChildren(w.Document().LocateNode(QStringLiteral("0000090104"))));
    EXPECT_EQ(val(w, "0000090104", "TENKI_KUBUN"), "金額");
    EXPECT_EQ(val(w, "0000090104", "TANKA_MARUME"), "2");
}

TEST_F(LineSettingsWindowTest, NumberingThroughTheDialogIsOneUndoStep)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    focus(w, "0000090103");
    EXPECT_EQ(w.ACTIONS->Action(QStringLiteral("A_KOMOKU_NO"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+N")));
    QString level;
    bool ok = false;
    TMitsumoriLineSettings::ShowDialog = [&](QDialog &dlg) {
        auto *k = qobject_cast<TF_mitsumori_komoku_no *>(&dlg);
        ASSERT_NE(k, nullptr);
        dlg.show();
        level = k->L_LEVEL->text();
        k->RB_SU_KAKKO2->setChecked(true);
        k->RB_NO_SKIP->setChecked(true);
        (ok ? k->Button1 : k->Button2)->click();
    };
    trigger(w, "A_KOMOKU_NO");
    EXPECT_EQ(level, "1");
    EXPECT_EQ(val(w, "0000090102", "KOMOKU_NO"), "<null>");

    ok = true;
    trigger(w, "A_KOMOKU_NO");
    EXPECT_EQ(val(w, "0000090102", "KOMOKU_NO"), "[1]");
    EXPECT_EQ(val(w, "0000090103", "KOMOKU_NO"), "[2]");
    EXPECT_EQ(val(w, "0000090101", "KOMOKU_NO"), "<null>");  // the page above is left alone

    answers = {MessageBox::Result::Yes};
    ASSERT_TRUE(w.Document().A_UNDO());
    EXPECT_EQ(val(w, "0000090102", "KOMOKU_NO"), "<null>");
    EXPECT_EQ(val(w, "0000090103", "KOMOKU_NO"), "<null>");
}

TEST_F(LineSettingsWindowTest, HeaderHelpersFollowTheHeader)
{
    exec("INSERT INTO T_MITSUMORI (M_ID, M_NO) VALUES ('0000090002', 'E-1')");
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    ds::ClientDataSet &h = w.Document().Header();
    auto *roumuhi = w.findChild<QLineEdit *>(QStringLiteral("DBE_M_ROUMUHI"));
    auto *roumuhi2 = w.findChild<QLineEdit *>(QStringLiteral("DBE_Y_ROUMUHI2"));
    ASSERT_TRUE(roumuhi && roumuhi2);
    auto *marker = w.findChild<QLabel *>(QStringLiteral("P_NO"));
    ASSERT_NE(marker, nullptr);

    // Loaded: "積算" makes the labour-cost edits read-only; another estimate has E-1.
    EXPECT_TRUE(roumuhi->isReadOnly());
    EXPECT_TRUE(marker->isVisibleTo(&w));
    EXPECT_EQ(marker->text(), "重複");

    h.Edit();
    h.FieldByName(QStringLiteral("ROUMUHI_HOU")).SetAsString(QStringLiteral("入力"));
    EXPECT_FALSE(roumuhi->isReadOnly());
    EXPECT_FALSE(roumuhi2->isReadOnly());
    h.FieldByName(QStringLiteral("ROUMUHI_HOU")).SetAsString(QStringLiteral("労務費率"));
    EXPECT_TRUE(roumuhi2->isReadOnly());

    h.FieldByName(QStringLiteral("M_NO")).SetAsString(QStringLiteral("E-2"));
    EXPECT_FALSE(marker->isVisibleTo(&w));
    h.FieldByName(QStringLiteral("M_NO")).SetAsString(QStringLiteral("E-1"));
    EXPECT_TRUE(marker->isVisibleTo(&w));

    // The estimate date through the calendar; cancelled leaves it.
    const QDate day(2026, 3, 14);
    bool ok = false;
    TMitsumoriLineSettings::ShowDialog = [&](QDialog &dlg) {
        auto *c = qobject_cast<TF_calendar *>(&dlg);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(dlg.windowTitle(), "見積日");
        dlg.show();
        c->MonthCalendar->setSelectedDate(day);
        (ok ? c->B_OK : c->B_CANCEL)->click();
    };
    h.FieldByName(QStringLiteral("M_DATE")).Clear();
    trigger(w, "A_M_DATE");
    EXPECT_TRUE(h.FieldByName(QStringLiteral("M_DATE")).IsNull());
    ok = true;
    trigger(w, "A_M_DATE");
    EXPECT_EQ(h.FieldByName(QStringLiteral("M_DATE")).AsTimestamp().toDate(), day);
    EXPECT_EQ(h.State(), ds::DataSetState::Edit);  // not posted

    // F4 on the date field opens the calendar too.
    h.FieldByName(QStringLiteral("M_DATE")).Clear();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto *dateEdit = w.findChild<QLineEdit *>(QStringLiteral("DBE_M_DATE"));
    dateEdit->setFocus();
    QTest::keyClick(dateEdit, Qt::Key_F4);
    EXPECT_EQ(h.FieldByName(QStringLiteral("M_DATE")).AsTimestamp().toDate(), day);

    // Locked: the lock message and no calendar.
    w.Document().LOCK_FLG = true;
    ok = false;
    TMitsumoriLineSettings::ShowDialog = [&](QDialog &) { ok = true; };
    shown.clear();
    trigger(w, "A_M_DATE");
    EXPECT_FALSE(ok);
    EXPECT_EQ(shown.value(0), TMitsumoriDocument::LockedText);
}

}  // namespace
