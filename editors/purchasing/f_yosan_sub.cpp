/*
 * Shows the budget of one estimate as a tree of lines with estimate, budget and order columns,
 * over a footer of totals. Opening builds the actions, the widgets and the tree first; the data is
 * loaded at the first show and again whenever a valid new summary date is entered. The budget
 * model holds the nodes, the focused node and the expansion state; cells, footer and navigation
 * read them from there. A change of focus runs through one method that keeps the visited-line
 * history, the enabled commands and the status texts in step. View settings live in a registry key
 * shared by the view and its options dialog.
 */
#include "editors/purchasing/f_yosan_sub.h"

#include "app/common/calendar_dialog.h"
#include "app/common/main_helpers.h"
#include "app/frame/main_frame.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "editors/purchasing/budget_tree_window.h"
#include "editors/purchasing/yosan_commands.h"
#include "editors/purchasing/syukei_name_syukei.h"
#include "editors/window/command_table.h"
#include "editors/window/serch_dialog.h"
#include "lists/commands/estimate_commands.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/os/registry.h"
#include "platform/prompt/message_box.h"
#include "platform/tree/tree_model.h"
#include "platform/ui/edit_widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

// The window's object name, the registry key and the grid layout file are all derived from this
// text, so a different name would leave users without their stored settings.
const QString TF_yosan_sub::FormName = QStringLiteral("F_yosan_sub");
const QString TF_yosan_sub::DateErrorText = QStringLiteral("集計日に日付を入力してください。");

namespace {

using tree::NodeId;
using tree::NoNode;

// The spelling in which flags are stored and compared. The comparison is case-sensitive: a stored
// "true" is neither of the two and counts as whatever the reader takes for a missing value.
const QString kTrue = QStringLiteral("True");
const QString kFalse = QStringLiteral("False");
// One key for both the view and its options dialog. The dialog writes its choices here and the
// view reads them back, so the two must not use different paths.
QString key() { return QStringLiteral("\\") + TF_yosan_sub::FormName; }

// ---- Commands ----

const window::ActionSet &Specs()
{
    // later: the commands of the orders, the estimate, the outputs, the
    // summaries, the information and the find dialog, not built yet.
    static const window::ActionSet specs = {
        {"A_INFO", "情報(&I)", "", "実行予算書に関する情報を入力します。", false, true},
        {"A_GROUP_SYUKEI", "発注先別集計", "", "発注先別に内訳を集計します。", false, true},
        {"A_SYUKEI_NAME_SYUKEI", "分類別集計", "", "集計項目別に内訳を集計します。", false, true},
        {"A_BACK", "前に戻る", "Alt+Left", "前に選択していた項目に戻ります。"},
        {"A_FORWARD", "次に進む", "Alt+Right", "次に選択していた項目に進みます。"},
        {"A_VST_UP", "上位の階層", "Shift+Left", "上位の階層へ移動します。"},
        {"A_VST_DOWN", "下位の階層", "Shift+Right", "下位の階層へ移動します。"},
        {"A_UCHIWAKE_PRIOR", "前の内訳", "Shift+Up", "前の内訳へ移動します。"},
        {"A_UCHIWAKE_NEXT", "次の内訳", "Shift+Down", "次の内訳へ移動します。"},
        {"A_NOT_TYUMON_PRIOR", "前の未発注項目", "Ctrl+P", ""},
        {"A_NOT_TYUMON_NEXT", "次の未発注項目", "Ctrl+N", ""},
        {"A_FULLEXPAND", "ツリーをすべて展開", "", "ツリーをすべて展開します。"},
        {"A_FULLCOLLAPSE", "ツリーをすべて折りたたむ", "", "ツリーを折りたたみます。"},
        {"A_M_VISIBLE", "見積数量・金額", "", ""},
        {"A_TOTAL_VISIBLE", "合計", "", ""},
        {"A_VIEW_OPTION", "オプション", "", ""},
        {"A_SERCH", "検索", "Ctrl+F", "内訳を検索します。", false, true},
        {"A_LIST", "A_LIST", "F4", ""},
        {"A_SYUKEI_DATE", "A_SYUKEI_DATE", "", ""},
        {"A_CLOSE", "閉じる", "", "この画面を閉じます。"},
        {"A_MANUAL", "マニュアル", "", "PDFファイルのマニュアルを表示します。"},
        {"A_HOMEPAGE", "ホームページ", "", "ホームページを表示します。"},
        {"A_DUMMY", "Ctrl+Tabキャンセラー", "Ctrl+Tab", ""},
        {"A_DUMMY2", "Shift+Ctrl+Tabキャンセラー", "Shift+Ctrl+Tab", ""},
        {"A_INSERT", "新規", "F1", "注文書を新規作成します。", false, true},
        {"A_LOAD", "編集", "F2", "選択している注文書を編集します。", false, true},
        {"A_DELETE", "削除", "F3", "選択している注文書を削除します。", false, true},
        {"A_TYUMON_LIST", "注文一覧(&T)", "", "この工事の注文書を一覧表示します。", false, true},
        {"A_MITSUMORI_SUB", "見積書", "F5", "選択している行の見積書を編集します。", false, true},
        {"A_OUTPUT_DROPDOWN", "書出し", "", "帳票をファイルに書き出します。"},
        {"A_PRINT", "印刷", "F11", "帳票の印刷プレビューを実行します。", false, true},
        {"A_EXCEL", "Excelファイル", "F9", "帳票のExcelファイルを作成します。", false, true},
        {"A_EXCEL_TO_PDF", "PDFファイル", "", "帳票のPDFファイルを作成します。　※エクセルが必要", false, true},
    };
    return specs;
}

// Says where each command appears: tool bar, menus (a slash opens a submenu) and pop-ups, with "-"
// as a separator. The third text replaces the caption at that place. The fourth names the button:
// "TB_OUTPUT" is what the A_OUTPUT_DROPDOWN handler searches for to place its menu, and the two
// popup names are looked up again in buildLayout.
const window::CommandTable &Places()
{
    static const window::CommandTable table = {
        {"toolbar", "A_INFO", "情報(&I)"},
        {"toolbar", "-"},
        {"toolbar", "A_GROUP_SYUKEI", "発注先別(&Q)"},
        {"toolbar", "A_SYUKEI_NAME_SYUKEI", "分類別(&A)"},
        {"toolbar", "-"},
        {"toolbar", "A_BACK", "戻る(&B)"},
        {"toolbar", "A_FORWARD", "進む(&F)"},
        {"toolbar", "-"},
        {"toolbar", "A_TYUMON_LIST", "注文一覧(&T)"},
        {"toolbar", "A_INSERT", "新規 ［F1］"},
        {"toolbar", "A_LOAD", "編集 ［F2］"},
        {"toolbar", "A_DELETE", "削除 ［F3］"},
        {"toolbar", "-"},
        {"toolbar", "A_MITSUMORI_SUB", "見積書 ［F5］"},
        {"toolbar", "-"},
        {"toolbar", "A_OUTPUT_DROPDOWN", "書出し(&E)", "TB_OUTPUT"},
        {"toolbar", "A_PRINT", "印刷 ［F11］"},
        {"toolbar", "-"},
        {"toolbar", "A_CLOSE", "閉じる(&C)"},

        {"menu:ファイル", "A_INFO"},
        {"menu:ファイル", "-"},
        {"menu:ファイル", "A_GROUP_SYUKEI"},
        {"menu:ファイル", "A_SYUKEI_NAME_SYUKEI"},
        {"menu:ファイル", "-"},
        {"menu:ファイル", "A_TYUMON_LIST"},
        {"menu:ファイル", "A_INSERT"},
        {"menu:ファイル", "A_LOAD"},
        {"menu:ファイル", "A_DELETE"},
        {"menu:ファイル", "-"},
        {"menu:ファイル", "A_MITSUMORI_SUB"},
        {"menu:ファイル", "-"},
        {"menu:ファイル", "A_SERCH"},
        {"menu:ファイル", "-"},
        {"menu:ファイル/書出し", "A_EXCEL_TO_PDF"},
        {"menu:ファイル/書出し", "A_EXCEL"},
        {"menu:ファイル", "A_PRINT"},
        {"menu:ファイル", "-"},
        {"menu:ファイル", "A_CLOSE"},

        {"menu:移動", "A_BACK"},
        {"menu:移動", "A_FORWARD"},
        {"menu:移動", "-"},
        {"menu:移動", "A_VST_UP"},
        {"menu:移動", "A_VST_DOWN"},
        {"menu:移動", "-"},
        {"menu:移動", "A_UCHIWAKE_PRIOR"},
        {"menu:移動", "A_UCHIWAKE_NEXT"},
        {"menu:移動", "-"},
        {"menu:移動", "A_NOT_TYUMON_PRIOR"},
        {"menu:移動", "A_NOT_TYUMON_NEXT"},

        {"menu:表示", "A_FULLEXPAND"},
        {"menu:表示", "A_FULLCOLLAPSE"},
        {"menu:表示", "-"},
        {"menu:表示", "A_M_VISIBLE"},
        {"menu:表示", "A_TOTAL_VISIBLE"},
        {"menu:表示", "-"},
        {"menu:表示", "A_VIEW_OPTION"},

        {"menu:ヘルプ", "A_MANUAL"},
        {"menu:ヘルプ", "A_HOMEPAGE"},

        {"popup:PM_VST", "A_BACK"},
        {"popup:PM_VST", "A_FORWARD"},
        {"popup:PM_VST", "-"},
        {"popup:PM_VST", "A_VST_UP"},
        {"popup:PM_VST", "A_VST_DOWN"},
        {"popup:PM_VST", "-"},
        {"popup:PM_VST", "A_UCHIWAKE_PRIOR"},
        {"popup:PM_VST", "A_UCHIWAKE_NEXT"},
        {"popup:PM_VST", "-"},
        {"popup:PM_VST", "A_NOT_TYUMON_PRIOR"},
        {"popup:PM_VST", "A_NOT_TYUMON_NEXT"},
        {"popup:PM_VST", "-"},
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

        {"popup:PM_EXCEL", "A_EXCEL_TO_PDF"},
        {"popup:PM_EXCEL", "A_EXCEL"},
    };
    return table;
}

// ---- Columns ----

enum class Kind { Name, Text, Su, Tani, Tanka, Kei, Zan, Plain, Memo, Status, Category };
// One tree column. The kind decides how the cell text is formatted and which text colour rule
// applies; which data field is shown is decided by the column's position, in cell().
struct Column {
    const char *header;
    int width;
    Qt::Alignment align;
    Kind kind;
};
// The position in this table is the column number used throughout: 0-1 name and specification, 2-6
// estimate, 7-11 budget, 12-15 order, 16 balance. cell(), CellBackground(), the dividing lines and
// A_M_VISIBLEExecute all use these numbers literally, so inserting or moving a row here means
// changing them as well.
const Column kColumns[] = {
    {"項目", 200, Qt::AlignLeft, Kind::Name},
    {"規格・摘要", 130, Qt::AlignLeft, Kind::Text},
    {"見積\r\n数量", 40, Qt::AlignRight, Kind::Su},
    {"合計\r\n数量", 40, Qt::AlignRight, Kind::Su},
    {"単位", 45, Qt::AlignHCenter, Kind::Tani},
    {"見積単価", 60, Qt::AlignRight, Kind::Tanka},
    {"見積金額", 65, Qt::AlignRight, Kind::Kei},
    {"実行\r\n数量", 40, Qt::AlignRight, Kind::Su},
    {"合計\r\n数量", 40, Qt::AlignRight, Kind::Su},
    {"単位", 45, Qt::AlignHCenter, Kind::Tani},
    {"実行単価", 60, Qt::AlignRight, Kind::Tanka},
    {"実行金額", 65, Qt::AlignRight, Kind::Kei},
    {"注文\r\n数量", 40, Qt::AlignRight, Kind::Su},
    {"単位", 45, Qt::AlignHCenter, Kind::Tani},
    {"注文単価", 60, Qt::AlignRight, Kind::Tanka},
    {"注文金額", 65, Qt::AlignRight, Kind::Kei},
    {"予算残高", 65, Qt::AlignRight, Kind::Zan},
    {"予定発注先", 100, Qt::AlignLeft, Kind::Plain},
    {"発注先", 100, Qt::AlignLeft, Kind::Plain},
    {"注文日", 82, Qt::AlignHCenter, Kind::Plain},
    {"注文No", 70, Qt::AlignHCenter, Kind::Plain},
    {"注文\r\n状況", 45, Qt::AlignHCenter, Kind::Status},
    {"注文備考", 100, Qt::AlignLeft, Kind::Memo},
    {"見積備考", 100, Qt::AlignLeft, Kind::Memo},
    {"メモ", 100, Qt::AlignLeft, Kind::Memo},
    {"見積\r\n非税", 30, Qt::AlignHCenter, Kind::Plain},
    {"注文\r\n非税", 30, Qt::AlignHCenter, Kind::Plain},
    {"集計分類", 80, Qt::AlignLeft, Kind::Category},
};
constexpr int kColumnCount = static_cast<int>(std::size(kColumns));
// Repeats the widths of columns 2 to 6 from kColumns, because hiding the estimate columns sets
// their width to 0 and showing them needs the numbers again. Keep both places equal.
constexpr int kEstimateWidths[] = {40, 40, 45, 60, 65};  // columns 2..6

// "1,234.5": thousands separators, at most `decimals` decimals without
// trailing zeros; empty for 0 unless `zero`.
QString number(Money v, int decimals, bool zero)
{
    // Tests the exact value, not the rounded one: 0.004 shown with two decimals is not zero here,
    // so it prints as "0" and not as an empty cell.
    if (v.isZero() && !zero)
        return {};
    QString s = v.toString(decimals);
    // The sign is taken off before the separators go in. Otherwise "-123456" would count as seven
    // characters and become "-,123,456".
    const bool neg = s.startsWith(u'-');
    if (neg)
        s.remove(0, 1);
    QString whole = s.section(u'.', 0, 0), frac = s.section(u'.', 1, 1);
    while (frac.endsWith(u'0'))
        frac.chop(1);
    // Inserts from the right so that earlier positions stay valid. "1234567" has 7 characters: a
    // comma at 4 gives "1234,567", then one at 1 gives "1,234,567".
    for (int i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, u',');
    QString out = (neg ? QStringLiteral("-") : QString()) + whole;
    if (!frac.isEmpty())
        out += u'.' + frac;
    // A small negative value that has no digits left at this precision, such as -0.4 without
    // decimals, must not show as "-0".
    return out == u"-0" ? QStringLiteral("0") : out;
}

// Reads a stored flag with its default built in. With `unlessFalse` a missing value or a missing
// key means on; without it, only an exact "True" does. Use the same setting for one name wherever
// it is read, or the view and the options dialog would disagree on a first opening.
bool flagOn(const os::Registry &reg, bool opened, const char *name, bool unlessFalse)
{
    const QString v = opened ? reg.ReadString(QString::fromLatin1(name)).value_or(QString()) : QString();
    return unlessFalse ? v != kFalse : v == kTrue;
}

// Falls back to `def` both when the key could not be opened and when the value has not been
// stored. Stored colours are integers in the settings' own format and have to pass through
// ToQColor.
QColor colorOf(const os::Registry &reg, bool opened, const char *name, const QColor &def)
{
    if (!opened)
        return def;
    const std::optional<int> v = reg.ReadInteger(QString::fromLatin1(name));
    return v ? settings::ToQColor(*v) : def;
}

// Paints the selected-level band, the dividing lines and the focus frame.
class Delegate : public budget_tree::Delegate {
public:
    Delegate(TF_yosan_sub &w) : budget_tree::Delegate(&w), w_(w) {}

protected:
    // Runs per cell. The band goes into column 0 of lines that HasBand accepts, except the focused
    // line, which gets the frame instead. The frame is drawn last so that the dividing lines do
    // not cut through it.
    void paintOver(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const QRect &r = option.rect;
        const NodeId n = w_.VSTModel->NodeOf(index);
        const int c = index.column();
        if (c == 0 && w_.KAISO_KYOTYO_FLG && w_.HasBand(n) && n != w_.Focused())
            PaintLevelMark(p, option, index, w_.KAISO_KYOTYO_COLOR);
        // The last column of each group: name and specification, estimate, budget, order, balance.
        // The line is drawn at the right edge of these.
        if (c == 1 || c == 6 || c == 11 || c == 15 || c == 16) {
            p->setPen(Qt::gray);
            p->drawLine(r.right(), r.top(), r.right(), r.bottom());
        }
        if (n == w_.Focused())
            PaintFocusFrame(p, r, c, kColumnCount - 1);
    }

private:
    TF_yosan_sub &w_;
};

}  // namespace

// ===================================================================== view

TF_yosan_sub::TF_yosan_sub(TDM_db_m &dm, QWidget *parent) : QDialog(parent), dm_(dm), model_(dm)
{
    setObjectName(FormName);
    setWindowTitle(QStringLiteral("実行予算書"));
    setModal(true);
    resize(1008, 539);
    // The order matters. buildLayout looks the actions up to fill the bars, and the find dialog is
    // attached to the tree that buildLayout makes. The view options below need the tree too.
    buildActions();
    buildLayout();
    buildFindAndCategorySummary();

    // The view options, the visible columns and footer, the bounds.
    ReadViewOptions();
    os::Registry reg;
    const bool opened = reg.OpenKey(key(), false);
    const bool mData = flagOn(reg, opened, "M_data", true);
    const bool total = flagOn(reg, opened, "Total", true);
    TREE_EXPAND = flagOn(reg, opened, "Tree_Expand", false);
    // setChecked does not emit triggered(), so the Execute method has to be called by hand to
    // apply the restored state to the columns, and likewise for the footer below.
    Action(QStringLiteral("A_M_VISIBLE"))->setChecked(mData);
    A_M_VISIBLEExecute();
    Action(QStringLiteral("A_TOTAL_VISIBLE"))->setChecked(total);
    A_TOTAL_VISIBLEExecute();
    // Only the size is restored from the stored bounds; the position is always the centre of the
    // main window, when there is one. If the key exists without a usable size, the main window's
    // size is taken, and without a key the size set at the top stays.
    if (opened) {
        if (const std::optional<QSize> size = budget_tree::StoredSize(reg.ReadBounds()))
            resize(*size);
        else if (F_main)
            resize(F_main->size());
    }
    if (F_main)
        move(F_main->geometry().center() - rect().center());
    // Loaded after the calls above, which set fixed column widths; in the other order they would
    // overwrite what the layout file restores.
    MainHelpers::VST_GRID_LOAD(MainHelpers::GridLayoutFile(FormName), VST_);
}

TF_yosan_sub::~TF_yosan_sub()
{
    // Comes first because it reads the window's geometry and the check marks of the actions.
    writeSettings();
    // The tree's cells and header read the budget model: hide and free the
    // tree while the model still lives.
    hide();
    // Members such as model_ are destroyed before the QDialog base deletes its child widgets, so
    // leaving the tree to Qt would let it outlive the nodes it shows. VSTModel is a child of the
    // tree and goes with it, hence both pointers are cleared.
    delete VST_;
    VST_ = nullptr;
    VSTModel = nullptr;
    if (dm_.CDS_YOSAN_SUB)
        dm_.CDS_YOSAN_SUB->Close();
    if (dm_.CDS_YOSAN)
        dm_.CDS_YOSAN->Close();
}

// Runs the view modally and returns when it has been closed. OPEN_M_ID has to be set before
// exec(), because the first showEvent loads that estimate. Without the data module nothing opens.
void TF_yosan_sub::Open(QWidget *owner, const QString &mId)
{
    if (!DM_db_m)
        return;
    TF_yosan_sub w(*DM_db_m, owner);
    w.OPEN_M_ID = mId;
    w.exec();
}

// Creates the actions and connects them. It runs before any widget of the window exists, so
// handlers that need one look it up when they are triggered, not here.
void TF_yosan_sub::buildActions()
{
    // The hints, shown as tool tips when the settings ask for them.
    actions_ = budget_tree::MakeActions(*this, Specs());
    for (const char *n : {"A_M_VISIBLE", "A_TOTAL_VISIBLE"})
        Action(QString::fromLatin1(n))->setCheckable(true);
    auto on = [this](const char *name, auto fn) {
        connect(Action(QString::fromLatin1(name)), &QAction::triggered, this, fn);
    };
    on("A_BACK", [this] { A_BACKExecute(); });
    on("A_FORWARD", [this] { A_FORWARDExecute(); });
    on("A_VST_UP", [this] { A_VST_UPExecute(); });
    on("A_VST_DOWN", [this] { A_VST_DOWNExecute(); });
    on("A_UCHIWAKE_PRIOR", [this] { uchiwake(false); });
    on("A_UCHIWAKE_NEXT", [this] { uchiwake(true); });
    on("A_NOT_TYUMON_PRIOR", [this] { notTyumon(false); });
    on("A_NOT_TYUMON_NEXT", [this] { notTyumon(true); });
    on("A_FULLEXPAND", [this] {
        VST_->expandAll();
    });
    on("A_FULLCOLLAPSE", [this] { VST_->collapseAll(); });
    on("A_M_VISIBLE", [this] { A_M_VISIBLEExecute(); });
    on("A_TOTAL_VISIBLE", [this] { A_TOTAL_VISIBLEExecute(); });
    on("A_VIEW_OPTION", [this] { A_VIEW_OPTIONExecute(); });
    on("A_SYUKEI_DATE", [this] { A_SYUKEI_DATEExecute(); });
    // F4 is a command of the whole window, but it has an effect only while the date box has the
    // focus.
    on("A_LIST", [this] {
        if (E_DATE && E_DATE->hasFocus())
            A_SYUKEI_DATEExecute();
    });
    on("A_CLOSE", [this] { close(); });
    // The tool bar is built later than this connection, so its button is searched by object name
    // at the moment of the click.
    on("A_OUTPUT_DROPDOWN", [this] {
        if (PM_EXCEL && isActiveWindow())
            window::DropDownUnder(*PM_EXCEL, findChild<QWidget *>(QStringLiteral("TB_OUTPUT")));
    });
    // Done before the commands are wired and before the explicit setEnabled calls, so that those
    // have the last word on what the user can trigger.
    window::DisableLater(actions_, Specs());
    // The orders, the estimate, the outputs and the information.
    COMMANDS = new yosan::TYosanCommands(*this);
    COMMANDS->Wire();
    // The supplier summary, when it is registered.
    on("A_GROUP_SYUKEI", [this] {
        if (SupplierSummary)
            SupplierSummary(*this);
    });
    // Decided once, while the window is being built: a summary registered after that leaves the
    // command disabled in this window.
    Action(QStringLiteral("A_GROUP_SYUKEI"))->setEnabled(static_cast<bool>(SupplierSummary));
}

void TF_yosan_sub::buildFindAndCategorySummary()
{
    // Needs the tree and its model, which is why it is not part of buildActions. The two commands
    // wired here are enabled explicitly, as DisableLater has already gone over the actions.
    F_serch_yosan = new window::TFindDialog(window::BudgetFindKind(), this);
    window::AttachTreeFind(*F_serch_yosan, *VST_, *VSTModel, model_.VST());
    QAction *serch = Action(QStringLiteral("A_SERCH"));
    connect(serch, &QAction::triggered, this, [this] {
        if (VST_ && F_serch_yosan)
            window::ShowTreeFind(*F_serch_yosan, *VST_, *this);
    });
    serch->setEnabled(true);
    QAction *category = Action(QStringLiteral("A_SYUKEI_NAME_SYUKEI"));
    connect(category, &QAction::triggered, this, [this] { TF_syukei_name_syukei::Open(*this); });
    category->setEnabled(true);
}

// Builds the header line, the tree, the footer and the status bar, then the bars that refer to the
// actions. Nothing is loaded here; the tree stays empty until the window is shown.
void TF_yosan_sub::buildLayout()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Header line: the path of the focused line, the summary date.
    auto *head = new QWidget(this);
    auto *hl = new QHBoxLayout(head);
    hl->setContentsMargins(4, 2, 4, 2);
    L_KOMOKU_NAME = new QLabel(head);
    L_KOMOKU_NAME->setObjectName(QStringLiteral("L_KOMOKU_NAME"));
    QFont bold = L_KOMOKU_NAME->font();
    bold.setBold(true);
    L_KOMOKU_NAME->setFont(bold);
    hl->addWidget(L_KOMOKU_NAME, 1);
    auto *dateLabel = new QLabel(QStringLiteral("集計日(&D)"), head);
    E_DATE = new ui::ButtonEdit(head);
    E_DATE->setObjectName(QStringLiteral("E_DATE"));
    E_DATE->setGlyph(ui::ButtonEdit::Glyph::Calendar);
    E_DATE->setAlignment(Qt::AlignCenter);
    E_DATE->setMaxLength(10);
    E_DATE->setToolTip(QStringLiteral("集計日を入力します。"));
    E_DATE->setAttribute(Qt::WA_InputMethodEnabled, false);
    // Keeps out characters other than digits and slashes while typing. It does not check that the
    // text is a date: "99/99" passes here and is refused in dateLeft when the box is left.
    E_DATE->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9/]*")), E_DATE));
    E_DATE->setText(QDate::currentDate().toString(u"yyyy/MM/dd"));
    E_DATE->setFixedWidth(110);
    dateLabel->setBuddy(E_DATE);
    MainHelpers::SetImeMode(E_DATE, imDisable);
    MainHelpers::InstallFieldBehaviour(E_DATE);
    E_DATE->installEventFilter(this);
    connect(E_DATE, &ui::ButtonEdit::buttonClicked, this, [this] { A_SYUKEI_DATEExecute(); });
    // textEdited reports typing only, not setText. Code that writes a new date into the box must
    // therefore raise DATE_CHANGE_FLG itself, as the calendar command does, or leaving the box
    // would not reload.
    connect(E_DATE, &QLineEdit::textEdited, this, [this] {
        if (isActiveWindow() || QApplication::activeWindow() == nullptr)
            DATE_CHANGE_FLG = true;
    });
    hl->addWidget(dateLabel);
    hl->addWidget(E_DATE);

    // The tree.
    VST_ = new budget_tree::TreeView(this);
    VST_->setObjectName(QStringLiteral("VST"));
    // The model works directly on the budget model's nodes and holds no copy of them, so the view
    // must be reset around a rebuild (see A_DATA_OPEN). Its parent is the tree, which decides when
    // it is freed.
    VSTModel = new tree::NodeTreeModel(model_.VST(), {}, VST_);
    VSTModel->SetColumns(
        kColumnCount, [this](NodeId n, int c, int role) { return cell(n, c, role); },
        [](int section, int role) -> QVariant {
            if (role == Qt::DisplayRole && section >= 0 && section < kColumnCount)
                return QString::fromUtf8(kColumns[section].header).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            return {};
        });
    VSTModel->Decoration = [this](NodeId n) { return budget_tree::NodeIcon(*style(), model_.VST(), n); };
    auto *header = new budget_tree::Header(VST_, 33, Qt::AlignCenter, kColumnCount);
    header->setSectionsMovable(true);
    VST_->setHeader(header);
    budget_tree::SetUpView(*VST_, *VSTModel);
    budget_tree::SetUpBudgetRows(*VST_);
    VST_->setItemDelegate(new Delegate(*this));
    for (int c = 0; c < kColumnCount; ++c)
        VST_->header()->resizeSection(c, kColumns[c].width);
    // Item and specification stay at the left when the tree scrolls sideways.
    VST_->FreezeColumns(2, new budget_tree::Header(VST_, 33, Qt::AlignCenter, kColumnCount));
    VST_->installEventFilter(this);
    // Connected after SetUpView, since a Qt view gets a new selection model when its model is set
    // and an earlier connection would be lost. Keyboard, mouse and FocusNode all reach
    // VSTFocusChanged through this signal.
    connect(VST_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &cur) { VSTFocusChanged(VSTModel->NodeOf(cur)); });
    budget_tree::TrackExpansion(this, *VST_, *VSTModel, model_.VST());
    // Opens the order of a double-clicked line, but only for a line without children that has an
    // order. On other lines the double click is left to the tree. Going through the action keeps
    // its enabled state in force.
    connect(VST_, &QTreeView::doubleClicked, this, [this](const QModelIndex &i) {
        const NodeId n = VSTModel->NodeOf(i);
        if (n != NoNode && !model_.VST().HasChildren(n) && !model_.VST().Data(n).R_T_ID.isEmpty())
            if (QAction *a = Action(QStringLiteral("A_LOAD")); a->isEnabled())
                a->trigger();
    });
    // Single shot: starting it again while it runs restarts the 50 ms, so quick moves through the
    // tree end in one repaint of the level band.
    T_REPAINT = new QTimer(this);
    T_REPAINT->setInterval(50);
    T_REPAINT->setSingleShot(true);
    connect(T_REPAINT, &QTimer::timeout, this, [this] { VST_->viewport()->update(); });

    buildFooter();

    SB_SHITA = new QStatusBar(this);
    SB_SHITA->setObjectName(QStringLiteral("SB_SHITA"));
    SB_SHITA->setSizeGripEnabled(false);
    const int widths[] = {202, 140, 150, 100};
    // SB_PANEL counts from 0 while StatusText counts from 1. The last panel is the one
    // left-aligned.
    for (int i = 0; i < 4; ++i) {
        SB_PANEL[i] = new QLabel(SB_SHITA);
        SB_PANEL[i]->setFixedWidth(widths[i]);
        if (i < 3)
            SB_PANEL[i]->setAlignment(Qt::AlignCenter);
        SB_SHITA->addWidget(SB_PANEL[i]);
    }

    outer->addWidget(head);
    outer->addWidget(VST_, 1);
    outer->addWidget(P_FOOTER);
    outer->addWidget(SB_SHITA);

    const window::CommandBars bars = window::BuildCommands(*this, Places(), [this](const QString &n) { return Action(n); });
    ToolBar1 = bars.toolBar;
    if (ToolBar1)
        ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    PM_VST = bars.popups.value(QStringLiteral("PM_VST"));
    PM_EXCEL = bars.popups.value(QStringLiteral("PM_EXCEL"));
    window::PlaceBars(*this, bars, VST_);
    if (PM_VST)
        window::AttachPopup(*VST_, *PM_VST);
}

void TF_yosan_sub::buildFooter()
{
    // Two tab pages show the same header record, one led by the totals without tax, the other by
    // those with tax. The boxes are read-only and are filled by refreshFooter through the
    // FooterBoxes map.
    P_FOOTER = new QWidget(this);
    P_FOOTER->setObjectName(QStringLiteral("P_FOOTER"));
    auto *fl = new QVBoxLayout(P_FOOTER);
    fl->setContentsMargins(2, 2, 2, 2);
    PC_TOTAL = new QTabWidget(P_FOOTER);
    PC_TOTAL->setObjectName(QStringLiteral("PC_TOTAL"));
    PC_TOTAL->setDocumentMode(true);
    fl->addWidget(PC_TOTAL);

    const TMainSettings &s = settings::Current();
    const QString titleStyle = QStringLiteral("background: %1; color: %2; border: 1px solid %3;")
                                   .arg(settings::ToQColor(s.TitleColor).name(), settings::ToQColor(s.TitleFontColor).name(),
                                        settings::ToQColor(s.BDRColor).name());
    const QString boxStyle = QStringLiteral("background: %1;").arg(settings::ToQColor(s.ReadOnlyColor).name());
    const char *captions[] = {"見積金額", "実行金額", "注文金額", "予算残高", "実行粗利益", "利益率", "注文粗利益", "利益率"};
    // Rows with fewer than eight names leave the remaining pointers null by aggregate
    // initialisation; buildFooter draws an empty box there and does not register it.
    struct Row {
        const char *caption;
        const char *fields[8];
    };
    const Row beNebiki = {"[値　　　引]", {"M_BE_NEBIKI"}};
    const Row afNebiki = {"[値　　　引]", {"M_AF_NEBIKI"}};
    const Row kojiKei = {"[工　事　計]",
                         {"M_KOJI_KEI", "Y_KOJI_KEI", "T_KOJI_KEI_KIKAN", "KOJI_KEI_ZAN", "KOJI_KEI_RIEKI",
                          "KOJI_KEI_RIEKI_RITSU", "T_KOJI_KEI_RIEKI", "T_KOJI_KEI_RIEKI_RITSU"}};
    const Row fukuri = {"[法定福利費]", {"M_H_FUKURIHI", "Y_H_FUKURIHI"}};
    const Row gokei = {"[合　　　計]",
                       {"M_KEI", "Y_KEI", "T_KEI_KIKAN", "ZAN", "KEI_RIEKI", "KEI_RIEKI_RITSU", "T_KEI_RIEKI",
                        "T_KEI_RIEKI_RITSU"}};
    const Row tax = {"[消　費　税]", {"M_TAX", "Y_TAX", "T_TAX_KIKAN"}};
    const Row komi = {"[税込み合計]",
                      {"M_KEI_KOMI", "Y_KEI_KOMI", "T_KEI_KOMI_KIKAN", "ZAN_KOMI", "KEI_KOMI_RIEKI",
                       "KEI_KOMI_RIEKI_RITSU", "T_KEI_KOMI_RIEKI", "T_KEI_KOMI_RIEKI_RITSU"}};

    for (const QString &page : {QStringLiteral("NUKI"), QStringLiteral("KOMI")}) {
        const bool nuki = page == u"NUKI";
        auto *w = new QWidget(PC_TOTAL);
        auto *vl = new QVBoxLayout(w);
        vl->setContentsMargins(0, 0, 0, 0);
        vl->setSpacing(0);
        // Makes one block of rows and enters it in FooterBlocks as name, underscore and page, for
        // example "P_H_FUKURIHI_NUKI", the key refreshFooter uses to hide it. The caption row is
        // requested for the first block of a page only, so the price kind label exists once per
        // page.
        auto block = [&](const char *name, std::vector<const Row *> rows, bool captionsRow) {
            auto *b = new QWidget(w);
            b->setObjectName(QString::fromLatin1(name) + u'_' + page);
            auto *g = new QGridLayout(b);
            g->setContentsMargins(0, 0, 0, 0);
            g->setSpacing(1);
            int r = 0;
            if (captionsRow) {
                auto *tk = new QLabel(QStringLiteral("単価："), b);
                tk->setObjectName(QStringLiteral("L_TANKA_KUBUN_") + page);
                g->addWidget(tk, r, 0);
                for (int c = 0; c < 8; ++c) {
                    auto *l = new QLabel(QString::fromUtf8(captions[c]), b);
                    l->setAlignment(Qt::AlignCenter);
                    l->setStyleSheet(titleStyle);
                    g->addWidget(l, r, c + 1);
                }
                ++r;
            }
            for (const Row *row : rows) {
                auto *l = new QLabel(QString::fromUtf8(row->caption), b);
                l->setStyleSheet(titleStyle);
                g->addWidget(l, r, 0);
                for (int c = 0; c < 8; ++c) {
                    auto *e = new QLineEdit(b);
                    e->setReadOnly(true);
                    e->setFocusPolicy(Qt::NoFocus);
                    e->setAlignment(Qt::AlignRight);
                    e->setStyleSheet(boxStyle);
                    if (row->fields[c]) {
                        const QString f = QString::fromLatin1(row->fields[c]);
                        e->setObjectName(page + u'_' + f);
                        // The map key has a colon because the field names contain underscores
                        // themselves: refreshFooter cuts "NUKI:M_KEI" at the colon and gets the
                        // header field M_KEI.
                        FooterBoxes.insert(page + u':' + f, e);
                    }
                    g->addWidget(e, r, c + 1);
                }
                ++r;
            }
            vl->addWidget(b);
            FooterBlocks.insert(b->objectName(), b);
        };
        if (nuki) {
            // The pages differ in their rows and order: the tax-free page starts with the discount
            // before tax and ends with the total including tax, the other starts with the discount
            // after tax and ends with the total without it.
            block("P_BE_NEBIKI", {&beNebiki}, true);
            block("P_H_FUKURIHI", {&kojiKei, &fukuri}, false);
            block("P_AF_NEBIKI", {&gokei, &tax, &afNebiki, &komi}, false);
        } else {
            block("P_BE_NEBIKI", {&afNebiki}, true);
            block("P_H_FUKURIHI", {&kojiKei, &fukuri}, false);
            block("P_AF_NEBIKI", {&komi, &tax, &gokei}, false);
        }
        PC_TOTAL->addTab(w, nuki ? QStringLiteral("税抜き") : QStringLiteral("税込み"));
    }
}

// ---- Cells ----

bool TF_yosan_sub::HasBand(NodeId n) const
{
    // A line has the band when it is a sibling of the focused line or lies below one, the focused
    // line included. The band therefore covers the whole branch under the focused line's parent.
    if (n == NoNode)
        return false;
    const auto &t = model_.VST();
    if (t.Level(n) < FOCUS_LEVEL)
        return false;
    // Climbs to the level just above the focused one and compares that ancestor with the focused
    // line's parent. With the focus at level 1, a line at level 3 climbs to its level 0 ancestor.
    // With the focus at level 0 the climb ends at NoNode, which equals the missing parent, so the
    // whole tree has the band.
    NodeId a = n;
    while (a != NoNode && t.Level(a) > FOCUS_LEVEL - 1)
        a = t.Parent(a);
    const NodeId parent = FOCUS_NODE_PARENT == -2 ? NoNode : FOCUS_NODE_PARENT;
    return a == parent;
}

// The first rule that applies wins: closing lines, then lines with children, then open quantities.
// A rule whose option is off is passed over, and the line can still meet a later one.
QColor TF_yosan_sub::CellBackground(NodeId n, int column) const
{
    const auto &t = model_.VST();
    const TJikkoTreeData &d = t.Data(n);
    if (KEI_KYOTYO_FLG && d.IsClosingLine())
        return KEI_KYOTYO_COLOR;
    if (OYA_KYOTYO_FLG && t.HasChildren(n))
        return OYA_KYOTYO_COLOR;
    // Marks the order columns of a plain line whose ordered quantity differs from the budget.
    // Budget 10 and ordered 4 is marked, as is 10 and 12; 10 and 10 is not. A line with a budget
    // quantity of zero stays unmarked whatever was ordered.
    if (MI_KYOTYO_FLG && column >= 12 && column <= 15 && !d.IsClosingLine() && !t.HasChildren(n) &&
        !d.R_Y_SU.isZero() && d.R_Y_SU != d.R_T_SU)
        return MI_KYOTYO_COLOR;
    return palette().color(QPalette::Base);
}

// Answers the tree model for one cell and one role. It is called for painting and so must stay
// cheap and change nothing. Column numbers are positions in kColumns.
QVariant TF_yosan_sub::cell(NodeId n, int c, int role) const
{
    const auto &t = model_.VST();
    const TJikkoTreeData &d = t.Data(n);
    const Column &col = kColumns[c];
    const bool closingLine = d.IsClosingLine();
    // The amounts stand on the children while a node is expanded.
    const bool hideAmount = t.HasChildren(n) && t.Expanded(n);
    // The number behind a numeric column. Closing lines keep their sums in separate fields, so the
    // amount columns switch to those.
    auto value = [&]() -> std::optional<Money> {
        switch (c) {
        case 2: return d.R_M_SU_M;
        case 3: return d.R_M_SU;
        case 5: return d.R_M_TANKA;
        case 6: return closingLine ? d.R_M_SYOKEI : d.R_M_KEI;
        case 7: return d.R_Y_SU_M;
        case 8: return d.R_Y_SU;
        case 10: return d.R_Y_TANKA;
        case 11: return closingLine ? d.R_Y_SYOKEI : d.R_Y_KEI;
        case 12: return d.R_T_SU;
        case 14: return d.R_T_TANKA;
        case 15: return closingLine ? d.R_T_SYOKEI : d.R_T_KEI;
        case 16:
            if (closingLine)
                return d.R_YOSAN_ZAN_SYOKEI;
            // The balance is left out when a line has neither a budget nor an ordered amount. A
            // line with budget 500 and ordered 500 has a real balance of nothing and shows "0",
            // because Zan is formatted with `zero` set.
            if (!d.R_Y_KEI.isZero() || !d.R_T_KEI.isZero())
                return d.R_YOSAN_ZAN;
            return std::nullopt;
        default: return std::nullopt;
        }
    };
    switch (role) {
    case Qt::DisplayRole: {
        if ((c == 6 || c == 11 || c == 15 || c == 16) && hideAmount)
            return QString();
        switch (col.kind) {
        case Kind::Name:
            // The space is put in only between two existing parts, so a line without a number does
            // not start with a blank.
            if (d.R_KOMOKU_NO.isEmpty() || d.R_KOMOKU_NAME.isEmpty())
                return d.R_KOMOKU_NO + d.R_KOMOKU_NAME;
            return d.R_KOMOKU_NO + u' ' + d.R_KOMOKU_NAME;
        case Kind::Text: return d.R_SHIYO;
        // value() is dereferenced unchecked here and in the next two cases. That holds because the
        // quantity, unit price and amount columns of kColumns each have a case in value(); a new
        // column of these kinds needs one as well.
        case Kind::Su: return number(*value(), 4, false);
        case Kind::Tanka: return number(*value(), 2, false);
        case Kind::Kei: return number(*value(), 0, false);
        case Kind::Zan: {
            const auto v = value();
            return v ? number(*v, 0, true) : QString();
        }
        case Kind::Tani: return c == 13 ? d.R_T_TANI : d.R_TANI;
        default: break;
        }
        // Columns whose kind has no format of its own: the text comes straight from the field
        // belonging to the position.
        switch (c) {
        case 17: return d.R_HATTYUSAKI_NAME;
        case 18: return d.R_TYUMON_HATTYUSAKI_NAME;
        case 19: return d.R_HAKKO_DATE;
        case 20: return d.R_T_NO;
        case 21: return d.R_T_JYOKYO_FLG;
        case 22: return d.R_T_BIKOU;
        case 23: return d.R_TEKIYO;
        case 24: return d.R_MEMO;
        case 25: return d.R_TAX_FLG;
        case 26: return d.R_T_TAX_FLG;
        case 27: return d.R_SYUKEI_NAME;
        }
        return {};
    }
    case Qt::TextAlignmentRole: return QVariant::fromValue(col.align | Qt::AlignVCenter);
    case Qt::FontRole:
        if (col.kind == Kind::Name || col.kind == Kind::Text || col.kind == Kind::Memo)
            return QFont(QStringLiteral("ＭＳ ゴシック"));
        return {};
    case Qt::ForegroundRole: {
        const QColor text = palette().color(QPalette::Text);
        switch (col.kind) {
        case Kind::Name:
        case Kind::Text:
        case Kind::Tani: return d.R_KUBUN_FLG.isEmpty() ? text : QColor(Qt::blue);
        case Kind::Su:
        case Kind::Tanka: {
            const auto v = value();
            return v && v->isNegative() ? QColor(Qt::red) : text;
        }
        // Amounts are blue by default, red when negative. hideAmount is checked so that a blank
        // cell of an expanded parent does not count as a negative one.
        case Kind::Kei:
        case Kind::Zan: {
            const auto v = value();
            return v && v->isNegative() && !hideAmount ? QColor(Qt::red) : QColor(Qt::blue);
        }
        // The text colour comes from the lookup table of order states or categories, by the value
        // shown. Without the lookup module, with a closed table, an empty value or an unknown
        // entry, the normal text colour is used.
        case Kind::Status:
        case Kind::Category: {
            ds::ClientDataSet *list = DM_db_lookup ? (col.kind == Kind::Status ? DM_db_lookup->CDS_T_JYOKYO_FLG
                                                                               : DM_db_lookup->CDS_T_SYUKEI_NAME)
                                                   : nullptr;
            const QString v = col.kind == Kind::Status ? d.R_T_JYOKYO_FLG : d.R_SYUKEI_NAME;
            if (list && list->Active() && !v.isEmpty()) {
                const QVariant fc = list->Lookup(col.kind == Kind::Status ? QStringLiteral("JYOKYO_FLG")
                                                                           : QStringLiteral("SYUKEI_NAME"),
                                                 v, QStringLiteral("FONT_COLOR"));
                if (!fc.isNull())
                    return settings::ToQColor(fc.toInt());
            }
            return text;
        }
        default: return text;
        }
    }
    case Qt::BackgroundRole: return CellBackground(n, c);
    }
    return {};
}

// ---- Loading ----

QString TF_yosan_sub::SummaryDateText() const { return E_DATE->text(); }

// The focus is kept in the budget model, not read from the view, so it can also be asked for while
// the view is being reset.
tree::NodeId TF_yosan_sub::Focused() const { return model_.VST().FocusedNode; }

// Loads or reloads the tree for the date in the box and puts the focus back. Returns false without
// a connection or when loading throws, and then neither the footer nor loadedDate_ is touched.
bool TF_yosan_sub::A_DATA_OPEN()
{
    if (!dm_.DB_CONNECT_CHK())
        return false;
    // Remembers the line by its M_SUB_ID, as node ids belong to the tree that is about to be
    // rebuilt. If that line is gone after the load, or nothing was focused, the first line is
    // focused instead.
    const QString remembered = Focused() != NoNode ? model_.VST().Data(Focused()).R_M_SUB_ID : QStringLiteral("***");
    const QDate date = QDate::fromString(MainHelpers::GetDateStr(E_DATE->text()), u"yyyy/MM/dd");
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        VSTModel->Reset();  // the view lets go of the nodes before the rebuild
        model_.Load(OPEN_M_ID, date, TREE_EXPAND);
    } catch (const std::exception &e) {
        // The wait cursor is taken back before the message box, or the user would have to answer
        // it under an hourglass. The view is built again from whatever the model holds, since it
        // was reset before the load.
        QApplication::restoreOverrideCursor();
        showTree();
        MessageBox::error(QString::fromUtf8(e.what()), this);
        return false;
    }
    // Set only after a successful load: dateLeft writes this date back into the box when an entry
    // is refused.
    loadedDate_ = date;
    showTree();
    if (!LocateNode(remembered)) {
        const NodeId first = model_.VST().First();
        if (first != NoNode)
            FocusNode(first);
    }
    refreshFooter();
    if (COMMANDS)
        COMMANDS->AfterLoad();
    QApplication::restoreOverrideCursor();
    return true;
}

// A model reset makes the view forget which branches were open. The expansion flags of the nodes
// survive it, so they are applied again in tree order, parents before their children.
void TF_yosan_sub::showTree()
{
    VSTModel->Reset();
    const auto &t = model_.VST();
    for (NodeId n = t.First(); n != NoNode; n = t.Next(n))
        if (t.HasChildren(n) && t.Expanded(n))
            VST_->setExpanded(VSTModel->IndexOf(n), true);
}

// Returns true when the estimate is locked, meaning the caller should stop. `dlg` decides whether
// the user is told; pass false for a silent test such as enabling a command.
bool TF_yosan_sub::LockCheck(bool dlg)
{
    if (!model_.Locked())
        return false;
    if (dlg)
        MessageBox::warning(QStringLiteral("この見積書はロックされています。"), this);
    return true;
}

// Searches in tree order and focuses the first match. When it returns false the focus has not
// moved.
bool TF_yosan_sub::LocateNode(const QString &TMP_M_SUB_ID)
{
    const auto &t = model_.VST();
    for (NodeId n = t.First(); n != NoNode; n = t.Next(n))
        if (t.Data(n).R_M_SUB_ID == TMP_M_SUB_ID) {
            FocusNode(n);
            return true;
        }
    return false;
}

void TF_yosan_sub::FocusNode(NodeId n)
{
    const QModelIndex i = VSTModel->IndexOf(n);
    if (!i.isValid())
        return;
    // The ancestors are opened first, so that the line is visible when it becomes current and can
    // be scrolled to.
    for (QModelIndex p = i.parent(); p.isValid(); p = p.parent())
        VST_->setExpanded(p, true);
    VST_->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    VST_->scrollTo(i);
    // setCurrentIndex emits nothing when the view already stands on this index, as may happen
    // while the model's own focus differs. The direct call then brings the model, the commands and
    // the labels in line.
    if (Focused() != n)
        VSTFocusChanged(n);
}

void TF_yosan_sub::refreshFooter()
{
    ds::ClientDataSet &h = model_.Header();
    // Without a header record the boxes keep their last texts; they are not emptied.
    if (!h.Active() || h.IsEmpty())
        return;
    const TMainSettings &s = settings::Current();
    for (auto it = FooterBoxes.begin(); it != FooterBoxes.end(); ++it) {
        const QString f = it.key().section(u':', 1);
        ds::Field *field = h.FindField(f);
        if (!field)
            continue;
        // Fields ending in _RITSU are rates: two decimals, coloured against the target rate. With
        // a target of 20, 19.99 gets the "down" colour and 20.00 the "up" colour. This test must
        // come before the one for RIEKI, since names such as KEI_RIEKI_RITSU contain both.
        const bool rate = f.endsWith(QLatin1String("_RITSU"));
        const Money v = field->IsNull() ? Money{} : field->AsMoney();
        // A null field shows an empty box, while a stored zero shows "0".
        it.value()->setText(field->IsNull() ? QString() : number(v, rate ? 2 : 0, true));
        QColor c = palette().color(QPalette::Text);
        if (rate)
            c = settings::ToQColor(v < Money::fromInt(s.MOKUHYO_RIEKI_RITSU) ? s.RiekiDownColor : s.RiekiUpColor);
        else if (f.contains(QLatin1String("ZAN")) || f.contains(QLatin1String("RIEKI")))
            c = v.isNegative() ? QColor(Qt::red) : c;
        QPalette p = it.value()->palette();
        p.setColor(QPalette::Text, c);
        it.value()->setPalette(p);
    }
    // The welfare blocks, the page of the estimate's price kind.
    const bool fukuri = !h.FieldByName(QStringLiteral("H_FUKURIHI_CALC_FLG")).AsString().isEmpty();
    for (const QString &page : {QStringLiteral("NUKI"), QStringLiteral("KOMI")}) {
        FooterBlocks.value(QStringLiteral("P_H_FUKURIHI_") + page)->setVisible(fukuri);
        if (auto *l = findChild<QLabel *>(QStringLiteral("L_TANKA_KUBUN_") + page))
            l->setText(QStringLiteral("単価：") + h.FieldByName(QStringLiteral("TANKA_KUBUN")).AsString());
    }
    // Page 1 is the one with tax, as buildFooter adds it second. Every price kind other than 税込
    // selects the page without tax.
    PC_TOTAL->setCurrentIndex(h.FieldByName(QStringLiteral("TANKA_KUBUN")).AsString() == u"税込" ? 1 : 0);
}

// ---- Focus and history ----

int TF_yosan_sub::absoluteIndex(NodeId n) const
{
    // The history stores these positions instead of node ids. They are counted over the tree order
    // and do not depend on which branches are open. Returns -1 for a node that is not in the tree.
    const auto &t = model_.VST();
    int i = 0;
    for (NodeId m = t.First(); m != NoNode; m = t.Next(m), ++i)
        if (m == n)
            return i;
    return -1;
}

// The inverse of absoluteIndex, again by walking the tree. A position past the end, possible when
// the tree has become shorter since it was recorded, gives NoNode, which moveTo ignores.
tree::NodeId TF_yosan_sub::nodeAtAbsoluteIndex(int index) const
{
    const auto &t = model_.VST();
    int i = 0;
    for (NodeId m = t.First(); m != NoNode; m = t.Next(m), ++i)
        if (i == index)
            return m;
    return NoNode;
}

// The one place that reacts to a new focused line: it stores the focus, extends the history,
// updates the commands and writes the labels. A_BACKExecute and A_FORWARDExecute rely on it
// running inside their moveTo call.
void TF_yosan_sub::VSTFocusChanged(NodeId n)
{
    auto &t = model_.VST();
    t.FocusedNode = n;
    if (n == NoNode)
        return;
    if (NODE_LIST_ADD_FLG) {
        while (SL_NODE_LIST.size() > NODE_LIST_INDEX + 1)
            SL_NODE_LIST.removeLast();
        const QString abs = QString::number(absoluteIndex(n));
        if (SL_NODE_LIST.isEmpty() || SL_NODE_LIST.last() != abs) {
            SL_NODE_LIST << abs;
            NODE_LIST_INDEX = static_cast<int>(SL_NODE_LIST.size()) - 1;
        }
    }
    // Lines under the same parent have the same level, so the band changes only with the parent.
    // The repaint is delayed by the timer, to spare it during quick moves.
    if (t.Parent(n) != FOCUS_NODE_PARENT) {
        FOCUS_NODE_PARENT = t.Parent(n);
        FOCUS_LEVEL = t.Level(n);
        T_REPAINT->start();
    }
    Action(QStringLiteral("A_BACK"))->setEnabled(SL_NODE_LIST.size() >= 2);
    // Correct for an ordinary move, which has nothing ahead of it. The back and forward commands
    // set both actions again after their move.
    Action(QStringLiteral("A_FORWARD"))->setEnabled(false);
    Action(QStringLiteral("A_VST_UP"))->setEnabled(t.Level(n) > 0);
    Action(QStringLiteral("A_VST_DOWN"))->setEnabled(t.HasChildren(n));
    Action(QStringLiteral("A_UCHIWAKE_PRIOR"))->setEnabled(t.Level(n) > 0);
    Action(QStringLiteral("A_UCHIWAKE_NEXT"))->setEnabled(t.Level(n) > 0);
    if (COMMANDS)
        COMMANDS->FocusChanged();

    int pos = 1, count = 0;
    // Counts the siblings and notes the count reached at this line: the second of five children
    // shows "2 / 5". The level in the other panel is shown from 1, while the tree counts from 0.
    for (NodeId s = t.FirstChild(t.Parent(n)); s != NoNode; s = t.NextSibling(s)) {
        ++count;
        if (s == n)
            pos = count;
    }
    const QLocale loc(QLocale::Japanese);
    SB_PANEL[1]->setText(QStringLiteral("階層レベル:  ") + loc.toString(t.Level(n) + 1));
    SB_PANEL[2]->setText(QStringLiteral("行:  ") + loc.toString(pos) + QStringLiteral(" / ") + loc.toString(count));
    L_KOMOKU_NAME->setText(KomokuLabelWrite(n));
    VST_->viewport()->update();
}

QString TF_yosan_sub::StatusText(int panel) const
{
    // Panels are numbered 1 to 4 here; another number gives an empty text.
    return panel >= 1 && panel <= 4 ? SB_PANEL[panel - 1]->text() : QString();
}

void TF_yosan_sub::moveTo(NodeId n, bool)
{
    if (n != NoNode)
        FocusNode(n);
}

void TF_yosan_sub::A_BACKExecute()
{
    if (SL_NODE_LIST.size() <= 1 || NODE_LIST_INDEX <= 0)
        return;
    // With the flag down VSTFocusChanged leaves the list alone. Otherwise it would cut off the
    // entries ahead, and there would be no way forward again.
    NODE_LIST_ADD_FLG = false;
    --NODE_LIST_INDEX;
    moveTo(nodeAtAbsoluteIndex(SL_NODE_LIST.at(NODE_LIST_INDEX).toInt()));
    // Has to follow moveTo, because VSTFocusChanged sets both actions as for an ordinary move:
    // back by the list size alone, forward always off.
    Action(QStringLiteral("A_BACK"))->setEnabled(NODE_LIST_INDEX > 0);
    Action(QStringLiteral("A_FORWARD"))->setEnabled(true);
    NODE_LIST_ADD_FLG = true;
}

void TF_yosan_sub::A_FORWARDExecute()
{
    if (NODE_LIST_INDEX >= SL_NODE_LIST.size() - 1)
        return;
    NODE_LIST_ADD_FLG = false;
    ++NODE_LIST_INDEX;
    moveTo(nodeAtAbsoluteIndex(SL_NODE_LIST.at(NODE_LIST_INDEX).toInt()));
    // Set after moveTo for the same reason as in A_BACKExecute: the focus change has just disabled
    // this action.
    Action(QStringLiteral("A_FORWARD"))->setEnabled(NODE_LIST_INDEX < SL_NODE_LIST.size() - 1);
    Action(QStringLiteral("A_BACK"))->setEnabled(true);
    NODE_LIST_ADD_FLG = true;
}

void TF_yosan_sub::A_VST_UPExecute()
{
    const NodeId n = Focused();
    if (n != NoNode && model_.VST().Level(n) > 0)
        moveTo(model_.VST().Parent(n));
}

void TF_yosan_sub::A_VST_DOWNExecute()
{
    const NodeId n = Focused();
    if (n != NoNode && model_.VST().HasChildren(n))
        moveTo(model_.VST().FirstChild(n));
}

void TF_yosan_sub::uchiwake(bool next)
{
    const auto &t = model_.VST();
    const NodeId n = Focused();
    if (n == NoNode || t.Level(n) == 0)
        return;
    // Walks the siblings of the focused line's parent and takes the first one that has children.
    // With sections A, B (empty) and C, "next" from a line in A goes to the first line of C.
    // Sections under another parent are not searched, and without a match the focus stays.
    for (NodeId s = t.Parent(n); s != NoNode;) {
        s = next ? t.NextSibling(s) : t.PrevSibling(s);
        if (s != NoNode && t.HasChildren(s)) {
            moveTo(t.FirstChild(s));
            return;
        }
    }
}

// Moves to the nearest line without children that has no order yet, in tree order across all
// levels and into closed branches. It stops at either end without wrapping round, leaving the
// focus where it was.
void TF_yosan_sub::notTyumon(bool next)
{
    const auto &t = model_.VST();
    NodeId n = Focused();
    if (n == NoNode)
        return;
    // Backwards in tree order: the previous sibling's last descendant, or the parent.
    auto prior = [&t](NodeId m) {
        // For a line whose previous sibling has children b1 and b2, where b2 has a child x, the
        // step back leads to x. A first child steps back to its parent, and the first top-level
        // line ends the search.
        NodeId p = t.PrevSibling(m);
        if (p == NoNode)
            return t.Parent(m);
        while (t.HasChildren(p))
            p = t.LastChild(p);
        return p;
    };
    for (n = next ? t.Next(n) : prior(n); n != NoNode; n = next ? t.Next(n) : prior(n))
        if (!t.HasChildren(n) && t.Data(n).R_T_ID.isEmpty()) {
            moveTo(n);
            return;
        }
}

// ---- View ----

void TF_yosan_sub::A_M_VISIBLEExecute()
{
    // The check mark has already changed when a user chose the command.
    QAction *a = Action(QStringLiteral("A_M_VISIBLE"));
    // Showing the columns gives them their fixed widths again, so widths the user had dragged here
    // are lost after hiding and showing.
    for (int c = 2; c <= 6; ++c) {
        VST_->header()->resizeSection(c, a->isChecked() ? kEstimateWidths[c - 2] : 0);
        VST_->setColumnHidden(c, !a->isChecked());
    }
}

void TF_yosan_sub::A_TOTAL_VISIBLEExecute()
{
    QAction *a = Action(QStringLiteral("A_TOTAL_VISIBLE"));
    P_FOOTER->setVisible(a->isChecked());
}

QTreeView *TF_yosan_sub::TreeView() const { return VST_; }

// Applies the stored options to the tree. Called while the window is built and again by the
// options dialog after it has stored its values. The expand-on-open option is not read here: the
// constructor and the dialog set it directly.
void TF_yosan_sub::ReadViewOptions()
{
    const TMainSettings &s = settings::Current();
    os::Registry reg;
    const bool opened = reg.OpenKey(key(), false);
    // Grid lines are drawn by the style sheet; the tree lines by the tree.
    const bool vLine = flagOn(reg, opened, "V_Line", true);
    const bool hLine = flagOn(reg, opened, "H_Line", true);
    VST_->setProperty("V_Line", vLine);
    VST_->setProperty("H_Line", hLine);
    // Drawn unless "False", as the options show their box ticked: a first
    // opening shows what the options say.
    VST_->SetTreeLines(flagOn(reg, opened, "T_Line", true));
    VST_->setRootIsDecorated(true);
    VST_->setStyleSheet(QStringLiteral("QTreeView::item { height: 20px; %1 %2 }")
                            .arg(hLine ? QStringLiteral("border-bottom: 1px solid gray;") : QString(),
                                 vLine ? QStringLiteral("border-right: 1px solid gray;") : QString()));
    // Three highlights are on unless switched off, the one for open orders is off unless switched
    // on. These defaults and the colours below must match the check boxes and DefaultColor of the
    // options dialog, or the dialog would show something other than what the tree does.
    KAISO_KYOTYO_FLG = flagOn(reg, opened, "K_kyotyo", true);
    OYA_KYOTYO_FLG = flagOn(reg, opened, "P_kyotyo", true);
    KEI_KYOTYO_FLG = flagOn(reg, opened, "S_kyotyo", true);
    MI_KYOTYO_FLG = flagOn(reg, opened, "M_kyotyo", false);
    KAISO_KYOTYO_COLOR = colorOf(reg, opened, "K_kyotyo_color", settings::ToQColor(0xFF8000));
    OYA_KYOTYO_COLOR = colorOf(reg, opened, "P_kyotyo_color", settings::ToQColor(s.InsRecColor));
    KEI_KYOTYO_COLOR = colorOf(reg, opened, "S_kyotyo_color", settings::ToQColor(s.RecSumColor));
    MI_KYOTYO_COLOR = colorOf(reg, opened, "M_kyotyo_color", settings::ToQColor(s.SuColor));
    VST_->viewport()->update();
}

void TF_yosan_sub::A_VIEW_OPTIONExecute()
{
    TF_yosan_view_option dlg(*this);
    dlg.exec();
    if (dlg.OK_FLG)
        VST_->viewport()->update();
}

void TF_yosan_sub::A_SYUKEI_DATEExecute()
{
    TF_calendar cal(this);
    cal.setWindowTitle(QStringLiteral("集計日"));
    // The calendar opens on the date in the box, or on today when that text is not a date.
    const QDate d = QDate::fromString(MainHelpers::GetDateStr(E_DATE->text()), u"yyyy/MM/dd");
    cal.CAL_DATE = d.isValid() ? d : QDate::currentDate();
    cal.exec();
    VST_->viewport()->update();
    if (cal.OK_FLG) {
        E_DATE->setText(cal.CAL_DATE.toString(u"yyyy/MM/dd"));
        // setText does not emit textEdited, so the change has to be flagged here, or dateLeft
        // would return without loading.
        DATE_CHANGE_FLG = true;
        // Either way dateLeft runs once. With the focus in the box, moving it to the tree sends
        // the FocusOut that eventFilter passes on; without it no such event comes, so the method
        // is called directly.
        if (E_DATE->hasFocus())
            VST_->setFocus();  // leaving the box reloads
        else
            dateLeft();
    }
}

void TF_yosan_sub::dateLeft()
{
    // Leaving the box without a change must not reload the tree.
    if (!DATE_CHANGE_FLG)
        return;
    const QString text = MainHelpers::GetDateStr(E_DATE->text());
    const QDate d = QDate::fromString(text, u"yyyy/MM/dd");
    if (!d.isValid()) {
        // Refused: the last load stays, and so does its date.
        DATE_CHANGE_FLG = false;
        // The flag is already down at this point, so a further focus change caused by the message
        // box does not bring the warning a second time.
        MessageBox::warning(DateErrorText, this);
        E_DATE->setText(loadedDate_.isValid() ? loadedDate_.toString(u"yyyy/MM/dd") : QString());
        return;
    }
    E_DATE->setText(text);
    A_DATA_OPEN();
    DATE_CHANGE_FLG = false;
}

// ---- Events ----

bool TF_yosan_sub::eventFilter(QObject *o, QEvent *e)
{
    if (o == E_DATE) {
        // Only observed, not consumed: the box still gets its FocusOut through the base class.
        if (e->type() == QEvent::FocusOut)
            dateLeft();
    } else if (o == VST_ && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        // Enter on the tree opens the line's order, Shift+Enter its estimate. The key is consumed
        // even when the command is disabled; it would otherwise go on to the tree and from there
        // possibly to keyPressEvent, which moves the focus.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            const char *name = k->modifiers() & Qt::ShiftModifier ? "A_MITSUMORI_SUB" : "A_LOAD";
            if (QAction *a = Action(QString::fromLatin1(name)); a && a->isEnabled())
                a->trigger();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TF_yosan_sub::keyPressEvent(QKeyEvent *e)
{
    // Enter steps to the next control, as in a form, in place of QDialog's pressing of a default
    // button.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier) {
        focusNextChild();
        return;
    }
    // Swallowed on purpose: QDialog would reject the dialog on Escape and the view would close.
    if (e->key() == Qt::Key_Escape)
        return;
    QDialog::keyPressEvent(e);
}

void TF_yosan_sub::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    for (QAction *a : actions_)
        a->setToolTip(settings::Current().Show_Hint == kTrue ? a->statusTip() : QString());
    // The first show loads the estimate and sets the title. A later show, for instance after the
    // window was hidden, reloads so that the amounts are current, provided a line is focused.
    if (OPEN_FLG) {
        OPEN_FLG = false;
        A_DATA_OPEN();
        const QString name = model_.Header().Active() && !model_.Header().IsEmpty()
                                 ? model_.Header().FieldByName(QStringLiteral("KOJI_NAME")).AsString()
                                 : QString();
        setWindowTitle(name.isEmpty() ? QStringLiteral("実行予算書")
                                      : QStringLiteral("実行予算書 - [") + name + QStringLiteral("]"));
        VST_->setFocus();
        // History recording is switched on after the first load. The direct call then enters the
        // starting line as the first entry, so that "back" can return to it.
        NODE_LIST_ADD_FLG = true;
        VSTFocusChanged(Focused());
    } else if (Focused() != NoNode) {
        A_DATA_OPEN();
    }
}

void TF_yosan_sub::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    // The view is modal, so minimising it alone would leave a main window that cannot be used; the
    // main window is minimised along with it.
    if (e->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized) && F_main)
        F_main->showMinimized();
}

void TF_yosan_sub::closeEvent(QCloseEvent *e)
{
    // The column layout is saved only when the user's settings ask for it and the folder is
    // available. The window size and the visible parts are stored separately, by the destructor.
    if (settings::Current().GridSave == kTrue && MainHelpers::EnsureGridFolder())
        MainHelpers::VST_GRID_SAVE(MainHelpers::GridLayoutFile(FormName), VST_);
    e->accept();
    QDialog::closeEvent(e);
}

void TF_yosan_sub::writeSettings()
{
    os::Registry reg;
    if (!reg.OpenKey(key(), true))
        return;
    // For a maximised window normalGeometry holds the size it returns to, which is the one worth
    // storing. geometry() steps in when Qt has no valid normal one.
    const QRect b = normalGeometry().isValid() ? normalGeometry() : geometry();
    reg.WriteBounds(b.top(), b.left(), b.width(), b.height());
    reg.WriteString(QStringLiteral("M_data"), Action(QStringLiteral("A_M_VISIBLE"))->isChecked() ? kTrue : kFalse);
    reg.WriteString(QStringLiteral("Total"), Action(QStringLiteral("A_TOTAL_VISIBLE"))->isChecked() ? kTrue : kFalse);
    // The options dialog writes this value too, but it also sets TREE_EXPAND in the view, so this
    // later write repeats the choice and does not undo it.
    reg.WriteString(QStringLiteral("Tree_Expand"), TREE_EXPAND ? kTrue : kFalse);
    reg.CloseKey();
    reg.Flush();
}

// ============================================================ view options

QColor TF_yosan_view_option::DefaultColor(int which)
{
    // The index follows the rows of the dialog: selected level, parent lines, closing lines, and
    // for any other number the open orders.
    const TMainSettings &s = settings::Current();
    switch (which) {
    case 0: return settings::ToQColor(0xFF8000);
    case 1: return settings::ToQColor(s.InsRecColor);
    case 2: return settings::ToQColor(s.RecSumColor);
    default: return settings::ToQColor(s.SuColor);
    }
}

QColor TF_yosan_view_option::PanelColor(const QPushButton *panel) { return panel->property("color").value<QColor>(); }

// The colour is kept as a property of the button, because it cannot be read back reliably from a
// style sheet. Change it through this method only, so that the stored and the painted colour stay
// equal.
void TF_yosan_view_option::SetPanelColor(QPushButton *panel, const QColor &c)
{
    panel->setProperty("color", c);
    panel->setStyleSheet(QStringLiteral("background: %1; border: 1px solid gray;").arg(c.name()));
}

TF_yosan_view_option::TF_yosan_view_option(TF_yosan_sub &view) : QDialog(&view), view_(view)
{
    setObjectName(QStringLiteral("F_yosan_view_option"));
    setWindowTitle(QStringLiteral("表示オプション"));
    setModal(true);
    resize(347, 340);
    auto *vl = new QVBoxLayout(this);

    os::Registry reg;
    // The boxes show the stored values, not the view's members. Without a stored key they show the
    // same defaults the view uses.
    const bool opened = reg.OpenKey(key(), false);
    auto box = [&](QWidget *parent, const char *caption, const char *name, bool unlessFalse) {
        auto *c = new QCheckBox(QString::fromUtf8(caption), parent);
        c->setChecked(flagOn(reg, opened, name, unlessFalse));
        return c;
    };
    auto *lines = new QGroupBox(QStringLiteral(" 罫線 "), this);
    auto *ll = new QHBoxLayout(lines);
    CB_V_LINE = box(lines, "縦(&V)", "V_Line", true);
    CB_H_LINE = box(lines, "横(&H)", "H_Line", true);
    CB_T_LINE = box(lines, "ツリー(&T)", "T_Line", true);
    ll->addWidget(CB_V_LINE);
    ll->addWidget(CB_H_LINE);
    ll->addWidget(CB_T_LINE);
    vl->addWidget(lines);

    auto *colors = new QGroupBox(QStringLiteral(" 色 "), this);
    auto *gl = new QGridLayout(colors);
    const char *captions[] = {"選択階層(&S)", "親階層(&P)", "小計・合計(&F)", "未発注項目(&N)"};
    const char *flags[] = {"K_kyotyo", "P_kyotyo", "S_kyotyo", "M_kyotyo"};
    const char *colorNames[] = {"K_kyotyo_color", "P_kyotyo_color", "S_kyotyo_color", "M_kyotyo_color"};
    // The arrays here run in parallel: row i takes its caption, flag name, colour name, check box
    // and button from the same position. The first three rows are on by default and the fourth is
    // off, hence `i < 3`.
    QCheckBox **checks[] = {&CB_K, &CB_P, &CB_S, &CB_M};
    QPushButton **panels[] = {&P_K_COLOR, &P_P_COLOR, &P_S_COLOR, &P_M_COLOR};
    for (int i = 0; i < 4; ++i) {
        *checks[i] = box(colors, captions[i], flags[i], i < 3);
        auto *p = new QPushButton(colors);
        p->setCursor(Qt::PointingHandCursor);
        p->setFixedSize(60, 20);
        SetPanelColor(p, colorOf(reg, opened, colorNames[i], DefaultColor(i)));
        connect(p, &QPushButton::clicked, this, [this, p] {
            const QColor c = QColorDialog::getColor(PanelColor(p), this);
            // A cancelled colour dialog returns an invalid colour; the button then keeps the one
            // it had.
            if (c.isValid())
                SetPanelColor(p, c);
        });
        *panels[i] = p;
        gl->addWidget(*checks[i], i, 0);
        gl->addWidget(p, i, 1);
    }
    B_INIT = new QPushButton(QStringLiteral("色の初期化(&I)"), colors);
    B_INIT->setToolTip(QStringLiteral("設定した色を初期化します。"));
    // Resets the buttons only. Nothing is stored until OK, so Cancel still brings the earlier
    // colours back, and the check boxes are not changed.
    connect(B_INIT, &QPushButton::clicked, this, [this] {
        QPushButton *ps[] = {P_K_COLOR, P_P_COLOR, P_S_COLOR, P_M_COLOR};
        for (int i = 0; i < 4; ++i)
            SetPanelColor(ps[i], DefaultColor(i));
    });
    gl->addWidget(B_INIT, 4, 0, 1, 2);
    vl->addWidget(colors);

    auto *tree = new QGroupBox(QStringLiteral(" ツリー "), this);
    auto *tl = new QVBoxLayout(tree);
    CB_EXPAND = new QCheckBox(QStringLiteral("画面表示時にすべて展開する(&E)"), tree);
    CB_EXPAND->setChecked(view.TREE_EXPAND);
    tl->addWidget(CB_EXPAND);
    vl->addWidget(tree);

    auto *bl = new QHBoxLayout;
    bl->addStretch();
    B_OK = new QPushButton(QStringLiteral("OK"), this);
    B_CANCEL = new QPushButton(QStringLiteral("キャンセル"), this);
    bl->addWidget(B_OK);
    bl->addWidget(B_CANCEL);
    vl->addLayout(bl);
    connect(B_OK, &QPushButton::clicked, this, [this] { ok(); });
    connect(B_CANCEL, &QPushButton::clicked, this, [this] {
        OK_FLG = false;
        reject();
    });
}

// Stores the choices first and then lets the view read them back, so the registry is the only path
// by which lines, flags and colours reach it. If the key cannot be opened for writing, the view
// keeps the options stored before.
void TF_yosan_view_option::ok()
{
    os::Registry reg;
    if (reg.OpenKey(key(), true)) {
        auto b = [](const QCheckBox *c) { return c->isChecked() ? kTrue : kFalse; };
        reg.WriteString(QStringLiteral("V_Line"), b(CB_V_LINE));
        reg.WriteString(QStringLiteral("H_Line"), b(CB_H_LINE));
        reg.WriteString(QStringLiteral("T_Line"), b(CB_T_LINE));
        reg.WriteString(QStringLiteral("K_kyotyo"), b(CB_K));
        reg.WriteString(QStringLiteral("P_kyotyo"), b(CB_P));
        reg.WriteString(QStringLiteral("S_kyotyo"), b(CB_S));
        reg.WriteString(QStringLiteral("M_kyotyo"), b(CB_M));
        reg.WriteString(QStringLiteral("Tree_Expand"), b(CB_EXPAND));
        reg.WriteInteger(QStringLiteral("K_kyotyo_color"), settings::FromQColor(PanelColor(P_K_COLOR)));
        reg.WriteInteger(QStringLiteral("P_kyotyo_color"), settings::FromQColor(PanelColor(P_P_COLOR)));
        reg.WriteInteger(QStringLiteral("S_kyotyo_color"), settings::FromQColor(PanelColor(P_S_COLOR)));
        reg.WriteInteger(QStringLiteral("M_kyotyo_color"), settings::FromQColor(PanelColor(P_M_COLOR)));
        reg.CloseKey();
        reg.Flush();
    }
    view_.ReadViewOptions();
    // Passed on directly because ReadViewOptions does not read it. It takes effect at the next
    // load; the tree on screen is not expanded now.
    view_.TREE_EXPAND = CB_EXPAND->isChecked();
    OK_FLG = true;
    accept();
}

// ================================================================ openers

void yosan::RegisterBudgetView()
{
    // Puts the view behind the estimate list's budget opener, so that the list needs no knowledge
    // of this class. It must run before the list uses that opener.
    lists::EstimateOpeners().budget = [](QWidget *owner, const QString &mId) { TF_yosan_sub::Open(owner, mId); };
}
