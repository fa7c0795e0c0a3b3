#pragma once
// The frame of every document editor window: the opening protocol (a new
// document's row reserved with retry, the modal showing), the first showing
// and first activation, auto-save, the register, save, cancel and close
// requests with their questions (the close matrix), undo, lock and unlock,
// the status bar, and the window's bounds under its form key. The document
// is reached through IEditorDocument only; what the kind adds (its pages,
// its grids, its cover) comes through the virtual steps below.

#include "app/frame/stop_request.h"
#include "editors/window/editor_document.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QStatusBar;
class QTimer;
class QVBoxLayout;
class TDM_db_m;

namespace window {

class TEditorFrame : public QDialog, public stop::IRecoverable {
    Q_OBJECT
public:
    // `formName` is the object name and the settings key ("F_mitsumori_sub");
    // `caption` names the document ("見積書") until a document is loaded.
    TEditorFrame(TDM_db_m &m, const QString &formName, const QString &caption, QWidget *owner = nullptr);
    ~TEditorFrame() override;

    IEditorDocument &EditorDocument() const { return *edoc_; }
    TDM_db_m &DataModule() const { return m_; }
    QString FormName() const { return formName_; }
    // "\<form name>": where the window keeps its settings.
    QString FormKey() const { return QStringLiteral("\\") + formName_; }

    // ---- Opening ----
    // Reserves a new document's row (`reserve`, retried after `failText`)
    // when `id` is empty and `isNew`, sets `modalFlag` (the main window's
    // flag of this editor) for as long as `show` runs, and clears it and
    // calls `cleared` on every path. `show` shows the editor of that id
    // modally and returns its COMMIT_FLG. Nothing when no row could be
    // reserved (the message has been shown).
    static std::optional<bool> RunModalFrame(QWidget *owner, const QString &id, bool isNew,
                                             const std::function<QString()> &reserve, const QString &failText,
                                             bool *modalFlag, const std::function<void()> &cleared,
                                             const std::function<bool(const QString &id)> &show);
    // Marks the window as shown modally by an opener.
    void SetModalRun(bool on) { modal_ = on; }

    // "新規" (green) for a new or copied document, "修正" (red) otherwise.
    void SetKubun(bool isNew);
    QString KubunCaption() const;

    // ---- Results and state ----
    bool COMMIT_FLG = false;
    bool CLOSE_FLG = true;
    bool OPEN_FLG = true;  // until the end of the first activation
    // The program ends when a stand-alone editor (command-line start) closes.
    bool STAND_ALONE = false;
    bool IsOpened() const { return opened_; }

    QAction *A_COMMIT_ACTION = nullptr;
    QAction *A_CANCEL_ACTION = nullptr;
    QAction *A_CLOSE_ACTION = nullptr;
    QAction *A_SAVE_ACTION = nullptr;
    QAction *A_AUTO_SAVE = nullptr;
    QAction *A_DB_CON_CHK = nullptr;
    QAction *A_UNDO = nullptr;
    QAction *A_LOCK = nullptr;
    QAction *A_UNLOCK = nullptr;
    QAction *A_RE_OPEN = nullptr;
    QLabel *L_LOCK = nullptr;
    QLabel *P_KUBUN = nullptr;
    QStatusBar *SB_SHITA = nullptr;
    QLabel *SB_PANELS[7] = {};
    QTimer *T_AUTO_SAVE = nullptr;
    QTimer *T_ON_SHOW = nullptr;

    // Loads the document (run once by the first showing). False when it
    // could not be opened; the message has been shown.
    bool FormShow();
    // The first activation: hides a non-modal editor's owner, switches
    // auto-save on when set so, and starts the start-up questions.
    void FormActivate();
    void T_ON_SHOWTimer();
    virtual bool Error_Chk() { return true; }
    bool Cancel_Chk();
    void CANCEL_SUB();
    // Register and close. False (window open, edits kept) when the save failed.
    bool A_COMMIT();
    void A_CANCEL();
    // The editor's save ("保存").
    bool A_SAVE();
    // Writes the document's text file (offered after a failed save).
    virtual bool A_EXPORT() { return false; }
    // The program is told to stop and cannot wait for the user: what is not
    // stored goes to the export's text file in `folder` (named after the
    // export's proposal), with no question. Its path; empty when none.
    bool HasUnsavedWork() const override;
    QString WriteRecoveryCopy(const QString &folder) override;
    bool CloseDeclined() const override { return closeDeclined_; }
    void A_DB_CON_CHKExecute();
    void A_UNDOExecute();
    // Shows the lock state: the red "【ロック】" and read-only editing.
    void OBJECT_LOCK();
    // Back to the document as it was opened (after the first save).
    void A_RE_OPENExecute();
    void T_AUTO_SAVETimer();
    // The close request; true when the window may close.
    bool FormCloseQuery();
    // The lock state changed in the document.
    void LockChanged();

    // The unlock password dialog (tests answer it).
    static inline std::function<bool(QWidget *)> UnlockPassword;
    // The first-use auto-save settings dialog; true when the user chose.
    static inline std::function<bool(QWidget *)> AutoSaveSelect;

    static const QString ChangeQuestionText;
    static const QString CancelQuestionText;
    static const QString ExportQuestionText;
    static const QString TaxRateWarningText;
    static const QString ConnectedText;
    // The question of A_RE_OPEN for a document named so ("見積書").
    static QString ReOpenQuestionFor(const QString &document);
    static const QString ReOpenDoneText;
    static QString AutoSaveQuestionText(int seconds);

    // Escape outside a cell editor and every other rejection of the dialog:
    // the close request, with its question.
    void reject() override;

protected:
    // The derived window's constructor names its document.
    void SetEditorDocument(IEditorDocument &d) { edoc_ = &d; }
    // Where the derived window puts its pages: between the top row
    // ("新規"/"修正", "【ロック】") and the status bar.
    QVBoxLayout *Body() const { return body_; }
    // The window's bounds under its key (the derived windows add their own
    // values; call the base).
    virtual void ReadViewSettings();
    virtual void WriteViewSettings();

    // ---- Steps of the kind ----
    // Before the document opens (grid layouts, display formats).
    virtual void BeforeOpen() {}
    // After it opened, before the lock state is shown: the pages, the grids
    // and the focus.
    virtual void AfterOpen() {}
    // After the opening state was restored.
    virtual void Reloaded() {}
    // After undo or a restore: the lines changed.
    virtual void LinesChanged() {}
    // Writes the document's text file to `path` as the export does, without
    // asking anything; false when the kind has no text file or it failed.
    virtual bool WriteRecoveryText(const QString &folder, QString *path)
    {
        (void)folder;
        (void)path;
        return false;
    }
    // Read-only editing of the kind's widgets.
    virtual void ShowLocked(bool locked) { (void)locked; }
    // A cell editor is open (no auto-save then).
    virtual bool CellEditing() const { return false; }
    // The line grids enabled or not while a cancel runs.
    virtual void SetLinesEnabled(bool on) { (void)on; }
    // The window is about to close (grid layouts stored).
    virtual void Closing() {}
    // The kind's own step of the first showing (reading or picking a
    // source document), after the auto-save questions and before the
    // tax-rate warning, which then sees the rate the step brought.
    virtual void FirstShowStepOfKind() {}
    // Disables the window for a step of its showing (a question, a pick
    // list); ReleaseShowStep enables it again and gives the keys back to the
    // field that had them.
    void HoldForShowStep();
    void ReleaseShowStep();
    // The start-up warning of a new document's tax rate: where to go.
    virtual void ShowTaxRate() {}
    // The opener's modal flag is set.
    virtual bool OpenerModal() const { return false; }
    // Text typed in a cover field is written to the header; false when it
    // was refused.
    bool CommitPendingHeader();
    // A new document's reserved row goes (every path that does not store it).
    void DropReservedRow();
    // The last close request was refused by the user's "キャンセル" to the
    // close question; false when it was refused by a failed save.
    bool closeDeclined_ = false;
    // A non-modal editor hid its owner at its first activation: shown again
    // (and the settings written) when the window goes. Called by the
    // derived destructor, after the document closed.
    void RestoreOwner();

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

    bool opened_ = false;
    bool modal_ = false;  // shown modally by an opener

private:
    void waitForSave();
    void setAutoSave(bool on);
    void reportSaveFailure();

    TDM_db_m &m_;
    IEditorDocument *edoc_ = nullptr;
    QString formName_;
    QString windowName_;  // "見積書": the first caption
    QVBoxLayout *body_ = nullptr;
    bool shown_ = false;
    // The field that had the keys when the window was disabled for the first
    // showing's questions; it gets them back once the window is enabled.
    QPointer<QWidget> onShowFocus_;
    bool autoSaving_ = false;            // the running save is an auto-save
    bool autoSaveFailureShown_ = false;  // a failed auto-save said so already
    bool closing_ = false;               // a close request was granted: the dialog hides
};

// Keys act only on the window the user works in (a test drives it offscreen).
bool WorkingIn(const QWidget *w);

}  // namespace window
