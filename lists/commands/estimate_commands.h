#pragma once
// The document commands of the estimate list: new, edit, copy, delete,
// lock, unlock and status of estimates, and the commands that open the
// execution budget, an invoice, a combined invoice or the project of an
// estimate; its toolbar, its menu "見積書(&A)" merged into the main
// window's menu bar, and the grid's popup menu.
//
// The budget, invoice, combined-invoice and project windows belong to other
// parts of the program: they fill their slots of Openers() (openers.h) when
// they are registered, and until then their commands stay disabled. The list does
// its own share of those commands (lock test, reservation, acting set)
// before it hands over.

#include "lists/commands/document_commands.h"
#include "lists/commands/openers.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;

namespace lists {

struct ListWindowParts;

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
