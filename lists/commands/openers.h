#pragma once
// The one table of openers: how a list window or the project editor opens
// the editor or dialog of another part of the program. Each window fills its
// slot when it is registered at start (shell/start/windows.cpp); a command
// whose slot is empty stays disabled.
//
// The table is one object. Its two parts keep the names the lists were
// written against: EstimateOpeners() (budget, the invoice made from
// estimates, the combined-invoice dialog, the project and order editors,
// the list outputs) and InvoiceOpeners() (the invoice editor on an invoice
// of the invoice list, the payment entry). Both are views of Openers().

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace lists {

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

// The invoice editor TF_seikyu_sub shown modally over `owner`: an existing
// invoice ("修正"), or a reserved one as a new invoice ("新規"), blank or a
// copy of INS_COPY_S_ID, filed in INS_S_FOLDER_ID when set.
struct InvoiceEditRequest {
    QString OPEN_S_ID;
    bool isNew = false;
    bool INS_COPY_MODE = false;
    QString INS_COPY_S_ID;
    std::optional<QString> INS_S_FOLDER_ID;
};

// The payment entry TF_nyukin_sub shown modally over `owner`: an existing
// payment (OPEN_NYUKIN_ID, "修正"), or a new one (empty id, "新規"), blank or
// a copy of INS_COPY_NYUKIN_ID.
struct PaymentEditRequest {
    QString OPEN_NYUKIN_ID;
    bool INS_COPY_MODE = false;
    QString INS_COPY_NYUKIN_ID;
};
// What the list reads after the entry closed: its COMMIT_FLG and the
// payment it saved (NYUKIN_ID of CDS_NYUKIN).
struct PaymentEditResult {
    bool COMMIT_FLG = false;
    QString NYUKIN_ID;
};

struct InvoiceListOpeners {
    // True when the editor committed.
    std::function<bool(QWidget *owner, const InvoiceEditRequest &)> invoice;
    std::function<PaymentEditResult(QWidget *owner, const PaymentEditRequest &)> payment;
};

// The whole table. The two invoice slots share the name `invoice` in their
// parts; the table gives them names of their own.
struct DocumentOpeners : EstimateListOpeners, InvoiceListOpeners {
    // A new invoice made from estimates (TF_seikyu_sub, "新規").
    std::function<void(QWidget *owner, const InvoiceOpenRequest &)> &newInvoice()
    {
        return EstimateListOpeners::invoice;
    }
    // The invoice editor on an invoice of the invoice list.
    std::function<bool(QWidget *owner, const InvoiceEditRequest &)> &editInvoice()
    {
        return InvoiceListOpeners::invoice;
    }
    // Every slot emptied (tests).
    void Clear() { *this = DocumentOpeners(); }
};

DocumentOpeners &Openers();
// The parts of Openers() under their older names.
EstimateListOpeners &EstimateOpeners();
InvoiceListOpeners &InvoiceOpeners();

}  // namespace lists
