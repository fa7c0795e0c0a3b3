#pragma once

// What the budget view and its two summary windows share about their tree:
// the view's set-up, the row pictures, the expansion kept in the tree, the
// level mark and focus frame, the title-coloured header and the stored size.

#include "app/grid/multi_title_grid.h"
#include "editors/window/command_table.h"
#include "platform/os/registry.h"
#include "platform/tree/tree_model.h"

#include <QHeaderView>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <optional>

namespace budget_tree {

// The window's actions, each with its hint as status tip; the manual and
// home page commands pass on to the main window's.
QHash<QString, QAction *> MakeActions(QWidget &w, const window::ActionSet &specs);

// Read-only rows chosen a whole line at a time, texts never shortened.
void SetUpView(QTreeView &view, QAbstractItemModel &model);
// The budget's own rows: 15 px steps, 20 px lines, a pop-up of its own.
void SetUpBudgetRows(QTreeView &view);

// A closing line shows a sheet; a node whose children are hidden, or that
// stands under such a node, or that has none shows an item; any other a folder.
template <class Tree>
QVariant NodeIcon(const QStyle &style, const Tree &t, tree::NodeId n)
{
    const auto &d = t.Data(n);
    if (d.IsClosingLine())
        return style.standardIcon(QStyle::SP_FileDialogDetailedView);
    bool item = !t.HasChildren(n) || d.R_HIDE_CHILD_FLG == u"○";
    for (tree::NodeId a = t.Parent(n); !item && a != tree::NoNode; a = t.Parent(a))
        item = t.Data(a).R_HIDE_CHILD_FLG == u"○";
    return style.standardIcon(item ? QStyle::SP_FileIcon : QStyle::SP_DirIcon);
}

// Keeps the tree's own expanded marks in step with the view.
template <class Tree>
void TrackExpansion(QObject *context, QTreeView &view, tree::NodeTreeModel &model, Tree &t)
{
    auto keep = [&model, &t](const QModelIndex &i, bool on) {
        if (const tree::NodeId n = model.NodeOf(i); n != tree::NoNode)
            t.SetExpanded(n, on);
    };
    QObject::connect(&view, &QTreeView::expanded, context, [keep](const QModelIndex &i) { keep(i, true); });
    QObject::connect(&view, &QTreeView::collapsed, context, [keep](const QModelIndex &i) { keep(i, false); });
}

// Paints a cell in the model's colours: the focused row keeps its texts
// and backgrounds (the frame marks it), the focused cell alone takes the
// selection colour; then what paintOver adds. A number wider than its
// column is painted as the grids paint it (a fill of "#") and shows its
// whole text on hover.
class Delegate : public grid::FittingItemDelegate {
public:
    using grid::FittingItemDelegate::FittingItemDelegate;
    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    virtual void paintOver(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const = 0;
    // The level mark: a 15 px band at the left edge of the row, in the
    // indentation before the line's picture and name (a top-level line's
    // expand button is drawn again over it).
    static void PaintLevelMark(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index,
                               const QColor &color);
    // The focused row's frame in the grid border colour of the settings.
    static void PaintFocusFrame(QPainter *p, const QRect &r, int column, int lastColumn);
};

// Silver frame, title colour and the model's header text in the title font colour.
class Header : public QHeaderView {
public:
    // sections: where the painting stops (all of them when negative).
    Header(QWidget *parent, int height, Qt::Alignment align, int sections = -1);

protected:
    void paintSection(QPainter *p, const QRect &rect, int section) const override;

private:
    Qt::Alignment align_;
    int sections_;
};

// The budget view's tree. Tree lines (dotted, from each line to its parent's)
// are drawn while TreeLines is on. FreezeColumns keeps the first columns at
// the left while the tree scrolls sideways: a second view lies over them,
// showing the same rows with the same model, selection, expansion, widths
// and cell painting, and scrolls up and down with it; clicks on it act on
// the tree.
class TreeView : public QTreeView {
public:
    explicit TreeView(QWidget *parent = nullptr);

    bool TreeLines() const { return treeLines_; }
    void SetTreeLines(bool on);
    // Draws the tree lines of `index`'s row into its branch area `rect`.
    void PaintTreeLines(QPainter *p, const QRect &rect, const QModelIndex &index) const;
    // After the model, delegate, style and widths are set; `header` becomes
    // the frozen view's header.
    void FreezeColumns(int count, QHeaderView *header);
    QTreeView *FrozenView() const { return frozen_; }
    // Both views at once.
    void expandAll();
    void collapseAll();

protected:
    void drawBranches(QPainter *p, const QRect &rect, const QModelIndex &index) const override;
    void resizeEvent(QResizeEvent *event) override;
    void updateGeometries() override;

private:
    void placeFrozen();
    void hideUnfrozen();

    bool treeLines_ = false;
    int frozenCount_ = 0;
    TreeView *frozen_ = nullptr;
};

// The stored size when both width and height are there and positive.
std::optional<QSize> StoredSize(const os::Registry::Bounds &b);
// The stored place and size when all four are there and the size positive.
std::optional<QRect> StoredRect(const os::Registry::Bounds &b);

}  // namespace budget_tree
