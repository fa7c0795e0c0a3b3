// The start-up password, the unlock password and the lock settings, against
// a real database: right and wrong passwords, the stored "show in clear"
// choice, the lock row's round trip, the switch posted at once, a save that
// meets another workstation's change, and the unlock password kept only as
// a hash.
#include "app/dialogs/lock_dialog.h"
#include "app/dialogs/password_dialogs.h"

#include "platform/dataset/dataset.h"
#include "platform/os/password_hash.h"
#include "platform/os/registry.h"
#include "tests/app/dialogs/dialog_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <deque>

namespace {

// Takes the two password prompts and the lock settings through right, wrong and abandoned input,
// checking the outcome in the widgets, the database and the registry. The prompts compare typed
// text with a password taken from a lookup copy of the tables, so a direct SQL change is followed
// by a refresh of that copy. The lock settings edit a dataset whose changes reach T_LOCK only on
// commit, which is why tests read the dataset and the row separately. Message boxes are answered
// from a list filled beforehand and recorded for comparison.
const QString kWrong = QStringLiteral("パスワードが違います！");
const QString kConflict = QStringLiteral(
    "登録が競合しました。\r\n\r\n編集中に他のユーザによりこのデータが変更または削除された可能性があります。\r\n"
    "編集を中止して再度開き直してください。");
const QString kCancelQuestion = QStringLiteral("中止してよろしいですか？\r\n\r\n※現在編集中の内容は破棄されます。");
const QString kSaveQuestion = QStringLiteral("変更を保存しますか？");

// The operation flags that the round trip compares in one loop. USE_FLG and FOLDER_FLG are left
// out because they have expectations of their own.
const QStringList kFlags = {"COPY_FLG",  "LOAD_FLG",   "DELETE_FLG",        "JYOKYO_FLG", "EXCEL_FLG",
                            "EXPORT_FLG", "PDF_FLG",   "UCHIWAKE_READ_FLG", "PRINT_FLG"};

class PasswordsTest : public DialogFixture {
protected:

    // Runs one change on `c` in its own transaction; a null value binds NULL.
    static void change(fb::Connection &c, const QString &sql, const QVariant &value = {})
    {
        c.startTransaction(1);
        fb::Statement s(c, sql);
        if (s.hasParam(QStringLiteral("V")))
            s.set(QStringLiteral("V"), value);
        s.execute();
        c.commit();
    }
    // The refresh after the update is needed because the start-up dialog checks against the lookup
    // copy. Without it the dialog would still compare with the previous password.
    void setCompanyPassword(const QVariant &value)
    {
        change(dm.SQLC_DB, QStringLiteral("UPDATE T_KAISYA SET L_PASSWORD = :V"), value);
        lookup.Master_Refresh();
    }
    void setUnlockPassword(const QVariant &value)
    {
        change(dm.SQLC_DB, QStringLiteral("UPDATE T_LOCK SET UNLOCK_PASSWORD = :V"), value);
        lookup.Master_Refresh();
    }
    // Reads the committed row and not the dialog's dataset, in a new transaction so that changes
    // committed meanwhile by others are seen. NULL comes back as an invalid QVariant, which lets
    // callers tell a removed password (isValid() is false) from an empty text.
    QVariant lockValue(const QString &column)
    {
        dm.SQLC_DB.startTransaction(1);
        fb::Statement s(dm.SQLC_DB, QStringLiteral("SELECT %1 FROM T_LOCK").arg(column));
        s.open();
        EXPECT_TRUE(s.fetch());
        const QVariant v = s.isNull(0) ? QVariant() : QVariant(s.asString(0));
        s.close();
        dm.SQLC_DB.commit();
        return v;
    }
    // Gives no value when the key cannot be opened, which is how the tests recognise that nothing
    // was stored. EXPECT_FALSE on the result tests for presence, not content: a stored "False"
    // counts as present.
    static std::optional<QString> storedVisible(const QString &key)
    {
        os::Registry reg;
        if (!reg.OpenKey(key, false))
            return std::nullopt;
        return reg.ReadString(QStringLiteral("VISIBLE"));
    }
    // The fatal check leaves only this helper. A calling test carries on, and its own checks have
    // to notice the missing value.
    static void writeVisible(const QString &key, const QString &value)
    {
        os::Registry reg;
        ASSERT_TRUE(reg.OpenKey(key, true));
        reg.WriteString(QStringLiteral("VISIBLE"), value);
    }
    // No text of any control of `w` shows a stored hash.
    static void expectNoHashShown(QWidget &w)
    {
        for (auto *e : w.findChildren<QLineEdit *>()) {
            EXPECT_FALSE(e->text().contains(QLatin1String("$argon2"))) << e->objectName().toStdString();
            EXPECT_FALSE(e->placeholderText().contains(QLatin1String("$argon2")));
        }
        for (auto *l : w.findChildren<QLabel *>())
            EXPECT_FALSE(l->text().contains(QLatin1String("$argon2"))) << l->objectName().toStdString();
    }

};

// ---------------------------------------------------------------- start-up password

TEST_F(PasswordsTest, StartupPasswordAcceptsOnlyTheExactPasswordHashedOrLegacy)
{
    // Both rows hold the same password in different stored forms, so one sequence of tries must
    // give the same results for the hash and the plain value.
    struct Case {
        const char *name;
        QString stored;
    };
    const Case cases[] = {{"hash", os::HashPassword(QStringLiteral("Kōji-7"))},
                          {"legacy plain value", QStringLiteral("Kōji-7")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setCompanyPassword(c.stored);
        // The first pass ends by storing a "show in clear" choice. Unless the key is removed, the
        // check that a wrong try stores nothing would fail in the second pass.
        os::Registry().DeleteKey(TF_password::RegistryKey());
        shown.clear();
        TF_password dlg;
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("パスワードの入力"));
        EXPECT_EQ(dlg.objectName(), QStringLiteral("F_password"));
        EXPECT_TRUE(dlg.B_OK->isDefault());
        EXPECT_EQ(dlg.E_password->echoMode(), QLineEdit::Password);
        dlg.show();
        // Three wrong tries: other case, a trailing blank, empty; each refused
        // with the message, the dialog staying open.
        for (const QString &typed : {QStringLiteral("kōji-7"), QStringLiteral("Kōji-7 "), QString()}) {
            dlg.E_password->setText(typed);
            dlg.B_OK->click();
            EXPECT_FALSE(dlg.PASS_OK);
            EXPECT_TRUE(dlg.isVisible());
        }
        // One message for each of the three tries. The empty one is refused like the others and
        // not passed over silently.
        EXPECT_EQ(shown, QStringList({kWrong, kWrong, kWrong}));
        EXPECT_TRUE(requests.back().icon == MessageBox::Icon::Error);
        EXPECT_FALSE(storedVisible(TF_password::RegistryKey()));  // nothing stored on a wrong try

        dlg.E_password->setText(QStringLiteral("Kōji-7"));
        QTest::keyClick(dlg.E_password, Qt::Key_Return);  // Enter presses OK
        EXPECT_TRUE(dlg.PASS_OK);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        // Still the three messages of the wrong tries: the right password adds none.
        EXPECT_EQ(shown.size(), 3);
        EXPECT_EQ(storedVisible(TF_password::RegistryKey()), QStringLiteral("False"));
    }
}

TEST_F(PasswordsTest, StartupPasswordDownAndUpMoveBetweenControls)
{
    TF_password dlg;
    dlg.show();
    dlg.activateWindow();
    // QApplication::focusWidget() answers only for the active window, so the test waits for
    // activation before it sends keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    dlg.E_password->setFocus();
    QTest::keyClick(dlg.E_password, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), dlg.CB_VISIBLE);
    QTest::keyClick(dlg.CB_VISIBLE, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), dlg.B_OK);
    // Two steps up undo the two steps down. Only the end is checked, which fails if either step
    // goes wrong.
    QTest::keyClick(dlg.B_OK, Qt::Key_Up);
    QTest::keyClick(dlg.CB_VISIBLE, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), dlg.E_password);
}

TEST_F(PasswordsTest, StartupPasswordCancelAndCloseBoxLeavePassOkFalseAndStoreNothing)
{
    setCompanyPassword(QStringLiteral("abc"));
    for (bool viaCloseBox : {false, true}) {
        SCOPED_TRACE(viaCloseBox ? "close box" : "cancel");
        TF_password dlg;
        dlg.show();
        // Ticks the box so that there is a changed choice to lose. With the right password typed
        // too, only the missing confirmation keeps PASS_OK false and the store empty.
        dlg.CB_VISIBLE->click();
        dlg.E_password->setText(QStringLiteral("abc"));  // right, but not confirmed
        if (viaCloseBox)
            dlg.close();
        else
            dlg.B_CANCEL->click();
        EXPECT_FALSE(dlg.PASS_OK);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_FALSE(storedVisible(TF_password::RegistryKey()));
    }
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(PasswordsTest, ShowInClearChoiceIsReadAndStoredByBothPasswordDialogs)
{
    setCompanyPassword(QStringLiteral("abc"));
    setUnlockPassword(os::HashPassword(QStringLiteral("xyz")));

    // Nothing stored: masked. Ticking shows in clear, unticking masks again.
    {
        TF_password dlg;
        EXPECT_FALSE(dlg.CB_VISIBLE->isChecked());
        EXPECT_EQ(dlg.E_password->echoMode(), QLineEdit::Password);
        dlg.CB_VISIBLE->click();
        EXPECT_EQ(dlg.E_password->echoMode(), QLineEdit::Normal);
        dlg.CB_VISIBLE->click();
        EXPECT_EQ(dlg.E_password->echoMode(), QLineEdit::Password);
        // The third click leaves the box ticked, so the confirmed dialog must store "True".
        dlg.CB_VISIBLE->click();
        dlg.show();
        dlg.E_password->setText(QStringLiteral("abc"));
        dlg.B_OK->click();
        ASSERT_TRUE(dlg.PASS_OK);
    }
    EXPECT_EQ(storedVisible(TF_password::RegistryKey()), QStringLiteral("True"));
    {
        TF_password dlg;
        // This dialog is never shown, so the stored choice must already be applied during
        // construction.
        EXPECT_TRUE(dlg.CB_VISIBLE->isChecked());
        EXPECT_EQ(dlg.E_password->echoMode(), QLineEdit::Normal);
    }
    // The unlock dialog keeps its own value, apart from the start-up one.
    EXPECT_FALSE(storedVisible(TF_lock_password::RegistryKey()));
    {
        TF_lock_password dlg;
        EXPECT_EQ(dlg.E_PASSWORD->echoMode(), QLineEdit::Password);
        dlg.show();
        dlg.CB_VISIBLE->click();
        EXPECT_EQ(dlg.E_PASSWORD->echoMode(), QLineEdit::Normal);
        // Differs from the password only in case. The refused try leaves the dialog open, and the
        // same dialog then takes the right text.
        dlg.E_PASSWORD->setText(QStringLiteral("XYZ"));
        dlg.B_CLOSE->click();
        EXPECT_FALSE(storedVisible(TF_lock_password::RegistryKey()));  // only after a right OK
        dlg.E_PASSWORD->setText(QStringLiteral("xyz"));
        dlg.B_CLOSE->click();
        ASSERT_TRUE(dlg.OK_FLG);
    }
    EXPECT_EQ(storedVisible(TF_lock_password::RegistryKey()), QStringLiteral("True"));
    // Turns the stored "True" into "False" to prove that the dialog reads the content, and does
    // not merely tick the box because a value exists.
    writeVisible(TF_lock_password::RegistryKey(), QStringLiteral("False"));
    TF_lock_password again;
    EXPECT_FALSE(again.CB_VISIBLE->isChecked());
    EXPECT_EQ(again.E_PASSWORD->echoMode(), QLineEdit::Password);
}

// ---------------------------------------------------------------- unlock password

TEST_F(PasswordsTest, UnlockPasswordAcceptsOnlyTheExactText)
{
    struct Case {
        const char *name;
        QString stored;
    };
    const Case cases[] = {{"hash", os::HashPassword(QStringLiteral("Lock 9"))},
                          {"legacy plain value", QStringLiteral("Lock 9")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setUnlockPassword(c.stored);
        // Removes the choice stored by the previous pass, so the "False" expected at the end comes
        // from this pass.
        os::Registry().DeleteKey(TF_lock_password::RegistryKey());
        shown.clear();
        TF_lock_password dlg;
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("ロック解除"));
        EXPECT_EQ(dlg.objectName(), QStringLiteral("F_lock_password"));
        EXPECT_EQ(dlg.CB_VISIBLE->text(), QStringLiteral("表示(&V)"));
        dlg.OK_FLG = true;  // from an earlier showing; showing clears it
        dlg.show();
        EXPECT_FALSE(dlg.OK_FLG);
        // The tries differ in case, by a trailing blank and by a missing inner blank. Each must
        // fail, so the text is neither trimmed nor otherwise normalised before the comparison.
        for (const QString &typed : {QStringLiteral("lock 9"), QStringLiteral("Lock 9 "), QStringLiteral("Lock9")}) {
            dlg.E_PASSWORD->setText(typed);
            dlg.B_CLOSE->click();
            EXPECT_FALSE(dlg.OK_FLG);
            EXPECT_TRUE(dlg.isVisible());
        }
        EXPECT_EQ(shown, QStringList({kWrong, kWrong, kWrong}));
        dlg.E_PASSWORD->setText(QStringLiteral("Lock 9"));
        dlg.B_CLOSE->click();
        EXPECT_TRUE(dlg.OK_FLG);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(storedVisible(TF_lock_password::RegistryKey()), QStringLiteral("False"));
    }
}

TEST_F(PasswordsTest, UnlockPasswordCancelEndsWithoutOk)
{
    setUnlockPassword(QStringLiteral("p"));
    TF_lock_password dlg;
    dlg.show();
    // The right password is typed, so a dialog that checked it on cancel would be caught by
    // OK_FLG.
    dlg.E_PASSWORD->setText(QStringLiteral("p"));
    dlg.B_CANCEL->click();
    EXPECT_FALSE(dlg.OK_FLG);
    EXPECT_FALSE(storedVisible(TF_lock_password::RegistryKey()));
    EXPECT_TRUE(shown.isEmpty());
}

// ---------------------------------------------------------------- lock settings

TEST_F(PasswordsTest, LockSettingsOpenOnTheShippedRow)
{
    TF_lock_sub dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("ロック機能の設定"));
    dlg.show();
    // CLOSE_FLG is true while the dialog is open and false once it has closed, by saving or by
    // cancelling.
    EXPECT_TRUE(dlg.CLOSE_FLG);
    EXPECT_TRUE(dlg.CB_USE_FLG->isChecked());
    EXPECT_TRUE(dlg.DBE_PASSWORD->text().isEmpty());
    EXPECT_EQ(dlg.DBE_PASSWORD->echoMode(), QLineEdit::Password);
    // The password field stays empty whatever is stored, so this label is what tells the user
    // whether a password exists.
    EXPECT_EQ(dlg.L_PASSWORD_STATE->text(), TF_lock_sub::PasswordUnsetText());
    EXPECT_FALSE(dlg.B_PASSWORD_CLEAR->isEnabled());
    const QList<QCheckBox *> boxes = {dlg.DBCB_COPY_FLG,  dlg.DBCB_LOAD_FLG,   dlg.DBCB_DELETE_FLG,
                                      dlg.DBCB_JYOKYO_FLG, dlg.DBCB_EXCEL_FLG, dlg.DBCB_UCHIWAKE_READ_FLG,
                                      dlg.DBCB_EXPORT_FLG, dlg.DBCB_PDF_FLG,   dlg.DBCB_PRINT_FLG};
    for (QCheckBox *b : boxes) {
        // On the shipped row only the delete flag is set. The comparison makes the loop expect a
        // tick for that one box and none for the other eight.
        EXPECT_EQ(b->isChecked(), b == dlg.DBCB_DELETE_FLG) << b->objectName().toStdString();
        EXPECT_TRUE(b->isEnabled());
    }
    // Looked up by object name. The fatal check that follows keeps a missing box from being
    // dereferenced. The box is ticked and disabled, so the user can see it but not change it.
    auto *fixed = dlg.findChild<QCheckBox *>(QStringLiteral("CB_DATA_SAVE"));
    ASSERT_TRUE(fixed);
    EXPECT_TRUE(fixed->isChecked());
    EXPECT_FALSE(fixed->isEnabled());
    // Nothing changed: cancelling asks nothing.
    dlg.A_CANCEL->trigger();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.CLOSE_FLG);
    // The dialog closes the dataset on its way out, so the next one loads the row afresh.
    EXPECT_FALSE(dm.CDS_LOCK->Active());
}

TEST_F(PasswordsTest, LockSettingsRoundTripWithTheUnlockPasswordKeptAsAHash)
{
    {
        TF_lock_sub dlg;
        dlg.show();
        // Delete starts ticked, so this click clears it, while the three after it set their flags.
        // Both directions of change are saved together.
        dlg.DBCB_DELETE_FLG->click();
        dlg.DBCB_COPY_FLG->click();
        dlg.DBCB_UCHIWAKE_READ_FLG->click();
        dlg.DBCB_PRINT_FLG->click();
        dlg.DBE_PASSWORD->setText(QStringLiteral("Secret 1"));
        EXPECT_TRUE(dlg.A_COMMITExecute());
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_FALSE(dlg.CLOSE_FLG);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(shown.isEmpty());
    // Flags are written as 1 and 0; FOLDER_FLG is not touched.
    const QStringList ones = {"COPY_FLG", "UCHIWAKE_READ_FLG", "PRINT_FLG"};
    // Covers the untouched flags too, so a box bound to the wrong column would show up as a 1 in
    // one place and a 0 in another.
    for (const QString &f : kFlags)
        EXPECT_EQ(lockValue(f).toString(), ones.contains(f) ? "1" : "0") << f.toStdString();
    EXPECT_EQ(lockValue("USE_FLG").toString(), "1");
    EXPECT_EQ(lockValue("FOLDER_FLG").toString(), "0");
    const QString stored = lockValue("UNLOCK_PASSWORD").toString();
    EXPECT_TRUE(os::IsPasswordHash(stored));
    // The hash carries a random salt, so its text cannot be predicted. Verifying the password
    // against it is the way to check what was saved.
    EXPECT_TRUE(os::VerifyPassword(QStringLiteral("Secret 1"), stored));
    // The lookup copy was refreshed: the unlock dialog accepts the new password.
    EXPECT_EQ(TF_lock_password::StoredPassword(), stored);

    TF_lock_sub dlg;
    dlg.show();
    EXPECT_TRUE(dlg.DBCB_COPY_FLG->isChecked());
    EXPECT_FALSE(dlg.DBCB_DELETE_FLG->isChecked());
    EXPECT_TRUE(dlg.DBCB_PRINT_FLG->isChecked());
    EXPECT_TRUE(dlg.DBE_PASSWORD->text().isEmpty());
    EXPECT_EQ(dlg.L_PASSWORD_STATE->text(), TF_lock_sub::PasswordSetText());
    expectNoHashShown(dlg);
    // Saving unchanged keeps the hash as it is (no re-hash of a hash).
    EXPECT_TRUE(dlg.A_COMMITExecute());
    // Comparing the exact text is enough to detect a new hash: hashing again, even from the same
    // password, would give another salt and so another string.
    EXPECT_EQ(lockValue("UNLOCK_PASSWORD").toString(), stored);
}

TEST_F(PasswordsTest, LegacyUnlockPasswordIsHashedOnSaveAndCanBeRemoved)
{
    // Puts a plain value into the column, as rows from before hashing have it.
    setUnlockPassword(QStringLiteral("old pw"));
    {
        TF_lock_sub dlg;
        dlg.show();
        EXPECT_EQ(dlg.L_PASSWORD_STATE->text(), TF_lock_sub::PasswordSetText());
        expectNoHashShown(dlg);
        EXPECT_TRUE(dlg.DBE_PASSWORD->text().isEmpty());  // the plain value is not shown either
        // Nothing was typed or clicked, yet the save must replace the plain value with its hash.
        // The password itself keeps working, as the verification below shows.
        EXPECT_TRUE(dlg.A_COMMITExecute());
    }
    const QString stored = lockValue("UNLOCK_PASSWORD").toString();
    EXPECT_TRUE(os::IsPasswordHash(stored));
    EXPECT_TRUE(os::VerifyPassword(QStringLiteral("old pw"), stored));
    {
        TF_lock_sub dlg;
        dlg.show();
        // Fatal, because click() on a disabled button does nothing and the checks after it would
        // fail for a misleading reason.
        ASSERT_TRUE(dlg.B_PASSWORD_CLEAR->isEnabled());
        dlg.B_PASSWORD_CLEAR->click();
        EXPECT_EQ(dlg.L_PASSWORD_STATE->text(), TF_lock_sub::PasswordUnsetText());
        EXPECT_TRUE(dlg.A_COMMITExecute());
    }
    // Removal stores NULL and not an empty text, which is why validity is tested. The lookup copy
    // reports the same state as an empty string.
    EXPECT_FALSE(lockValue("UNLOCK_PASSWORD").isValid());
    EXPECT_TRUE(TF_lock_password::StoredPassword().isEmpty());
}

TEST_F(PasswordsTest, FeatureSwitchIsPostedAtOnceAndKeepsTheOperationFlags)
{
    TF_lock_sub dlg;
    dlg.show();
    dlg.CB_USE_FLG->click();  // off
    // Browse state means that the click has already posted the row, while the change count shows
    // it still waiting to be applied to the database. A cancel can therefore still take it back.
    EXPECT_EQ(dm.CDS_LOCK->State(), ds::DataSetState::Browse);
    EXPECT_EQ(dm.CDS_LOCK->FieldByName("USE_FLG").AsInteger(), 0);
    EXPECT_GT(dm.CDS_LOCK->ChangeCount(), 0);
    EXPECT_EQ(lockValue("USE_FLG").toString(), "1");  // not in the database before the save
    EXPECT_FALSE(dlg.DBE_PASSWORD->isEnabled());
    EXPECT_FALSE(dlg.DBCB_DELETE_FLG->isEnabled());
    EXPECT_FALSE(dlg.DBCB_PRINT_FLG->isEnabled());
    EXPECT_TRUE(dlg.DBCB_DELETE_FLG->isChecked());  // disabling keeps the values
    dlg.CB_USE_FLG->click();  // on again
    EXPECT_EQ(dm.CDS_LOCK->FieldByName("USE_FLG").AsInteger(), 1);
    EXPECT_TRUE(dlg.DBCB_DELETE_FLG->isEnabled());
    EXPECT_TRUE(dlg.DBCB_DELETE_FLG->isChecked());
    // Saves while the boxes are disabled. The delete flag must reach the row as 1 all the same, so
    // that switching the feature on later brings the old choices back.
    dlg.CB_USE_FLG->click();  // off, then save
    EXPECT_TRUE(dlg.A_COMMITExecute());
    EXPECT_EQ(lockValue("USE_FLG").toString(), "0");
    EXPECT_EQ(lockValue("DELETE_FLG").toString(), "1");

    // A second dialog loads the saved row, which shows that the boxes are disabled on opening and
    // not only by a click on the switch.
    TF_lock_sub again;
    again.show();
    EXPECT_FALSE(again.CB_USE_FLG->isChecked());
    EXPECT_FALSE(again.DBCB_DELETE_FLG->isEnabled());
    EXPECT_TRUE(again.DBCB_DELETE_FLG->isChecked());
}

TEST_F(PasswordsTest, CancelAsksBeforeDiscardingAPostedSwitch)
{
    TF_lock_sub dlg;
    dlg.show();
    dlg.CB_USE_FLG->click();
    // The answer must be queued before the key is sent, because the question comes up and is
    // answered inside the keyClick call.
    answers = {MessageBox::Result::No};
    dlg.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
    // F12 is sent to an ordinary check box to show that the cancel key works wherever the focus
    // is. The window has to be active for that, hence the wait above.
    QTest::keyClick(dlg.DBCB_COPY_FLG, Qt::Key_F12);
    // Fatal, since the checks below read the last recorded request and need one to exist.
    ASSERT_EQ(shown, QStringList{kCancelQuestion});
    EXPECT_TRUE(requests.back().icon == MessageBox::Icon::Warning);
    EXPECT_TRUE(requests.back().buttons == MessageBox::Buttons::YesNo);
    EXPECT_TRUE(requests.back().defaultButton == MessageBox::Result::No);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.CLOSE_FLG);

    answers = {MessageBox::Result::Yes};
    dlg.A_CANCEL->trigger();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_FALSE(dlg.CLOSE_FLG);
    // The switch was posted in the dataset as 0, but the row still holds 1: discarding also covers
    // changes that are already posted.
    EXPECT_EQ(lockValue("USE_FLG").toString(), "1");
}

TEST_F(PasswordsTest, CloseBoxOffersToSaveTypedPassword)
{
    struct Case {
        const char *name;
        MessageBox::Result answer;
        bool staysOpen;
        bool saved;
    };
    // The saving case has to come last. Once "typed" is stored, the earlier cases could no longer
    // show that their answer saved nothing.
    const Case cases[] = {{"cancel", MessageBox::Result::Cancel, true, false},
                          {"no", MessageBox::Result::No, false, false},
                          {"yes", MessageBox::Result::Yes, false, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        TF_lock_sub dlg;
        dlg.show();
        dlg.DBE_PASSWORD->setText(QStringLiteral("typed"));  // a typed password alone counts as a change
        answers = {c.answer};
        dlg.close();
        EXPECT_EQ(shown, QStringList{kSaveQuestion});
        EXPECT_TRUE(requests.back().buttons == MessageBox::Buttons::YesNoCancel);
        EXPECT_EQ(dlg.isVisible(), c.staysOpen);
        // As long as nothing was saved the column is NULL, which becomes an empty string here and
        // must not verify.
        EXPECT_EQ(os::VerifyPassword(QStringLiteral("typed"), lockValue("UNLOCK_PASSWORD").toString()), c.saved);
        // After the answer "cancel" the dialog is still open with its dataset. It is discarded
        // here so that the dataset is closed for the check below and for the next pass.
        if (c.staysOpen) {
            answers = {MessageBox::Result::Yes};
            dlg.A_CANCEL->trigger();
            EXPECT_FALSE(dlg.isVisible());
        }
        EXPECT_FALSE(dm.CDS_LOCK->Active());
    }
}

TEST_F(PasswordsTest, ChangeByAnotherWorkstationMakesTheSaveConflict)
{
    TF_lock_sub dlg;
    dlg.show();
    dlg.DBCB_PRINT_FLG->click();
    dlg.DBE_PASSWORD->setText(QStringLiteral("mine"));

    // A second connection to the same database file plays the other workstation. Its commit falls
    // between the dialog's loading of the row and its save.
    fb::Connection other;
    other.connect(testdb::embedded(db->data));
    // Changes a column that the dialog did not touch: COPY_FLG here, the print flag and the
    // password there. The save must still be refused, so a conflict does not need both sides to
    // edit the same column.
    change(other, QStringLiteral("UPDATE T_LOCK SET COPY_FLG = 1"));
    other.disconnect();

    EXPECT_FALSE(dlg.A_COMMITExecute());
    EXPECT_EQ(shown, QStringList{kConflict});
    EXPECT_TRUE(requests.back().icon == MessageBox::Icon::Error);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.CLOSE_FLG);
    EXPECT_TRUE(dlg.DBCB_PRINT_FLG->isChecked());  // the edits stay in the dialog
    // The label says that a password is set although the column is still NULL, because the typed
    // one is kept as a pending edit.
    EXPECT_EQ(dlg.L_PASSWORD_STATE->text(), TF_lock_sub::PasswordSetText());
    expectNoHashShown(dlg);
    // The other workstation's change stands; nothing of ours was written.
    EXPECT_EQ(lockValue("COPY_FLG").toString(), "1");
    // The refusal covers the whole save: neither the flag nor the password got through, so the row
    // is not left half updated.
    EXPECT_EQ(lockValue("PRINT_FLG").toString(), "0");
    EXPECT_FALSE(lockValue("UNLOCK_PASSWORD").isValid());
}

}  // namespace
