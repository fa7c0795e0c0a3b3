/*
 * Runs the invoice list and the payment list, and ties the two together. Invoices open through a
 * request and a shared openEditor, new ones only after an id has been reserved. The payments
 * command opens or raises the payment list while NYUKIN_FLG is true; that list's activation hook
 * sees the flag through F_seikyu, puts the current invoice into its conditions and runs the query.
 * While the flag is set the payment list also skips its own first query. A payment list made this
 * way is deleted with the invoice list.
 */
#include "lists/commands/seikyu_commands.h"

#include "app/frame/main_frame.h"
#include "data/modules/dm_db_m.h"
#include "data/routines/reservation.h"
#include "lists/commands/estimate_commands.h"
#include "lists/conditions/column_dialog.h"
#include "lists/conditions/condition_dialogs.h"
#include "lists/folders/folder_tree.h"
#include "lists/window/list_window.h"
#include "lists/window/seikyu_list.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/ui/message_box.h"
#include "platform/prompt/wait_cursor.h"

#include <QLabel>
#include <QAction>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScopeGuard>
#include <QToolBar>
#include <QToolButton>

namespace lists {

const QString TSeikyuListCommands::NotLinkedText = QStringLiteral("選択している請求書は工事に関連付けされていません。");
const QString TNyukinListCommands::DeleteQuestionText =
    QStringLiteral("選択している入金を削除してよろしいですか？\r\n\r\n注：一度削除すると元に戻せません。");

namespace {

// No dataset, no such field and a null value all give an empty string, so callers need no test of
// their own.
QString currentValue(ds::ClientDataSet *d, const char *field)
{
    const ds::Field *f = d ? d->FindField(QLatin1String(field)) : nullptr;
    return f && !f->IsNull() ? f->AsString() : QString();
}

}  // namespace

// ================================================================ invoices

TSeikyuListCommands::TSeikyuListCommands(TListWindow &window) : TDocumentCommands(window, SeikyuCommandKind())
{
    setObjectName(QStringLiteral("SeikyuListCommands"));
    buildActions();
    buildToolbarAndMenus();
}

TSeikyuListCommands::~TSeikyuListCommands()
{
    // The payment list made by 入金一覧 belongs to this list and goes with
    // it, without its own close handling (its instance is cleared by its
    // destruction).
    // Deleted from the event loop: this list is half torn down now, and the
    // main window's area must not activate anything while it is.
    if (paymentWindow_) {
        // In the main window the list sits in an MDI frame, and deleting the frame takes the list
        // with it; deleting the list alone would leave the frame behind empty. A list in a window
        // of its own has no such frame and is deleted itself.
        QWidget *frame = paymentWindow_->parentWidget();
        (frame && frame->inherits("QMdiSubWindow") ? frame : paymentWindow_.data())->deleteLater();
    }
}

void TSeikyuListCommands::buildActions()
{
    A_INSERT = CommandSlot(w_, "A_INSERT", QStringLiteral("新規"), QStringLiteral("請求書を新規作成します。"), Qt::Key_F1);
    A_LOAD = CommandSlot(w_, "A_LOAD", QStringLiteral("編集"), QStringLiteral("選択している請求書を編集します。"),
                         Qt::Key_F2);
    A_DELETE = CommandSlot(w_, "A_DELETE", QStringLiteral("削除"), QStringLiteral("選択している請求書を削除します。"),
                           Qt::Key_F3);
    A_INS_COPY = CommandSlot(w_, "A_INS_COPY", QStringLiteral("コピー"),
                             QStringLiteral("選択している請求書をコピーして新規作成します。"), Qt::Key_F4);
    A_NYUKIN = CommandSlot(w_, "A_NYUKIN", QStringLiteral("入金一覧(&N)"),
                           QStringLiteral("選択している請求書の入金一覧を表示します。"));
    A_KOJI_LOAD = CommandSlot(w_, "A_KOJI_LOAD", QStringLiteral("工事"),
                              QStringLiteral("選択している請求書の工事を表示します。"));
    A_JYOKYO_FLG_UPDATE = CommandSlot(w_, "A_JYOKYO_FLG_UPDATE", QStringLiteral("状況更新(&U)"),
                                      QStringLiteral("選択している請求書の状況を更新します。"));
    A_LOCK = CommandSlot(w_, "A_LOCK", QStringLiteral("ロック"), QString(), QKeySequence(Qt::CTRL | Qt::Key_L));
    A_UNLOCK = CommandSlot(w_, "A_UNLOCK", QStringLiteral("解除"), QString(), QKeySequence(Qt::CTRL | Qt::Key_U));
    PM_LOCK = new QMenu(QStringLiteral("ロック"), &w_);
    PM_LOCK->setObjectName(QStringLiteral("PM_LOCK"));
    PM_LOCK->addActions({A_LOCK, A_UNLOCK});

    connect(A_INSERT, &QAction::triggered, this, [this] { A_INSERTExecute(); });
    connect(A_LOAD, &QAction::triggered, this, [this] { A_LOADExecute(); });
    connect(A_DELETE, &QAction::triggered, this, [this] { A_DELETEExecute(); });
    connect(A_INS_COPY, &QAction::triggered, this, [this] { A_INS_COPYExecute(); });
    connect(A_NYUKIN, &QAction::triggered, this, [this] { A_NYUKINExecute(); });
    connect(A_KOJI_LOAD, &QAction::triggered, this, [this] { A_KOJI_LOADExecute(); });
    connect(A_JYOKYO_FLG_UPDATE, &QAction::triggered, this, [this] { A_JYOKYO_FLG_UPDATEExecute(); });
    connect(A_LOCK, &QAction::triggered, this, [this] { A_LOCKExecute(); });
    connect(A_UNLOCK, &QAction::triggered, this, [this] { A_UNLOCKExecute(); });

    // The commands whose window is not there yet stay disabled.
    for (const char *n : {"A_LOAD", "A_INS_COPY"})
        w_.SetCommandCondition(QLatin1String(n), [] { return bool(InvoiceOpeners().invoice); });
    w_.SetCommandCondition(QStringLiteral("A_KOJI_LOAD"), [] { return bool(EstimateOpeners().project); });
    // The framework's tax switch and reading columns have nothing to do here.
    w_.A_FOLDER->setText(QStringLiteral("表示"));
}

// Takes the actions and PM_LOCK as pointers, so buildActions has to run first. Locking is offered
// in the menu and the popup, not on the toolbar.
void TSeikyuListCommands::buildToolbarAndMenus()
{
    const LayoutItem sep = LayoutItem::Separator();
    ListLayout l;
    l.menuTitle = QStringLiteral("請求書(&A)");
    l.sqlHint = QStringLiteral("表示する請求書を絞り込みます。");
    l.tools = {{A_INSERT, QStringLiteral("新規 [F1]")},     {A_LOAD, QStringLiteral("編集 ［F2］")},
               {A_DELETE, QStringLiteral("削除 ［F3］")},   {A_INS_COPY, QStringLiteral("コピー ［F4］")},
               sep, A_NYUKIN, sep, {A_KOJI_LOAD, QStringLiteral("工事(&K)")}, sep, A_JYOKYO_FLG_UPDATE};
    l.menu = {A_INSERT, A_LOAD, A_DELETE, A_INS_COPY, sep, A_NYUKIN, A_KOJI_LOAD, sep, A_JYOKYO_FLG_UPDATE, sep,
              PM_LOCK, sep};
    l.popup = {A_INSERT, A_LOAD, A_DELETE, A_INS_COPY, sep, A_NYUKIN, A_JYOKYO_FLG_UPDATE, sep, A_KOJI_LOAD, sep,
               PM_LOCK, sep};
    LayOutList(w_, l);
}

// The id is known before the editor opens, for a new invoice too, since it was reserved; so the
// list can return to OPEN_S_ID after a commit. The result tells that the editor was shown, and is
// true after a cancel as well.
bool TSeikyuListCommands::openEditor(const InvoiceEditRequest &request)
{
    const auto &open = InvoiceOpeners().invoice;
    if (!open)
        return false;
    const bool committed = open(&w_, request);
    w_.RxDBGrid1->viewport()->update();
    // A saved invoice becomes the current row; a cancelled one leaves the
    // list as it is.
    if (committed)
        w_.RefreshReturningTo(request.OPEN_S_ID);
    return true;
}

bool TSeikyuListCommands::A_INSERTExecute()
{
    // These tests come before the reservation, so a refused command does not use up an invoice id.
    if (!InvoiceOpeners().invoice || !connectionCheck() || !ListOpen(false))
        return false;
    const std::optional<QString> id =
        ReserveWithRetry([] { return DM_db_m->INSERT_T_SEIKYU(); }, kSeikyuReserveFailText, &w_);
    if (!id)
        return false;
    InvoiceEditRequest req;
    req.OPEN_S_ID = *id;
    req.isNew = true;
    // The focused folder (the root's own id too); none without a tree.
    req.INS_S_FOLDER_ID = w_.FolderPane() ? w_.FolderPane()->FocusedFolderId() : QString();
    return openEditor(req);
}

bool TSeikyuListCommands::A_INS_COPYExecute()
{
    // An empty id means do not go on, so one test is enough here. The source is settled before an
    // id is reserved for the copy.
    const QString from = CurrentToOpen(bool(InvoiceOpeners().invoice), LockSettings::Current().copy);
    if (from.isEmpty())
        return false;
    const std::optional<QString> id =
        ReserveWithRetry([] { return DM_db_m->INSERT_T_SEIKYU(); }, kSeikyuReserveFailText, &w_);
    if (!id)
        return false;
    // INS_S_FOLDER_ID stays unset for a copy, while a new invoice sets it, if only to an empty
    // string.
    InvoiceEditRequest req;
    req.OPEN_S_ID = *id;
    req.isNew = true;
    req.INS_COPY_MODE = true;
    req.INS_COPY_S_ID = from;
    return openEditor(req);
}

bool TSeikyuListCommands::A_LOADExecute()
{
    // The same call as for a copy, but under the lock setting for editing. No id is reserved and
    // isNew stays false, because the invoice exists.
    const QString id = CurrentToOpen(bool(InvoiceOpeners().invoice), LockSettings::Current().load);
    if (id.isEmpty())
        return false;
    InvoiceEditRequest req;
    req.OPEN_S_ID = id;
    return openEditor(req);
}

bool TSeikyuListCommands::A_KOJI_LOADExecute() { return OpenProjectOfCurrent(*this, NotLinkedText, false); }

bool TSeikyuListCommands::A_NYUKINExecute()
{
    if (!connectionCheck() || !ListOpen(false) || !A_NYUKIN->isEnabled())
        return false;
    // NyukinListActivated and NyukinFirstQuerySkipped both read this flag, so it must be set
    // before the payment list is made or activated.
    NYUKIN_FLG = true;
    WaitCursor wait;
    // Clears the flag on each way out. Left set, a later activation of the payment list by the
    // user would narrow it to the current invoice again.
    auto done = qScopeGuard([this] { NYUKIN_FLG = false; });
    // Taken now, because F_nyukin is filled further down and could no longer tell a new window
    // from an old one.
    const bool made = F_nyukin == nullptr;
    if (F_main && TMainFrame::HasOpener(QStringLiteral("TF_nyukin"))) {
        // Made when there is none, shown and activated: the activation
        // narrows it to the current invoice while NYUKIN_FLG holds.
        if (made)
            F_main->FIRST_CHILD = false;
        F_main->OpenForm(QStringLiteral("TF_nyukin"));
    } else if (made) {
        // No main window (a test, a tool): a window of its own.
        F_nyukin = new TListWindow(NyukinListDescriptor(), &w_);
        F_nyukin->setWindowFlag(Qt::Window);
        F_nyukin->show();
        // No main frame reports the activation here, so the hook is called by hand, with the flag
        // still set.
        NyukinListActivated(*F_nyukin);
    } else {
        F_nyukin->show();
        F_nyukin->raise();
        NyukinListActivated(*F_nyukin);
    }
    // Only a payment list made by this command is tied to the invoice list. One that was there
    // already is left as it stands: recorded if an earlier run made it, otherwise independent of
    // the invoice list.
    if (made && F_nyukin)
        paymentWindow_ = F_nyukin;
    return F_nyukin != nullptr;
}

// Acts only while A_NYUKINExecute runs; at other times it returns false and leaves the payment
// list's conditions and rows alone. True means that the query has been run.
bool NyukinListActivated(TListWindow &window)
{
    TSeikyuListCommands *invoices = F_seikyu ? SeikyuListCommands(*F_seikyu) : nullptr;
    if (!invoices || !invoices->NYUKIN_FLG)
        return false;
    auto *dialog = dynamic_cast<conditions::TF_nyukin_sql *>(window.Conditions());
    ds::ClientDataSet *d = F_seikyu->DataSet();
    // An empty or closed invoice list leaves the conditions as they were, yet the query below
    // still runs with them.
    if (dialog && d && d->Active() && !d->IsEmpty())
        dialog->SetInvoice(currentValue(d, "S_ID"), currentValue(d, "S_NO"), currentValue(d, "KOJI_NAME"));
    window.A_EXECSQLExecute();
    return true;
}

// Answers yes while the flag is set, as the activation then runs the query with the invoice's
// conditions anyway; a first query before that would be read and thrown away.
bool NyukinFirstQuerySkipped()
{
    TSeikyuListCommands *invoices = F_seikyu ? SeikyuListCommands(*F_seikyu) : nullptr;
    return invoices && invoices->NYUKIN_FLG;
}

// ================================================================ payments

TNyukinListCommands::TNyukinListCommands(TListWindow &window) : TDocumentCommands(window, NyukinCommandKind())
{
    setObjectName(QStringLiteral("NyukinListCommands"));
    buildActions();
    buildToolbarAndMenus();
}

void TNyukinListCommands::buildActions()
{
    A_INSERT = CommandSlot(w_, "A_INSERT", QStringLiteral("新規"), QString(), Qt::Key_F1);
    A_LOAD = CommandSlot(w_, "A_LOAD", QStringLiteral("編集"), QString(), Qt::Key_F2);
    A_DELETE = CommandSlot(w_, "A_DELETE", QStringLiteral("削除"), QString(), Qt::Key_F3);
    A_COPY = CommandSlot(w_, "A_COPY", QStringLiteral("コピー"), QString(), Qt::Key_F4);
    A_KOJI_LOAD = CommandSlot(w_, "A_KOJI_LOAD", QStringLiteral("工事"), QString());
    connect(A_INSERT, &QAction::triggered, this, [this] { A_INSERTExecute(); });
    connect(A_LOAD, &QAction::triggered, this, [this] { A_LOADExecute(); });
    connect(A_DELETE, &QAction::triggered, this, [this] { A_DELETEExecute(); });
    connect(A_COPY, &QAction::triggered, this, [this] { A_COPYExecute(); });
    connect(A_KOJI_LOAD, &QAction::triggered, this, [this] { A_KOJI_LOADExecute(); });
    for (const char *n : {"A_LOAD", "A_COPY"})
        w_.SetCommandCondition(QLatin1String(n), [] { return bool(InvoiceOpeners().payment); });
    w_.SetCommandCondition(QStringLiteral("A_KOJI_LOAD"), [] { return bool(EstimateOpeners().project); });
    // No visible-columns dialog and no tax panel here.
    w_.A_COLUMN->setVisible(false);
    w_.SB_SHITA[3]->clear();
}

void TNyukinListCommands::buildToolbarAndMenus()
{
    const LayoutItem sep = LayoutItem::Separator();
    ListLayout l;
    l.menuTitle = QStringLiteral("入金(&A)");
    l.sortTitle = QStringLiteral("登録順に並べ替え");
    l.columns = false;
    l.tools = {{A_INSERT, QStringLiteral("新規 [F1]")},   {A_LOAD, QStringLiteral("編集 ［F2］")},
               {A_DELETE, QStringLiteral("削除 ［F3］")}, {A_COPY, QStringLiteral("コピー ［F4］")},
               sep, {A_KOJI_LOAD, QStringLiteral("工事(&K)")}};
    l.menu = {A_INSERT, A_LOAD, A_DELETE, A_COPY, sep, A_KOJI_LOAD, sep};
    // The popup is a copy of the menu list, so a command added above appears in both.
    l.popup = l.menu;
    LayOutList(w_, l);
}

bool TNyukinListCommands::openEntry(const PaymentEditRequest &request)
{
    const auto &open = InvoiceOpeners().payment;
    if (!open)
        return false;
    PaymentEditResult r;
    {
        WaitCursor wait;
        r = open(&w_, request);
    }
    w_.RxDBGrid1->viewport()->update();
    // No payment id is reserved beforehand, so the row to return to comes from the entry's result.
    // A new payment saved as 31 has an empty id in the request and 31 in the result, and the list
    // moves there. A commit without an id only refreshes, and a cancel reads nothing.
    if (r.COMMIT_FLG) {
        if (r.NYUKIN_ID.isEmpty())
            w_.A_DATASET_REFRESHExecute();
        else
            w_.RefreshReturningTo(r.NYUKIN_ID);
    }
    return true;
}

bool TNyukinListCommands::A_INSERTExecute()
{
    // A new payment needs no current row, so the open list is tested directly here; copy and edit
    // depend on ActingCurrent giving them a row.
    if (!InvoiceOpeners().payment || !connectionCheck() || !ListOpen(false))
        return false;
    return openEntry({});  // the entry proposes the invoice of the conditions itself
}

bool TNyukinListCommands::A_COPYExecute()
{
    if (!InvoiceOpeners().payment || !connectionCheck())
        return false;
    const QString from = ActingCurrent();
    if (from.isEmpty())
        return false;
    PaymentEditRequest req;
    req.INS_COPY_MODE = true;
    req.INS_COPY_NYUKIN_ID = from;
    return openEntry(req);
}

bool TNyukinListCommands::A_LOADExecute()
{
    if (!InvoiceOpeners().payment || !connectionCheck())
        return false;
    const QString id = ActingCurrent();
    if (id.isEmpty())
        return false;
    // A filled OPEN_NYUKIN_ID is all that marks this as an edit, since the request has no isNew; a
    // copy leaves it empty.
    PaymentEditRequest req;
    req.OPEN_NYUKIN_ID = id;
    return openEntry(req);
}

bool TNyukinListCommands::A_KOJI_LOADExecute()
{
    // Shares the routine and the text with the invoice list, so the message speaks of the selected
    // invoice, not of a payment.
    return OpenProjectOfCurrent(*this, TSeikyuListCommands::NotLinkedText, false);
}

// ================================================================ registration

void AddSeikyuListCommands(TListWindow &window) { new TSeikyuListCommands(window); }
void AddNyukinListCommands(TListWindow &window) { new TNyukinListCommands(window); }

// Matched by type, since an empty name accepts any child. It gives nullptr when the window has no
// invoice commands, and NyukinListActivated tests for that.
TSeikyuListCommands *SeikyuListCommands(const TListWindow &window)
{
    return window.findChild<TSeikyuListCommands *>(QString(), Qt::FindDirectChildrenOnly);
}

TNyukinListCommands *NyukinListCommands(const TListWindow &window)
{
    return window.findChild<TNyukinListCommands *>(QString(), Qt::FindDirectChildrenOnly);
}

void RegisterSeikyuListWindows()
{
    ListWindowParts invoices = TListWindow::Parts(QStringLiteral("TF_seikyu"));
    invoices.conditions = [](TListWindow &w) -> std::unique_ptr<IListConditions> {
        auto dialog = std::make_unique<conditions::TF_seikyu_sql>(&w);
        conditions::F_seikyu_sql = dialog.get();
        return dialog;
    };
    invoices.folderPane = [](TListWindow &w) -> std::unique_ptr<IFolderPane> {
        return std::make_unique<TFolderTree>(SeikyuFolders(), u'\\' + w.Descriptor().regName, &w);
    };
    invoices.commands = &AddSeikyuListCommands;
    invoices.columnDialog = [](TListWindow &w, bool) {
        conditions::TF_seikyu_column dialog(w.RxDBGrid1, &w);
        conditions::F_seikyu_column = &dialog;
        dialog.exec();
        return dialog.OK_FLG;
    };
    TListWindow::RegisterParts(QStringLiteral("TF_seikyu"), std::move(invoices));

    ListWindowParts payments = TListWindow::Parts(QStringLiteral("TF_nyukin"));
    payments.conditions = [](TListWindow &w) -> std::unique_ptr<IListConditions> {
        auto dialog = std::make_unique<conditions::TF_nyukin_sql>(&w);
        conditions::F_nyukin_sql = dialog.get();
        return dialog;
    };
    payments.commands = &AddNyukinListCommands;
    // These two hooks belong together: the first query is skipped only because the activation runs
    // one while NYUKIN_FLG holds. With the second alone, the payments command would open a list
    // that has not been queried.
    payments.activated = &NyukinListActivated;
    payments.skipFirstQuery = &NyukinFirstQuerySkipped;
    TListWindow::RegisterParts(QStringLiteral("TF_nyukin"), std::move(payments));

    // F_seikyu is set here, and the two payment hooks reach the invoice commands through it.
    TMainFrame::RegisterChildWindow(QStringLiteral("TF_seikyu"), [](TMainFrame &m) -> QWidget * {
        F_seikyu = new TListWindow(SeikyuListDescriptor(), &m);
        return F_seikyu;
    });
    // With this opener registered and a main window present, A_NYUKINExecute goes through OpenForm
    // instead of making a window itself.
    TMainFrame::RegisterChildWindow(QStringLiteral("TF_nyukin"), [](TMainFrame &m) -> QWidget * {
        F_nyukin = new TListWindow(NyukinListDescriptor(), &m);
        return F_nyukin;
    });
}

}  // namespace lists
