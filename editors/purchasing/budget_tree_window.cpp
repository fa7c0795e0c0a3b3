/*
 * Holds the shared parts of the windows that show a budget tree: action set-up, view settings,
 * cell and header painting, and a tree view that can lay a second view over its first columns.
 * Delegate::paint draws the cell and then calls the subclass's paintOver, which can use
 * PaintLevelMark and PaintFocusFrame. The overlay is itself a TreeView sharing the model,
 * selection model and delegate; signals in both directions keep expansion, column widths and
 * vertical scrolling equal. FreezeColumns copies the view's settings once, so the view has to be
 * configured before that call.
 */
#include "editors/purchasing/budget_tree_window.h"

#include "app/frame/main_frame.h"
#include "app/settings/main_settings.h"

#include <QApplication>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>

#include <algorithm>

namespace budget_tree {

// Looking an action up by a name that is not in the set gives null, so a window may leave out
// A_MANUAL or A_HOMEPAGE and simply gets no connection for it.
QHash<QString, QAction *> MakeActions(QWidget &w, const window::ActionSet &specs)
{
    QHash<QString, QAction *> actions = window::MakeActions(w, specs);
    for (const window::ActionSpec &spec : specs)
        if (QAction *a = actions.value(QString::fromLatin1(spec.name)))
            a->setStatusTip(QString::fromUtf8(spec.hint));
    if (QAction *a = actions.value(QStringLiteral("A_MANUAL")))
        QObject::connect(a, &QAction::triggered, &w, [] {
            // F_main is read when the action fires, not when it is connected, so the main window
            // may come or go in between.
            if (F_main && F_main->A_MANUAL)
                F_main->A_MANUAL->trigger();
        });
    if (QAction *a = actions.value(QStringLiteral("A_HOMEPAGE")))
        QObject::connect(a, &QAction::triggered, &w, [] {
            if (F_main && F_main->A_HOMEPAGE)
                F_main->A_HOMEPAGE->trigger();
        });
    return actions;
}

void SetUpView(QTreeView &view, QAbstractItemModel &model)
{
    view.setModel(&model);
    // Lets Qt measure one row and use its height for the rest, which holds as long as the rows
    // really are equally high.
    view.setUniformRowHeights(true);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.setTextElideMode(Qt::ElideNone);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void SetUpBudgetRows(QTreeView &view)
{
    // PaintLevelMark's band is 15 px at most and is cut to the indentation, so at this step the
    // band exactly fills the first level.
    view.setIndentation(15);
    view.setContextMenuPolicy(Qt::CustomContextMenu);
    view.setStyleSheet(QStringLiteral("QTreeView::item { height: 20px; }"));
}

// The subclass gets the view's original option rather than the adjusted copy, so paintOver still
// sees the selected and focus flags that initStyleOption strips.
void Delegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    FitText(opt, index);
    const QWidget *w = opt.widget;
    (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
    // PaintFocusFrame leaves its pen set; the save and restore keep that from reaching the next
    // cell.
    p->save();
    paintOver(p, option, index);
    p->restore();
}

void Delegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // The style would draw a selected cell's text in the highlight text
    // colour over the model's background, leaving the focused row blank.
    option->state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
    // The comparison is with one index, column included, so the other cells of a selected row keep
    // the model's background. The frozen view shares the selection model and therefore marks the
    // same cell.
    const auto *view = qobject_cast<const QAbstractItemView *>(option->widget);
    if (view && view->currentIndex() == index)
        option->backgroundBrush = settings::ToQColor(settings::Current().SelectGridColor);
}

void Delegate::PaintLevelMark(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index,
                              const QColor &color)
{
    const auto *view = qobject_cast<const QTreeView *>(option.widget);
    if (!view) {
        p->fillRect(QRect(option.rect.left(), option.rect.top(), 15, option.rect.height()), color);
        return;
    }
    // The left edge comes from the header because the tree column's option.rect starts after the
    // indentation. Without a tree view, the branch above has just option.rect to go by.
    const int left = view->header()->sectionViewportPosition(index.column());
    const QRect band(left, option.rect.top(), std::min(15, view->indentation()), option.rect.height());
    p->fillRect(band, color);
    // The band lies over the first step of the row's branches: what the
    // tree drew there is drawn again over it.
    if (!view->rootIsDecorated())
        return;
    if (const auto *tree = dynamic_cast<const TreeView *>(view); tree && tree->TreeLines()) {
        // PaintTreeLines places its lines from the right end of the branch area, so it needs the
        // full width: at 15 px a step, a row two levels below the top has depth 3 and an area of
        // 45 px. The clip then lets through just the part that the band covered.
        int depth = 1;
        for (QModelIndex a = index.parent(); a.isValid(); a = a.parent())
            ++depth;
        p->save();
        p->setClipRect(band);
        tree->PaintTreeLines(p, QRect(left, band.top(), view->indentation() * depth, band.height()), index);
        p->restore();
    }
    // The arrow of a deeper row stands in a later step, outside the band, so redrawing is needed
    // for top-level rows with children alone.
    if (index.parent().isValid() || !index.model()->hasChildren(index))
        return;
    // A view item's option, as the tree's own branches take it: a style
    // sheet's style draws no arrow for a plain one.
    QStyleOptionViewItem branch;
    branch.initFrom(view);
    branch.rect = QRect(left, option.rect.top(), view->indentation(), option.rect.height());
    branch.state = QStyle::State_Item | QStyle::State_Children | QStyle::State_Enabled;
    if (view->isExpanded(index))
        branch.state |= QStyle::State_Open;
    if (index.sibling(index.row() + 1, 0).isValid())
        branch.state |= QStyle::State_Sibling;
    view->style()->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, p, view);
}

// Called cell by cell: each cell adds its stretch of the top and bottom lines, and the first and
// last columns close the sides. The bottom line lies one pixel inside, so for a cell with top 0
// and height 20, where bottom() is 19, it is drawn at 18.
void Delegate::PaintFocusFrame(QPainter *p, const QRect &r, int column, int lastColumn)
{
    p->setPen(settings::ToQColor(settings::Current().SelectGridBorderColor));
    p->drawLine(r.topLeft(), r.topRight());
    p->drawLine(r.left(), r.bottom() - 1, r.right(), r.bottom() - 1);
    if (column == 0)
        p->drawLine(r.topLeft(), r.bottomLeft());
    if (column == lastColumn)
        p->drawLine(r.right() - 1, r.top(), r.right() - 1, r.bottom());
}

Header::Header(QWidget *parent, int height, Qt::Alignment align, int sections)
    : QHeaderView(Qt::Horizontal, parent), align_(align), sections_(sections)
{
    setFixedHeight(height);
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(11);
    setFont(f);
}

void Header::paintSection(QPainter *p, const QRect &rect, int section) const
{
    // With a limit set, sections beyond it are left unpainted; a negative limit skips this test.
    if (sections_ >= 0 && (section < 0 || section >= sections_))
        return;
    const TMainSettings &s = settings::Current();
    p->save();
    p->fillRect(rect, QColor(0xC0, 0xC0, 0xC0));
    // The title colour covers one pixel less at the right and bottom, so the silver beneath stays
    // visible there as the dividing line.
    QRect in = rect.adjusted(0, 0, -1, -1);
    p->fillRect(in, settings::ToQColor(s.TitleColor));
    in.setTop(in.top() + 1);
    p->setPen(settings::ToQColor(s.TitleFontColor));
    p->setFont(font());
    p->drawText(in, align_, model()->headerData(section, Qt::Horizontal).toString());
    p->restore();
}

TreeView::TreeView(QWidget *parent) : QTreeView(parent) {}

// Works before FreezeColumns as well, which hands the current setting to the frozen view when it
// creates it.
void TreeView::SetTreeLines(bool on)
{
    treeLines_ = on;
    if (frozen_)
        frozen_->SetTreeLines(on);
    viewport()->update();
}

// The base class paints first, so the dotted lines lie over its branches and arrows.
void TreeView::drawBranches(QPainter *p, const QRect &rect, const QModelIndex &index) const
{
    QTreeView::drawBranches(p, rect, index);
    if (treeLines_ && index.isValid())
        PaintTreeLines(p, rect, index);
}

void TreeView::PaintTreeLines(QPainter *p, const QRect &rect, const QModelIndex &index) const
{
    // The branch area holds one step per level, the line's own last.
    const int step = indentation();
    const int mid = rect.top() + rect.height() / 2;
    const bool parentLine = model()->hasChildren(index);
    auto hasNext = [this](const QModelIndex &i) { return i.row() + 1 < model()->rowCount(i.parent()); };
    p->save();
    p->setPen(QPen(Qt::gray, 1, Qt::DotLine));
    int right = rect.right();
    // The x of the vertical line in the row's own step. With 15 px steps and an area from 0 to 29,
    // that is 29 - 15 + 1 + 7 = 22; the parent's line then falls at 7.
    int x = right - step + 1 + step / 2;
    // The line's own step: from above to its middle (nothing stands above
    // the first line of all), on down when a sibling follows, then across to
    // the text; the arrow of a parent line is left clear.
    const int gap = parentLine ? 5 : 0;
    if (index.parent().isValid() || index.row() > 0)
        p->drawLine(x, rect.top(), x, mid - gap);
    if (hasNext(index))
        p->drawLine(x, mid + gap, x, rect.bottom());
    p->drawLine(x + gap, mid, right, mid);
    // Each ancestor with a sibling after it: a line through the whole row.
    for (QModelIndex a = index.parent(); a.isValid(); a = a.parent()) {
        x -= step;
        if (hasNext(a))
            p->drawLine(x, rect.top(), x, rect.bottom());
    }
    p->restore();
}

// Builds the overlay from the present state of this view. It is meant to be called once: a further
// call would create another overlay and connect the signals again.
void TreeView::FreezeColumns(int count, QHeaderView *header)
{
    frozenCount_ = count;
    frozen_ = new TreeView(this);
    frozen_->setObjectName(objectName() + QStringLiteral("_FIXED"));
    frozen_->setHeader(header);
    header->setSectionsMovable(false);
    frozen_->setModel(model());
    // Has to follow setModel, which gives the view a new selection model of its own; sharing this
    // one makes a click in either view select in both.
    frozen_->setSelectionModel(selectionModel());
    frozen_->setItemDelegate(itemDelegate());
    frozen_->setUniformRowHeights(uniformRowHeights());
    frozen_->setIndentation(indentation());
    frozen_->setRootIsDecorated(rootIsDecorated());
    frozen_->setSelectionBehavior(selectionBehavior());
    frozen_->setSelectionMode(selectionMode());
    frozen_->setTextElideMode(textElideMode());
    frozen_->setEditTriggers(editTriggers());
    frozen_->setExpandsOnDoubleClick(expandsOnDoubleClick());
    frozen_->SetTreeLines(treeLines_);
    // The overlay takes no focus, so keys stay with the tree beneath it.
    frozen_->setFocusPolicy(Qt::NoFocus);
    frozen_->setFrameShape(QFrame::NoFrame);
    frozen_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frozen_->setContextMenuPolicy(Qt::CustomContextMenu);
    hideUnfrozen();
    for (int c = 0; c < count; ++c)
        frozen_->setColumnWidth(c, columnWidth(c));

    // The two views move together.
    connect(frozen_->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    // The link runs both ways but settles at once, because a scroll bar emits valueChanged only
    // when its value really changes.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, frozen_->verticalScrollBar(), &QScrollBar::setValue);
    // expand and collapse do nothing for a row already in that state, which ends the echo between
    // the two views.
    connect(this, &QTreeView::expanded, frozen_, [this](const QModelIndex &i) { frozen_->expand(i); });
    connect(this, &QTreeView::collapsed, frozen_, [this](const QModelIndex &i) { frozen_->collapse(i); });
    connect(frozen_, &QTreeView::expanded, this, [this](const QModelIndex &i) { expand(i); });
    connect(frozen_, &QTreeView::collapsed, this, [this](const QModelIndex &i) { collapse(i); });
    // The width comparison stops the two headers from answering each other without end. The
    // overlay is placed again after each resize, since its own width is the sum of the frozen
    // columns.
    connect(QTreeView::header(), &QHeaderView::sectionResized, frozen_, [this](int c, int, int size) {
        if (c < frozenCount_ && frozen_->columnWidth(c) != size)
            frozen_->setColumnWidth(c, size);
        placeFrozen();
    });
    connect(header, &QHeaderView::sectionResized, this, [this](int c, int, int size) {
        if (c < frozenCount_ && columnWidth(c) != size)
            setColumnWidth(c, size);
    });
    // The frozen columns keep the left: they are not moved, nor anything before them.
    connect(QTreeView::header(), &QHeaderView::sectionMoved, this, [this](int logical, int, int) {
        QHeaderView *h = QTreeView::header();
        for (int c = 0; c < frozenCount_; ++c)
            if (h->visualIndex(c) != c) {
                // Without the blocker each correcting move would call this handler again. Example
                // with two frozen columns: column 5 dropped in first place pushes 0 and 1 along;
                // moving 0 and then 1 back leaves the order 0, 1, 5.
                QSignalBlocker block(h);
                h->moveSection(h->visualIndex(c), c);
            }
        (void)logical;
        // The blocked moves did not tell the view, so the repaint is asked for here.
        viewport()->update();
    });
    connect(model(), &QAbstractItemModel::modelReset, frozen_, [this] { hideUnfrozen(); });
    connect(frozen_, &QAbstractItemView::doubleClicked, this, &QAbstractItemView::doubleClicked);
    connect(frozen_, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The point is converted by way of the screen, so receivers can treat it as a position in
        // this tree's own viewport.
        emit customContextMenuRequested(viewport()->mapFromGlobal(frozen_->viewport()->mapToGlobal(pos)));
    });
    placeFrozen();
    frozen_->show();
}

void TreeView::hideUnfrozen()
{
    if (!frozen_ || !model())
        return;
    // Runs again after a model reset, when the columns may have changed. With three frozen
    // columns, 0 to 2 show and those from 3 on are hidden.
    for (int c = 0; c < model()->columnCount(); ++c)
        frozen_->setColumnHidden(c, c >= frozenCount_);
}

// The base call does not report each row through expanded, so the linked signals would not carry
// it and the overlay is told directly. The same goes for collapseAll.
void TreeView::expandAll()
{
    QTreeView::expandAll();
    if (frozen_)
        frozen_->QTreeView::expandAll();
}

void TreeView::collapseAll()
{
    QTreeView::collapseAll();
    if (frozen_)
        frozen_->QTreeView::collapseAll();
}

void TreeView::placeFrozen()
{
    if (!frozen_)
        return;
    int width = 0;
    // Hidden columns take no room: frozen widths of 40, 200 and 60 give an overlay of 300 px, or
    // 100 px when the second is hidden. The height ends at the viewport, so a horizontal scroll
    // bar stays uncovered.
    for (int c = 0; c < frozenCount_; ++c)
        if (!isColumnHidden(c))
            width += columnWidth(c);
    frozen_->setGeometry(frameWidth(), frameWidth(), width, viewport()->height() + QTreeView::header()->height());
}

void TreeView::resizeEvent(QResizeEvent *event)
{
    QTreeView::resizeEvent(event);
    placeFrozen();
}

// Header height or scroll bars can change without the widget being resized, so the overlay is
// placed here too.
void TreeView::updateGeometries()
{
    QTreeView::updateGeometries();
    placeFrozen();
}

std::optional<QSize> StoredSize(const os::Registry::Bounds &b)
{
    if (b.width && b.height && *b.width > 0 && *b.height > 0)
        return QSize(*b.width, *b.height);
    return std::nullopt;
}

std::optional<QRect> StoredRect(const os::Registry::Bounds &b)
{
    // Top and left may be negative, as on a screen to the left of the main one; just the size is
    // tested for being positive.
    if (b.top && b.left && StoredSize(b))
        return QRect(*b.left, *b.top, *b.width, *b.height);
    return std::nullopt;
}

}  // namespace budget_tree
