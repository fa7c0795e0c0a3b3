#include "editors/purchasing/budget_tree_window.h"

#include "app/main/f_main.h"
#include "app/settings/main_settings.h"

#include <QPainter>

#include <algorithm>

namespace budget_tree {

QHash<QString, QAction *> MakeActions(QWidget &w, const window::ActionSet &specs)
{
    QHash<QString, QAction *> actions = window::MakeActions(w, specs);
    for (const window::ActionSpec &spec : specs)
        if (QAction *a = actions.value(QString::fromLatin1(spec.name)))
            a->setStatusTip(QString::fromUtf8(spec.hint));
    if (QAction *a = actions.value(QStringLiteral("A_MANUAL")))
        QObject::connect(a, &QAction::triggered, &w, [] {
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
    view.setUniformRowHeights(true);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.setTextElideMode(Qt::ElideNone);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
}

void SetUpBudgetRows(QTreeView &view)
{
    view.setIndentation(15);
    view.setContextMenuPolicy(Qt::CustomContextMenu);
    view.setStyleSheet(QStringLiteral("QTreeView::item { height: 20px; }"));
}

void Delegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::paint(p, option, index);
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
    const int left = view->header()->sectionViewportPosition(index.column());
    const QRect band(left, option.rect.top(), std::min(15, view->indentation()), option.rect.height());
    p->fillRect(band, color);
    if (index.parent().isValid() || !view->rootIsDecorated() || !index.model()->hasChildren(index))
        return;
    QStyleOption branch;
    branch.initFrom(view);
    branch.rect = QRect(left, option.rect.top(), view->indentation(), option.rect.height());
    branch.state = QStyle::State_Item | QStyle::State_Children | QStyle::State_Enabled;
    if (view->isExpanded(index))
        branch.state |= QStyle::State_Open;
    if (index.sibling(index.row() + 1, 0).isValid())
        branch.state |= QStyle::State_Sibling;
    view->style()->drawPrimitive(QStyle::PE_IndicatorBranch, &branch, p, view);
}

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
    if (sections_ >= 0 && (section < 0 || section >= sections_))
        return;
    const TMainSettings &s = settings::Current();
    p->save();
    p->fillRect(rect, QColor(0xC0, 0xC0, 0xC0));
    QRect in = rect.adjusted(0, 0, -1, -1);
    p->fillRect(in, settings::ToQColor(s.TitleColor));
    in.setTop(in.top() + 1);
    p->setPen(settings::ToQColor(s.TitleFontColor));
    p->setFont(font());
    p->drawText(in, align_, model()->headerData(section, Qt::Horizontal).toString());
    p->restore();
}

std::optional<QSize> StoredSize(const os::Registry::Bounds &b)
{
    if (b.width && b.height && *b.width > 0 && *b.height > 0)
        return QSize(*b.width, *b.height);
    return std::nullopt;
}

std::optional<QRect> StoredRect(const os::Registry::Bounds &b)
{
    if (b.top && b.left && StoredSize(b))
        return QRect(*b.left, *b.top, *b.width, *b.height);
    return std::nullopt;
}

}  // namespace budget_tree
