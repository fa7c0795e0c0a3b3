/*
 * Runs the commands on the estimates, invoices, payments and orders of the project open in the
 * editor window, and builds the menus and tool bars that offer them. A typical command checks the
 * connection and the list, brings the grid forward, tests the lock, works through a pick list, an
 * opener or a data routine, and then re-reads the lists and totals it touched. Several estimates
 * can be handled at once through the selection kept in the window; the other lists work on their
 * current row. The actions come from the constructor, and BuildCommandBars needs them and the
 * grids in place. RefreshActions then keeps their enabled state in step with the lists, the focus
 * and the registered openers.
 */
#include "editors/project/koji_hub.h"

#include "app/dialogs/password_dialogs.h"
#include "app/export/list_export.h"
#include "app/grid/multi_title_grid.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/routines/reservation.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/project/f_koji_sub.h"
#include "editors/window/command_table.h"
#include "lists/commands/openers.h"
#include "lists/conditions/status_update.h"
#include "lists/picks/document_pick_lists.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"
#include "platform/prompt/wait_cursor.h"
#include "platform/ui/message_box.h"

#include <QAction>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <memory>
#include <vector>

namespace project {

namespace {

const QString kSaveFirstText = QStringLiteral("保存します。よろしいですか？");
const QString kErrorText = QStringLiteral("エラーが発生しました。");
const QString kNoEstimateText = QStringLiteral("先に見積書を作成してください。");

// The one of four that belongs to a list.
template <class T>
T byDoc(HubDoc doc, T estimate, T invoice, T payment, T order)
{
    // Order leaves the switch and is answered by the last return, so the function ends in a return
    // on every path. The caller has already evaluated the four arguments by then, which means they
    // must be valid for lists that are not asked for too.
    switch (doc) {
    case HubDoc::Estimate:
        return estimate;
    case HubDoc::Invoice:
        return invoice;
    case HubDoc::Payment:
        return payment;
    case HubDoc::Order:
        break;
    }
    return order;
}

// The reference type is spelled out as the template argument on purpose: deduced, T would be a
// plain value, and the reference returned here would point at a temporary that no longer exists.
const lists::DocumentCommandKind &kindOf(HubDoc doc)
{
    return byDoc<const lists::DocumentCommandKind &>(doc, lists::EstimateCommandKind(), lists::SeikyuCommandKind(),
                                                     lists::NyukinCommandKind(), lists::TyumonCommandKind());
}

ListKind listKind(HubDoc doc)
{
    return byDoc(doc, ListKind::Estimates, ListKind::Invoices, ListKind::Payments, ListKind::Orders);
}

// Whatever is not a Yes counts as a no, closing the box included. `focus` is the preselected
// answer: the two commands that take a document out of the project pass No, the other questions
// pass Yes.
bool ask(const QString &text, MessageBox::Result focus, QWidget *owner)
{
    return MessageBox::confirm(text, MessageBox::Buttons::YesNo, focus, owner) == MessageBox::Result::Yes;
}

// The question before a deletion. No is the default button, so a Return pressed by habit deletes
// nothing.
bool askWarning(const QString &text, QWidget *owner)
{
    MessageBox::Request r;
    r.icon = MessageBox::Icon::Warning;
    r.buttons = MessageBox::Buttons::YesNo;
    r.defaultButton = MessageBox::Result::No;
    r.text = text;
    return MessageBox::show(r, owner) == MessageBox::Result::Yes;
}

// Whether a dataset is being edited.
}  // namespace

// ---------------------------------------------------------------- the gate

Guard GateOf(HubCommand command, HubDoc doc)
{
    // Maps a command and a list to the lock option that guards it; GuardOn then reads that option
    // from the settings. Budget, for example, gives Load for an estimate and None for an invoice,
    // so opening a budget follows the same option as opening the estimate itself.
    struct Row {
        HubCommand command;
        Guard estimate, invoice, order;  // payments: never tested
    };
    static const Row table[] = {
        {HubCommand::Copy, Guard::Copy, Guard::Copy, Guard::Copy},
        {HubCommand::CopySource, Guard::Copy, Guard::None, Guard::None},
        {HubCommand::Load, Guard::Load, Guard::Load, Guard::Load},
        {HubCommand::Budget, Guard::Load, Guard::None, Guard::None},
        {HubCommand::Delete, Guard::Delete, Guard::Delete, Guard::Delete},
        {HubCommand::Status, Guard::Status, Guard::Status, Guard::None},
        {HubCommand::StatusCopy, Guard::Status, Guard::Status, Guard::None},
        {HubCommand::InvoiceFromEstimate, Guard::ReadLines, Guard::None, Guard::None},
        {HubCommand::Detach, Guard::Any, Guard::Any, Guard::None},
    };
    // The first row of the command decides, since the inner switch returns for each kind of list.
    // A command without a row falls through to None and runs without a lock test, so a new
    // HubCommand that must respect locks needs its row in the table.
    for (const Row &r : table)
        if (r.command == command)
            switch (doc) {
            case HubDoc::Estimate:
                return r.estimate;
            case HubDoc::Invoice:
                return r.invoice;
            case HubDoc::Order:
                return r.order;
            case HubDoc::Payment:
                return Guard::None;
            }
    return Guard::None;
}

// False means that Gate does not look at the document's mark at all. Any asks just whether locking
// is in use, so detaching has no option of its own, unlike copying, loading, deleting, changing
// the status or reading lines.
bool GuardOn(Guard g, const lists::LockSettings &s)
{
    switch (g) {
    case Guard::None:
        return false;
    case Guard::Copy:
        return s.copy;
    case Guard::Load:
        return s.load;
    case Guard::Delete:
        return s.del;
    case Guard::Status:
        return s.status;
    case Guard::ReadLines:
        return s.readLines;
    case Guard::Any:
        return s.use;
    }
    return false;
}

// ---------------------------------------------------------------- the creation-method dialog

TF_koji_mitsumori_insert::TF_koji_mitsumori_insert(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("F_koji_mitsumori_insert"));
    setWindowTitle(QStringLiteral("作成方法の選択"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    auto *box = new QVBoxLayout(this);
    RB_COPY = new QRadioButton(QStringLiteral("見積書をコピーして新規作成(&A)"), this);
    RB_COPY->setObjectName(QStringLiteral("RB_COPY"));
    RB_NEW = new QRadioButton(QStringLiteral("空の見積書から新規作成(&B)"), this);
    RB_NEW->setObjectName(QStringLiteral("RB_NEW"));
    // Copying is the preset choice; A_INSERT_MITSUMORIExecute switches to the empty estimate
    // before showing the dialog when there is nothing to copy.
    RB_COPY->setChecked(true);
    box->addWidget(RB_COPY);
    box->addWidget(RB_NEW);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("キャンセル"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    box->addLayout(buttons);
    // The caller reads OK_FLG after exec and not the dialog's result, so the flag is set before
    // accept closes the window. Leaving through the title bar sets nothing, and the false from
    // showEvent then stands for a cancel.
    connect(Button1, &QPushButton::clicked, this, [this] {
        OK_FLG = true;
        accept();
    });
    connect(Button2, &QPushButton::clicked, this, [this] {
        OK_FLG = false;
        reject();
    });
    // Ties the window to the size hint of its layout, so it cannot be resized and grows with
    // longer captions or a larger font.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// Clears the answer at each showing, so an OK from an earlier run of the same object cannot be
// taken for a new one.
void TF_koji_mitsumori_insert::showEvent(QShowEvent *event)
{
    OK_FLG = false;
    QDialog::showEvent(event);
    // The keys start on the choice that is made.
    (RB_NEW->isChecked() ? RB_NEW : RB_COPY)->setFocus(Qt::OtherFocusReason);
}

// Up and Down walk along the focus chain, across the choices and the buttons alike. With Alt held
// they go on to QDialog untouched.
void TF_koji_mitsumori_insert::keyPressEvent(QKeyEvent *event)
{
    const bool alt = event->modifiers() & Qt::AltModifier;
    if (event->key() == Qt::Key_Down && !alt) {
        focusNextChild();
        return;
    }
    if (event->key() == Qt::Key_Up && !alt) {
        focusPreviousChild();
        return;
    }
    // Return on a choice confirms it (OK); on a button it presses that button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        !qobject_cast<QPushButton *>(focusWidget())) {
        // Clicks the button instead of calling accept, because OK_FLG is set in the button's
        // handler; a bare accept would close the dialog and still read as a cancel. Return lands
        // here too when no widget has the focus, as the cast of null is null.
        Button1->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---------------------------------------------------------------- the hub

TKojiHub::TKojiHub(TF_koji_sub &window) : QObject(&window), w_(window)
{
    setObjectName(QStringLiteral("KojiHub"));
    // Wraps a command method as a callback without a result. The bool that commands return is
    // dropped here; it matters to code that calls the method directly.
    const auto M = [this](bool (TKojiHub::*f)()) { return [this, f] { (this->*f)(); }; };
    // Estimates.
    addAction("A_INSERT_MITSUMORI", "新規", "見積書を新規作成します。", M(&TKojiHub::A_INSERT_MITSUMORIExecute));
    addAction("A_LOAD_MITSUMORI", "編集", "選択している見積書を編集します。", M(&TKojiHub::A_LOAD_MITSUMORIExecute));
    addAction("A_DELETE_MITSUMORI", "削除", "選択している見積書を削除します。",
              M(&TKojiHub::A_DELETE_MITSUMORIExecute));
    addAction("A_COPY_MITSUMORI", "コピー", "選択している見積書をコピーして新規作成します。",
              M(&TKojiHub::A_COPY_MITSUMORIExecute));
    addAction("A_READ_MITSUMORI", "追加", "見積書を選択してこの工事に関連付けます。",
              M(&TKojiHub::A_READ_MITSUMORIExecute));
    addAction("A_RELEASE_MITSUMORI", "除外", "選択している見積書をこの工事から除外します。",
              M(&TKojiHub::A_RELEASE_MITSUMORIExecute));
    addAction("A_YOSAN", "実行予算書", "選択している見積の実行予算書を表示します。", M(&TKojiHub::A_YOSANExecute));
    addAction("A_SEIKYU_MITSUMORI", "請求書", "選択している見積書から請求書を作成します。",
              M(&TKojiHub::A_SEIKYU_MITSUMORIExecute));
    addAction("A_SEIKYU_GOKEI_INSERT", "合計請求書", "選択している見積書から合計請求書を作成します。",
              M(&TKojiHub::A_SEIKYU_GOKEI_INSERTExecute));
    addAction("A_LOCK_MITSUMORI", "ロック", QString(), M(&TKojiHub::A_LOCK_MITSUMORIExecute));
    addAction("A_UNLOCK_MITSUMORI", "解除", QString(), M(&TKojiHub::A_UNLOCK_MITSUMORIExecute));
    addAction("A_JYOKYO_FLG_UPDATE_MITSUMORI", "状況更新(&U)", "選択している見積書の状況を更新します。",
              M(&TKojiHub::A_JYOKYO_FLG_UPDATE_MITSUMORIExecute));
    addAction("A_MITSUMORI_KEIYAKU", "契約区分の変更", "選択している見積書の契約区分を切り替えます。",
              M(&TKojiHub::A_MITSUMORI_KEIYAKUExecute));
    // ExcelExport takes the list as an argument and so does not fit M; the lambda supplies it. The
    // same goes for LockCurrent and MenuButton below.
    addAction("A_EXCEL_MITSUMORI", "Excel", "見積一覧をExcelに書き出します。",
              [this] { ExcelExport(HubDoc::Estimate); });
    // Invoices.
    addAction("A_INSERT_SEIKYU", "新規", "請求書を新規作成します。", M(&TKojiHub::A_INSERT_SEIKYUExecute));
    addAction("A_LOAD_SEIKYU", "編集", "選択している請求書を編集します。", M(&TKojiHub::A_LOAD_SEIKYUExecute));
    addAction("A_DELETE_SEIKYU", "削除", "選択している請求書を削除します。", M(&TKojiHub::A_DELETE_SEIKYUExecute));
    addAction("A_COPY_SEIKYU", "コピー", "選択している請求書をコピーして新規作成します。",
              M(&TKojiHub::A_COPY_SEIKYUExecute));
    addAction("A_READ_SEIKYU", "追加", "請求書を選択してこの工事に関連付けます。", M(&TKojiHub::A_READ_SEIKYUExecute));
    addAction("A_RELEASE_SEIKYU", "除外", "選択している請求書をこの工事から除外します。",
              M(&TKojiHub::A_RELEASE_SEIKYUExecute));
    // Invoices and orders are locked by their current row through LockCurrent, whereas the
    // estimates' lock commands above work on the whole selection.
    addAction("A_LOCK_SEIKYU", "ロック", QString(), [this] { LockCurrent(HubDoc::Invoice, true); });
    addAction("A_UNLOCK_SEIKYU", "解除", QString(), [this] { LockCurrent(HubDoc::Invoice, false); });
    addAction("A_JYOKYO_FLG_UPDATE_SEIKYU", "状況更新(&U)", "選択している請求書の状況を更新します。",
              M(&TKojiHub::A_JYOKYO_FLG_UPDATE_SEIKYUExecute));
    addAction("A_EXCEL_SEIKYU", "Excel", "請求一覧をExcelに書き出します。", [this] { ExcelExport(HubDoc::Invoice); });
    // Payments.
    addAction("A_INSERT_NYUKIN", "新規", "入金伝票を新規作成します。", M(&TKojiHub::A_INSERT_NYUKINExecute));
    addAction("A_LOAD_NYUKIN", "編集", "選択している入金伝票を編集します。", M(&TKojiHub::A_LOAD_NYUKINExecute));
    addAction("A_DELETE_NYUKIN", "削除", "選択している入金伝票を削除します。", M(&TKojiHub::A_DELETE_NYUKINExecute));
    addAction("A_COPY_NYUKIN", "コピー", "選択している入金伝票をコピーして新規作成します。",
              M(&TKojiHub::A_COPY_NYUKINExecute));
    addAction("A_EXCEL_NYUKIN", "Excel", "入金一覧をExcelに書き出します。", [this] { ExcelExport(HubDoc::Payment); });
    // Orders.
    addAction("A_INSERT_TYUMON", "新規", "注文書を新規作成します。", M(&TKojiHub::A_INSERT_TYUMONExecute));
    addAction("A_LOAD_TYUMON", "編集", "選択している注文書を編集します。", M(&TKojiHub::A_LOAD_TYUMONExecute));
    addAction("A_DELETE_TYUMON", "削除", "選択している注文書を削除します。", M(&TKojiHub::A_DELETE_TYUMONExecute));
    addAction("A_COPY_TYUMON", "コピー", "選択している注文書をコピーして新規作成します。",
              M(&TKojiHub::A_COPY_TYUMONExecute));
    addAction("A_LOCK_TYUMON", "ロック", QString(), [this] { LockCurrent(HubDoc::Order, true); });
    addAction("A_UNLOCK_TYUMON", "解除", QString(), [this] { LockCurrent(HubDoc::Order, false); });
    addAction("A_EXCEL_TYUMON", "Excel", "注文一覧をExcelに書き出します。", [this] { ExcelExport(HubDoc::Order); });
    // The window's menu buttons and the edit command of the focused grid.
    addAction("A_MITSUMORI", "見積", "見積書を編集します。", [this] { MenuButton(HubDoc::Estimate); });
    addAction("A_SEIKYU", "請求", "請求書を編集します。", [this] { MenuButton(HubDoc::Invoice); });
    addAction("A_NYUKIN", "入金", "入金伝票を編集します。", [this] { MenuButton(HubDoc::Payment); });
    addAction("A_TYUMON", "注文", "注文書を編集します。", [this] { MenuButton(HubDoc::Order); });
    // F2 works anywhere in the window. Which document is opened is decided at the moment of the
    // call, by the grid that holds the focus.
    addAction("A_LOAD", "編集", "選択している書類を編集します。", M(&TKojiHub::A_LOADExecute), QKeySequence(Qt::Key_F2));
    // The drop-down buttons of the grids' tool bars.
    addAction("A_MITSUMORI_RELATION", "関連付け", "見積書の関連付けを管理します。",
              M(&TKojiHub::A_READ_MITSUMORIExecute));
    // This button runs the first entry of its own drop-down, as do the relation and lock buttons
    // around it; the second entry is reached through the arrow.
    addAction("A_MITSUMORI_SEIKYU", "請求書を作成", "選択している見積書から請求書を作成します。",
              M(&TKojiHub::A_SEIKYU_MITSUMORIExecute));
    addAction("A_MITSUMORI_LOCK", "ロック", "見積書のロックを管理します。", M(&TKojiHub::A_LOCK_MITSUMORIExecute));
    addAction("A_SEIKYU_RELATION", "追加", "請求書を選択してこの工事に関連付けます。",
              M(&TKojiHub::A_READ_SEIKYUExecute));
    addAction("A_SEIKYU_LOCK", "ロック", "請求書のロックを管理します。", [this] { LockCurrent(HubDoc::Invoice, true); });
    // The order lock button opens its menu at once and has no command of its own. It still needs a
    // callable, because addAction runs the function on each trigger and calling an empty
    // std::function throws.
    addAction("A_TYUMON_LOCK", "ロック", "注文書のロックを管理します。", [] {});
    // The project has no window of its own, so it calls back through these two hooks. The first
    // copies the project's status to its documents; the second tells whether an estimate or an
    // invoice is locked and must stay attached, with dlg false so that the check itself does not
    // open a dialog.
    w_.Project().SameStatusUpdate = [this](TKojiProject &) { A_SAME_JYOKYO_FLG_UPDATEExecute(); };
    w_.Project().DetachRefused = [this](bool estimate, const QString &id) {
        return estimate ? LockCheckM(id, false) : LockCheckS(id, false);
    };
}

// Creates a named action of the window. The name is the key by which the menu tables, the tool
// bars and RefreshActions find it, so a misspelt one drops out of them.
void TKojiHub::addAction(const char *name, const QString &caption, const QString &hint, std::function<void()> run,
                         const QKeySequence &key)
{
    auto *a = new QAction(caption, &w_);
    a->setObjectName(QLatin1String(name));
    if (!hint.isEmpty()) {
        a->setToolTip(hint);
        a->setStatusTip(hint);
    }
    // With the window as context the shortcut does not depend on which child has the focus.
    if (!key.isEmpty()) {
        a->setShortcut(key);
        a->setShortcutContext(Qt::WindowShortcut);
    }
    // The enabled states are worked out again after each run, cancelled or not, because a command
    // may have added, removed or moved rows.
    connect(a, &QAction::triggered, this, [this, run] {
        run();
        RefreshActions();
    });
    // Adding the action to the window itself is what makes its shortcut work while no menu or tool
    // bar shows it.
    w_.addAction(a);
    actions_.append(a);
}

TKojiProject &TKojiHub::project() const { return w_.Project(); }

ds::ClientDataSet &TKojiHub::list(HubDoc doc) const { return project().List(listKind(doc)); }

grid::TMultiTitleJvDBGrid *TKojiHub::gridOf(HubDoc doc) const
{
    return byDoc(doc, w_.DBGrid1, w_.DBGrid3, w_.DBGrid4, w_.DBGrid5);
}

bool TKojiHub::connected() const { return project().Dm().DB_CONNECT_CHK(); }

// An open but empty list is enough for commands that add a document; commands on an existing one
// pass withRows, which also guarantees a current row to read.
bool TKojiHub::listCheck(HubDoc doc, bool withRows) const
{
    const ds::ClientDataSet &d = list(doc);
    return d.Active() && (!withRows || !d.IsEmpty());
}

// Gives an empty string for a closed or empty list, so callers may ask without testing first. An
// empty id therefore means that there is no row.
QString TKojiHub::current(HubDoc doc) const
{
    const ds::ClientDataSet &d = list(doc);
    if (!d.Active() || d.IsEmpty())
        return {};
    return d.FieldByName(ListIdField(listKind(doc))).AsString();
}

// Estimates, invoices and payments share one page and orders have the other. The page is changed
// before the focus is set, since a grid on a hidden page cannot take the keyboard. The focus
// change in turn brings up the grid's own tool bar through eventFilter.
void TKojiHub::pageAndFocus(HubDoc doc)
{
    if (w_.Pages)
        w_.Pages->setCurrentWidget(doc == HubDoc::Order ? w_.TS_HATTYU : w_.TS_JYUCHU);
    if (auto *g = gridOf(doc))
        g->setFocus();
}

// Makes the current estimate the whole selection and the starting point kept in LAST_REC_NO. With
// no rows the selection ends up empty and LAST_REC_NO keeps its old value. The selection lives
// outside the dataset, so the grid is told to repaint by hand.
void TKojiHub::resetToCurrent()
{
    ds::ClientDataSet &d = list(HubDoc::Estimate);
    w_.SL_MITSUMORI_LIST.clear();
    if (d.Active() && !d.IsEmpty()) {
        w_.SL_MITSUMORI_LIST << current(HubDoc::Estimate);
        w_.LAST_REC_NO = d.RecNo();
    }
    if (w_.DBGrid1)
        w_.DBGrid1->viewport()->update();
}

// Keeps a multiple selection as long as the current row is part of it. With A and B selected,
// standing on A leaves both; standing on C gives a selection of C alone.
void TKojiHub::keepOrReset()
{
    if (!w_.SL_MITSUMORI_LIST.contains(current(HubDoc::Estimate)))
        resetToCurrent();
}

// Gets the project stored before a document is tied to it. An edit in progress is tested besides
// HasChanges, so a row that is still open for editing leads to the question too. False covers both
// a refusal and a save that failed, and the command must then stop.
bool TKojiHub::saveFirst()
{
    if (!project().Koji().Editing() && !project().HasChanges())
        return true;
    if (!ask(kSaveFirstText, MessageBox::Result::Yes, &w_))
        return false;
    return w_.A_SAVEExecute();
}

// A closed list stays closed. The row is sought after the refresh, when a newly stored document
// can be found; without a field or an id no search is made.
void TKojiHub::refresh(ds::ClientDataSet &d, const QString &locateField, const QString &id)
{
    if (!d.Active())
        return;
    d.Refresh();
    if (!locateField.isEmpty() && !id.isEmpty())
        d.Locate(locateField, id);
}

void TKojiHub::refreshTotals() { refresh(project().Totals()); }

// The totals are a dataset of their own and do not follow the list, so a command that changes
// documents has to re-read both.
void TKojiHub::refreshWithTotals(HubDoc doc, const QString &locateId)
{
    refresh(list(doc), ListIdField(listKind(doc)), locateId);
    refreshTotals();
}

// Asks about the document whatever the lock options say; Gate is the one that consults them first.
// The same holds for the invoice and order versions below.
bool TKojiHub::LockCheckM(const QString &mId, bool dlg) const
{
    return lists::StoredLockCheck(lists::EstimateCommandKind(), mId, dlg, &w_);
}

bool TKojiHub::LockCheckS(const QString &sId, bool dlg) const
{
    return lists::StoredLockCheck(lists::SeikyuCommandKind(), sId, dlg, &w_);
}

bool TKojiHub::LockCheckT(const QString &tId, bool dlg) const
{
    return lists::StoredLockCheck(lists::TyumonCommandKind(), tId, dlg, &w_);
}

// True means refused. The option is read from the current settings at each call, so a change in
// them applies to the next command. With the option off the document is not looked up. `dlg`
// chooses between a check that may report to the user and a quiet one, used where locked documents
// are skipped.
bool TKojiHub::Gate(HubCommand command, HubDoc doc, const QString &id, bool dlg) const
{
    if (!GuardOn(GateOf(command, doc), lists::LockSettings::Current()))
        return false;
    return lists::StoredLockCheck(kindOf(doc), id, dlg, &w_);
}

// A new document gets its row and id before its editor opens, so the editor works on an id that
// already exists. No value means that the reservation failed and the command must end without
// opening anything.
std::optional<QString> TKojiHub::reserveEstimate()
{
    TDM_db_m &dm = project().Dm();
    return ReserveWithRetry([&dm] { return dm.INSERT_T_MITSUMORI(); }, kMitsumoriReserveFailText, &w_);
}

std::optional<QString> TKojiHub::reserveInvoice()
{
    TDM_db_m &dm = project().Dm();
    return ReserveWithRetry([&dm] { return dm.INSERT_T_SEIKYU(); }, kSeikyuReserveFailText, &w_);
}

// The result tells whether an editor ran, not whether something was saved. `committed` has three
// states: no value when nothing was opened, false when the editor was closed without saving, true
// after a save. The last one alone leads to a refresh.
bool TKojiHub::openEstimate(const EstimateOpen &open)
{
    std::optional<bool> committed;
    // A hook set in OpenEstimate stands in for the real editor and has to answer with the same
    // three states.
    if (OpenEstimate) {
        committed = OpenEstimate(&w_, open);
    } else {
        // The editor takes the lookup module by reference, so without that module there is nothing
        // to open it with.
        if (!DM_db_lookup)
            return false;
        TF_mitsumori_sub::OpenRequest r;
        r.OPEN_M_ID = open.OPEN_M_ID;
        r.isNew = open.isNew;
        r.KOJI_INS_MODE = open.KOJI_INS_MODE;
        r.INS_COPY_MODE = open.INS_COPY_MODE;
        r.INS_COPY_M_ID = open.INS_COPY_M_ID;
        committed = TF_mitsumori_sub::RunModal(&w_, project().Dm(), *DM_db_lookup, r);
    }
    w_.update();
    if (committed.value_or(false)) {
        // The saved estimate is the one opened: a new row keeps its reserved id.
        refreshWithTotals(HubDoc::Estimate, open.OPEN_M_ID);
        // After an edit or a copy the selection moves to the estimate concerned. A blank new
        // estimate (isNew true, INS_COPY_MODE false) leaves the earlier selection alone.
        if (!open.isNew || open.INS_COPY_MODE)
            resetToCurrent();
    }
    return committed.has_value();
}

// The common start of the commands that create or attach a document. The connection is tested
// first, so that without one the user is not asked to save. For estimates the selection is cut
// down to the current row.
bool TKojiHub::savedAndShown(HubDoc doc)
{
    if (!connected() || !saveFirst())
        return false;
    pageAndFocus(doc);
    if (doc == HubDoc::Estimate)
        resetToCurrent();
    return true;
}

// Takes the request by value because it completes it: the caller fills in the mode and the source,
// and the id and isNew are added here once the row is reserved.
bool TKojiHub::openNewEstimate(EstimateOpen open)
{
    const std::optional<QString> id = reserveEstimate();
    if (!id)
        return false;
    open.OPEN_M_ID = *id;
    open.isNew = true;
    return openEstimate(open);
}

// The common start of the commands on one existing document. No value stands for no connection, no
// row or a lock, and the caller just stops. The gate comes last, when the page with the document
// is in front, so the user sees the row that a refusal is about.
std::optional<QString> TKojiHub::currentFor(HubDoc doc, HubCommand command, bool reset)
{
    if (!connected() || !listCheck(doc, true))
        return std::nullopt;
    const QString id = current(doc);
    pageAndFocus(doc);
    if (reset)
        resetToCurrent();
    if (Gate(command, doc, id, true))
        return std::nullopt;
    return id;
}

// An empty result tells the caller to do nothing. The list returned is a copy, so a command can
// loop over it while the window's selection changes.
QStringList TKojiHub::selectedEstimates()
{
    if (!connected() || !listCheck(HubDoc::Estimate, true))
        return {};
    pageAndFocus(HubDoc::Estimate);
    keepOrReset();
    return w_.SL_MITSUMORI_LIST;
}

// Returns the id of the chosen estimate, or no value when none was chosen. The list window is
// handed to the caller in `keep` and lives on after this call, so the caller decides how long it
// and its dataset exist. With the PickEstimate hook set, `keep` stays null.
std::optional<QString> TKojiHub::pickEstimate(const EstimatePick &p, std::unique_ptr<lists::TF_mitsumori_list> &keep)
{
    if (PickEstimate)
        return PickEstimate(&w_, p);
    keep = std::make_unique<lists::TF_mitsumori_list>(&w_);
    keep->CALL = p.CALL;
    keep->OPEN_KOJI_ID = p.OPEN_KOJI_ID;
    keep->LINK_KOJI_ID = p.LINK_KOJI_ID;
    keep->OnLinked = p.onLinked;
    keep->exec();
    if (!keep->SELECT_FLG || !keep->DataSet())
        return std::nullopt;
    return keep->DataSet()->FieldByName(QStringLiteral("M_ID")).AsString();
}

// True means that the opener was called, whatever the user did in it. What the opener reports is
// not looked at; instead the lists are re-read each time, with the reserved id as the row to look
// for.
bool TKojiHub::openNewInvoice(const lists::InvoiceOpenRequest &request)
{
    const std::optional<QString> sId = reserveInvoice();
    if (!sId)
        return false;
    lists::InvoiceOpenRequest r = request;
    r.OPEN_S_ID = *sId;
    lists::Openers().newInvoice()(&w_, r);
    RefreshAfterInvoiceEditor(*sId);
    return true;
}

// Deletes one document from the invoices, payments or orders; estimates have their own version for
// a multiple selection. The lock was already tested by currentFor, which is why no per-document
// check is passed to DeleteDocuments.
bool TKojiHub::deleteCurrent(HubDoc doc, const QString &question)
{
    const std::optional<QString> id = currentFor(doc, HubCommand::Delete);
    if (!id || !askWarning(question, &w_))
        return false;
    lists::DeleteDocuments(kindOf(doc), {*id}, {}, &w_);
    // Payments are listed separately from invoices, so deleting an invoice re-reads both lists;
    // for the other kinds their own list and the totals are enough.
    if (doc == HubDoc::Invoice) {
        refreshInvoices();
    } else {
        refreshWithTotals(doc);
    }
    return true;
}

// Orders are made for an estimate, so an estimate that joins or leaves the project changes the
// order list as well. The totals are read once, along with the orders. The selection is rebuilt
// because it may name estimates that are no longer in the list.
void TKojiHub::refreshEstimates(const QString &locateId)
{
    refresh(list(HubDoc::Estimate), ListIdField(ListKind::Estimates), locateId);
    refreshWithTotals(HubDoc::Order);
    resetToCurrent();
}

// Re-reads the invoices, then the payments and the totals. Just the invoice list is positioned on
// the given id.
void TKojiHub::refreshInvoices(const QString &locateId)
{
    refresh(list(HubDoc::Invoice), ListIdField(ListKind::Invoices), locateId);
    refreshWithTotals(HubDoc::Payment);
}

namespace {

// What attaching an estimate or an invoice differs in.
struct Attachable {
    const char *name;
    // The column of this list whose text ends up in the project's K_SAKI; the two document kinds
    // name it differently.
    const char *addresseeField;
};

const Attachable &attachableOf(HubDoc doc)
{
    static const Attachable estimate{"見積書", "M_SAKI"};
    static const Attachable invoice{"請求書", "S_SAKI"};
    return doc == HubDoc::Estimate ? estimate : invoice;
}

}  // namespace

// Ties a stored document to the project by writing the project's id into it; the release commands
// write an empty id to undo this. The project is told after the update went through, so it does
// not note a document whose update failed.
bool TKojiHub::attach(HubDoc doc, const QString &id)
{
    TDM_db_m &dm = project().Dm();
    const QString koji = project().KojiId();
    const bool stored = doc == HubDoc::Estimate ? dm.MITSUMORI_KOJI_ID_UPDATE(id, koji)
                                                : dm.SEIKYU_KOJI_ID_UPDATE(id, koji);
    if (!stored) {
        MessageBox::error(dm.FailureText(kRegisterErrorText,
                                         doc == HubDoc::Estimate ? QStringLiteral("見積書") : QStringLiteral("請求書"),
                                         QStringLiteral("実行")),
                          &w_);
        return false;
    }
    if (doc == HubDoc::Estimate)
        project().NoteAttachedEstimate(id);
    else
        project().NoteAttachedInvoice(id);
    return true;
}

// The offer is made while the project has no customer name, so a customer already entered is not
// overwritten. The data comes from the current row of the list, and so the caller must have
// refreshed and positioned that list on the attached document first.
void TKojiHub::offerTransfer(HubDoc doc)
{
    const Attachable &a = attachableOf(doc);
    if (project().Koji().FieldByName(QStringLiteral("CUST_NAME")).AsString().isEmpty() &&
        ask(QString::fromUtf8(a.name) + QStringLiteral("の情報を工事の基本情報に転記しますか？"), MessageBox::Result::Yes,
            &w_))
        copyIntoProject(list(doc), QLatin1String(a.addresseeField));
}

// Locking while the lock function is off is answered with a message. Unlocking in that state
// returns the settings without one, and the callers then stop silently on `use`. The settings are
// handed back so that one command works with one reading of them.
std::optional<lists::LockSettings> TKojiHub::lockSettings(bool lock)
{
    const lists::LockSettings s = lists::LockSettings::Current();
    if (lock && !s.use) {
        MessageBox::information(lists::kLockDisabledText, &w_);
        return std::nullopt;
    }
    return s;
}

// Asks, marks and re-reads. False means that the user declined or gave no valid password. True
// says the request was carried out, even when MarkDocuments reports no change and the list is not
// re-read.
bool TKojiHub::markLocked(HubDoc doc, const QStringList &ids, bool lock, const lists::LockSettings &s)
{
    pageAndFocus(doc);
    const lists::DocumentCommandKind &kind = kindOf(doc);
    // Where unlocking needs a password, entering it takes the place of the yes-no question; in the
    // other cases the question is asked.
    if (!lock && s.unlockPassword) {
        const bool ok = lists::TDocumentCommands::UnlockPassword ? lists::TDocumentCommands::UnlockPassword(&w_)
                                                                 : TF_lock_password::Run(&w_);
        if (!ok)
            return false;
    } else if (!ask(lists::LockQuestion(kind, lock, s.unlockPassword), MessageBox::Result::Yes, &w_)) {
        return false;
    }
    if (lists::MarkDocuments(kind, ids, lock, &w_))
        refresh(list(doc));
    return true;
}

// ---------------------------------------------------------------- estimates

bool TKojiHub::anyEstimate()
{
    try {
        // One fetched row settles whether an estimate exists at all, in this project or elsewhere,
        // so the query stops at the first instead of counting.
        fb::Statement q(project().Dm().SQLC_DB, QStringLiteral("SELECT FIRST 1 M_ID FROM T_MITSUMORI"));
        q.open();
        return q.fetch();
    } catch (const std::exception &) {
        return true;  // the copy stays offered
    }
}

// Makes an estimate in three steps: choose blank or copy, pick the source for a copy, then reserve
// and open. Giving up at any of them ends the command before a row is reserved.
bool TKojiHub::A_INSERT_MITSUMORIExecute()
{
    if (!savedAndShown(HubDoc::Estimate))
        return false;
    // Three states: no value for a cancelled choice, true for a copy, false for a blank estimate.
    std::optional<bool> copy;
    if (AskCreation) {
        copy = AskCreation(&w_);
    } else {
        TF_koji_mitsumori_insert dlg(&w_);
        // With no estimate to copy, an empty one is what can be made.
        if (!anyEstimate())
            dlg.RB_NEW->setChecked(true);
        dlg.exec();
        if (dlg.OK_FLG)
            copy = dlg.RB_COPY->isChecked();
    }
    if (!copy)
        return false;
    QString source;
    if (*copy) {
        // The pick list lives in this block and is gone before the editor opens; the id survives
        // because it was copied into `source`.
        std::unique_ptr<lists::TF_mitsumori_list> pick;
        const std::optional<QString> picked = pickEstimate({}, pick);
        if (!picked)
            return false;
        source = *picked;
        // The picked estimate may come from outside this project's list, so its lock is tested
        // here by id and not through the current row.
        if (Gate(HubCommand::CopySource, HubDoc::Estimate, source, true))
            return false;
    }
    EstimateOpen open;
    open.KOJI_INS_MODE = true;
    open.INS_COPY_MODE = *copy;
    open.INS_COPY_M_ID = source;
    return openNewEstimate(open);
}

// The copy starts from the current row, not from the selection, which is cut down to that row.
// Unlike A_INSERT_MITSUMORIExecute this leaves KOJI_INS_MODE at its default and does not ask to
// save the project.
bool TKojiHub::A_COPY_MITSUMORIExecute()
{
    const std::optional<QString> source = currentFor(HubDoc::Estimate, HubCommand::Copy, true);
    if (!source)
        return false;
    EstimateOpen open;
    open.INS_COPY_MODE = true;
    open.INS_COPY_M_ID = *source;
    return openNewEstimate(open);
}

bool TKojiHub::A_LOAD_MITSUMORIExecute()
{
    const std::optional<QString> id = currentFor(HubDoc::Estimate, HubCommand::Load, true);
    if (!id)
        return false;
    EstimateOpen open;
    open.OPEN_M_ID = *id;
    return openEstimate(open);
}

// One locked estimate is refused with a message before the question. In a larger selection the
// question comes first, and the callback lets DeleteDocuments ask about each id quietly. With A
// and B selected and A locked, the user confirms once and no warning for A opens from that check.
bool TKojiHub::A_DELETE_MITSUMORIExecute()
{
    const QStringList ids = selectedEstimates();
    if (ids.isEmpty())
        return false;
    if (ids.size() == 1 && Gate(HubCommand::Delete, HubDoc::Estimate, ids.front(), true))
        return false;
    if (!askWarning(QStringLiteral("選択している見積書を削除してよろしいですか？\r\n\r\n注：一度削除すると元に戻せません。"
                                   "\r\n　　　見積書は残して工事から除外する場合は「除外」ボタンをクリックしてください。"),
                    &w_))
        return false;
    lists::DeleteDocuments(
        lists::EstimateCommandKind(), ids,
        [this](const QString &id) { return Gate(HubCommand::Delete, HubDoc::Estimate, id, false); }, &w_);
    refreshWithTotals(HubDoc::Estimate);
    // The selection may still name deleted estimates, so it starts again from the row the list now
    // stands on.
    resetToCurrent();
    return true;
}

// Attaches an existing estimate in a fixed order: save the project, pick, store the link, re-read,
// and then offer the estimate's data. The link needs a stored project, and the offer needs the
// attached estimate as the current row.
bool TKojiHub::A_READ_MITSUMORIExecute()
{
    if (!savedAndShown(HubDoc::Estimate))
        return false;
    EstimatePick p;
    p.CALL = lists::kCallKojiToroku;
    p.LINK_KOJI_ID = project().KojiId();
    // Called by the pick list with an id when it links an estimate itself; the id is not needed,
    // as the selection simply follows the current row.
    p.onLinked = [this](const QString &) { resetToCurrent(); };
    // The pick list lives until the command ends: while its list is open
    // the status taken over from the estimate asks nothing.
    std::unique_ptr<lists::TF_mitsumori_list> pick;
    const std::optional<QString> chosen = pickEstimate(p, pick);
    if (!chosen || !attach(HubDoc::Estimate, *chosen))
        return false;
    // Positions the list on the attached estimate. offerTransfer reads the current row, so
    // swapping these two calls would offer the data of some other estimate.
    refreshEstimates(*chosen);
    offerTransfer(HubDoc::Estimate);
    return true;
}

// Overwrites the project's customer, address, site, staff and status fields with those of the row
// `from` stands on. It does not ask; offerTransfer has done that.
void TKojiHub::copyIntoProject(ds::ClientDataSet &from, const QString &addresseeField)
{
    ds::ClientDataSet &k = project().Koji();
    // An edit already in progress is joined, so what was entered in the row before is posted
    // together with the copied values.
    if (!k.Editing())
        k.Edit();
    static const char *const fields[] = {"CUST_NAME", "KEISYO",   "YUBIN",    "ADDRESS1",   "ADDRESS2",
                                         "ADDRESS3",  "ADDRESS4", "ADDRESS5", "TEL",        "FAX",
                                         "KOJI_NAME", "KOJI_BASYO", "SYAIN_ID", "JYOKYO_FLG"};
    // A field is copied when both rows have it and skipped when either lacks it, so the same list
    // serves estimates and invoices. Null is passed on as an invalid QVariant, which empties the
    // project's field instead of leaving an old value beside the new customer.
    for (const char *f : fields) {
        const QString name = QLatin1String(f);
        if (const ds::Field *src = from.FindField(name); src && k.FindField(name))
            k.FieldByName(name).SetValue(src->IsNull() ? QVariant() : src->Value());
    }
    // The addressee is handled apart from the loop because its column has another name in the
    // source than in the project.
    if (const ds::Field *src = from.FindField(addresseeField); src && k.FindField(QStringLiteral("K_SAKI")))
        k.FieldByName(QStringLiteral("K_SAKI")).SetValue(src->IsNull() ? QVariant() : src->Value());
    // Ends the edit in the dataset; storing it in the database remains the task of the project's
    // save.
    k.Post();
}

// Takes estimates out of the project without deleting them, by writing an empty project id.
bool TKojiHub::A_RELEASE_MITSUMORIExecute()
{
    const QStringList ids = selectedEstimates();
    if (ids.isEmpty())
        return false;
    // A single locked estimate is refused with the warning; in a larger
    // selection each locked one is left where it is.
    if (ids.size() == 1 && Gate(HubCommand::Detach, HubDoc::Estimate, ids.front(), true))
        return false;
    if (!ask(QStringLiteral("選択している見積書をこの工事から除外します。よろしいですか？"), MessageBox::Result::No, &w_))
        return false;
    {
        WaitCursor wait;
        // A failed update is reported and the loop goes on with the next estimate, so one error
        // does not hold back the rest. The refresh afterwards shows which ones really left.
        for (const QString &id : ids) {
            if (ids.size() > 1 && Gate(HubCommand::Detach, HubDoc::Estimate, id, false))
                continue;
            if (!project().Dm().MITSUMORI_KOJI_ID_UPDATE(id, QString()))
                MessageBox::error(project().Dm().FailureText(kRegisterErrorText, QStringLiteral("見積書"),
                                                             QStringLiteral("実行")),
                                  &w_);
        }
    }
    refreshEstimates();
    return true;
}

// Switches the contract mark of each selected estimate. The data module gets just the id, so each
// estimate turns from its own state and a mixed selection stays mixed.
bool TKojiHub::A_MITSUMORI_KEIYAKUExecute()
{
    const QStringList ids = selectedEstimates();
    if (ids.isEmpty() ||
        !ask(QStringLiteral("選択している見積書の契約区分を切り替えます。よろしいですか？"), MessageBox::Result::Yes, &w_))
        return false;
    {
        WaitCursor wait;
        for (const QString &id : ids)
            if (!project().Dm().MITSUMORI_KEIYAKU_FLG_UPDATE(id)) {
                MessageBox::error(project().Dm().FailureText(kRegisterErrorText, QStringLiteral("見積書"),
                                                             QStringLiteral("実行")),
                                  &w_);
                return true;
            }
    }
    refreshWithTotals(HubDoc::Estimate);
    return true;
}

// Hands the status dialog what it needs as data and callbacks: the ids, the current one, a lock
// test that can be quiet or reporting, and a refresh that includes the totals. The callbacks
// capture this object and run while the call below lasts.
bool TKojiHub::statusOf(HubDoc doc, const QStringList &ids)
{
    lists::conditions::StatusUpdate u;
    u.call = doc == HubDoc::Estimate ? QStringLiteral("見積書") : QStringLiteral("請求書");
    u.selection = ids;
    u.currentId = current(doc);
    u.locked = [this, doc](const QString &id, bool report) { return Gate(HubCommand::Status, doc, id, report); };
    u.refresh = [this, doc] { refreshWithTotals(doc); };
    u.owner = &w_;
    // Replaced when a hook is set; otherwise the request keeps its own default way of asking.
    if (lists::TDocumentCommands::AskStatus)
        u.ask = lists::TDocumentCommands::AskStatus;
    const bool ok = lists::conditions::RunStatusUpdate(u);
    // RunStatusUpdate works on the request's own copy of the selection. What it leaves there
    // becomes the window's selection, which the caller then has to repaint.
    if (doc == HubDoc::Estimate)
        w_.SL_MITSUMORI_LIST = u.selection;
    return ok;
}

bool TKojiHub::A_JYOKYO_FLG_UPDATE_MITSUMORIExecute()
{
    if (!listCheck(HubDoc::Estimate, true))
        return false;
    pageAndFocus(HubDoc::Estimate);
    keepOrReset();
    if (w_.SL_MITSUMORI_LIST.isEmpty())
        return false;
    const bool ok = statusOf(HubDoc::Estimate, w_.SL_MITSUMORI_LIST);
    // The selection may have been replaced without a change in the dataset, so the grid needs its
    // own call to repaint.
    w_.DBGrid1->viewport()->update();
    return ok;
}

// LOCK_FLG is null on an unlocked estimate. For a single one, a null mark with lock true gives
// true != true and goes on, while a null mark with lock false gives true != false and stops, as
// there is nothing to unlock. Several estimates go through whatever their marks, since they may
// differ.
bool TKojiHub::lockEstimates(bool lock)
{
    const std::optional<lists::LockSettings> s = lockSettings(lock);
    if (!s || !connected() || !listCheck(HubDoc::Estimate, true))
        return false;
    keepOrReset();
    // `use` is tested again because lockSettings lets unlocking through with the lock function
    // off; the command then ends without a message.
    const QStringList ids = w_.SL_MITSUMORI_LIST;
    if (ids.isEmpty() || !s->use)
        return false;
    // A single estimate is decided by its mark as loaded.
    if (ids.size() == 1 && list(HubDoc::Estimate).FieldByName(QStringLiteral("LOCK_FLG")).IsNull() != lock)
        return false;
    return markLocked(HubDoc::Estimate, ids, lock, *s);
}

bool TKojiHub::A_LOCK_MITSUMORIExecute() { return lockEstimates(true); }

bool TKojiHub::A_UNLOCK_MITSUMORIExecute() { return lockEstimates(false); }

bool TKojiHub::A_YOSANExecute()
{
    // Without a registered budget view the command ends before the page, the focus or the
    // selection is touched.
    const auto &open = lists::Openers().budget;
    if (!open)
        return false;
    const std::optional<QString> id = currentFor(HubDoc::Estimate, HubCommand::Budget, true);
    if (!id)
        return false;
    open(&w_, *id);
    // Orders may have been made, changed or deleted in the budget view.
    refreshWithTotals(HubDoc::Order);
    return true;
}

void TKojiHub::RefreshAfterInvoiceEditor(const QString &newId)
{
    // A cancelled new invoice is gone again: the list simply does not find it.
    refreshInvoices(newId);
}

// Makes an invoice from the current estimate alone, and the other selected ones stay selected but
// unused. The gate is the one for reading lines, since the estimate's content is taken over and
// the estimate itself is not opened.
bool TKojiHub::A_SEIKYU_MITSUMORIExecute()
{
    if (!lists::Openers().newInvoice())
        return false;
    const std::optional<QString> mId = currentFor(HubDoc::Estimate, HubCommand::InvoiceFromEstimate);
    if (!mId)
        return false;
    lists::InvoiceOpenRequest r;
    r.INS_COPY_M_ID = *mId;
    return openNewInvoice(r);
}

// Makes one invoice out of the selected estimates. The selection is taken exactly as it stands,
// without keepOrReset, and an empty one ends the command.
bool TKojiHub::A_SEIKYU_GOKEI_INSERTExecute()
{
    lists::DocumentOpeners &o = lists::Openers();
    if (!o.newInvoice() || !o.combinedDialog || !connected() || !listCheck(HubDoc::Estimate, true) ||
        w_.SL_MITSUMORI_LIST.isEmpty())
        return false;
    pageAndFocus(HubDoc::Estimate);
    // This local hides the yes-no helper ask() for the rest of the method.
    lists::CombinedInvoiceDialogRequest ask;
    ask.orderField = project().SEIKYU_GOKEI_INSERT_ORDER_COLUMN;
    ask.sortDirection = QStringLiteral("昇順");
    ask.selection = w_.SL_MITSUMORI_LIST;
    // The dialog comes back as an untyped shared pointer: this code keeps it alive without knowing
    // its class, and the pointer still destroys it correctly. Null means that it was cancelled,
    // and no invoice row has been reserved at that point.
    std::shared_ptr<void> dialog = o.combinedDialog(&w_, ask);
    if (!dialog)
        return false;
    lists::InvoiceOpenRequest r;
    r.GOKEI_SEIKYU_MODE = true;
    r.KOJI_INS_MODE = true;
    // INS_COPY_M_ID has room for one estimate and gets the current one. The flag below is true for
    // a selection of one and false for three.
    r.INS_COPY_M_ID = current(HubDoc::Estimate);
    r.GOKEI_SEIKYU_ONLY_ONE_FLG = ask.selection.size() == 1;
    // While the dialog lives: the editor reads its choices.
    const bool opened = openNewInvoice(r);
    dialog.reset();
    return opened;
}

// Gives the project's status to its estimates and invoices. The project calls this through the
// SameStatusUpdate hook set in the constructor.
void TKojiHub::A_SAME_JYOKYO_FLG_UPDATEExecute()
{
    ds::ClientDataSet &k = project().Koji();
    // An open edit is posted first, so the status handed on is the one that the project's row
    // really holds.
    if (k.Editing())
        k.Post();
    const QString status = k.FieldByName(QStringLiteral("JYOKYO_FLG")).AsString();
    TDM_db_m &dm = project().Dm();
    WaitCursor wait;
    // The two lists differ in the update routine and the error text alone; a pointer to the member
    // function lets one loop serve both.
    struct Walk {
        HubDoc doc;
        bool (TDM_db_m::*update)(const QString &, const QString &);
        QString failText;
    };
    const Walk walks[] = {
        {HubDoc::Estimate, &TDM_db_m::M_JYOKYO_FLG_UPDATE, QStringLiteral("見積書の更新でエラーが発生しました。")},
        {HubDoc::Invoice, &TDM_db_m::S_JYOKYO_FLG_UPDATE, QStringLiteral("請求書の更新でエラーが発生しました。")},
    };
    for (const Walk &walk : walks) {
        ds::ClientDataSet &d = list(walk.doc);
        if (!d.Active() || d.IsEmpty())
            continue;
        const QString field = ListIdField(listKind(walk.doc));
        const QString kept = current(walk.doc);
        // The ids are collected before the first update, so the updates do not depend on the
        // position in the list. Controls are off meanwhile, because walking the rows moves the
        // cursor that the grid and RefreshActions follow.
        QStringList ids;
        {
            ds::ControlsOff frozen(d);
            for (d.First(); !d.Eof(); d.Next())
                ids << d.FieldByName(field).AsString();
        }
        for (const QString &id : ids) {
            // Locked documents are passed over quietly and keep their status.
            if (Gate(HubCommand::StatusCopy, walk.doc, id, false))
                continue;
            if (!(dm.*walk.update)(status, id)) {
                MessageBox::error(dm.FailureText(walk.failText,
                                                 walk.doc == HubDoc::Estimate ? QStringLiteral("見積書")
                                                                              : QStringLiteral("請求書"),
                                                 QStringLiteral("実行")),
                                  &w_);
                // Leaves the loop over the ids, not the one over the lists: after an error in the
                // estimates the list is still re-read, and the invoices still get their turn.
                break;
            }
        }
        // The walk above left the list at its end, so besides showing the new status this brings
        // back the row that was current before.
        refresh(d, field, kept);
    }
}

// ---------------------------------------------------------------- invoices

bool TKojiHub::A_INSERT_SEIKYUExecute()
{
    // Saving is the last condition, so the user is not asked to store the project when the invoice
    // could not be made anyway. An empty list will do, as this may be the first invoice.
    if (!lists::Openers().newInvoice() || !connected() || !listCheck(HubDoc::Invoice, false) || !saveFirst())
        return false;
    pageAndFocus(HubDoc::Invoice);
    lists::InvoiceOpenRequest r;  // filed in the root folder
    r.KOJI_INS_MODE = true;
    return openNewInvoice(r);
}

bool TKojiHub::A_COPY_SEIKYUExecute()
{
    // The opener is checked before a row is reserved, here and in the other commands that make
    // invoices, so that no reserved row is left without an editor.
    if (!lists::Openers().newInvoice())
        return false;
    const std::optional<QString> source = currentFor(HubDoc::Invoice, HubCommand::Copy);
    if (!source)
        return false;
    lists::InvoiceOpenRequest r;
    r.INS_COPY_MODE = true;
    r.INS_COPY_S_ID = *source;
    return openNewInvoice(r);
}

// Editing uses a different opener from creating. The editor's result is not looked at, so the
// invoices, payments and totals are re-read even after a cancel.
bool TKojiHub::A_LOAD_SEIKYUExecute()
{
    const auto &open = lists::Openers().editInvoice();
    if (!open)
        return false;
    const std::optional<QString> id = currentFor(HubDoc::Invoice, HubCommand::Load);
    if (!id)
        return false;
    lists::InvoiceEditRequest r;
    r.OPEN_S_ID = *id;
    open(&w_, r);
    RefreshAfterInvoiceEditor(*id);
    return true;
}

bool TKojiHub::A_DELETE_SEIKYUExecute()
{
    return deleteCurrent(HubDoc::Invoice,
                         QStringLiteral("選択している請求書を削除してよろしいですか？\r\n\r\n注1：一度削除すると元に戻せません。"
                                        "\r\n　　　請求書は残して工事から除外する場合は「除外」ボタンをクリックしてください。"
                                        "\r\n注2：入金が登録されている請求書は削除されません。"));
}

// The counterpart of A_READ_MITSUMORIExecute with the same order of steps: save, pick, store the
// link, re-read on the chosen invoice, then offer its data.
bool TKojiHub::A_READ_SEIKYUExecute()
{
    if (!savedAndShown(HubDoc::Invoice))
        return false;
    std::optional<QString> chosen;
    std::unique_ptr<lists::TF_seikyu_list> pick;  // kept until the command ends
    if (PickInvoice) {
        chosen = PickInvoice(&w_);
    } else {
        pick = std::make_unique<lists::TF_seikyu_list>(&w_);
        pick->CALL = lists::kCallKojiToroku;
        pick->exec();
        // With nothing chosen `chosen` stays without a value, the same answer as a cancelled hook
        // gives.
        if (pick->SELECT_FLG && pick->DataSet())
            chosen = pick->DataSet()->FieldByName(QStringLiteral("S_ID")).AsString();
    }
    if (!chosen)
        return false;
    if (!attach(HubDoc::Invoice, *chosen))
        return false;
    refreshInvoices(*chosen);
    offerTransfer(HubDoc::Invoice);
    return true;
}

bool TKojiHub::A_RELEASE_SEIKYUExecute()
{
    const std::optional<QString> id = currentFor(HubDoc::Invoice, HubCommand::Detach);
    if (!id ||
        !ask(QStringLiteral("選択している請求書をこの工事から除外します。よろしいですか？"), MessageBox::Result::No, &w_))
        return false;
    // An empty project id detaches the invoice. When the update fails the invoice is still
    // attached, so the lists are not re-read.
    if (!project().Dm().SEIKYU_KOJI_ID_UPDATE(*id, QString())) {
        MessageBox::error(project().Dm().FailureText(kRegisterErrorText, QStringLiteral("請求書"),
                                                     QStringLiteral("実行")),
                          &w_);
        return true;
    }
    refreshInvoices();
    return true;
}

// There is no multiple selection for invoices, so the status dialog gets a list with the current
// invoice alone.
bool TKojiHub::A_JYOKYO_FLG_UPDATE_SEIKYUExecute()
{
    if (!listCheck(HubDoc::Invoice, true))
        return false;
    pageAndFocus(HubDoc::Invoice);
    return statusOf(HubDoc::Invoice, {current(HubDoc::Invoice)});
}

// Locks or unlocks the current invoice or order. A null LOCK_FLG means unlocked: with lock true it
// passes (true != true is false), and on a document that is already locked the comparison false !=
// true ends the command before a question is asked.
bool TKojiHub::LockCurrent(HubDoc doc, bool lock)
{
    // Comes first so that the message about the switched-off lock function appears even when the
    // list has no rows.
    const std::optional<lists::LockSettings> s = lockSettings(lock);
    if (!s || !connected() || !listCheck(doc, true) || !s->use)
        return false;
    // Decided by the mark as loaded.
    if (list(doc).FieldByName(QStringLiteral("LOCK_FLG")).IsNull() != lock)
        return false;
    return markLocked(doc, {current(doc)}, lock, *s);
}

// ---------------------------------------------------------------- payments

bool TKojiHub::openPayment(const QString &id, bool copy)
{
    // Payments differ from the other documents: no id is reserved here and no lock is tested, and
    // the editor reports the id of what it saved.
    const auto &open = lists::Openers().payment;
    if (!open)
        return false;
    pageAndFocus(HubDoc::Payment);
    WaitCursor wait;
    lists::PaymentEditRequest r;
    // Fills at most one of the two ids. Editing P sets OPEN_NYUKIN_ID to P; copying P leaves that
    // empty and sets INS_COPY_NYUKIN_ID to P; a new payment arrives with an empty id and leaves
    // both empty.
    r.OPEN_NYUKIN_ID = copy ? QString() : id;
    r.INS_COPY_MODE = copy;
    r.INS_COPY_NYUKIN_ID = copy ? id : QString();
    const lists::PaymentEditResult done = open(&w_, r);
    if (done.COMMIT_FLG) {
        // A new or copied payment had no id before, so the one from the result is looked for.
        // After an edit no id is passed and no search is made.
        refreshWithTotals(HubDoc::Payment, r.OPEN_NYUKIN_ID.isEmpty() ? done.NYUKIN_ID : QString());
    }
    return true;
}

bool TKojiHub::A_INSERT_NYUKINExecute()
{
    // Creating needs an open list, but not a row or a saved project; copying, editing and deleting
    // need a current payment.
    if (!connected() || !listCheck(HubDoc::Payment, false))
        return false;
    return openPayment(QString(), false);
}

bool TKojiHub::A_COPY_NYUKINExecute()
{
    if (!connected() || !listCheck(HubDoc::Payment, true))
        return false;
    return openPayment(current(HubDoc::Payment), true);
}

bool TKojiHub::A_LOAD_NYUKINExecute()
{
    if (!connected() || !listCheck(HubDoc::Payment, true))
        return false;
    return openPayment(current(HubDoc::Payment), false);
}

bool TKojiHub::A_DELETE_NYUKINExecute()
{
    return deleteCurrent(HubDoc::Payment,
                         QStringLiteral("選択している入金を削除してよろしいですか？\r\n\r\n注：一度削除すると元に戻せません。"));
}

// ---------------------------------------------------------------- orders

bool TKojiHub::openOrderFor(const QString &mId, const QString &copyFrom)
{
    // Opens the editor for a new order of estimate `mId`, blank or as a copy of the order
    // `copyFrom`. An empty `copyFrom` means blank.
    const auto &open = lists::Openers().order;
    TDM_db_m &dm = project().Dm();
    lists::OrderOpenRequest r;
    r.isNew = true;
    r.M_ID = mId;
    {
        // The estimate's number and data, read by its id (bound).
        fb::Statement q(dm.SQLC_DB, QStringLiteral("SELECT M_NO, KOJI_NAME, KOJI_BASYO, TANKA_KUBUN FROM T_MITSUMORI "
                                                   "WHERE M_ID = :M_ID"));
        q.set(QStringLiteral("M_ID"), mId);
        q.open();
        // The estimate's number is taken in both cases. Its site name, place and price class are
        // filled in for a blank order alone, since a copy has an order to take its data from. Null
        // columns become empty strings, and an estimate that is not found leaves the fields empty.
        if (q.fetch()) {
            r.M_NO = q.isNull(0) ? QString() : q.asString(0);
            if (copyFrom.isEmpty()) {
                r.INS_KOJI_NAME = q.isNull(1) ? QString() : q.asString(1);
                r.INS_KOJI_BASYO = q.isNull(2) ? QString() : q.asString(2);
                r.INS_TANKA_KUBUN = q.isNull(3) ? QString() : q.asString(3);
            }
        }
    }
    if (!copyFrom.isEmpty()) {
        r.INS_COPY_MODE = true;
        r.INS_COPY_T_ID = copyFrom;
    }
    // The editor reserves the order's row (retried once, then the order's
    // failure text) and opens nothing when it cannot.
    const std::optional<lists::OrderOpenResult> done = open(&w_, r);
    // The id comes from the result because the editor reserves the row itself. A cancelled order
    // changes nothing in the lists, so they are not re-read.
    if (done && done->COMMIT_FLG) {
        refreshWithTotals(HubDoc::Order, done->T_ID);
    }
    return done.has_value();
}

// An order needs an estimate to belong to. None gives a warning, a single one is taken without
// asking, and from two upwards the user picks among them.
bool TKojiHub::A_INSERT_TYUMONExecute()
{
    if (!lists::Openers().order || !connected())
        return false;
    pageAndFocus(HubDoc::Order);
    WaitCursor wait;
    ds::ClientDataSet &estimates = list(HubDoc::Estimate);
    // A list that is not open counts as empty and so leads to the warning.
    const int count = estimates.Active() ? estimates.RecordCount() : 0;
    QString mId;
    if (count == 0) {
        MessageBox::warning(kNoEstimateText, &w_);
        return false;
    }
    if (count == 1) {
        // Makes sure that the list stands on its one row before current() reads the id.
        estimates.First();
        mId = current(HubDoc::Estimate);
    } else {
        EstimatePick p;
        // Ties the pick list to this project's id, unlike the source for a copied estimate, which
        // is picked without one.
        p.OPEN_KOJI_ID = project().KojiId();
        std::unique_ptr<lists::TF_mitsumori_list> pick;
        const std::optional<QString> chosen = pickEstimate(p, pick);
        if (!chosen)
            return false;
        mId = *chosen;
    }
    return openOrderFor(mId, QString());
}

bool TKojiHub::A_COPY_TYUMONExecute()
{
    if (!lists::Openers().order)
        return false;
    const std::optional<QString> source = currentFor(HubDoc::Order, HubCommand::Copy);
    if (!source)
        return false;
    WaitCursor wait;
    // The copy is the next order of the source's estimate.
    const QString mId = list(HubDoc::Order).FieldByName(QStringLiteral("M_ID")).AsString();
    return openOrderFor(mId, *source);
}

// The id does not change by editing, so the refresh gets none to look for. A budget opener is not
// involved, and the totals are re-read because the amounts may have changed.
bool TKojiHub::A_LOAD_TYUMONExecute()
{
    const auto &open = lists::Openers().order;
    if (!open)
        return false;
    const std::optional<QString> id = currentFor(HubDoc::Order, HubCommand::Load);
    if (!id)
        return false;
    WaitCursor wait;
    lists::OrderOpenRequest r;
    r.OPEN_T_ID = *id;
    const std::optional<lists::OrderOpenResult> done = open(&w_, r);
    if (done && done->COMMIT_FLG) {
        refreshWithTotals(HubDoc::Order);
    }
    return done.has_value();
}

bool TKojiHub::A_DELETE_TYUMONExecute()
{
    return deleteCurrent(HubDoc::Order,
                         QStringLiteral("選択している注文書を削除してよろしいですか？\r\n\r\n注：一度削除すると元に戻せません。"));
}

// ---------------------------------------------------------------- every list

bool TKojiHub::ExcelExport(HubDoc doc)
{
    ds::ClientDataSet &d = list(doc);
    if (!d.Active())
        return false;
    // Indexed by the number of the HubDoc value, so the titles must stand in the order of the
    // enumerators: 0 for estimates up to 3 for orders.
    static const QString titles[] = {QStringLiteral("【見積一覧】"), QStringLiteral("【請求一覧】"),
                                     QStringLiteral("【入金一覧】"), QStringLiteral("【注文一覧】")};
    const QString joken =
        QStringLiteral("工事No　") + project().Koji().FieldByName(QStringLiteral("KOJI_CD")).AsString();
    // An empty result from the export counts as failure. An open list without rows is passed on
    // like a filled one.
    return !ListExport::EXCEL_EXPORT(&w_, gridOf(doc), titles[int(doc)], joken, ListIdField(listKind(doc))).isEmpty();
}

// The focus may sit on a child of the grid, such as its viewport or a cell editor, so ancestors
// are accepted as well. When none of the four grids has it, nothing is opened and the result is
// false.
bool TKojiHub::A_LOADExecute()
{
    QWidget *focus = w_.focusWidget();
    for (HubDoc doc : {HubDoc::Estimate, HubDoc::Invoice, HubDoc::Payment, HubDoc::Order}) {
        grid::TMultiTitleJvDBGrid *g = gridOf(doc);
        if (!g || !focus || (focus != g && !g->isAncestorOf(focus)))
            continue;
        switch (doc) {
        case HubDoc::Estimate:
            return A_LOAD_MITSUMORIExecute();
        case HubDoc::Invoice:
            return A_LOAD_SEIKYUExecute();
        case HubDoc::Payment:
            return A_LOAD_NYUKINExecute();
        case HubDoc::Order:
            return A_LOAD_TYUMONExecute();
        }
    }
    return false;
}

// ---------------------------------------------------------------- menus, tool bars, pop-ups

namespace {

// One entry of a menu: an action, "-", or a submenu with its actions.
struct Item {
    // Either `action` or `submenu` is set. An entry with a submenu has a null action, which is why
    // the filling code tests the submenu before it compares names.
    const char *action;
    const char *submenu = nullptr;
    std::vector<const char *> children = {};
};
using Items = std::vector<Item>;

// The entries appear in the order given here. An action name that the window does not know is left
// out without a message, so a name must match the one used in the constructor.
const Items &itemsOf(HubDoc doc)
{
    static const Items estimates = {
        {"A_INSERT_MITSUMORI"}, {"A_LOAD_MITSUMORI"}, {"A_DELETE_MITSUMORI"}, {"A_COPY_MITSUMORI"}, {"-"},
        {nullptr, "関連付け", {"A_READ_MITSUMORI", "A_RELEASE_MITSUMORI"}}, {"-"}, {"A_YOSAN"},
        {nullptr, "請求書の作成", {"A_SEIKYU_MITSUMORI", "A_SEIKYU_GOKEI_INSERT"}}, {"-"},
        {nullptr, "ロック", {"A_LOCK_MITSUMORI", "A_UNLOCK_MITSUMORI"}}, {"A_JYOKYO_FLG_UPDATE_MITSUMORI"},
        {"A_MITSUMORI_KEIYAKU"}, {"-"}, {"A_ALL_SELECT"}, {"-"}, {"A_EXCEL_MITSUMORI"}};
    static const Items invoices = {
        {"A_INSERT_SEIKYU"}, {"A_LOAD_SEIKYU"}, {"A_DELETE_SEIKYU"}, {"A_COPY_SEIKYU"}, {"-"},
        {nullptr, "関連付け", {"A_READ_SEIKYU", "A_RELEASE_SEIKYU"}}, {"-"},
        {nullptr, "ロック", {"A_LOCK_SEIKYU", "A_UNLOCK_SEIKYU"}}, {"A_JYOKYO_FLG_UPDATE_SEIKYU"}, {"-"},
        {"A_EXCEL_SEIKYU"}};
    static const Items payments = {{"A_INSERT_NYUKIN"}, {"A_LOAD_NYUKIN"}, {"A_DELETE_NYUKIN"},
                                   {"A_COPY_NYUKIN"},   {"-"},             {"A_EXCEL_NYUKIN"}};
    static const Items orders = {{"A_INSERT_TYUMON"}, {"A_LOAD_TYUMON"}, {"A_DELETE_TYUMON"},
                                 {"A_COPY_TYUMON"},   {"-"},
                                 {nullptr, "ロック", {"A_LOCK_TYUMON", "A_UNLOCK_TYUMON"}},
                                 {"-"},               {"A_EXCEL_TYUMON"}};
    return byDoc<const Items &>(doc, estimates, invoices, payments, orders);
}

// The grid's tool bar: plain buttons, and drop-down buttons that run their
// own command when clicked and offer their menu under the arrow.
struct BarItem {
    // With `dropDown` empty the entry becomes a plain button.
    const char *action;
    std::vector<const char *> dropDown = {};
};
using BarItems = std::vector<BarItem>;

// Drop-down buttons use actions of their own, such as A_MITSUMORI_RELATION. Hanging the menu on
// A_READ_MITSUMORI would also turn that command's entry in the menus into a submenu.
const BarItems &barOf(HubDoc doc)
{
    static const BarItems estimates = {{"A_INSERT_MITSUMORI"},
                                       {"A_LOAD_MITSUMORI"},
                                       {"A_DELETE_MITSUMORI"},
                                       {"A_COPY_MITSUMORI"},
                                       {"A_MITSUMORI_RELATION", {"A_READ_MITSUMORI", "A_RELEASE_MITSUMORI"}},
                                       {"A_YOSAN"},
                                       {"A_MITSUMORI_SEIKYU", {"A_SEIKYU_MITSUMORI", "A_SEIKYU_GOKEI_INSERT"}},
                                       {"A_MITSUMORI_LOCK", {"A_LOCK_MITSUMORI", "A_UNLOCK_MITSUMORI"}},
                                       {"A_JYOKYO_FLG_UPDATE_MITSUMORI"},
                                       {"A_MITSUMORI_KEIYAKU"},
                                       {"A_EXCEL_MITSUMORI"}};
    static const BarItems invoices = {{"A_INSERT_SEIKYU"},
                                      {"A_LOAD_SEIKYU"},
                                      {"A_DELETE_SEIKYU"},
                                      {"A_COPY_SEIKYU"},
                                      {"A_SEIKYU_RELATION", {"A_READ_SEIKYU", "A_RELEASE_SEIKYU"}},
                                      {"A_SEIKYU_LOCK", {"A_LOCK_SEIKYU", "A_UNLOCK_SEIKYU"}},
                                      {"A_JYOKYO_FLG_UPDATE_SEIKYU"},
                                      {"A_EXCEL_SEIKYU"}};
    static const BarItems payments = {
        {"A_INSERT_NYUKIN"}, {"A_LOAD_NYUKIN"}, {"A_DELETE_NYUKIN"}, {"A_COPY_NYUKIN"}, {"A_EXCEL_NYUKIN"}};
    static const BarItems orders = {{"A_INSERT_TYUMON"}, {"A_LOAD_TYUMON"},
                                    {"A_DELETE_TYUMON"}, {"A_COPY_TYUMON"},
                                    {"A_TYUMON_LOCK", {"A_LOCK_TYUMON", "A_UNLOCK_TYUMON"}},
                                    {"A_EXCEL_TYUMON"}};
    return byDoc<const BarItems &>(doc, estimates, invoices, payments, orders);
}

// This and the four arrays below are indexed by the HubDoc value, so a change in the order of the
// enumerators has to be repeated in each of them.
const char *const kMenuTitles[] = {"見積", "請求", "入金", "注文"};
const char *const kMenuButtons[] = {"A_MITSUMORI", "A_SEIKYU", "A_NYUKIN", "A_TYUMON"};
const char *const kMenuButtonCaptions[] = {"見積(&A)", "請求(&B)", "入金(&C)", "注文(&D)"};
const char *const kBarNames[] = {"TB_MITSUMORI", "TB_SEIKYU", "TB_NYUKIN", "TB_TYUMON"};
const char *const kPopupNames[] = {"PM_MITSUMORI", "PM_SEIKYU", "PM_NYUKIN", "PM_TYUMON"};

}  // namespace

// Gives each list a pop-up menu, a submenu in the main menu, a button on the window's tool bar and
// a bar above its grid. Meant to run once, after the window has its grids, menus and actions: a
// second run would insert the submenus and bars again.
void TKojiHub::BuildCommandBars()
{
    auto find = [this](const char *name) { return w_.Action(QLatin1String(name)); };
    // Turns a table into a menu. `allSelect` is false for the main menu, which leaves that entry
    // out. The menu is cleared first because the estimates' pop-up already exists in the window
    // and may hold entries.
    auto fill = [&](QMenu *menu, const Items &items, bool allSelect) {
        menu->clear();
        for (const Item &it : items) {
            if (it.submenu) {
                QMenu *sub = menu->addMenu(QString::fromUtf8(it.submenu));
                for (const char *c : it.children)
                    if (QAction *a = find(c))
                        sub->addAction(a);
            } else if (QLatin1String(it.action) == QLatin1String("-")) {
                menu->addSeparator();
            } else if (QLatin1String(it.action) == QLatin1String("A_ALL_SELECT")) {
                // The entry brings a separator of its own, and the table has one after it too, so
                // two follow each other here as well; the pass below removes the second.
                if (allSelect) {
                    menu->addAction(find(it.action));
                    menu->addSeparator();
                }
            } else if (QAction *a = find(it.action)) {
                menu->addAction(a);
            }
        }
        // Two separators in a row where "すべて選択" is left out.
        const QList<QAction *> all = menu->actions();
        // Compares neighbours in a copy of the list taken before any removal, so of three
        // separators in a row the first alone remains. Removing an action from a menu does not
        // delete it, so the pointers in the copy stay valid.
        for (int i = 1; i < all.size(); ++i)
            if (all[i]->isSeparator() && all[i - 1]->isSeparator())
                menu->removeAction(all[i]);
        connect(menu, &QMenu::aboutToShow, this, [this] { RefreshActions(); });
    };
    // The first pop-up belongs to the window and may be null, hence the test in the loop; the
    // other three are created here.
    QMenu *popups[4] = {w_.PM_MITSUMORI, nullptr, nullptr, nullptr};
    for (int i = 1; i < 4; ++i) {
        popups[i] = new QMenu(&w_);
        popups[i]->setObjectName(QLatin1String(kPopupNames[i]));
    }
    PM_SEIKYU = popups[1];
    PM_NYUKIN = popups[2];
    PM_TYUMON = popups[3];
    // Addresses of the members, so that the loop can store each new bar in its own member.
    QToolBar **bars[4] = {&TB_MITSUMORI, &TB_SEIKYU, &TB_NYUKIN, &TB_TYUMON};
    // The main menu's submenus stand before "ヘルプ".
    QAction *help = nullptr;
    if (w_.MainMenu)
        for (QAction *top : w_.MainMenu->actions())
            if (top->menu() && top->text() == QStringLiteral("ヘルプ"))
                help = top;
    QAction *close = w_.Action(QStringLiteral("A_CLOSE"));
    QAction *beforeClose = nullptr;
    if (w_.ToolBar1 && close) {
        // Finds the place for the four buttons: ahead of the close button, and ahead of its
        // separator if it has one. For a bar ending in separator and A_CLOSE they go before the
        // separator. Without a close action the position stays null, and insertAction then
        // appends.
        const QList<QAction *> tb = w_.ToolBar1->actions();
        const int at = tb.indexOf(close);
        beforeClose = at > 0 && tb[at - 1]->isSeparator() ? tb[at - 1] : close;
    }
    for (int i = 0; i < 4; ++i) {
        const HubDoc doc = HubDoc(i);
        if (popups[i]) {
            fill(popups[i], itemsOf(doc), true);
            // The estimates' pop-up is filled here but not attached to its grid, since it is the
            // window's own menu.
            if (i > 0)
                gridOf(doc)->setPopupMenu(popups[i]);
        }
        if (w_.MainMenu) {
            auto *sub = new QMenu(QString::fromUtf8(kMenuTitles[i]), w_.MainMenu);
            fill(sub, itemsOf(doc), false);
            if (help)
                w_.MainMenu->insertMenu(help, sub);
            else
                w_.MainMenu->addMenu(sub);
        }
        if (w_.ToolBar1) {
            QAction *button = find(kMenuButtons[i]);
            // A tool button shows the icon text while menus show the text, so the access letter
            // appears on the button alone.
            button->setIconText(QString::fromUtf8(kMenuButtonCaptions[i]));
            w_.ToolBar1->insertAction(beforeClose, button);
            if (auto *b = w_.ToolBar1->widgetForAction(button))
                b->setObjectName(QStringLiteral("TB_") + QLatin1String(kMenuButtons[i]).mid(2));
        }
        // The grid's own tool bar, above the grid, shown while the grid has
        // the focus; hidden at first.
        grid::TMultiTitleJvDBGrid *g = gridOf(doc);
        // The bar shares the grid's parent, so it can be placed in the same layout.
        auto *bar = new QToolBar(g->parentWidget());
        bar->setObjectName(QLatin1String(kBarNames[i]));
        bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->setIconSize(QSize(1, 1));
        for (const BarItem &it : barOf(doc)) {
            QAction *a = find(it.action);
            if (!a)
                continue;
            // Refreshing when the menu opens keeps its entries right even if something changed
            // without a signal from the lists.
            if (!it.dropDown.empty()) {
                auto *menu = new QMenu(&w_);
                for (const char *c : it.dropDown)
                    menu->addAction(find(c));
                connect(menu, &QMenu::aboutToShow, this, [this] { RefreshActions(); });
                a->setMenu(menu);
            }
            bar->addAction(a);
            if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(a)); b && a->menu())
                // A.._TYUMON_LOCK only offers its menu; the others run their command when clicked.
                b->setPopupMode(QLatin1String(it.action) == QLatin1String("A_TYUMON_LOCK")
                                    ? QToolButton::InstantPopup
                                    : QToolButton::MenuButtonPopup);
        }
        // Position 1 is the second place in the parent's layout. With another kind of layout the
        // bar is left unplaced.
        if (auto *box = qobject_cast<QVBoxLayout *>(g->parentWidget()->layout()))
            box->insertWidget(1, bar);
        bar->setVisible(false);
        *bars[i] = bar;
        // From here on focus changes of this grid reach eventFilter, even while the bars of later
        // lists do not exist yet.
        g->installEventFilter(this);
        // A double click runs the general edit command, which picks the document by the focused
        // grid. The enabled test keeps it quiet on an empty list.
        connect(g, &QAbstractItemView::doubleClicked, this, [this] {
            if (QAction *load = w_.Action(QStringLiteral("A_LOAD")); load && load->isEnabled())
                load->trigger();
        });
        ds::ClientDataSet &d = list(doc);
        // Changed data and a moved cursor can both alter what is possible, so either signal leads
        // to a new look at the actions.
        connect(&d, &ds::ClientDataSet::dataSetChanged, this, [this] { RefreshActions(); });
        connect(&d, &ds::ClientDataSet::currentChanged, this, [this] { RefreshActions(); });
    }
    RefreshActions();
}

// Shows the bar of the grid that has the focus and hides the others. The event is passed on in
// every case, so the grid still handles it itself.
bool TKojiHub::eventFilter(QObject *watched, QEvent *event)
{
    const bool in = event->type() == QEvent::FocusIn;
    if (!in && event->type() != QEvent::FocusOut)
        return QObject::eventFilter(watched, event);
    // A pop-up menu (the bar's own drop-downs) or another window taking the
    // focus for a while is not the focus leaving the grid.
    const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
    if (!in && (reason == Qt::PopupFocusReason || reason == Qt::ActiveWindowFocusReason))
        return QObject::eventFilter(watched, event);
    for (int i = 0; i < 4; ++i)
        if (watched == gridOf(HubDoc(i))) {
            QToolBar *bars[4] = {TB_MITSUMORI, TB_SEIKYU, TB_NYUKIN, TB_TYUMON};
            // On focus in, the bar with the same index becomes visible and the other three are
            // hidden; on focus out `in` is false and they all go. The null test is needed because
            // filters are installed while the bars are still being made.
            for (int j = 0; j < 4; ++j)
                if (bars[j])
                    bars[j]->setVisible(in && i == j);
            if (in)
                RefreshActions();
            else
                gridOf(HubDoc::Estimate)->viewport()->update();
        }
    return QObject::eventFilter(watched, event);
}

// Opens a list's menu from the button on the window's tool bar. The page and focus change first,
// so the commands in the menu meet the list that the user sees.
void TKojiHub::MenuButton(HubDoc doc)
{
    pageAndFocus(doc);
    QMenu *menus[4] = {w_.PM_MITSUMORI, PM_SEIKYU, PM_NYUKIN, PM_TYUMON};
    QMenu *menu = menus[int(doc)];
    if (!menu)
        return;
    // Runs after the focus change, because the state of A_LOAD depends on the focused grid.
    RefreshActions();
    QWidget *button = nullptr;
    if (w_.ToolBar1)
        if (QAction *a = w_.Action(QLatin1String(kMenuButtons[int(doc)])))
            button = w_.ToolBar1->widgetForAction(a);
    window::DropDownUnder(*menu, button);
}

// Decides from three things what can be used: whether a list is open, whether it has rows, and
// whether an opener is registered. Locks play no part here; they are tested when a command runs,
// where a refusal can be explained.
void TKojiHub::RefreshActions()
{
    const lists::DocumentOpeners &o = lists::Openers();
    // Unknown names are ignored, so an action missing from the window does no harm here.
    auto set = [this](const char *name, bool on) {
        if (QAction *a = w_.Action(QLatin1String(name)))
            a->setEnabled(on);
    };
    // For each list the first flag means open and the second means open with at least one row.
    const bool mOpen = listCheck(HubDoc::Estimate, false), mRows = listCheck(HubDoc::Estimate, true);
    const bool sOpen = listCheck(HubDoc::Invoice, false), sRows = listCheck(HubDoc::Invoice, true);
    const bool nOpen = listCheck(HubDoc::Payment, false), nRows = listCheck(HubDoc::Payment, true);
    const bool tOpen = listCheck(HubDoc::Order, false), tRows = listCheck(HubDoc::Order, true);
    // Two base classes of the openers have a member called `invoice`, so the base must be named:
    // the estimate list's opener makes new invoices, the invoice list's opener edits existing
    // ones.
    const bool newInvoice = bool(o.EstimateListOpeners::invoice);
    // Estimates: new and attach on any list; the others need a row.
    set("A_INSERT_MITSUMORI", mOpen);
    set("A_READ_MITSUMORI", mOpen);
    set("A_MITSUMORI_RELATION", mOpen);
    // These act on a current or selected estimate and need no registered opener, so a row is their
    // one condition.
    for (const char *n : {"A_LOAD_MITSUMORI", "A_DELETE_MITSUMORI", "A_COPY_MITSUMORI", "A_RELEASE_MITSUMORI",
                          "A_LOCK_MITSUMORI", "A_UNLOCK_MITSUMORI", "A_MITSUMORI_LOCK",
                          "A_JYOKYO_FLG_UPDATE_MITSUMORI", "A_MITSUMORI_KEIYAKU"})
        set(n, mRows);
    set("A_YOSAN", mRows && o.budget);
    set("A_SEIKYU_MITSUMORI", mRows && newInvoice);
    set("A_MITSUMORI_SEIKYU", mRows && newInvoice);
    set("A_SEIKYU_GOKEI_INSERT", mRows && newInvoice && o.combinedDialog);
    set("A_EXCEL_MITSUMORI", mOpen);
    // Invoices.
    set("A_INSERT_SEIKYU", sOpen && newInvoice);
    set("A_COPY_SEIKYU", sRows && newInvoice);
    set("A_LOAD_SEIKYU", sRows && o.InvoiceListOpeners::invoice);
    set("A_READ_SEIKYU", sOpen);
    set("A_SEIKYU_RELATION", sOpen);
    for (const char *n : {"A_DELETE_SEIKYU", "A_RELEASE_SEIKYU", "A_LOCK_SEIKYU", "A_UNLOCK_SEIKYU", "A_SEIKYU_LOCK",
                          "A_JYOKYO_FLG_UPDATE_SEIKYU"})
        set(n, sRows);
    set("A_EXCEL_SEIKYU", sOpen);
    // Payments.
    set("A_INSERT_NYUKIN", nOpen && o.payment);
    // Editing and copying go through the payment opener, while deleting works without it and so
    // needs just a row.
    for (const char *n : {"A_LOAD_NYUKIN", "A_COPY_NYUKIN"})
        set(n, nRows && o.payment);
    set("A_DELETE_NYUKIN", nRows);
    set("A_EXCEL_NYUKIN", nOpen);
    // Orders.
    set("A_INSERT_TYUMON", tOpen && o.order);
    // The same split for orders: the editor commands need the opener, deleting and locking do not.
    for (const char *n : {"A_LOAD_TYUMON", "A_COPY_TYUMON"})
        set(n, tRows && o.order);
    for (const char *n : {"A_DELETE_TYUMON", "A_LOCK_TYUMON", "A_UNLOCK_TYUMON", "A_TYUMON_LOCK"})
        set(n, tRows);
    set("A_EXCEL_TYUMON", tOpen);
    // The edit command of the focused grid.
    bool load = false;
    // Must stay at the end: A_LOAD copies the state of the focused grid's own edit command, which
    // was set further up. With the focus outside the four grids it is disabled, and F2 then does
    // nothing.
    QWidget *focus = w_.focusWidget();
    const char *loads[4] = {"A_LOAD_MITSUMORI", "A_LOAD_SEIKYU", "A_LOAD_NYUKIN", "A_LOAD_TYUMON"};
    for (int i = 0; i < 4; ++i)
        if (grid::TMultiTitleJvDBGrid *g = gridOf(HubDoc(i)); g && focus && (focus == g || g->isAncestorOf(focus)))
            if (QAction *a = w_.Action(QLatin1String(loads[i])))
                load = a->isEnabled();
    set("A_LOAD", load);
}

}  // namespace project
