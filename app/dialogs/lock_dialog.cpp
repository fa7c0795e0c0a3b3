/*
 * Edits one settings row through a shared dataset while keeping a newly typed password outside it
 * until saving. Showing the dialog reopens the dataset, and the row's signals lead to
 * updateControls, which derives the state of the controls from it. Changes collect in the dataset,
 * and save writes them to the database and reloads the lookup copy. Saving, cancelling and closing
 * the window all end in finish, which closes the dataset before the dialog; CLOSE_FLG tells
 * closeEvent whether it may still have to ask.
 */
#include "app/dialogs/lock_dialog.h"

#include "ui_lock_dialog.h"

#include "app/common/dialog_keys.h"
#include "app/common/main_helpers.h"
#include "app/frame/main_frame.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field_binding.h"
#include "platform/os/password_hash.h"
#include "platform/ui/message_box.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>

#include <stdexcept>

namespace {

const QString kUseFlg = QStringLiteral("USE_FLG");
const QString kUnlockPassword = QStringLiteral("UNLOCK_PASSWORD");

const QString kConflict = QStringLiteral(
    "登録が競合しました。\r\n\r\n編集中に他のユーザによりこのデータが変更または削除された可能性があります。\r\n"
    "編集を中止して再度開き直してください。");
const QString kCancelQuestion = QStringLiteral("中止してよろしいですか？\r\n\r\n※現在編集中の内容は破棄されます。");
const QString kSaveQuestion = QStringLiteral("変更を保存しますか？");

bool editing(const ds::ClientDataSet *d)
{
    return d && d->Editing();
}

// Edit is called from Browse only, so a row already being edited or appended keeps its state and
// the values entered so far.
void putInEdit(ds::ClientDataSet *d)
{
    if (d->State() == ds::DataSetState::Browse)
        d->Edit();
}

}  // namespace

QString TF_lock_sub::PasswordSetText()
{
    return QStringLiteral("（設定済み）");
}

QString TF_lock_sub::PasswordUnsetText()
{
    return QStringLiteral("（未設定）");
}

// Copies the form's widget pointers into the public members and makes the connections. The dataset
// is only looked up here; opening it is left to showEvent, so the controls have no row to show
// until then.
TF_lock_sub::TF_lock_sub(QWidget *owner)
    : QDialog(owner), ui_(std::make_unique<Ui::LockSubForm>())
{
    ui_->setupUi(this);
    CB_USE_FLG = ui_->CB_USE_FLG;
    DBE_PASSWORD = ui_->DBE_PASSWORD;
    L_PASSWORD_STATE = ui_->L_PASSWORD_STATE;
    B_PASSWORD_CLEAR = ui_->B_PASSWORD_CLEAR;
    DBCB_COPY_FLG = ui_->DBCB_COPY_FLG;
    DBCB_LOAD_FLG = ui_->DBCB_LOAD_FLG;
    DBCB_DELETE_FLG = ui_->DBCB_DELETE_FLG;
    DBCB_JYOKYO_FLG = ui_->DBCB_JYOKYO_FLG;
    DBCB_EXCEL_FLG = ui_->DBCB_EXCEL_FLG;
    DBCB_UCHIWAKE_READ_FLG = ui_->DBCB_UCHIWAKE_READ_FLG;
    DBCB_EXPORT_FLG = ui_->DBCB_EXPORT_FLG;
    DBCB_PDF_FLG = ui_->DBCB_PDF_FLG;
    DBCB_PRINT_FLG = ui_->DBCB_PRINT_FLG;
    B_COMMIT = ui_->B_COMMIT;
    B_CANCEL = ui_->B_CANCEL;

    // The typed password never goes into completion or history.
    DBE_PASSWORD->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    MainHelpers::SetImeMode(DBE_PASSWORD, imClose);

    const MainHelpers::RecordActions actions = MainHelpers::AddRecordActions(this);
    A_COMMIT = actions.A_COMMIT;
    A_CANCEL = actions.A_CANCEL;
    connect(A_COMMIT, &QAction::triggered, this, [this] { A_COMMITExecute(); });
    connect(A_CANCEL, &QAction::triggered, this, &TF_lock_sub::A_CANCELExecute);
    B_COMMIT->setDefault(true);  // Enter on the last field stores the settings
    // The buttons trigger the actions instead of calling the methods, so a click and the shortcut
    // key take the same path.
    connect(B_COMMIT, &QPushButton::clicked, A_COMMIT, &QAction::trigger);
    connect(B_CANCEL, &QPushButton::clicked, A_CANCEL, &QAction::trigger);
    // Uses clicked, not toggled: updateControls sets this box from the row with setChecked, and
    // that must not be taken for a user's choice and written back.
    connect(CB_USE_FLG, &QCheckBox::clicked, this, &TF_lock_sub::CB_USE_FLGClick);
    connect(B_PASSWORD_CLEAR, &QPushButton::clicked, this, &TF_lock_sub::B_PASSWORD_CLEARClick);
    // Typing changes whether there is something to delete, so the button state is worked out again
    // with each change of the text.
    connect(DBE_PASSWORD, &QLineEdit::textChanged, this, &TF_lock_sub::updateControls);

    switched_ = {DBE_PASSWORD,   B_PASSWORD_CLEAR,       DBCB_COPY_FLG,   DBCB_LOAD_FLG,
                 DBCB_DELETE_FLG, DBCB_JYOKYO_FLG,       DBCB_EXCEL_FLG,  DBCB_UCHIWAKE_READ_FLG,
                 DBCB_EXPORT_FLG, DBCB_PDF_FLG,          DBCB_PRINT_FLG};

    cds_ = DM_db_m ? DM_db_m->CDS_LOCK : nullptr;
    if (cds_) {
        const std::pair<QCheckBox *, const char *> flags[] = {
            {DBCB_COPY_FLG, "COPY_FLG"},     {DBCB_LOAD_FLG, "LOAD_FLG"},
            {DBCB_DELETE_FLG, "DELETE_FLG"}, {DBCB_JYOKYO_FLG, "JYOKYO_FLG"},
            {DBCB_EXCEL_FLG, "EXCEL_FLG"},   {DBCB_UCHIWAKE_READ_FLG, "UCHIWAKE_READ_FLG"},
            {DBCB_EXPORT_FLG, "EXPORT_FLG"}, {DBCB_PDF_FLG, "PDF_FLG"},
            {DBCB_PRINT_FLG, "PRINT_FLG"}};
        // The nine operation flags are bound directly, a checked box storing 1 and an unchecked
        // one 0. CB_USE_FLG is left out because its click handler posts the row itself.
        for (const auto &[box, field] : flags) {
            auto *binding = new ds::FieldBinding(*cds_, QString::fromLatin1(field), box);
            binding->setCheckValues(1, 0);
        }
        // Three signals cover a changed value, a changed set of rows and a changed edit state.
        // updateControls writes nothing to the dataset, so it does not set off another round.
        connect(cds_, &ds::ClientDataSet::fieldChanged, this, [this](ds::Field *) { updateControls(); });
        connect(cds_, &ds::ClientDataSet::dataSetChanged, this, &TF_lock_sub::updateControls);
        connect(cds_, &ds::ClientDataSet::stateChanged, this, &TF_lock_sub::updateControls);
    }

    MainHelpers::ApplyHintSwitch(this);
    MainHelpers::InstallFieldBehaviours(this);
    MainHelpers::InstallDialogKeys(this);
}

// Stops the shared dataset from calling into a dialog that is being destroyed. The destructor has
// to be defined where Ui::LockSubForm is complete, since ui_ deletes it.
TF_lock_sub::~TF_lock_sub()
{
    if (cds_)
        disconnect(cds_, nullptr, this, nullptr);
}

// The dialog lives on the stack for the length of exec, so nothing of it remains after the return.
// A save made through the question in closeEvent also yields true.
bool TF_lock_sub::Run(TMainFrame &owner)
{
    TF_lock_sub dialog(&owner);
    return dialog.exec() == QDialog::Accepted;
}

// Begins a new session: the typed password is emptied and the row read again. An exception while
// opening is reported, and the dialog still appears with its controls set from whatever state the
// dataset is in.
void TF_lock_sub::showEvent(QShowEvent *event)
{
    CLOSE_FLG = true;
    DBE_PASSWORD->clear();
    if (cds_) {
        try {
            cds_->Close();
            cds_->Open(DM_db_m->SQLC_DB);
            if (cds_->IsEmpty()) {
                // The row is missing (a damaged database): start it with the
                // feature off and every operation allowed, written on save.
                cds_->Append();
                // The password field is skipped because any non-empty value counts as a set
                // password; a 0 written there could be taken for one.
                for (ds::Field *f : cds_->Fields())
                    if (f->FieldName() != kUnlockPassword)
                        f->SetAsInteger(0);
                cds_->Post();
            }
        } catch (const std::exception &e) {
            MessageBox::error(QString::fromUtf8(e.what()), this);
        }
    }
    updateControls();
    QDialog::showEvent(event);
}

// Gives an empty text when there is no row to read, so callers treat "no row" and "no password"
// alike.
QString TF_lock_sub::storedPassword() const
{
    if (!cds_ || !cds_->Active() || (cds_->IsEmpty() && !editing(cds_)))
        return QString();
    return cds_->FieldByName(kUnlockPassword).AsString();
}

// Rebuilds the state of the controls from the row, so it can be called at any time and after a
// failure puts the switch back to the value the row holds.
void TF_lock_sub::updateControls()
{
    const bool active = cds_ && cds_->Active() && (!cds_->IsEmpty() || editing(cds_));
    const bool on = active && cds_->FieldByName(kUseFlg).AsInteger() == 1;
    CB_USE_FLG->setChecked(on);
    CB_USE_FLG->setEnabled(active);
    for (QWidget *w : switched_)
        w->setEnabled(on);
    const bool set = !storedPassword().isEmpty();
    L_PASSWORD_STATE->setText(set ? PasswordSetText() : PasswordUnsetText());
    DBE_PASSWORD->setPlaceholderText(set ? QStringLiteral("変更するときだけ入力") : QString());
    // Must follow the loop above, which enables this button together with the others. With the
    // feature on, nothing stored and "abc" typed it stays enabled; with nothing typed either it is
    // disabled; with the feature off it is disabled even if a password is stored.
    B_PASSWORD_CLEAR->setEnabled(on && (set || !DBE_PASSWORD->text().isEmpty()));
    MainHelpers::RefreshFieldColor(DBE_PASSWORD);
}

// Post takes the whole row, so flags changed but not yet posted go along with the switch. If it
// throws, the closing updateControls shows what the row really holds.
void TF_lock_sub::CB_USE_FLGClick(bool checked)
{
    if (!cds_ || !cds_->Active())
        return;
    try {
        putInEdit(cds_);
        cds_->FieldByName(kUseFlg).SetAsInteger(checked ? 1 : 0);
        cds_->Post();
    } catch (const std::exception &e) {
        MessageBox::error(QString::fromUtf8(e.what()), this);
    }
    updateControls();
}

// Removes both the text being typed and the stored value. The stored one is cleared in the dataset
// only, so cancelling the dialog brings it back.
void TF_lock_sub::B_PASSWORD_CLEARClick()
{
    DBE_PASSWORD->clear();
    if (!cds_ || !cds_->Active())
        return;
    if (!storedPassword().isEmpty()) {
        try {
            putInEdit(cds_);
            cds_->FieldByName(kUnlockPassword).Clear();
            cds_->Post();
        } catch (const std::exception &e) {
            MessageBox::error(QString::fromUtf8(e.what()), this);
        }
    }
    updateControls();
}

// Looks in three places where unsaved input can be: the password field, a row still being edited,
// and posted changes not yet written.
bool TF_lock_sub::hasChanges() const
{
    return !DBE_PASSWORD->text().isEmpty() || (cds_ && cds_->Active() && (editing(cds_) || cds_->ChangeCount() > 0));
}

// A newly typed password replaces the stored one as its hash; a stored value
// still in the clear becomes a hash of itself.
void TF_lock_sub::storePassword()
{
    const QString typed = DBE_PASSWORD->text();
    const QString stored = storedPassword();
    // An empty hash means there is nothing to write. Typed text wins over the stored value; with
    // nothing typed, a stored hash is left alone, because hashing it again would make the real
    // password stop matching.
    QString hash;
    if (!typed.isEmpty())
        hash = os::HashPassword(typed);
    else if (!stored.isEmpty() && !os::IsPasswordHash(stored))
        hash = os::HashPassword(stored);
    if (hash.isEmpty())
        return;
    putInEdit(cds_);
    cds_->FieldByName(kUnlockPassword).SetAsString(hash);
    // The row now carries the hash. After a failed save the next attempt finds an empty field and
    // a value already hashed, and sends the same row again.
    DBE_PASSWORD->clear();
}

// The order matters: waiting editor input goes into the row, then the password hash, then the row
// is posted, and only posted changes are applied. Leaving out a step would save without its part.
bool TF_lock_sub::save()
{
    if (!cds_ || !cds_->Active())
        return false;
    bool ok = false;
    try {
        ds::FieldBinding::CommitPending(*cds_);
        storePassword();
        if (editing(cds_))
            cds_->Post();
        ok = DM_db_m->RunRoutine(
            7,
            [this](fb::Connection &c) { TDM_db_m::ApplyOrThrow(*cds_, c); }, [this] { cds_->MergeChangeLog(); });
    } catch (const std::exception &) {
        // An exception ends in the same failure message as a refused write; the busy flag is
        // lowered so that it does not carry over from an earlier attempt.
        ok = false;
        DM_db_m->LastRowBusy = false;
    }
    updateControls();
    if (!ok) {
        // Held by another workstation's save: nothing was changed, the
        // settings stay as chosen for another try.
        MessageBox::error(DM_db_m->FailureText(kConflict, QStringLiteral("ロック設定"), QStringLiteral("登録")), this);
        return false;
    }
    // Readers of the lookup module have their own copy of the settings, which is reloaded here. A
    // failure is reported but does not change the result, since the row is already saved.
    if (DM_db_lookup && DM_db_lookup->CDS_T_LOCK) {
        ds::ClientDataSet *lookup = DM_db_lookup->CDS_T_LOCK;
        try {
            if (lookup->Active())
                lookup->Refresh();
            else
                lookup->Open(DM_db_m->SQLC_DB);
        } catch (const std::exception &e) {
            MessageBox::error(QString::fromUtf8(e.what()), this);
        }
    }
    return true;
}

// The connection is checked before anything is touched, and a failed save returns with the dialog
// open and CLOSE_FLG still set, so closing the window goes on asking about the edits.
bool TF_lock_sub::A_COMMITExecute()
{
    if (!DM_db_m || !DM_db_m->DB_CONNECT_CHK())
        return false;
    if (!save())
        return false;
    CLOSE_FLG = false;
    finish(QDialog::Accepted);
    return true;
}

void TF_lock_sub::A_CANCELExecute()
{
    if (hasChanges()) {
        MessageBox::Request req;
        req.icon = MessageBox::Icon::Warning;
        req.buttons = MessageBox::Buttons::YesNo;
        // No is the default, so a hasty Enter keeps the edits.
        req.defaultButton = MessageBox::Result::No;
        req.text = kCancelQuestion;
        if (MessageBox::show(req, this) != MessageBox::Result::Yes)
            return;
    }
    discard();
    CLOSE_FLG = false;
    finish(QDialog::Rejected);
}

// The typed password is cleared even without an open dataset. Then the row under edit is cancelled
// before the posted changes are undone.
void TF_lock_sub::discard()
{
    DBE_PASSWORD->clear();
    if (!cds_ || !cds_->Active())
        return;
    if (editing(cds_))
        cds_->Cancel();
    cds_->CancelUpdates();
}

// The dataset must not be read after this call. Pending changes have to be saved or discarded
// beforehand.
void TF_lock_sub::finish(int result)
{
    if (cds_)
        cds_->Close();
    done(result);
}

void TF_lock_sub::closeEvent(QCloseEvent *event)
{
    bool saved = false;
    if (CLOSE_FLG && hasChanges()) {
        MessageBox::Request req;
        req.icon = MessageBox::Icon::Question;
        req.buttons = MessageBox::Buttons::YesNoCancel;
        req.defaultButton = MessageBox::Result::Yes;
        req.text = kSaveQuestion;
        switch (MessageBox::show(req, this)) {
        case MessageBox::Result::Yes:
            // Closes also after a failed save, whose message has been shown.
            if (DM_db_m && DM_db_m->DB_CONNECT_CHK())
                saved = save();
            break;
        case MessageBox::Result::No:
            discard();
            break;
        // Cancel, or any other answer, keeps the dialog and its edits as they are.
        default:
            event->ignore();
            return;
        }
    }
    CLOSE_FLG = false;
    // Drops whatever a failed or skipped save left behind, so the dataset is closed without
    // pending edits. Yes without a connection also gets here, with saved still false and the
    // result Rejected.
    discard();
    finish(saved ? QDialog::Accepted : QDialog::Rejected);
    event->accept();
}

void TF_lock_sub::keyPressEvent(QKeyEvent *event)
{
    // Esc closes like the window's close box, with its question.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // The default handling in QDialog would call reject, which passes by closeEvent and would
        // leave out both the question and the closing of the dataset.
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}
