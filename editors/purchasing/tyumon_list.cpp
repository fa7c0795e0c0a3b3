/*
 * Lets the user work through the purchase orders of one estimate in a modal dialog. RunModal hands
 * over the estimate id; the first show loads the estimate's header and fills the list module's
 * dataset, which the grid displays. The edit, copy and delete commands act on the dataset's
 * current row, and a saved or deleted order makes the list re-read and sets REFRESH_FLG, which
 * RunModal returns. The dataset belongs to the shared module, so the grid is detached before it is
 * closed or reopened.
 */
#include "editors/purchasing/tyumon_list.h"

#include "app/common/main_helpers.h"
#include "app/export/list_export.h"
#include "app/grid/multi_title_grid.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "editors/window/command_table.h"
#include "lists/commands/openers.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/os/registry.h"
#include "platform/prompt/message_box.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QScrollBar>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

// Also the object name, the grid layout's name and the registry key of the window size, so a
// changed value would leave stored layouts and sizes behind.
const QString TF_tyumon_list::FormName = QStringLiteral("F_tyumon_list");
const QString TF_tyumon_list::DeleteQuestion =
    QStringLiteral("選択している注文書を削除してよろしいですか？\r\n\r\n注：一度削除すると元に戻せません。");
const QString TF_tyumon_list::DeleteFailText = QStringLiteral("削除に失敗しました。");
const QString TF_tyumon_list::LockedText = QStringLiteral("この注文書はロックされています。");

namespace {

const window::ActionSet &Specs()
{
    static const window::ActionSet specs = {
        {"A_INSERT", "新規", "F1", "注文書を新規登録します。"},
        {"A_LOAD", "編集", "F2", "選択している注文書を編集します。"},
        {"A_DELETE", "削除", "F3", "選択している注文書を削除します。"},
        {"A_INS_COPY", "コピー", "F4", "選択している注文書をコピーし新規登録します。"},
        {"A_EXCEL", "Excel", "F9", "表示している一覧をExcelに書き出します。"},
    };
    return specs;
}

// The name after "popup:" is the key under which the constructor fetches the menu from the built
// bars. Every action name used here must also stand in Specs.
const window::CommandTable &Places()
{
    static const window::CommandTable table = {
        {"toolbar", "A_INSERT"}, {"toolbar", "A_LOAD"},  {"toolbar", "A_DELETE"},    {"toolbar", "A_INS_COPY"},
        {"toolbar", "-"},        {"toolbar", "A_EXCEL"}, {"popup:PopupMenu1", "A_INSERT"},
        {"popup:PopupMenu1", "A_LOAD"}, {"popup:PopupMenu1", "A_DELETE"},
    };
    return table;
}

// The order list's query: every order of the estimate with its supplier and
// staff member, in order-number order.
const QString kListSql = QStringLiteral(
    "SELECT T.*, H.HATTYUSAKI_CD, H.HATTYUSAKI_NAME, S.SYAIN_NAME FROM T_TYUMON T "
    "LEFT OUTER JOIN T_HATTYUSAKI H ON T.HATTYUSAKI_ID = H.HATTYUSAKI_ID "
    "LEFT OUTER JOIN T_SYAIN S ON T.SYAIN_ID = S.SYAIN_ID WHERE T.M_ID = :M_ID ORDER BY T.T_NO");

QString key() { return QStringLiteral("\\") + TF_tyumon_list::FormName; }

// Whether the order may be deleted under the lock settings (said so when not).
bool DeleteAllowed(TDM_db_m &m, const QString &tId, QWidget *owner)
{
    // The lock counts only when both settings are on. With either off, or without the lookup
    // module, the order may be deleted and its LOCK_FLG is not even read.
    if (!DM_db_lookup || !DM_db_lookup->LockFlagOn("USE_FLG") || !DM_db_lookup->LockFlagOn("DELETE_FLG"))
        return true;
    fb::Statement q(m.SQLC_DB, QStringLiteral("SELECT LOCK_FLG FROM T_TYUMON WHERE T_ID = :T_ID"));
    q.set(QStringLiteral("T_ID"), tId);
    q.open();
    // A lock is any non-empty LOCK_FLG, whatever its value: even "0" would refuse the deletion. A
    // null or empty flag, or an order that no longer exists, lets the caller go on.
    if (q.fetch() && !q.value(0).isNull() && !q.value(0).toString().isEmpty()) {
        MessageBox::warning(TF_tyumon_list::LockedText, owner);
        return false;
    }
    return true;
}

}  // namespace

namespace tyumon {
// Shared with the budget view: the order's lock refuses its deletion when
// the lock settings forbid deleting locked documents.
bool OrderDeleteAllowed(TDM_db_m &m, const QString &tId, QWidget *owner) { return DeleteAllowed(m, tId, owner); }
}  // namespace tyumon

// Builds the widgets and restores layout and size but loads nothing, because OPEN_M_ID is set only
// after construction; showEvent does the loading.
TF_tyumon_list::TF_tyumon_list(TDM_db_m &m, TDM_db_list &list, QWidget *owner) : QDialog(owner), m_(m), list_(list)
{
    setObjectName(FormName);
    setWindowTitle(QStringLiteral("注文書リスト"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setMinimumSize(330, 100);
    resize(743, 465);

    actions_ = window::MakeActions(*this, Specs());
    // The hint is held as the status tip, from which showEvent copies it to the tool tip when
    // hints are switched on.
    for (const window::ActionSpec &s : Specs())
        Action(QString::fromLatin1(s.name))->setStatusTip(QString::fromUtf8(s.hint));
    auto on = [this](const char *name, void (TF_tyumon_list::*fn)()) {
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, [this, fn] { (this->*fn)(); });
    };
    on("A_INSERT", &TF_tyumon_list::A_INSERTExecute);
    on("A_LOAD", &TF_tyumon_list::A_LOADExecute);
    on("A_DELETE", &TF_tyumon_list::A_DELETEExecute);
    on("A_INS_COPY", &TF_tyumon_list::A_INS_COPYExecute);
    on("A_EXCEL", &TF_tyumon_list::A_EXCELExecute);
    for (const char *n : {"A_LOAD", "A_DELETE", "A_INS_COPY"})
        Action(QString::fromLatin1(n))->setEnabled(false);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    const window::CommandBars bars =
        window::BuildCommands(*this, Places(), [this](const QString &n) { return Action(n); });
    ToolBar1 = bars.toolBar;
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    PopupMenu1 = bars.popups.value(QStringLiteral("PopupMenu1"));

    auto *head = new QWidget(this);
    auto *hl = new QHBoxLayout(head);
    hl->setContentsMargins(4, 2, 4, 2);
    L_KOJI_NAME = new QLabel(head);
    L_KOJI_NAME->setObjectName(QStringLiteral("L_KOJI_NAME"));
    auto *komi = new QLabel(QStringLiteral("【税込】"), head);
    komi->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    hl->addWidget(L_KOJI_NAME, 1);
    hl->addWidget(komi);

    RxDBGrid1 = new grid::TMultiTitleJvDBGrid(this);
    RxDBGrid1->setObjectName(QStringLiteral("RxDBGrid1"));
    RxDBGrid1->setReadOnly(true);
    RxDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    RxDBGrid1->setShowGrid(false);
    RxDBGrid1->setDefaultRowHeight(18);
    RxDBGrid1->SetTitleHeight(20);
    QFont f(QStringLiteral("ＭＳ Ｐゴシック"));
    f.setPixelSize(12);
    RxDBGrid1->setFont(f);
    RxDBGrid1->setToolTip(QStringLiteral("行ダブルクリックで編集します。"));
    const Qt::Alignment C = Qt::AlignHCenter | Qt::AlignVCenter, L = Qt::AlignLeft | Qt::AlignVCenter,
                        R = Qt::AlignRight | Qt::AlignVCenter;
    QList<grid::GridColumn> cols = {
        grid::Column("T_NO", QStringLiteral("注文No"), 80, C),
        grid::Column("JYOKYO_FLG", QStringLiteral("状況"), 45, C),
        grid::Column("HAKKO_DATE", QStringLiteral("注文日"), 80, C),
        grid::Column("HATTYUSAKI_NAME", QStringLiteral("発注先"), 160, L),
        grid::Column("SYAIN_NAME", QStringLiteral("担当者"), 80, C),
        grid::Column("T_KEI_KOMI", QStringLiteral("注文金額"), 75, R),
        grid::Column("T_BIKOU", QStringLiteral("備考"), 200, L),
    };
    for (grid::GridColumn &c : cols)
        c.titleAlignment = Qt::AlignHCenter;
    RxDBGrid1->setColumns(cols);
    RxDBGrid1->setPopupMenu(PopupMenu1);
    // Colours the status column alone: its value is looked up in the status table and FONT_COLOR
    // becomes the text colour. An empty status, a null colour or a closed table leaves the colour
    // as it was.
    RxDBGrid1->OnDrawColumnCell = [this](grid::CellDraw &c) {
        if (!c.field || c.field->FieldName() != QLatin1String("JYOKYO_FLG"))
            return;
        ds::ClientDataSet *statuses = DM_db_lookup ? DM_db_lookup->CDS_T_JYOKYO_FLG : nullptr;
        const QString status = c.field->AsString();
        if (statuses && statuses->Active() && !status.isEmpty()) {
            const QVariant fc =
                statuses->Lookup(QStringLiteral("JYOKYO_FLG"), status, QStringLiteral("FONT_COLOR"));
            if (!fc.isNull())
                c.textColor = settings::ToQColor(fc.toInt());
        }
    };
    RxDBGrid1->installEventFilter(this);
    connect(RxDBGrid1, &grid::TMultiTitleJvDBGrid::titleClicked, this, [this](const QString &f) { SortBy(f); });
    connect(RxDBGrid1, &QAbstractItemView::doubleClicked, this, [this] { A_LOADExecute(); });

    auto *sb = new QStatusBar(this);
    sb->setSizeGripEnabled(false);
    SB_PANEL0 = new QLabel(sb);
    SB_PANEL0->setObjectName(QStringLiteral("SB_PANEL0"));
    SB_PANEL0->setFixedWidth(100);
    SB_PANEL0->setAlignment(Qt::AlignCenter);
    auto *p1 = new QLabel(QStringLiteral("行ダブルクリックで編集"), sb);
    p1->setFixedWidth(100);
    sb->addWidget(SB_PANEL0);
    sb->addWidget(p1);

    outer->addWidget(ToolBar1);
    outer->addWidget(head);
    outer->addWidget(RxDBGrid1, 1);
    outer->addWidget(sb);

    RxDBGrid1->LoadLayout(FormName);
    os::Registry reg;
    if (reg.OpenKey(key(), false)) {
        const os::Registry::Bounds b = reg.ReadBounds();
        // Only the size is taken back, and only if both values are present and positive; otherwise
        // the 743 by 465 set above stays. The stored position is not applied.
        if (b.width && b.height && *b.width > 0 && *b.height > 0)
            resize(*b.width, *b.height);
    }
    REFRESH_FLG = false;
}

// Runs before Qt destroys the child widgets, so the grid can still be detached. It has to let go
// of the dataset before the close, and the dataset itself is left to its module.
TF_tyumon_list::~TF_tyumon_list()
{
    RxDBGrid1->setDataSet(nullptr);
    if (list_.CDS_TYUMON_LIST)
        list_.CDS_TYUMON_LIST->Close();
    os::Registry reg;
    if (reg.OpenKey(key(), true)) {
        // For a maximised window normalGeometry gives the size it would return to, so the
        // maximised size is not stored as the normal one.
        const QRect b = normalGeometry().isValid() ? normalGeometry() : geometry();
        reg.WriteBounds(b.top(), b.left(), b.width(), b.height());
        reg.CloseKey();
        reg.Flush();
    }
}

// Returns false at once without the database modules. The id must be in place before exec, because
// the first show loads by it. REFRESH_FLG and not exec's result is returned, so the way the dialog
// is closed does not matter.
bool TF_tyumon_list::RunModal(QWidget *owner, const QString &mId)
{
    if (!DM_db_m || !DM_db_list)
        return false;
    TF_tyumon_list w(*DM_db_m, *DM_db_list, owner);
    w.OPEN_M_ID = mId;
    if (OnCreated)
        OnCreated(w);
    w.exec();
    return w.REFRESH_FLG;
}

ds::ClientDataSet &TF_tyumon_list::List() const { return *list_.CDS_TYUMON_LIST; }

// Guards whatever reads the current row: false for a closed list as well as for an empty one.
bool TF_tyumon_list::listReady() const { return List().Active() && !List().IsEmpty(); }

QString TF_tyumon_list::selected(const char *field) const
{
    return listReady() ? List().FieldByName(QString::fromLatin1(field)).AsString() : QString();
}

void TF_tyumon_list::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A show event can come again, for example when a minimised window is restored; loading then
    // would reset the sort.
    if (shown_)
        return;
    shown_ = true;
    MainHelpers::ApplyHintSwitch(this);
    for (QAction *a : actions_)
        a->setToolTip(settings::Current().Show_Hint == QLatin1String("True") ? a->statusTip() : QString());
    if (!QFileInfo::exists(grid::TMultiTitleJvDBGrid::LayoutFilePath(FormName)))
        MainHelpers::GRID_COLWIDTH_CONTROL(RxDBGrid1, QStringLiteral("T_BIKOU"), 0,
                                           [this](int c) { return RxDBGrid1->column(c).fieldName; });
    A_DATA_OPENExecute();
    RxDBGrid1->setFocus();
}

void TF_tyumon_list::closeEvent(QCloseEvent *e)
{
    RxDBGrid1->SaveLayout(FormName);  // only when the settings keep layouts; errors ignored
    e->accept();
    QDialog::closeEvent(e);
}

// Can be repeated, as it sets the query, the parameters and the sort anew each time. Without a
// connection everything stays as it was; an estimate that is not found only empties the header
// texts.
void TF_tyumon_list::A_DATA_OPENExecute()
{
    if (!m_.DB_CONNECT_CHK())
        return;
    {
        fb::Statement q(m_.SQLC_DB,
                        QStringLiteral("SELECT M_NO, KOJI_NAME, KOJI_BASYO FROM T_MITSUMORI WHERE M_ID = :M_ID"));
        q.set(QStringLiteral("M_ID"), OPEN_M_ID);
        q.open();
        const bool found = q.fetch();
        OPEN_M_NO = found ? q.value(0).toString() : QString();
        OPEN_KOJI_NAME = found ? q.value(1).toString() : QString();
        OPEN_KOJI_BASYO = found ? q.value(2).toString() : QString();
    }
    L_KOJI_NAME->setText(OPEN_KOJI_NAME);
    ds::ClientDataSet &l = List();
    // Detached so that the grid does not follow the dataset while it is closed and reopened; it is
    // attached again once the fields have their formats.
    RxDBGrid1->setDataSet(nullptr);
    l.Close();
    // The outer joins keep orders that have no matching supplier or staff member; those names are
    // then null.
    l.CommandText = kListSql;
    l.Params().clear();
    l.Params().insert(QStringLiteral("M_ID"), OPEN_M_ID);
    // Drops a sort left by a title click, so the query's T_NO order shows again.
    l.SetIndexFieldNames(QString());
    l.Open(m_.SQLC_DB);
    for (const char *money : {"T_KEI", "T_TAX", "T_KEI_KOMI"})
        if (ds::Field *f = l.FindField(QString::fromLatin1(money)))
            f->DisplayFormat = QStringLiteral(",0");
    RxDBGrid1->setDataSet(&l);
    Record_Count();
    RecordCountCheck();
}

// With no row or one row the scroll bar is switched off; from two rows on it appears when needed.
// The count is grouped for display: 1234 becomes "1,234 件".
void TF_tyumon_list::Record_Count()
{
    const int n = List().Active() ? List().RecordCount() : 0;
    RxDBGrid1->setVerticalScrollBarPolicy(n > 1 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    SB_PANEL0->setText(QLocale(QLocale::Japanese).toString(n) + QStringLiteral(" 件"));
}

void TF_tyumon_list::RecordCountCheck()
{
    const bool rows = listReady();
    for (const char *n : {"A_LOAD", "A_DELETE", "A_INS_COPY"})
        Action(QString::fromLatin1(n))->setEnabled(rows);
}

// An empty copyOf starts a blank order with the estimate's KOJI texts as defaults; otherwise the
// id of the order to copy is passed in their place. Without a registered opener nothing happens.
void TF_tyumon_list::openNew(const QString &mId, const QString &mNo, const QString &copyOf)
{
    const auto &open = lists::EstimateOpeners().order;
    if (!open)
        return;
    lists::OrderOpenRequest r;
    r.isNew = true;
    r.M_ID = mId;
    r.M_NO = mNo;
    if (copyOf.isEmpty()) {
        // An order begun here is tax-excluded and has no supplier yet.
        r.INS_KOJI_NAME = OPEN_KOJI_NAME;
        r.INS_KOJI_BASYO = OPEN_KOJI_BASYO;
        r.INS_TANKA_KUBUN = QStringLiteral("税抜");
    } else {
        r.INS_COPY_MODE = true;
        r.INS_COPY_T_ID = copyOf;
    }
    // Override cursors stack up, so each one set needs one restore on every way out. An exception
    // from the opener would otherwise leave the wait cursor on for the whole application, hence
    // the catch that restores and rethrows.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::optional<lists::OrderOpenResult> done;
    try {
        done = open(this, r);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    update();
    // Without a result or its COMMIT_FLG the list stays as it is, and a REFRESH_FLG set earlier
    // stays true. After a save the refresh must come before Locate, since the new T_ID is not
    // among the old rows.
    if (done && done->COMMIT_FLG) {
        List().Refresh();
        List().Locate(QStringLiteral("T_ID"), done->T_ID);
        Record_Count();
        RecordCountCheck();
        REFRESH_FLG = true;
    }
    QApplication::restoreOverrideCursor();
}

void TF_tyumon_list::A_INSERTExecute()
{
    if (!m_.DB_CONNECT_CHK())
        return;
    openNew(OPEN_M_ID, OPEN_M_NO, QString());
}

// The number is read by the selected row's own M_ID instead of taking OPEN_M_NO; if that estimate
// is missing, the number is empty.
void TF_tyumon_list::A_INS_COPYExecute()
{
    if (!m_.DB_CONNECT_CHK() || !listReady())
        return;
    const QString mId = selected("M_ID"), tId = selected("T_ID");
    fb::Statement q(m_.SQLC_DB, QStringLiteral("SELECT M_NO FROM T_MITSUMORI WHERE M_ID = :M_ID"));
    q.set(QStringLiteral("M_ID"), mId);
    q.open();
    const QString mNo = q.fetch() ? q.value(0).toString() : QString();
    openNew(mId, mNo, tId);
}

// Reached by the action, a double click and Enter in the grid. The last two bypass the action's
// enabled state, so an empty list has to be refused here again.
void TF_tyumon_list::A_LOADExecute()
{
    if (!m_.DB_CONNECT_CHK() || !listReady())
        return;
    const auto &open = lists::EstimateOpeners().order;
    if (!open)
        return;
    lists::OrderOpenRequest r;
    r.OPEN_T_ID = selected("T_ID");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::optional<lists::OrderOpenResult> done;
    try {
        done = open(this, r);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    update();
    if (done && done->COMMIT_FLG) {
        List().Refresh();
        REFRESH_FLG = true;
    }
    QApplication::restoreOverrideCursor();
}

// The checks run from connection and row to lock to question, so the user is not asked about an
// order that cannot be deleted. On failure the list and REFRESH_FLG stay untouched.
void TF_tyumon_list::A_DELETEExecute()
{
    if (!m_.DB_CONNECT_CHK() || !listReady())
        return;
    const QString tId = selected("T_ID");
    // A locked order is refused before the question.
    if (!DeleteAllowed(m_, tId, this))
        return;
    // No is the preset answer, so a hasty Enter deletes nothing.
    const MessageBox::Result answer = MessageBox::show(
        {MessageBox::Icon::Warning, MessageBox::Buttons::YesNo, MessageBox::Result::No, DeleteQuestion, {}}, this);
    update();
    if (answer != MessageBox::Result::Yes)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = m_.TYUMON_DELETE(tId);
    if (ok) {
        List().Refresh();
        Record_Count();
        RecordCountCheck();
        REFRESH_FLG = true;
    }
    // Restored before the error box, which would otherwise appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (!ok)
        MessageBox::error(m_.FailureText(DeleteFailText, QStringLiteral("注文書"), QStringLiteral("削除")), this);
}

void TF_tyumon_list::A_EXCELExecute()
{
    ListExport::EXCEL_EXPORT(this, RxDBGrid1, windowTitle(), L_KOJI_NAME->text(), QStringLiteral("T_ID"));
}

// T_ID as second key gives rows with equal values a fixed order: for HAKKO_DATE the index becomes
// "HAKKO_DATE;T_ID", and orders of one day follow by id. A repeated click sets the same order
// again, not a descending one.
void TF_tyumon_list::SortBy(const QString &field)
{
    if (!List().Active() || field.isEmpty())
        return;
    List().SetIndexFieldNames(field + QStringLiteral(";T_ID"));
}

bool TF_tyumon_list::eventFilter(QObject *o, QEvent *e)
{
    if (o == RxDBGrid1 && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Down && (k->modifiers() & Qt::AltModifier))
            return false;
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            A_LOADExecute();
            return true;
        }
        // Up in the first row or in an empty list leaves the grid backwards. Without a current
        // cell the row is -1, which counts as the top as well.
        if (k->key() == Qt::Key_Up && (!listReady() || RxDBGrid1->currentIndex().row() <= 0)) {
            focusPreviousChild();
            return true;
        }
        // Swallowed so that these keys do nothing in the grid; orders are added and deleted
        // through the commands.
        if (k->key() == Qt::Key_Insert || (k->key() == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier)))
            return true;
    }
    return QDialog::eventFilter(o, e);
}

// Gets the keys the focused child did not use. Enter and the arrows move the focus, so Enter does
// not press a default button as it would in a plain QDialog.
void TF_tyumon_list::keyPressEvent(QKeyEvent *e)
{
    // Goes through close so that closeEvent stores the grid layout.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (e->modifiers() & Qt::AltModifier)
        return QDialog::keyPressEvent(e);
    switch (e->key()) {
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter: focusNextChild(); return;
    case Qt::Key_Up: focusPreviousChild(); return;
    default: QDialog::keyPressEvent(e);
    }
}
