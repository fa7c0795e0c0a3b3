#pragma once
// The document commands of the invoice list and of the payment list.
//
// Invoice list: new, edit, copy, delete (invoices with payments are kept),
// lock, unlock and status of invoices, the project of an invoice (only
// informs when it has none) and the payment list of the current invoice
// (入金一覧), with the toolbar, the menu "請求書(&A)" and the grid's popup.
//
// Payment list: new, edit, copy and delete of payments and the project of
// a payment, with the menu "入金(&A)".
//
// The invoice editor and the payment entry belong to other parts of the
// program: they fill their slots of Openers() (openers.h) when they are
// registered; until then their commands stay disabled.

#include "lists/commands/document_commands.h"
#include "lists/commands/openers.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QMenu;

namespace lists {

class TSeikyuListCommands : public TDocumentCommands {
    Q_OBJECT
public:
    explicit TSeikyuListCommands(TListWindow &window);
    ~TSeikyuListCommands() override;

    // True only while A_NYUKIN makes and shows the payment list: the
    // payment list then narrows itself to the current invoice.
    bool NYUKIN_FLG = false;

    QAction *A_INSERT = nullptr;
    QAction *A_LOAD = nullptr;
    QAction *A_DELETE = nullptr;
    QAction *A_INS_COPY = nullptr;
    QAction *A_NYUKIN = nullptr;
    QAction *A_KOJI_LOAD = nullptr;
    QAction *A_JYOKYO_FLG_UPDATE = nullptr;
    QAction *A_LOCK = nullptr;
    QAction *A_UNLOCK = nullptr;
    QMenu *PM_LOCK = nullptr;

    bool A_INSERTExecute();
    bool A_LOADExecute();
    bool A_INS_COPYExecute();
    bool A_DELETEExecute() { return DeleteSelected(); }
    bool A_JYOKYO_FLG_UPDATEExecute() { return UpdateStatus(); }
    bool A_LOCKExecute() { return LockSelected(); }
    bool A_UNLOCKExecute() { return UnlockSelected(); }
    bool A_KOJI_LOADExecute();
    bool A_NYUKINExecute();

    static const QString NotLinkedText;

private:
    void buildActions();
    void buildToolbarAndMenus();
    bool openEditor(const InvoiceEditRequest &request);

    // The payment list this list made: it goes with this list.
    QPointer<QWidget> paymentWindow_;
};

class TNyukinListCommands : public TDocumentCommands {
    Q_OBJECT
public:
    explicit TNyukinListCommands(TListWindow &window);

    QAction *A_INSERT = nullptr;
    QAction *A_LOAD = nullptr;
    QAction *A_DELETE = nullptr;
    QAction *A_COPY = nullptr;
    QAction *A_KOJI_LOAD = nullptr;

    bool A_INSERTExecute();
    bool A_LOADExecute();
    bool A_COPYExecute();
    bool A_DELETEExecute() { return DeleteSelected(); }
    bool A_KOJI_LOADExecute();

    static const QString DeleteQuestionText;

private:
    void buildActions();
    void buildToolbarAndMenus();
    bool openEntry(const PaymentEditRequest &request);
};

// Adds the commands to the list windows (ListWindowParts::commands).
void AddSeikyuListCommands(TListWindow &window);
void AddNyukinListCommands(TListWindow &window);
TSeikyuListCommands *SeikyuListCommands(const TListWindow &window);
TNyukinListCommands *NyukinListCommands(const TListWindow &window);

// The parts of the payment list that depend on the invoice list: the
// invoice filter on its activation while the invoice list's A_NYUKIN shows
// it, and the first query left to that activation.
bool NyukinListActivated(TListWindow &window);
bool NyukinFirstQuerySkipped();

// Registers "TF_seikyu" and "TF_nyukin" with the main window.
void RegisterSeikyuListWindows();

}  // namespace lists
