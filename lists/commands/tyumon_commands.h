#pragma once
// The document commands of the purchase-order list: a new order for an
// estimate picked in the estimate pick list, copy (the next order of the
// source's estimate), open, delete, lock and unlock of orders, the project
// of an order, and the list print and list workbook of the shown orders;
// with the toolbar, the menu "注文書(&A)" and the grid's popup.
//
// The order editor, the list print and the list workbook belong to other
// parts of the program: they fill Openers() when they are registered,
// and until then their commands stay disabled. The project editor is the
// one the estimate list opens (EstimateOpeners().project).

#include "lists/commands/document_commands.h"
#include "lists/commands/estimate_commands.h"

#include <QString>

#include <functional>
#include <optional>

class QAction;
class QMenu;

namespace lists {

// The order list reads the one openers table: the order editor (`order`,
// nothing when it could not be shown), the list print (CALL "注文一覧表")
// and the list workbook ("注文一覧") over the list's dataset.
using TyumonListOpeners = EstimateListOpeners;
inline TyumonListOpeners &TyumonOpeners() { return EstimateOpeners(); }

class TTyumonListCommands : public TDocumentCommands {
    Q_OBJECT
public:
    explicit TTyumonListCommands(TListWindow &window);

    QAction *A_INSERT = nullptr;
    QAction *A_LOAD = nullptr;
    QAction *A_DELETE = nullptr;
    QAction *A_INS_COPY = nullptr;
    QAction *A_KOJI_LOAD = nullptr;
    QAction *A_LOCK = nullptr;
    QAction *A_UNLOCK = nullptr;
    QAction *A_P_ICHIRAN = nullptr;      // "印刷": the list print
    QAction *A_P_ICHIRAN_XLS = nullptr;  // "一覧表（Excel）": the list workbook
    QMenu *PM_LOCK = nullptr;

    // Each returns whether the editor was shown (or the orders acted on).
    bool A_INSERTExecute();
    bool A_LOADExecute();
    bool A_INS_COPYExecute();
    bool A_DELETEExecute() { return DeleteSelected(); }
    bool A_LOCKExecute() { return LockSelected(); }
    bool A_UNLOCKExecute() { return UnlockSelected(); }
    bool A_KOJI_LOADExecute();
    bool A_P_ICHIRANExecute();
    bool A_P_ICHIRAN_XLSExecute();

    static const QString NotLinkedText;

private:
    void buildActions();
    void buildToolbarAndMenus();
    // The order editor over the list; the list refreshed onto the order
    // when it was saved.
    bool openEditor(const OrderOpenRequest &request);
    // A new row for an order of estimate `mId` numbered after `mNo`.
    std::optional<QString> reserve(const QString &mId, const QString &mNo);
};

// Adds the order commands to the list window (ListWindowParts::commands).
void AddTyumonListCommands(TListWindow &window);
// The order commands of a list window, nullptr when it has none.
TTyumonListCommands *TyumonListCommands(const TListWindow &window);

// Registers "TF_tyumon" (its conditions dialog and commands) with the main window.
void RegisterTyumonListWindow();

}  // namespace lists
