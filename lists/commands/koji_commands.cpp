/*
 * Runs the project list: a triggered action reaches its Execute method, which takes the acting row
 * or the focused folder, fills a request and passes it to one shared routine that shows the modal
 * editor and then reads the list again. The editor and the import are hooks that may be empty, so
 * they are tested before use. Folder deletes take another path, through a check for locked
 * documents that the constructor plants in the folder tree. The folder pane has to exist by then,
 * or the check is not installed.
 */
#include "lists/commands/koji_commands.h"

#include "app/frame/main_frame.h"
#include "data/modules/dm_db_m.h"
#include "lists/commands/estimate_commands.h"
#include "lists/conditions/column_dialog.h"
#include "lists/conditions/condition_dialogs.h"
#include "lists/folders/folder_tree.h"
#include "lists/window/koji_list.h"
#include "lists/window/list_window.h"
#include "masters/code_update.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"
#include "platform/prompt/wait_cursor.h"
#include "platform/ui/message_box.h"

#include <QAction>
#include <QMenu>
#include <QScopeGuard>
#include <QToolBar>

#include <exception>

namespace lists {

namespace {

// One value with two uses: the id of the folder tree's top node, and the OPEN_KOJI_ID that asks
// the editor for a new project.
const QString kRootFolderId = QStringLiteral("0000000000");

// Used when the hook CodeDigits is empty. The fields and the table tell the general dialog what to
// renumber, so they are set before exec().
bool codeDigitsDialog(QWidget *owner)
{
    masters::TF_code_update dlg(owner);
    dlg.ID_FIELD = QStringLiteral("KOJI_ID");
    dlg.CD_FIELD = QStringLiteral("KOJI_CD");
    dlg.TABLE = QStringLiteral("T_KOJI");
    dlg.exec();
    return dlg.OK_FLG;
}

}  // namespace

// Tables form the outer loop and folders the inner one, so the kind of document outranks the
// folder order. With folders A and B, a locked invoice in A and a locked estimate in B, the
// T_MITSUMORI pass finds B first, and the message names B and its estimate.
QString KojiFolderDeleteRefusal(const QStringList &folderIds)
{
    const LockSettings lock = LockSettings::Current();
    // An empty answer lets the delete go on: locking is off, the settings do not protect locked
    // documents from deletion, or there is no data module to ask.
    if (!lock.use || !lock.del || !DM_db_m)
        return {};
    struct Pass {
        const char *table;
        const char *text;
    };
    static const Pass passes[] = {
        {"T_MITSUMORI", " フォルダにロックされた見積書データがあるため削除できません。"},
        {"T_SEIKYU", " フォルダにロックされた請求書データがあるため削除できません。"},
        {"T_TYUMON", " フォルダにロックされた注文書データがあるため削除できません。"},
    };
    // A non-null LOCK_FLG counts as locked, whatever its value. The subquery takes only projects
    // filed directly in the folder, so subfolders must be in folderIds themselves.
    for (const Pass &p : passes) {
        // The table name comes from the list above, never from input.
        const QString sql = QStringLiteral("SELECT  COUNT(*) AS SU FROM  %1 WHERE  KOJI_ID IN (SELECT KOJI_ID FROM "
                                           "T_KOJI WHERE K_FOLDER_ID = :K_FOLDER_ID) AND  LOCK_FLG IS NOT NULL")
                                .arg(QLatin1String(p.table));
        for (const QString &id : folderIds) {
            fb::Statement q(DM_db_m->SQLC_DB, sql);
            q.set(QStringLiteral("K_FOLDER_ID"), id);
            q.open();
            if (!q.fetch() || q.asInt(0) <= 0)
                continue;
            QString name;
            fb::Statement n(DM_db_m->SQLC_DB,
                            QStringLiteral("SELECT K_FOLDER_NAME FROM T_K_FOLDER WHERE K_FOLDER_ID = :K_FOLDER_ID"));
            n.set(QStringLiteral("K_FOLDER_ID"), id);
            n.open();
            if (n.fetch() && !n.isNull(0))
                name = n.asString(0);
            return name + QString::fromUtf8(p.text);
        }
    }
    return {};
}

TKojiListCommands::TKojiListCommands(TListWindow &window) : TDocumentCommands(window, KojiCommandKind())
{
    setObjectName(QStringLiteral("KojiListCommands"));
    buildActions();
    buildToolbarAndMenus();
    // The check goes in only when the pane really is a TFolderTree. The closure is handed to the
    // very tree it points to. A database error becomes a refusal like any other, so doubt blocks
    // the delete.
    if (auto *folders = dynamic_cast<TFolderTree *>(w_.FolderPane())) {
        folders->DeleteCheck = [folders](const QStringList &ids) {
            QString refusal;
            try {
                refusal = KojiFolderDeleteRefusal(ids);
            } catch (const std::exception &) {
                refusal = kFolderDeleteErrorText;  // unreadable: nothing is deleted
            }
            if (refusal.isEmpty())
                return true;
            MessageBox::warning(refusal, folders);
            return false;
        };
    }
}

void TKojiListCommands::buildActions()
{
    A_INSERT = CommandSlot(w_, "A_INSERT", QStringLiteral("新規"), QStringLiteral("工事を新規登録します。"), Qt::Key_F1);
    A_LOAD = CommandSlot(w_, "A_LOAD", QStringLiteral("編集"), QStringLiteral("選択している工事を編集します。"),
                         Qt::Key_F2);
    A_DELETE = CommandSlot(w_, "A_DELETE", QStringLiteral("削除"), QStringLiteral("選択している工事を削除します。"),
                           Qt::Key_F3);
    A_INS_COPY = CommandSlot(w_, "A_INS_COPY", QStringLiteral("コピー"),
                             QStringLiteral("選択している工事をコピーして新規登録します。"), Qt::Key_F4);
    A_JYOKYO_FLG_UPDATE = CommandSlot(w_, "A_JYOKYO_FLG_UPDATE", QStringLiteral("状況更新(&U)"),
                                      QStringLiteral("選択している工事の状況を更新します。"));
    A_CD_FORMAT = CommandSlot(w_, "A_CD_FORMAT", QStringLiteral("コードNoの桁数変更"), QString());
    A_IMPORT = CommandSlot(w_, "A_IMPORT", QStringLiteral("インポート"), QString());

    connect(A_INSERT, &QAction::triggered, this, [this] { A_INSERTExecute(); });
    connect(A_LOAD, &QAction::triggered, this, [this] { A_LOADExecute(); });
    connect(A_DELETE, &QAction::triggered, this, [this] { A_DELETEExecute(); });
    connect(A_INS_COPY, &QAction::triggered, this, [this] { A_INS_COPYExecute(); });
    connect(A_JYOKYO_FLG_UPDATE, &QAction::triggered, this, [this] { A_JYOKYO_FLG_UPDATEExecute(); });
    connect(A_CD_FORMAT, &QAction::triggered, this, [this] { A_CD_FORMATExecute(); });
    connect(A_IMPORT, &QAction::triggered, this, [this] { A_IMPORTExecute(); });

    // The project editor and the import belong to other parts of the
    // program: their commands rest until those are registered.
    for (const char *n : {"A_LOAD", "A_INS_COPY"})
        w_.SetCommandCondition(QLatin1String(n), [] { return bool(EstimateOpeners().project); });
    // These two need no current row, so their state is set once, while the window is built; the
    // hooks must be filled before that. The commands above get a function that looks at the hook
    // when it is called.
    A_INSERT->setEnabled(bool(EstimateOpeners().project));
    A_IMPORT->setEnabled(bool(Import));
    w_.A_FOLDER->setText(QStringLiteral("表示"));
}

void TKojiListCommands::buildToolbarAndMenus()
{
    const LayoutItem sep = LayoutItem::Separator();
    ListLayout l;
    l.menuTitle = QStringLiteral("工事(&A)");
    l.sqlHint = QStringLiteral("表示する工事を絞り込みます。");
    l.tools = {{A_INSERT, QStringLiteral("新規 [F1]")},   {A_LOAD, QStringLiteral("編集 ［F2］")},
               {A_DELETE, QStringLiteral("削除 ［F3］")}, {A_INS_COPY, QStringLiteral("コピー ［F4］")},
               sep, A_JYOKYO_FLG_UPDATE};
    l.menu = {A_INSERT, A_LOAD, A_DELETE, A_INS_COPY, sep, A_JYOKYO_FLG_UPDATE, A_CD_FORMAT, sep};
    l.popup = {A_INSERT, A_LOAD, A_DELETE, A_INS_COPY, sep, A_JYOKYO_FLG_UPDATE, sep};
    l.afterCsv = {A_IMPORT};
    LayOutList(w_, l);
}

// The request is taken by value because the address of a local string is put into it, which works
// only while the editor is modal and returns before this method does. The result tells that the
// editor was shown, not that anything was saved.
bool TKojiListCommands::openEditor(ProjectOpenRequest request, bool fontColour)
{
    const auto &open = EstimateOpeners().project;
    if (!open)
        return false;
    w_.REPAINT_FLG = false;
    // The guard sets the flag back on each way out, an exception included, so the list is read
    // again below while REPAINT_FLG is still false.
    auto repaint = qScopeGuard([this] { w_.REPAINT_FLG = true; });
    QString saved;
    request.savedKojiId = &saved;
    {
        WaitCursor wait;
        open(&w_, request);
    }
    // Whatever the editor did: the same statement read again, the row kept,
    // then the project the editor holds when the list shows it (a new
    // project hidden by the search word leaves the list where it was).
    ds::ClientDataSet *d = w_.DataSet();
    if (d && d->Active()) {
        // Taken before the refresh moves the row. Copying project 0000000012 into 0000000057 gives
        // the first as before and the second as saved: the list returns to 12, then moves to 57 if
        // it is found. After editing 12 both are equal and the second move is skipped.
        const QString before = w_.CurrentId();
        w_.RefreshReturningTo(before);
        if (!saved.isEmpty() && saved != before) {
            w_.ReadAll();
            if (d->Active() && d->Locate(QStringLiteral("KOJI_ID"), saved))
                w_.SelectCurrentRowAlone();
        }
    }
    if (fontColour)
        w_.A_EDIT_FONT_COLOR_CHANGEExecute();
    w_.RxDBGrid1->viewport()->update();
    w_.RxDBGrid1->setFocus();
    w_.RecordCountCheck();
    return true;
}

// Needs no current row, so it also works on an empty list. The folder is set even without a folder
// pane, then to an empty string rather than nullopt.
bool TKojiListCommands::A_INSERTExecute()
{
    if (!EstimateOpeners().project)
        return false;
    ProjectOpenRequest req;
    req.OPEN_KOJI_ID = kRootFolderId;
    req.isNew = true;
    // The focused folder, kept while the tree is hidden (the root's own id
    // too); empty when none is focused.
    req.INS_K_FOLDER_ID = w_.FolderPane() ? w_.FolderPane()->FocusedFolderId() : QString();
    return openEditor(req, true);
}

bool TKojiListCommands::A_INS_COPYExecute()
{
    if (!EstimateOpeners().project)
        return false;
    const QString from = ActingCurrent();
    if (from.isEmpty())
        return false;
    ProjectOpenRequest req;
    req.OPEN_KOJI_ID = kRootFolderId;
    req.isNew = true;
    req.INS_K_FOLDER_ID = w_.FolderPane() ? w_.FolderPane()->FocusedFolderId() : QString();
    req.INS_COPY_KOJI_ID = from;
    return openEditor(req, false);
}

bool TKojiListCommands::A_LOADExecute()
{
    if (!EstimateOpeners().project)
        return false;
    const QString id = ActingCurrent();
    if (id.isEmpty())
        return false;
    w_.RxDBGrid1->setFocus();
    ProjectOpenRequest req;
    req.OPEN_KOJI_ID = id;
    // The old code goes along as an empty string when the list has no KOJI_CD field or its value
    // is null.
    const ds::Field *code = w_.DataSet()->FindField(QStringLiteral("KOJI_CD"));
    req.OLD_CD = code && !code->IsNull() ? code->AsString() : QString();
    return openEditor(req, true);
}

// Returns true even when nothing was imported, because the result tells that the dialog was shown;
// only a finished import reads the list again.
bool TKojiListCommands::A_IMPORTExecute()
{
    if (!Import)
        return false;
    // Only a folder below the top node files the imported projects.
    QString folder = w_.FolderPane() ? w_.FolderPane()->FocusedFolderId() : QString();
    // With the top node focused the import gets an empty folder, unlike A_INSERTExecute, which
    // passes the top node's id on.
    if (folder == kRootFolderId)
        folder.clear();
    if (!Import(&w_, folder))
        return true;
    w_.A_DATASET_REFRESHExecute();
    w_.SelectCurrentRowAlone();
    return true;
}

bool TKojiListCommands::A_CD_FORMATExecute()
{
    QWidget *owner = F_main ? static_cast<QWidget *>(F_main) : static_cast<QWidget *>(&w_);
    const bool ok = CodeDigits ? CodeDigits(owner) : codeDigitsDialog(owner);
    if (ok)
        w_.A_DATASET_REFRESHExecute();
    return ok;
}

// ================================================================ registration

void AddKojiListCommands(TListWindow &window) { new TKojiListCommands(window); }

// An empty name matches any child, so the type alone decides among the direct children. Returns
// nullptr for a window without these commands.
TKojiListCommands *KojiListCommands(const TListWindow &window)
{
    return window.findChild<TKojiListCommands *>(QString(), Qt::FindDirectChildrenOnly);
}

void RegisterKojiListWindow()
{
    ListWindowParts parts = TListWindow::Parts(QStringLiteral("TF_koji"));
    parts.conditions = [](TListWindow &w) -> std::unique_ptr<IListConditions> {
        auto dialog = std::make_unique<conditions::TF_koji_sql>(&w);
        conditions::F_koji_sql = dialog.get();
        return dialog;
    };
    parts.folderPane = [](TListWindow &w) -> std::unique_ptr<IFolderPane> {
        auto tree = std::make_unique<TFolderTree>(KojiFolders(), u'\\' + w.Descriptor().regName, &w);
        tree->DocumentAlias = QStringLiteral("K");
        return tree;
    };
    parts.commands = &AddKojiListCommands;
    parts.columnDialog = [](TListWindow &w, bool) {
        conditions::TF_koji_column dialog(w.RxDBGrid1, &w);
        conditions::F_koji_column = &dialog;
        dialog.exec();
        return dialog.OK_FLG;
    };
    TListWindow::RegisterParts(QStringLiteral("TF_koji"), std::move(parts));
    TMainFrame::RegisterChildWindow(QStringLiteral("TF_koji"), [](TMainFrame &m) -> QWidget * {
        F_koji = new TListWindow(KojiListDescriptor(), &m);
        return F_koji;
    });
}

}  // namespace lists
