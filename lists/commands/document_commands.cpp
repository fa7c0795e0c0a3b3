#include "lists/commands/document_commands.h"

#include "app/dialogs/password_dialogs.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "lists/commands/estimate_commands.h"
#include "lists/conditions/status_update.h"
#include "lists/folders/folder_tree.h"
#include "lists/window/list_window.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"
#include "platform/ui/message_box.h"
#include "platform/prompt/wait_cursor.h"

#include <QAction>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include <exception>

namespace lists {

LockSettings LockSettings::Current()
{
    LockSettings s;
    ds::ClientDataSet *lock = DM_db_lookup ? DM_db_lookup->CDS_T_LOCK : nullptr;
    if (!lock || !lock->Active() || lock->IsEmpty())
        return s;
    auto on = [](const char *name) { return DM_db_lookup->LockFlagOn(name); };
    s.use = on("USE_FLG");
    s.del = on("DELETE_FLG");
    s.copy = on("COPY_FLG");
    s.load = on("LOAD_FLG");
    s.status = on("JYOKYO_FLG");
    s.readLines = on("UCHIWAKE_READ_FLG");
    const ds::Field *pw = lock->FindField(QStringLiteral("UNLOCK_PASSWORD"));
    s.unlockPassword = pw && !pw->AsString().isEmpty();
    return s;
}

const DocumentCommandKind &EstimateCommandKind()
{
    static const DocumentCommandKind k{QStringLiteral("T_MITSUMORI"), QStringLiteral("M_ID"),
                                       QStringLiteral("見積書"),
                                       QStringLiteral("この見積書はロックされています。"),
                                       &TDM_db_m::MITSUMORI_DELETE};
    return k;
}

const DocumentCommandKind &SeikyuCommandKind()
{
    static const DocumentCommandKind k{
        QStringLiteral("T_SEIKYU"),
        QStringLiteral("S_ID"),
        QStringLiteral("請求書"),
        QStringLiteral("この請求書はロックされています。"),
        &TDM_db_m::SEIKYU_DELETE,
        QStringLiteral("選択している請求書を削除してよろしいですか？\r\n\r\n注1：一度削除すると元に戻せません。"
                       "\r\n注2：入金が登録されている請求書は削除されません。"),
        &TDM_db_m::SEIKYU_DELETE_CHECK};
    return k;
}

const DocumentCommandKind &NyukinCommandKind()
{
    static const DocumentCommandKind k{QStringLiteral("T_NYUKIN"),
                                       QStringLiteral("NYUKIN_ID"),
                                       QStringLiteral("入金"),
                                       QString(),
                                       &TDM_db_m::NYUKIN_DELETE,
                                       QString(),
                                       nullptr,
                                       false};
    return k;
}

const DocumentCommandKind &KojiCommandKind()
{
    static const DocumentCommandKind k{
        QStringLiteral("T_KOJI"),
        QStringLiteral("KOJI_ID"),
        QStringLiteral("工事"),
        QString(),
        &TDM_db_m::KOJI_DELETE,
        QStringLiteral("選択している工事を削除してよろしいですか？\r\n\r\n注１：一度削除すると元に戻せません。\r\n"
                       "注２：選択している工事の見積書、請求書、入金、注文書もすべて削除されます。"),
        nullptr,
        false,
        &TDM_db_m::KOJI_DELETE_CHECK};
    return k;
}

const DocumentCommandKind &TyumonCommandKind()
{
    static const DocumentCommandKind k{QStringLiteral("T_TYUMON"), QStringLiteral("T_ID"), QStringLiteral("注文書"),
                                       QStringLiteral("この注文書はロックされています。"), &TDM_db_m::TYUMON_DELETE};
    return k;
}

TDocumentCommands::TDocumentCommands(TListWindow &window, const DocumentCommandKind &kind)
    : QObject(&window), w_(window), kind_(kind)
{
}

bool TDocumentCommands::connectionCheck() const { return DM_db_m && DM_db_m->DB_CONNECT_CHK(); }

bool StoredLockCheck(const DocumentCommandKind &kind, const QString &id, bool dlg, QWidget *owner)
{
    if (!LockSettings::Current().use)
        return false;
    bool locked = true;
    if (DM_db_m) {
        // The key column comes from the kind's description, never from input.
        try {
            fb::Statement q(DM_db_m->SQLC_DB, QStringLiteral("SELECT LOCK_FLG FROM %1 WHERE %2 = CAST(:ID AS VARCHAR(200))")
                                                  .arg(kind.table, kind.keyField));
            q.set(QStringLiteral("ID"), id);
            q.open();
            locked = q.fetch() && !q.isNull(0);
        } catch (const std::exception &) {
            locked = true;  // unreadable: treated as locked, nothing is done to it
        }
    }
    if (locked && dlg)
        MessageBox::warning(kind.lockedText, owner);
    return locked;
}

void DeleteDocuments(const DocumentCommandKind &kind, const QStringList &ids,
                     const std::function<bool(const QString &id)> &skip, QWidget *owner)
{
    WaitCursor wait;
    for (const QString &id : ids) {
        if (skip && skip(id))
            continue;  // locked documents are skipped in bulk
        if (kind.deletable && !(DM_db_m->*kind.deletable)(id))
            continue;  // and so are those the kind keeps (an invoice with payments)
        if (!(DM_db_m->*kind.remove)(id))
            MessageBox::error(DM_db_m->FailureText(kCommandErrorText, kind.name, QStringLiteral("削除")), owner);
    }
}

bool MarkDocuments(const DocumentCommandKind &kind, const QStringList &ids, bool lock, QWidget *owner)
{
    WaitCursor wait;
    for (const QString &id : ids)
        if (!DM_db_m->DATA_LOCK(kind.table, kind.keyField, id, lock ? TDM_db_m::LOCK_MARK : QString())) {
            MessageBox::error(DM_db_m->FailureText(kCommandErrorText, kind.name, QStringLiteral("実行")), owner);
            return false;
        }
    return true;
}

QString LockQuestion(const DocumentCommandKind &kind, bool lock, bool passwordSet)
{
    if (!lock)
        return QStringLiteral("選択している%1のロックを解除します。よろしいですか？").arg(kind.name);
    QString question = QStringLiteral("選択している%1をロックします。よろしいですか？").arg(kind.name);
    if (passwordSet)
        question += QStringLiteral("\r\n\r\n※　ロックの解除にはパスワードが必要になります。");
    return question;
}

bool TDocumentCommands::LockCheck(const QString &id, bool dlg) const
{
    return StoredLockCheck(kind_, id, dlg, &w_);
}

bool TDocumentCommands::ListOpen(bool withRows) const
{
    ds::ClientDataSet *d = w_.DataSet();
    return d && d->Active() && (!withRows || !d->IsEmpty());
}

QStringList TDocumentCommands::ActingSelection()
{
    if (!ListOpen(true))
        return {};
    w_.EnsureCurrentSelected();
    return w_.SL_SELECT_LIST();
}

QString TDocumentCommands::ActingCurrent()
{
    if (!ListOpen(true))
        return {};
    w_.SelectCurrentRowAlone();
    return w_.CurrentId();
}

QString TDocumentCommands::CurrentToOpen(bool opener, bool lockFlag)
{
    if (!opener || !connectionCheck())
        return {};
    const QString id = ActingCurrent();
    return id.isEmpty() || Refused(lockFlag, id, true) ? QString() : id;
}

bool TDocumentCommands::DeleteSelected()
{
    if (!connectionCheck())
        return false;
    const QStringList ids = ActingSelection();
    if (ids.isEmpty())
        return false;
    const LockSettings lock = LockSettings::Current();
    if (ids.size() == 1 && (kind_.deleteCheck ? !(DM_db_m->*kind_.deleteCheck)(ids.front(), true)
                                              : Refused(lock.del, ids.front(), true)))
        return false;
    MessageBox::Request ask;
    ask.icon = MessageBox::Icon::Warning;
    ask.buttons = MessageBox::Buttons::YesNo;
    ask.defaultButton = MessageBox::Result::No;
    ask.text = !kind_.deleteQuestion.isEmpty()
                   ? kind_.deleteQuestion
                   : QStringLiteral("選択している%1を削除してよろしいですか？\r\n\r\n注：一度削除すると元に戻せません。")
                         .arg(kind_.name);
    if (MessageBox::show(ask, &w_) != MessageBox::Result::Yes)
        return false;
    DeleteDocuments(
        kind_, ids,
        [&](const QString &id) {
            return kind_.deleteCheck ? !(DM_db_m->*kind_.deleteCheck)(id, false) : Refused(lock.del, id, false);
        },
        &w_);
    w_.A_DATASET_REFRESHExecute();
    return true;
}

bool TDocumentCommands::UpdateStatus()
{
    if (!ListOpen(true) || !DM_db_m)
        return false;
    w_.EnsureCurrentSelected();
    conditions::StatusUpdate u;
    u.call = kind_.name;
    u.selection = w_.SL_SELECT_LIST();
    u.currentId = w_.CurrentId();
    const bool statusLocked = LockSettings::Current().status;
    u.locked = [this, statusLocked](const QString &id, bool report) { return Refused(statusLocked, id, report); };
    u.refresh = [this] { w_.A_DATASET_REFRESHExecute(); };
    u.owner = &w_;
    if (AskStatus)
        u.ask = AskStatus;
    const bool ok = conditions::RunStatusUpdate(u);
    w_.RxDBGrid1->viewport()->update();
    return ok;
}

bool TDocumentCommands::LockSelected()
{
    const LockSettings lock = LockSettings::Current();
    if (!lock.use) {
        MessageBox::information(kLockDisabledText, &w_);
        return false;
    }
    if (!connectionCheck())
        return false;
    const QStringList ids = ActingSelection();
    if (ids.isEmpty())
        return false;
    if (ids.size() == 1 && LockCheck(ids.front(), false))
        return false;
    if (MessageBox::confirm(LockQuestion(kind_, true, lock.unlockPassword), MessageBox::Buttons::YesNo,
                            MessageBox::Result::Yes, &w_) != MessageBox::Result::Yes)
        return false;
    if (!MarkDocuments(kind_, ids, true, &w_))
        return true;
    w_.A_DATASET_REFRESHExecute();
    return true;
}

bool TDocumentCommands::UnlockSelected()
{
    if (!connectionCheck())
        return false;
    const QStringList ids = ActingSelection();
    if (ids.isEmpty())
        return false;
    const LockSettings lock = LockSettings::Current();
    if (!lock.use)
        return false;
    if (ids.size() == 1 && !LockCheck(ids.front(), false))
        return false;
    if (lock.unlockPassword) {
        const bool ok = UnlockPassword ? UnlockPassword(&w_) : TF_lock_password::Run(&w_);
        if (!ok)
            return false;
    } else if (MessageBox::confirm(LockQuestion(kind_, false, false), MessageBox::Buttons::YesNo,
                                   MessageBox::Result::Yes, &w_) != MessageBox::Result::Yes) {
        return false;
    }
    if (!MarkDocuments(kind_, ids, false, &w_))
        return true;
    w_.A_DATASET_REFRESHExecute();
    return true;
}

QAction *CommandSlot(TListWindow &w, const char *name, const QString &caption, const QString &hint,
                     const QKeySequence &key)
{
    QAction *a = w.CommandAction(QLatin1String(name));
    if (!a) {
        a = new QAction(&w);
        a->setObjectName(QLatin1String(name));
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        w.addAction(a);
    }
    a->setText(caption);
    a->setStatusTip(hint);
    a->setToolTip(hint.isEmpty() ? caption : hint);
    if (!key.isEmpty())
        a->setShortcut(key);
    return a;
}

bool OpenProjectOfCurrent(TDocumentCommands &c, const QString &notLinked, bool checkConnection)
{
    TListWindow &w = c.Window();
    const auto &open = EstimateOpeners().project;
    if (!open || (checkConnection && !(DM_db_m && DM_db_m->DB_CONNECT_CHK())) || !c.ListOpen(true))
        return false;
    ds::ClientDataSet *d = w.DataSet();
    const ds::Field *koji = d->FindField(QStringLiteral("KOJI_ID"));
    const ds::Field *code = d->FindField(QStringLiteral("KOJI_CD"));
    if (!koji || koji->IsNull() || koji->AsString().isEmpty()) {
        MessageBox::information(notLinked, &w);
        w.RxDBGrid1->viewport()->update();
        return false;
    }
    ProjectOpenRequest req;
    req.OPEN_KOJI_ID = koji->AsString();
    req.OLD_CD = code ? code->AsString() : QString();
    w.SelectCurrentRowAlone();
    w.RxDBGrid1->setFocus();
    {
        WaitCursor wait;
        open(&w, req);
        w.RxDBGrid1->viewport()->update();
        w.A_DATASET_REFRESHExecute();
    }
    return true;
}

bool RunListOutput(TListWindow &w, const std::function<bool(QWidget *, const QString &)> &output,
                   const QString &call)
{
    ds::ClientDataSet *d = w.DataSet();
    if (!output || !d || !d->Active())
        return false;
    const QString current = w.CurrentId();
    bool done = false;
    {
        WaitCursor wait;
        ds::ControlsOff frozen(*d);
        auto back = [&] {
            if (!current.isEmpty())
                d->Locate(w.Descriptor().keyField, current);
        };
        try {
            done = output(&w, call);
        } catch (...) {
            back();
            throw;
        }
        back();
    }
    w.RxDBGrid1->viewport()->update();
    return done;
}

void ToolButton(QToolBar *bar, QAction *a, const QString &caption)
{
    a->setIconText(caption);
    bar->addAction(a);
    if (a->menu())
        if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(a)))
            b->setPopupMode(QToolButton::InstantPopup);
}


namespace {

void addItems(QMenu *m, const std::vector<LayoutItem> &items)
{
    for (const LayoutItem &i : items) {
        if (i.menu)
            m->addMenu(i.menu);
        else if (i.action)
            m->addAction(i.action);
        else
            m->addSeparator();
    }
}

}  // namespace

void LayOutList(TListWindow &w, const ListLayout &layout)
{
    auto *folders = dynamic_cast<TFolderTree *>(w.FolderPane());
    const bool folderPopup = folders && folders->A_FOLDER_POPUP;
    const bool folderMenu = folders && folders->PM_FOLDER;

    QToolBar *bar = w.ToolBar;
    bar->clear();
    for (const LayoutItem &i : layout.tools) {
        if (i.action)
            ToolButton(bar, i.action, i.caption.isEmpty() ? i.action->text() : i.caption);
        else
            bar->addSeparator();
    }
    if (folderPopup) {
        bar->addSeparator();
        ToolButton(bar, folders->A_FOLDER_POPUP, QStringLiteral("フォルダ(&F)"));
    }
    bar->addSeparator();
    if (!layout.sqlHint.isEmpty()) {
        w.A_SQL->setToolTip(layout.sqlHint);
        w.A_SQL->setStatusTip(layout.sqlHint);
    }
    ToolButton(bar, w.A_SQL, QStringLiteral("抽出 ［F5］"));
    bar->addSeparator();
    if (layout.columns) {
        ToolButton(bar, w.A_COLUMN, QStringLiteral("表示列(&V)"));
        bar->addSeparator();
    }
    if (layout.listPrint)
        ToolButton(bar, layout.listPrint, QStringLiteral("印刷(&P)"));
    ToolButton(bar, w.A_EXCEL, QStringLiteral("Excel [F9]"));
    bar->addSeparator();
    ToolButton(bar, w.A_CLOSE, QStringLiteral("閉じる ［F12］"));

    auto sortMenu = [&w, &layout](QMenu *parent) {
        QMenu *sort = parent->addMenu(layout.sortTitle);
        sort->addActions({w.A_SORT_ASC, w.A_SORT_DESC});
    };

    QMenu *menu = w.MainMenu;
    menu->clear();
    menu->setTitle(layout.menuTitle);
    addItems(menu, layout.menu);
    menu->addAction(w.A_ALL_SELECT);
    menu->addSeparator();
    if (folderMenu) {
        menu->addMenu(folders->PM_FOLDER);
        menu->addSeparator();
    }
    menu->addAction(w.A_SQL);
    if (layout.columns)
        menu->addAction(w.A_COLUMN);
    menu->addAction(w.A_P_TOTAL);
    sortMenu(menu);
    menu->addSeparator();
    for (QAction *a : {layout.listPrint, layout.listBook})
        if (a)
            menu->addAction(a);
    menu->addAction(w.A_EXCEL);
    menu->addSeparator();
    menu->addAction(w.A_CSV_OUT);
    for (QAction *a : layout.afterCsv)
        menu->addAction(a);
    menu->addSeparator();
    menu->addAction(w.A_CLOSE);

    QMenu *popup = w.PM_EDIT;
    popup->clear();
    addItems(popup, layout.popup);
    sortMenu(popup);
    popup->addSeparator();
    popup->addAction(w.A_ALL_SELECT);
}

}  // namespace lists
