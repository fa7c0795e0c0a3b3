/*
 * Shows the advance payments of one invoice and lets the user add, edit or delete them. The rows
 * live in CDS_UCHIKIN_LIST of the data module, which the dialog opens on first show for OPEN_S_ID
 * and closes when destroyed. New and edit both run through openEntry and allowed; after a
 * successful change, deletion included, afterChange reloads the rows and runs A_TOTAL_TENKI.
 * refreshCount then brings the count and the command states in line with the rows.
 */
#include "editors/invoice/uchikin_list.h"

#include "app/common/main_helpers.h"
#include "app/grid/multi_title_grid.h"
#include "app/frame/main_frame.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_m.h"
#include "data/rules/invoice/seikyu_adjust.h"
#include "editors/payment/f_nyukin_sub.h"
#include "editors/payment/open_nyukin.h"
#include "platform/dataset/dataset.h"
#include "platform/prompt/wait_cursor.h"
#include "platform/ui/message_box.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QShowEvent>
#include <QStatusBar>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/os/registry.h"

namespace {

const QString kForm = QStringLiteral("F_uchikin_list");

// The widget owns the action and must also have it added, or the shortcut would not work. The
// context limits the key to when the focus is in this widget or its children, so F1 to F3 do not
// act in other windows.
QAction *makeAction(QWidget *w, const char *name, const QString &caption, const QString &key, const QString &hint)
{
    auto *a = new QAction(caption, w);
    a->setObjectName(QString::fromLatin1(name));
    a->setShortcut(QKeySequence(key));
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    a->setToolTip(hint);
    a->setStatusTip(hint);
    w->addAction(a);
    return a;
}

}  // namespace

TF_uchikin_list::TF_uchikin_list(TDM_db_m &m, QWidget *owner) : QDialog(owner), m_(m)
{
    setObjectName(kForm);
    setWindowTitle(QStringLiteral("内金一覧"));
    setMinimumSize(100, 100);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    A_INSERT = makeAction(this, "A_INSERT", QStringLiteral("新規"), QStringLiteral("F1"),
                          QStringLiteral("内金を新規登録します。"));
    A_LOAD = makeAction(this, "A_LOAD", QStringLiteral("編集"), QStringLiteral("F2"),
                        QStringLiteral("選択している内金を編集します。"));
    A_DELETE = makeAction(this, "A_DELETE", QStringLiteral("削除"), QStringLiteral("F3"),
                          QStringLiteral("選択している内金を削除します。"));
    connect(A_INSERT, &QAction::triggered, this, &TF_uchikin_list::A_INSERTExecute);
    connect(A_LOAD, &QAction::triggered, this, &TF_uchikin_list::A_LOADExecute);
    connect(A_DELETE, &QAction::triggered, this, &TF_uchikin_list::A_DELETEExecute);

    auto *layout = new QVBoxLayout(this);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Toolbar and popup menu hold the same action objects, so refreshCount enables or disables
    // both at once.
    ToolBar1->addActions({A_INSERT, A_LOAD, A_DELETE});
    layout->addWidget(ToolBar1);

    L_KOJI_NAME = new QLabel(this);
    L_KOJI_NAME->setObjectName(QStringLiteral("L_KOJI_NAME"));
    layout->addWidget(L_KOJI_NAME);

    RxDBGrid1 = new grid::TMultiTitleJvDBGrid(this);
    RxDBGrid1->setObjectName(QStringLiteral("RxDBGrid1"));
    RxDBGrid1->setToolTip(QStringLiteral("行ダブルクリックで選択している内金を編集します。"));
    RxDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    RxDBGrid1->setReadOnly(true);
    RxDBGrid1->setDataSet(m_.CDS_UCHIKIN_LIST);
    RxDBGrid1->setColumns({grid::Column("NYUKIN_DATE", QStringLiteral("入金日"), 80, Qt::AlignHCenter),
                           grid::Column("N_KEI_KOMI", QStringLiteral("入金額"), 80),
                           grid::Column("BIKOU", QStringLiteral("備考"), 200)});
    RxDBGrid1->installEventFilter(this);
    connect(RxDBGrid1, &QAbstractItemView::doubleClicked, this, [this] {
        // The slot is called directly and not through the action, so the enabled state has to be
        // checked here.
        if (A_LOAD->isEnabled())
            A_LOADExecute();
    });
    connect(RxDBGrid1, &grid::TMultiTitleJvDBGrid::titleClicked, this, [this](const QString &field) {
        // NYUKIN_ID breaks ties: a click on the date title sorts by NYUKIN_DATE;NYUKIN_ID, which
        // keeps payments of the same day in a fixed order.
        m_.CDS_UCHIKIN_LIST->SetIndexFieldNames(field + QStringLiteral(";NYUKIN_ID"));
    });
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->addActions({A_INSERT, A_LOAD, A_DELETE});
    RxDBGrid1->setPopupMenu(PopupMenu1);
    layout->addWidget(RxDBGrid1, 1);

    SB_SHITA = new QStatusBar(this);
    SB_SHITA->setObjectName(QStringLiteral("SB_SHITA"));
    SB_SHITA->setSizeGripEnabled(false);
    auto *count = new QLabel(SB_SHITA);
    count->setObjectName(QStringLiteral("SB_SHITA_0"));
    auto *hint = new QLabel(QStringLiteral("行ダブルクリックで編集"), SB_SHITA);
    hint->setObjectName(QStringLiteral("SB_SHITA_1"));
    SB_SHITA->addWidget(count);
    SB_SHITA->addWidget(hint, 1);
    layout->addWidget(SB_SHITA);

    resize(420, 300);
    os::Registry reg;
    if (reg.OpenKey(QStringLiteral("\\") + kForm, false)) {
        const auto w = reg.ReadInteger(QStringLiteral("Width")), h = reg.ReadInteger(QStringLiteral("Height"));
        const auto l = reg.ReadInteger(QStringLiteral("Left")), t = reg.ReadInteger(QStringLiteral("Top"));
        // The stored placement counts only as a whole. With a stored width of 90, below the
        // minimum of 100, the position is ignored too and the size stays 420 by 300.
        if (w && h && l && t && *w >= 100 && *h >= 100) {
            move(*l, *t);
            resize(*w, *h);
        }
    }
    refreshCount();
}

TF_uchikin_list::~TF_uchikin_list()
{
    // The dataset belongs to the module and not to the dialog, so it would otherwise stay open.
    if (m_.CDS_UCHIKIN_LIST->Active())
        m_.CDS_UCHIKIN_LIST->Close();
    os::Registry reg;
    if (reg.OpenKey(QStringLiteral("\\") + kForm, true)) {
        reg.WriteInteger(QStringLiteral("Top"), y());
        reg.WriteInteger(QStringLiteral("Left"), x());
        reg.WriteInteger(QStringLiteral("Width"), width());
        reg.WriteInteger(QStringLiteral("Height"), height());
    }
}

void TF_uchikin_list::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example on restoring a minimised window.
    // They and later shows must not reload the layout and the rows.
    if (event->spontaneous() || shown_)
        return;
    shown_ = true;
    MainHelpers::ApplyHintSwitch(this);
    const QString layoutFile = MainHelpers::GridLayoutFile(kForm);
    // The default column widths apply only when no saved layout could be loaded.
    if (!RxDBGrid1->LoadLayoutFromFile(layoutFile))
        MainHelpers::GRID_COLWIDTH_CONTROL(RxDBGrid1, QStringLiteral("BIKOU"), 0,
                                           [this](int c) { return RxDBGrid1->column(c).fieldName; });
    // The rows are opened here and not in the constructor, which is not given the invoice id;
    // OPEN_S_ID has to be set before the first show.
    A_DATA_OPENExecute();
    RxDBGrid1->setFocus();
}

void TF_uchikin_list::closeEvent(QCloseEvent *event)
{
    // The column layout is kept only when the GridSave setting is the text True and the folder is
    // available. The window's position and size are stored separately in the destructor.
    if (settings::Current().GridSave == QStringLiteral("True") && MainHelpers::EnsureGridFolder())
        RxDBGrid1->SaveLayoutToFile(MainHelpers::GridLayoutFile(kForm));
    QDialog::closeEvent(event);
}

void TF_uchikin_list::A_DATA_OPENExecute()
{
    // Drops any order chosen by a title click; afterChange, in contrast, keeps it.
    m_.CDS_UCHIKIN_LIST->SetIndexFieldNames(QString());
    seikyu_adjust::OpenAdvances(m_, OPEN_S_ID);
    refreshCount();
}

void TF_uchikin_list::refreshCount()
{
    ds::ClientDataSet &l = *m_.CDS_UCHIKIN_LIST;
    // A closed dataset counts as 0 rows, which lets the constructor call this before the rows are
    // opened.
    const int n = l.Active() ? l.RecordCount() : 0;
    RxDBGrid1->setVerticalScrollBarPolicy(n > 1 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // The English locale groups the digits, so 1234 rows read 1,234 件. The label is found by its
    // object name, which must match the one given in the constructor.
    SB_SHITA->findChild<QLabel *>(QStringLiteral("SB_SHITA_0"))->setText(QLocale(QLocale::English).toString(n) +
                                                                        QStringLiteral(" 件"));
    A_LOAD->setEnabled(n > 0);
    A_DELETE->setEnabled(n > 0);
}

// Decides whether a payment may be opened. An open payment editor and a disabled A_NYUKIN in the
// main window each show a warning; a missing connection, a closed list and SEIKYU_LOCK_FLG refuse
// without a text from here.
bool TF_uchikin_list::allowed(const QString &busyText)
{
    if (!m_.DB_CONNECT_CHK() || !m_.CDS_UCHIKIN_LIST->Active())
        return false;
    if (F_nyukin_sub) {
        MessageBox::warning(busyText, this);
        return false;
    }
    if (F_main && F_main->A_NYUKIN && !F_main->A_NYUKIN->isEnabled()) {
        MessageBox::warning(NoRightText, this);
        return false;
    }
    return !SEIKYU_LOCK_FLG;
}

void TF_uchikin_list::afterChange(const QString &locateId)
{
    ds::ClientDataSet &l = *m_.CDS_UCHIKIN_LIST;
    // The order is remembered before the reload and set again after it, so the user's sorting
    // survives. Locate comes after that, to leave the cursor on the saved payment.
    const QString index = l.IndexFieldNames();
    seikyu_adjust::OpenAdvances(m_, OPEN_S_ID);
    l.SetIndexFieldNames(index);
    if (!locateId.isEmpty())
        l.Locate(QStringLiteral("NYUKIN_ID"), locateId);
    seikyu_adjust::A_TOTAL_TENKI(m_);
}

void TF_uchikin_list::openEntry(bool isNew, const QString &busyText)
{
    ds::ClientDataSet &l = *m_.CDS_UCHIKIN_LIST;
    // Editing needs a current row, so an empty list returns before allowed can show a warning. A
    // new payment skips this test.
    if (!isNew && (!l.Active() || l.IsEmpty()))
        return;
    if (!allowed(busyText))
        return;
    payment::NyukinOpenRequest rq;
    rq.isNew = isNew;
    if (!isNew)
        rq.OPEN_NYUKIN_ID = l.FieldByName(QStringLiteral("NYUKIN_ID")).AsString();
    QString saved;
    // The saved id is used only on success, and puts the cursor on that payment in the reloaded
    // list.
    if (payment::OpenNyukin(this, rq, &saved, busyText))
        afterChange(saved);
    refreshCount();
}

void TF_uchikin_list::A_INSERTExecute() { openEntry(true, BusyNewText); }

void TF_uchikin_list::A_LOADExecute() { openEntry(false, BusyEditText); }

void TF_uchikin_list::A_DELETEExecute()
{
    ds::ClientDataSet &l = *m_.CDS_UCHIKIN_LIST;
    if (!m_.DB_CONNECT_CHK() || !l.Active() || l.IsEmpty())
        return;
    if (F_main && F_main->A_NYUKIN && !F_main->A_NYUKIN->isEnabled()) {
        MessageBox::warning(NoRightText, this);
        return;
    }
    if (SEIKYU_LOCK_FLG)
        return;
    // Any answer but Yes leaves the payment in place.
    if (MessageBox::show({MessageBox::Icon::Warning, MessageBox::Buttons::YesNo, MessageBox::Result::No,
                          DeleteQuestionText, {}, {}},
                         this) != MessageBox::Result::Yes)
        return;
    WaitCursor wait;
    // The id is that of the current row. On failure the error is shown and the list is not
    // reloaded.
    if (!m_.NYUKIN_DELETE(l.FieldByName(QStringLiteral("NYUKIN_ID")).AsString())) {
        MessageBox::error(m_.FailureText(seikyu_adjust::kDeleteFailedText, QStringLiteral("入金"), QStringLiteral("削除")),
                          this);
        return;
    }
    // The deleted row can no longer be located, so an empty id is passed and the search is
    // skipped.
    afterChange(QString());
    refreshCount();
}

// Handles keys before the grid sees them. Enter opens the current payment and is consumed even
// when there is none to edit; Ctrl+Delete and Insert are swallowed, so the grid does not act on
// them. Other keys pass on.
bool TF_uchikin_list::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == RxDBGrid1 && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        const bool ctrl = k->modifiers() & Qt::ControlModifier;
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (A_LOAD->isEnabled())
                A_LOADExecute();
            return true;
        }
        if ((ctrl && k->key() == Qt::Key_Delete) || k->key() == Qt::Key_Insert)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
