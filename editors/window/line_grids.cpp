#include "editors/window/line_grids.h"

#include "app/settings/main_settings.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/format_float.h"

#include <QApplication>
#include <QPalette>

#include "app/grid/multi_title_grid.h"
#include "app/frame/keyhook.h"
#include "editors/window/line_editor_window.h"
#include "platform/dataset/dataset_model.h"
#include "platform/tree/tree_model.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTextEdit>
#include <QTreeView>

namespace line_grid {

namespace {

const QString kTEKIYO = QStringLiteral("TEKIYO");
const QString kTAX_FLG = QStringLiteral("TAX_FLG");
const QString kROUMUHI_FLG = QStringLiteral("ROUMUHI_FLG");

double num(const QVariant &v) { return v.isNull() ? 0.0 : v.toDouble(); }
bool empty(const QVariant &v) { return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isEmpty()); }
bool isMark(const QString &field) { return field == kTAX_FLG || field == kROUMUHI_FLG; }
bool has(const QString &name, const QString &field) { return !name.isEmpty() && name == field; }

}  // namespace

RowValue CurrentRow(const ds::ClientDataSet &d)
{
    return [&d](const QString &name) {
        const ds::Field *f = d.FindField(name);
        return f ? f->Value() : QVariant();
    };
}

RowValue VisibleRow(const ds::ClientDataSet &d, int row)
{
    return [&d, row](const QString &name) {
        const ds::Field *f = d.FindField(name);
        return f ? d.VisibleValue(row, f->Index()) : QVariant();
    };
}

LineKind KindOf(const RowValue &row)
{
    LineKind k;
    k.kubun = row(QStringLiteral("KUBUN_FLG")).toString();
    k.expense = num(row(QStringLiteral("KEIHI_RITSU"))) != 0;
    k.parent = row(QStringLiteral("CHILD_COUNT")).toInt() > 0;
    return k;
}

bool MayEditCell(const LineFields &f, const LineKind &kind, const QString &field, bool columnReadOnly, bool locked)
{
    if (locked)
        return false;
    if (kind.expense && has(f.expenseInput, field))
        return true;
    if (kind.parent && f.parentFixed.contains(field))
        return false;
    if (kind.sum() && field != kTEKIYO)
        return false;
    if (isMark(field))
        return false;  // edited through the check box
    if (kind.expense)
        return false;
    if (columnReadOnly)
        return false;
    if (kind.parent && f.parentPrices.contains(field))
        return false;
    return true;
}

bool TakesTyping(const LineFields &f, const LineKind &kind, const QString &field)
{
    if (kind.expense)
        return has(f.expenseInput, field);
    if (kind.sum())
        return field == kTEKIYO;
    if (!kind.ordinary() && (field == QLatin1String("KOMOKU_NAME") || field == f.su))
        return false;
    if (kind.parent && (f.parentPrices.contains(field) || isMark(field)))
        return false;
    return true;
}

bool MayClearCell(const LineFields &f, const LineKind &kind, const QString &field, bool columnReadOnly, bool lookup)
{
    if (columnReadOnly || lookup)
        return false;
    if (!kind.ordinary())
        return kind.sum() && field == kTEKIYO;
    if (kind.parent && (f.parentPrices.contains(field) || f.parentAmounts.contains(field)))
        return false;
    return true;
}

bool EnterMovesOn(const LineFields &f, const LineKind &kind, const QString &field)
{
    return kind.parent && (isMark(field) || f.parentPrices.contains(field) || f.parentFixed.contains(field));
}

Colors Colors::FromSettings()
{
    const TMainSettings &s = settings::Current();
    Colors c;
    const QPalette pal = QApplication::palette();
    c.window = pal.color(QPalette::Base);
    c.windowText = pal.color(QPalette::Text);
    c.enter = settings::ToQColor(s.EnterColor);
    c.grid = settings::ToQColor(s.GridColor);
    c.insRec = settings::ToQColor(s.InsRecColor);
    c.recSum = settings::ToQColor(s.RecSumColor);
    c.checkRec = settings::ToQColor(s.CheckRecColor);
    c.su = settings::ToQColor(s.SuColor);
    c.selectGrid = settings::ToQColor(s.SelectGridColor);
    c.selectGridBorder = settings::ToQColor(s.SelectGridBorderColor);
    c.riekiUp = settings::ToQColor(s.RiekiUpColor);
    c.riekiDown = settings::ToQColor(s.RiekiDownColor);
    c.targetProfitRate = s.MOKUHYO_RIEKI_RITSU;
    return c;
}

QColor FontColor(const LineFields &f, const Colors &c, const RowValue &row, const LineKind &kind,
                 const QString &field, bool numeric, bool columnReadOnly, const std::optional<QColor> &categoryColor)
{
    const QColor blue = Qt::blue;
    if (numeric) {
        const QVariant v = row(field);
        if (!v.isNull() && v.toDouble() < 0)
            return Qt::red;
        if (has(f.profitRate, field))
            return num(v) < c.targetProfitRate ? c.riekiDown : c.riekiUp;
        if (!kind.ordinary() && (field == f.su || f.kindBlue.contains(field)))
            return blue;
        if (kind.parent && f.parentPrices.contains(field))
            return blue;
        if (kind.expense || columnReadOnly)
            return blue;
        return c.windowText;
    }
    if (has(f.category, field))
        return categoryColor.value_or(c.windowText);
    if (!kind.ordinary() && field == QLatin1String("KOMOKU_NAME"))
        return blue;
    if (kind.sum() && field != kTEKIYO)
        return blue;
    if (kind.expense && !has(f.expenseInput, field))
        return blue;
    if (columnReadOnly)
        return blue;
    return c.windowText;
}

namespace {

// Rules shared by both views: the copy source and the focused cell.
std::optional<QColor> placeColor(const Colors &c, const CellPlace &place)
{
    if (place.copySource)
        return c.selectGrid;
    if (place.focusedCell)
        return c.enter;
    return std::nullopt;
}

bool sameValue(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a.toDouble() == b.toDouble();
}

}  // namespace

QColor StandardBackground(const LineFields &f, const Colors &c, const RowValue &row, const LineKind &kind,
                          const QString &field, bool costFirst, const CellPlace &place)
{
    if (auto p = placeColor(c, place))
        return *p;
    // The quantity typed second is marked where the two sides differ.
    if (!f.costSu.isEmpty() && ((!costFirst && field == f.costSu) || (costFirst && field == f.su))) {
        if (!sameValue(row(f.su), row(f.costSu)))
            return c.su;
    }
    if (kind.parent && row(QStringLiteral("TENKI_KUBUN")).toString() == QStringLiteral("単価") &&
        (field == f.su || has(f.costSu, field)) && row(field).isNull())
        return c.su;
    if (!kind.parent) {
        if (kind.sum())
            return c.recSum;
        if (row(kTAX_FLG).toString() == QStringLiteral("※"))
            return c.checkRec;
        return c.window;
    }
    return c.insRec;
}

QColor PrintBackground(const LineFields &f, const Colors &c, const RowValue &row, const LineKind &kind,
                       const CellPlace &place, const PrintContext &print)
{
    if (auto p = placeColor(c, place))
        return *p;
    auto value = [&](const QString &name) { return name.isEmpty() ? QVariant() : row(name); };
    QColor color = c.window;
    if (print.Y_FLG != QStringLiteral("○")) {
        if (print.hasParent && print.parentRMSu == 0 && print.parentRMKei == 0) {
            color = c.grid;
        } else if (!empty(value(f.su))) {
            color = c.window;
        } else if (!kind.parent && empty(value(f.costSu)) && empty(value(f.syokei))) {
            color = c.window;
        } else if (num(value(f.kei)) != 0) {
            color = c.window;
        } else if (!kind.sum()) {
            color = c.grid;
        } else if (num(value(f.syokei)) != 0) {
            color = c.window;
        } else if (num(value(f.costSyokei)) != 0) {
            color = c.grid;
        } else {
            color = c.window;
        }
    }
    if (print.HIDE_CHILD_PRINT_FLG.isNull()) {
        if (print.ancestorHidesChildren)
            color = c.grid;
    } else if (print.HIDE_CHILD_PRINT_FLG.toString() == QStringLiteral("●")) {
        if (!print.ancestorHidesChildren)
            color = c.grid;
    }
    return color;
}

std::optional<SumCell> SubtotalCell(const LineFields &f, const Colors &c, const RowValue &row, const LineKind &kind,
                                    const QString &field, const QString &displayFormat)
{
    if (!kind.sum())
        return std::nullopt;
    auto formatted = [&](const QString &source) {
        const QVariant v = row(source);
        return v.isNull() ? QString() : ds::FormatFloat(displayFormat, v.toDouble());
    };
    if (field == QLatin1String("KOMOKU_NAME"))
        return SumCell{row(field).toString(), Qt::blue};
    for (const auto &[column, source] : f.sumCells)
        if (field == column)
            return SumCell{formatted(source), Qt::blue};
    if (has(f.profitRate, field)) {
        const QVariant v = row(f.profitRateSum);
        if (v.isNull())
            return SumCell{QString(), c.riekiUp};
        return SumCell{ds::FormatFloat(displayFormat, v.toDouble()),
                       v.toDouble() < c.targetProfitRate ? c.riekiDown : c.riekiUp};
    }
    return std::nullopt;
}

QString NodeCaption(const NodeTexts &t, const CaptionFlags &flags)
{
    QStringList parts;
    if (flags.komokuName) {
        const QString item = t.no.isEmpty() ? t.name
                             : t.name.isEmpty() ? t.no
                                                : t.no + QLatin1Char('.') + t.name;
        if (!item.isEmpty())
            parts << item;
    }
    if (flags.shiyo && !t.shiyo.trimmed().isEmpty())
        parts << t.shiyo;
    if (flags.su && t.su != 0)
        parts << QLatin1Char('[') + ds::FormatFloat(QStringLiteral(",0.####"), t.su) + t.tani + QLatin1Char(']');
    if (flags.kei && t.kei != 0)
        parts << QLatin1Char('[') + ds::FormatFloat(QStringLiteral(",0"), t.kei) + QStringLiteral("円]");
    return parts.join(QStringLiteral("　"));
}

QColor NodeFontColor(const QString &kubun, bool expense, const QColor &windowText)
{
    if (kubun == QStringLiteral("小計") || kubun == QStringLiteral("合計"))
        return Qt::blue;
    return expense ? QColor(Qt::blue) : windowText;
}

int NodeImageIndex(const QString &kubun, bool hidesChildren, bool hasChildren, bool topLevel,
                   bool ancestorHidesChildren, bool selected)
{
    if (kubun == QStringLiteral("小計") || kubun == QStringLiteral("合計"))
        return 27;
    if (hidesChildren || !hasChildren)
        return 25;
    if (topLevel)
        return selected ? 1 : 0;
    return ancestorHidesChildren ? 25 : 0;
}

QString DisplayFormatOf(const LineFields &f, const QString &field, bool header)
{
    if (field.contains(QLatin1String("RITSU")))
        return QString();  // rates follow their own setting
    if (!header) {
        if (f.quantities.contains(field))
            return QStringLiteral(",0.####");
        if (f.prices.contains(field))
            return QStringLiteral(",0.##");
    }
    return QStringLiteral(",0");
}

void ApplyDisplayFormats(const LineFields &f, ds::ClientDataSet &d, bool header)
{
    for (ds::Field *field : d.Fields()) {
        const ds::FieldType t = field->DataType();
        if (t != ds::FieldType::Float && t != ds::FieldType::Currency)
            continue;
        if (field->DisplayFormat.isEmpty())
            field->DisplayFormat = DisplayFormatOf(f, field->FieldName(), header);
    }
}

void ApplyHeaderFormats(ds::ClientDataSet &d) { ApplyDisplayFormats(LineFields{}, d, true); }

QString EditButtonAction(const LineFields &f, bool leftGrid, const QString &field, bool formulaTool)
{
    if (leftGrid) {
        if (field == QLatin1String("KOMOKU_NO"))
            return QStringLiteral("A_BUZAI_LIST");
        if (field == QLatin1String("KOMOKU_NAME"))
            return QStringLiteral("A_KOMOKU_LIST");
        if (field == QLatin1String("SHIYO"))
            return QStringLiteral("A_SHIYO_LIST");
        return {};
    }
    if (field == QLatin1String("TANI"))
        return QStringLiteral("A_TANI_LIST");
    if (field == kTEKIYO)
        return QStringLiteral("A_TEKIYO_LIST");
    for (const auto &[column, action] : f.pickers)
        if (field == column)
            return action;
    if (f.calcColumns.contains(field))
        return formulaTool ? QStringLiteral("A_MATH") : QStringLiteral("A_CALCULATOR");
    return {};
}

}  // namespace line_grid

// ---------------------------------------------------------------- the grids at work

using namespace line_grid;
using grid::CellDraw;
using grid::TMultiTitleJvDBGrid;

namespace window {

const QString TLineGrids::CheckBoxHint = QStringLiteral("スペースキーでオン・オフの切り替え");

namespace {

bool isNumeric(const ds::Field *f)
{
    return f && (f->DataType() == ds::FieldType::Float || f->DataType() == ds::FieldType::Currency);
}

bool isArrow(int key) { return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right; }
// The keys that jump through the lines and cells without changing any.
bool isJump(int key)
{
    return key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}
bool isNavigation(int key)
{
    return isArrow(key) || isJump(key) || key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Alt;
}

// The line tree's captions, colours and pictures as the kind sees them.
class TreeDelegate : public QStyledItemDelegate {
public:
    // The look is kept by value: the delegate lives as long as the tree view.
    TreeDelegate(TLineEditorWindow &w, const LineGridHost &host)
        : QStyledItemDelegate(w.VST), w_(w), look_(host.nodeLook)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const tree::NodeId n = w_.VST_MODEL->NodeOf(index);
        if (n == tree::NoNode || !look_)
            return;
        const LineGridHost::NodeLook look =
            look_(n, option->state.testFlag(QStyle::State_Selected), option->palette.color(QPalette::Text));
        option->text = look.text;
        option->palette.setColor(QPalette::Text, look.color);
        option->icon = NodeIcon(look.image);
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->decorationSize = QSize(16, 16);
    }

    // The pictures of the line tree: a parent (open when selected), a line
    // without a lower level shown, a subtotal or total.
    static QIcon NodeIcon(int imageIndex)
    {
        QStyle *style = QApplication::style();
        switch (imageIndex) {
        case 27:
            return style->standardIcon(QStyle::SP_FileDialogListView);
        case 25:
            return style->standardIcon(QStyle::SP_FileIcon);
        case 1:
            return style->standardIcon(QStyle::SP_DirOpenIcon);
        default:
            return style->standardIcon(QStyle::SP_DirClosedIcon);
        }
    }

private:
    TLineEditorWindow &w_;
    std::function<LineGridHost::NodeLook(tree::NodeId, bool, const QColor &)> look_;
};

}  // namespace

TLineGrids::TLineGrids(TLineEditorWindow &window, const LineFields &fields, LineGridHost host)
    : QObject(&window), w_(window), fields_(fields), host_(std::move(host))
{
    setObjectName(QStringLiteral("LineGrids"));
    colors_ = Colors::FromSettings();
    TMultiTitleJvDBGrid *g1 = w_.DBGrid1;
    TMultiTitleJvDBGrid *g2 = w_.DBGrid2;
    for (TMultiTitleJvDBGrid *g : {g1, g2}) {
        g->CanEditShow = [this, g](int row, const QString &field) { return canEdit(g, row, field); };
        g->OnDrawColumnCell = [this, g](CellDraw &c) { drawCell(g, c); };
        connect(g->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] { RestoreShortcuts(); });
    }
    // One vertical position: the left grid follows the right one, which
    // alone shows the scroll bars; while the right grid shows its
    // horizontal bar, the left one keeps an (empty) bar of the same height
    // so that the rows stay level.
    g1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto follow = [this](QScrollBar *from, QScrollBar *to) {
        connect(from, &QScrollBar::valueChanged, this, [this, to](int v) {
            if (syncing_)
                return;
            syncing_ = true;
            to->setValue(v);
            syncing_ = false;
        });
    };
    follow(g1->verticalScrollBar(), g2->verticalScrollBar());
    follow(g2->verticalScrollBar(), g1->verticalScrollBar());
    connect(g2->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [g1](int min, int max) {
        g1->setHorizontalScrollBarPolicy(max > min ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    });

    // Over the grids, not a pane of their splitter (which would lay it out).
    QWidget *overlayParent = g2->parentWidget();
    if (qobject_cast<QSplitter *>(overlayParent) && overlayParent->parentWidget())
        overlayParent = overlayParent->parentWidget();
    P_BOOL_C = new QFrame(overlayParent);
    P_BOOL_C->setObjectName(QStringLiteral("P_BOOL_C"));
    P_BOOL_C->setAutoFillBackground(true);
    QPalette pal = P_BOOL_C->palette();
    pal.setColor(QPalette::Window, QColor(0xA6, 0xCA, 0xF0));  // sky blue
    P_BOOL_C->setPalette(pal);
    auto *lay = new QHBoxLayout(P_BOOL_C);
    lay->setContentsMargins(0, 0, 0, 0);
    CB_BOOL_C = new QCheckBox(P_BOOL_C);
    CB_BOOL_C->setObjectName(QStringLiteral("CB_BOOL_C"));
    CB_BOOL_C->setToolTip(CheckBoxHint);
    CB_BOOL_C->setFocusPolicy(Qt::NoFocus);
    lay->addWidget(CB_BOOL_C, 0, Qt::AlignHCenter);
    P_BOOL_C->hide();
    CB_BOOL_C->installEventFilter(this);
    connect(CB_BOOL_C, &QCheckBox::clicked, this, [this] { onCheckBoxClicked(); });

    connect(g1, &TMultiTitleJvDBGrid::editButtonClicked, this, [this](const QString &field) {
        trigger(EditButtonAction(fields_, true, field, false));
    });
    connect(g2, &TMultiTitleJvDBGrid::editButtonClicked, this, [this](const QString &field) {
        trigger(EditButtonAction(fields_, false, field, settings::Current().TANKA_TOOL == QStringLiteral("計算式")));
    });
    // The left grid opens the expense-line editor on an expense line as well.
    connect(g1, &QAbstractItemView::doubleClicked, this, [this] {
        ds::ClientDataSet *d = w_.DBGrid1->dataSet();
        if (d && d->Active() && !d->IsEmpty() && KindOf(CurrentRow(*d)).expense)
            trigger(QStringLiteral("A_SYOKEIHI_LOAD"));
    });
    connect(g2, &QAbstractItemView::doubleClicked, this, [this] {
        ds::ClientDataSet *d = w_.DBGrid2->dataSet();
        if (!d || !d->Active() || d->IsEmpty())
            return;
        const RowValue row = CurrentRow(*d);
        const LineKind kind = KindOf(row);
        if (kind.expense)
            trigger(QStringLiteral("A_SYOKEIHI_LOAD"));
        else if (kind.parent && w_.DBGrid2->SelectedFieldName() != QLatin1String("HIDE_CHILD_FLG"))
            trigger(QStringLiteral("A_TENKI_KUBUN_EDIT"));
    });
    w_.VST->setItemDelegate(new TreeDelegate(w_, host_));
    // Down on the last line of the page adds a line at its end (none under
    // a line still blank in both grids).
    for (TMultiTitleJvDBGrid *g : {g1, g2}) {
        g->setEnterMovesOn(true);
        g->setAppendOnDown([this] {
            if (w_.DBGrid1->IsBlankRow() && w_.DBGrid2->IsBlankRow())
                return;
            trigger(QStringLiteral("A_APPEND"));
        });
    }

    qApp->installEventFilter(this);
    TDM_keyhook::WatchEditor(&w_, {g1, g2});
}

void TLineGrids::trigger(const QString &actionName)
{
    if (actionName.isEmpty())
        return;
    if (QAction *a = w_.findChild<QAction *>(actionName))
        a->trigger();
}


void TLineGrids::Attach()
{
    for (TMultiTitleJvDBGrid *g : {w_.DBGrid1, w_.DBGrid2})
        if (QItemSelectionModel *sel = g->selectionModel()) {
            connect(sel, &QItemSelectionModel::currentColumnChanged, this, &TLineGrids::columnEntered,
                    Qt::UniqueConnection);
            // Another line may not take the check box.
            connect(sel, &QItemSelectionModel::currentRowChanged, this, &TLineGrids::CHECK_BOX_CONTROL,
                    Qt::UniqueConnection);
        }
}

void TLineGrids::clearCopy()
{
    const bool shown = COPY_LINE > 0;
    COPY_LINE = 0;
    COPY_RECNO = 0;
    if (shown)
        Invalidate();
}

void TLineGrids::columnEntered()
{
    CHECK_BOX_CONTROL();
    clearCopy();
    trigger(QStringLiteral("A_ACTION_CONTROL"));
    trigger(QStringLiteral("A_BUTTONSTYLE_CONTROL"));
    trigger(QStringLiteral("A_IMEMODE_TRIGGER"));
}

void TLineGrids::gridEntered(TMultiTitleJvDBGrid *g)
{
    TMultiTitleJvDBGrid *g1 = w_.DBGrid1;
    TMultiTitleJvDBGrid *g2 = w_.DBGrid2;
    if (g == g2 && MOVE_MODE && g2->SelectedIndex() >= 0 && g2->column(g2->SelectedIndex()).readOnly) {
        // Moving through the columns skips a read-only one.
        for (int c = g2->SelectedIndex() + 1; c < g2->columnCount(); ++c)
            if (!g2->column(c).readOnly && g2->column(c).visible) {
                g2->SetSelectedIndex(c);
                break;
            }
    }
    if (g == g2)
        columnEntered();
    g1->TitleHighlightFlg = g == g1;
    g2->TitleHighlightFlg = g == g2;
    g1->Invalidate();
    g2->Invalidate();
    CHECK_BOX_CONTROL();
    trigger(QStringLiteral("A_IMEMODE_TRIGGER"));
}

TLineGrids::~TLineGrids()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void TLineGrids::Invalidate()
{
    w_.DBGrid1->viewport()->update();
    w_.DBGrid2->viewport()->update();
}

bool TLineGrids::canEdit(TMultiTitleJvDBGrid *g, int row, const QString &field)
{
    ds::ClientDataSet *d = g->dataSet();
    if (!d || row < 0 || row >= d->VisibleRowCount())
        return false;
    const RowValue value = VisibleRow(*d, row);
    const int col = g->indexOfField(field);
    const bool readOnly = col >= 0 && g->column(col).readOnly;
    const ds::Field *f = d->FindField(field);
    const bool calculated = f && f->Kind() != ds::FieldKind::Data;
    if (!MayEditCell(fields_, KindOf(value), field, readOnly || calculated, locked(false)))
        return false;
    liftShortcuts();
    return true;
}

// The eight function-key actions would take their keys from a cell editor.
void TLineGrids::liftShortcuts()
{
    if (host_.setEditKeys)
        host_.setEditKeys(false);
}

void TLineGrids::RestoreShortcuts()
{
    if (w_.DBGrid1->IsEditing() || w_.DBGrid2->IsEditing())
        return;
    if (host_.setEditKeys)
        host_.setEditKeys(true);
}

void TLineGrids::drawCell(TMultiTitleJvDBGrid *g, CellDraw &c)
{
    if (!c.gridColumn || c.row < 0) {
        if (OnCellDrawn)
            OnCellDrawn(c);
        return;
    }
    const QString field = c.gridColumn->fieldName;
    const RowValue row = [&c](const QString &name) { return c.value(name); };
    const LineKind kind = KindOf(row);
    const bool columnReadOnly = c.gridColumn->readOnly || (c.field && c.field->Kind() != ds::FieldKind::Data);
    const int recNo = c.row + 1;

    CellPlace place;
    const bool copyShown = settings::Current().UPKEY_COPY == QStringLiteral("True") && g->hasFocus() &&
                           COPY_LINE > 0 && recNo == COPY_RECNO && c.current;
    place.copySource = copyShown;
    place.focusedCell = c.current && g->hasFocus();

    std::optional<QColor> category;
    if (!fields_.category.isEmpty() && field == fields_.category && host_.categoryColor &&
        !row(field).toString().isEmpty())
        category = host_.categoryColor(row(field).toString());
    c.textColor = FontColor(fields_, colors_, row, kind, field, isNumeric(c.field), columnReadOnly, category);
    if (w_.COLOR_MODE == QStringLiteral("標準"))
        c.background = StandardBackground(fields_, colors_, row, kind, field, host_.costFirst && host_.costFirst(),
                                          place);
    else
        c.background = PrintBackground(fields_, colors_, row, kind, place,
                                       host_.printContext ? host_.printContext(row) : PrintContext{});

    QPainter &p = *c.painter;
    const QRect textRect = c.textRect.adjusted(3, 2, -3, -2);
    const std::optional<SumCell> sum =
        SubtotalCell(fields_, colors_, row, kind, field, c.field ? c.field->DisplayFormat : QString());
    if (sum) {
        p.save();
        p.fillRect(c.rect, c.background);
        p.setFont(c.font);
        p.setPen(sum->color);
        if (field == QLatin1String("KOMOKU_NAME"))
            p.drawText(textRect, int(Qt::AlignCenter | Qt::TextWordWrap), sum->text);
        else
            c.DrawText(textRect, sum->text, Qt::AlignRight | Qt::AlignVCenter);
        p.restore();
        c.text = sum->text;
        c.textColor = sum->color;
        c.skipDefault = true;
    } else {
        c.DrawDefault();
    }

    // Lines over the cell.
    p.save();
    const QColor border = colors_.selectGridBorder;
    const QString subId = row(fields_.subId).toString();
    if (host_.pageBreakAfter && host_.pageBreakAfter(subId)) {
        p.setPen(QPen(border, 1, Qt::DotLine));
        p.drawLine(c.rect.bottomLeft(), c.rect.bottomRight());
    }
    if (copyShown) {
        p.setPen(QPen(border, 1));
        p.drawRect(c.rect.adjusted(0, 0, -1, -1));
    }
    const QModelIndex current = g->currentIndex();
    if (current.isValid() && current.row() == c.row) {
        p.setPen(QPen(border, 1));
        QRect r = c.rect;
        const int last = g->columnCount() - 1;
        if (g == w_.DBGrid1 && c.column == last)
            r.adjust(-1, 0, 1, 0);
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.bottomLeft(), r.bottomRight());
        if (g == w_.DBGrid1 && c.column == 0)
            p.drawLine(c.rect.topLeft(), c.rect.bottomLeft());
        if (g == w_.DBGrid2 && c.column == last)
            p.drawLine(c.rect.topRight(), c.rect.bottomRight());
    }
    p.restore();

    // The overlay follows the focused cell.
    if (g == w_.DBGrid2 && c.current && g->hasFocus()) {
        if (!kind.ordinary()) {
            P_BOOL_C->hide();
        } else if (field == kTAX_FLG || field == kROUMUHI_FLG) {
            const QPoint at = g->viewport()->mapTo(P_BOOL_C->parentWidget(), c.rect.topLeft());
            P_BOOL_C->setGeometry(at.x() + 2, at.y() + 1, c.rect.width() - 3, c.rect.height() - 2);
        } else {
            P_BOOL_C->hide();
        }
    }
    if (OnCellDrawn)
        OnCellDrawn(c);
}

void TLineGrids::CHECK_BOX_CONTROL()
{
    P_BOOL_C->hide();
    TMultiTitleJvDBGrid *g2 = w_.DBGrid2;
    ds::ClientDataSet *d = g2->dataSet();
    if (!g2->isVisible() || w_.DBGrid1->hasFocus() || !d || !d->Active() || d->IsEmpty())
        return;
    const RowValue row = CurrentRow(*d);
    const LineKind kind = KindOf(row);
    if (!kind.ordinary() || kind.parent)
        return;
    const QString field = g2->SelectedFieldName();
    if (field == kTAX_FLG)
        CB_BOOL_C->setChecked(row(field).toString() == QStringLiteral("※"));
    else if (field == kROUMUHI_FLG)
        CB_BOOL_C->setChecked(row(field).toString() == QStringLiteral("●"));
    else
        return;
    const QRect cell = g2->visualRect(g2->currentIndex());
    const QPoint at = g2->viewport()->mapTo(P_BOOL_C->parentWidget(), cell.topLeft());
    P_BOOL_C->setGeometry(at.x() + 2, at.y() + 1, cell.width() - 3, cell.height() - 2);
    P_BOOL_C->show();
    P_BOOL_C->raise();
}

void TLineGrids::onCheckBoxClicked()
{
    if (!CB_CLICK_FLG)
        return;
    CB_CLICK_FLG = false;
    ds::ClientDataSet *d = w_.DBGrid2->dataSet();
    const QString field = w_.DBGrid2->SelectedFieldName();
    if (!d || (field != kTAX_FLG && field != kROUMUHI_FLG))
        return;
    if (host_.setMark)
        host_.setMark(field, CB_BOOL_C->isChecked());
    Invalidate();
    w_.DBGrid2->setFocus();
}

QString TLineGrids::GetDBGridColumnText() const
{
    QWidget *focused = QApplication::focusWidget();
    for (TMultiTitleJvDBGrid *g : {w_.DBGrid1, w_.DBGrid2}) {
        if (!g->IsEditing() || !focused || !g->isAncestorOf(focused))
            continue;
        if (auto *e = qobject_cast<QLineEdit *>(focused))
            return e->text();
        if (auto *box = qobject_cast<QComboBox *>(focused))
            return box->currentText();
    }
    return {};
}

TMultiTitleJvDBGrid *TLineGrids::gridOf(QObject *watched) const
{
    for (auto *o = qobject_cast<QWidget *>(watched); o; o = o->parentWidget()) {
        if (o == w_.DBGrid1)
            return w_.DBGrid1;
        if (o == w_.DBGrid2)
            return w_.DBGrid2;
        if (o == &w_)
            return nullptr;
    }
    return nullptr;
}

void TLineGrids::moveTo(TMultiTitleJvDBGrid *g, int column)
{
    g->setFocus();
    g->SetSelectedIndex(column);
    CHECK_BOX_CONTROL();
}

bool TLineGrids::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == CB_BOOL_C && event->type() == QEvent::MouseButtonPress) {
        CB_CLICK_FLG = true;
        return false;
    }
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::FocusIn && type != QEvent::FocusOut &&
        type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease)
        return false;
    TMultiTitleJvDBGrid *g = gridOf(watched);
    if (!g)
        return coverEvent(watched, event);
    if (type == QEvent::FocusIn && watched == g) {
        gridEntered(g);
        return false;
    }
    if (type == QEvent::FocusOut && watched == g) {
        if (!g->IsEditing()) {
            g->Old_SelectedIndex = -1;
            clearCopy();
        }
        return false;
    }
    if (type == QEvent::MouseButtonRelease && watched == g->viewport()) {
        trigger(QStringLiteral("A_GRID_WIDTH_CONTROL"));
        return false;
    }
    if (type == QEvent::MouseButtonPress && watched == g->viewport()) {
        mousePressed(g, static_cast<QMouseEvent *>(event));
        return false;
    }
    if (type != QEvent::KeyPress)
        return false;
    // The key event reaches the focused widget once; parents see it only
    // when the child ignores it.
    if (watched != QApplication::focusWidget())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    return gridKey(g, key);
}

// The cover page's fields: the entry colour while focused, and the Up,
// Down and Enter keys move between them.
bool TLineGrids::coverEvent(QObject *watched, QEvent *event)
{
    auto *field = qobject_cast<QWidget *>(watched);
    QWidget *cover = w_.Pages ? w_.Pages->widget(0) : nullptr;
    if (!field || !cover || !cover->isAncestorOf(field))
        return false;
    const bool memo = qobject_cast<QPlainTextEdit *>(field) || qobject_cast<QTextEdit *>(field) ||
                      qobject_cast<QPlainTextEdit *>(field->parentWidget()) ||
                      qobject_cast<QTextEdit *>(field->parentWidget());
    const bool entry = qobject_cast<QLineEdit *>(field) || qobject_cast<QComboBox *>(field) || memo;
    // A check box of the cover takes no colour, but Enter and the arrows
    // move on from it as from a field.
    const bool check = qobject_cast<QCheckBox *>(field) != nullptr;
    if (!entry && !(check && event->type() == QEvent::KeyPress))
        return false;
    QWidget *colored = memo && !qobject_cast<QPlainTextEdit *>(field) && !qobject_cast<QTextEdit *>(field)
                           ? field->parentWidget()
                           : field;
    const QColor readOnly = settings::ToQColor(settings::Current().ReadOnlyColor);
    switch (event->type()) {
    case QEvent::FocusIn: {
        P_BOOL_C->hide();
        QPalette pal = colored->palette();
        if (pal.color(QPalette::Base) != readOnly) {
            pal.setColor(QPalette::Base, colors_.enter);
            colored->setPalette(pal);
        }
        trigger(QStringLiteral("A_IMEMODE_TRIGGER"));
        return false;
    }
    case QEvent::FocusOut: {
        QPalette pal = colored->palette();
        if (pal.color(QPalette::Base) != readOnly) {
            pal.setColor(QPalette::Base, colors_.window);
            colored->setPalette(pal);
        }
        return false;
    }
    case QEvent::KeyPress: {
        if (watched != QApplication::focusWidget())
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        // Escape in a cover field is the close box's request: the typed text
        // counts as a change and the save question comes (an open drop-down
        // list takes its own Escape).
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            if (auto *box = qobject_cast<QComboBox *>(field); box && box->view() && box->view()->isVisible())
                return false;
            w_.close();
            return true;
        }
        if (memo)
            return false;
        if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier))
            return false;
        if (auto *box = qobject_cast<QComboBox *>(field); box && box->view() && box->view()->isVisible())
            return false;
        const int k = key->key();
        const bool forward = k == Qt::Key_Down || k == Qt::Key_Return || k == Qt::Key_Enter;
        if (!forward && k != Qt::Key_Up)
            return false;

        // As Tab and Shift+Tab.
        QKeyEvent tab(QEvent::KeyPress, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                      forward ? Qt::NoModifier : Qt::ShiftModifier);
        QApplication::sendEvent(field, &tab);
        return true;
    }
    default:
        return false;
    }
}

void TLineGrids::mousePressed(TMultiTitleJvDBGrid *g, QMouseEvent *mouse)
{
    COPY_LINE = 0;
    COPY_RECNO = 0;
    MOVE_MODE = false;
    ds::ClientDataSet *d = g->dataSet();
    const QModelIndex at = g->indexAt(mouse->position().toPoint());
    if (!d || !at.isValid() || !g->IsEditing())
        return;
    const RowValue row = VisibleRow(*d, at.row());
    const LineKind kind = KindOf(row);
    const QString field = g->column(g->horizontalHeader()->visualIndex(at.column())).fieldName;
    if ((kind.sum() && field != kTEKIYO) || (kind.expense && field != fields_.expenseInput))
        g->setFocus();  // closes the cell editor
}

bool TLineGrids::gridKey(TMultiTitleJvDBGrid *g, QKeyEvent *key)
{
    const int k = key->key();
    const Qt::KeyboardModifiers mods = key->modifiers();
    ds::ClientDataSet *d = g->dataSet();
    if (locked(false)) {
        if (k == Qt::Key_Down && d && g->currentIndex().row() == d->VisibleRowCount() - 1) {
            locked(true);
            return true;
        }
        return !isNavigation(k);
    }
    if (!d || !d->Active() || d->IsEmpty())
        return false;
    const RowValue row = CurrentRow(*d);
    const LineKind kind = KindOf(row);
    const QString field = g->SelectedFieldName();
    const int col = g->SelectedIndex();
    const bool editing = g->IsEditing();
    const bool shift = mods & Qt::ShiftModifier;
    TMultiTitleJvDBGrid *g1 = w_.DBGrid1;
    TMultiTitleJvDBGrid *g2 = w_.DBGrid2;
    auto nextLine = [&] {
        if (g->currentIndex().row() >= d->VisibleRowCount() - 1) {
            if (QAction *append = w_.findChild<QAction *>(QStringLiteral("A_APPEND")))
                append->trigger();
            return;
        }
        d->Next();
        moveTo(g1, 0);
    };

    if ((k == Qt::Key_Delete && (mods & Qt::ControlModifier)) || k == Qt::Key_Insert)
        return true;
    if (k == Qt::Key_Tab && !shift && g == g2 && (field == kTAX_FLG || field == QLatin1String("HIDE_CHILD_FLG")) &&
        !kind.total()) {
        nextLine();
        return true;
    }
    if (k == Qt::Key_Backtab && g == g1 && col == 0) {
        if (g->currentIndex().row() > 0) {
            d->Prior();
            moveTo(g2, std::max(0, g2->columnCount() - 2));
        }
        return true;
    }
    if (k == Qt::Key_Delete && !editing) {
        const ds::Field *f = d->FindField(field);
        const bool readOnly = col >= 0 && g->column(col).readOnly;
        const bool lookup = f && f->Kind() == ds::FieldKind::Lookup;
        if (f && f->Kind() == ds::FieldKind::Data && MayClearCell(fields_, kind, field, readOnly, lookup) &&
            !f->IsNull()) {
            d->Edit();
            d->FieldByName(field).Clear();
        }
        return true;
    }
    // Typing by line kind.
    if (kind.total()) {
        if (k == Qt::Key_Down)
            return true;
        if (field != kTEKIYO && !(k == Qt::Key_Up || k == Qt::Key_Left || k == Qt::Key_Right || isJump(k)))
            return true;
    } else if (kind.subtotal() && field != kTEKIYO && !isNavigation(k) && k != Qt::Key_Return && k != Qt::Key_Enter) {
        return true;
    }
    MOVE_MODE = !isArrow(k);
    // Between the two grids.
    const bool lastFixed = g == g1 && col == g1->columnCount() - 1;
    if (lastFixed && ((k == Qt::Key_Right && !editing) || (k == Qt::Key_Tab && !shift))) {
        moveTo(g2, 0);
        return true;
    }
    if (g == g2 && col == 0 && ((k == Qt::Key_Left && !editing) || k == Qt::Key_Backtab)) {
        moveTo(g1, g1->columnCount() - 1);
        return true;
    }
    // The check box takes the Space key.
    if (k == Qt::Key_Space && P_BOOL_C->isVisible()) {
        CB_CLICK_FLG = true;
        CB_BOOL_C->setChecked(!CB_BOOL_C->isChecked());
        onCheckBoxClicked();
        return true;
    }
    if (k == Qt::Key_Return || k == Qt::Key_Enter)
        return gridChar(g, key);
    const QString text = key->text();
    if (!text.isEmpty() && text.at(0).isPrint() && !(mods & Qt::ControlModifier) && !TakesTyping(fields_, kind, field))
        return true;
    return false;
}

bool TLineGrids::gridChar(TMultiTitleJvDBGrid *g, QKeyEvent *)
{
    ds::ClientDataSet *d = g->dataSet();
    const RowValue row = CurrentRow(*d);
    const LineKind kind = KindOf(row);
    const QString field = g->SelectedFieldName();
    const bool editing = g->IsEditing();
    TMultiTitleJvDBGrid *g1 = w_.DBGrid1;
    TMultiTitleJvDBGrid *g2 = w_.DBGrid2;
    auto commitEdit = [&] {
        if (editing)
            g->setFocus();  // closes the editor and writes its text
    };
    auto move = [&] {
        commitEdit();
        const int col = g->SelectedIndex();
        if (g == g1 && col >= g1->columnCount() - 1)
            moveTo(g2, 0);
        else if (g == g2 && col >= g2->columnCount() - 1)
            moveTo(g2, col);
        else
            moveTo(g, col + 1);
    };
    auto nextLine = [&] {
        commitEdit();
        if (g->currentIndex().row() >= d->VisibleRowCount() - 1) {
            if (QAction *append = w_.findChild<QAction *>(QStringLiteral("A_APPEND")))
                append->trigger();
            return;
        }
        d->Next();
        moveTo(g1, 0);
    };
    if (P_BOOL_C->isVisible()) {
        move();
        return true;
    }
    if (EnterMovesOn(fields_, kind, field)) {
        move();
        return true;
    }
    MOVE_MODE = true;
    if (kind.total())
        return field != kTEKIYO;
    if (kind.subtotal()) {
        if (field == kTEKIYO && !editing)
            return false;
        nextLine();
        return true;
    }
    if (!kind.ordinary() && !(kind.expense && !fields_.expenseInput.isEmpty() && field == fields_.expenseInput)) {
        nextLine();
        return true;
    }
    if (!editing)
        return false;  // the grid opens the cell editor
    if (g == g1 && g->SelectedIndex() == g1->columnCount() - 1) {
        commitEdit();
        moveTo(g2, 0);
    } else if (g == g2 && (field == kTAX_FLG || field == QLatin1String("HIDE_CHILD_FLG"))) {
        nextLine();
    } else {
        move();
    }
    return true;
}

}  // namespace window
