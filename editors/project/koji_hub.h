#pragma once
// The project editor's document hub: what the user does from a project to
// its estimates, invoices, payments and orders (new, copy, edit, delete,
// attach, detach, contract mark, lock, unlock, status, budget, invoices
// made from estimates, the Excel export of each list), with the steps every
// command shares: the connection check, the list check, page and focus,
// save-first, the reservation with its retry, the modal opening, the
// refresh and position, and the gate of one table of lock flag × command.
//
// Every command is a plain call; the window's menus, tool bars, pop-ups
// and keys are mapped onto them. The windows of other parts are reached
// through lists::Openers(), the estimate editor through its RunModal; the
// dialogs and pick lists through the hooks below, which tests answer.

#include "lists/commands/document_commands.h"

#include <QDialog>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QRadioButton;
class QPushButton;
class QToolBar;

namespace grid {
class TMultiTitleJvDBGrid;
}
namespace ds {
class ClientDataSet;
}
namespace lists {
class TF_mitsumori_list;
struct InvoiceOpenRequest;
}

namespace project {

class TF_koji_sub;
class TKojiProject;

// The four document lists of the hub.
enum class HubDoc { Estimate, Invoice, Payment, Order };

// The commands a lock can refuse.
enum class HubCommand { Copy, CopySource, Load, Budget, Delete, Status, StatusCopy, InvoiceFromEstimate, Detach };

// Which T_LOCK flag guards a command on a kind of document.
enum class Guard {
    None,       // no lock test
    Copy,       // COPY_FLG
    Load,       // LOAD_FLG
    Delete,     // DELETE_FLG
    Status,     // JYOKYO_FLG
    ReadLines,  // UCHIWAKE_READ_FLG
    Any,        // any lock refuses
};
// The one table every command reads.
Guard GateOf(HubCommand command, HubDoc doc);
// Whether the guard is on under the settings (Any: the lock feature).
bool GuardOn(Guard g, const lists::LockSettings &s);

// "作成方法の選択": copy a picked estimate or start from an empty one.
class TF_koji_mitsumori_insert : public QDialog {
    Q_OBJECT
public:
    explicit TF_koji_mitsumori_insert(QWidget *owner = nullptr);
    bool OK_FLG = false;
    QRadioButton *RB_COPY = nullptr;
    QRadioButton *RB_NEW = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

class TKojiHub : public QObject {
    Q_OBJECT
public:
    explicit TKojiHub(TF_koji_sub &window);

    // ---- Lock tests on the stored mark ----
    bool LockCheckM(const QString &mId, bool dlg) const;
    bool LockCheckS(const QString &sId, bool dlg) const;
    bool LockCheckT(const QString &tId, bool dlg) const;
    // The gate of `command` on document `id`: true when refused.
    bool Gate(HubCommand command, HubDoc doc, const QString &id, bool dlg) const;

    // ---- Estimates ----
    bool A_INSERT_MITSUMORIExecute();
    bool A_COPY_MITSUMORIExecute();
    bool A_LOAD_MITSUMORIExecute();
    bool A_DELETE_MITSUMORIExecute();
    bool A_READ_MITSUMORIExecute();
    bool A_RELEASE_MITSUMORIExecute();
    bool A_MITSUMORI_KEIYAKUExecute();
    bool A_JYOKYO_FLG_UPDATE_MITSUMORIExecute();
    bool A_LOCK_MITSUMORIExecute();
    bool A_UNLOCK_MITSUMORIExecute();
    bool A_YOSANExecute();
    bool A_SEIKYU_MITSUMORIExecute();
    bool A_SEIKYU_GOKEI_INSERTExecute();
    // The project's status into every estimate and invoice.
    void A_SAME_JYOKYO_FLG_UPDATEExecute();
    // ---- Invoices ----
    bool A_INSERT_SEIKYUExecute();
    bool A_COPY_SEIKYUExecute();
    bool A_LOAD_SEIKYUExecute();
    bool A_DELETE_SEIKYUExecute();
    bool A_READ_SEIKYUExecute();
    bool A_RELEASE_SEIKYUExecute();
    bool A_JYOKYO_FLG_UPDATE_SEIKYUExecute();
    // ---- Payments ----
    bool A_INSERT_NYUKINExecute();
    bool A_COPY_NYUKINExecute();
    bool A_LOAD_NYUKINExecute();
    bool A_DELETE_NYUKINExecute();
    // ---- Orders ----
    bool A_INSERT_TYUMONExecute();
    bool A_COPY_TYUMONExecute();
    bool A_LOAD_TYUMONExecute();
    bool A_DELETE_TYUMONExecute();
    // ---- Lock and unlock of the current invoice or order ----
    bool LockCurrent(HubDoc doc, bool lock);
    // ---- Every list ----
    bool ExcelExport(HubDoc doc);
    // The edit command of the focused grid (F2, double click, Enter).
    bool A_LOADExecute();
    // After every invoice editor, saved or not: the invoices (on `newId`
    // when it is still there), the payments and the totals read again.
    void RefreshAfterInvoiceEditor(const QString &newId);
    // The toolbar's menu buttons: page, focus, the pop-up under the button.
    void MenuButton(HubDoc doc);

    // The commands as actions of the window, by object name.
    const QList<QAction *> &Actions() const { return actions_; }
    // Puts the commands in the window's menus, tool bars and pop-ups.
    void BuildCommandBars();
    // Enables each command by its rules.
    void RefreshActions();
    QMenu *PM_SEIKYU = nullptr;
    QMenu *PM_NYUKIN = nullptr;
    QMenu *PM_TYUMON = nullptr;
    QToolBar *TB_MITSUMORI = nullptr;
    QToolBar *TB_SEIKYU = nullptr;
    QToolBar *TB_NYUKIN = nullptr;
    QToolBar *TB_TYUMON = nullptr;

    // ---- Hooks (tests answer them; defaults show the real windows) ----
    // The creation-method dialog: nothing when cancelled, true for a copy.
    static inline std::function<std::optional<bool>(QWidget *owner)> AskCreation;
    // The estimate pick list: CALL, the project listed (OPEN_KOJI_ID), the
    // project of continuous linking and what follows each link. The chosen
    // M_ID, nothing without a choice.
    struct EstimatePick {
        QString CALL;
        QString OPEN_KOJI_ID;
        QString LINK_KOJI_ID;
        std::function<void(const QString &mId)> onLinked;
    };
    static inline std::function<std::optional<QString>(QWidget *owner, const EstimatePick &)> PickEstimate;
    // The invoice pick list in "工事登録" mode: the chosen S_ID.
    static inline std::function<std::optional<QString>(QWidget *owner)> PickInvoice;
    // The estimate editor: its COMMIT_FLG, nothing when it was not shown.
    struct EstimateOpen {
        QString OPEN_M_ID;
        bool isNew = false;
        bool KOJI_INS_MODE = false;
        bool INS_COPY_MODE = false;
        QString INS_COPY_M_ID;
    };
    static inline std::function<std::optional<bool>(QWidget *owner, const EstimateOpen &)> OpenEstimate;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TKojiProject &project() const;
    ds::ClientDataSet &list(HubDoc doc) const;
    grid::TMultiTitleJvDBGrid *gridOf(HubDoc doc) const;
    bool connected() const;
    bool listCheck(HubDoc doc, bool withRows) const;
    QString current(HubDoc doc) const;
    void pageAndFocus(HubDoc doc);
    void resetToCurrent();
    void keepOrReset();
    bool saveFirst();
    void refresh(ds::ClientDataSet &d, const QString &locateField = {}, const QString &id = {});
    void refreshTotals();
    // A list read again (on `locateId` when given), then the totals.
    void refreshWithTotals(HubDoc doc, const QString &locateId = {});
    bool openEstimate(const EstimateOpen &open);
    // The opening of a command on the current row: the connection, a list
    // with rows, page and focus (estimates: the selection reset), the gate.
    // The row's id, nothing when refused.
    // The opening of a command that saves the project first: page and focus
    // (estimates: the selection reset); false when not saved.
    bool savedAndShown(HubDoc doc);
    // A new estimate: its row reserved, then the editor as `open` asks.
    // True when some estimate exists to copy from.
    bool anyEstimate();
    bool openNewEstimate(EstimateOpen open);
    std::optional<QString> currentFor(HubDoc doc, HubCommand command, bool reset = false);
    // The estimates a command on the selection works on: empty when refused.
    QStringList selectedEstimates();
    // The estimate pick list (or its hook); `keep` holds the list until the
    // caller lets it go.
    std::optional<QString> pickEstimate(const EstimatePick &p, std::unique_ptr<lists::TF_mitsumori_list> &keep);
    // A new invoice: its row reserved, the editor opened, the lists read again.
    bool openNewInvoice(const lists::InvoiceOpenRequest &request);
    // The current invoice, order or payment deleted after the warning.
    bool deleteCurrent(HubDoc doc, const QString &question);
    // After an estimate or invoice is attached or detached.
    void refreshEstimates(const QString &locateId = {});
    void refreshInvoices(const QString &locateId = {});
    // An estimate or invoice moved into this project: false when not stored.
    bool attach(HubDoc doc, const QString &id);
    // After an attachment, to a project without customer: the offer to copy
    // the document's data into it.
    void offerTransfer(HubDoc doc);
    // The lock settings for a lock or unlock: nothing when locking is off.
    std::optional<lists::LockSettings> lockSettings(bool lock);
    // The password or question, then the marks set or cleared.
    bool markLocked(HubDoc doc, const QStringList &ids, bool lock, const lists::LockSettings &s);
    std::optional<QString> reserveEstimate();
    std::optional<QString> reserveInvoice();
    bool openPayment(const QString &id, bool copy);
    bool openOrderFor(const QString &mId, const QString &copyFrom);
    void copyIntoProject(ds::ClientDataSet &from, const QString &addresseeField);
    bool statusOf(HubDoc doc, const QStringList &ids);
    bool lockEstimates(bool lock);
    void addAction(const char *name, const QString &caption, const QString &hint, std::function<void()> run,
                   const QKeySequence &key = {});

    TF_koji_sub &w_;
    QList<QAction *> actions_;
};

}  // namespace project
