// The invoice's balance commands as a user meets them: found in the menus by
// the walker, the advance-payment list and the payment entry driven by keys
// and clicks, the previous billing typed, and the goal-seek's OK.

#include "editors/invoice/f_seikyu_sub.h"
#include "editors/invoice/seikyu_adjust_commands.h"
#include "editors/invoice/uchikin_list.h"
#include "editors/payment/f_nyukin_sub.h"
#include "editors/payment/open_nyukin.h"
#include "app/grid/multi_title_grid.h"
#include "platform/ui/edit_widgets.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <memory>

#include "tests/editors/estimate/editor_fixture.h"
#include "tests/support/menu_walker.h"

namespace {

// Tests the balance commands on one stored invoice by driving real windows, then checking the open
// dataset and the database tables. A dialog blocks the call that opens it, so each test first
// registers with whenModal what to do in the dialog and only then triggers the command; the
// registered step must also close the dialog, or the call does not return. Replies to message
// boxes are put in `answers` before the step that asks, and the texts that appeared are read from
// `shown`. Saved payments reach the tables while the invoice window is still open, so those
// results are queried before it is closed with No.
Money M(int64_t v) { return Money::fromInt(v); }

class SeikyuAdjustWindowTest : public EditorWindowFixture {
protected:
    // The figures agree with each other: one top line of 1,000,000, 10 % tax of 100,000 and a
    // total of 1,100,000. The tests derive their expected balances from that total, so a change
    // here moves the proposed amounts and the goal-seek result too.
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        // The invoice below refers to this job by KOJI_ID, and the sum of its payments is later
        // read back from this row.
        exec("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD) VALUES ('0000000201', 'K-1')");
        exec("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_ID, KOJI_NAME, S_DATE, TAX_HASU, KEI_HASU, TAX_RITSU, "
             "TANKA_KUBUN, ROUMUHI_HOU, S_SUM_UCHIWAKE, S_KOJI_KEI, S_KEI, S_TAX, S_KEI_KOMI) VALUES "
             "('0000080001', 'S-1', '0000000201', '外壁', '2026-06-10', '切捨て', '切捨て', 10, '税抜', '入力', "
             "1000000, 1000000, 1000000, 100000, 1100000)");
        exec("INSERT INTO T_SEIKYU_SUB (S_SUB_ID, S_ID, S_LINK_ID, P_S_LINK_ID, NODE_LEVEL, KOMOKU_NAME, S_KEI) "
             "VALUES ('0000080101', '0000080001', '0000081101', NULL, 0, '工事', 1000000)");
    }
    // The request is applied before the window is shown, and the window must be active before keys
    // are sent to it. A failed ASSERT here leaves only this helper; the calling test goes on.
    void show(TF_seikyu_sub &w)
    {
        TF_seikyu_sub::OpenRequest r;
        r.OPEN_S_ID = QStringLiteral("0000080001");
        w.Apply(r);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // The command as the walker finds it in the menu bar, enabled.
    static QAction *fromMenu(TF_seikyu_sub &w, const char *caption)
    {
        menuwalk::MenuWalker walker(w);
        walker.WalkMenuBar();
        const QList<menuwalk::Found> found = walker.Find(QString::fromUtf8(caption));
        // A missing command and a disabled one both give null, so the caller's ASSERT_NE covers
        // the two cases. Only the first hit for the caption is looked at.
        if (found.isEmpty() || !found.front().enabled)
            return nullptr;
        return found.front().action;
    }
    void TearDown() override
    {
        ++testRun;  // a wait a test left unanswered does not act in the next one
        EditorWindowFixture::TearDown();
    }
    // Static because a pending timer can outlive the fixture object that started it. A wait begun
    // in run 3 finds 4 here after TearDown and stops without scheduling itself again.
    static inline int testRun = 0;
    // Runs `act` on the modal window `name` once it is shown during this test.
    static void whenModal(const char *name, std::function<void(QWidget &)> act)
    {
        // The first shot comes after this function has returned, so the closure is kept on the
        // heap and shares ownership of itself in order to schedule the next try.
        auto poll = std::make_shared<std::function<void()>>();
        const QString wanted = QString::fromLatin1(name);
        *poll = [act, poll, wanted, run = testRun] {
            if (run != testRun)
                return;
            QWidget *w = QApplication::activeModalWidget();
            // With dialogs stacked, the active modal widget is the top one. A wait for the payment
            // entry therefore keeps polling while only the list is open. The dialog must be the
            // active window as well, since the steps rely on keyboard focus.
            if (w && w->isVisible() && w->objectName() == wanted && QApplication::activeWindow() == w)
                act(*w);
            else
                QTimer::singleShot(10, *poll);
        };
        // Nothing runs until events are processed, which first happens in earnest inside the
        // dialog's own loop. That is why registering comes before opening.
        QTimer::singleShot(10, *poll);
    }
    static void typeInto(QWidget &dlg, const char *object, const QString &text)
    {
        auto *e = dlg.findChild<QLineEdit *>(QString::fromLatin1(object));
        ASSERT_NE(e, nullptr) << object;
        e->setFocus();
        e->selectAll();
        // The selection is deleted explicitly because typing an empty text sends no keys. With
        // QString() the field ends up empty, which the test of the missing date needs.
        QTest::keyClick(e, Qt::Key_Backspace);
        QTest::keyClicks(e, text);
    }
    // One new advance payment typed into the entry and saved with F11.
    void enterAdvance(const QString &amount)
    {
        // This only registers the input; the entry itself is opened by whatever follows, such as
        // F1 on the list. The amount is captured by value because the steps run after this
        // function has returned.
        whenModal("F_nyukin_sub", [this, amount](QWidget &d) {
            auto *entry = static_cast<TF_nyukin_sub *>(&d);
            // The start state is noted before anything is typed: first whether the advance mark is
            // set, then whether the invoice number is empty. Two advances thus give four values.
            advanceStart << entry->CB_UCHIKIN_FLG->isChecked();
            advanceStart << entry->DBE_S_ID->text().isEmpty();
            typeInto(d, "DBE_N_KEI_KOMI", amount);
            QTest::keyClick(&d, Qt::Key_F11);
        });
    }
    // A key on the list's grid once the list is the active window again.
    static void press(TF_uchikin_list &list, Qt::Key key)
    {
        // After a payment entry closes, the list has to become active again before its grid can
        // take the focus and the key. If the key opens a dialog, the call returns once that dialog
        // is closed, so the next line can read the result.
        list.activateWindow();
        QTest::qWaitForWindowActive(&list);
        list.RxDBGrid1->setFocus();
        QTest::keyClick(list.RxDBGrid1, key);
    }
    ds::Field &h(const char *name) { return dm.CDS_SEIKYU->FieldByName(QString::fromLatin1(name)); }
    // A null field reads as Money{} here, so a test that must tell null from zero asks
    // h(name).IsNull() instead.
    Money hm(const char *name) { return h(name).IsNull() ? Money{} : h(name).AsMoney(); }
    double value(const QString &sql)
    {
        // A fresh query reads what is stored, independent of the window's dataset. No row and a
        // null value both give -1, which keeps them apart from a real count or sum of 0.
        fb::Statement q(dm.SQLC_DB, sql);
        q.open();
        return q.fetch() && !q.isNull(0) ? q.asDouble(0) : -1;
    }
    QList<bool> advanceStart;
};

TEST_F(SeikyuAdjustWindowTest, AdvancePaymentsAddedAndDeletedSetTheBalance)
{
    TF_seikyu_sub w(dm, lookup);
    show(w);
    QAction *open = fromMenu(w, "内金の編集");
    ASSERT_NE(open, nullptr);
    QStringList counts;
    // Starts as true so that the final EXPECT_FALSE also fails when the steps in the dialog did
    // not run.
    bool loadAfterDelete = true;
    // Capturing the locals by reference works because open->trigger() returns only after the list
    // has closed, while they are still in scope.
    whenModal("F_uchikin_list", [&](QWidget &d) {
        auto *list = static_cast<TF_uchikin_list *>(&d);
        auto count = [list] { return list->SB_SHITA->findChild<QLabel *>(QStringLiteral("SB_SHITA_0"))->text(); };
        counts << count();
        enterAdvance(QStringLiteral("30000"));
        press(*list, Qt::Key_F1);
        enterAdvance(QStringLiteral("20000"));
        press(*list, Qt::Key_F1);
        counts << count();
        // Deleted with Yes to the question, one by one.
        answers = {MessageBox::Result::Yes, MessageBox::Result::Yes};
        press(*list, Qt::Key_F3);
        press(*list, Qt::Key_F3);
        counts << count();
        loadAfterDelete = list->A_LOAD->isEnabled();
        // Escape closes the list and lets open->trigger() return.
        press(*list, Qt::Key_Escape);
    });
    open->trigger();
    EXPECT_EQ(counts, (QStringList{"0 件", "2 件", "0 件"}));
    // Each new entry starts with the advance mark set and the invoice already filled in: true,
    // false, and the same again for the second.
    EXPECT_EQ(advanceStart, (QList<bool>{true, false, true, false}));
    EXPECT_FALSE(loadAfterDelete);
    // With the last advance gone the field goes back to null, not to zero, and the balance equals
    // the full total again.
    EXPECT_TRUE(h("UCHIKIN").IsNull());
    EXPECT_EQ(hm("SASHIHIKI"), hm("S_KEI_KOMI"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM T_NYUKIN")), 0.0);
    // No declines the question asked on closing, so the window can go away without another dialog
    // waiting.
    answers = {MessageBox::Result::No};
    w.close();
}

TEST_F(SeikyuAdjustWindowTest, TwoAdvancesGiveMinusTheirSum)
{
    TF_seikyu_sub w(dm, lookup);
    show(w);
    QAction *open = fromMenu(w, "内金の編集");
    ASSERT_NE(open, nullptr);
    whenModal("F_uchikin_list", [&](QWidget &d) {
        auto *list = static_cast<TF_uchikin_list *>(&d);
        enterAdvance(QStringLiteral("30000"));
        press(*list, Qt::Key_F1);
        enterAdvance(QStringLiteral("20000"));
        press(*list, Qt::Key_F1);
        press(*list, Qt::Key_Escape);
    });
    open->trigger();
    // No message may have appeared on the way; the joined texts are printed if one did.
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u"|").toStdString();
    // The invoice shows advances as a deduction: 30,000 and 20,000 become -50,000, and the balance
    // is 1,100,000 - 50,000 = 1,050,000. The table columns checked next hold the same sum with a
    // positive sign.
    EXPECT_EQ(hm("UCHIKIN"), M(-50000));
    EXPECT_EQ(hm("SASHIHIKI"), hm("S_KEI_KOMI") - M(50000));
    EXPECT_EQ(value(QStringLiteral("SELECT NYUKIN FROM T_SEIKYU WHERE S_ID = '0000080001'")), 50000.0);
    EXPECT_EQ(value(QStringLiteral("SELECT N_KEI_KOMI FROM T_KOJI WHERE KOJI_ID = '0000000201'")), 50000.0);
    answers = {MessageBox::Result::No};
    w.close();
}

TEST_F(SeikyuAdjustWindowTest, AnAdvanceEditedWithoutItsMarkLeavesTheList)
{
    // Stored directly, before the window opens, so the list starts with one row and its entry
    // opens an existing payment.
    exec("INSERT INTO T_NYUKIN (NYUKIN_ID, S_ID, UCHIKIN_FLG, NYUKIN_DATE, N_KEI_KOMI) VALUES "
         "('0000000301', '0000080001', '内金', '2026-06-01', 30000)");
    TF_seikyu_sub w(dm, lookup);
    show(w);
    QAction *open = fromMenu(w, "内金の編集");
    ASSERT_NE(open, nullptr);
    QStringList counts;
    whenModal("F_uchikin_list", [&](QWidget &d) {
        auto *list = static_cast<TF_uchikin_list *>(&d);
        // Registered from inside the list's own step, because the entry opens on top of the list.
        // It must be waiting before Return is pressed.
        whenModal("F_nyukin_sub", [](QWidget &e) {
            auto *entry = static_cast<TF_nyukin_sub *>(&e);
            // The stored payment carries the mark, so one click takes it off.
            QTest::mouseClick(entry->CB_UCHIKIN_FLG, Qt::LeftButton);
            QTest::keyClick(&e, Qt::Key_F11);
        });
        press(*list, Qt::Key_Return);
        counts << list->SB_SHITA->findChild<QLabel *>(QStringLiteral("SB_SHITA_0"))->text();
        counts << (list->A_LOAD->isEnabled() ? "load" : "no load");
        press(*list, Qt::Key_Escape);
    });
    open->trigger();
    EXPECT_EQ(counts, (QStringList{"0 件", "no load"}));
    EXPECT_TRUE(h("UCHIKIN").IsNull());
    // The payment itself survives with a null mark; it has left the list but was not deleted.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM T_NYUKIN WHERE UCHIKIN_FLG IS NULL")), 1.0);
    answers = {MessageBox::Result::No};
    w.close();
}

TEST_F(SeikyuAdjustWindowTest, ALockedInvoicesListIsOnlyRead)
{
    exec("INSERT INTO T_NYUKIN (NYUKIN_ID, S_ID, UCHIKIN_FLG, N_KEI_KOMI) VALUES "
         "('0000000301', '0000080001', '内金', 30000)");
    // The list is opened on its own, not modally, so its steps can run straight in the test body.
    // The invoice and the lock are set before it is shown.
    TF_uchikin_list list(dm);
    list.OPEN_S_ID = QStringLiteral("0000080001");
    list.SEIKYU_LOCK_FLG = true;
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
    bool opened = false;
    // Should an entry open in spite of the lock, it is noted and cancelled, so the test fails at
    // once instead of hanging in the dialog.
    whenModal("F_nyukin_sub", [&](QWidget &d) {
        opened = true;
        static_cast<TF_nyukin_sub &>(d).A_CANCELExecute();
    });
    // A Yes is ready, so a deletion that did ask would go through and show up in the row count
    // below.
    answers = {MessageBox::Result::Yes};
    for (Qt::Key key : {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3})
        press(list, key);
    // Item views take mouse events on their viewport, and visualRect is given in the viewport's
    // coordinates.
    QTest::mouseDClick(list.RxDBGrid1->viewport(), Qt::LeftButton, {},
                       list.RxDBGrid1->visualRect(list.RxDBGrid1->model()->index(0, 0)).center());
    EXPECT_FALSE(opened);
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(list.SB_SHITA->findChild<QLabel *>(QStringLiteral("SB_SHITA_0"))->text(), QStringLiteral("1 件"));
    EXPECT_TRUE(list.A_LOAD->isEnabled());
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM T_NYUKIN")), 1.0);
}

TEST_F(SeikyuAdjustWindowTest, PaymentEntryChecksInOrderAndKeepsInputOnARefusedSave)
{
    // No invoice source: the checks come in order, each with its field focused.
    QStringList focused;
    // F11 is pressed three times with one more field filled in each time, and the focus afterwards
    // names the check that stopped the save: date, then amount, then invoice.
    whenModal("F_nyukin_sub", [&](QWidget &d) {
        auto *e = static_cast<TF_nyukin_sub *>(&d);
        typeInto(d, "DBE_NYUKIN_DATE", QString());
        QTest::keyClick(&d, Qt::Key_F11);
        focused << QApplication::focusWidget()->objectName();
        typeInto(d, "DBE_NYUKIN_DATE", QStringLiteral("2026/06/01"));
        QTest::keyClick(&d, Qt::Key_F11);
        focused << QApplication::focusWidget()->objectName();
        // A typed 0 gets past the amount check, which refuses the empty field only; the next stop
        // is the invoice.
        typeInto(d, "DBE_N_KEI_KOMI", QStringLiteral("0"));
        QTest::keyClick(&d, Qt::Key_F11);
        focused << QApplication::focusWidget()->objectName();
        typeInto(d, "DBE_S_ID", QStringLiteral("S-1"));
        QTest::keyClick(e->DBMemo1, Qt::Key_A);
        // Esc asks to save; the save is refused: the dialog and its input stay.
        dm.SQLC_DB.executeImmediate(QStringLiteral("CREATE EXCEPTION E_TEST_REFUSED 'refused'"));
        // Saving a payment also updates its invoice, so a trigger that refuses the update makes
        // the whole save fail. The count of 0 at the end shows that no payment row was left
        // behind.
        dm.SQLC_DB.executeImmediate(QStringLiteral("CREATE TRIGGER TR_TEST_REFUSE FOR T_SEIKYU BEFORE UPDATE "
                                                   "AS BEGIN EXCEPTION E_TEST_REFUSED; END"));
        // Yes to the question whether to save, then Ok to the message about the refusal.
        answers = {MessageBox::Result::Yes, MessageBox::Result::Ok};
        QTest::keyClick(&d, Qt::Key_Escape);
        // The invoice number typed earlier stands for the kept input; "closed" would show that the
        // dialog had gone.
        focused << (d.isVisible() ? e->DBE_S_ID->text() : QStringLiteral("closed"));
        // F12 and Yes discard.
        answers = {MessageBox::Result::Yes};
        QTest::keyClick(&d, Qt::Key_F12);
    });
    EXPECT_FALSE(payment::OpenNyukin(nullptr, {}));
    EXPECT_EQ(focused, (QStringList{"DBE_NYUKIN_DATE", "DBE_N_KEI_KOMI", "DBE_S_ID", "S-1"}));
    EXPECT_EQ(shown.mid(0, 3), (QStringList{"入金日を入力して下さい。", "入金額を入力してください。",
                                            "請求書を選択してください。"}));
    // The texts follow the steps: 0 to 2 are the three checks, 3 is the question on Escape, 4 the
    // refused save and 5 the question on F12.
    EXPECT_EQ(shown.value(3), TF_nyukin_sub::SaveQuestionText);
    EXPECT_TRUE(shown.value(4).startsWith(QStringLiteral("登録が競合しました。")));
    EXPECT_EQ(shown.value(5), TF_nyukin_sub::CancelQuestionText);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM T_NYUKIN")), 0.0);
    EXPECT_EQ(F_nyukin_sub, nullptr);
}

// The entry proposes the invoice's open balance as the amount and fills in
// today's date; a field entered by a click or by a key has its whole text
// selected, so the amount and date typed replace them. The payments stored
// hold what was typed.
TEST_F(SeikyuAdjustWindowTest, ATypedAmountAndDateReplaceWhatTheEntryFilledIn)
{
    struct Case {
        const char *how;
        bool byMouse;
        QString proposed;  // the amount's text when entered
        const char *date;
    };
    // The order matters, as the second case builds on the payment saved by the first: 1,100,000 -
    // 200,000 = 900,000.
    const Case cases[] = {
        {"click", true, QStringLiteral("1100000"), "2026/06/01"},
        {"Tab", false, QStringLiteral("900000"), "2026/06/02"},  // less the first payment
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.how);
        QStringList seen;
        whenModal("F_nyukin_sub", [&](QWidget &d) {
            auto *e = static_cast<TF_nyukin_sub *>(&d);
            ASSERT_EQ(QApplication::focusWidget(), e->DBE_NYUKIN_DATE);
            // By mouse one click is enough. By key it goes back for the date and forward for the
            // other fields, at most six steps, so a field that cannot be reached ends in a failed
            // EXPECT rather than an endless loop.
            auto enter = [&](QLineEdit *field) {
                if (c.byMouse)
                    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, field->rect().center());
                else
                    for (int i = 0; i < 6 && QApplication::focusWidget() != field; ++i)
                        QTest::keyClick(QApplication::focusWidget(), field == e->DBE_NYUKIN_DATE ? Qt::Key_Backtab
                                                                                                  : Qt::Key_Tab);
                EXPECT_EQ(QApplication::focusWidget(), field);
            };
            // The invoice comes first because the proposed amount depends on it.
            enter(e->DBE_S_ID);
            QTest::keyClicks(e->DBE_S_ID, QStringLiteral("S-1"));
            enter(e->DBE_N_KEI_KOMI);
            seen << e->DBE_N_KEI_KOMI->text() << e->DBE_N_KEI_KOMI->selectedText();
            QTest::keyClicks(e->DBE_N_KEI_KOMI, QStringLiteral("200000"));
            enter(e->DBE_NYUKIN_DATE);
            // Gives "1" if the whole text is selected. The check for an empty text is needed
            // because two empty strings would compare equal as well.
            seen << QString::number(e->DBE_NYUKIN_DATE->selectedText() == e->DBE_NYUKIN_DATE->text() &&
                                    !e->DBE_NYUKIN_DATE->text().isEmpty());
            QTest::keyClicks(e->DBE_NYUKIN_DATE, QString::fromLatin1(c.date));
            // A second click into a focused field places the caret as usual.
            if (c.byMouse) {
                const int y = e->DBE_N_KEI_KOMI->height() / 2;
                QTest::mouseClick(e->DBE_N_KEI_KOMI, Qt::LeftButton, Qt::NoModifier, QPoint(4, y));
                QTest::mouseClick(e->DBE_N_KEI_KOMI, Qt::LeftButton, Qt::NoModifier,
                                  QPoint(e->DBE_N_KEI_KOMI->width() - 4, y));
                seen << QString::number(e->DBE_N_KEI_KOMI->hasSelectedText());
            }
            QTest::keyClick(&d, Qt::Key_F11);
        });
        QString id;
        ASSERT_TRUE(payment::OpenNyukin(nullptr, {}, &id));
        // Guards the indexes below in case the steps in the dialog stopped early.
        ASSERT_GE(seen.size(), 3);
        EXPECT_EQ(seen[0], c.proposed);
        EXPECT_EQ(seen[1], c.proposed);  // all of it selected
        EXPECT_EQ(seen[2], QStringLiteral("1"));
        if (c.byMouse) {
            EXPECT_EQ(seen.value(3), QStringLiteral("0"));
        }
        EXPECT_EQ(value(QStringLiteral("SELECT N_KEI_KOMI FROM T_NYUKIN WHERE NYUKIN_ID = '%1'").arg(id)), 200000.0);
        // Counted in days from 2026-06-01, so the date typed in the first case gives 0 and that of
        // the second gives 1.
        EXPECT_EQ(value(QStringLiteral("SELECT DATEDIFF(DAY FROM DATE '2026-06-01' TO NYUKIN_DATE) FROM T_NYUKIN "
                                       "WHERE NYUKIN_ID = '%1'")
                            .arg(id)),
                  c.byMouse ? 0.0 : 1.0);
    }
    // Two payments of 200,000 add up on the invoice.
    EXPECT_EQ(value(QStringLiteral("SELECT NYUKIN FROM T_SEIKYU WHERE S_ID = '0000080001'")), 400000.0);
}

TEST_F(SeikyuAdjustWindowTest, PreviousBillingTypedIsHeldNegativeAndAtLeastItsTax)
{
    TF_seikyu_sub w(dm, lookup);
    show(w);
    QAction *open = fromMenu(w, "既請求金額の入力");
    ASSERT_NE(open, nullptr);
    // Both amounts are typed as positive numbers. The billing of 5,000 is smaller than its tax of
    // 10,000, so it is extended to the tax, and both end as -10,000.
    whenModal("F_seikyu_kiseikyu", [&](QWidget &d) {
        typeInto(d, "DBE_S_KISEIKYU", QStringLiteral("5000"));
        QTest::keyClick(d.findChild<QLineEdit *>(QStringLiteral("DBE_S_KISEIKYU")), Qt::Key_Return);
        typeInto(d, "DBE_S_KISEIKYU_TAX", QStringLiteral("10000"));
        QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("Button2")), Qt::LeftButton);
    });
    open->trigger();
    EXPECT_EQ(hm("S_KISEIKYU"), M(-10000));
    EXPECT_EQ(hm("S_KISEIKYU_TAX"), M(-10000));
    EXPECT_EQ(F_seikyu_kiseikyu, nullptr);
    answers = {MessageBox::Result::No};
    w.close();
}

TEST_F(SeikyuAdjustWindowTest, GoalSeekFromTheMenuWritesTheDiscountBeforeTax)
{
    TF_seikyu_sub w(dm, lookup);
    show(w);
    QAction *open = fromMenu(w, "税込み合計");
    ASSERT_NE(open, nullptr);
    whenModal("F_seikyu_nebiki_calc", [&](QWidget &d) {
        typeInto(d, "E_S_KEI_KOMI", QStringLiteral("1000000"));
        QTest::mouseClick(d.findChild<QPushButton *>(QStringLiteral("Button1")), Qt::LeftButton);
    });
    open->trigger();
    // The net amount has to be 909,091: its tax cut to whole yen is 90,909, which gives exactly
    // 1,000,000. With 909,090 the total would be 999,999. The discount is 909,091 - 1,000,000 =
    // -90,909.
    EXPECT_EQ(hm("S_BE_NEBIKI"), M(-90909));
    EXPECT_TRUE(h("S_AF_NEBIKI").IsNull());
    EXPECT_EQ(hm("S_KEI_KOMI"), M(1000000));
    answers = {MessageBox::Result::No};
    w.close();
}

}  // namespace
