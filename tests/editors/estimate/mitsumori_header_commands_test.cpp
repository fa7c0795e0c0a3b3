// The estimate editor's header dialogs on the offscreen platform: the
// welfare settings bound to the header (typed rates and the flag change the
// totals, the company defaults, the column swap, the labour-cost method,
// the lock), the properties' line count and folder, the address from a
// postal code and the item titles.
#include "editors/estimate/mitsumori_header_commands.h"

#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/estimate/fukurihi_dialog.h"
#include "editors/estimate/header_dialogs.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/field_binding.h"
#include "platform/ui/edit_widgets.h"
#include "tests/editors/estimate/editor_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

using mitsumori::TMitsumoriHeaderCommands;

// Each test opens the estimate seeded in SetUp, sets a static hook that receives the dialog, and
// triggers an editor action. The hook drives the dialog's widgets and closes it, and what the
// dialog wrote is then read back from the header data set in the window's document. Asserts inside
// a hook leave just that hook, so several tests also count how often it ran.
class HeaderCommandsTest : public EditorWindowFixture {
protected:
    // The rows must be there before a test calls open(). The seeded totals agree with each other:
    // the leaves give 2 × 1,000 + 1 × 500 = 2,500 for "工事", "諸口" adds 10, hence M_KOJI_KEI 2,510.
    // Welfare is 10,000 × 100 % × 10 % = 1,000 on the estimate side and 8,000 × 10 % = 800 on the
    // execution side.
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        // Labour cost typed (10,000 / 8,000), welfare calculated with one
        // insurance at 100 % share and 10 % rate; a top line "工事" over two
        // leaves and a top line "諸口".
        exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, TAX_HASU, KEI_HASU, TAX_RITSU, TANKA_KUBUN, "
             "ROUMUHI_HOU, M_KOJI_KEI, M_ROUMUHI, Y_ROUMUHI, H_FUKURIHI_CALC_FLG, KENPO_K_RITSU, KENPO_RITSU, "
             "M_H_FUKURIHI, Y_H_FUKURIHI, M_FOLDER_ID, ADDRESS4, ADDRESS5) VALUES ('0000090001', 'E-1', '元', "
             "'切捨て', '切捨て', 10, '税抜', '入力', 2510, 10000, 8000, '1', 100, 10, 1000, 800, '0000000000', "
             "'1-2-3', 'ビル')");
        // The link ids carry the tree: '0000000000' as parent marks a top line, and the two leaves
        // below name this line's M_LINK_ID as their parent.
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, CHILD_COUNT, "
             "KOMOKU_NAME, M_SU, M_TANKA, M_KEI) VALUES ('0000090101', '0000090001', '0000091101', "
             "'0000000000', 0, 2, '工事', 1, 2500, 2500)");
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
        // Both hooks are static and outlive a test, while the lambdas put into them capture the
        // test's locals by reference. Left in place, they would let a later test call into
        // variables that no longer exist.
        TMitsumoriHeaderCommands::ShowDialog = nullptr;
        TF_mitsumori_address::ZipSearch = nullptr;
        EditorWindowFixture::TearDown();
    }
    // Reads one header field as text. A null field comes back as "<null>", so an expectation can
    // tell a field without a value from one holding an empty string or 0.
    static QString hv(TF_mitsumori_sub &w, const char *field)
    {
        const ds::Field &f = w.Document().Header().FieldByName(QString::fromLatin1(field));
        return f.IsNull() ? QStringLiteral("<null>") : f.AsString();
    }
    // Types `text` into a data-aware edit and writes it.
    static void type(QLineEdit *e, const QString &text)
    {
        // A failed ASSERT leaves this helper but not the test that called it, so the test goes on
        // and fails again at its own checks.
        ASSERT_NE(e, nullptr);
        e->selectAll();
        // One key press carries the whole text with no key code, so the edit replaces its
        // selection in a single step, and sendEvent delivers it directly whether or not the edit
        // has the focus. The text reaches the field through the commit() below.
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, text);
        QApplication::sendEvent(e, &key);
        auto *b = e->findChild<ds::FieldBinding *>();
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(b->commit());
    }
    // Switches the lock function on without a password and reopens the master tables after the
    // write. This alone locks no estimate: the test also sets LOCK_FLG on the estimate itself, and
    // both come before the window is opened.
    void lock()
    {
        exec("UPDATE T_LOCK SET USE_FLG = 1, UNLOCK_PASSWORD = NULL");
        ASSERT_TRUE(lookup.Master_Open());
    }
};

TEST_F(HeaderCommandsTest, WelfareSettingsWriteIntoTheHeaderAndItsTotals)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    int shows = 0;
    // The hook runs inside trigger(), so the locals it captures by reference are still alive and
    // the header can be checked as soon as trigger() returns.
    TMitsumoriHeaderCommands::ShowDialog = [&](QDialog &dlg) {
        ++shows;
        auto *f = qobject_cast<TF_mitsumori_h_fukurihi *>(&dlg);
        ASSERT_NE(f, nullptr);
        dlg.show();
        EXPECT_TRUE(f->CB_H_FUKURIHI_FLG->isChecked());
        EXPECT_TRUE(f->CB_H_FUKURIHI_FLG->isEnabled());
        // "入力": the labour costs are writable, the rate panel hidden.
        EXPECT_FALSE(f->AmountEdit(true, QStringLiteral("ROUMUHI"))->isReadOnly());
        EXPECT_TRUE(f->AmountEdit(true, QStringLiteral("KOJI_KEI"))->isReadOnly());
        EXPECT_FALSE(f->P_RITSU->isVisibleTo(f));
        EXPECT_EQ(f->AmountEdit(true, QStringLiteral("H_FUKURIHI"))->text(), "1,000");  // amounts with separators

        // A typed rate and a typed labour cost: the insurance amounts and the totals follow.
        type(f->Edit(QStringLiteral("KOYO_K_RITSU")), QStringLiteral("50"));
        type(f->Edit(QStringLiteral("KOYO_RITSU")), QStringLiteral("2"));
        // The first argument of AmountEdit picks the column, true for the left one. In the default
        // order the left column is the estimate (M_) and the right one the execution budget (Y_),
        // so this changes Y_ROUMUHI and leaves M_ROUMUHI at 10,000.
        type(f->AmountEdit(false, QStringLiteral("ROUMUHI")), QStringLiteral("20000"));
        dlg.close();
    };
    trigger(w, "A_H_FUKURIHI");
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(hv(w, "M_H_FUKURIHI_KOYO"), "100");  // 10,000 × 50 % × 2 %
    // The seeded insurance gives 10,000 × 10 % = 1,000 and the typed one 100, together 1,100.
    EXPECT_EQ(hv(w, "M_H_FUKURIHI"), "1100");
    EXPECT_EQ(hv(w, "Y_H_FUKURIHI"), "2200");  // 20,000 × (10 % + 1 %)
    // The construction total plus the welfare cost: 2,510 + 1,100 = 3,610.
    EXPECT_EQ(hv(w, "M_KEI"), "3610");

    // Unticking the flag drops the welfare cost from the totals.
    TMitsumoriHeaderCommands::ShowDialog = [&](QDialog &dlg) {
        auto *f = qobject_cast<TF_mitsumori_h_fukurihi *>(&dlg);
        dlg.show();
        f->CB_H_FUKURIHI_FLG->click();
        dlg.close();
    };
    trigger(w, "A_H_FUKURIHI");
    // Unticked is stored as null, not as '0', and the welfare amount becomes null as well instead
    // of keeping its last value. The total is then the bare construction total.
    EXPECT_EQ(hv(w, "H_FUKURIHI_CALC_FLG"), "<null>");
    EXPECT_EQ(hv(w, "M_H_FUKURIHI"), "<null>");
    EXPECT_EQ(hv(w, "M_KEI"), "2510");

    // A unit-price estimate shows nothing.
    ds::ClientDataSet &h = w.Document().Header();
    h.Edit();
    h.FieldByName(QStringLiteral("TANKA_M_FLG")).SetAsString(QStringLiteral("単価見積"));
    // The counter starts again from 0, because the first hook had already raised it to 1.
    shows = 0;
    TMitsumoriHeaderCommands::ShowDialog = [&](QDialog &) { ++shows; };
    trigger(w, "A_H_FUKURIHI");
    EXPECT_EQ(shows, 0);
}

// A labour cost typed with the method "入力" that is refused (no number,
// beyond the range of amounts) leaves the field as it stood, empty or not,
// on either side, and the save stores that.
TEST_F(HeaderCommandsTest, ARefusedLabourCostLeavesTheFieldAsItStood)
{
    // A second insurance at 100 %: a labour cost that fits gives a welfare
    // cost that does not.
    exec("UPDATE T_MITSUMORI SET M_ROUMUHI = NULL, Y_ROUMUHI = 8000, ROSAI_K_RITSU = 100, ROSAI_RITSU = 100");
    // With the added insurance the estimate has 10 % + 100 % = 110 %. A typed 900,000,000,000,000
    // is accepted as a labour cost by itself, but its welfare cost would be 990,000,000,000,000.
    // The last two cases rely on this.
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    // Saved first: the header is at rest, not being edited.
    ASSERT_TRUE(w.Document().A_SAVE());
    // `stood` is the value expected both before and after a case. A refused entry changes nothing,
    // so the cases can run one after another, and a second time in the footer, from the same
    // starting values. The estimate side covers an empty field, the execution side a filled one.
    const struct {
        bool estimateSide;
        const char *field;
        const char *stood;
        const char *typed;
    } cases[] = {
        {true, "M_ROUMUHI", "<null>", "abc"},
        {true, "M_ROUMUHI", "<null>", "99999999999999999"},
        {false, "Y_ROUMUHI", "8000", "abc"},
        {false, "Y_ROUMUHI", "8000", "1000000000000000"},
        {true, "M_ROUMUHI", "<null>", "900000000000000"},
        {false, "Y_ROUMUHI", "8000", "900000000000000"},
    };
    TMitsumoriHeaderCommands::ShowDialog = [&](QDialog &dlg) {
        auto *f = qobject_cast<TF_mitsumori_h_fukurihi *>(&dlg);
        ASSERT_NE(f, nullptr);
        dlg.show();
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(c.field) + " " + c.typed);
            // The estimate side can be passed straight on as "left column" because this test keeps
            // the default input order.
            QLineEdit *e = f->AmountEdit(c.estimateSide, QStringLiteral("ROUMUHI"));
            ASSERT_FALSE(e->isReadOnly());
            e->setFocus();
            e->selectAll();
            QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(c.typed));
            QApplication::sendEvent(e, &key);
            auto *b = e->findChild<ds::FieldBinding *>();
            ASSERT_NE(b, nullptr);
            // Taken before the commit and compared afterwards, so a refusal that restored the
            // labour cost but left a recalculated welfare cost behind would be caught.
            const QString welfare = hv(w, c.estimateSide ? "M_H_FUKURIHI" : "Y_H_FUKURIHI");
            EXPECT_FALSE(b->commit());
            // Lets queued events run before the field is read, so a write that arrives late would
            // show up too.
            QApplication::processEvents();
            EXPECT_EQ(hv(w, c.field), QLatin1String(c.stood));
            EXPECT_EQ(hv(w, c.estimateSide ? "M_H_FUKURIHI" : "Y_H_FUKURIHI"), welfare);
            // Escape gives the typed text up.
            QTest::keyClick(e, Qt::Key_Escape);
            QApplication::processEvents();
            EXPECT_EQ(hv(w, c.field), QLatin1String(c.stood));
        }
        dlg.close();
    };
    trigger(w, "A_H_FUKURIHI");
    EXPECT_EQ(hv(w, "M_ROUMUHI"), "<null>");
    EXPECT_EQ(hv(w, "Y_ROUMUHI"), "8000");
    // The same typed into the editor's footer with the keys, on both tabs
    // (tax excluded, tax included), left by Tab or Enter.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto *tabs = w.findChild<QTabWidget *>(QStringLiteral("PC_TOTAL"));
    ASSERT_NE(tabs, nullptr);
    // The footer has a second set of edits whose names end in "2", on the second tab. For the
    // empty suffix `*suffix` is the terminating zero and so false, which selects the first tab and
    // Tab as the leaving key; "2" selects the second tab and Enter.
    for (const char *suffix : {"", "2"})
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("footer ") + c.field + suffix + " " + c.typed);
        tabs->setCurrentIndex(*suffix ? 1 : 0);
        auto *e = w.findChild<QLineEdit *>(QStringLiteral("DBE_") + QLatin1String(c.field) + QLatin1String(suffix));
        ASSERT_NE(e, nullptr);
        ASSERT_FALSE(e->isReadOnly());
        e->setFocus();
        e->selectAll();
        // Emptied for each case, so that the wait below ends on the message of this entry and not
        // on one left from the case before.
        shown.clear();
        QTest::keyClicks(e, QString::fromLatin1(c.typed));
        QTest::keyClick(e, *suffix ? Qt::Key_Return : Qt::Key_Tab);
        QTRY_VERIFY(!shown.isEmpty());
        QApplication::processEvents();
        EXPECT_EQ(hv(w, c.field), QLatin1String(c.stood));
        // Sent to whichever widget has the focus after the message, which need not be `e`, since
        // Tab or Enter may have moved it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(hv(w, c.field), QLatin1String(c.stood));
    }
    ASSERT_TRUE(w.Document().A_SAVE());
    // Reads the stored row with a statement of its own, so the check does not depend on what the
    // document holds in memory. Null must have stayed null and not have become 0.
    fb::Statement q(dm.SQLC_DB, QStringLiteral("SELECT M_ROUMUHI, Y_ROUMUHI FROM T_MITSUMORI WHERE M_ID = '0000090001'"));
    q.open();
    ASSERT_TRUE(q.fetch());
    EXPECT_TRUE(q.isNull(0));
    EXPECT_EQ(q.asDouble(1), 8000.0);
}

TEST_F(HeaderCommandsTest, WelfareDefaultsFromTheCompanyAndTheMethodAndOrder)
{
    exec("UPDATE T_KAISYA SET ROUMUHI_HOU = '労務費率', ROUMUHI_RITSU = 30, KENPO_STR = '協会けんぽ', "
         "KENPO_K_RITSU = 100, KENPO_RITSU = 5, KOYO_K_RITSU = 0, KOYO_RITSU = 0, H_FUKURIHI_CALC_FLG = NULL");
    ASSERT_TRUE(lookup.Master_Open());
    TF_mitsumori_sub w(dm, lookup);
    // The input order is set before the estimate is opened, and the dialog then shows the
    // execution side in its left column.
    w.Document().SetInputOrder(QStringLiteral("実行→見積"));
    open(w);
    // The dialog is taken from the command object instead of from the hook, because it is used
    // again after it has been closed. It has to outlive trigger() for the checks at the end.
    TF_mitsumori_h_fukurihi *f = w.HeaderCommands->F_mitsumori_h_fukurihi;
    ASSERT_NE(f, nullptr);
    const QString koji = hv(w, "M_KOJI_KEI");
    TMitsumoriHeaderCommands::ShowDialog = [&](QDialog &dlg) {
        dlg.show();
        // The execution side on the left, the heads swapped.
        EXPECT_EQ(f->AmountEdit(true, QStringLiteral("KOJI_KEI"))->findChild<ds::FieldBinding *>()->fieldName(),
                  "Y_KOJI_KEI");
        EXPECT_EQ(f->AmountEdit(false, QStringLiteral("H_FUKURIHI"))->findChild<ds::FieldBinding *>()->fieldName(),
                  "M_H_FUKURIHI");
        EXPECT_TRUE(f->L_LEFT_CAPTION->text().startsWith(u"実行金額"));
        EXPECT_TRUE(f->L_RIGHT_CAPTION->text().startsWith(u"見積金額"));

        // The button asks before it overwrites the settings. "No" must leave the method at "入力";
        // "Yes" copies the company's values. The question is therefore expected twice in `shown`.
        answers = {MessageBox::Result::No};
        f->B_INI->click();
        EXPECT_EQ(hv(w, "ROUMUHI_HOU"), "入力");
        answers = {MessageBox::Result::Yes};
        f->B_INI->click();
        dlg.close();
    };
    trigger(w, "A_H_FUKURIHI");
    EXPECT_EQ(shown.count(TF_mitsumori_h_fukurihi::IniQuestionText), 2);
    EXPECT_EQ(hv(w, "ROUMUHI_HOU"), "労務費率");
    EXPECT_EQ(hv(w, "ROUMUHI_RITSU"), "30");
    EXPECT_EQ(hv(w, "KENPO_STR"), "協会けんぽ");
    EXPECT_EQ(hv(w, "H_FUKURIHI_CALC_FLG"), "1");  // not copied
    // The labour cost by the company's rate; the welfare cost from it.
    EXPECT_EQ(koji, "2510");
    // 30 % of the construction total: 2,510 × 0.30 = 753. The typed 10,000 is replaced.
    EXPECT_EQ(hv(w, "M_ROUMUHI"), "753");
    // 753 × 100 % × 5 % = 37.65, cut to 37 by the estimate's "切捨て". The other insurance has 0 %
    // and adds nothing.
    EXPECT_EQ(hv(w, "M_H_FUKURIHI"), "37");
    // "労務費率": the rate panel shown, the labour costs read-only.
    EXPECT_TRUE(f->AmountEdit(true, QStringLiteral("ROUMUHI"))->isReadOnly());
    // isVisibleTo() tells whether the panel would show if the dialog did, so it gives a useful
    // answer although the dialog is closed by now.
    EXPECT_TRUE(f->P_RITSU->isVisibleTo(f));
    // "積算": read-only, no rate panel.
    ds::ClientDataSet &h = w.Document().Header();
    // Written straight into the header, not through the combo box: the dialog's read-only state
    // and panel follow the field itself.
    h.FieldByName(QStringLiteral("ROUMUHI_HOU")).SetAsString(QStringLiteral("積算"));
    EXPECT_TRUE(f->AmountEdit(false, QStringLiteral("ROUMUHI"))->isReadOnly());
    EXPECT_FALSE(f->P_RITSU->isVisibleTo(f));
}

TEST_F(HeaderCommandsTest, LockedWelfareSettingsShowButTakeNothing)
{
    lock();
    exec("UPDATE T_MITSUMORI SET LOCK_FLG = '1'");
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    // True means the estimate counts as locked. Without this the checks below would say nothing
    // about the lock. The call itself shows no message, as `shown` is still empty after the
    // dialog.
    ASSERT_TRUE(w.Document().LockCheck(false));
    TMitsumoriHeaderCommands::ShowDialog = [&](QDialog &dlg) {
        auto *f = qobject_cast<TF_mitsumori_h_fukurihi *>(&dlg);
        dlg.show();
        EXPECT_FALSE(f->CB_H_FUKURIHI_FLG->isEnabled());
        EXPECT_FALSE(f->B_INI->isEnabled());
        EXPECT_TRUE(f->Edit(QStringLiteral("KENPO_RITSU"))->isReadOnly());
        EXPECT_TRUE(f->AmountEdit(true, QStringLiteral("ROUMUHI"))->isReadOnly());
        QLineEdit *e = f->Edit(QStringLiteral("KENPO_RITSU"));
        QTest::keyClicks(e, QStringLiteral("9"));
        // commit() is called directly to show that the binding writes nothing even when it is
        // asked to, beyond the edit ignoring the key.
        e->findChild<ds::FieldBinding *>()->commit();
        f->DBCB_ROUMUHI_HOU->setCurrentIndex(0);
        // QComboBox emits activated() for a choice by the user and not for setCurrentIndex(), so
        // the signal is sent by hand to run what a real choice would run.
        emit f->DBCB_ROUMUHI_HOU->activated(0);
        dlg.close();
    };
    trigger(w, "A_H_FUKURIHI");
    EXPECT_EQ(hv(w, "KENPO_RITSU"), "10");
    EXPECT_EQ(hv(w, "ROUMUHI_HOU"), "入力");
    EXPECT_TRUE(shown.isEmpty());  // no warning of its own

    // The item titles cannot be opened.
    int shows = 0;
    TMitsumoriHeaderCommands::ShowDialog = [&](QDialog &) { ++shows; };
    trigger(w, "A_M_STR_TITLE_EDIT");
    EXPECT_EQ(shows, 0);
    // value(0) gives an empty string when no message was shown, so a missing warning fails the
    // comparison instead of reading past the end of the list.
    EXPECT_EQ(shown.value(0), TMitsumoriDocument::LockedText);
}

TEST_F(HeaderCommandsTest, PropertiesCountEveryLineAndWriteTheFolder)
{
    exec("INSERT INTO T_M_FOLDER (M_FOLDER_ID, M_FOLDER_CD, LINK_ID, P_LINK_ID, NODE_LEVEL, M_FOLDER_NAME) "
         "VALUES ('0000000501', '501', '0000000501', '0000000000', 1, '改修')");
    exec("INSERT INTO T_M_FOLDER (M_FOLDER_ID, M_FOLDER_CD, LINK_ID, P_LINK_ID, NODE_LEVEL, M_FOLDER_NAME) "
         "VALUES ('0000000502', '502', '0000000502', '0000000501', 2, '浴室')");
    ASSERT_TRUE(lookup.Master_Open());
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    focus(w, "0000090102");  // the page of the two leaves
    ASSERT_EQ(w.Document().Lines().RecordCount(), 2);
    int shows = 0;
    TMitsumoriHeaderCommands::ShowDialog = [&](QDialog &dlg) {
        ++shows;
        auto *k = qobject_cast<TF_mitsumori_kanri *>(&dlg);
        ASSERT_NE(k, nullptr);
        dlg.show();
        // All four lines of the estimate are counted, parents and leaves alike, although the page
        // in focus holds two.
        EXPECT_EQ(k->L_REC_COUNT->text(), "4");
        EXPECT_EQ(k->L_NO->text(), "E-1");
        EXPECT_EQ(k->ShownFolder(), "0000000000");
        // The nested folder is in the tree under its parent.
        EXPECT_EQ(k->E_FOLDER_ID->model()->rowCount(), 1);
        k->SelectFolder(QStringLiteral("0000000502"));
        EXPECT_EQ(k->ShownFolder(), "0000000502");
        EXPECT_EQ(k->E_FOLDER_ID->currentText(), "浴室");
        k->B_CLOSE->click();
    };
    trigger(w, "A_MEMO");
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(hv(w, "M_FOLDER_ID"), "0000000502");
    // Not posted: part of the unsaved changes.
    EXPECT_NE(w.Document().Header().State(), ds::DataSetState::Browse);
}

TEST_F(HeaderCommandsTest, AddressFromAPostalCodeAndTitlesArePostedOnClose)
{
    dm.SQLC_ZIP.execute(QStringLiteral("INSERT INTO T_ZIP (ZIPCODE, TODOUHUKEN, SIKUTYOUSON, TYOUIKI) "
                                       "VALUES ('530-0001', '大阪府', '大阪市北区', '梅田')"));
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    int searches = 0;
    // What the search window hands back: no value stands for leaving it without a choice, a string
    // for the chosen postal code. The hook reads it at each call, so the test changes the outcome
    // between two clicks.
    std::optional<QString> choice;
    TF_mitsumori_address::ZipSearch = [&](QWidget *owner) {
        ++searches;
        EXPECT_NE(qobject_cast<TF_mitsumori_address *>(owner), nullptr);
        return choice;
    };
    TMitsumoriHeaderCommands::ShowDialog = [&](QDialog &dlg) {
        auto *a = qobject_cast<TF_mitsumori_address *>(&dlg);
        ASSERT_NE(a, nullptr);
        dlg.show();
        a->DBE_YUBIN->clickButton();  // left without a choice
        EXPECT_EQ(hv(w, "YUBIN"), "<null>");
        choice = QStringLiteral("530-0001");
        a->DBE_YUBIN->clickButton();
        EXPECT_EQ(a->DBE_AD1->text(), "大阪府");
        dlg.close();
    };
    trigger(w, "A_ADDRESS");
    EXPECT_EQ(searches, 2);
    EXPECT_EQ(hv(w, "YUBIN"), "530-0001");
    EXPECT_EQ(hv(w, "ADDRESS1"), "大阪府");
    EXPECT_EQ(hv(w, "ADDRESS2"), "大阪市北区");
    EXPECT_EQ(hv(w, "ADDRESS3"), "梅田");
    EXPECT_EQ(hv(w, "ADDRESS4"), "1-2-3");
    EXPECT_EQ(hv(w, "ADDRESS5"), "ビル");
    // Browse means nothing is pending: closing this dialog posts the header, unlike the properties
    // dialog, which leaves it in edit.
    EXPECT_EQ(w.Document().Header().State(), ds::DataSetState::Browse);

    // Without a search window the button does nothing.
    TF_mitsumori_address::ZipSearch = nullptr;
    TMitsumoriHeaderCommands::ShowDialog = [&](QDialog &dlg) {
        auto *a = qobject_cast<TF_mitsumori_address *>(&dlg);
        dlg.show();
        a->DBE_YUBIN->clickButton();
        dlg.close();
    };
    trigger(w, "A_ADDRESS");
    EXPECT_EQ(hv(w, "YUBIN"), "530-0001");

    TMitsumoriHeaderCommands::ShowDialog = [&](QDialog &dlg) {
        auto *t = qobject_cast<TF_mitsumori_str_title *>(&dlg);
        ASSERT_NE(t, nullptr);
        dlg.show();
        type(t->Edit(3), QStringLiteral("支払条件"));
        // Escape goes to the dialog and not to the edit. It closes the window but does not take
        // back the title, which type() has already committed.
        QTest::keyClick(&dlg, Qt::Key_Escape);
        EXPECT_FALSE(dlg.isVisible());
    };
    trigger(w, "A_M_STR_TITLE_EDIT");
    EXPECT_EQ(hv(w, "M_KOMOKU3_STR"), "支払条件");
    EXPECT_EQ(w.Document().Header().State(), ds::DataSetState::Browse);
}

}  // namespace
