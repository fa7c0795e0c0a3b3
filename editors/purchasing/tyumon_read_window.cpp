/*
 * Lets the user tick budget lines of one estimate and hands them to an open order. The dialog
 * keeps no line data of its own: the tree view draws from the model's check tree through cell(),
 * and whatever alters a check ends in changed(), which refreshes the count and repaints. Data is
 * read on the first show, so OPEN_M_ID and OPEN_HATTYUSAKI_ID must be set before that. The caller
 * tests OK_FLG once the dialog has closed and passes the checked lines to the document's
 * ReadLines, answering its questions about lines already in the order.
 */
#include "editors/purchasing/tyumon_read_window.h"

#include "app/common/main_helpers.h"
#include "app/grid/multi_title_grid.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_m.h"
#include "editors/purchasing/f_tyumon_sub.h"
#include "editors/window/command_table.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/prompt/message_box.h"
#include "platform/tree/tree_model.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

const QString TF_tyumon_read::FormName = QStringLiteral("F_tyumon_read");

namespace {

using tree::NodeId;
using tree::NoNode;

struct Col {
    const char *header;
    int width;
    Qt::Alignment align;
};
// The position in this table is the column number that cell() switches on, so a column moved here
// must be moved there too. Widths are the defaults until a saved grid layout is loaded.
const Col kColumns[] = {{"項目", 250, Qt::AlignLeft},          {"規格・摘要", 150, Qt::AlignLeft},
                        {"実行\r\n数量", 40, Qt::AlignRight},  {"展開\r\n数量", 40, Qt::AlignRight},
                        {"単位", 45, Qt::AlignHCenter},        {"実行単価", 60, Qt::AlignRight},
                        {"実行金額", 65, Qt::AlignRight},      {"備考", 100, Qt::AlignLeft},
                        {"予定発注先", 100, Qt::AlignLeft},    {"発注先", 100, Qt::AlignLeft},
                        {"非\r\n税", 20, Qt::AlignHCenter}};
// Must equal the number of entries in kColumns, since the header, the widths and the alignment
// index the table by it.
constexpr int kColumnCount = 11;

// Zero gives an empty text so that unused cells stay blank. Otherwise the value is rounded half to
// even, grouped in thousands and stripped of trailing zeros: 1234.5 with 4 decimals becomes
// "1,234.5000", then "1,234.5".
QString number(Money v, int decimals)
{
    if (v.isZero())
        return {};
    QString s = QLocale(QLocale::English).toString(v.rounded(Money::Rounding::HalfEven, decimals).toDouble(), 'f', decimals);
    // Without decimals nothing may be stripped, or 1,200 would turn into 1,2.
    if (decimals > 0) {
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    return s;
}

const window::ActionSet &Specs()
{
    static const window::ActionSet specs = {
        {"A_ALL_ON", "未発注をすべて選択(&A)", "", ""},
        {"A_ALL_OFF", "すべて非選択", "", ""},
        {"A_FULLEXPAND", "ツリーをすべて展開", "", ""},
        {"A_FULLCOLLAPSE", "ツリーを折りたたむ", "", ""},
    };
    return specs;
}

const window::CommandTable &Places()
{
    static const window::CommandTable table = {
        {"popup:PM_VST", "A_ALL_ON"},
        {"popup:PM_VST", "A_ALL_OFF"},
        {"popup:PM_VST", "-"},
        {"popup:PM_VST", "A_FULLEXPAND"},
        {"popup:PM_VST", "A_FULLCOLLAPSE"},
    };
    return table;
}

}  // namespace

// Builds the widgets only; the lines are read on the first show. The actions come first because
// the button, the handlers and the pop-up all look them up by name.
TF_tyumon_read::TF_tyumon_read(TDM_db_m &m, QWidget *owner) : QDialog(owner), model_(m)
{
    setObjectName(FormName);
    setWindowTitle(TTyumonReadModel::Caption);
    setMinimumSize(690, 200);
    resize(900, 500);
    actions_ = window::MakeActions(*this, Specs());
    connect(Action(QStringLiteral("A_ALL_ON")), &QAction::triggered, this, [this] {
        model_.A_ALL_ON();
        changed();
    });
    connect(Action(QStringLiteral("A_ALL_OFF")), &QAction::triggered, this, [this] {
        model_.A_ALL_OFF();
        changed();
    });

    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("読み込む項目を選択してください。"), this));
    top->addWidget(new QLabel(QStringLiteral("選択数："), this));
    L_SU = new QLabel(QStringLiteral("0"), this);
    L_SU->setObjectName(QStringLiteral("L_SU"));
    top->addWidget(L_SU);
    top->addWidget(new QLabel(QStringLiteral("発注先："), this));
    L_HATTYUSAKI_NAME = new QLabel(this);
    L_HATTYUSAKI_NAME->setObjectName(QStringLiteral("L_HATTYUSAKI_NAME"));
    for (QLabel *l : {L_SU, L_HATTYUSAKI_NAME}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setStyleSheet(QStringLiteral("color: blue"));
    }
    top->addWidget(L_HATTYUSAKI_NAME);
    top->addStretch(1);
    B_ALL_ON = new QPushButton(QStringLiteral("未発注をすべて選択(&A)"), this);
    // The button goes through the action, so the button and the pop-up entry run the same handler.
    connect(B_ALL_ON, &QPushButton::clicked, Action(QStringLiteral("A_ALL_ON")), &QAction::trigger);
    top->addWidget(B_ALL_ON);
    outer->addLayout(top);

    VST = new QTreeView(this);
    VST->setObjectName(QStringLiteral("VST"));
    VSTModel = new tree::NodeTreeModel(model_.Tree(), {}, VST);
    // The model asks back for everything it shows: cell() answers for lines, and the second
    // function supplies header text, with the table's line breaks reduced to a plain newline.
    VSTModel->SetColumns(
        kColumnCount, [this](NodeId n, int c, int role) { return cell(n, c, role); },
        [](int section, int role) -> QVariant {
            if (role == Qt::DisplayRole && section >= 0 && section < kColumnCount)
                return QString::fromUtf8(kColumns[section].header).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            return {};
        });
    VST->setModel(VSTModel);
    VST->setUniformRowHeights(true);
    VST->setSelectionBehavior(QAbstractItemView::SelectRows);
    VST->setTextElideMode(Qt::ElideNone);
    VST->setItemDelegate(new grid::FittingItemDelegate(VST));
    VST->setEditTriggers(QAbstractItemView::NoEditTriggers);
    VST->setExpandsOnDoubleClick(true);
    for (int c = 0; c < kColumnCount; ++c)
        VST->header()->resizeSection(c, kColumns[c].width);
    // Two filters are needed because mouse presses arrive at the viewport while key presses arrive
    // at the view itself.
    VST->installEventFilter(this);
    VST->viewport()->installEventFilter(this);
    outer->addWidget(VST, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BitBtn2 = new QPushButton(QStringLiteral("読込実行(&E)"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setToolTip(QStringLiteral("選択した項目を注文書に読み込みます。"));
    BitBtn1 = new QPushButton(QStringLiteral("キャンセル"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setToolTip(QStringLiteral("キャンセルして画面を閉じます。"));
    connect(BitBtn2, &QPushButton::clicked, this, [this] { B_OKClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] {
        OK_FLG = false;
        reject();
    });
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);
    outer->addLayout(buttons);

    const window::CommandBars bars = window::BuildCommands(*this, Places(), [this](const QString &n) { return Action(n); });
    PM_VST = bars.popups.value(QStringLiteral("PM_VST"));
    connect(Action(QStringLiteral("A_FULLEXPAND")), &QAction::triggered, VST, &QTreeView::expandAll);
    connect(Action(QStringLiteral("A_FULLCOLLAPSE")), &QAction::triggered, VST, &QTreeView::collapseAll);
    // The pop-up is looked up by its name in Places(); a null result just leaves the tree without
    // one.
    if (PM_VST)
        window::AttachPopup(*VST, *PM_VST);
    // Comes after the default column widths were set, so that a saved layout wins over them.
    MainHelpers::VST_GRID_LOAD(MainHelpers::GridLayoutFile(FormName), VST);
    MainHelpers::LoadWindowSize(*this, FormName);
}

// The window size is saved however the dialog was closed, the grid layout only if the setting is
// "True" and its folder can be had. The tree is a child widget, so it still exists while this body
// runs.
TF_tyumon_read::~TF_tyumon_read()
{
    MainHelpers::SaveWindowSize(*this, FormName);
    if (settings::Current().GridSave == u"True" && MainHelpers::EnsureGridFolder())
        MainHelpers::VST_GRID_SAVE(MainHelpers::GridLayoutFile(FormName), VST);
}

// A later show keeps the tree and its checks, because loaded_ stops a second read. Calling Load()
// directly reads again.
void TF_tyumon_read::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!loaded_)
        Load();
}

void TF_tyumon_read::Load()
{
    // Set before reading, so a read that throws is reported once and not repeated at the next
    // show.
    loaded_ = true;
    OK_FLG = false;
    model_.OPEN_M_ID = OPEN_M_ID;
    model_.OPEN_HATTYUSAKI_ID = OPEN_HATTYUSAKI_ID;
    // An exception must not escape into the event handling that called showEvent. After the
    // message the view is still reset below, to whatever the tree then holds.
    try {
        model_.Load();
    } catch (const std::exception &e) {
        MessageBox::error(QString::fromUtf8(e.what()), this);
    }
    // The view has to learn of the rebuilt tree before it can expand lines or take an index for
    // the current one. An empty tree has no first node and gets no current line.
    VSTModel->Reset();
    VST->expandAll();
    if (const NodeId f = model_.Tree().First(); f != NoNode)
        VST->setCurrentIndex(VSTModel->IndexOf(f));
    changed();
}

// Supplies text, check box, alignment and colours for one cell of line n. The casts are there
// because this method is const while the model's Tree() is not; nothing is changed through them.
QVariant TF_tyumon_read::cell(NodeId n, int c, int role) const
{
    const TYosanTreeData &r = const_cast<TTyumonReadModel &>(model_).Data(n);
    const bool sum = r.R_KUBUN_FLG == u"小計" || r.R_KUBUN_FLG == u"合計";
    const Qt::CheckState state = const_cast<TTyumonReadModel &>(model_).Tree().CheckState(n);
    if (role == Qt::CheckStateRole && c == 0)
        return state;
    if (role == Qt::DisplayRole) {
        switch (c) {
        case 0:
            return (r.R_KOMOKU_NO + u' ' + r.R_KOMOKU_NAME).trimmed();
        case 1: return r.R_SHIYO;
        case 2: return number(r.R_Y_SU_M, 4);
        case 3: return number(r.R_Y_SU, 4);
        case 4: return r.R_TANI;
        case 5: return number(r.R_Y_TANKA, 2);
        // Subtotal and total lines show R_Y_SYOKEI in the amount column, ordinary lines R_Y_KEI.
        case 6: return number(sum ? r.R_Y_SYOKEI : r.R_Y_KEI, 0);
        case 7: return r.R_TEKIYO;
        case 8: return r.R_HATTYUSAKI_NAME;
        case 9: return r.R_TYUMON_HATTYUSAKI_NAME;
        case 10: return r.R_TAX_FLG;
        }
    }
    if (role == Qt::TextAlignmentRole)
        return QVariant(kColumns[c].align | Qt::AlignVCenter);
    if (role == Qt::ForegroundRole) {
        // Comes before the blue rules so that it wins in every column. For an order to supplier
        // "15", a line already held by an order to "12" turns red once it is checked; one held by
        // "15" does not.
        if (state == Qt::Checked && !r.R_TYUMON_HATTYUSAKI_ID.isEmpty() && r.R_TYUMON_HATTYUSAKI_ID != OPEN_HATTYUSAKI_ID)
            return QColor(Qt::red);
        if (sum && c <= 1)
            return QColor(Qt::blue);
        // Blue for amounts from zero up and red below, taken from the same field that the text
        // shows.
        if (c == 6)
            return (sum ? r.R_Y_SYOKEI : r.R_Y_KEI).isNegative() ? QColor(Qt::red) : QColor(Qt::blue);
    }
    if (role == Qt::BackgroundRole) {
        // The checked colour takes precedence; a line that some order holds gets the button colour
        // only while it isn't fully checked.
        if (state == Qt::Checked)
            return settings::ToQColor(settings::Current().GridColor);
        if (!r.R_TYUMON_HATTYUSAKI_ID.isEmpty())
            return QApplication::palette().color(QPalette::Button);
    }
    return {};
}

// Has to follow each change of checks made through the model, as the count label and the painted
// boxes are refreshed here.
void TF_tyumon_read::changed()
{
    L_SU->setText(QLocale(QLocale::English).toString(model_.CheckedCount()));
    VST->viewport()->update();
}

// Only a fully checked line is cleared; a partly checked one becomes fully checked, so it takes
// two clicks to clear it.
void TF_tyumon_read::Toggle(NodeId n)
{
    if (n == NoNode)
        return;
    model_.Tree().SetChecked(n, model_.Tree().CheckState(n) != Qt::Checked);
    changed();
}

// Refuses to close while no line is fully checked and puts the focus back on the tree. Partly
// checked parents don't count. OK_FLG is set before accept(), as the caller tests the flag and not
// the dialog result.
void TF_tyumon_read::B_OKClick()
{
    if (model_.CheckedCount() == 0) {
        MessageBox::warning(readlines::NoLineText, this);
        VST->setFocus();
        return;
    }
    OK_FLG = true;
    accept();
}

bool TF_tyumon_read::eventFilter(QObject *o, QEvent *e)
{
    // Handles a left press on the check box itself; a press elsewhere in the row goes on to the
    // view for normal selection and expanding.
    if (o == VST->viewport() && e->type() == QEvent::MouseButtonPress) {
        auto *m = static_cast<QMouseEvent *>(e);
        const QModelIndex i = VST->indexAt(m->position().toPoint());
        if (m->button() == Qt::LeftButton && i.isValid() && i.column() == 0) {
            // The box stands at the start of the first cell, after the indentation.
            const QRect r = VST->visualRect(i);
            // The 6 pixels widen the hit area beyond the indicator. With an indicator of 16 pixels
            // the area is 22 wide: a press 21 pixels from the cell's left edge toggles, one at 22
            // does not.
            const int box = VST->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 6;
            if (m->position().toPoint().x() < r.left() + box) {
                // The press is swallowed below and never reaches the view, so the current line has
                // to be moved here.
                VST->setCurrentIndex(i);
                Toggle(VSTModel->NodeOf(i));
                return true;
            }
        }
    }
    // Space toggles the current line from any column. The key is consumed, so the view's own
    // handling of it doesn't run as well.
    if (o == VST && e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_Space) {
        Toggle(VSTModel->NodeOf(VST->currentIndex()));
        return true;
    }
    return QDialog::eventFilter(o, e);
}

// ---------------------------------------------------------------- the editor's command

void TF_tyumon_sub::A_MITSUMORI_READExecute()
{
    // Runs the whole read: checks the connection and the lock, requires an estimate and a
    // supplier, shows the picker, then appends its checked lines. LockCheck returning true stops
    // the command.
    if (!m_.DB_CONNECT_CHK() || doc_.LockCheck(true))
        return;
    // Takes over a cell still being edited before the header is read and lines are added.
    commitCell();
    ds::ClientDataSet &h = doc_.Header();
    const QString mId = h.FieldByName(QStringLiteral("M_ID")).AsString();
    if (mId.isEmpty()) {
        MessageBox::warning(QStringLiteral("見積書を選択して下さい。"), this);
        return;
    }
    // FindField may return null, and a missing field is then treated like an empty supplier name.
    const ds::Field *nameField = h.FindField(QStringLiteral("HATTYUSAKI_NAME"));
    const QString name = nameField ? nameField->AsString() : QString();
    if (name.isEmpty()) {
        if (QWidget *code = findChild<QWidget *>(QStringLiteral("DBE_HATTYUSAKI_ID")))
            code->setFocus();
        MessageBox::warning(QStringLiteral("発注先を選択して下さい。"), this);
        return;
    }
    // Lives on the stack, so its lines remain readable after it closes, and its destructor stores
    // size and layout when this method ends.
    TF_tyumon_read picker(m_, this);
    picker.OPEN_M_ID = mId;
    picker.OPEN_HATTYUSAKI_ID = h.FieldByName(QStringLiteral("HATTYUSAKI_ID")).AsString();
    picker.L_HATTYUSAKI_NAME->setText(name);
    execDialog(picker);
    // OK_FLG is false by default and set only by the confirm button, so closing the window in some
    // other way reads nothing.
    if (!picker.OK_FLG)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    doc_.ReadLines(picker.Model().CheckedLines(), [this](const tyumonread::Line &l) {
        // The wait cursor is lifted while the question is open and set again before returning.
        // Overrides stack, so each set needs its restore, or the last restore below would leave
        // one behind.
        QApplication::restoreOverrideCursor();
        // The AskDuplicate hook, when set, answers in place of the message box.
        const tyumonread::Duplicate a = AskDuplicate ? AskDuplicate(this, TTyumonDocument::DuplicateQuestion(l))
                                                     : [&] {
                                                           QMessageBox box(QMessageBox::Question, QString(),
                                                                           TTyumonDocument::DuplicateQuestion(l),
                                                                           QMessageBox::Yes | QMessageBox::No |
                                                                               QMessageBox::Cancel | QMessageBox::YesToAll,
                                                                           this);
                                                           switch (box.exec()) {
                                                           case QMessageBox::Yes: return tyumonread::Duplicate::Yes;
                                                           case QMessageBox::No: return tyumonread::Duplicate::No;
                                                           case QMessageBox::YesToAll: return tyumonread::Duplicate::All;
                                                           // Closing the box or pressing Escape also ends here
                                                           // and stops the reading.
                                                           default: return tyumonread::Duplicate::Cancel;
                                                           }
                                                       }();
        QApplication::setOverrideCursor(Qt::WaitCursor);
        return a;
    });
    QApplication::restoreOverrideCursor();
    afterLines();
}
