/*
 * A dialog for picking rows of T_BUZAI by category tree, search boxes and grid, either handing one
 * row back to the caller or writing rows straight into the lines of its owner. ShowModal runs it,
 * and Choose decides between accepting with a result and writing through BUZAI_RENZOKU_WRITE,
 * which can ask for quantities in a small dialog first. List and quantity dialog work on the same
 * dataset, CDS_BUZAI_LIST. SL_SELECT_LIST holds the selected ids and LAST_REC_NO the record last
 * acted on; each query sets both anew. A further dialog edits the flags that say which columns are
 * transferred, and these are kept in the registry with the window's bounds and search words.
 */
#include "masters/buzai_list.h"

#include "app/common/main_helpers.h"
#include "app/grid/grid_selection.h"
#include "app/grid/multi_title_grid.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_list.h"
#include "data/modules/dm_db_m.h"
#include "data/routines/subtree_join.h"
#include "masters/b_kubun_commands.h"
#include "masters/b_kubun_tree.h"
#include "masters/buzai_sub.h"
#include "masters/kana_search.h"
#include "masters/pick_list.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/field_binding.h"
#include "platform/db/fbdb.h"
#include "platform/os/registry.h"
#include "platform/tree/tree_view.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/message_box.h"
#include "platform/prompt/wait_cursor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDrag>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace masters {

const QString TF_buzai_list::NoLineText =
    QStringLiteral("新しい行を追加できなかったため、連続書込みを中止しました。");

namespace {

const QString kForm = QStringLiteral("F_buzai_list");
// The condition on BUZAI_ID gives the statement a WHERE to which every filter can be added with
// AND.
const QString kSelect = QStringLiteral(
    "SELECT  B. *,  H. HATTYUSAKI_NAME FROM  T_BUZAI B LEFT OUTER JOIN T_HATTYUSAKI H ON  B. HATTYUSAKI_ID = H. "
    "HATTYUSAKI_ID WHERE  BUZAI_ID IS NOT NULL ");
// Keeps the alias B and the same first condition as the row query, so that one set of filters fits
// both. A filter on the supplier's columns would fail here, since this text does not join that
// table.
const QString kCount = QStringLiteral("SELECT  COUNT(*) AS SU FROM  T_BUZAI B WHERE  BUZAI_ID IS NOT NULL ");
constexpr int kWords = 20;
// The width of BUZAI_CD: the code box holds at most that many characters.
constexpr int kCodeWidth = 10;

QString key(const QString &form) { return u'\\' + form; }

// The materials' search boxes: words of at most the column's width less two.
QComboBox *historyBox(QWidget *parent, const char *name, const QString &hint)
{
    return PickSearchBox(parent, name, hint, 398);
}
QAction *action(QWidget *w, const char *name, const QString &caption, const QString &key = {},
                const QString &hint = {})
{
    auto *a = new QAction(caption, w);
    a->setObjectName(QLatin1String(name));
    // An empty key leaves the action without a shortcut, so it can be reached only through menus,
    // buttons or code.
    if (!key.isEmpty()) {
        a->setShortcut(QKeySequence(key));
        a->setShortcutContext(Qt::WindowShortcut);
    }
    a->setStatusTip(hint);
    a->setToolTip(hint.isEmpty() ? caption : hint);
    // Adding the action to the widget activates its shortcut and also puts it into actions(), the
    // list that showEvent and done walk to switch the keys on and off.
    w->addAction(a);
    return a;
}

// Turns the owner's kind into the document name that the quantity dialog compares with: 注文 becomes
// 注文書.
QString documentCall(const QString &kind) { return kind + QStringLiteral("書"); }

// A static inside a function exists from its first use, so an opener can be registered at any
// point, even during static initialisation.
TF_buzai_list::BookOpener &bookOpener()
{
    static TF_buzai_list::BookOpener opener;
    return opener;
}

}  // namespace

// ---------------------------------------------------------------- quantity dialog

TF_buzai_list_su::TF_buzai_list_su(const QString &CALL, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_buzai_list_su"));
    setWindowTitle(QStringLiteral("数量の入力"));
    // Taken by reference: the data module must exist, and the material must be its current record
    // before the dialog is made.
    ds::ClientDataSet &b = *DM_db_list->CDS_BUZAI_LIST;
    auto *l = new QVBoxLayout(this);
    for (const char *f : {"KOMOKU_NAME", "SHIYO"}) {
        auto *t = new QLabel(b.FieldByName(QLatin1String(f)).AsString(), this);
        t->setStyleSheet(QStringLiteral("color: navy"));
        l->addWidget(t);
    }
    auto *g = new QGridLayout;
    // An order form shows only the Y box and an invoice only the M box; any other call shows both.
    // A box that is left out stays a null pointer, which showEvent tests.
    const bool m = CALL != QStringLiteral("注文書");
    const bool y = CALL != QStringLiteral("請求書");
    int col = 0;
    auto add = [&](const QString &title, const char *name, const char *field, const QString &hint) {
        auto *e = new ui::CalcEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setToolTip(hint);
        new ds::FieldBinding(b, QLatin1String(field), e, e);
        // Sends the box's keys through eventFilter, which turns Return and the arrow keys into
        // moves between the fields.
        e->installEventFilter(this);
        g->addWidget(new QLabel(title, this), 0, col);
        g->addWidget(e, 1, col++);
        return e;
    };
    if (m)
        DBE_M_SU = add(QStringLiteral("見積"), "DBE_M_SU", "TENKI_M_SU", QStringLiteral("見積数量を入力します。"));
    if (y)
        DBE_Y_SU = add(QStringLiteral("実行"), "DBE_Y_SU", "TENKI_Y_SU", QStringLiteral("実行数量を入力します。"));
    // The counter now stands after the last box, so the unit follows directly whether one or two
    // boxes were added.
    g->addWidget(new QLabel(b.FieldByName(QStringLiteral("TANI")).AsString(), this), 1, col);
    l->addLayout(g);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("BB_OK"));
    auto *cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("BB_CANCEL"));
    connect(ok, &QPushButton::clicked, this, [this] {
        OK_FLG = true;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    l->addLayout(buttons);
    setMinimumSize(221, 177);
    // Equal minimum and maximum heights fix the height at 177, so only the width can be changed.
    setMaximumHeight(177);
    os::Registry reg;
    int width = 221;
    // Opened without creating the key. A stored width below 221 is raised to 221, and without a
    // key 221 is used.
    if (reg.OpenKey(key(objectName()), false))
        width = std::max(221, reg.ReadInt(QStringLiteral("Width"), 221));
    resize(width, 177);
}

TF_buzai_list_su::~TF_buzai_list_su()
{
    // Lowers the flag even if the dialog is destroyed without having gone through done.
    DM_db_list->BUZAI_LIST_SU_FLG = false;
    os::Registry reg;
    if (reg.OpenKey(key(objectName()), true)) {
        reg.WriteInteger(QStringLiteral("Width"), width());
        reg.WriteInteger(QStringLiteral("Height"), height());
    }
}

void TF_buzai_list_su::showEvent(QShowEvent *event)
{
    // Reset at each showing, so an OK from an earlier run cannot count for this one.
    OK_FLG = false;
    DM_db_list->BUZAI_LIST_SU_FLG = true;
    QDialog::showEvent(event);
    // The first box that exists gets the focus, so the user can type a quantity at once.
    if (DBE_M_SU)
        DBE_M_SU->setFocus();
    else if (DBE_Y_SU)
        DBE_Y_SU->setFocus();
}

// Both accept and reject end here, so typed quantities reach the material's row on Cancel too. The
// caller must therefore go by OK_FLG and not by the row's contents.
void TF_buzai_list_su::done(int r)
{
    // Typed quantities reach the row before it closes.
    ds::FieldBinding::CommitPending(*DM_db_list->CDS_BUZAI_LIST);
    // Lowered only after the commit, so the typed values are still written with the flag raised.
    DM_db_list->BUZAI_LIST_SU_FLG = false;
    QDialog::done(r);
}

bool TF_buzai_list_su::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Return and Down go to the next field, Up to the previous one. The event is swallowed,
        // since otherwise Return would go on to the dialog and press its default button.
        if (k->modifiers() == Qt::NoModifier &&
            (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Down)) {
            focusNextChild();
            return true;
        }
        if (k->modifiers() == Qt::NoModifier && k->key() == Qt::Key_Up) {
            focusPreviousChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- transfer settings

TF_buzai_list_setting::TF_buzai_list_setting(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_buzai_list_setting"));
    setWindowTitle(QStringLiteral("転記の設定"));
    auto *l = new QVBoxLayout(this);
    CB_DIALOG_FLG = new QCheckBox(QStringLiteral("連続書き込み時に数量の入力を行う(&W)"), this);
    CB_DIALOG_FLG->setObjectName(QStringLiteral("CB_DIALOG_FLG"));
    l->addWidget(CB_DIALOG_FLG);
    auto *group = new QGroupBox(QStringLiteral(" 部材リストから転記する項目 "), this);
    auto *g = new QGridLayout(group);
    // Matched by position with TransferColumns, so a column added there needs its caption at the
    // same place here. The loop below relies on there being no more than these 13.
    const char *captions[] = {"項目(&A)",   "規格・摘要(&B)", "見積数量(&C)", "実行数量(&D)",   "単位(&E)",
                              "定価(&F)",   "値引率(&G)",     "仕切率(&H)",   "見積単価(&I)",   "実行単価(&J)",
                              "予定発注先(&K)", "集計分類(&L)", "備考(&M)"};
    const QStringList &cols = TransferColumns();
    for (int i = 0; i < cols.size(); ++i) {
        auto *b = new QCheckBox(QString::fromUtf8(captions[i]), group);
        // Box finds the check box again by this name, so the prefix must be the same in both
        // places.
        b->setObjectName(QStringLiteral("CB_") + cols[i]);
        // Fills three columns from the top: five boxes, five boxes, then the rest. Index 7 lands
        // in row 2 of the second column, index 12 in row 2 of the third.
        g->addWidget(b, i < 5 ? i : (i < 10 ? i - 5 : i - 10), i < 5 ? 0 : (i < 10 ? 1 : 2));
    }
    l->addWidget(group);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    auto *cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    connect(ok, &QPushButton::clicked, this, [this] {
        OK_FLG = true;
        accept();
    });
    connect(cancel, &QPushButton::clicked, this, [this] {
        OK_FLG = false;
        reject();
    });
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    l->addLayout(buttons);
    setFixedSize(sizeHint());
}

// Gives null for a name without a box. Put and Take use the result unchecked, which holds because
// they walk the same TransferColumns list that made the boxes.
QCheckBox *TF_buzai_list_setting::Box(const QString &column) const
{
    return findChild<QCheckBox *>(QStringLiteral("CB_") + column);
}

// Loads the boxes from the flags; Take is the way back. A_SETTEIExecute calls Take only after OK,
// so a cancelled dialog changes nothing.
void TF_buzai_list_setting::Put(TBuzaiTransferFlags &flags)
{
    CB_DIALOG_FLG->setChecked(flags.DIALOG_FLG);
    for (const QString &c : TransferColumns())
        Box(c)->setChecked(*flags.Flag(c));
}

void TF_buzai_list_setting::Take(TBuzaiTransferFlags &flags) const
{
    flags.DIALOG_FLG = CB_DIALOG_FLG->isChecked();
    for (const QString &c : TransferColumns())
        *flags.Flag(c) = Box(c)->isChecked();
}

// ---------------------------------------------------------------- the list

TF_buzai_list::TF_buzai_list(IBuzaiListOwner &owner, QWidget *parent) : QDialog(parent), owner_(owner)
{
    setObjectName(kForm);
    setWindowTitle(QStringLiteral("部材リスト"));
    setMinimumSize(900, 100);
    const TMainSettings &s = settings::Current();

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    auto *bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    outer->addWidget(bar);

    // Must exist before buildActions, which hands it to the category commands.
    KubunTree = new BKubunTree(this);
    VST = KubunTree->VST;
    KubunTree->MaterialsMoved = [this] { A_DATASET_REFRESHExecute(); };

    auto *right = new QWidget(this);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(2);
    auto *filters = new QHBoxLayout;
    E_BUZAI_CD = new QLineEdit(right);
    E_BUZAI_CD->setObjectName(QStringLiteral("E_BUZAI_CD"));
    E_BUZAI_CD->setMaxLength(kCodeWidth);
    E_BUZAI_CD->setAlignment(Qt::AlignCenter);
    E_BUZAI_CD->setToolTip(QStringLiteral("コードNoを入力してリストを絞り込みます。"));
    E_KOMOKU_NAME = historyBox(right, "E_KOMOKU_NAME", QStringLiteral("項目に含まれる文字列を入力してリストを絞り込みます。"));
    E_SHIYO = historyBox(right, "E_SHIYO", QStringLiteral("規格・摘要に含まれる文字列を入力してリストを絞り込みます。"));
    CB_RENZOKU = new QCheckBox(QStringLiteral("連続書込み(&R)"), right);
    CB_RENZOKU->setObjectName(QStringLiteral("CB_RENZOKU"));
    CB_RENZOKU->setToolTip(QStringLiteral("リストを閉じずに連続して部材を入力します。"));
    filters->addWidget(E_BUZAI_CD);
    filters->addWidget(E_KOMOKU_NAME);
    filters->addWidget(E_SHIYO);
    // Called in the middle of the layout because the clear button below takes its text and its
    // action from A_CLEAR.
    buildActions();
    auto *clear = new QPushButton(A_CLEAR->text(), right);
    clear->setFlat(true);
    connect(clear, &QPushButton::clicked, A_CLEAR, &QAction::trigger);
    filters->addWidget(clear);
    filters->addStretch();
    filters->addWidget(CB_RENZOKU);
    rl->addLayout(filters);

    RxDBGrid1 = new grid::TMultiTitleJvDBGrid(right);
    RxDBGrid1->setObjectName(QStringLiteral("RxDBGrid1"));
    RxDBGrid1->setReadOnly(true);
    RxDBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The grid itself marks one row only. A selection of several rows lives in SL_SELECT_LIST, is
    // kept by ClickRow and becomes visible through the cell painting below.
    RxDBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    RxDBGrid1->setToolTip(QStringLiteral("行ダブルクリックで書き込みます。"));
    RxDBGrid1->SetTitleHeight(20);
    // Prices and amounts show with separators and up to two decimals.
    if (ds::ClientDataSet *d = data())
        for (const char *name : {"TEIKA", "M_TANKA", "Y_TANKA", "M_KEI", "Y_KEI"})
            if (ds::Field *f = d->FindField(QLatin1String(name)))
                f->DisplayFormat = QStringLiteral(",0.##");
    RxDBGrid1->setDataSet(data());
    RxDBGrid1->setColumns({grid::Column("BUZAI_CD", QStringLiteral("コードNo"), 80, Qt::AlignCenter),
                           grid::Column("KOMOKU_NAME", QStringLiteral("項目"), 160),
                           grid::Column("SHIYO", QStringLiteral("規格・摘要"), 160),
                           grid::Column("M_SU", QStringLiteral("見積数量"), 60, Qt::AlignCenter),
                           grid::Column("Y_SU", QStringLiteral("実行数量"), 60, Qt::AlignCenter),
                           grid::Column("TANI", QStringLiteral("単位"), 40, Qt::AlignCenter),
                           grid::Column("M_TANKA", QStringLiteral("見積単価"), 60, Qt::AlignRight | Qt::AlignVCenter),
                           grid::Column("Y_TANKA", QStringLiteral("実行単価"), 60, Qt::AlignRight | Qt::AlignVCenter),
                           grid::Column("TEKIYO", QStringLiteral("備考"), 100),
                           grid::Column("HATTYUSAKI_NAME", QStringLiteral("予定発注先"), 160)});
    RxDBGrid1->TitleBackColor = settings::ToQColor(s.TitleColor);
    RxDBGrid1->TitleBackColorTo = settings::ToQColor(s.TitleColor);
    RxDBGrid1->TitleFontColor = settings::ToQColor(s.TitleFontColor);
    RxDBGrid1->OnDrawColumnCell = [this](grid::CellDraw &c) {
        if (!c.dataSet || !c.dataSet->Active())
            return;
        const QString id = c.value(QStringLiteral("BUZAI_ID")).toString();
        // Coloured by id and not by position, so the highlight stays with the same materials
        // wherever their rows stand.
        c.background = SL_SELECT_LIST.contains(id) ? settings::ToQColor(settings::Current().SelectGridColor)
                                                   : palette().color(QPalette::Base);
    };
    // Mouse events arrive at the viewport and key events at the grid itself, so the filter is
    // needed on both.
    RxDBGrid1->viewport()->installEventFilter(this);
    RxDBGrid1->LoadLayout(kForm);  // a missing or damaged file leaves the designed columns
    RxDBGrid1->installEventFilter(this);
    connect(RxDBGrid1, &QAbstractItemView::doubleClicked, this, [this] { Choose(); });
    rl->addWidget(RxDBGrid1, 1);

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("Splitter1"));
    split->addWidget(VST);
    split->addWidget(right);
    split->setChildrenCollapsible(false);
    outer->addWidget(split, 1);

    auto *status = new QHBoxLayout;
    SB_COUNT = new QLabel(this);
    SB_COUNT->setObjectName(QStringLiteral("SB_COUNT"));
    SB_COUNT->setAlignment(Qt::AlignCenter);
    SB_COUNT->setFixedWidth(100);
    status->addWidget(SB_COUNT);
    status->addWidget(new QLabel(QStringLiteral("行ダブルクリックで書込み"), this), 1);
    outer->addLayout(status);

    for (QAction *a : {A_INSERT, A_LOAD, A_DELETE, A_INS_COPY, A_SETTEI})
        bar->addAction(a);
    bar->addSeparator();
    bar->addAction(A_EXCEL);
    auto *gridMenu = new QMenu(this);
    gridMenu->addActions({A_INSERT, A_LOAD, A_DELETE, A_INS_COPY, ALL_SELECT, A_NODE_LOCATE});
    RxDBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(RxDBGrid1, &QWidget::customContextMenuRequested, this,
            [this, gridMenu](const QPoint &p) { gridMenu->popup(RxDBGrid1->viewport()->mapToGlobal(p)); });
    auto *treeMenu = new QMenu(this);
    // This menu takes the shared category commands without copying, pasting and importing.
    KubunCommands->AddTo(treeMenu, BKubunCommands::All & ~(BKubunCommands::CopyPaste | BKubunCommands::Import));
    VST->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(VST, &QWidget::customContextMenuRequested, this, [this, treeMenu](const QPoint &p) {
        const QModelIndex at = VST->indexAt(p);
        if (at.isValid())
            VST->setCurrentIndex(at);
        // Delivers the delayed focus change at once, so that the list already follows the clicked
        // node when the menu opens.
        VST->FlushChange();
        treeMenu->popup(VST->viewport()->mapToGlobal(p));
    });

    Timer1 = new QTimer(this);
    Timer1->setInterval(250);
    // Every keystroke starts the 250 ms again: a word typed quickly causes one query, a quarter of
    // a second after its last letter.
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, [this] { A_DATA_OPENExecute(); });
    auto restart = [this] {
        // Text that changes while the dialog is not in use, as when the boxes are filled during
        // construction, starts no query.
        if (isActiveWindow())
            Timer1->start();
    };
    connect(E_BUZAI_CD, &QLineEdit::textChanged, this, restart);
    for (QComboBox *b : {E_KOMOKU_NAME, E_SHIYO}) {
        connect(b, &QComboBox::editTextChanged, this, restart);
        b->installEventFilter(this);
        // The completer stays only if the setting reads exactly True.
        if (s.CB_AUTO_COMP_FLG != QLatin1String("True"))
            b->setCompleter(nullptr);
    }
    // While the dialog is not active the list does not follow, so filling the tree in the
    // constructor runs no query; the first one comes from showEvent.
    connect(VST, &tree::NodeTreeView::FocusChanged, this, [this] {
        if (isActiveWindow())
            A_DATA_OPENExecute();
    });

    // Needs the boxes and the splitter to exist, as it fills the former and leaves the stored tree
    // width as a property on the latter, where the next line picks it up.
    readSettings();
    split->setSizes({std::max(1, split->property("VST_WIDTH").toInt()), 900});
    KubunTree->Build(kRootBKubunId);
    // The hidden list's keys stay off until it is shown.
    for (QAction *a : actions())
        a->setEnabled(false);
    rowStates();
}

TF_buzai_list::~TF_buzai_list()
{
    // Reads its values from the widgets, which is possible here because child widgets are
    // destroyed only after this body.
    writeSettings();
    // The dataset belongs to the data module and outlives the dialog, so it is closed but not
    // deleted.
    if (ds::ClientDataSet *d = data())
        d->Close();
}

// Null without a data module; most methods test the result before they use it.
ds::ClientDataSet *TF_buzai_list::data() const { return DM_db_list ? DM_db_list->CDS_BUZAI_LIST : nullptr; }

void TF_buzai_list::buildActions()
{
    A_INSERT = action(this, "A_INSERT", QStringLiteral("新規"), QStringLiteral("F1"), QStringLiteral("部材を新規登録します。"));
    A_LOAD = action(this, "A_LOAD", QStringLiteral("編集"), QStringLiteral("F2"), QStringLiteral("選択している部材を編集します。"));
    A_DELETE = action(this, "A_DELETE", QStringLiteral("削除"), QStringLiteral("F3"), QStringLiteral("選択している部材を削除します。"));
    A_INS_COPY = action(this, "A_INS_COPY", QStringLiteral("コピー"), QStringLiteral("F5"),
                        QStringLiteral("選択している部材をコピーして新規登録します。"));
    A_SETTEI = action(this, "A_SETTEI", QStringLiteral("転記設定"), QStringLiteral("F6"),
                      QStringLiteral("部材リストから転記する項目を選択します。"));
    ALL_SELECT = action(this, "ALL_SELECT", QStringLiteral("すべて選択"), QStringLiteral("Ctrl+A"));
    A_NODE_LOCATE = action(this, "A_NODE_LOCATE", QStringLiteral("同じ分類の部材を表示"));
    KubunCommands = new BKubunCommands(*KubunTree, this);
    // These members are only further names for actions that KubunCommands made, so enabling or
    // disabling them affects the same objects.
    A_KUBUN_INSERT = KubunCommands->A_KUBUN_INSERT;
    A_KUBUN_LOAD = KubunCommands->A_KUBUN_LOAD;
    A_KUBUN_DELETE = KubunCommands->A_KUBUN_DELETE;
    A_UP = KubunCommands->A_UP;
    A_DOWN = KubunCommands->A_DOWN;
    A_B_KUBUN_SERCH = KubunCommands->A_B_KUBUN_SERCH;
    A_FULLEXPAND = KubunCommands->A_FULLEXPAND;
    A_FULLCOLLAPSE = KubunCommands->A_FULLCOLLAPSE;
    A_CLEAR = action(this, "A_CLEAR", QStringLiteral("クリア(&C)"));
    // Has no caption because it serves only as the Ctrl+F key for the code box.
    A_ID_SETFOCUS = action(this, "A_ID_SETFOCUS", QString(), QStringLiteral("Ctrl+F"));
    A_EXCEL = action(this, "A_EXCEL", QStringLiteral("Excel"), {}, QStringLiteral("表示している一覧をExcelに書き出します。"));
    A_EXCEL->setEnabled(bool(bookOpener()));
    connect(A_EXCEL, &QAction::triggered, this, [this] { A_EXCELExecute(); });
    connect(A_INSERT, &QAction::triggered, this, [this] { A_INSERTExecute(); });
    connect(A_LOAD, &QAction::triggered, this, [this] { A_LOADExecute(); });
    connect(A_DELETE, &QAction::triggered, this, [this] { A_DELETEExecute(); });
    connect(A_INS_COPY, &QAction::triggered, this, [this] { A_INS_COPYExecute(); });
    connect(A_SETTEI, &QAction::triggered, this, [this] { A_SETTEIExecute(); });
    connect(ALL_SELECT, &QAction::triggered, this, [this] { ALL_SELECTExecute(); });
    connect(A_NODE_LOCATE, &QAction::triggered, this, [this] { A_NODE_LOCATEExecute(); });
    connect(A_CLEAR, &QAction::triggered, this, [this] { A_CLEARExecute(); });
    connect(A_ID_SETFOCUS, &QAction::triggered, this, [this] { E_BUZAI_CD->setFocus(); });
}

// There is one opener for all lists, and a later registration replaces the earlier one.
void TF_buzai_list::RegisterBook(BookOpener opener) { bookOpener() = std::move(opener); }

bool TF_buzai_list::A_EXCELExecute()
{
    ds::ClientDataSet *d = data();
    // Tests the opener again, because showEvent enables every action of the dialog regardless of
    // whether one is registered.
    if (!bookOpener() || !d || !d->Active())
        return false;
    return bookOpener()(*this);
}

// ---------------------------------------------------------------- settings

void TF_buzai_list::readSettings()
{
    os::Registry reg;
    const bool open = reg.OpenKey(key(kForm), false);
    // These flags default to on: a missing key, a missing value and any text other than False all
    // give true. RENZOKU_FLG below works the other way and needs an exact True.
    auto flag = [&](const QString &name) { return !open || reg.ReadStr(name, QString()) != QLatin1String("False"); };
    DIALOG_FLG = flag(QStringLiteral("DIALOG_FLG"));
    for (const QString &c : TransferColumns())
        *Flag(c) = flag(c + QStringLiteral("_W_FLG"));
    PacketRecords = open ? reg.ReadInt(QStringLiteral("PacketRecords"), 100) : 100;
    // A stored zero is replaced by the default of 100, and writeSettings then saves that value.
    if (PacketRecords == 0)
        PacketRecords = 100;
    CB_RENZOKU->setChecked(open && reg.ReadStr(QStringLiteral("RENZOKU_FLG"), QString()) == QLatin1String("True"));
    findChild<QSplitter *>()->setProperty("VST_WIDTH", open ? reg.ReadInt(QStringLiteral("VST_WIDTH"), 182) : 182);
    const QWidget *ownerWindow = parentWidget() ? parentWidget()->window() : nullptr;
    const os::Registry::Bounds b = open ? reg.ReadBounds() : os::Registry::Bounds{};
    // Stored bounds count only if both width and height are there; a missing left or top becomes
    // 0.
    if (b.width && b.height) {
        setGeometry(b.left.value_or(0), b.top.value_or(0), *b.width, *b.height);
    } else {
        resize(1160, 600);
        // Centres the first showing on the owner. For 1160 by 600 the inner centre is (579, 299),
        // so an owner centred at (960, 540) puts the corner at (381, 241).
        if (ownerWindow)
            move(ownerWindow->geometry().center() - rect().center());
    }
    for (const auto &[box, prefix] : {std::pair{E_KOMOKU_NAME, QStringLiteral("KOMOKU")},
                                      std::pair{E_SHIYO, QStringLiteral("KIKAKU")}}) {
        QStringList words;
        // Without a registry key the loop does not run and the box starts with no words.
        for (int i = 1; open && i <= kWords; ++i) {
            const QString w = reg.ReadStr(prefix + QString::number(i), QString());
            if (!w.isEmpty())
                words << w;
        }
        // The boxes are already connected to the timer at this point, so filling them must stay
        // silent.
        const QSignalBlocker quiet(box);
        box->addItems(words);
        // The first word added becomes the current text; it is removed so that the list does not
        // start out filtered.
        box->setEditText(QString());
    }
}

void TF_buzai_list::writeSettings()
{
    os::Registry reg;
    if (!reg.OpenKey(key(kForm), true))
        return;
    // Must write exactly these two words, since readSettings compares them letter by letter.
    auto yes = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    reg.WriteInteger(QStringLiteral("PacketRecords"), PacketRecords);
    // The top comes before the left here, unlike in setGeometry.
    reg.WriteBounds(y(), x(), width(), height());
    reg.WriteString(QStringLiteral("RENZOKU_FLG"), yes(CB_RENZOKU->isChecked()));
    reg.WriteString(QStringLiteral("DIALOG_FLG"), yes(DIALOG_FLG));
    for (const QString &c : TransferColumns())
        reg.WriteString(c + QStringLiteral("_W_FLG"), yes(*Flag(c)));
    reg.WriteInteger(QStringLiteral("VST_WIDTH"), VST->width());
}

void TF_buzai_list::leaveHistory(QComboBox *box, const QString &prefix)
{
    // Read before the box is cleared, which would empty it.
    const QString text = box->currentText();
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    // An empty box adds no word, yet its unchanged list is still written to the registry below.
    if (!text.isEmpty()) {
        items = WordHistory(items, text, kWords);
        const QSignalBlocker quiet(box);
        box->clear();
        box->addItems(items);
        // Makes the first entry the visible text. This relies on WordHistory placing the word just
        // typed first; otherwise the filter text would change without a query, as the signals are
        // blocked.
        box->setCurrentIndex(0);
    }
    os::Registry reg;
    if (!reg.OpenKey(key(kForm), true))
        return;
    // Goes through all 20 value names. With three words, 1 to 3 are written and 4 to 20 deleted,
    // so no old word remains behind a shorter list.
    for (int i = 0; i < kWords; ++i) {
        const QString name = prefix + QString::number(i + 1);
        if (i < items.size())
            reg.WriteString(name, items[i]);
        else
            reg.DeleteValue(name);
    }
}

// ---------------------------------------------------------------- showing

std::optional<PickResult> TF_buzai_list::ShowModal()
{
    exec();
    ds::ClientDataSet *d = data();
    // SELECT_FLG is true only when Choose accepted a single row. Closing the dialog, or having
    // written the rows directly, gives an empty result, so the caller has nothing more to insert.
    if (!SELECT_FLG || !d || !d->Active() || d->IsEmpty())
        return std::nullopt;
    PickResult r;
    r.value = currentId();
    // The field values are copied by name into the result, so the caller does not depend on the
    // dataset staying on this row.
    for (ds::Field *f : d->Fields())
        r.row.insert(f->FieldName(), f->Value());
    r.transfer = Transfer();
    return r;
}

void TF_buzai_list::showEvent(QShowEvent *event)
{
    for (QAction *a : actions())
        a->setEnabled(true);
    // Both flags start afresh with each showing. With RENZOKU_KAISHI_FLG false, the first write
    // goes to the owner's current line instead of a new one.
    SELECT_FLG = false;
    RENZOKU_KAISHI_FLG = false;
    QDialog::showEvent(event);
    ds::ClientDataSet *d = data();
    // Only a closed dataset is opened. On later showings the earlier rows and filters remain,
    // unless the setting below asks for a fresh start.
    if (d && !d->Active())
        A_DATA_OPENExecute();
    if (settings::Current().BUZAI_LIST_INI_FLG == QLatin1String("True")) {
        KubunTree->Build(kRootBKubunId);
        A_CLEARExecute();
    }
    RxDBGrid1->setFocus();
    // The loop above switched on every action, so those that need a row or a category are now put
    // back into their proper state.
    rowStates();
    KubunCommands->UpdateStates();
}

void TF_buzai_list::done(int r)
{
    RxDBGrid1->SaveLayout(kForm);  // only when GridSave is "True"; failures ignored
    for (QAction *a : actions())
        a->setEnabled(false);
    // A query still waiting from the last keystroke must not run after the dialog has closed.
    Timer1->stop();
    QDialog::done(r);
}

// ---------------------------------------------------------------- query

SearchStatement TF_buzai_list::Statement(bool count) const
{
    SearchStatement st;
    // Rows and count are built from the same category and box conditions, so the number shown
    // belongs to the rows listed. A new filter has to be added for both.
    const CategoryClause category = KubunTree->FocusedClause(QStringLiteral("B. B_KUBUN_ID"));
    QString where = category.where;
    st.params = category.params;
    auto add = [&](const SearchStatement &part) {
        where += part.sql;
        st.params.insert(part.params);
    };
    // Blanks around the code are ignored. The three parameter prefixes differ, which keeps the
    // values apart in the common map.
    add(LiteralCodeCondition(QStringLiteral("BUZAI_CD"), E_BUZAI_CD->text().trimmed(), kCodeWidth,
                             QStringLiteral("W_BUZAI_CD")));
    add(WidthFormsCondition(QStringLiteral("B. KOMOKU_NAME"), E_KOMOKU_NAME->currentText(), QStringLiteral("W_K")));
    add(WidthFormsCondition(QStringLiteral("B. SHIYO"), E_SHIYO->currentText(), QStringLiteral("W_S")));
    st.sql = data::InsertJoin(count ? kCount : kSelect, category.join) + where;
    // The id decides between equal codes, so rows with the same BUZAI_CD come in the same order on
    // every refresh. The count needs no order.
    if (!count)
        st.sql += QStringLiteral("ORDER BY  BUZAI_CD, BUZAI_ID");
    return st;
}

void TF_buzai_list::A_DATA_OPENExecute()
{
    // The query about to run covers whatever was typed, so a waiting timer would only repeat it.
    Timer1->stop();
    ds::ClientDataSet *d = data();
    if (!d || !DM_db_m || !DM_db_m->DB_CONNECT_CHK())
        return;
    // Read before the dataset closes, and only when the row is to be kept; a normal query starts
    // on its first row.
    const QString keep = ON_NODE_LOCATE_FLG && d->Active() && !d->IsEmpty() ? currentId() : QString();
    const SearchStatement st = Statement(false);
    // Closed first, because the command text and parameters are meant for the next opening.
    d->Close();
    d->CommandText = st.sql;
    d->Params() = st.params;
    // Rows may come in portions of this size. That is why the total comes from a query of its own
    // and ALL_SELECTExecute fetches the rest before it collects ids.
    d->PacketRecords = PacketRecords;
    d->Open(DM_db_m->SQLC_DB);
    if (ON_NODE_LOCATE_FLG) {
        // If the kept material is not in the new result, the list goes to its first row.
        if (!keep.isEmpty() && !d->Locate(QStringLiteral("BUZAI_ID"), keep))
            d->First();
        // Falls whether or not the row was found, so it holds for one query only.
        ON_NODE_LOCATE_FLG = false;
    }
    Record_Count();
    // Ids selected earlier might not be in the new result, so the selection starts again with the
    // current row, or empty without rows.
    SL_SELECT_LIST = d->IsEmpty() ? QStringList{} : QStringList{currentId()};
    LAST_REC_NO = d->RecNo();
    rowStates();
    RxDBGrid1->viewport()->update();
}

void TF_buzai_list::Record_Count()
{
    const SearchStatement st = Statement(true);
    fb::Statement q(DM_db_m->SQLC_DB, st.sql);
    // Sets only the parameters that occur in the text, since setting an unknown one is avoided by
    // the test.
    for (auto it = st.params.cbegin(); it != st.params.cend(); ++it)
        if (q.hasParam(it.key()))
            q.set(it.key(), it.value());
    q.open();
    RecordCountValue = q.fetch() ? q.asInt(0) : 0;
    q.close();
    // The English locale groups the digits, so 12345 shows as 12,345.
    SB_COUNT->setText(QLocale(QLocale::English).toString(RecordCountValue) + QStringLiteral(" 件"));
    // With no row or a single one there is nothing to scroll to, and the bar is hidden.
    RxDBGrid1->setVerticalScrollBarPolicy(RecordCountValue > 1 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

// Opens the dataset again with its present text and parameters, so words typed but not yet queried
// have no effect. It does nothing while the dataset is closed.
void TF_buzai_list::A_DATASET_REFRESHExecute(const QString &locateId)
{
    ds::ClientDataSet *d = data();
    if (!d || !d->Active())
        return;
    // A given id has priority, for example that of a material just saved; without one the current
    // row is kept.
    const QString keep = !locateId.isEmpty() ? locateId : (d->IsEmpty() ? QString() : currentId());
    d->Close();
    d->Open(DM_db_m->SQLC_DB);
    // Goes to the first row when there is no id or the row has gone, as after a deletion or when a
    // saved material does not match the filters.
    if (keep.isEmpty() || !d->Locate(QStringLiteral("BUZAI_ID"), keep))
        d->First();
    SL_SELECT_LIST = d->IsEmpty() ? QStringList{} : QStringList{currentId()};
    LAST_REC_NO = d->RecNo();
    RxDBGrid1->viewport()->update();
    Record_Count();
    rowStates();
}

void TF_buzai_list::A_CLEARExecute()
{
    {
        // Keeps the three changes from starting the timer. The blockers end with this scope, and
        // one query follows.
        const QSignalBlocker a(E_BUZAI_CD), b(E_KOMOKU_NAME), c(E_SHIYO);
        E_BUZAI_CD->clear();
        E_KOMOKU_NAME->setEditText(QString());
        E_SHIYO->setEditText(QString());
    }
    A_DATA_OPENExecute();
}

QString TF_buzai_list::currentId() const
{
    ds::ClientDataSet *d = data();
    // An empty string stands for no row, which callers test with isEmpty; a closed dataset is
    // answered the same way.
    return d && d->Active() && !d->IsEmpty() ? d->FieldByName(QStringLiteral("BUZAI_ID")).AsString() : QString();
}

void TF_buzai_list::rowStates()
{
    ds::ClientDataSet *d = data();
    // A hidden list counts as having no rows, so its F2, F3 and F5 keys stay off.
    const bool rows = d && d->Active() && !d->IsEmpty() && isVisible();
    for (QAction *a : {A_LOAD, A_DELETE, A_INS_COPY, A_NODE_LOCATE})
        a->setEnabled(rows);
}

// ---------------------------------------------------------------- selection

void TF_buzai_list::ClickRow(int recNo, Qt::KeyboardModifiers modifiers)
{
    ds::ClientDataSet *d = data();
    // Record numbers run from 1 to RecordCount; anything outside that range is ignored.
    if (!d || !d->Active() || d->IsEmpty() || recNo < 1 || recNo > d->RecordCount())
        return;
    d->SetRecNo(recNo);
    // Gets both the previous and the clicked record number, so LAST_REC_NO may be updated only
    // afterwards.
    grid::ClickSelection(SL_SELECT_LIST, *d, d->FieldByName(QStringLiteral("BUZAI_ID")).Index(), LAST_REC_NO, recNo,
                         modifiers);
    LAST_REC_NO = d->RecNo();
    RxDBGrid1->viewport()->update();
}

void TF_buzai_list::ALL_SELECTExecute()
{
    ds::ClientDataSet *d = data();
    if (!d || !d->Active() || d->IsEmpty())
        return;
    WaitCursor wait;
    // Without this, only the rows loaded so far would be selected.
    d->FetchAll();
    const int idIndex = d->FieldByName(QStringLiteral("BUZAI_ID")).Index();
    SL_SELECT_LIST.clear();
    // VisibleValue counts from 0, unlike record numbers, and reading the ids this way leaves the
    // current record where it is.
    for (int r = 0; r < d->RecordCount(); ++r)
        SL_SELECT_LIST << d->VisibleValue(r, idIndex).toString();
    RxDBGrid1->viewport()->update();
}

void TF_buzai_list::A_NODE_LOCATEExecute()
{
    ds::ClientDataSet *d = data();
    if (!d || !d->Active() || d->IsEmpty())
        return;
    const QString kubun = d->FieldByName(QStringLiteral("B_KUBUN_ID")).AsString();
    const tree::NodeId n = KubunTree->Nodes.Find(kubun);
    // A category that is not in the tree leaves everything as it was.
    if (n == tree::NoNode)
        return;
    // Has to be set before the focus moves: FlushChange reports the new node, whose handler runs
    // A_DATA_OPENExecute, and that reads the flag to keep this material.
    ON_NODE_LOCATE_FLG = true;
    VST->FocusNode(n);
    VST->FlushChange();
}

// ---------------------------------------------------------------- choosing and writing

void TF_buzai_list::Choose()
{
    ds::ClientDataSet *d = data();
    if (!d || !d->Active() || d->IsEmpty())
        return;
    // With no more than one id selected, the current row is what counts, not the list of ids.
    if (SL_SELECT_LIST.size() < 2) {
        if (CB_RENZOKU->isChecked()) {
            // In continuous mode the row is written and the dialog stays open for the next one.
            BUZAI_RENZOKU_WRITE();
            return;
        }
        // Marks the choice for ShowModal, which reads the current row after the dialog has closed.
        SELECT_FLG = true;
        accept();
        return;
    }
    WaitCursor wait;
    const QString back = currentId();
    {
        // Switches the bound controls off for the run, but only when no quantity dialog will
        // appear, because that dialog edits this dataset through bindings.
        std::optional<ds::ControlsOff> off;
        if (!DIALOG_FLG)
            off.emplace(*d);
        for (const QString &id : SL_SELECT_LIST) {
            // An id that can no longer be found is passed over and the run goes on.
            if (!d->Locate(QStringLiteral("BUZAI_ID"), id))
                continue;
            // A cancelled quantity skips just that material: with A, B and C selected and B
            // cancelled, A and C are written. Only Stopped ends the run.
            if (BUZAI_RENZOKU_WRITE() == WriteResult::Stopped)
                break;
        }
        // Returns to the starting row while the controls are still off, so they come back on
        // without showing the moves in between.
        d->Locate(QStringLiteral("BUZAI_ID"), back);
    }
    if (!CB_RENZOKU->isChecked()) {
        // The lines are already written. Leaving the flag false makes ShowModal return nothing, so
        // the caller does not insert a material a second time.
        SELECT_FLG = false;
        accept();
    }
}

// Needs an open dataset standing on a material; it does not test this, because Choose has done so.
TF_buzai_list::WriteResult TF_buzai_list::BUZAI_RENZOKU_WRITE()
{
    ds::ClientDataSet &b = *data();
    b.Edit();
    // The transfer quantities start from the material's own on every write, so an amount typed for
    // an earlier line does not carry over.
    b.FieldByName(QStringLiteral("TENKI_M_SU")).SetValue(b.FieldByName(QStringLiteral("M_SU")).Value());
    b.FieldByName(QStringLiteral("TENKI_Y_SU")).SetValue(b.FieldByName(QStringLiteral("Y_SU")).Value());
    b.Post();
    const QString kind = owner_.BuzaiKind();
    if (DIALOG_FLG) {
        TF_buzai_list_su su(documentCall(kind), this);
        su.exec();
        // Returns before any line is made, so cancelling leaves no empty line with the owner.
        if (!su.OK_FLG)
            return WriteResult::Skipped;
    }
    ds::ClientDataSet &lines = owner_.BuzaiLines();
    if (RENZOKU_KAISHI_FLG) {
        // A new line right after the one written last; the run stops when the
        // editor could not make one, so that the last line is not overwritten.
        bool made = false;
        if (lines.RecNo() >= lines.RecordCount()) {
            made = owner_.A_APPEND();
        } else {
            lines.Next();
            made = owner_.A_INSERT();
        }
        if (!made) {
            MessageBox::warning(NoLineText, this);
            return WriteResult::Stopped;
        }
    }
    QVariantMap material;
    // Collected after the quantity dialog, so the values typed there are included.
    for (ds::Field *f : b.Fields())
        material.insert(f->FieldName(), f->Value());
    WriteMaterialLine(lines, material, Transfer(), kind, true);
    // Set only after a line has been written. If the first material is skipped, the next one still
    // goes to the owner's current line.
    RENZOKU_KAISHI_FLG = true;
    return WriteResult::Written;
}

void TF_buzai_list::A_SETTEIExecute()
{
    TF_buzai_list_setting dlg(this);
    // The list itself holds the transfer flags, so the dialog reads and changes them in place.
    // They reach the registry when the list is destroyed.
    dlg.Put(*this);
    dlg.exec();
    if (dlg.OK_FLG)
        dlg.Take(*this);
}

// ---------------------------------------------------------------- maintenance

void TF_buzai_list::A_INSERTExecute()
{
    ds::ClientDataSet *d = data();
    if (!d || !d->Active() || !DM_db_m->DB_CONNECT_CHK())
        return;
    BuzaiOpen o;
    // The new material starts in the category the tree proposes for its focused node.
    o.categoryId = KubunTree->NewMaterialCategory();
    // A cancelled editor gives no id, and the list stays as it is; a saved one becomes the current
    // row if the filters let it through.
    if (const std::optional<QString> saved = RunBuzaiEditor(this, o))
        A_DATASET_REFRESHExecute(*saved);
}

void TF_buzai_list::A_LOADExecute()
{
    ds::ClientDataSet *d = data();
    if (!d || !d->Active() || d->IsEmpty() || !DM_db_m->DB_CONNECT_CHK())
        return;
    // Only the current row is edited, so a larger selection is reduced to it and the highlight
    // matches the editor.
    SL_SELECT_LIST = QStringList{currentId()};
    RxDBGrid1->setFocus();
    BuzaiOpen o;
    o.id = currentId();
    // The editor also gets the code as it was before the change.
    o.oldCode = d->FieldByName(QStringLiteral("BUZAI_CD")).AsString();
    if (const std::optional<QString> saved = RunBuzaiEditor(this, o))
        A_DATASET_REFRESHExecute(*saved);
}

void TF_buzai_list::A_INS_COPYExecute()
{
    ds::ClientDataSet *d = data();
    if (!d || !d->Active() || d->IsEmpty() || !DM_db_m->DB_CONNECT_CHK())
        return;
    SL_SELECT_LIST = QStringList{currentId()};
    BuzaiOpen o;
    // Hands over the live dataset, so the row to copy must stay current while the editor uses it.
    o.copyFrom = d;
    o.categoryId = d->FieldByName(QStringLiteral("B_KUBUN_ID")).AsString();
    if (const std::optional<QString> saved = RunBuzaiEditor(this, o))
        A_DATASET_REFRESHExecute(*saved);
}

void TF_buzai_list::A_DELETEExecute()
{
    ds::ClientDataSet *d = data();
    if (!d || !d->Active() || d->IsEmpty() || SL_SELECT_LIST.isEmpty() || !DM_db_m->DB_CONNECT_CHK())
        return;
    // The current row must be among those deleted; if it lies outside the selection, it alone is
    // taken, and the user is asked about that.
    if (!SL_SELECT_LIST.contains(currentId())) {
        SL_SELECT_LIST = QStringList{currentId()};
        LAST_REC_NO = d->RecNo();
    }
    // No is the preset answer, so pressing Return by habit deletes nothing.
    if (MessageBox::confirm(
            QStringLiteral("選択している部材を削除してよろしいですか？\r\n\r\n注：一度削除すると元に戻せません。"),
            MessageBox::Buttons::YesNo, MessageBox::Result::No, this) != MessageBox::Result::Yes)
        return;
    {
        WaitCursor wait;
        // Each material is deleted on its own. A failure is reported and the loop goes on, so some
        // may be gone while others remain.
        for (const QString &id : SL_SELECT_LIST)
            if (!DM_db_m->BUZAI_DELETE(id))
                MessageBox::error(DM_db_m->FailureText(QStringLiteral("エラーが発生しました。"), QStringLiteral("部材"),
                                                       QStringLiteral("削除")),
                                  this);
    }
    // Refreshes after failures too, so the list shows what is really left.
    A_DATASET_REFRESHExecute();
}

// ---------------------------------------------------------------- input

bool TF_buzai_list::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == E_KOMOKU_NAME || watched == E_SHIYO) && event->type() == QEvent::FocusOut) {
        leaveHistory(static_cast<QComboBox *>(watched),
                     watched == E_KOMOKU_NAME ? QStringLiteral("KOMOKU") : QStringLiteral("KIKAKU"));
        // Lets the box handle the loss of focus itself as well.
        return false;
    }
    if (watched == RxDBGrid1->viewport()) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto *m = static_cast<QMouseEvent *>(event);
            const QModelIndex idx = RxDBGrid1->indexAt(m->position().toPoint());
            // Grid rows count from 0 and record numbers from 1. The click updates the selection
            // before the drag is armed, so a drag carries the row just pressed.
            if (idx.isValid())
                ClickRow(idx.row() + 1, m->modifiers());
            dragFrom_ = m->position().toPoint();
            dragArmed_ = m->button() == Qt::LeftButton && idx.isValid() && !SL_SELECT_LIST.isEmpty();
        } else if (event->type() == QEvent::MouseButtonRelease) {
            dragArmed_ = false;
        } else if (event->type() == QEvent::MouseMove && dragArmed_) {
            auto *m = static_cast<QMouseEvent *>(event);
            if ((m->position().toPoint() - dragFrom_).manhattanLength() >= QApplication::startDragDistance()) {
                // Cleared before the drag, whose exec runs its own event loop, so that later moves
                // cannot start another one.
                dragArmed_ = false;
                if (QMimeData *mime = BKubunTree::MaterialsData(SL_SELECT_LIST)) {
                    auto *drag = new QDrag(RxDBGrid1);
                    drag->setMimeData(mime);
                    drag->exec(Qt::MoveAction);
                }
                return true;
            }
        }
    }
    if (watched == RxDBGrid1 && event->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(event);
        // Return chooses the row just as a double click does, and is swallowed so that it does not
        // reach the dialog's default button.
        if (k->modifiers() == Qt::NoModifier && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            Choose();
            return true;
        }
        // Insert and Ctrl+Delete end here, so the grid cannot react to them in its own way.
        if (k->key() == Qt::Key_Insert || (k->key() == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier)))
            return true;
        if (k->key() == Qt::Key_Left && k->modifiers() == Qt::NoModifier) {
            VST->setFocus();
            return true;
        }
        if (k->key() == Qt::Key_Up && k->modifiers() == Qt::NoModifier) {
            ds::ClientDataSet *d = data();
            // On the first row, or without rows, Up leads to the code box. On any other row the
            // key goes on to the grid.
            if (!d || !d->Active() || d->IsEmpty() || d->RecNo() <= 1) {
                E_BUZAI_CD->setFocus();
                return true;
            }
        }
        if ((k->key() == Qt::Key_Up || k->key() == Qt::Key_Down) &&
            !(k->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))) {
            // The selection follows the keyboard.
            QTimer::singleShot(0, this, [this] {
                // The zero timer fires after the grid has handled the key, so currentId already
                // gives the new row; read at once, it would still be the old one. With Ctrl or
                // Shift held the selection is left alone.
                SL_SELECT_LIST = currentId().isEmpty() ? QStringList{} : QStringList{currentId()};
                if (ds::ClientDataSet *d = data(); d && d->Active())
                    LAST_REC_NO = d->RecNo();
                RxDBGrid1->viewport()->update();
            });
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace masters
