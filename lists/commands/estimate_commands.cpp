#include "lists/commands/estimate_commands.h"

#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/routines/reservation.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "lists/folders/folder_tree.h"
#include "lists/window/list_window.h"
#include "app/grid/multi_title_grid.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/ui/message_box.h"
#include "platform/prompt/wait_cursor.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

namespace lists {

const QString TEstimateListCommands::NotLinkedText = QStringLiteral("選択している見積書は工事に関連付けされていません。");
const QString TEstimateListCommands::NewProjectQuestionText =
    QStringLiteral("選択している見積書は工事に関連付けされていません。\r\n\r\n新規に工事を作成しますか？");

TEstimateListCommands::TEstimateListCommands(TListWindow &window) : TDocumentCommands(window, EstimateCommandKind())
{
    setObjectName(QStringLiteral("EstimateListCommands"));
    buildActions();
    buildToolbarAndMenus();
}

void TEstimateListCommands::buildActions()
{
    // The slots the window keeps (enabled by its row count), given their
    // captions, keys and handlers.
    auto slot = [this](const char *name, const QString &caption, const QString &hint,
                       const QKeySequence &key = {}) { return CommandSlot(w_, name, caption, hint, key); };
    A_INSERT = slot("A_INSERT", QStringLiteral("新規"), QStringLiteral("見積書を新規作成します。"), Qt::Key_F1);
    A_LOAD = slot("A_LOAD", QStringLiteral("編集"), QStringLiteral("選択している見積書を編集します。"), Qt::Key_F2);
    A_DELETE = slot("A_DELETE", QStringLiteral("削除"), QStringLiteral("選択している見積書を削除します。"), Qt::Key_F3);
    A_INS_COPY = slot("A_INS_COPY", QStringLiteral("コピー"),
                      QStringLiteral("選択している見積書をコピーして新規作成します。"), Qt::Key_F4);
    A_YOSAN = slot("A_YOSAN", QStringLiteral("実行予算書"), QStringLiteral("選択している見積書の実行予算を表示します。"),
                   QKeySequence(Qt::SHIFT | Qt::Key_Return));
    A_SEIKYU_INSERT = slot("A_SEIKYU_INSERT", QStringLiteral("請求書を作成"),
                           QStringLiteral("選択している見積書から請求書を作成します。"));
    A_SEIKYU_GOKEI_INSERT = slot("A_SEIKYU_GOKEI_INSERT", QStringLiteral("合計請求書を作成"),
                                 QStringLiteral("選択している見積書から合計請求書を作成します。"));
    A_KOJI_LOAD = slot("A_KOJI_LOAD", QStringLiteral("工事"), QStringLiteral("選択している見積書の工事を表示します。"));
    A_JYOKYO_FLG_UPDATE = slot("A_JYOKYO_FLG_UPDATE", QStringLiteral("状況更新(&U)"),
                               QStringLiteral("選択している見積書の状況を更新します。"));
    A_LOCK = slot("A_LOCK", QStringLiteral("ロック"), QString(), QKeySequence(Qt::CTRL | Qt::Key_L));
    A_UNLOCK = slot("A_UNLOCK", QStringLiteral("解除"), QString(), QKeySequence(Qt::CTRL | Qt::Key_U));

    PM_SEIKYU = new QMenu(&w_);
    PM_SEIKYU->setObjectName(QStringLiteral("PM_SEIKYU"));
    PM_SEIKYU->addActions({A_SEIKYU_INSERT, A_SEIKYU_GOKEI_INSERT});
    A_SEIKYU_POPUP = slot("A_SEIKYU_POPUP", QStringLiteral("請求書"), QString());
    A_SEIKYU_POPUP->setMenu(PM_SEIKYU);
    PM_LOCK = new QMenu(QStringLiteral("ロック"), &w_);
    PM_LOCK->setObjectName(QStringLiteral("PM_LOCK"));
    PM_LOCK->addActions({A_LOCK, A_UNLOCK});
    A_LOCK_POPUP = slot("A_LOCK_POPUP", QStringLiteral("ロック"), QStringLiteral("データのロックを行います。"));
    A_LOCK_POPUP->setMenu(PM_LOCK);

    connect(A_INSERT, &QAction::triggered, this, [this] { A_INSERTExecute(); });
    connect(A_LOAD, &QAction::triggered, this, [this] { A_LOADExecute(); });
    connect(A_DELETE, &QAction::triggered, this, [this] { A_DELETEExecute(); });
    connect(A_INS_COPY, &QAction::triggered, this, [this] { A_INS_COPYExecute(); });
    connect(A_YOSAN, &QAction::triggered, this, [this] { A_YOSANExecute(); });
    connect(A_SEIKYU_INSERT, &QAction::triggered, this, [this] { A_SEIKYU_INSERTExecute(); });
    connect(A_SEIKYU_GOKEI_INSERT, &QAction::triggered, this, [this] { A_SEIKYU_GOKEI_INSERTExecute(); });
    connect(A_KOJI_LOAD, &QAction::triggered, this, [this] { A_KOJI_LOADExecute(); });
    connect(A_JYOKYO_FLG_UPDATE, &QAction::triggered, this, [this] { A_JYOKYO_FLG_UPDATEExecute(); });
    connect(A_LOCK, &QAction::triggered, this, [this] { A_LOCKExecute(); });
    connect(A_UNLOCK, &QAction::triggered, this, [this] { A_UNLOCKExecute(); });

    auto output = [this](QAction *&a, const char *name, const QString &caption, const QString &hint) {
        a = new QAction(caption, &w_);
        a->setObjectName(QLatin1String(name));
        a->setStatusTip(hint);
        a->setToolTip(hint);
        w_.addAction(a);
    };
    output(A_P_ICHIRAN, "A_P_ICHIRAN", QStringLiteral("印刷"), QStringLiteral("見積一覧表を印刷します。"));
    output(A_P_ICHIRAN_XLS, "A_P_ICHIRAN_XLS", QStringLiteral("一覧表（Excel）"),
           QStringLiteral("見積一覧表をExcelに書き出します。"));
    A_P_ICHIRAN->setEnabled(bool(EstimateOpeners().listPrint));
    A_P_ICHIRAN_XLS->setEnabled(bool(EstimateOpeners().listBook));
    connect(A_P_ICHIRAN, &QAction::triggered, this, [this] { A_P_ICHIRANExecute(); });
    connect(A_P_ICHIRAN_XLS, &QAction::triggered, this, [this] { A_P_ICHIRAN_XLSExecute(); });

    // The commands whose window is not there yet stay disabled.
    const EstimateListOpeners &o = EstimateOpeners();
    w_.SetCommandCondition(QStringLiteral("A_YOSAN"), [] { return bool(EstimateOpeners().budget); });
    w_.SetCommandCondition(QStringLiteral("A_SEIKYU_INSERT"), [] { return bool(EstimateOpeners().invoice); });
    w_.SetCommandCondition(QStringLiteral("A_SEIKYU_GOKEI_INSERT"), [] {
        return EstimateOpeners().invoice && EstimateOpeners().combinedDialog;
    });
    w_.SetCommandCondition(QStringLiteral("A_KOJI_LOAD"), [] { return bool(EstimateOpeners().project); });
    // A menu's action follows the menu widget's enabled state (and the
    // window's, which the list switches off while it queries): set it there.
    PM_SEIKYU->setEnabled(bool(o.invoice));
}

void TEstimateListCommands::buildToolbarAndMenus()
{
    const LayoutItem sep = LayoutItem::Separator();
    ListLayout l;
    l.menuTitle = QStringLiteral("見積書(&A)");
    l.tools = {{A_INSERT, QStringLiteral("新規 [F1]")},   {A_LOAD, QStringLiteral("編集 ［F2］")},
               {A_DELETE, QStringLiteral("削除 ［F3］")}, {A_INS_COPY, QStringLiteral("コピー ［F4］")},
               sep, {A_YOSAN, QStringLiteral("実行予算(&Y)")}, {A_SEIKYU_POPUP, QStringLiteral("請求書(&S)")},
               sep, {A_KOJI_LOAD, QStringLiteral("工事(&K)")}, sep, A_JYOKYO_FLG_UPDATE};
    // The grid's pop-up holds the same document items as the menu.
    l.menu = {A_INSERT, A_LOAD, A_DELETE, A_INS_COPY, sep, A_YOSAN, sep, A_SEIKYU_INSERT, A_SEIKYU_GOKEI_INSERT, sep,
              A_KOJI_LOAD, sep, A_JYOKYO_FLG_UPDATE, A_LOCK_POPUP, sep};
    l.popup = l.menu;
    l.listPrint = A_P_ICHIRAN;
    l.listBook = A_P_ICHIRAN_XLS;
    LayOutList(w_, l);
}

// ---------------------------------------------------------------- list outputs


bool TEstimateListCommands::A_P_ICHIRANExecute()
{
    return RunListOutput(w_, EstimateOpeners().listPrint, QStringLiteral("見積一覧表"));
}

bool TEstimateListCommands::A_P_ICHIRAN_XLSExecute()
{
    return RunListOutput(w_, EstimateOpeners().listBook, QStringLiteral("見積一覧"));
}

// ---------------------------------------------------------------- the estimate editor

bool TEstimateListCommands::openEditor(const QString &id, bool isNew, bool copy, const QString &copyFrom,
                                       const QString &folder)
{
    if (!DM_db_m || !DM_db_lookup)
        return false;
    TF_mitsumori_sub::OpenRequest req;
    req.OPEN_M_ID = id;
    req.isNew = isNew;
    req.KOJI_INS_MODE = false;
    req.INS_COPY_MODE = copy;
    req.INS_COPY_M_ID = copyFrom;
    req.INS_M_FOLDER_ID = folder;
    const std::optional<bool> committed = TF_mitsumori_sub::RunModal(&w_, *DM_db_m, *DM_db_lookup, req);
    w_.RxDBGrid1->viewport()->update();
    if (committed.value_or(false))
        w_.RefreshReturningTo(id);
    return committed.has_value();
}

bool TEstimateListCommands::A_INSERTExecute()
{
    if (!connectionCheck() || !ListOpen(false))
        return false;
    const std::optional<QString> id =
        ReserveWithRetry([] { return DM_db_m->INSERT_T_MITSUMORI(); }, kMitsumoriReserveFailText, &w_);
    if (!id)
        return false;
    // The focused folder (the root "0000000000" too); none without a tree.
    const QString folder = w_.FolderPane() ? w_.FolderPane()->FocusedFolderId() : QString();
    return openEditor(*id, true, false, QString(), folder);
}

bool TEstimateListCommands::A_INS_COPYExecute()
{
    const QString from = CurrentToOpen(true, LockSettings::Current().copy);
    if (from.isEmpty())
        return false;
    const std::optional<QString> id =
        ReserveWithRetry([] { return DM_db_m->INSERT_T_MITSUMORI(); }, kMitsumoriReserveFailText, &w_);
    if (!id)
        return false;
    return openEditor(*id, true, true, from, QString());
}

bool TEstimateListCommands::A_LOADExecute()
{
    const QString id = CurrentToOpen(true, LockSettings::Current().load);
    if (id.isEmpty())
        return false;
    return openEditor(id, false, false, QString(), QString());
}

// ---------------------------------------------------------------- the windows of other documents

std::optional<QString> TEstimateListCommands::reserveInvoice()
{
    return ReserveWithRetry([] { return DM_db_m->INSERT_T_SEIKYU(); }, kSeikyuReserveFailText, &w_);
}

bool TEstimateListCommands::A_YOSANExecute()
{
    const auto &open = EstimateOpeners().budget;
    if (!open || !connectionCheck())
        return false;
    const QString id = ActingCurrent();
    if (id.isEmpty() || Refused(LockSettings::Current().load, id, true))
        return false;
    open(&w_, id);
    w_.RxDBGrid1->viewport()->update();
    w_.A_DATASET_REFRESHExecute();
    return true;
}

bool TEstimateListCommands::A_SEIKYU_INSERTExecute()
{
    const auto &open = EstimateOpeners().invoice;
    if (!open || !connectionCheck() || !ListOpen(true))
        return false;
    const QString mId = w_.CurrentId();  // the selection stays as it is
    if (Refused(LockSettings::Current().readLines, mId, true))
        return false;
    const std::optional<QString> sId = reserveInvoice();
    if (!sId)
        return false;
    InvoiceOpenRequest req;
    req.OPEN_S_ID = *sId;
    req.INS_COPY_M_ID = mId;
    open(&w_, req);
    w_.RxDBGrid1->viewport()->update();
    return true;
}

bool TEstimateListCommands::A_SEIKYU_GOKEI_INSERTExecute()
{
    const EstimateListOpeners &o = EstimateOpeners();
    if (!o.invoice || !o.combinedDialog || !connectionCheck() || !ListOpen(true) || w_.SL_SELECT_LIST().isEmpty())
        return false;
    CombinedInvoiceDialogRequest ask;
    const QString order = ResolveOrderColumn(w_.Descriptor(), w_.ORDER_COLUMN);
    bool numeric = false;
    const int pos = order.toInt(&numeric);
    ask.orderField = numeric ? w_.Descriptor().select.value(pos - 1).field : order;
    ask.sortDirection = w_.SORT_DIRECTION;
    ask.selection = w_.SL_SELECT_LIST();
    std::shared_ptr<void> dialog = o.combinedDialog(&w_, ask);
    w_.RxDBGrid1->viewport()->update();
    if (!dialog)
        return false;
    const std::optional<QString> sId = reserveInvoice();
    if (!sId)
        return false;
    InvoiceOpenRequest req;
    req.OPEN_S_ID = *sId;
    req.GOKEI_SEIKYU_MODE = true;
    req.INS_COPY_M_ID = w_.CurrentId();
    req.GOKEI_SEIKYU_ONLY_ONE_FLG = ask.selection.size() == 1;
    o.invoice(&w_, req);  // while the dialog lives: the editor reads its choices
    w_.RxDBGrid1->viewport()->update();
    dialog.reset();
    return true;
}

bool TEstimateListCommands::A_KOJI_LOADExecute()
{
    const auto &open = EstimateOpeners().project;
    ds::ClientDataSet *d = w_.DataSet();
    if (!open || !ListOpen(true))
        return false;
    const QString mId = w_.CurrentId();
    const ds::Field *koji = d->FindField(QStringLiteral("KOJI_ID"));
    const ds::Field *code = d->FindField(QStringLiteral("KOJI_CD"));
    ProjectOpenRequest req;
    if (koji && !koji->IsNull() && !koji->AsString().isEmpty()) {
        req.OPEN_KOJI_ID = koji->AsString();
        req.OLD_CD = code ? code->AsString() : QString();
        w_.SelectCurrentRowAlone();
        w_.RxDBGrid1->setFocus();
    } else {
        if (LockCheck(mId, false)) {
            MessageBox::information(NotLinkedText, &w_);
            w_.RxDBGrid1->viewport()->update();
            return false;
        }
        if (MessageBox::confirm(NewProjectQuestionText, MessageBox::Buttons::YesNo, MessageBox::Result::Yes, &w_) !=
            MessageBox::Result::Yes)
            return false;
        req.OPEN_KOJI_ID = TDM_db_m::NO_ID;
        req.INS_M_ID = mId;
        req.isNew = true;
    }
    {
        WaitCursor wait;
        open(&w_, req);
        w_.RxDBGrid1->viewport()->update();
        w_.A_DATASET_REFRESHExecute();
    }
    return true;
}

// ---------------------------------------------------------------- registration

void AddEstimateListCommands(TListWindow &window) { new TEstimateListCommands(window); }

TEstimateListCommands *EstimateListCommands(const TListWindow &window)
{
    return window.findChild<TEstimateListCommands *>(QString(), Qt::FindDirectChildrenOnly);
}

}  // namespace lists
