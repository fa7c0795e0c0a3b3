#include "editors/purchasing/syukei_name_syukei.h"

#include "app/common/main_helpers.h"
#include "app/frame/main_frame.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/purchasing/budget_tree_window.h"
#include "editors/purchasing/f_yosan_sub.h"
#include "editors/purchasing/syukei_name_print.h"
#include "editors/window/command_table.h"
#include "editors/window/serch_dialog.h"
#include "platform/os/registry.h"
#include "platform/prompt/message_box.h"
#include "platform/tree/tree_model.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

const QString TF_syukei_name_syukei::FormName = QStringLiteral("F_syukei_name_syukei");
const QString TF_syukei_name_syukei::LockedText = QStringLiteral("この見積書はロックされています。");

namespace {

using tree::NodeId;
using tree::NoNode;
using View = TSyukeiNameModel::View;

QString key() { return QStringLiteral("\\") + TF_syukei_name_syukei::FormName; }
constexpr int kFixedColumns = 5;

const window::ActionSet &Specs()
{
    static const window::ActionSet specs = {
        {"A_MITSUMORI_SUB", "見積書", "F5", "選択している行の見積書を編集します。"},
        {"A_SERCH", "検索", "Ctrl+F", "内訳を検索します。"},
        {"A_EXCEL", "Excel出力", "F9", "分類別集計表のExcelファイルを作成します。"},
        {"A_PRINT", "印刷", "F11", "分類別集計表の印刷プレビューを実行します。"},
        {"A_CLOSE", "閉じる", "", "この画面を閉じます。"},
        {"A_FULLEXPAND", "ツリーをすべて展開", "", "ツリーをすべて展開します。"},
        {"A_FULLCOLLAPSE", "ツリーをすべて折りたたむ", "", "ツリーを折りたたみます。"},
        {"A_MANUAL", "マニュアル", "", "PDFファイルのマニュアルを表示します。"},
        {"A_HOMEPAGE", "ホームページ", "", "ホームページを表示します。"},
    };
    return specs;
}

const window::CommandTable &Places()
{
    static const window::CommandTable table = {
        {"toolbar", "A_MITSUMORI_SUB", " 見積書 ［F5］"},
        {"toolbar", "-"},
        {"toolbar", "A_EXCEL", "Excel ［F9］"},
        {"toolbar", "A_PRINT", "印刷 ［F11］"},
        {"toolbar", "-"},
        {"toolbar", "A_CLOSE", "閉じる(&C)"},

        {"menu:ファイル", "A_MITSUMORI_SUB"},
        {"menu:ファイル", "-"},
        {"menu:ファイル", "A_SERCH"},
        {"menu:ファイル", "-"},
        {"menu:ファイル", "A_EXCEL"},
        {"menu:ファイル", "A_PRINT"},
        {"menu:ファイル", "-"},
        {"menu:ファイル", "A_CLOSE"},

        {"menu:表示", "A_FULLEXPAND"},
        {"menu:表示", "A_FULLCOLLAPSE"},

        {"menu:ヘルプ", "A_MANUAL"},
        {"menu:ヘルプ", "A_HOMEPAGE"},

        {"popup:PM_VST", "A_MITSUMORI_SUB"},
        {"popup:PM_VST", "-"},
        {"popup:PM_VST", "A_SERCH"},
        {"popup:PM_VST", "-"},
        {"popup:PM_VST", "A_FULLEXPAND"},
        {"popup:PM_VST", "A_FULLCOLLAPSE"},
    };
    return table;
}

// The level mark and the focus frame.
class Delegate : public budget_tree::Delegate {
public:
    explicit Delegate(TF_syukei_name_syukei &w) : budget_tree::Delegate(&w), w_(w) {}

protected:
    void paintOver(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const NodeId n = w_.VSTModel->NodeOf(index);
        if (index.column() == 0 && w_.HasLevelMark(n))
            PaintLevelMark(p, option, index, w_.BudgetView().KAISO_KYOTYO_COLOR);
        if (n == w_.Focused())
            PaintFocusFrame(p, option.rect, index.column(), w_.VSTModel->columnCount() - 1);
    }

private:
    TF_syukei_name_syukei &w_;
};

}  // namespace

QString TF_syukei_name_syukei::TooManyText(int leftOut)
{
    return QStringLiteral("集計分類が50件を超えています。表示されていない分類が %1 件あります（その金額は合計に含まれていません）。")
        .arg(leftOut);
}

TF_syukei_name_syukei::TF_syukei_name_syukei(TF_yosan_sub &view, TDM_db_m &dm)
    : QDialog(&view), view_(view), dm_(dm)
{
    setObjectName(FormName);
    setWindowTitle(QStringLiteral("分類別集計"));
    setModal(true);
    resize(800, 500);
    buildActions();
    buildLayout();
    F_serch_syukei_name_syukei = new window::TFindDialog(window::CategorySummaryFindKind(), this);
    window::AttachTreeFind(*F_serch_syukei_name_syukei, *VST_, *VSTModel, model_.VST());
    MainHelpers::VST_GRID_LOAD(MainHelpers::GridLayoutFile(FormName), VST_);

    os::Registry reg;
    const bool opened = reg.OpenKey(key(), true);
    if (opened)
        VIEW_KUBUN = reg.ReadString(QStringLiteral("VIEW_KUBUN")).value_or(QString());
    if (const std::optional<QRect> g = budget_tree::StoredRect(opened ? reg.ReadBounds() : os::Registry::Bounds{}))
        setGeometry(*g);
    else
        setGeometry(view_.geometry());
    if (VIEW_KUBUN.isEmpty())
        VIEW_KUBUN = TSyukeiNameModel::ViewTexts.first();
}

TF_syukei_name_syukei::~TF_syukei_name_syukei()
{
    // The tree's cells and header read the rows: hide and free it while they live.
    hide();
    delete VST_;
    VST_ = nullptr;
    VSTModel = nullptr;
    os::Registry reg;
    if (reg.OpenKey(key(), true)) {
        reg.WriteString(QStringLiteral("VIEW_KUBUN"), VIEW_KUBUN);
        const QRect g = geometry();
        reg.WriteBounds(g.top(), g.left(), g.width(), g.height());
    }
}

void TF_syukei_name_syukei::Open(TF_yosan_sub &view)
{
    if (!DM_db_m)
        return;
    TF_syukei_name_syukei w(view, *DM_db_m);
    w.OPEN_M_ID = view.OPEN_M_ID;
    w.exec();
}

void TF_syukei_name_syukei::buildActions()
{
    actions_ = budget_tree::MakeActions(*this, Specs());
    auto on = [this](const char *name, auto fn) {
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, fn);
    };
    on("A_MITSUMORI_SUB", [this] { A_MITSUMORI_SUBExecute(); });
    on("A_SERCH", [this] {
        if (F_serch_syukei_name_syukei)
            window::ShowTreeFind(*F_serch_syukei_name_syukei, *VST_, *this);
    });
    on("A_EXCEL", [this] { output(true); });
    on("A_PRINT", [this] { output(false); });
    on("A_CLOSE", [this] { close(); });
    on("A_FULLEXPAND", [this] { VST_->expandAll(); });
    on("A_FULLCOLLAPSE", [this] { VST_->collapseAll(); });
    Action(QStringLiteral("A_PRINT"))->setEnabled(static_cast<bool>(OutputHooks.print));
    Action(QStringLiteral("A_EXCEL"))->setEnabled(static_cast<bool>(OutputHooks.book));
}

void TF_syukei_name_syukei::buildLayout()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *head = new QWidget(this);
    auto *hl = new QHBoxLayout(head);
    hl->setContentsMargins(4, 2, 4, 2);
    auto *modeLabel = new QLabel(QStringLiteral("表示(&V)"), head);
    CB_M_Y = new QComboBox(head);
    CB_M_Y->setObjectName(QStringLiteral("CB_M_Y"));
    CB_M_Y->addItems(TSyukeiNameModel::ViewTexts);
    modeLabel->setBuddy(CB_M_Y);
    L_TANI = new QLabel(head);
    L_TANI->setObjectName(QStringLiteral("L_TANI"));
    hl->addWidget(modeLabel);
    hl->addWidget(CB_M_Y);
    hl->addStretch(1);
    hl->addWidget(L_TANI);
    connect(CB_M_Y, &QComboBox::activated, this, [this](int i) {
        VIEW_KUBUN = CB_M_Y->itemText(i);
        A_TANI_CHANGE();
        VSTModel->headerDataChanged(Qt::Horizontal, 2, 2);
        VST_->viewport()->update();
        VST_->header()->viewport()->update();
    });
    // Coloured through its palette while it has the focus: a style sheet
    // set then would rebuild the popup a click is opening.
    MainHelpers::InstallFieldBehaviour(CB_M_Y);

    VST_ = new QTreeView(this);
    VST_->setObjectName(QStringLiteral("VST"));
    VSTModel = new tree::NodeTreeModel(model_.VST(), {}, VST_);
    setColumns(kFixedColumns);
    VSTModel->Decoration = [this](NodeId n) { return budget_tree::NodeIcon(*style(), model_.VST(), n); };
    VST_->setHeader(new budget_tree::Header(VST_, 32, Qt::AlignHCenter | Qt::AlignTop));
    budget_tree::SetUpView(*VST_, *VSTModel);
    budget_tree::SetUpBudgetRows(*VST_);
    VST_->setItemDelegate(new Delegate(*this));
    QFont rows(QStringLiteral("ＭＳ Ｐゴシック"));
    rows.setPixelSize(12);
    VST_->setFont(rows);
    const int widths[] = {200, 130, 40, 40, 45};
    for (int c = 0; c < kFixedColumns; ++c)
        VST_->header()->resizeSection(c, widths[c]);
    VST_->installEventFilter(this);
    connect(VST_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &cur) { focusChanged(VSTModel->NodeOf(cur)); });
    budget_tree::TrackExpansion(this, *VST_, *VSTModel, model_.VST());
    connect(VST_, &QTreeView::doubleClicked, this, [this](const QModelIndex &i) {
        const NodeId n = VSTModel->NodeOf(i);
        if (n != NoNode && !model_.VST().HasChildren(n))
            if (QAction *a = Action(QStringLiteral("A_MITSUMORI_SUB")); a->isEnabled())
                a->trigger();
    });
    T_REPAINT = new QTimer(this);
    T_REPAINT->setInterval(50);
    T_REPAINT->setSingleShot(true);
    connect(T_REPAINT, &QTimer::timeout, this, [this] { VST_->viewport()->update(); });

    outer->addWidget(head);
    outer->addWidget(VST_, 1);

    const window::CommandBars bars =
        window::BuildCommands(*this, Places(), [this](const QString &n) { return Action(n); });
    ToolBar1 = bars.toolBar;
    if (ToolBar1)
        ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    PM_VST = bars.popups.value(QStringLiteral("PM_VST"));
    window::PlaceBars(*this, bars, VST_);
    if (PM_VST)
        window::AttachPopup(*VST_, *PM_VST);
}

QVariant TF_syukei_name_syukei::cell(NodeId n, int column, int role) const
{
    const TSyukeiNameSyukeiTreeData &d = model_.VST().Data(n);
    switch (role) {
    case Qt::DisplayRole: return model_.CellText(n, column, View());
    case Qt::TextAlignmentRole:
        if (column == 4)
            return int(Qt::AlignHCenter | Qt::AlignVCenter);
        return int((column < 2 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    case Qt::ForegroundRole: return CellColor(n, column);
    case Qt::BackgroundRole: return CellBackground(n, column);
    case Qt::FontRole:
        if (d.R_KUBUN_FLG.isEmpty() && column < 2) {
            QFont f(QStringLiteral("ＭＳ ゴシック"));
            f.setPixelSize(12);
            return f;
        }
        return {};
    default: return {};
    }
}

QColor TF_syukei_name_syukei::CellColor(NodeId n, int column) const
{
    if (!model_.VST().Data(n).R_KUBUN_FLG.isEmpty())
        return QColor(Qt::blue);
    if (model_.Negative(n, column, View()))
        return QColor(Qt::red);
    return palette().color(QPalette::WindowText);
}

QColor TF_syukei_name_syukei::CellBackground(NodeId n, int) const
{
    const TSyukeiNameTree &t = model_.VST();
    if (view_.KEI_KYOTYO_FLG && t.Data(n).IsClosingLine())
        return view_.KEI_KYOTYO_COLOR;
    if (view_.OYA_KYOTYO_FLG && t.HasChildren(n))
        return view_.OYA_KYOTYO_COLOR;
    return palette().color(QPalette::Base);
}

bool TF_syukei_name_syukei::HasLevelMark(NodeId n) const
{
    if (!view_.KAISO_KYOTYO_FLG || n == NoNode || FOCUS_NODE_PARENT == -2)
        return false;
    const TSyukeiNameTree &t = model_.VST();
    if (t.Level(n) < FOCUS_LEVEL)
        return false;
    NodeId a = n;
    while (a != NoNode && t.Level(a) > FOCUS_LEVEL)
        a = t.Parent(a);
    return a != NoNode && t.Parent(a) == FOCUS_NODE_PARENT;
}

NodeId TF_syukei_name_syukei::Focused() const
{
    const QModelIndex i = VST_->currentIndex();
    return i.isValid() ? VSTModel->NodeOf(i) : NoNode;
}

void TF_syukei_name_syukei::focusChanged(NodeId n)
{
    model_.VST().FocusedNode = n;
    if (n == NoNode)
        return;
    const NodeId parent = model_.VST().Parent(n);
    if (parent != FOCUS_NODE_PARENT || model_.VST().Level(n) != FOCUS_LEVEL) {
        FOCUS_NODE_PARENT = parent;
        FOCUS_LEVEL = model_.VST().Level(n);
        T_REPAINT->start();
    }
}

void TF_syukei_name_syukei::focusNode(NodeId n)
{
    if (n == NoNode)
        return;
    const QModelIndex i = VSTModel->IndexOf(n);
    VST_->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    VST_->scrollTo(i);
}

void TF_syukei_name_syukei::A_TANI_CHANGE()
{
    QString text = TSyukeiNameModel::UnitText(View());
    if (const int left = model_.Categories().leftOut; left > 0)
        text = QStringLiteral("表示されていない分類 %1 件　").arg(left) + text;
    L_TANI->setText(text);
}

void TF_syukei_name_syukei::setColumns(int count)
{
    VSTModel->SetColumns(
        count, [this](NodeId n, int c, int role) { return cell(n, c, role); },
        [this](int section, int role) -> QVariant {
            if (role != Qt::DisplayRole)
                return {};
            switch (section) {
            case 0: return QStringLiteral("項目");
            case 1: return QStringLiteral("規格・摘要");
            case 2: return TSyukeiNameModel::QuantityHeader(View());
            case 3: return QStringLiteral("合計\n数量");
            case 4: return QStringLiteral("単位");
            default: break;
            }
            const QStringList &names = SL_SYUKEI_NAME_LIST();
            const int slot = section - kFixedColumns;
            if (slot < 0 || slot >= names.size())
                return {};
            return names[slot].isEmpty() ? TSyukeiNameModel::NoCategoryCaption : names[slot];
        });
}

void TF_syukei_name_syukei::showRows()
{
    setColumns(kFixedColumns + model_.SlotsInUse());
    VSTModel->Reset();
    for (int c = kFixedColumns; c < VSTModel->columnCount(); ++c)
        VST_->header()->resizeSection(c, 80);
    const TSyukeiNameTree &t = model_.VST();
    for (NodeId n = t.First(); n != NoNode; n = t.Next(n))
        if (t.HasChildren(n) && t.Expanded(n))
            VST_->setExpanded(VSTModel->IndexOf(n), true);
}

bool TF_syukei_name_syukei::A_MAKE_VST()
{
    SyukeiNameList categories;
    try {
        categories = TSyukeiNameModel::ReadCategories(dm_.SQLC_DB, OPEN_M_ID);
    } catch (const std::exception &e) {
        MessageBox::error(QString::fromUtf8(e.what()), this);
        return false;
    }
    VST_->setUpdatesEnabled(false);
    model_.Build(view_.VST(), categories, view_.TREE_EXPAND);
    showRows();
    VST_->setUpdatesEnabled(true);
    focusNode(model_.VST().First());
    A_TANI_CHANGE();
    if (categories.leftOut > 0 && !tooManyTold_) {
        tooManyTold_ = true;
        MessageBox::information(TooManyText(categories.leftOut), this);
    }
    return true;
}

bool TF_syukei_name_syukei::LocateNode(const QString &TMP_M_SUB_ID)
{
    const NodeId n = model_.LocateNode(TMP_M_SUB_ID);
    if (n == NoNode)
        return false;
    focusNode(n);
    return true;
}

bool TF_syukei_name_syukei::LockCheck(bool dlg)
{
    if (!view_.Model().Locked())
        return false;
    if (dlg)
        MessageBox::warning(LockedText, this);
    return true;
}

void TF_syukei_name_syukei::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!OPEN_FLG)
        return;
    struct Done {
        bool &flag;
        ~Done() { flag = false; }
    } done{OPEN_FLG};
    CB_M_Y->setCurrentIndex(TSyukeiNameModel::ViewTexts.indexOf(VIEW_KUBUN));
    A_TANI_CHANGE();
    if (!A_MAKE_VST())
        return;
    const NodeId b = view_.Focused();
    if (b == NoNode || !view_.VST().IsValid(b) || !LocateNode(view_.VST().Data(b).R_M_SUB_ID))
        focusNode(model_.VST().First());
    VST_->setFocus();
}

void TF_syukei_name_syukei::closeEvent(QCloseEvent *e)
{
    if (settings::Current().GridSave == u"True" && MainHelpers::EnsureGridFolder()) {
        try {
            MainHelpers::VST_GRID_SAVE(MainHelpers::GridLayoutFile(FormName), VST_);
        } catch (...) {
        }
    }
    QDialog::closeEvent(e);
}

bool TF_syukei_name_syukei::eventFilter(QObject *o, QEvent *e)
{
    if (o == VST_ && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && k->modifiers() == Qt::ShiftModifier) {
            if (QAction *a = Action(QStringLiteral("A_MITSUMORI_SUB")); a->isEnabled())
                a->trigger();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TF_syukei_name_syukei::A_MITSUMORI_SUBExecute()
{
    if (!dm_.DB_CONNECT_CHK())
        return;
    if (DM_db_lookup && DM_db_lookup->LockFlagOn("LOAD_FLG") && LockCheck(true))
        return;
    const NodeId n = Focused();
    if (n == NoNode)
        return;
    const QString subId = model_.VST().Data(n).R_M_SUB_ID;
    bool committed = false;
    if (OpenEstimateEditor) {
        committed = OpenEstimateEditor(this, OPEN_M_ID, subId);
    } else if (DM_db_lookup) {
        TF_mitsumori_sub::OpenRequest req;
        req.OPEN_M_ID = OPEN_M_ID;
        req.LOCATE_M_SUB_ID = subId;
        committed = TF_mitsumori_sub::RunModal(this, dm_, *DM_db_lookup, req).value_or(false);
    }
    if (committed && view_.A_DATA_OPEN() && A_MAKE_VST() && !LocateNode(subId))
        focusNode(model_.VST().First());
    update();
}

void TF_syukei_name_syukei::output(bool book)
{
    const auto &hook = book ? OutputHooks.book : OutputHooks.print;
    if (!hook)
        return;
    if (DM_db_lookup && DM_db_lookup->LockFlagOn(book ? "EXCEL_FLG" : "PRINT_FLG") &&
        (book ? LockCheck(true) : view_.LockCheck(true)))
        return;
    bool fromTop = false;
    {
        TF_syukei_name_print dialog(dm_, this);
        dialog.exec();
        update();
        if (!dialog.OK_FLG)
            return;
        fromTop = dialog.StoredOrder() == TF_syukei_name_print::FromTop;
    }
    hook(*this, fromTop);
}
