#pragma once
// The document commands of the project list: new, copy and edit of
// projects in the project editor (the list then returns to the project the
// editor holds), delete of projects with every document attached to them,
// status, CSV import into the focused folder and the digits of the project
// codes; the project folders' own delete rule (no folder whose projects hold
// a locked estimate, invoice or order); the toolbar, the menu "工事(&A)" and
// the grid's popup.
//
// The project editor is EstimateOpeners().project; the CSV import is the
// hook Import, filled when the import window is registered. Until then
// their commands stay disabled.

#include "lists/commands/document_commands.h"

#include <QString>
#include <QStringList>

#include <functional>

class QAction;

namespace lists {

struct ProjectOpenRequest;

// The refusal of a project folder delete: the first folder of `folderIds`
// (descendants first, the folder deleted last) whose projects hold a locked
// estimate, then invoice, then order, named in the message; empty when the
// delete may run (also whenever the lock settings allow deleting locked
// documents).
QString KojiFolderDeleteRefusal(const QStringList &folderIds);

class TKojiListCommands : public TDocumentCommands {
    Q_OBJECT
public:
    explicit TKojiListCommands(TListWindow &window);

    QAction *A_INSERT = nullptr;
    QAction *A_LOAD = nullptr;
    QAction *A_DELETE = nullptr;
    QAction *A_INS_COPY = nullptr;
    QAction *A_JYOKYO_FLG_UPDATE = nullptr;
    QAction *A_CD_FORMAT = nullptr;
    QAction *A_IMPORT = nullptr;

    // Each returns whether the editor or dialog was shown (or the projects
    // were acted on).
    bool A_INSERTExecute();
    bool A_LOADExecute();
    bool A_INS_COPYExecute();
    bool A_DELETEExecute() { return DeleteSelected(); }
    bool A_JYOKYO_FLG_UPDATEExecute() { return UpdateStatus(); }
    bool A_IMPORTExecute();
    bool A_CD_FORMATExecute();

    // The CSV import of projects (TF_import, CALL "工事") filing projects
    // without a folder of their own in `folderId` (empty: none); true when
    // it imported.
    static inline std::function<bool(QWidget *owner, const QString &folderId)> Import;
    // The code-digit dialog (TF_code_update over T_KOJI); true when it
    // renumbered. Default: the dialog, owned by the main window.
    static inline std::function<bool(QWidget *owner)> CodeDigits;

private:
    void buildActions();
    void buildToolbarAndMenus();
    // The editor for `request`; afterwards, whatever it did, the list read
    // again where it was and moved onto the project the editor holds when
    // the list shows it.
    bool openEditor(ProjectOpenRequest request, bool fontColour);
};

// Adds the commands to the list window (ListWindowParts::commands).
void AddKojiListCommands(TListWindow &window);
TKojiListCommands *KojiListCommands(const TListWindow &window);

// Registers "TF_koji" with its conditions dialog, folder tree, commands and
// column dialog.
void RegisterKojiListWindow();

}  // namespace lists
