#pragma once
// The document commands of the estimate list: new, edit, copy, delete,
// lock, unlock and status of estimates, and the commands that open the
// execution budget, an invoice, a combined invoice or the project of an
// estimate; its toolbar, its menu "見積書(&A)" merged into the main
// window's menu bar, and the grid's popup menu.
//
// The budget, invoice, combined-invoice and project windows belong to other
// parts of the program: they fill EstimateOpeners() when they are
// registered, and until then their commands stay disabled. The list does
// its own share of those commands (lock test, reservation, acting set)
// before it hands over.

#include "lists/commands/document_commands.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;

namespace lists {

struct ListWindowParts;

// The invoice editor TF_seikyu_sub on a reserved invoice, shown modally
// over `owner` as a new one (P_KUBUN "新規", green).
struct InvoiceOpenRequest {
    QString OPEN_S_ID;
    bool GOKEI_SEIKYU_MODE = false;
    bool GOKEI_SEIKYU_ONLY_ONE_FLG = false;
    bool KOJI_INS_MODE = false;
    bool INS_COPY_MODE = false;
    QString INS_COPY_S_ID;
    QString INS_COPY_M_ID;  // the estimate the invoice is made from
};

// The project editor TF_koji_sub shown modally over `owner`.
struct ProjectOpenRequest {
    QString OPEN_KOJI_ID;  // "0000000000" for a new project
    QString OLD_CD;        // the project's code; empty for a new one
    QString INS_M_ID;      // the estimate a new project is made from
    bool isNew = false;    // P_KUBUN "新規", else "修正" (both red)
    // The project list's new and copied projects: the folder a new one is
    // filed in (INS_K_FOLDER_ID, not set: none) and the project copied.
    std::optional<QString> INS_K_FOLDER_ID = std::nullopt;
    QString INS_COPY_KOJI_ID = {};
    // When set, receives the KOJI_ID the editor's project holds as it
    // closes (the project just saved; empty when it holds none).
    QString *savedKojiId = nullptr;
};

// The order editor TF_tyumon_sub shown modally over `owner`: an existing
// order (OPEN_T_ID), or a new one (isNew) whose row the editor reserves for
// estimate M_ID numbered after M_NO, blank or a copy of INS_COPY_T_ID.
struct OrderOpenRequest {
    QString OPEN_T_ID;
    bool isNew = false;
    QString M_ID;
    QString M_NO;
    bool INS_COPY_MODE = false;
    QString INS_COPY_T_ID;
    QString INS_HATTYUSAKI_ID;
    QString INS_KOJI_NAME;
    QString INS_KOJI_BASYO;
    QString INS_TANKA_KUBUN;
    QString LOCATE_T_SUB_ID;
    bool YOSAN_SYUKEI_FLG = false;
};
// What the opener reads after the editor closed.
struct OrderOpenResult {
    bool COMMIT_FLG = false;
    QString T_ID;
};

// The combined-invoice dialog TF_seikyu_gokei_insert, shown modally over
// `owner`. `orderField` is the list field the list is sorted by (the dialog
// sorts by "M_ID" when its estimates have no such field). Returns a handle
// that keeps the dialog (and the choices the invoice editor reads from it)
// alive, or nullptr when the dialog was not confirmed.
struct CombinedInvoiceDialogRequest {
    QString orderField;
    QString sortDirection;
    QStringList selection;
};

struct EstimateListOpeners {
    // The execution budget TF_yosan_sub of estimate `mId`, modal.
    std::function<void(QWidget *owner, const QString &mId)> budget;
    std::function<void(QWidget *owner, const InvoiceOpenRequest &)> invoice;
    std::function<std::shared_ptr<void>(QWidget *owner, const CombinedInvoiceDialogRequest &)> combinedDialog;
    std::function<void(QWidget *owner, const ProjectOpenRequest &)> project;
    // Nothing when a new order's row could not be reserved (said so).
    std::function<std::optional<OrderOpenResult>(QWidget *owner, const OrderOpenRequest &)> order;
    // The list print (CALL "見積一覧表") and the list workbook ("見積一覧")
    // over the list's dataset; true when done.
    std::function<bool(QWidget *owner, const QString &call)> listPrint;
    std::function<bool(QWidget *owner, const QString &call)> listBook;
};
// Filled by the other windows' registration.
EstimateListOpeners &EstimateOpeners();

class TEstimateListCommands : public TDocumentCommands {
    Q_OBJECT
public:
    explicit TEstimateListCommands(TListWindow &window);

    QAction *A_INSERT = nullptr;
    QAction *A_LOAD = nullptr;
    QAction *A_DELETE = nullptr;
    QAction *A_INS_COPY = nullptr;
    QAction *A_YOSAN = nullptr;
    QAction *A_SEIKYU_INSERT = nullptr;
    QAction *A_SEIKYU_GOKEI_INSERT = nullptr;
    QAction *A_SEIKYU_POPUP = nullptr;
    QAction *A_KOJI_LOAD = nullptr;
    QAction *A_JYOKYO_FLG_UPDATE = nullptr;
    QAction *A_LOCK = nullptr;
    QAction *A_UNLOCK = nullptr;
    QAction *A_LOCK_POPUP = nullptr;
    QAction *A_P_ICHIRAN = nullptr;      // "印刷": the list print
    QAction *A_P_ICHIRAN_XLS = nullptr;  // "一覧表（Excel）": the list workbook
    QMenu *PM_SEIKYU = nullptr;
    QMenu *PM_LOCK = nullptr;

    // Each returns whether the editor or dialog was shown (or the
    // documents were acted on).
    bool A_INSERTExecute();
    bool A_LOADExecute();
    bool A_INS_COPYExecute();
    bool A_DELETEExecute() { return DeleteSelected(); }
    bool A_JYOKYO_FLG_UPDATEExecute() { return UpdateStatus(); }
    bool A_LOCKExecute() { return LockSelected(); }
    bool A_UNLOCKExecute() { return UnlockSelected(); }
    bool A_YOSANExecute();
    bool A_SEIKYU_INSERTExecute();
    bool A_SEIKYU_GOKEI_INSERTExecute();
    bool A_KOJI_LOADExecute();
    // The list's current row is kept and the list frozen while the output
    // walks it.
    bool A_P_ICHIRANExecute();
    bool A_P_ICHIRAN_XLSExecute();

    static const QString NotLinkedText;
    static const QString NewProjectQuestionText;

private:
    void buildActions();
    void buildToolbarAndMenus();
    // The estimate editor over the list, refreshed onto the estimate when
    // it was saved.
    bool openEditor(const QString &id, bool isNew, bool copy, const QString &copyFrom, const QString &folder);
    std::optional<QString> reserveInvoice();
};

// Adds the estimate commands to the list window (ListWindowParts::commands).
void AddEstimateListCommands(TListWindow &window);
// The estimate commands of a list window, nullptr when it has none.
TEstimateListCommands *EstimateListCommands(const TListWindow &window);

}  // namespace lists
