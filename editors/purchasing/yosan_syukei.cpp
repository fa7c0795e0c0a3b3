/*
 * Shows a budget's purchase totals by supplier in a modal window with two pages: a grid of totals
 * and a tree that breaks down one supplier's lines. The model does the selecting, grouping and
 * sorting; the window copies the outcome into the combo box, tree, footer and status bar, and
 * passes user choices back. The visible page of the stack is the sole record of the current view,
 * and it decides which commands are enabled and what gets printed or exported. After an order is
 * changed, the budget window reloads first and this model rebuilds from it, with rows found again
 * by their ids. The filling_ flag must be set around combo box updates made in code, or they would
 * trigger a rebuild.
 */
#include "editors/purchasing/yosan_syukei.h"

#include "app/common/main_helpers.h"
#include "app/grid/multi_title_grid.h"
#include "app/frame/main_frame.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/rules/estimate/mitsumori_editor.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/purchasing/budget_tree_window.h"
#include "editors/window/serch_dialog.h"
#include "editors/purchasing/f_tyumon_sub.h"
#include "editors/purchasing/f_yosan_sub.h"
#include "editors/window/command_table.h"
#include "editors/window/line_grids.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/os/registry.h"
#include "platform/prompt/message_box.h"
#include "platform/tree/tree_model.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

const QString TF_yosan_syukei::FormName = QStringLiteral("F_yosan_syukei");

namespace {

using tree::NodeId;
using tree::NoNode;
using D = TYosanSyukeiTreeData;

// OutputCall hands one of these two names to the print and Excel hooks, so the hook knows which
// page to output.
const QString kTotalsCall = QStringLiteral("発注先別集計表");
const QString kBreakdownCall = QStringLiteral("発注先別内訳集計表");
// Shared by the constructor, which reads the settings, and writeSettings, which stores them; both
// must use the same key or saved values are lost.
QString key() { return QStringLiteral("\\") + TF_yosan_syukei::FormName; }

// One row per command: name, caption, shortcut and hint. Handlers, menus and enabling rules look
// commands up by the name in the first column, so a rename has to be repeated in buildActions,
// Places and A_ACTION_CONTROL.
const window::ActionSet &Specs()
{
    static const window::ActionSet specs = {
        {"A_GOKEI_VISIBLE", "合計", "", ""},
        {"A_UCHIWAKE_VISIBLE", "内訳", "", ""},
        {"A_INSERT", "新規", "F1", "注文書を新規作成します。"},
        {"A_LOAD", "編集", "F2", "選択している注文書を編集します。"},
        {"A_DELETE", "削除", "F3", "選択している注文書を削除します。"},
        {"A_MITSUMORI_SUB", "見積書", "F5", "選択している行の見積書を編集します。"},
        {"A_SYUKEI_OPTION", "設定", "F6", "集計方法を設定します。"},
        {"A_SERCH", "検索", "Ctrl+F", "内訳を検索します。"},
        {"A_EXCEL", "Excel出力", "F9", "集計表のExcelファイルを作成します。"},
        {"A_PRINT", "印刷", "F11", "集計表の印刷プレビューを実行します。"},
        {"A_CLOSE", "閉じる", "", "この画面を閉じます。"},
        {"A_FULLEXPAND", "ツリーをすべて展開", "", "ツリーをすべて展開します。"},
        {"A_FULLCOLLAPSE", "ツリーをすべて折りたたむ", "", "ツリーを折りたたみます。"},
        {"A_M_VISIBLE", "見積数量・金額", "", ""},
        {"A_MANUAL", "マニュアル", "", "PDFファイルのマニュアルを表示します。"},
        {"A_HOMEPAGE", "ホームページ", "", "ホームページを表示します。"},
    };
    return specs;
}

// Places commands on the toolbar, in menus and in the two context menus; "-" is a separator.
// Toolbar rows carry their own caption, while menu and popup rows leave it out. The popup names
// PM_VST and PM_GRID are looked up again in buildLayout, so they must match there.
const window::CommandTable &Places()
{
    static const window::CommandTable table = {
        {"toolbar", "A_GOKEI_VISIBLE", "合計(&G)"},
        {"toolbar", "A_UCHIWAKE_VISIBLE", "内訳(&U)"},
        {"toolbar", "-"},
        {"toolbar", "A_INSERT", "新規 ［F1］"},
        {"toolbar", "A_LOAD", "編集 ［F2］"},
        {"toolbar", "A_DELETE", "削除 ［F3］"},
        {"toolbar", "-"},
        {"toolbar", "A_MITSUMORI_SUB", "見積書 ［F5］"},
        {"toolbar", "A_SYUKEI_OPTION", "設定 ［F6］"},
        {"toolbar", "-"},
        {"toolbar", "A_EXCEL", "Excel ［F9］"},
        {"toolbar", "A_PRINT", "印刷 ［F11］"},
        {"toolbar", "-"},
        {"toolbar", "A_CLOSE", "閉じる(&C)"},

        {"menu:ファイル", "A_INSERT"},
        {"menu:ファイル", "A_LOAD"},
        {"menu:ファイル", "A_DELETE"},
        {"menu:ファイル", "-"},
        {"menu:ファイル", "A_MITSUMORI_SUB"},
        {"menu:ファイル", "-"},
        {"menu:ファイル", "A_SYUKEI_OPTION"},
        {"menu:ファイル", "-"},
        {"menu:ファイル", "A_SERCH"},
        {"menu:ファイル", "-"},
        {"menu:ファイル", "A_EXCEL"},
        {"menu:ファイル", "A_PRINT"},
        {"menu:ファイル", "-"},
        {"menu:ファイル", "A_CLOSE"},

        {"menu:表示", "A_GOKEI_VISIBLE"},
        {"menu:表示", "A_UCHIWAKE_VISIBLE"},
        {"menu:表示", "-"},
        {"menu:表示", "A_FULLEXPAND"},
        {"menu:表示", "A_FULLCOLLAPSE"},
        {"menu:表示", "-"},
        {"menu:表示", "A_M_VISIBLE"},

        {"menu:ヘルプ", "A_MANUAL"},
        {"menu:ヘルプ", "A_HOMEPAGE"},

        {"popup:PM_VST", "A_INSERT"},
        {"popup:PM_VST", "A_LOAD"},
        {"popup:PM_VST", "A_DELETE"},
        {"popup:PM_VST", "-"},
        {"popup:PM_VST", "A_MITSUMORI_SUB"},
        {"popup:PM_VST", "-"},
        {"popup:PM_VST", "A_SERCH"},
        {"popup:PM_VST", "-"},
        {"popup:PM_VST", "A_FULLEXPAND"},
        {"popup:PM_VST", "A_FULLCOLLAPSE"},
        {"popup:PM_VST", "-"},
        {"popup:PM_VST", "A_GOKEI_VISIBLE"},

        {"popup:PM_GRID", "A_INSERT"},
        {"popup:PM_GRID", "-"},
        {"popup:PM_GRID", "A_UCHIWAKE_VISIBLE"},
    };
    return table;
}

// Default pixel widths by column index. The list needs kColumnCount entries, because buildLayout
// reads it for every index from 0 to 25.
constexpr int kWidths[] = {200, 130, 40, 40, 45, 60, 65, 40, 40, 45, 60, 65, 40,
                           45,  60,  65, 65, 100, 100, 82, 70, 100, 100, 100, 30, 30};
constexpr int kColumnCount = 26;

// These three tests sort columns by position, so the indexes must be kept in step with
// TYosanSyukeiModel::Columns(). A numeric column that none of them accepts is treated by cell as
// remaining budget.
bool isQuantity(int c) { return c == 2 || c == 3 || c == 7 || c == 8 || c == 12; }
bool isPrice(int c) { return c == 5 || c == 10 || c == 14; }
bool isAmount(int c) { return c == 6 || c == 11 || c == 15; }

// The format is only compared with two known strings, not interpreted. Both known formats turn
// zero into empty text; another format string gives grouped whole units, where zero appears as
// "0".
QString money(Money v, const char *format)
{
    const QLocale l(QLocale::English);
    // Four decimals are printed first and trailing zeros are then cut, so 1234.5 goes from
    // "1,234.5000" to "1,234.5" and 1200 from "1,200.0000" to "1,200". The fixed decimals matter:
    // without them the pattern would eat the zeros of 1,200 itself.
    if (QLatin1String(format) == QLatin1String(",0.####"))
        return v.isZero() ? QString() : l.toString(v.toDouble(), 'f', 4).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
    if (QLatin1String(format) == QLatin1String(",0.##")) {
        // Rounding to two places happens in Money, before the conversion to double, so ties follow
        // the half-even rule: 2.345 becomes 2.34. The blank test looks at the unrounded value, so
        // 0.004 is shown as "0" and not as an empty cell.
        QString s = l.toString(Money::div(v, Money::fromInt(1), Money::Rounding::HalfEven, 2).toDouble(), 'f', 2);
        return v.isZero() ? QString() : s.remove(QRegularExpression(QStringLiteral("\\.?0+$")));
    }
    return l.toString(static_cast<qlonglong>(v.wholeUnits()));
}

// Rounds half to even to a whole unit: 2.5 gives "2" and 3.5 gives "4". Zero gives "0", so a
// caller that wants a blank cell has to test for zero first.
QString wholeText(Money v) { return QLocale(QLocale::English).toString(static_cast<qlonglong>(Money::div(v, Money::fromInt(1), Money::Rounding::HalfEven, 0).wholeUnits())); }

}  // namespace

// ===================================================================== window

TF_yosan_syukei::TF_yosan_syukei(TF_yosan_sub &view, TDM_db_m &dm, TDM_db_lookup &lookup)
    : QDialog(&view), view_(view), dm_(dm), lookup_(lookup), model_(view.Model(), *dm.CDS_YOSAN_SYUKEI)
{
    setObjectName(FormName);
    setWindowTitle(QStringLiteral("発注先別集計"));
    setModal(true);
    resize(view.size());
    // Actions come before the layout, because buildLayout looks them up by name when it builds the
    // toolbar and menus. Saved settings follow last, since they act on the finished widgets.
    buildActions();
    buildLayout();

    os::Registry reg;
    const bool opened = reg.OpenKey(key(), false);
    // A key that can't be opened and a value that is not there both come back as an empty string,
    // so the lines below handle a first run without a separate case.
    auto text = [&](const char *n) { return opened ? reg.ReadString(QString::fromLatin1(n)).value_or(QString()) : QString(); };
    const QString dir = text("SORT_DIRECTION"), column = text("ORDER_COLUMN");
    model_.SORT_DIRECTION = dir.isEmpty() ? TYosanSyukeiModel::Ascending : dir;
    model_.ORDER_COLUMN = column.isEmpty() ? QStringLiteral("HATTYUSAKI_CD") : column;
    // Comparing with "False" makes a missing value count as on. On a first run the grouping
    // options and the estimate columns therefore all start switched on.
    model_.SHIYO_USE_FLG = text("SHIYO_USE_FLG") != u"False";
    model_.TANI_USE_FLG = text("TANI_USE_FLG") != u"False";
    model_.M_TANKA_USE_FLG = text("M_TANKA_USE_FLG") != u"False";
    model_.Y_TANKA_USE_FLG = text("Y_TANKA_USE_FLG") != u"False";
    model_.TEKIYO_USE_FLG = text("TEKIYO_USE_FLG") != u"False";
    Action(QStringLiteral("A_M_VISIBLE"))->setChecked(text("M_data") != u"False");
    // Columns 2 to 6 are the estimate block that A_M_VISIBLE shows or hides; its handler in
    // buildActions uses the same range.
    for (int c = 2; c <= 6; ++c)
        VST->setColumnHidden(c, !Action(QStringLiteral("A_M_VISIBLE"))->isChecked());
    // Only the size is taken from the stored bounds. If there is none to use, the window keeps the
    // budget window's size set above.
    if (const std::optional<QSize> size = opened ? budget_tree::StoredSize(reg.ReadBounds()) : std::nullopt)
        resize(*size);
    // The tree and the grid keep separate layouts, the grid's under the form name with "2" added.
    // closeEvent saves under the same two names.
    MainHelpers::VST_GRID_LOAD(MainHelpers::GridLayoutFile(FormName), VST);
    DBGrid1->LoadLayout(FormName + QStringLiteral("2"));
}

TF_yosan_syukei::~TF_yosan_syukei()
{
    // Settings are written first, while the actions and the window geometry they are read from
    // still exist.
    writeSettings();
    // The breakdown's cells and header read this window's model: hide and
    // free the tree while both still live.
    hide();
    delete VST;
    // VSTModel is a child of VST, so deleting the tree has already freed it; both pointers are
    // cleared together. FindHook tests them before use.
    VST = nullptr;
    VSTModel = nullptr;
    // The dataset belongs to the data module, so it is closed here but not deleted.
    if (dm_.CDS_YOSAN_SYUKEI)
        dm_.CDS_YOSAN_SYUKEI->Close();
}

void TF_yosan_syukei::writeSettings()
{
    os::Registry reg;
    // If the key can't be opened, nothing is stored and the window closes as usual.
    if (!reg.OpenKey(key(), true))
        return;
    // The constructor compares with exactly "False", so these spellings must stay as they are.
    auto flag = [](bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); };
    reg.WriteString(QStringLiteral("SORT_DIRECTION"), model_.SORT_DIRECTION);
    reg.WriteString(QStringLiteral("ORDER_COLUMN"), model_.ORDER_COLUMN);
    reg.WriteString(QStringLiteral("M_data"), flag(Action(QStringLiteral("A_M_VISIBLE"))->isChecked()));
    reg.WriteString(QStringLiteral("SHIYO_USE_FLG"), flag(model_.SHIYO_USE_FLG));
    reg.WriteString(QStringLiteral("TANI_USE_FLG"), flag(model_.TANI_USE_FLG));
    reg.WriteString(QStringLiteral("M_TANKA_USE_FLG"), flag(model_.M_TANKA_USE_FLG));
    reg.WriteString(QStringLiteral("Y_TANKA_USE_FLG"), flag(model_.Y_TANKA_USE_FLG));
    reg.WriteString(QStringLiteral("TEKIYO_USE_FLG"), flag(model_.TEKIYO_USE_FLG));
    // The order is top, left, width, height, with y before x.
    reg.WriteBounds(y(), x(), width(), height());
}

void TF_yosan_syukei::Open(TF_yosan_sub &view)
{
    // The constructor dereferences the modules and the dataset, so without them the window is not
    // opened at all.
    if (!DM_db_m || !DM_db_lookup || !DM_db_m->CDS_YOSAN_SYUKEI)
        return;
    // The window lives on the stack and exec() blocks until it is closed. Its destructor then
    // stores the settings and closes the dataset before Open returns.
    TF_yosan_syukei w(view, *DM_db_m, *DM_db_lookup);
    w.OPEN_M_ID = view.OPEN_M_ID;
    w.L_SYUKEI_DATE->setText(view.SummaryDateText());
    // The callback gets a fully built window that is not yet shown. The supplier data is loaded
    // later, in the first showEvent, so the callback can't count on it.
    if (OnCreated)
        OnCreated(w);
    w.exec();
}

void TF_yosan_syukei::buildActions()
{
    actions_ = budget_tree::MakeActions(*this, Specs());
    // An action that isn't checkable reports isChecked() as false, so this has to come before the
    // constructor restores the saved state and hides columns by it.
    Action(QStringLiteral("A_M_VISIBLE"))->setCheckable(true);
    auto on = [this](const char *name, auto fn) {
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, fn);
    };
    on("A_GOKEI_VISIBLE", [this] { A_GOKEI_VISIBLE(); });
    on("A_UCHIWAKE_VISIBLE", [this] { A_UCHIWAKE_VISIBLE(); });
    on("A_INSERT", [this] { A_INSERT(); });
    on("A_LOAD", [this] { A_LOAD(); });
    on("A_DELETE", [this] { A_DELETE(); });
    on("A_MITSUMORI_SUB", [this] { A_MITSUMORI_SUB(); });
    on("A_SYUKEI_OPTION", [this] { A_SYUKEI_OPTION(); });
    on("A_SERCH", [this] {
        if (FindHook)
            FindHook(*this);
    });
    on("A_PRINT", [this] {
        // The hook is tested first, so the lock check runs only when there is something to print
        // with. A_EXCEL below follows the same order with its own flag.
        if (PrintHook && !outputLocked("PRINT_FLG"))
            PrintHook(*this, OutputCall());
    });
    on("A_EXCEL", [this] {
        if (ExcelHook && !outputLocked("EXCEL_FLG"))
            ExcelHook(*this, OutputCall());
    });
    on("A_CLOSE", [this] { close(); });
    on("A_FULLEXPAND", [this] { VST->expandAll(); });
    on("A_FULLCOLLAPSE", [this] { VST->collapseAll(); });
    on("A_M_VISIBLE", [this] {
        for (int c = 2; c <= 6; ++c) {
            VST->setColumnHidden(c, !Action(QStringLiteral("A_M_VISIBLE"))->isChecked());
            // A column that is shown again gets its default width, so a width the user had dragged
            // before hiding it is dropped.
            if (!VST->isColumnHidden(c))
                VST->header()->resizeSection(c, kWidths[c]);
        }
    });
}

void TF_yosan_syukei::buildLayout()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *strip = new QWidget(this);
    auto *sl = new QHBoxLayout(strip);
    sl->setContentsMargins(6, 2, 6, 2);
    L_GOKEI = new QLabel(QStringLiteral("合計"), strip);
    L_GOKEI->setObjectName(QStringLiteral("L_GOKEI"));
    L_UCHIWAKE = new QLabel(QStringLiteral("内訳"), strip);
    L_UCHIWAKE->setObjectName(QStringLiteral("L_UCHIWAKE"));
    // These labels work as links between the two pages. eventFilter turns a mouse release on them
    // into a page change and colours them on hover.
    for (QLabel *l : {L_GOKEI, L_UCHIWAKE}) {
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
        sl->addWidget(l);
    }
    sl->addStretch(1);
    sl->addWidget(new QLabel(QStringLiteral("集計日："), strip));
    L_SYUKEI_DATE = new QLabel(strip);
    L_SYUKEI_DATE->setObjectName(QStringLiteral("L_SYUKEI_DATE"));
    sl->addWidget(L_SYUKEI_DATE);

    area_ = new QStackedWidget(this);
    // Totals.
    DBGrid1 = new grid::TMultiTitleJvDBGrid(area_);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setReadOnly(true);
    // The suppliers' amounts with thousands separators, as the tree shows them.
    line_grid::ApplyHeaderFormats(*dm_.CDS_YOSAN_SYUKEI);
    DBGrid1->setDataSet(dm_.CDS_YOSAN_SYUKEI);
    DBGrid1->setColumns({grid::Column("HATTYUSAKI_CD", QStringLiteral("コード"), 70),
                         grid::Column("HATTYUSAKI_NAME", QStringLiteral("発注先"), 200),
                         grid::Column("M_KEI", QStringLiteral("見積金額"), 100),
                         grid::Column("Y_KEI", QStringLiteral("実行金額"), 100),
                         grid::Column("T_KEI", QStringLiteral("注文金額"), 100),
                         grid::Column("YOSAN_ZAN", QStringLiteral("予算残高"), 100)});
    DBGrid1->installEventFilter(this);
    // The model decides the new sort, then the titles of all columns are set again, because the
    // column sorted before has to lose its mark as well.
    connect(DBGrid1, &grid::TMultiTitleJvDBGrid::titleClicked, this, [this](const QString &field) {
        model_.TitleClick(field);
        for (int i = 0; i < DBGrid1->columnCount(); ++i) {
            // Only the text before the first ';' is used as the base, so whatever followed it in
            // the old title is not carried into the new one.
            QString title = DBGrid1->column(i).title.section(u';', 0, 0);
            DBGrid1->setColumnTitle(i, model_.Title(DBGrid1->column(i).fieldName, title));
        }
    });
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, [this] {
        // The dataset holds one row more than the suppliers counted in A_RECORD_COUNT. A count of
        // 1 therefore means there is no supplier to open.
        if (dm_.CDS_YOSAN_SYUKEI->RecordCount() > 1)
            A_UCHIWAKE_VISIBLE();
    });
    area_->addWidget(DBGrid1);

    // Breakdown.
    auto *bd = new QWidget(area_);
    auto *bl = new QVBoxLayout(bd);
    bl->setContentsMargins(0, 0, 0, 0);
    auto *boxRow = new QHBoxLayout;
    auto *boxLabel = new QLabel(QStringLiteral("発注先(&Y)"), bd);
    CB_HATTYUSAKI = new QComboBox(bd);
    CB_HATTYUSAKI->setObjectName(QStringLiteral("CB_HATTYUSAKI"));
    CB_HATTYUSAKI->setMinimumWidth(250);
    boxLabel->setBuddy(CB_HATTYUSAKI);
    boxRow->addWidget(boxLabel);
    boxRow->addWidget(CB_HATTYUSAKI);
    boxRow->addStretch(1);
    bl->addLayout(boxRow);
    connect(CB_HATTYUSAKI, &QComboBox::currentIndexChanged, this, [this](int i) {
        // Clearing and filling the box also emits this signal, with -1 for an empty box. Without
        // this test, fillBox would overwrite CB_INDEX and build the tree in the middle of a
        // refill.
        if (filling_ || i < 0)
            return;
        // The index has to reach the model before makeTree, which builds the breakdown for the
        // supplier at CB_INDEX.
        model_.CB_INDEX = i;
        makeTree();
        A_RECORD_COUNT();
        A_ACTION_CONTROL();
    });

    VST = new QTreeView(bd);
    VST->setObjectName(QStringLiteral("VST"));
    // Being a child of VST, this adapter is destroyed with the tree. It reads the nodes held by
    // model_, which is why the destructor deletes the tree before the members go.
    VSTModel = new tree::NodeTreeModel(model_.VST(), {}, VST);
    VSTModel->SetColumns(
        kColumnCount, [this](NodeId n, int c, int role) { return cell(n, c, role); },
        [this](int section, int role) -> QVariant {
            if (role != Qt::DisplayRole || section < 0 || section >= kColumnCount)
                return {};
            QString t = QString::fromUtf8(TYosanSyukeiModel::Columns()[static_cast<size_t>(section)].header);
            // Column headers hold CRLF line breaks; they are reduced to a single newline so the
            // header shows separate lines. The sort mark is added below as a line of its own.
            t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            if (section == model_.SORT_COLUMN)
                t += model_.SORT_DESCENDING ? QStringLiteral("\n▽") : QStringLiteral("\n△");
            return t;
        });
    budget_tree::SetUpView(*VST, *VSTModel);
    VST->setItemDelegate(new grid::FittingItemDelegate(VST));
    VST->header()->setSectionsClickable(true);
    for (int c = 0; c < kColumnCount; ++c)
        VST->header()->resizeSection(c, kWidths[c]);
    VST->installEventFilter(this);
    connect(VST->header(), &QHeaderView::sectionClicked, this, [this](int section) {
        const NodeId keep = Focused();
        // Sorting rearranges the tree, so the focused line is remembered by its R_M_SUB_ID instead
        // of its node number and looked up again afterwards.
        const QString id = keep == NoNode ? QString() : model_.VST().Data(keep).R_M_SUB_ID;
        model_.HeaderClick(section);
        showTree();
        if (const NodeId n = model_.FindNode(id); n != NoNode)
            FocusNode(n);
    });
    // Keeps the model's FocusedNode equal to the current row, which A_INSERT relies on. The
    // connection belongs to the selection model in place now; calling setModel on the view later
    // would replace that object and silently end the updates.
    connect(VST->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex &cur) {
        model_.VST().FocusedNode = VSTModel->NodeOf(cur);
        A_ACTION_CONTROL();
    });
    connect(VST, &QTreeView::doubleClicked, this, [this](const QModelIndex &i) {
        const NodeId n = VSTModel->NodeOf(i);
        // Only a row with an order id opens the order; on other rows a double click does no more
        // than the tree's own handling.
        if (n != NoNode && !model_.VST().Data(n).R_T_ID.isEmpty())
            A_LOAD();
    });
    bl->addWidget(VST, 1);

    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    // The line edit is passed as a reference to the pointer, so the helper creates the box and
    // stores it in the member in one go.
    auto box = [&](QLineEdit *&e, const char *name, const char *caption) {
        footer->addWidget(new QLabel(QString::fromUtf8(caption), bd));
        e = new QLineEdit(bd);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        e->setFixedWidth(110);
        footer->addWidget(e);
    };
    box(E_M_KEI, "E_M_KEI", "見積金額");
    box(E_Y_KEI, "E_Y_KEI", "実行金額");
    box(E_T_KEI, "E_T_KEI", "注文金額");
    box(E_ZAN, "E_ZAN", "予算残高");
    bl->addLayout(footer);
    area_->addWidget(bd);

    SB_SHITA = new QStatusBar(this);
    SB_SHITA->setSizeGripEnabled(false);
    // An empty panel that takes up the first 150 pixels, so the record count stands in second
    // place.
    auto *p0 = new QLabel(SB_SHITA);
    p0->setFixedWidth(150);
    SB_PANEL1 = new QLabel(SB_SHITA);
    SB_PANEL1->setObjectName(QStringLiteral("SB_PANEL1"));
    SB_PANEL1->setFixedWidth(100);
    SB_SHITA->addWidget(p0);
    SB_SHITA->addWidget(SB_PANEL1);

    outer->addWidget(strip);
    outer->addWidget(area_, 1);
    outer->addWidget(SB_SHITA);

    const window::CommandBars bars =
        window::BuildCommands(*this, Places(), [this](const QString &n) { return Action(n); });
    ToolBar1 = bars.toolBar;
    // The toolbar and popups can be absent from the result, so each is tested before use.
    if (ToolBar1)
        ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    PM_VST = bars.popups.value(QStringLiteral("PM_VST"));
    PM_GRID = bars.popups.value(QStringLiteral("PM_GRID"));
    window::PlaceBars(*this, bars, area_);
    // The callback brings the enabled state of the commands up to date with the current row for
    // the context menu.
    if (PM_VST)
        window::AttachPopup(*VST, *PM_VST, [this] { A_ACTION_CONTROL(); });
    if (PM_GRID)
        window::AttachPopup(*DBGrid1, *PM_GRID, [this] { A_ACTION_CONTROL(); });
}

// ---- Display ----

QVariant TF_yosan_syukei::cell(NodeId n, int c, int role) const
{
    const D &r = model_.VST().Data(n);
    // A column points either to a text field or to a numeric field of the row. When text is null,
    // number is dereferenced without a test, so a new column must set one of the two.
    const TYosanSyukeiModel::Column &col = TYosanSyukeiModel::Columns()[static_cast<size_t>(c)];
    // An open group leaves its amounts blank because its child rows are visible below it; once
    // collapsed, it shows them itself. Quantities and unit prices ignore this state.
    const bool expandedGroup = model_.VST().HasChildren(n) && model_.VST().Expanded(n);
    if (role == Qt::DisplayRole) {
        if (col.text)
            return r.*col.text;
        const Money v = r.*col.number;
        if (isQuantity(c))
            return money(v, ",0.####");
        if (isPrice(c))
            return money(v, ",0.##");
        if (isAmount(c))
            return expandedGroup || v.isZero() ? QString() : wholeText(v);
        // Remaining budget.
        if (expandedGroup || (r.R_Y_KEI.isZero() && r.R_T_KEI.isZero()))
            return QString();
        // Unlike the amount columns, a remaining budget of zero is shown as "0" as long as R_Y_KEI
        // or R_T_KEI is not zero. It is blank only for an open group or when both are zero.
        return wholeText(v);
    }
    if (role == Qt::TextAlignmentRole)
        return col.number ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    if (role == Qt::ForegroundRole && col.number) {
        const Money v = r.*col.number;
        // Negative is tested first, so red wins over the blue that the amount columns and column
        // 16 otherwise get.
        if (v.isNegative())
            return QColor(Qt::red);
        if (isAmount(c) || c == 16)
            return QColor(Qt::blue);
    }
    if (role == Qt::BackgroundRole) {
        const auto &s = settings::Current();
        // Child rows get one colour throughout, so the column tint below applies to top-level rows
        // only.
        if (model_.VST().Level(n) > 0)
            return settings::ToQColor(s.InsRecColor);
        // Tints the columns that take part in grouping: column 0 in every case, the others only
        // while their option is on. With just TANI_USE_FLG set, columns 0 and 4 are tinted.
        const bool keyColumn = c == 0 || (c == 1 && model_.SHIYO_USE_FLG) || (c == 4 && model_.TANI_USE_FLG) ||
                               (c == 5 && model_.M_TANKA_USE_FLG) || (c == 10 && model_.Y_TANKA_USE_FLG) ||
                               (c == 22 && model_.TEKIYO_USE_FLG);
        if (keyColumn)
            return settings::ToQColor(s.GridColor);
    }
    return {};
}

void TF_yosan_syukei::showTree()
{
    // A model reset makes the view forget which rows were open and which was current. Both are put
    // back from the state kept in the model's tree, so the reset must come first.
    VSTModel->Reset();
    const auto &t = model_.VST();
    for (NodeId n = t.First(); n != NoNode; n = t.Next(n))
        if (t.HasChildren(n) && t.Expanded(n))
            VST->setExpanded(VSTModel->IndexOf(n), true);
    if (t.FocusedNode != NoNode)
        FocusNode(t.FocusedNode);
}

void TF_yosan_syukei::showFooter()
{
    const auto &f = model_.FooterTotals();
    // Without totals the boxes keep the text they had.
    if (!f)
        return;
    auto put = [](QLineEdit *e, Money v) {
        e->setText(wholeText(v));
        QPalette p = e->palette();
        // The normal colour is set explicitly, because a box that was red for a negative value
        // would otherwise stay red when the next value is positive.
        p.setColor(QPalette::Text, v.isNegative() ? QColor(Qt::red) : QApplication::palette().color(QPalette::Text));
        e->setPalette(p);
    };
    put(E_M_KEI, f->M_KEI);
    put(E_Y_KEI, f->Y_KEI);
    put(E_T_KEI, f->T_KEI);
    put(E_ZAN, f->ZAN);
}

void TF_yosan_syukei::fillBox()
{
    // clear() and the first addItem() both change the current index. The flag keeps the combo box
    // handler from reacting until the model's own CB_INDEX has been selected.
    filling_ = true;
    CB_HATTYUSAKI->clear();
    // Rows are added in the order of Suppliers(), because the row number is used directly as the
    // model's CB_INDEX.
    for (const auto &[id, name] : model_.Suppliers())
        CB_HATTYUSAKI->addItem(name, id);
    CB_HATTYUSAKI->setCurrentIndex(model_.CB_INDEX);
    filling_ = false;
}

void TF_yosan_syukei::makeTree()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The model builds the tree from the chosen supplier and the grouping flags; only then do the
    // view and the footer have something current to show. Callers refresh the record count and the
    // commands themselves.
    model_.A_MAKE_VST();
    showTree();
    showFooter();
    QApplication::restoreOverrideCursor();
}

NodeId TF_yosan_syukei::Focused() const
{
    // Reads the row from the view, not from the model's FocusedNode. Callers have to handle NoNode
    // for the case that no row is current.
    const NodeId n = VSTModel->NodeOf(VST->currentIndex());
    return n;
}

void TF_yosan_syukei::FocusNode(NodeId n)
{
    const QModelIndex i = VSTModel->IndexOf(n);
    if (!i.isValid())
        return;
    // The ancestors are opened first, since a row inside a collapsed group can't be scrolled into
    // view.
    for (QModelIndex p = i.parent(); p.isValid(); p = p.parent())
        VST->expand(p);
    VST->setCurrentIndex(i);
    VST->scrollTo(i);
    // Set here as well, because setCurrentIndex sends no currentChanged when the row was already
    // current.
    model_.VST().FocusedNode = n;
}

bool TF_yosan_syukei::TotalsShown() const { return area_->currentWidget() == DBGrid1; }

QString TF_yosan_syukei::OutputCall() const { return TotalsShown() ? kTotalsCall : kBreakdownCall; }

std::vector<tyumonread::SummaryRow> TF_yosan_syukei::OrderRows() const { return model_.OrderRows(); }

// ---- Views ----

void TF_yosan_syukei::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Loading belongs to the first show only. A later show takes this branch, refreshes and
    // returns.
    if (!OPEN_FLG) {
        // Shown again (the program restored): in front, and the budget
        // read afresh around the focused line, whose group the breakdown
        // shows again.
        raise();
        activateWindow();
        const NodeId n = Focused();
        if (n != NoNode && !model_.VST().Data(n).R_M_SUB_ID.isEmpty()) {
            const NodeId b = view_.Focused();
            afterOrderChange(b == NoNode ? QString() : view_.VST().Data(b).R_M_SUB_ID, model_.VST().Data(n).R_M_SUB_ID,
                             false, QString());
            // showBreakdownView is called directly because A_UCHIWAKE_VISIBLE would first switch
            // to the supplier of the current totals row and so lose the focused line's breakdown.
            if (TotalsShown())
                showBreakdownView();
        }
        return;
    }
    OPEN_FLG = false;
    const QString name = dm_.CDS_YOSAN && dm_.CDS_YOSAN->Active() && !dm_.CDS_YOSAN->IsEmpty()
                             ? dm_.CDS_YOSAN->FieldByName(QStringLiteral("KOJI_NAME")).AsString()
                             : QString();
    setWindowTitle(name.isEmpty() ? QStringLiteral("発注先別集計")
                                  : QStringLiteral("発注先別集計 - [%1]").arg(name));
    // The model's step runs before fillBox, which reads the supplier list and CB_INDEX from it.
    model_.A_GOKEI();
    fillBox();
    area_->setCurrentWidget(VST->parentWidget());  // so that the totals view is not "already shown"
    A_GOKEI_VISIBLE();
    // A_GOKEI_VISIBLE has just placed the cursor on the chosen supplier; on opening, the grid
    // should start at the top instead.
    if (dm_.CDS_YOSAN_SYUKEI->Active())
        dm_.CDS_YOSAN_SYUKEI->First();
}

void TF_yosan_syukei::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    // Minimising the summary minimises the whole program.
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) && F_main)
        F_main->showMinimized();
}

void TF_yosan_syukei::closeEvent(QCloseEvent *e)
{
    // Grid layouts are saved only when the setting asks for it and the folder is available. The
    // registry values do not depend on this; the destructor writes them.
    if (settings::Current().GridSave == u"True" && MainHelpers::EnsureGridFolder()) {
        MainHelpers::VST_GRID_SAVE(MainHelpers::GridLayoutFile(FormName), VST);
        DBGrid1->SaveLayout(FormName + QStringLiteral("2"));
    }
    QDialog::closeEvent(e);
}

void TF_yosan_syukei::A_GOKEI_VISIBLE()
{
    if (TotalsShown())
        return;
    ds::ClientDataSet &d = *dm_.CDS_YOSAN_SYUKEI;
    // Moves the grid's cursor to the supplier chosen in the breakdown, so both pages stay on the
    // same one.
    if (d.Active())
        d.Locate(QStringLiteral("HATTYUSAKI_ID"), model_.ChosenId());
    area_->setCurrentWidget(DBGrid1);
    DBGrid1->setFocus();
    // The active label is bold, without underline or colour; the other one looks like a link.
    // eventFilter reads the bold font to tell which is active, so bold is more than decoration
    // here.
    QFont f = L_GOKEI->font();
    f.setBold(true);
    f.setUnderline(false);
    L_GOKEI->setFont(f);
    L_GOKEI->setStyleSheet(QString());
    f.setBold(false);
    f.setUnderline(true);
    L_UCHIWAKE->setFont(f);
    L_UCHIWAKE->setStyleSheet(QStringLiteral("color: blue"));
    A_RECORD_COUNT();
    A_ACTION_CONTROL();
}

void TF_yosan_syukei::A_UCHIWAKE_VISIBLE()
{
    if (!TotalsShown())
        return;
    ds::ClientDataSet &d = *dm_.CDS_YOSAN_SYUKEI;
    if (d.Active() && !d.IsEmpty()) {
        const QString id = d.FieldByName(QStringLiteral("HATTYUSAKI_ID")).AsString();
        // The tree is rebuilt only if the totals row names another supplier and the model accepts
        // it. Otherwise the existing breakdown, with its open groups and current row, is simply
        // shown again.
        if (id != model_.ChosenId() && model_.SelectSupplier(id)) {
            // Without the flag, the combo box handler would build the tree once and makeTree below
            // a second time.
            filling_ = true;
            CB_HATTYUSAKI->setCurrentIndex(model_.CB_INDEX);
            filling_ = false;
            makeTree();
        }
    }
    showBreakdownView();
}

void TF_yosan_syukei::showBreakdownView()
{
    // Changes the page without touching the supplier choice. The page has to be switched before
    // the last two calls, as both ask TotalsShown which view they are describing.
    area_->setCurrentWidget(VST->parentWidget());
    VST->setFocus();
    QFont f = L_UCHIWAKE->font();
    f.setBold(true);
    f.setUnderline(false);
    L_UCHIWAKE->setFont(f);
    L_UCHIWAKE->setStyleSheet(QString());
    f.setBold(false);
    f.setUnderline(true);
    L_GOKEI->setFont(f);
    L_GOKEI->setStyleSheet(QStringLiteral("color: blue"));
    A_RECORD_COUNT();
    A_ACTION_CONTROL();
}

void TF_yosan_syukei::A_RECORD_COUNT()
{
    const QLocale l(QLocale::English);
    if (TotalsShown()) {
        ds::ClientDataSet &d = *dm_.CDS_YOSAN_SYUKEI;
        // One row of the dataset is not counted as a supplier, so 6 rows are reported as 5. A
        // closed or empty dataset gives 0 instead of -1.
        const int n = d.Active() && !d.IsEmpty() ? d.RecordCount() - 1 : 0;
        SB_PANEL1->setText(l.toString(n) + QStringLiteral(" 件"));
    } else if (model_.VST().First() != NoNode) {
        // Counts top-level rows only, not the lines inside groups. With an empty tree the panel
        // keeps its previous text.
        SB_PANEL1->setText(l.toString(model_.VST().ChildCount(NoNode)) + QStringLiteral(" 件"));
    }
}

void TF_yosan_syukei::A_ACTION_CONTROL()
{
    auto set = [this](const char *n, bool on) { Action(QString::fromLatin1(n))->setEnabled(on); };
    const bool totals = TotalsShown();
    // On the totals page the tree may still have a current row, but it is ignored, which switches
    // off the commands that need one. A_INSERT stays enabled on both pages and tests for itself
    // whether it has a line to work on.
    const NodeId n = totals ? NoNode : Focused();
    const bool node = n != NoNode;
    const bool order = node && !model_.VST().Data(n).R_T_ID.isEmpty();
    set("A_GOKEI_VISIBLE", !totals);
    set("A_UCHIWAKE_VISIBLE", totals);
    set("A_SERCH", node && FindHook);
    set("A_FULLEXPAND", node);
    set("A_FULLCOLLAPSE", node);
    set("A_MITSUMORI_SUB", node && !model_.VST().HasChildren(n));
    set("A_LOAD", order);
    set("A_DELETE", order);
    set("A_INSERT", true);
    set("A_PRINT", static_cast<bool>(PrintHook));
    set("A_EXCEL", static_cast<bool>(ExcelHook));
}

// ---- Commands ----

bool TF_yosan_syukei::outputLocked(const char *flag)
{
    // The budget window's lock check is made only when the given flag is on; otherwise the output
    // is allowed at once.
    return lookup_.LockFlagOn(flag) && view_.LockCheck(true);
}

void TF_yosan_syukei::afterOrderChange(const QString &budgetSubId, const QString &summarySubId, bool keepTotalsRow,
                                       const QString &totalsId)
{
    // The budget window must reload first, because this model was created on the budget window's
    // model and rebuilds from it. The focused lines are found again by sub id, since node numbers
    // don't carry over a reload.
    view_.A_DATA_OPEN();
    // If the budget line is gone, the budget window falls back to its first row, unless its tree
    // is empty.
    if (!view_.LocateNode(budgetSubId)) {
        if (const NodeId first = view_.VST().First(); first != NoNode)
            view_.FocusNode(first);
    }
    model_.Rebuild(summarySubId);
    // The supplier list can change with an order, so the combo box is refilled and CB_INDEX
    // selected anew before the tree is shown.
    fillBox();
    showTree();
    showFooter();
    if (keepTotalsRow) {
        ds::ClientDataSet &d = *dm_.CDS_YOSAN_SYUKEI;
        // Puts the totals cursor back on the supplier it was on, or on the first row if that
        // supplier no longer appears. Callers that pass false leave the cursor where the rebuild
        // put it.
        if (d.Active() && !d.Locate(QStringLiteral("HATTYUSAKI_ID"), totalsId))
            d.First();
    }
    A_RECORD_COUNT();
    A_ACTION_CONTROL();
}

void TF_yosan_syukei::A_INSERT()
{
    const bool totals = TotalsShown();
    ds::ClientDataSet &d = *dm_.CDS_YOSAN_SYUKEI;
    const QString totalsId =
        d.Active() && !d.IsEmpty() ? d.FieldByName(QStringLiteral("HATTYUSAKI_ID")).AsString() : QString();
    // Starting from the totals page, the breakdown is first switched to the supplier under the
    // cursor. The steps below then take their line and supplier id from that breakdown, even
    // though it is not visible.
    if (totals && !totalsId.isEmpty() && totalsId != model_.ChosenId() && model_.SelectSupplier(totalsId)) {
        filling_ = true;
        CB_HATTYUSAKI->setCurrentIndex(model_.CB_INDEX);
        filling_ = false;
        makeTree();
    }
    // The model's focus is used here, not the view's. If the breakdown has no focused line, no
    // order is created.
    const NodeId n = model_.VST().FocusedNode;
    if (n == NoNode)
        return;
    const NodeId b = view_.Focused();
    // Both ids are taken before the order window opens; afterOrderChange needs them to return to
    // the same lines after the reload.
    const QString budgetSubId = b == NoNode ? QString() : view_.VST().Data(b).R_M_SUB_ID;
    const QString summarySubId = model_.VST().Data(n).R_M_SUB_ID;
    ds::ClientDataSet &h = *dm_.CDS_YOSAN;
    // The new order is filled in from the current budget record: estimate id and number, site
    // name, place and price class.
    auto hv = [&](const char *f) { return h.FieldByName(QString::fromLatin1(f)).AsString(); };
    TF_tyumon_sub::OpenRequest r;
    r.isNew = true;
    r.M_ID = hv("M_ID");
    r.M_NO = hv("M_NO");
    r.INS_KOJI_NAME = hv("KOJI_NAME");
    r.INS_KOJI_BASYO = hv("KOJI_BASYO");
    r.INS_TANKA_KUBUN = hv("TANKA_KUBUN");
    const QString chosen = model_.ChosenId();
    // AllId and BlankId are choices in the box that stand for no particular supplier, so the new
    // order then starts without one.
    if (chosen != TYosanSyukeiModel::AllId && chosen != TYosanSyukeiModel::BlankId)
        r.INS_HATTYUSAKI_ID = chosen;
    r.YOSAN_SYUKEI_FLG = true;
    // The rows are fetched only when the order window asks for them. The captured pointer stays
    // valid because RunModal blocks while this window exists.
    r.SummaryRows = [this] { return model_.OrderRows(); };
    const std::optional<TF_tyumon_sub::Result> done = TF_tyumon_sub::RunModal(this, dm_, lookup_, r);
    // Without a result or a commit nothing was changed, so the reload is skipped and the view
    // stays as it is.
    if (done && done->COMMIT_FLG)
        afterOrderChange(budgetSubId, summarySubId, totals, totalsId);
}

void TF_yosan_syukei::openOrder(const QString &tId, const QString &tSubId)
{
    const NodeId b = view_.Focused();
    const QString budgetSubId = b == NoNode ? QString() : view_.VST().Data(b).R_M_SUB_ID;
    const NodeId n = Focused();
    const QString summarySubId = n == NoNode ? QString() : model_.VST().Data(n).R_M_SUB_ID;
    TF_tyumon_sub::OpenRequest r;
    r.OPEN_T_ID = tId;
    // Lets the order window go to the very line that was selected in the breakdown.
    r.LOCATE_T_SUB_ID = tSubId;
    const std::optional<TF_tyumon_sub::Result> done = TF_tyumon_sub::RunModal(this, dm_, lookup_, r);
    if (done && done->COMMIT_FLG)
        afterOrderChange(budgetSubId, summarySubId, false, QString());
}

void TF_yosan_syukei::A_LOAD()
{
    const NodeId n = Focused();
    // Tested again here because the command can be reached while the enabled state is out of date;
    // rows without an order have an empty R_T_ID.
    if (n == NoNode || model_.VST().Data(n).R_T_ID.isEmpty())
        return;
    openOrder(model_.VST().Data(n).R_T_ID, model_.VST().Data(n).R_T_SUB_ID);
}

void TF_yosan_syukei::A_DELETE()
{
    const NodeId n = Focused();
    if (n == NoNode || model_.VST().Data(n).R_T_ID.isEmpty() || !dm_.CDS_YOSAN->Active())
        return;
    // Any answer but Yes leaves before the data is touched.
    if (MessageBox::confirm(TYosanSyukeiModel::DeleteQuestionText, MessageBox::Buttons::YesNo, MessageBox::Result::Yes,
                            this) != MessageBox::Result::Yes)
        return;
    const NodeId b = view_.Focused();
    const QString budgetSubId = b == NoNode ? QString() : view_.VST().Data(b).R_M_SUB_ID;
    const QString summarySubId = model_.VST().Data(n).R_M_SUB_ID;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The order id is passed, not the id of the selected line, so the deletion concerns the whole
    // order.
    const TYosanSyukeiModel::DeleteResult r = model_.DeleteOrder(model_.VST().Data(n).R_T_ID);
    // The wait cursor is removed before the result is handled, so it doesn't stay on over the
    // message boxes.
    QApplication::restoreOverrideCursor();
    switch (r) {
    case TYosanSyukeiModel::DeleteResult::Locked:
        MessageBox::warning(TYosanSyukeiModel::OrderLockedText, this);
        break;
    case TYosanSyukeiModel::DeleteResult::Failed:
        MessageBox::error(TYosanSyukeiModel::DeleteFailText, this);
        break;
    case TYosanSyukeiModel::DeleteResult::Busy:
        MessageBox::error(TDM_db_m::RowBusyText(QStringLiteral("注文書"), QStringLiteral("削除")), this);
        break;
    case TYosanSyukeiModel::DeleteResult::Deleted:
        // Only a completed deletion reloads the two windows; the other results show a message and
        // leave the display unchanged.
        afterOrderChange(budgetSubId, summarySubId, false, QString());
        break;
    }
}

void TF_yosan_syukei::A_MITSUMORI_SUB()
{
    if (lookup_.LockFlagOn("LOAD_FLG") && view_.LockCheck(true))
        return;
    // F_mitsumori_sub is set while an estimate editor is open, and a second one is refused.
    if (F_mitsumori_sub) {
        MessageBox::warning(QStringLiteral("すでに見積書編集画面が開かれています。"), this);
        return;
    }
    const NodeId n = Focused();
    // The editor is opened at a given estimate line, so a row without R_M_SUB_ID has nowhere to
    // go.
    if (n == NoNode || model_.VST().Data(n).R_M_SUB_ID.isEmpty())
        return;
    TF_mitsumori_sub::OpenRequest r;
    r.OPEN_M_ID = OPEN_M_ID;
    r.LOCATE_M_SUB_ID = model_.VST().Data(n).R_M_SUB_ID;
    TF_mitsumori_sub::RunModal(this, dm_, lookup_, r);
}

void TF_yosan_syukei::A_SYUKEI_OPTION()
{
    TF_yosan_syukei_option dlg(this);
    dlg.CB_SHIYO->setChecked(model_.SHIYO_USE_FLG);
    dlg.CB_TANI->setChecked(model_.TANI_USE_FLG);
    dlg.CB_M_TANKA->setChecked(model_.M_TANKA_USE_FLG);
    dlg.CB_Y_TANKA->setChecked(model_.Y_TANKA_USE_FLG);
    dlg.CB_TEKIYO->setChecked(model_.TEKIYO_USE_FLG);
    // When ExecDialog is set it runs the dialog in place of exec(). Either way the decision is
    // read from OK_FLG, not from a return value.
    if (ExecDialog)
        ExecDialog(dlg);
    else
        dlg.exec();
    if (!dlg.OK_FLG)
        return;
    // The flags are copied back only after OK, so a cancelled dialog leaves the grouping
    // untouched.
    model_.SHIYO_USE_FLG = dlg.CB_SHIYO->isChecked();
    model_.TANI_USE_FLG = dlg.CB_TANI->isChecked();
    model_.M_TANKA_USE_FLG = dlg.CB_M_TANKA->isChecked();
    model_.Y_TANKA_USE_FLG = dlg.CB_Y_TANKA->isChecked();
    model_.TEKIYO_USE_FLG = dlg.CB_TEKIYO->isChecked();
    if (!TotalsShown()) {
        makeTree();
        A_RECORD_COUNT();
        A_ACTION_CONTROL();
    }
}

bool TF_yosan_syukei::eventFilter(QObject *o, QEvent *e)
{
    if ((o == L_GOKEI || o == L_UCHIWAKE) && e->type() == QEvent::MouseButtonRelease) {
        if (o == L_GOKEI)
            A_GOKEI_VISIBLE();
        else
            A_UCHIWAKE_VISIBLE();
        // The release is consumed, as the click has been fully handled by the page change.
        return true;
    }
    if ((o == L_GOKEI || o == L_UCHIWAKE) && (e->type() == QEvent::Enter || e->type() == QEvent::Leave)) {
        auto *l = static_cast<QLabel *>(o);
        // The bold label belongs to the page on view and is not a link, so it gets no hover
        // colour.
        if (!l->font().bold())
            l->setStyleSheet(e->type() == QEvent::Enter ? QStringLiteral("color: red") : QStringLiteral("color: blue"));
        return false;
    }
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (enter && o == VST) {
            // The enabled state decides below whether the key does anything, so it is refreshed
            // for the current row first.
            A_ACTION_CONTROL();
            // Enter edits the order and Shift+Enter the estimate.
            QAction *a = Action(k->modifiers() & Qt::ShiftModifier ? QStringLiteral("A_MITSUMORI_SUB")
                                                                    : QStringLiteral("A_LOAD"));
            if (a->isEnabled())
                a->trigger();
            // The key is consumed even when the command is disabled, so it can't go on to the tree
            // or the dialog and act there.
            return true;
        }
        if (enter && o == DBGrid1) {
            // The same limit as for a double click: with a single row there is no supplier to
            // open.
            if (dm_.CDS_YOSAN_SYUKEI->RecordCount() > 1)
                A_UCHIWAKE_VISIBLE();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// ===================================================================== options

TF_yosan_syukei_option::TF_yosan_syukei_option(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("F_yosan_syukei_option"));
    setWindowTitle(QStringLiteral("設定"));
    setModal(true);
    auto *outer = new QVBoxLayout(this);
    auto *group = new QGroupBox(QStringLiteral(" グループ化の判定項目 "), this);
    auto *gl = new QVBoxLayout(group);
    auto box = [&](QCheckBox *&b, const char *name, const char *caption) {
        b = new QCheckBox(QString::fromUtf8(caption), group);
        b->setObjectName(QString::fromLatin1(name));
        gl->addWidget(b);
    };
    box(CB_KOMOKU, "CB_KOMOKU", "項目(&A)");
    // Grouping by item can't be turned off, so this box is shown ticked and disabled. Its state is
    // not read back, and cell tints column 0 without asking for a flag.
    CB_KOMOKU->setChecked(true);
    CB_KOMOKU->setEnabled(false);
    box(CB_SHIYO, "CB_SHIYO", "規格・摘要(&B)");
    box(CB_TANI, "CB_TANI", "単位(&C)");
    box(CB_M_TANKA, "CB_M_TANKA", "見積単価(&D)");
    box(CB_Y_TANKA, "CB_Y_TANKA", "実行単価(&E)");
    box(CB_TEKIYO, "CB_TEKIYO", "見積備考(&F)");
    outer->addWidget(group);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Set before accept(), which ends exec() and lets A_SYUKEI_OPTION go on to read it.
        OK_FLG = true;
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] {
        OK_FLG = false;
        reject();
    });
    outer->addWidget(buttons);
}

namespace yosan {

// Connects this window to the budget window and installs the search. It has to run before the
// budget window is used: until then there is no opener, and A_SERCH stays disabled because
// FindHook is empty.
void RegisterSupplierSummary()
{
    TF_yosan_sub::SupplierSummary = [](TF_yosan_sub &view) { TF_yosan_syukei::Open(view); };
    // Find in the breakdown: one dialog per summary window, made at its
    // first use and kept with the window.
    TF_yosan_syukei::FindHook = [](TF_yosan_syukei &s) {
        if (!s.VST || !s.VSTModel)
            return;
        const window::FindDialogKind kind = window::SupplierSummaryFindKind();
        // The dialog is found again by its object name among the window's direct children, so no
        // pointer has to be kept and each summary window has its own.
        auto *dialog = s.findChild<window::TFindDialog *>(kind.formName, Qt::FindDirectChildrenOnly);
        if (!dialog) {
            dialog = new window::TFindDialog(kind, &s);
            // Attached once, when the dialog is created; on later calls only ShowTreeFind runs, so
            // the search isn't hooked up to the tree twice.
            window::AttachTreeFind(*dialog, *s.VST, *s.VSTModel, s.Model().VST());
        }
        window::ShowTreeFind(*dialog, *s.VST, s);
    };
}

}  // namespace yosan
