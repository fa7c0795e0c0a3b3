#pragma once
// The document commands of a list window, written once for the estimate,
// invoice and project lists: the lock settings and the lock test on the
// stored LOCK_FLG, the acting set (the selection, or the current row
// alone), delete, lock and unlock of the selected documents, and the status
// update. A list's own commands (estimate_commands.h ...) add the editors
// it opens, the actions, the toolbar and the menus.
//
// Every command is a plain call: the windows map keys and menus onto them,
// tests call them with no dialog open (questions go through the message-box
// facade, the password and status dialogs through the hooks below).

#include <QKeySequence>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;
class TDM_db_m;

class QAction;
class QMenu;
class QToolBar;

namespace lists {

class TListWindow;

// The lock settings (the one row of T_LOCK, as the lookup module holds it).
struct LockSettings {
    bool use = false;        // USE_FLG = 1: the lock feature is on
    bool del = false;        // DELETE_FLG = 1: locked documents cannot be deleted
    bool copy = false;       // COPY_FLG
    bool load = false;       // LOAD_FLG
    bool status = false;     // JYOKYO_FLG
    bool readLines = false;  // UCHIWAKE_READ_FLG
    bool unlockPassword = false;  // UNLOCK_PASSWORD is set
    static LockSettings Current();
};

// What differs between the documents of the lists.
struct DocumentCommandKind {
    QString table;       // "T_MITSUMORI"
    QString keyField;    // "M_ID"
    QString name;        // "見積書": the status dialog's CALL and the questions' word
    QString lockedText;  // "この見積書はロックされています。"
    bool (TDM_db_m::*remove)(const QString &id);
    // The delete question; empty: "選択している<name>を削除してよろしいですか？" with
    // the one note that it cannot be undone.
    QString deleteQuestion = {};
    // Whether a document may be deleted at all (an invoice with payments
    // may not); a document refused here is skipped without a word. None:
    // every one may.
    bool (TDM_db_m::*deletable)(const QString &id) = nullptr;
    // False: the documents have no lock rules (payments): nothing is
    // refused for a lock mark.
    bool locks = true;
    // Replaces the lock test of delete (projects: KOJI_DELETE_CHECK, the
    // locked documents of the project): for one document it must pass with
    // its message before the question; in bulk a document refused here is
    // skipped without a word. None: the lock test of the document itself.
    bool (TDM_db_m::*deleteCheck)(const QString &id, bool dlg) = nullptr;
};
const DocumentCommandKind &EstimateCommandKind();
const DocumentCommandKind &SeikyuCommandKind();
const DocumentCommandKind &NyukinCommandKind();
const DocumentCommandKind &KojiCommandKind();
const DocumentCommandKind &TyumonCommandKind();

// Shared by the lists and the project editor's document tabs:
// The lock test on the stored LOCK_FLG of document `id` (the kind's table
// and key, the id bound): true when the lock feature is on and the mark is
// set, or when it cannot be read; with `dlg` the kind's locked text is
// shown over `owner`.
bool StoredLockCheck(const DocumentCommandKind &kind, const QString &id, bool dlg, QWidget *owner);
// The delete loop over `ids`: those `skip` names and those the kind keeps
// (an invoice with payments) are left without a word; each failed delete is
// reported and the loop goes on.
void DeleteDocuments(const DocumentCommandKind &kind, const QStringList &ids,
                     const std::function<bool(const QString &id)> &skip, QWidget *owner);
// The lock (mark "ロック") or unlock loop over `ids`; it stops at the first
// failure, which is reported. True when every document was marked.
bool MarkDocuments(const DocumentCommandKind &kind, const QStringList &ids, bool lock, QWidget *owner);
// The question before a lock or an unlock of the kind's documents.
QString LockQuestion(const DocumentCommandKind &kind, bool lock, bool passwordSet);

inline const QString kCommandErrorText = QStringLiteral("エラーが発生しました。");
inline const QString kLockDisabledText = QStringLiteral(
    "ロック機能は無効です。\r\n\r\nロック機能を使用する場合は「保守・環境」タブの「ロック設定」で有効にしてください。");

class TDocumentCommands : public QObject {
    Q_OBJECT
public:
    TDocumentCommands(TListWindow &window, const DocumentCommandKind &kind);

    TListWindow &Window() const { return w_; }
    const DocumentCommandKind &Kind() const { return kind_; }

    // True when the lock feature is on and the stored document carries a
    // lock mark; with `dlg` the locked text is shown (warning). A document
    // whose mark cannot be read counts as locked.
    bool LockCheck(const QString &id, bool dlg) const;
    // The lock test of a command forbidden on locked documents by `flag`:
    // false when the flag is off.
    bool Refused(bool flag, const QString &id, bool dlg) const { return kind_.locks && flag && LockCheck(id, dlg); }

    // ---- Acting sets ----
    // The list is open (and has rows).
    bool ListOpen(bool withRows) const;
    // Delete, status, lock, unlock: the selection; when the current row is
    // not in it the current row alone first. Empty when the list is closed
    // or has no rows.
    QStringList ActingSelection();
    // Edit, copy, budget, project: the current row alone becomes the
    // selection; its id (empty when none).
    QString ActingCurrent();
    // Edit and copy: the current document, or empty (nothing to do) without
    // its editor (`opener` false), the connection or a current row, or when
    // the lock setting `lockFlag` refuses it (with the locked text).
    QString CurrentToOpen(bool opener, bool lockFlag);

    // ---- Commands on the acting set ----
    // Each needs the connection (but the status update) and a list with rows.
    // Delete: the lock test of a single document, the question, one delete
    // per document (locked ones skipped in bulk, each failure reported),
    // the refresh. True when the question was answered Yes.
    bool DeleteSelected();
    // Status: the status dialog, then one update per document.
    bool UpdateStatus();
    // Lock and unlock: the question (or the unlock password), one mark per
    // document, stopping at the first failure; a plain re-read after the
    // whole loop.
    bool LockSelected();
    bool UnlockSelected();

    // The unlock password dialog; true when the password was right.
    // Default: TF_lock_password over the list.
    static inline std::function<bool(QWidget *owner)> UnlockPassword;
    // The status dialog; true with the status to set. Default:
    // TF_jyokyo_flg_update.
    static inline std::function<bool(const QString &call, QString *status)> AskStatus;

protected:
    bool connectionCheck() const;

    TListWindow &w_;
    const DocumentCommandKind &kind_;
};

// The window's command slot `name` (made when the window has none) given
// its caption, hint and key.
QAction *CommandSlot(TListWindow &w, const char *name, const QString &caption, const QString &hint,
                     const QKeySequence &key = {});
// The project editor (EstimateOpeners().project) on the project of the
// list's current row (fields KOJI_ID, KOJI_CD): `notLinked` when the row
// has none; the list refreshed afterwards whatever the editor did. False
// without a project editor, a list with rows or (with `checkConnection`)
// the connection.
bool OpenProjectOfCurrent(TDocumentCommands &c, const QString &notLinked, bool checkConnection);

// A list output (a list print, a list workbook) over the list's dataset:
// the current row kept, the list frozen while `output` walks it and put
// back on that row afterwards, also when the output fails. True when the
// output says it was done; false without an output or an open list.
bool RunListOutput(TListWindow &w, const std::function<bool(QWidget *, const QString &)> &output,
                   const QString &call);

// `a` as a toolbar button with `caption` under it; a command with a menu
// drops it down at once.
void ToolButton(QToolBar *bar, QAction *a, const QString &caption);

// One entry of a list's toolbar, menu or pop-up: a command (with the
// caption of its toolbar button), a sub-menu, or a separator.
struct LayoutItem {
    LayoutItem(QAction *a, const QString &toolCaption = {}) : action(a), caption(toolCaption) {}
    LayoutItem(QMenu *m) : menu(m) {}
    static LayoutItem Separator() { return LayoutItem(static_cast<QAction *>(nullptr)); }
    QAction *action = nullptr;
    QMenu *menu = nullptr;
    QString caption;
};

// What the document lists' toolbars, menus and pop-ups do not share. The
// rest is the same in every list: after the document's own items the
// folder button and menu (when the list has a folder tree), extraction,
// the visible columns, the list prints, Excel, CSV and close; the pop-up
// ends with the sort menu and select-all.
struct ListLayout {
    QString menuTitle;                            // "見積書(&A)"
    QString sortTitle = QStringLiteral("登録順に並び替え");
    std::vector<LayoutItem> tools;                // the document's toolbar buttons
    std::vector<LayoutItem> menu;                 // the document's menu items, ending with a separator
    std::vector<LayoutItem> popup;                // the document's pop-up items, ending with a separator
    QString sqlHint;                              // the conditions command's hint ("表示する工事を絞り込みます。")
    bool columns = true;                          // the visible-columns command
    QAction *listPrint = nullptr;                 // 印刷(&P) on the toolbar and in the menu
    QAction *listBook = nullptr;                  // in the menu after the print
    std::vector<QAction *> afterCsv;              // in the menu after CSV output (import)
};
// Fills the list window's toolbar, menu and pop-up from `layout`.
void LayOutList(TListWindow &w, const ListLayout &layout);

}  // namespace lists
