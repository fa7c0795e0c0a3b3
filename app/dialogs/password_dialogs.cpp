/*
 * Asks for a password in a modal dialog and reports through a flag whether the right one was
 * given. The shared base builds the controls from a Spec, and each derived dialog supplies its
 * texts, its settings key and a function that fetches the stored password from a lookup dataset.
 * OK compares the two; on a match it lets the derived class set its flag, saves the visibility
 * choice and closes. The static Run functions create a fresh dialog for each question and return
 * that flag, not the result of exec().
 */
#include "app/dialogs/password_dialogs.h"

#include "app/common/dialog_keys.h"
#include "app/common/main_helpers.h"
#include "app/frame/main_frame.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "platform/dataset/dataset.h"
#include "platform/os/password_hash.h"
#include "platform/os/registry.h"
#include "platform/ui/message_box.h"

#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kVisible = QStringLiteral("VISIBLE");
const QString kWrongPassword = QStringLiteral("パスワードが違います！");

QLineEdit *newPasswordEdit(QWidget *parent, const QString &name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    // No completion or history may keep the typed text.
    edit->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    MainHelpers::SetImeMode(edit, imClose);
    return edit;
}

// The stored "show in clear" choice of `key`; false when it cannot be read.
bool readVisible(const QString &key)
{
    os::Registry reg;
    if (!reg.OpenKey(key, false))
        return false;
    // Only the exact text "True" counts as visible; a missing value takes the default "False", so
    // the field starts masked.
    return reg.ReadStr(kVisible, QStringLiteral("False")) == QLatin1String("True");
}

// Counterpart of readVisible and bound to the same two spellings. A key that cannot be opened is
// passed over silently, so the choice is lost but the caller carries on.
void writeVisible(const QString &key, bool visible)
{
    os::Registry reg;
    if (!reg.OpenKey(key, true))
        return;
    reg.WriteString(kVisible, visible ? QStringLiteral("True") : QStringLiteral("False"));
    reg.CloseKey();
}

// Text of `field` in the first row of `d`. A null, closed or empty dataset gives an empty string,
// so callers need no checks of their own. The call moves the dataset's cursor to the first row and
// leaves it there.
QString lookupText(ds::ClientDataSet *d, const QString &field)
{
    if (!d || !d->Active() || d->IsEmpty())
        return QString();
    d->First();
    return d->FieldByName(field).AsString();
}

// OK, "キャンセル" in a row at the bottom right.
}  // namespace

// ---------------------------------------------------------------- the prompt

TPasswordPrompt::TPasswordPrompt(QWidget *owner, const Spec &spec)
    : QDialog(owner), spec_(spec)
{
    setObjectName(spec.formName);
    setWindowTitle(spec.title);

    caption_ = new QLabel(spec.caption, this);
    caption_->setObjectName(spec.captionName);
    if (spec.captionPanel) {
        caption_->setAlignment(Qt::AlignCenter);
        caption_->setMinimumHeight(28);
        MainHelpers::PaintCaptionPanel(caption_);
    }
    edit_ = newPasswordEdit(this, spec.editName);
    if (!spec.editHint.isEmpty())
        edit_->setToolTip(spec.editHint);
    if (!spec.captionPanel)
        caption_->setBuddy(edit_);
    CB_VISIBLE = new QCheckBox(QStringLiteral("表示(&V)"), this);
    CB_VISIBLE->setObjectName(QStringLiteral("CB_VISIBLE"));
    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setObjectName(spec.okName);
    ok_->setDefault(true);
    B_CANCEL = MainHelpers::DialogButton(this, QStringLiteral("キャンセル"), "B_CANCEL");
    B_CANCEL->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(caption_);
    layout->addWidget(edit_);
    layout->addWidget(CB_VISIBLE);
    layout->addLayout(MainHelpers::ButtonRow({ok_, B_CANCEL}));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    edit_->setMinimumWidth(240);

    connect(ok_, &QPushButton::clicked, this, &TPasswordPrompt::okClick);
    connect(B_CANCEL, &QPushButton::clicked, this, &QDialog::reject);
    connect(CB_VISIBLE, &QCheckBox::toggled, this,
            [this](bool on) { edit_->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });

    MainHelpers::ApplyHintSwitch(this);
    MainHelpers::InstallFieldBehaviours(this);
    MainHelpers::InstallDialogKeys(this, MainHelpers::EnterKey::DefaultButton);

    CB_VISIBLE->setChecked(readVisible(spec.registryKey));
    // toggled fires only when the state changes. With a stored "False" the box is already
    // unchecked and the handler above does not run, so the echo mode is set here for both cases.
    edit_->setEchoMode(CB_VISIBLE->isChecked() ? QLineEdit::Normal : QLineEdit::Password);
    edit_->setFocus();
}

TPasswordPrompt::~TPasswordPrompt() = default;

// The stored password is fetched anew at each press of OK, so the comparison uses the lookup row
// as it stands then, not as it was when the dialog opened. A Spec without a fetch function
// compares against an empty string.
void TPasswordPrompt::okClick()
{
    if (!os::VerifyPassword(edit_->text(), spec_.storedPassword ? spec_.storedPassword() : QString())) {
        MessageBox::error(kWrongPassword, this);
        edit_->setFocus();
        // With the refused text selected, the next key typed replaces it.
        edit_->selectAll();
        return;
    }
    // The flag is set before accept() ends the modal loop, so Run finds it ready when exec()
    // returns.
    confirmed();
    writeVisible(spec_.registryKey, CB_VISIBLE->isChecked());
    accept();
}

// ---------------------------------------------------------------- TF_password

QString TF_password::RegistryKey()
{
    return QStringLiteral("\\F_password");
}

QString TF_password::StoredPassword()
{
    return lookupText(DM_db_lookup ? DM_db_lookup->CDS_T_KAISYA : nullptr, QStringLiteral("L_PASSWORD"));
}

// RegistryKey and StoredPassword are static, so they can be used here while the base is still
// being built.
TF_password::TF_password(QWidget *owner)
    : TPasswordPrompt(owner, {QStringLiteral("F_password"), QStringLiteral("パスワードの入力"),
                              QStringLiteral("パスワード"), QStringLiteral("P_CAPTION"), true,
                              QStringLiteral("E_password"), QStringLiteral("起動パスワードを入力します。"),
                              QStringLiteral("B_OK"), RegistryKey(), &TF_password::StoredPassword})
{
    // Second names for the base's widgets, not new ones; the dialog owns them as child widgets.
    // They have to be set in the body, because the null initialisers of these members run after
    // the base constructor.
    P_CAPTION = caption_;
    E_password = edit_;
    B_OK = ok_;
}

bool TF_password::Run(TMainFrame &owner)
{
    TF_password dialog(&owner);
    dialog.exec();
    // Cancel, Esc and the close box do not reach confirmed(), so PASS_OK keeps its initial false
    // for them.
    return dialog.PASS_OK;
}

// ---------------------------------------------------------------- TF_lock_password

QString TF_lock_password::RegistryKey()
{
    return QStringLiteral("\\F_lock_password");
}

QString TF_lock_password::StoredPassword()
{
    return lookupText(DM_db_lookup ? DM_db_lookup->CDS_T_LOCK : nullptr, QStringLiteral("UNLOCK_PASSWORD"));
}

TF_lock_password::TF_lock_password(QWidget *owner)
    : TPasswordPrompt(owner, {QStringLiteral("F_lock_password"), QStringLiteral("ロック解除"),
                              QStringLiteral("ロック解除のパスワード"), QStringLiteral("L_CAPTION"), false,
                              QStringLiteral("E_PASSWORD"), QString(), QStringLiteral("B_CLOSE"),
                              RegistryKey(), &TF_lock_password::StoredPassword})
{
    L_CAPTION = caption_;
    E_PASSWORD = edit_;
    B_CLOSE = ok_;
}

bool TF_lock_password::Run(QWidget *owner)
{
    TF_lock_password dialog(owner);
    dialog.exec();
    return dialog.OK_FLG;
}

// The cast needs the complete TMainFrame type, which the header only declares; callers with a
// QWidget pointer do not depend on it.
bool TF_lock_password::Run(TMainFrame &owner)
{
    return Run(static_cast<QWidget *>(&owner));
}

// Clears the flag at each showing, so a dialog object shown a second time does not carry over an
// earlier success.
void TF_lock_password::showEvent(QShowEvent *event)
{
    OK_FLG = false;
    QDialog::showEvent(event);
}
