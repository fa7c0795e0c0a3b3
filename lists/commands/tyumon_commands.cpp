/*
 * Gives the purchase-order list its commands and registers that list with the main window. The
 * constructor makes the actions, ties them to their Execute methods and then lays them out. New
 * and copy share a path: find the estimate, read it from the database, reserve an order row, fill
 * an OrderOpenRequest and hand it to openEditor; open needs no reservation and goes straight to
 * the request. openEditor calls the order editor and moves the list onto a saved order. Editors
 * and outputs are reached through the shared openers table, whose slots may be empty.
 */
#include "lists/commands/tyumon_commands.h"

#include "app/frame/main_frame.h"
#include "data/modules/dm_db_m.h"
#include "data/modules/pick_lists.h"
#include "data/routines/reservation.h"
#include "lists/conditions/condition_dialogs.h"
#include "lists/window/list_window.h"
#include "lists/window/tyumon_list.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"
#include "platform/prompt/wait_cursor.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>

namespace lists {

const QString TTyumonListCommands::NotLinkedText = QStringLiteral("選択している注文書は工事に関連付けされていません。");


namespace {

// What a new order takes over from its estimate.
struct Estimate {
    QString M_NO;
    // Used by a new order only. A copy reads the same struct but passes on just M_NO and names the
    // source order instead.
    QString KOJI_NAME;
    QString KOJI_BASYO;
    QString TANKA_KUBUN;
};

// The estimate as stored now; its id bound, never spliced.
Estimate readEstimate(const QString &mId)
{
    Estimate e;
    // The CAST gives the parameter a text type of its own instead of the type of the M_ID column.
    fb::Statement q(DM_db_m->SQLC_DB,
                    QStringLiteral("SELECT M_NO, KOJI_NAME, KOJI_BASYO, TANKA_KUBUN FROM T_MITSUMORI "
                                   "WHERE M_ID = CAST(:M_ID AS VARCHAR(200))"));
    q.set(QStringLiteral("M_ID"), mId);
    q.open();
    // When no row matches, all four strings stay empty and no error is raised.
    if (q.fetch()) {
        // The indexes follow the column order of the SELECT, so the two have to change together.
        // NULL becomes an empty string.
        auto text = [&q](int i) { return q.isNull(i) ? QString() : q.value(i).toString(); };
        e.M_NO = text(0);
        e.KOJI_NAME = text(1);
        e.KOJI_BASYO = text(2);
        e.TANKA_KUBUN = text(3);
    }
    return e;
}

}  // namespace

TTyumonListCommands::TTyumonListCommands(TListWindow &window) : TDocumentCommands(window, TyumonCommandKind())
{
    setObjectName(QStringLiteral("TyumonListCommands"));
    // Has to run before the layout, which copies the action pointers; until then they are nullptr.
    buildActions();
    buildToolbarAndMenus();
}

void TTyumonListCommands::buildActions()
{
    A_INSERT = CommandSlot(w_, "A_INSERT", QStringLiteral("新規"), QStringLiteral("注文書を新規作成します。"), Qt::Key_F1);
    A_LOAD = CommandSlot(w_, "A_LOAD", QStringLiteral("編集"), QStringLiteral("選択している注文書を編集します。"),
                         Qt::Key_F2);
    A_DELETE = CommandSlot(w_, "A_DELETE", QStringLiteral("削除"), QStringLiteral("選択している注文書を削除します。"),
                           Qt::Key_F3);
    A_INS_COPY = CommandSlot(w_, "A_INS_COPY", QStringLiteral("コピー"),
                             QStringLiteral("選択している注文書をコピーして新規作成します。"), Qt::Key_F4);
    A_KOJI_LOAD = CommandSlot(w_, "A_KOJI_LOAD", QStringLiteral("工事"),
                              QStringLiteral("選択している注文書の工事を表示します。"));
    A_LOCK = CommandSlot(w_, "A_LOCK", QStringLiteral("ロック"), QString(), QKeySequence(Qt::CTRL | Qt::Key_L));
    A_UNLOCK = CommandSlot(w_, "A_UNLOCK", QStringLiteral("解除"), QString(), QKeySequence(Qt::CTRL | Qt::Key_U));
    // The window is the menu's parent and deletes it. The menu reaches the user as a submenu entry
    // of the list's menu and popup.
    PM_LOCK = new QMenu(QStringLiteral("ロック"), &w_);
    PM_LOCK->setObjectName(QStringLiteral("PM_LOCK"));
    PM_LOCK->addActions({A_LOCK, A_UNLOCK});

    // The lambdas drop the bool that the Execute methods return to direct callers. With `this` as
    // context, the connections end when this object is destroyed.
    connect(A_INSERT, &QAction::triggered, this, [this] { A_INSERTExecute(); });
    connect(A_LOAD, &QAction::triggered, this, [this] { A_LOADExecute(); });
    connect(A_DELETE, &QAction::triggered, this, [this] { A_DELETEExecute(); });
    connect(A_INS_COPY, &QAction::triggered, this, [this] { A_INS_COPYExecute(); });
    connect(A_KOJI_LOAD, &QAction::triggered, this, [this] { A_KOJI_LOADExecute(); });
    connect(A_LOCK, &QAction::triggered, this, [this] { A_LOCKExecute(); });
    connect(A_UNLOCK, &QAction::triggered, this, [this] { A_UNLOCKExecute(); });

    // Takes the member pointer by reference, so the call both creates the action and stores it in
    // the class.
    auto output = [this](QAction *&a, const char *name, const QString &caption, const QString &hint) {
        a = new QAction(caption, &w_);
        a->setObjectName(QLatin1String(name));
        a->setStatusTip(hint);
        a->setToolTip(hint);
        w_.addAction(a);
    };
    output(A_P_ICHIRAN, "A_P_ICHIRAN", QStringLiteral("印刷"), QStringLiteral("注文一覧表を印刷します。"));
    output(A_P_ICHIRAN_XLS, "A_P_ICHIRAN_XLS", QStringLiteral("一覧表（Excel）"),
           QStringLiteral("注文一覧表をExcelに書き出します。"));
    // Read once, while the window is being built: the print and workbook openers have to be
    // registered before that. The conditions set further down are functions instead and look at
    // the table when they are called.
    A_P_ICHIRAN->setEnabled(bool(TyumonOpeners().listPrint));
    A_P_ICHIRAN_XLS->setEnabled(bool(TyumonOpeners().listBook));
    connect(A_P_ICHIRAN, &QAction::triggered, this, [this] { A_P_ICHIRANExecute(); });
    connect(A_P_ICHIRAN_XLS, &QAction::triggered, this, [this] { A_P_ICHIRAN_XLSExecute(); });

    // New, copy and open rest until the order editor is there; the project
    // until the project editor is.
    for (const char *n : {"A_INSERT", "A_LOAD", "A_INS_COPY"})
        w_.SetCommandCondition(QLatin1String(n), [] { return bool(TyumonOpeners().order); });
    w_.SetCommandCondition(QStringLiteral("A_KOJI_LOAD"), [] { return bool(EstimateOpeners().project); });
    // No visible-columns dialog and no folder tree here.
    w_.A_COLUMN->setVisible(false);
}

void TTyumonListCommands::buildToolbarAndMenus()
{
    const LayoutItem sep = LayoutItem::Separator();
    ListLayout l;
    l.menuTitle = QStringLiteral("注文書(&A)");
    l.columns = false;
    l.tools = {{A_INSERT, QStringLiteral("新規 [F1]")},   {A_LOAD, QStringLiteral("編集 ［F2］")},
               {A_DELETE, QStringLiteral("削除 ［F3］")}, {A_INS_COPY, QStringLiteral("コピー ［F4］")},
               sep, {A_KOJI_LOAD, QStringLiteral("工事(&K)")}};
    l.menu = {A_INSERT, A_LOAD, A_DELETE, A_INS_COPY, sep, A_KOJI_LOAD, sep, PM_LOCK, sep};
    // A copy of the menu as it stands here; entries added to l.menu after this line would not
    // reach the popup.
    l.popup = l.menu;
    l.listPrint = A_P_ICHIRAN;
    l.listBook = A_P_ICHIRAN_XLS;
    LayOutList(w_, l);
}

bool TTyumonListCommands::openEditor(const OrderOpenRequest &request)
{
    const auto &open = TyumonOpeners().order;
    if (!open)
        return false;
    // No result means that the editor could not be shown; a cancelled editor still gives a result,
    // with COMMIT_FLG false.
    const std::optional<OrderOpenResult> r = open(&w_, request);
    w_.RxDBGrid1->viewport()->update();
    // A saved order becomes the current row; a cancelled one leaves the
    // list as it is.
    if (r && r->COMMIT_FLG)
        w_.RefreshReturningTo(r->T_ID.isEmpty() ? request.OPEN_T_ID : r->T_ID);
    // Tells whether the editor was shown, not whether the order was saved, so cancelling also
    // returns true. After a save, an empty T_ID in the result falls back to the id that was
    // requested.
    return r.has_value();
}

std::optional<QString> TTyumonListCommands::reserve(const QString &mId, const QString &mNo)
{
    // The lambda runs the insert anew for each attempt. Without an id there is no row to edit, so
    // both callers stop before opening the editor.
    return ReserveWithRetry([&] { return DM_db_m->INSERT_T_TYUMON(mId, mNo); }, kTyumonReserveFailText, &w_);
}

bool TTyumonListCommands::A_INSERTExecute()
{
    // Checked before the user is asked to pick, so that no choice is made that could not be
    // followed by an editor.
    if (!TyumonOpeners().order || !PickLists || !connectionCheck())
        return false;
    // Every estimate may be chosen, locked ones too; a cancel reserves nothing.
    std::optional<PickResult> chosen;
    {
        // The inner block ends the wait cursor before the estimate is read and the editor opens.
        WaitCursor wait;
        chosen = PickLists->Pick(PickKind::Mitsumori, PickRequest{}, &w_);
    }
    w_.RxDBGrid1->viewport()->update();
    if (!chosen || chosen->value.isEmpty())
        return false;
    const QString mId = chosen->value;
    // Read before reserving, because the new order is numbered after the estimate's M_NO.
    const Estimate e = readEstimate(mId);
    const std::optional<QString> id = reserve(mId, e.M_NO);
    if (!id)
        return false;
    OrderOpenRequest req;
    req.OPEN_T_ID = *id;
    req.isNew = true;
    req.M_ID = mId;
    req.M_NO = e.M_NO;
    req.INS_KOJI_NAME = e.KOJI_NAME;
    req.INS_KOJI_BASYO = e.KOJI_BASYO;
    req.INS_TANKA_KUBUN = e.TANKA_KUBUN;
    return openEditor(req);
}

bool TTyumonListCommands::A_INS_COPYExecute()
{
    const QString from = CurrentToOpen(bool(TyumonOpeners().order), LockSettings::Current().copy);
    if (from.isEmpty())
        return false;
    // The copy is the next order of the source's estimate.
    const ds::Field *m = w_.DataSet()->FindField(QStringLiteral("M_ID"));
    // Taken from the current row, the same one `from` names, so it has to be read before
    // openEditor can refresh the list. A missing column or a NULL gives an empty id.
    const QString mId = m && !m->IsNull() ? m->AsString() : QString();
    const Estimate e = readEstimate(mId);
    const std::optional<QString> id = reserve(mId, e.M_NO);
    if (!id)
        return false;
    OrderOpenRequest req;
    req.OPEN_T_ID = *id;
    req.isNew = true;
    req.M_ID = mId;
    req.M_NO = e.M_NO;
    // The editor gets the source order's id and has to fetch the contents itself; the INS_KOJI and
    // INS_TANKA fields are left unset.
    req.INS_COPY_MODE = true;
    req.INS_COPY_T_ID = from;
    return openEditor(req);
}

bool TTyumonListCommands::A_LOADExecute()
{
    const QString id = CurrentToOpen(bool(TyumonOpeners().order), LockSettings::Current().load);
    if (id.isEmpty())
        return false;
    // isNew keeps its default and no estimate is passed: the order already has its row.
    OrderOpenRequest req;
    req.OPEN_T_ID = id;
    return openEditor(req);
}

bool TTyumonListCommands::A_KOJI_LOADExecute() { return OpenProjectOfCurrent(*this, NotLinkedText, false); }

bool TTyumonListCommands::A_P_ICHIRANExecute()
{
    return RunListOutput(w_, TyumonOpeners().listPrint, QStringLiteral("注文一覧表"));
}

bool TTyumonListCommands::A_P_ICHIRAN_XLSExecute()
{
    return RunListOutput(w_, TyumonOpeners().listBook, QStringLiteral("注文一覧"));
}

// ---------------------------------------------------------------- registration

void AddTyumonListCommands(TListWindow &window) { new TTyumonListCommands(window); }

TTyumonListCommands *TyumonListCommands(const TListWindow &window)
{
    // The empty name matches any object name, so the type alone decides. Looking at direct
    // children only keeps out the commands of windows nested deeper.
    return window.findChild<TTyumonListCommands *>(QString(), Qt::FindDirectChildrenOnly);
}

void RegisterTyumonListWindow()
{
    // Starts from the parts already registered under this name, so that entries set elsewhere
    // survive; only conditions and commands are replaced.
    ListWindowParts parts = TListWindow::Parts(QStringLiteral("TF_tyumon"));
    parts.conditions = [](TListWindow &w) -> std::unique_ptr<IListConditions> {
        auto dialog = std::make_unique<conditions::TF_tyumon_sql>(&w);
        // A plain pointer for access from elsewhere; ownership goes to the caller with the
        // returned unique_ptr.
        conditions::F_tyumon_sql = dialog.get();
        return dialog;
    };
    parts.commands = &AddTyumonListCommands;
    TListWindow::RegisterParts(QStringLiteral("TF_tyumon"), std::move(parts));
    TMainFrame::RegisterChildWindow(QStringLiteral("TF_tyumon"), [](TMainFrame &m) -> QWidget * {
        // F_tyumon follows the window made last: a second call of this factory overwrites it.
        F_tyumon = new TListWindow(TyumonListDescriptor(), &m);
        return F_tyumon;
    });
}

}  // namespace lists
