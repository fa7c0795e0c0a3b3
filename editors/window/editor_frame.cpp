/*
 * Runs the life of an editor window around the document behind edoc_: opening, saving, auto-save,
 * undo, locking and closing. The first show opens the document, the first activation hides the
 * owner and may start a delayed step with questions. A_SAVE stores and stays, while A_COMMIT
 * stores and closes. A close is decided in FormCloseQuery, where CLOSE_FLG says whether there is
 * still something to ask or store; commit and cancel clear it before they call close(). Windows of
 * a kind add their part through hooks such as BeforeOpen, Error_Chk and LinesChanged.
 */
#include "editors/window/editor_frame.h"

#include "data/routines/reservation.h"

#include "app/common/main_helpers.h"
#include "app/dialogs/password_dialogs.h"
#include "app/grid/multi_title_grid.h"
#include "app/frame/main_frame.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field_binding.h"
#include "platform/os/registry.h"
#include "platform/prompt/wait_cursor.h"
#include "platform/ui/message_box.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QStatusBar>
#include <QThread>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

namespace window {

const QString TEditorFrame::ChangeQuestionText = QStringLiteral("変更を保存しますか？");
const QString TEditorFrame::CancelQuestionText =
    QStringLiteral("中止してよろしいですか？\r\n\r\n※現在編集中の内容は破棄されます。");
const QString TEditorFrame::ExportQuestionText =
    QStringLiteral("入力した内容をテキストファイルにエクスポートしますか？");
const QString TEditorFrame::TaxRateWarningText =
    QStringLiteral("消費税率が現在の税率と異なります。\r\n確認してください。");
const QString TEditorFrame::ConnectedText = QStringLiteral("サーバと正常に接続しています。");
QString TEditorFrame::ReOpenQuestionFor(const QString &document)
{
    return QStringLiteral("変更を保存する前の") + document + QStringLiteral("データを復元します。\r\n※") + document +
           QStringLiteral("を開いたときの状態に戻します。\r\n\r\nよろしいですか？");
}
const QString TEditorFrame::ReOpenDoneText = QStringLiteral("データを復元しました。");

QString TEditorFrame::AutoSaveQuestionText(int seconds)
{
    return QStringLiteral("自動保存を行いますか？\r\n\r\n自動保存の間隔　") + QLocale(QLocale::Japanese).toString(seconds) +
           QStringLiteral(" 秒");
}

// The offscreen platform counts as active, because activation cannot be relied on there; otherwise
// saves, undo and the auto-save timer would do nothing.
bool WorkingIn(const QWidget *w)
{
    return w->isActiveWindow() || QGuiApplication::platformName().contains(QLatin1String("offscreen"));
}

namespace {

// "AUTO_SAVE_INI" of "\Kankyo": empty until the auto-save question was answered.
QString autoSaveIni()
{
    os::Registry reg;
    // A key that cannot be opened reads the same as a question not yet answered.
    if (!reg.OpenKey(QStringLiteral("\\Kankyo"), false))
        return {};
    return reg.ReadStr(QStringLiteral("AUTO_SAVE_INI"), QString());
}

}  // namespace

// Builds the frame's own widgets, actions and timers; the window of a kind puts its content into
// body_. The handlers reach edoc_ only when they run, so it need not be set yet here, but it must
// be by the time FormShow opens the document.
TEditorFrame::TEditorFrame(TDM_db_m &m, const QString &formName, const QString &caption, QWidget *owner)
    : QDialog(owner), m_(m), formName_(formName), windowName_(caption)
{
    setObjectName(formName);
    setWindowTitle(caption);
    // A window of its own with the usual buttons, not a dialog frame.
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // A value a field refuses is said there, and the focus stays in it.
    MainHelpers::InstallRefusalReports();
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    P_KUBUN = new QLabel(this);
    P_KUBUN->setObjectName(QStringLiteral("P_KUBUN"));
    top->addWidget(P_KUBUN);
    L_LOCK = new QLabel(QStringLiteral("【ロック】"), this);
    L_LOCK->setObjectName(QStringLiteral("L_LOCK"));
    L_LOCK->setStyleSheet(QStringLiteral("color: red; font-weight: bold"));
    L_LOCK->hide();
    top->addWidget(L_LOCK);
    top->addStretch();
    layout->addLayout(top);
    body_ = new QVBoxLayout;
    body_->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(body_, 1);

    SB_SHITA = new QStatusBar(this);
    SB_SHITA->setObjectName(QStringLiteral("SB_SHITA"));
    SB_SHITA->setSizeGripEnabled(false);
    for (QLabel *&panel : SB_PANELS) {
        panel = new QLabel(SB_SHITA);
        SB_SHITA->addWidget(panel, 1);
    }
    layout->addWidget(SB_SHITA);

    // Creates an action, stores it in the given member and adds it to the window, so that its
    // shortcut works without a menu or button showing it. The action is returned so that the
    // caller can connect it in the same statement.
    auto action = [this](QAction *&slot, const char *name, const QString &caption) {
        slot = new QAction(caption, this);
        slot->setObjectName(QString::fromLatin1(name));
        addAction(slot);
        return slot;
    };
    connect(action(A_COMMIT_ACTION, "A_COMMIT", QStringLiteral("登録")), &QAction::triggered, this, [this] { A_COMMIT(); });
    connect(action(A_CANCEL_ACTION, "A_CANCEL", QStringLiteral("中止")), &QAction::triggered, this, [this] { A_CANCEL(); });
    connect(action(A_CLOSE_ACTION, "A_CLOSE", QStringLiteral("閉じる")), &QAction::triggered, this, [this] { close(); });
    connect(action(A_SAVE_ACTION, "A_SAVE", QStringLiteral("保存")), &QAction::triggered, this, [this] { A_SAVE(); });
    A_SAVE_ACTION->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    A_SAVE_ACTION->setToolTip(QStringLiteral("保存します。"));
    action(A_UNDO, "A_UNDO", QStringLiteral("元に戻す(&U)"))->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    A_UNDO->setShortcutContext(Qt::WindowShortcut);
    connect(A_UNDO, &QAction::triggered, this, [this] { A_UNDOExecute(); });
    A_UNDO->setToolTip(QStringLiteral("直前の操作を行単位で元に戻します。"));
    connect(action(A_LOCK, "A_LOCK", QStringLiteral("ロック")), &QAction::triggered, this, [this] {
        edoc_->PostAll();
        edoc_->Lock();
    });
    connect(action(A_UNLOCK, "A_UNLOCK", QStringLiteral("解除")), &QAction::triggered, this, [this] {
        edoc_->Unlock([this] { return UnlockPassword ? UnlockPassword(this) : TF_lock_password::Run(this); });
    });
    connect(action(A_RE_OPEN, "A_RE_OPEN", QStringLiteral("起動時のデータに戻す")), &QAction::triggered, this,
            [this] { A_RE_OPENExecute(); });
    A_RE_OPEN->setToolTip(QStringLiteral("起動時のデータに戻します。"));
    // Stays off until A_SAVE has succeeded once; before that there is no stored change to go back
    // from.
    A_RE_OPEN->setEnabled(false);
    connect(action(A_DB_CON_CHK, "A_DB_CON_CHK", QStringLiteral("サーバ接続確認")), &QAction::triggered, this,
            [this] { A_DB_CON_CHKExecute(); });
    action(A_AUTO_SAVE, "A_AUTO_SAVE", QStringLiteral("自動保存"));
    A_AUTO_SAVE->setToolTip(QStringLiteral("自動保存機能を有効にします。"));
    A_AUTO_SAVE->setCheckable(true);
    T_AUTO_SAVE = new QTimer(this);
    // Holds only until FormShow sets the interval of the settings.
    T_AUTO_SAVE->setInterval(10000);
    // The timer follows the check mark, so a click of the user and setAutoSave both start and stop
    // it here.
    connect(A_AUTO_SAVE, &QAction::toggled, this, [this](bool on) {
        SB_PANELS[4]->setText(on ? QStringLiteral("自動保存モード") : QString());
        if (on)
            T_AUTO_SAVE->start();
        else
            T_AUTO_SAVE->stop();
    });
    connect(T_AUTO_SAVE, &QTimer::timeout, this, [this] { T_AUTO_SAVETimer(); });
    T_ON_SHOW = new QTimer(this);
    T_ON_SHOW->setSingleShot(true);
    T_ON_SHOW->setInterval(1000);
    connect(T_ON_SHOW, &QTimer::timeout, this, [this] { T_ON_SHOWTimer(); });
}

TEditorFrame::~TEditorFrame() = default;

// ---------------------------------------------------------------- settings

void TEditorFrame::ReadViewSettings()
{
    os::Registry reg;
    std::optional<int> top, left, width, height;
    if (reg.OpenKey(FormKey(), false)) {
        const os::Registry::Bounds b = reg.ReadBounds();
        top = b.top;
        left = b.left;
        width = b.width;
        height = b.height;
    }
    // The stored size counts only when both values are there and positive; a width of 0 with a
    // height of 600 falls back to the main window's size. The size comes before the position,
    // because setGeometry below takes over the size set here.
    if (width && height && *width > 0 && *height > 0)
        resize(*width, *height);
    else if (F_main)
        resize(F_main->width(), F_main->height());
    // The stored corner is that of the inside (WriteViewSettings), not of
    // the frame: set as such, the window opens where it was closed instead
    // of a title bar lower each time.
    if (top && left)
        setGeometry(QRect(QPoint(*left, *top), size()));
}

void TEditorFrame::WriteViewSettings()
{
    os::Registry reg;
    if (!reg.OpenKey(FormKey(), true))
        return;
    // The normal geometry is that of the window when neither maximized nor minimized, so a window
    // closed maximized does not store the size of the screen as its own.
    const QRect bounds = normalGeometry().isValid() ? normalGeometry() : geometry();
    reg.WriteBounds(bounds.top(), bounds.left(), bounds.width(), bounds.height());
    reg.CloseKey();
    reg.Flush();
}

void TEditorFrame::RestoreOwner()
{
    if (STAND_ALONE)
        return;
    // A non-modal editor hid its owner at its first activation.
    if (parentWidget() && !parentWidget()->isVisible() && !modal_)
        parentWidget()->setVisible(true);
    WriteViewSettings();
}

// ---------------------------------------------------------------- opening

std::optional<bool> TEditorFrame::RunModalFrame(QWidget *owner, const QString &openId, bool isNew,
                                                const std::function<QString()> &reserve, const QString &failText,
                                                bool *modalFlag, const std::function<void()> &cleared,
                                                const std::function<bool(const QString &id)> &show)
{
    // An id is reserved only for a new document that came without one. When the reservation is
    // given up the result is empty and neither the modal flag nor `cleared` is touched; otherwise
    // the result is that of `show`.
    QString id = openId;
    if (isNew && id.isEmpty()) {
        const std::optional<QString> reserved = ReserveWithRetry(reserve, failText, owner);
        if (!reserved)
            return std::nullopt;
        id = *reserved;
    }
    if (modalFlag)
        *modalFlag = true;
    // The flag and the global are cleared however the showing ends.
    const auto clear = qScopeGuard([&] {
        if (cleared)
            cleared();
        if (modalFlag)
            *modalFlag = false;
    });
    return show(id);
}

// Keeps the document's flag and the label in step. The flag matters beyond the display: it decides
// whether a cancelled or unsaved close deletes the reserved row, so A_SAVE turns it off once the
// row holds a stored document.
void TEditorFrame::SetKubun(bool isNew)
{
    edoc_->SetNew(isNew);
    P_KUBUN->setText(isNew ? QStringLiteral("新規") : QStringLiteral("修正"));
    P_KUBUN->setStyleSheet(isNew ? QStringLiteral("color: green") : QStringLiteral("color: red"));
}

QString TEditorFrame::KubunCaption() const { return P_KUBUN->text(); }

void TEditorFrame::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The document is opened on the first show only; showing the window again after it was hidden
    // leaves it alone.
    if (!shown_) {
        shown_ = true;
        if (!FormShow()) {
            CLOSE_FLG = false;
            // The close is queued so that the show event ends first. The document did not open, so
            // opened_ is still false and FormCloseQuery lets the window go without a question.
            QTimer::singleShot(0, this, [this] { close(); });
            return;
        }
        // Activation is not reported on every platform; the first one is
        // run once the window is up.
        QTimer::singleShot(0, this, [this] { FormActivate(); });
    }
}

// A stand-alone editor hands its bounds to the hidden main window, which
// passes them on when it starts the program again.
void TEditorFrame::moveEvent(QMoveEvent *event)
{
    QDialog::moveEvent(event);
    if (STAND_ALONE && isActiveWindow() && parentWidget())
        parentWidget()->setGeometry(geometry());
}

void TEditorFrame::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    // Activations before the document is open are ignored; the call queued by showEvent makes up
    // for them.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && opened_ && OPEN_FLG)
        FormActivate();
}

bool TEditorFrame::FormShow()
{
    const TMainSettings &s = settings::Current();
    const int interval = s.AUTO_SAVE_INTERVAL * 1000;
    // The setting is in seconds and the timer in milliseconds: 60 becomes 60000, while zero or
    // less gives 10000.
    T_AUTO_SAVE->setInterval(interval > 0 ? interval : 10000);
    MainHelpers::ApplyHintSwitch(this);
    CLOSE_FLG = true;
    COMMIT_FLG = false;
    BeforeOpen();
    if (!edoc_->Open()) {
        MessageBox::error(edoc_->ErrorText(), this);
        return false;
    }
    // Set only after a successful open. Undo, restore, closing and the check for unsaved work all
    // look at it before they touch the document.
    opened_ = true;
    AfterOpen();
    OBJECT_LOCK();
    // A snapshot that cannot be written is reported, but the document stays open for editing.
    if (!edoc_->WriteSnapshot(MainHelpers::GetAppDataFolderPath()))
        MessageBox::error(edoc_->ErrorText(), this);
    return true;
}

void TEditorFrame::setAutoSave(bool on)
{
    if (A_AUTO_SAVE->isChecked() != on)
        A_AUTO_SAVE->setChecked(on);
}

void TEditorFrame::FormActivate()
{
    // Both showEvent and changeEvent lead here, and whichever comes first does the work. OPEN_FLG
    // is cleared before anything else, because hiding the owner below can bring another
    // activation.
    if (!OPEN_FLG || !opened_)
        return;
    OPEN_FLG = false;
    if (F_main)
        F_main->update();
    // A modal editor stays over its opener, which stays in sight (the
    // project editor under an invoice made from it).
    if (!OpenerModal() && !modal_ && !STAND_ALONE && parentWidget())
        parentWidget()->hide();
    const TMainSettings &s = settings::Current();
    // The delayed step is needed when the auto-save question was never answered, when the setting
    // asks each time, or when a new document's tax rate differs. With the setting on, auto-save
    // starts at once and does not wait for the step.
    bool due = autoSaveIni().isEmpty();
    if (s.AUTO_SAVE_FLG == QStringLiteral("する"))
        setAutoSave(true);
    else if (s.AUTO_SAVE_FLG == QStringLiteral("毎回確認"))
        due = true;
    if (edoc_->IsNew() && edoc_->TaxRateDiffers())
        due = true;
    if (due) {
        HoldForShowStep();
        T_ON_SHOW->start();
    }
}

// Keeps the user from typing until T_ON_SHOWTimer has released the window. The focused field is
// noted only while the window is enabled, so a second hold does not replace it with nothing.
void TEditorFrame::HoldForShowStep()
{
    // Disabling the window takes the keys from its field.
    if (isEnabled())
        onShowFocus_ = focusWidget();
    setEnabled(false);
}

void TEditorFrame::ReleaseShowStep()
{
    // Must come before the focus is given back below, since a field in a disabled window counts as
    // disabled itself and would be passed over.
    setEnabled(true);
    // A pick list closed over the window leaves no window active where no
    // window manager hands the activation back.
    QTimer::singleShot(0, this, [this] {
        QWidget *modal = QApplication::activeModalWidget();
        if (isVisible() && isEnabled() && !QApplication::activeWindow() && (!modal || modal == this))
            activateWindow();
    });
    // (In a window that is not the active one this only marks the field.)
    if (onShowFocus_ && onShowFocus_->isVisible() && onShowFocus_->isEnabled() && !isAncestorOf(focusWidget()))
        onShowFocus_->setFocus(Qt::OtherFocusReason);
    onShowFocus_.clear();
}

void TEditorFrame::T_ON_SHOWTimer()
{
    T_ON_SHOW->stop();
    // Released first, so that the questions below open over a window that is enabled again.
    ReleaseShowStep();
    if (autoSaveIni().isEmpty() && AutoSaveSelect && AutoSaveSelect(this)) {
        os::Registry reg;
        if (reg.OpenKey(QStringLiteral("\\Kankyo"), true)) {
            // Written only when the selection was confirmed; otherwise the value stays empty here,
            // which is what makes the question due.
            reg.WriteString(QStringLiteral("AUTO_SAVE_INI"), QStringLiteral("True"));
            reg.CloseKey();
            reg.Flush();
        }
        update();
    }
    // Read after the selection, so that a setting changed there already counts.
    const TMainSettings &s = settings::Current();
    if (s.AUTO_SAVE_FLG == QStringLiteral("する")) {
        setAutoSave(true);
    } else if (s.AUTO_SAVE_FLG == QStringLiteral("毎回確認")) {
        if (MessageBox::confirm(AutoSaveQuestionText(s.AUTO_SAVE_INTERVAL), MessageBox::Buttons::YesNo,
                                MessageBox::Result::Yes, this) == MessageBox::Result::Yes)
            setAutoSave(true);
        update();
    }
    FirstShowStepOfKind();
    if (edoc_->IsNew() && edoc_->TaxRateDiffers()) {
        MessageBox::warning(TaxRateWarningText, this);
        ShowTaxRate();
    }
}

// ---------------------------------------------------------------- save

bool TEditorFrame::CommitPendingHeader() { return ds::FieldBinding::CommitPending(edoc_->Header()); }

// A save that is running may show dialogs; the wait keeps the events going.
void TEditorFrame::waitForSave()
{
    // Returns at once when no save is running. Otherwise it alternates between handling events and
    // sleeping 10 ms, so the running save's dialogs stay usable without a busy loop.
    while (edoc_->Saving()) {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(10);
    }
}

void TEditorFrame::reportSaveFailure()
{
    // The program's own reason (a Japanese sentence) is part of the message;
    // the engine's text (English, often many lines) stays behind "詳細".
    MessageBox::Request r{MessageBox::Icon::Error, MessageBox::Buttons::Ok, MessageBox::Result::Ok,
                          edoc_->SaveErrorText(), {}, {}};
    const QString why = edoc_->ErrorText();
    // The first character decides: a reason starting with 保 (U+4FDD) joins the message, one
    // starting with an ASCII letter such as L (0x4C) goes to the detail.
    if (!why.isEmpty() && why.front().unicode() >= 0x80)
        r.text += QStringLiteral("\r\n\r\n") + why;
    else
        r.detail = why;
    MessageBox::show(r, this);
    if (MessageBox::confirm(ExportQuestionText, MessageBox::Buttons::YesNo, MessageBox::Result::Yes, this) ==
        MessageBox::Result::Yes)
        A_EXPORT();
}

bool TEditorFrame::HasUnsavedWork() const
{
    // A locked document has nothing of its own to save, so it never counts as unsaved work.
    if (!opened_ || !edoc_->IsOpen() || edoc_->Locked())
        return false;
    return edoc_->Changed() || ds::FieldBinding::HasPending(edoc_->Header());
}

// Returns the path of the copy, or an empty string when none was written. A value the header
// refuses does not stop the copy, since the result of the commit is not looked at.
QString TEditorFrame::WriteRecoveryCopy(const QString &folder)
{
    // Text still being typed in the cover belongs to the copy.
    CommitPendingHeader();
    QString path;
    return WriteRecoveryText(folder, &path) ? path : QString();
}

bool TEditorFrame::A_COMMIT()
{
    waitForSave();
    // Pending text goes in before the checks, so that Error_Chk sees what the user typed last.
    if (!CommitPendingHeader() || !Error_Chk())
        return false;
    if (!edoc_->Commit()) {
        reportSaveFailure();
        return false;
    }
    COMMIT_FLG = true;
    // The document is stored, so the close that follows must neither ask about changes nor drop
    // the row.
    CLOSE_FLG = false;
    close();
    return true;
}

bool TEditorFrame::A_SAVE()
{
    if (!WorkingIn(this))
        return false;
    waitForSave();
    // Text still being typed in the cover belongs to the save; the timer's
    // save leaves it alone.
    if (!autoSaving_ && !CommitPendingHeader())
        return false;
    bool refused = false;
    if (edoc_->Save(&refused)) {
        COMMIT_FLG = true;
        SetKubun(false);
        SB_PANELS[6]->setText(QStringLiteral("保存時刻：　") + QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
        A_RE_OPEN->setEnabled(true);
        autoSaveFailureShown_ = false;
        return true;
    }
    // A refusal is the user's own answer to a question and needs no error message.
    if (!refused && !edoc_->Locked()) {
        // A failing auto-save says so once, not on every tick.
        if (!(autoSaving_ && autoSaveFailureShown_))
            reportSaveFailure();
        // Only a failed auto-save sets the flag. The first failing tick reports and sets it, the
        // next ones stay silent, and a successful save clears it so that a later failure is
        // reported again. A failed save by hand is reported each time.
        autoSaveFailureShown_ = autoSaveFailureShown_ || autoSaving_;
    }
    return false;
}

void TEditorFrame::T_AUTO_SAVETimer()
{
    // Only in the window the user works in, with no dialog over it, no cell
    // being edited, no command or import under way, and changes logged.
    const QWidget *modal = QApplication::activeModalWidget();
    // The timer can also fire while waitForSave handles events; the check for a running save keeps
    // a second one from starting inside it.
    if (!WorkingIn(this) || (modal && modal != this) || edoc_->Saving())
        return;
    if (CellEditing())
        return;
    if (!edoc_->Recording() || edoc_->Importing() || edoc_->Locked() || !edoc_->HasLoggedChanges())
        return;
    SB_PANELS[5]->setText(QStringLiteral("保存中"));
    // Painted at once, because the save below holds up the event loop and a normal update would
    // come too late to be seen.
    repaint();
    // Tells A_SAVE that the timer called it, and is put back however the save ends.
    const QScopedValueRollback<bool> autoSave(autoSaving_, true);
    const auto clear = qScopeGuard([this] { SB_PANELS[5]->clear(); });
    A_SAVE();
}

// ---------------------------------------------------------------- undo, lock

void TEditorFrame::A_UNDOExecute()
{
    if (!WorkingIn(this) || !opened_)
        return;
    // Refreshing the lines can take the focus away, so the field that had it gets it back,
    // provided it belongs to this window.
    QWidget *focused = QApplication::focusWidget();
    WaitCursor wait;
    if (edoc_->Undo()) {
        LinesChanged();
        if (focused && isAncestorOf(focused))
            focused->setFocus();
    }
}

void TEditorFrame::OBJECT_LOCK()
{
    const bool locked = edoc_->Locked();
    L_LOCK->setVisible(locked);
    ShowLocked(locked);
}

void TEditorFrame::LockChanged()
{
    // The flag is only ever turned on here: once the document was stored, unlocking it does not
    // undo that.
    COMMIT_FLG = COMMIT_FLG || edoc_->Committed();
    OBJECT_LOCK();
}

void TEditorFrame::A_RE_OPENExecute()
{
    if (!opened_ || !A_RE_OPEN->isEnabled() || edoc_->Locked())
        return;
    // No is the default answer, because restoring throws away the saves made since the document
    // was opened.
    if (MessageBox::confirm(ReOpenQuestionFor(windowName_), MessageBox::Buttons::YesNo, MessageBox::Result::No, this) !=
        MessageBox::Result::Yes)
        return;
    update();
    WaitCursor wait;
    if (!edoc_->RestoreOpeningState()) {
        MessageBox::error(edoc_->ErrorText(), this);
        return;
    }
    // The lines and then the rest of the window are brought up to date only after a successful
    // restore; a failed one returns above without refreshing anything.
    LinesChanged();
    Reloaded();
    MessageBox::information(ReOpenDoneText, this);
    update();
}

void TEditorFrame::A_DB_CON_CHKExecute()
{
    // The check is switched on for this one call, whatever the flag says, and the guard puts the
    // former value back.
    const QString kept = m_.CONNECT_CHK_FLG;
    m_.CONNECT_CHK_FLG = QStringLiteral("True");
    const auto restore = qScopeGuard([&] { m_.CONNECT_CHK_FLG = kept; });
    if (m_.DB_CONNECT_CHK())
        MessageBox::information(ConnectedText, this);
}

// ---------------------------------------------------------------- cancel, close

bool TEditorFrame::Cancel_Chk()
{
    // A new document asks even when nothing was changed, because cancelling it also deletes its
    // reserved row.
    if (!edoc_->IsNew() && !edoc_->Changed())
        return true;
    return MessageBox::confirm(CancelQuestionText, MessageBox::Buttons::YesNo, MessageBox::Result::No, this) ==
           MessageBox::Result::Yes;
}

void TEditorFrame::DropReservedRow()
{
    // Only a row reserved for this editor and never stored may be deleted. Clearing the new flag
    // afterwards keeps a second call from deleting again.
    if (!opened_ || !edoc_->IsOpen() || !edoc_->IsNew() || edoc_->Committed())
        return;
    if (!edoc_->Cancel())
        MessageBox::error(edoc_->DeleteErrorText(), this);
    else
        edoc_->SetNew(false);  // deleted once
}

void TEditorFrame::CANCEL_SUB()
{
    // Taken before the cancel, so that the outcome is judged by what the document was. A failure
    // is reported only for a new document, whose row should have been deleted.
    const bool wasNew = edoc_->IsNew();
    {
        WaitCursor wait;
        // The lines are disabled while their data is being dropped, and enabled again whether or
        // not that worked.
        SetLinesEnabled(false);
        if (!edoc_->Cancel() && wasNew)
            MessageBox::error(edoc_->DeleteErrorText(), this);
        else if (wasNew)
            edoc_->SetNew(false);  // the reserved row is gone
        SetLinesEnabled(true);
    }
    // The edits were already given up, so the close must not ask about them again.
    CLOSE_FLG = false;
    COMMIT_FLG = false;
    close();
}

void TEditorFrame::A_CANCEL()
{
    if (Cancel_Chk())
        CANCEL_SUB();
}

// Decides whether the window may close, storing or dropping the document on the way. False keeps
// the window open with its edits. Closing() runs only for an open, unlocked document whose close
// goes through.
bool TEditorFrame::FormCloseQuery()
{
    closeDeclined_ = false;
    if (!opened_ || edoc_->Locked())
        return true;
    // Must precede the change check, or text still in an edit would not count as a change.
    if (CLOSE_FLG && !CommitPendingHeader())
        return false;
    if (CLOSE_FLG && edoc_->Changed()) {
        // With auto-save on, the question is skipped and the changes go on to the checks and the
        // save.
        if (!A_AUTO_SAVE->isChecked()) {
            const auto r = MessageBox::confirm(ChangeQuestionText, MessageBox::Buttons::YesNoCancel,
                                               MessageBox::Result::Yes, this);
            if (r == MessageBox::Result::Cancel) {
                // Marks only a Cancel given to this question; a failed check or save also keeps
                // the window open but leaves the mark off.
                closeDeclined_ = true;
                return false;
            }
            if (r == MessageBox::Result::No) {
                // The close() made in there does nothing, as Qt ignores a close inside one already
                // running. That is why Closing() is called here as well.
                CANCEL_SUB();
                Closing();
                return true;
            }
        }
        // The input is checked before the connection, and both before the save-time question, so
        // the user is not asked about a save that cannot be made.
        if (!Error_Chk() || !m_.DB_CONNECT_CHK())
            return false;
        switch (edoc_->SaveTimeCheck()) {
        case SaveAnswer::Cancel:
            return false;
        case SaveAnswer::No:
            // Not stored: a new document's reserved row goes.
            DropReservedRow();
            break;
        case SaveAnswer::Yes:
            // A save that fails keeps the window open with the edits.
            if (!A_COMMIT())
                return false;
            break;
        }
    } else if (CLOSE_FLG) {
        // Nothing to store (or auto-save on and nothing changed).
        DropReservedRow();
    }
    Closing();
    return true;
}

void TEditorFrame::reject()
{
    // QDialog::closeEvent itself calls reject() to hide the dialog. While closing_ is set that
    // call must reach the base class; calling close() again would leave the window standing.
    if (closing_) {
        QDialog::reject();
        return;
    }
    // Escape cancels the innermost thing first: a cell being edited.
    const auto grids = findChildren<grid::TMultiTitleJvDBGrid *>();
    for (grid::TMultiTitleJvDBGrid *g : grids)
        if (g->CancelEdit())
            return;
    close();
}

void TEditorFrame::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // Stopped only once the close is settled, so a declined close leaves auto-save and a pending
    // show step running.
    T_AUTO_SAVE->stop();
    T_ON_SHOW->stop();
    event->accept();
    const QScopedValueRollback<bool> closing(closing_, true);
    QDialog::closeEvent(event);
    // Queued, so that this close is finished before the program ends.
    if (STAND_ALONE)
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

}  // namespace window
