/*
 * Shows a dataset in a table view whose neighbouring titles can share an upper line and whose
 * cells are painted, edited and checked by a delegate of its own. setDataSet puts a model over the
 * dataset and applyColumns hands it the column list; from then on a column has a logical index
 * (its place in columns_) and a display index (its place in the header), and the two differ once
 * columns are moved. Typed text passes from the editor through setModelData and CheckCellInput to
 * the model. A refusal at either stage ends in refuseCell, which opens the cell again on the
 * refused text.
 */
#include "app/grid/multi_title_grid.h"
#include "app/grid/fitting_line_edit.h"

#include "app/grid/grid_layout.h"
#include "app/settings/main_settings.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/dataset_model.h"
#include "platform/dataset/errors.h"
#include "platform/dataset/field.h"
#include "platform/dataset/money.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHash>
#include <QHelpEvent>
#include <QDir>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <QDate>

#include <algorithm>
#include <cmath>

namespace grid {

namespace {

const QColor kSilver(0xC0, 0xC0, 0xC0);
constexpr int kButtonWidth = 17;  // the ellipsis button of a cell
// Stands in for a column width of zero or less; the column list itself keeps the width it was
// given.
constexpr int kDefaultWidth = 64;
const QString kEllipsis = QStringLiteral("\u2026");

// The cell editor. A cell entered by Tab, Enter, an arrow key or by typing
// is replaced by what is typed first, as in a spreadsheet; F2 and a
// double-click edit the text in place (the caret at its end). The first
// caret move or click in the editor gives up the replacing.
//
// The editor takes its cell's place, and grows beyond the cell while its
// text needs more room (leftwards in a right-aligned column, as its text
// stands there), so that what is typed stays readable.
class CellEdit : public QLineEdit {
public:
    explicit CellEdit(QWidget *parent) : QLineEdit(parent)
    {
        // The signal comes for setText as well as for typing, so the editor also takes its size
        // when the delegate fills it.
        connect(this, &QLineEdit::textChanged, this, [this] { fit(); });
    }

    // Places the editor on `cell`, within `area` (the viewport's rectangle).
    void Place(const QRect &cell, const QRect &area)
    {
        cell_ = cell;
        area_ = area;
        fit();
    }

    // How the editor was opened: `replace` selects the whole text and lets
    // the first typed character replace it, else the caret goes to the end.
    void Enter(bool replace)
    {
        replace_ = replace;
        if (replace) {
            // The selection shows the user what will be replaced; the replacing itself hangs on
            // replace_, since the key handler selects everything again before the first character
            // goes in.
            selectAll();
        } else {
            deselect();
            end(false);
        }
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // F2 in an open cell edits in place, however the cell was entered:
        // the caret to the end, so that typing goes after the text.
        if (event->key() == Qt::Key_F2 && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            Enter(false);
            event->accept();
            return;
        }
        if (replace_) {
            const QString t = event->text();
            // A printable character without Ctrl replaces the text: everything is selected once
            // more, whatever the selection is by now, and the base class then types over it.
            // Ctrl+C takes the other branch and copies the selection that still stands.
            if (!t.isEmpty() && t.at(0).isPrint() && !(event->modifiers() & Qt::ControlModifier)) {
                replace_ = false;
                selectAll();
            } else if (event->key() != Qt::Key_Shift && event->key() != Qt::Key_Control &&
                       event->key() != Qt::Key_Alt && event->key() != Qt::Key_Meta) {
                // Shift, Ctrl, Alt or Meta pressed alone keep the replacing on, so that holding
                // Shift for a capital letter does not give it up before the letter comes. Other
                // keys, such as an arrow, end it.
                replace_ = false;
            }
        }
        QLineEdit::keyPressEvent(event);
    }
    void inputMethodEvent(QInputMethodEvent *event) override
    {
        // Composed text arrives first as a preedit string and later as a commit, so the replacing
        // has to happen at the first of the two that carries text. An event with both strings
        // empty leaves the mode as it is.
        if (replace_ && (!event->commitString().isEmpty() || !event->preeditString().isEmpty())) {
            replace_ = false;
            selectAll();
        }
        QLineEdit::inputMethodEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        replace_ = false;
        QLineEdit::mousePressEvent(event);
    }

private:
    void fit()
    {
        // Until Place has been called the cell is an empty rectangle, and a text set before that
        // must not move the editor.
        if (!cell_.isValid())
            return;
        // The text, the text margins (the "..." button), the edit's own
        // margin of two pixels each side and the caret.
        const QMargins m = textMargins();
        const int need = fontMetrics().horizontalAdvance(text()) + m.left() + m.right() + 2 * 2 + 2;
        // Each fit starts from the cell, not from the present geometry, so the editor shrinks back
        // when the text gets shorter. Example, left-aligned: a cell from x 100, 64 wide, with 120
        // needed grows to right edge 219. If the viewport ends at 200, the right edge stops there
        // and the left one moves to 81, which again makes 120.
        QRect r = cell_;
        if (need > r.width()) {
            if (alignment() & Qt::AlignRight) {
                // The mirror case: the right edge stays and the left one moves out, and the right
                // edge gives way only when the viewport's left border leaves too little room.
                // QRect's right edge lies inside the rectangle, hence the + 1 and - 1.
                r.setLeft(std::max(area_.left(), r.right() - need + 1));
                if (r.width() < need)
                    r.setRight(std::min(area_.right(), r.left() + need - 1));
            } else {
                r.setRight(std::min(area_.right(), r.left() + need - 1));
                if (r.width() < need)
                    r.setLeft(std::max(area_.left(), r.right() - need + 1));
            }
        }
        if (r != geometry())
            setGeometry(r);
    }

    bool replace_ = false;
    QRect cell_;
    QRect area_;
};

// A cell editor with a "..." button at its right end. The button stands
// beside the text, never over it: the text keeps a margin of its width.
class EllipsisEdit : public CellEdit {
public:
    explicit EllipsisEdit(QWidget *parent) : CellEdit(parent), button_(new QToolButton(this))
    {
        button_->setObjectName(QStringLiteral("ellipsisButton"));
        button_->setText(kEllipsis);
        // Without focus of its own, a click on the button leaves the edit as the focus widget and
        // the caret in the text.
        button_->setFocusPolicy(Qt::NoFocus);
        button_->setCursor(Qt::ArrowCursor);
        setTextMargins(0, 0, kButtonWidth, 0);
    }
    QToolButton *button() const { return button_; }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLineEdit::resizeEvent(event);
        // CellEdit changes its width while the user types, so the button is put back at the right
        // end at every resize, over the text margin the constructor reserved for it.
        button_->setGeometry(width() - kButtonWidth, 0, kButtonWidth, height());
    }

private:
    QToolButton *button_;
};

// Sets a flag for as long as a handler runs, also when it throws.
struct FlagScope {
    // The earlier value is kept and put back, not plain false, so scopes on one flag can nest: the
    // inner one ends and the flag stays set for the outer. The flag is held by reference and must
    // outlive the scope.
    FlagScope(bool &flag) : flag_(flag), previous_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = previous_; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;
    bool &flag_;
    bool previous_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Titles

TitleLines SplitTitle(const QString &title)
{
    // The first semicolon divides the title: "Price;Unit" gives upper "Price" and lower "Unit",
    // and "A;B;C" gives "A" and "B;C". Without a semicolon the whole title is the upper line and
    // twoLines is false, which is how callers tell it from "Price;".
    const qsizetype at = title.indexOf(u';');
    if (at < 0)
        return TitleLines{title, QString(), false};
    return TitleLines{title.left(at), title.mid(at + 1), true};
}

// Gives each title the first and last position of the run it belongs to, by walking from one run
// to the next. "A;x", "A;y", "B", "A;z" give {0,1}, {0,1}, {2,2}, {3,3}: equal upper lines join
// when they are neighbours, not across another title.
QList<std::pair<int, int>> UpperLineSpans(const QStringList &titles)
{
    const int n = static_cast<int>(titles.size());
    QList<std::pair<int, int>> spans;
    spans.reserve(n);
    for (int i = 0; i < n; ++i)
        spans.push_back({i, i});
    int i = 0;
    while (i < n) {
        const TitleLines t = SplitTitle(titles[i]);
        int j = i + 1;
        // Titles with an empty upper line stay apart, so ";x" next to ";y" does not become one
        // run.
        if (t.twoLines && !t.upper.isEmpty()) {
            while (j < n) {
                const TitleLines u = SplitTitle(titles[j]);
                if (!u.twoLines || u.upper != t.upper)
                    break;
                ++j;
            }
        }
        for (int k = i; k < j; ++k)
            spans[k] = {i, j - 1};
        i = j;
    }
    return spans;
}

// Paints the titles from the grid's colours and flags, read at each painting, so a changed colour
// needs no more than a repaint. The grid is its parent and outlives it.
class TitleHeader : public QHeaderView {
public:
    explicit TitleHeader(TMultiTitleJvDBGrid *grid) : QHeaderView(Qt::Horizontal, grid), grid_(grid) {}

protected:
    void paintSection(QPainter *p, const QRect &rect, int logical) const override;

private:
    QLinearGradient gradient(const QRect &r, bool active) const
    {
        QLinearGradient g(r.topLeft(), r.bottomLeft());
        g.setColorAt(0, active ? grid_->TitleActiveColor : grid_->TitleBackColor);
        g.setColorAt(1, active ? grid_->TitleActiveColorTo : grid_->TitleBackColorTo);
        return g;
    }

    TMultiTitleJvDBGrid *grid_;
};

// Called for one section at a time. upperSpanOf decides the form: a column alone in its run is
// painted as one cell, a column in a longer run as an upper share and a lower cell of its own.
void TitleHeader::paintSection(QPainter *p, const QRect &rect, int logical) const
{
    if (!rect.isValid())
        return;
    const TMultiTitleJvDBGrid &g = *grid_;
    p->save();
    // A thin silver frame; without BorderLineFlg two pixels wide at the right and bottom.
    p->fillRect(rect, kSilver);
    const QRect r = g.BorderLineFlg ? rect.adjusted(1, 1, -1, -1) : rect.adjusted(1, 1, -2, -2);

    const QModelIndex cur = g.currentIndex();
    const bool highlighted = g.TitleHighlightFlg && cur.isValid() && cur.column() == logical;
    const QString title = model() ? model()->headerData(logical, Qt::Horizontal).toString() : QString();
    const TitleLines lines = SplitTitle(title);
    const GridColumn *col = g.columnOfLogical(logical);
    const Qt::Alignment halign = (col ? col->titleAlignment : Qt::AlignLeft) & Qt::AlignHorizontal_Mask;
    const int flags = Qt::TextWordWrap | Qt::TextExpandTabs | Qt::AlignVCenter;
    const QColor textColor = highlighted ? g.TitleActiveFontColor : g.TitleFontColor;
    // These are display positions, while `logical` and the model's header data go by logical
    // index; the two must not be mixed once the user has moved a column.
    const auto [first, last] = g.upperSpanOf(logical);

    if (first == last) {
        p->fillRect(r, gradient(r, highlighted));
        p->setPen(textColor);
        // A two-line title with no partner beside it still shows both lines, joined by a line
        // break inside a single cell.
        const QString text = lines.twoLines ? lines.upper + u'\n' + lines.lower : title;
        p->drawText(r.adjusted(0, 3, 0, 0), flags | static_cast<int>(halign), text);
    } else {
        // The upper line is one cell over the run of columns sharing it; each
        // column paints its share. The lower line is the column's own.
        const int split = r.top() + r.height() / 2;
        const int vis = visualIndex(logical);
        QRect upper(r.left(), r.top(), r.width(), split - r.top());
        // On an edge inside the run the upper part reaches out over the silver frame, so that no
        // line shows between columns sharing it. The run's outer edges keep their frame.
        if (vis != first)
            upper.setLeft(rect.left());
        if (vis != last)
            upper.setRight(rect.right());
        const QRect lower(r.left(), split + 1, r.width(), r.bottom() - split);
        // Both halves take the gradient of the whole inner rectangle, not of their own half, so
        // the shading runs on through the split. The upper half is not highlighted, because it
        // belongs to several columns.
        p->fillRect(upper, gradient(r, false));
        p->fillRect(lower, gradient(r, highlighted));

        const int firstLogical = logicalIndex(first), lastLogical = logicalIndex(last);
        // The run's full width in viewport coordinates. Each column centres the same text over
        // this same box and shows just its own share. Three columns of 60 from x 100 give x0 = 101
        // and, with BorderLineFlg, x1 = 279, whichever of them is being painted.
        const int x0 = sectionViewportPosition(firstLogical) + 1;
        const int x1 = sectionViewportPosition(lastLogical) + sectionSize(lastLogical) - (g.BorderLineFlg ? 1 : 2);
        const QRect runUpper(x0, upper.top(), x1 - x0, upper.height());
        p->setClipRect(upper, Qt::IntersectClip);
        p->setPen(g.TitleFontColor);
        p->drawText(runUpper.adjusted(0, 3, 0, 0), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, lines.upper);
        // The clip covers this column's upper share; left on, it would cut the lower line away.
        p->setClipping(false);
        p->setPen(textColor);
        p->drawText(lower, flags | static_cast<int>(halign), lines.lower);
    }
    p->restore();
}

// ---------------------------------------------------------------------------
// Input

CellInput CheckCellInput(int fieldType, const QString &typed)
{
    // The text handed back is what setModelData writes, so it may differ from the typed one. A
    // reason begins with a colon or a particle because the column's caption is put directly before
    // it.
    CellInput in;
    in.text = typed;
    // Tested ahead of the types, so it holds for each kind of field, text included.
    if (typed.contains(QLatin1Char('\t')) || typed.contains(QLatin1Char('\n')) || typed.contains(QLatin1Char('\r'))) {
        in.ok = false;
        in.reason = QStringLiteral("：タブや改行は入力できません。");
        return in;
    }
    const auto type = static_cast<ds::FieldType>(fieldType);
    switch (type) {
    case ds::FieldType::Float:
    case ds::FieldType::Currency:
    case ds::FieldType::Integer:
    case ds::FieldType::SmallInt:
    case ds::FieldType::LargeInt: {
        QString t = MainHelpers::ZENKAKU_TO_HANKAKU(typed).trimmed();
        // Minus signs as the input method gives them.
        t.replace(QChar(0x2212), QLatin1Char('-')).replace(QChar(0x30FC), QLatin1Char('-'));
        // An emptied cell passes as an empty text, which lets the user clear a number.
        if (t.isEmpty()) {
            in.text = QString();
            return in;
        }
        QString plain = t;
        plain.remove(QLatin1Char(','));
        bool ok = false;
        const double d = plain.toDouble(&ok);
        const bool whole = type != ds::FieldType::Float && type != ds::FieldType::Currency;
        if (!ok || !std::isfinite(d) || (whole && d != std::trunc(d))) {
            in.ok = false;
            in.reason = QStringLiteral("に数値を入力してください。");
            return in;
        }
        // The converted amount is thrown away. The call is made for the DataSetError it raises on
        // a figure it cannot take, whose text then becomes the reason.
        try {
            (void)Money::fromDouble(d);
        } catch (const ds::DataSetError &e) {
            in.ok = false;
            in.reason = QStringLiteral("：") + e.text();
            return in;
        }
        in.text = plain;
        return in;
    }
    case ds::FieldType::Timestamp: {
        const QString t = MainHelpers::ZENKAKU_TO_HANKAKU(typed).trimmed();
        if (t.isEmpty()) {
            in.text = QString();
            return in;
        }
        const QString date = MainHelpers::GetDateStr(t);
        // The first ten characters have to be a real calendar date, so a string beginning
        // 2023/02/30 is refused. What is written is the whole string that GetDateStr returned.
        const QDate d = QDate::fromString(date.left(10), QStringLiteral("yyyy/MM/dd"));
        if (!d.isValid()) {
            in.ok = false;
            in.reason = QStringLiteral("に日付を入力してください。");
            return in;
        }
        in.text = date;
        return in;
    }
    // Fields of the remaining types take the text as typed, outer spaces included.
    default:
        return in;
    }
}

QString CellCaption(const QString &title, const QString &displayLabel, const QString &fieldName)
{
    // The title comes first, then the display label, then the field name. "Price;Unit" becomes
    // "PriceUnit"; a title of spaces, or a lone semicolon, has nothing to show and falls through
    // to the label.
    if (!title.trimmed().isEmpty()) {
        const TitleLines t = SplitTitle(title);
        QString one = t.twoLines ? t.upper + t.lower : title;
        one.remove(QLatin1Char('\r')).remove(QLatin1Char('\n'));
        if (!one.trimmed().isEmpty())
            return one.trimmed();
    }
    return displayLabel.isEmpty() ? fieldName : displayLabel;
}

// ---------------------------------------------------------------------------
// Cells

QVariant CellDraw::value(const QString &fieldName) const
{
    // The field is looked up in the dataset and not among the columns, so a draw handler can read
    // fields the grid does not show. No dataset, an unknown field or a row past the visible ones
    // gives an invalid QVariant.
    if (!dataSet || row < 0)
        return QVariant();
    const ds::Field *f = dataSet->FindField(fieldName);
    if (!f || row >= dataSet->VisibleRowCount())
        return QVariant();
    return dataSet->VisibleValue(row, f->Index());
}

void CellDraw::DrawDefault()
{
    if (defaultDrawn || !defaultDrawer)
        return;
    // Set before the drawer runs. A handler may call this itself to draw on top of the default
    // picture, and the delegate's later call then does nothing instead of painting over it.
    defaultDrawn = true;
    defaultDrawer(*this);
}

void CellDraw::DrawText(const QRect &box, const QString &shownText, Qt::Alignment shownAlignment)
{
    if (!painter)
        return;
    const FittedText shown = FitCellText(painter->fontMetrics(), box.width(), shownText, shownAlignment);
    painter->drawText(box, static_cast<int>(shown.alignment) | Qt::TextSingleLine, shown.text);
    // The delegate keeps this for the hover tip. Each call sets it anew, so with several texts in
    // one cell the last one counts, and a last text that fits leaves no tip.
    cutText = shown.text == shownText ? QString() : shownText;
}

// Paints the cells, makes and fills their editors and writes the typed text back. It works
// directly on the grid's state: opening_, refusedAt_ and writingAt_ carry what the steps need to
// tell each other.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(TMultiTitleJvDBGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    // A cell painted cut shows its whole text on hover.
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    static quint64 key(const QModelIndex &index)
    {
        // Row in the upper half, column in the lower: row 2, column 3 gives 0x0000000200000003.
        // The casts to 32 bits keep a negative column from spilling into the row's half.
        return (quint64(quint32(index.row())) << 32) | quint32(index.column());
    }

    TMultiTitleJvDBGrid *grid_;
    // The whole texts of the cells last painted cut, by row and column.
    mutable QHash<quint64, QString> cut_;
};

bool GridDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                             const QModelIndex &index)
{
    if (event && event->type() == QEvent::ToolTip && index.isValid()) {
        // Filled by paint, so the tip matches what stands on the screen. A cell that is not cut
        // goes on to the base class and may show the model's own tip.
        const QString whole = cut_.value(key(index));
        if (!whole.isEmpty()) {
            QToolTip::showText(event->globalPos(), whole, view, option.rect);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

bool GridDelegate::eventFilter(QObject *object, QEvent *event)
{
    // The type first: an editor still gets events (focus, hide) while the
    // grid that owns this delegate is being destroyed, when its members are
    // no longer there to read.
    auto *editor = qobject_cast<QWidget *>(object);
    if (event->type() == QEvent::KeyPress && editor && grid_->enterMovesOn_) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        auto *box = qobject_cast<QComboBox *>(editor);
        // An open drop-down list takes its own Enter (the choice).
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            !(box && box->view() && box->view()->isVisible())) {
            // This commits and closes the editor itself. Returning true afterwards keeps the base
            // class from handling the same Enter a second time.
            grid_->moveOnFromEditor(editor);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

void GridDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                        const QModelIndex &index) const
{
    // CellEdit has no Q_OBJECT, so qobject_cast could not tell it from a plain QLineEdit. The
    // viewport's rectangle is passed along as the limit for its growth.
    if (auto *cell = dynamic_cast<CellEdit *>(editor)) {
        cell->Place(option.rect, grid_->viewport()->rect());
        return;
    }
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
}

bool IsNumberText(const QString &text)
{
    // At least one digit is required, and besides digits just the signs that go with figures are
    // allowed: "1,200", "(35)" and "1.5E+3" are numbers, while "-" has no digit and "12 kg" fails
    // at the k.
    bool digit = false;
    for (const QChar ch : text) {
        if (ch.isDigit())
            digit = true;
        else if (!QStringLiteral(",.-+% ()\u00A5\u2212\u25B2\u25B3eE").contains(ch))
            return false;
    }
    return digit;
}

void FittingItemDelegate::FitText(QStyleOptionViewItem &opt, const QModelIndex &index) const
{
    // Text that is not right-aligned stays untouched here, as the style shortens it while drawing.
    QString cut;
    if (opt.displayAlignment.testFlag(Qt::AlignRight) && !opt.text.isEmpty()) {
        const QWidget *w = opt.widget;
        QStyle *style = w ? w->style() : QApplication::style();
        // The room the style leaves the text: its rectangle less a margin each side.
        const QRect box = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, w);
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w) + 1;
        const FittedText shown = FitCellText(opt.fontMetrics, box.width() - 2 * margin, opt.text, opt.displayAlignment);
        if (shown.text != opt.text) {
            cut = opt.text;
            opt.text = shown.text;
            opt.displayAlignment = shown.alignment;
        }
    }
    // Removing matters as much as storing: a column made wide enough must lose the tip that an
    // earlier, narrower painting left behind.
    if (cut.isEmpty())
        cut_.remove(index);
    else
        cut_.insert(index, cut);
}

void FittingItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // Has to follow initStyleOption, which fills in the model's text. The control is then drawn
    // through the style, because the base class's paint would prepare its own option and bring the
    // uncut text back.
    FitText(opt, index);
    const QWidget *w = opt.widget;
    (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &opt, painter, w);
}

bool FittingItemDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                    const QModelIndex &index)
{
    if (event && event->type() == QEvent::ToolTip && index.isValid()) {
        const QString whole = cut_.value(index);
        if (!whole.isEmpty()) {
            QToolTip::showText(event->globalPos(), whole, view, option.rect);
            return true;
        }
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

FittingLineEdit::FittingLineEdit(QWidget *parent) : QLineEdit(parent)
{
    setReadOnly(true);
}

QRect FittingLineEdit::textBox() const
{
    // The painting and the hover test both measure with this box, so a tip appears exactly when
    // the text is shown cut.
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    // The line edit keeps a margin of 2 pixels each side of its text.
    return style()->subElementRect(QStyle::SE_LineEditContents, &opt, this).marginsRemoved(textMargins())
        .adjusted(2, 0, -2, 0);
}

// The fit is worked out at each painting and text() keeps the whole value. A text that fits is
// left to the base class; otherwise the panel and the shortened text are drawn here, without a
// selection or caret.
void FittingLineEdit::paintEvent(QPaintEvent *event)
{
    const QRect box = textBox();
    const FittedText shown = FitCellText(fontMetrics(), box.width(), text(), alignment());
    painted_ = shown.text;
    if (shown.text == text()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &p, this);
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text));
    p.drawText(box, int(shown.alignment | Qt::AlignVCenter), shown.text);
}

bool FittingLineEdit::event(QEvent *event)
{
    // A box that carries its own tip (the reason a total shows no figure)
    // shows that tip, not its text.
    if (event->type() == QEvent::ToolTip && !text().isEmpty() && toolTip().isEmpty() &&
        FitCellText(fontMetrics(), textBox().width(), text(), alignment()).text != text()) {
        QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), text(), this, rect());
        return true;
    }
    return QLineEdit::event(event);
}

// Returns the text to show and its alignment, both unchanged when the text fits. A right-aligned
// number that does not fit becomes a fill of #, since a figure with digits missing would read as
// another figure. Other right-aligned text loses its beginning, and the rest loses its end and
// moves to the left edge, centred text included.
FittedText FitCellText(const QFontMetrics &metrics, int width, const QString &text, Qt::Alignment alignment)
{
    if (metrics.horizontalAdvance(text) <= width)
        return {text, alignment};
    if (alignment.testFlag(Qt::AlignRight)) {
        // A fill of # (a figure that cannot be shown) is filled again to the
        // width, as a number too wide is.
        const bool hashFill = text.count(QLatin1Char('#')) == text.size();
        if (!hashFill && !IsNumberText(text))
            return {metrics.elidedText(text, Qt::ElideLeft, width), alignment};
        // With # 8 pixels wide and 50 pixels of room, 50 / 8 gives six signs. The lower bound of
        // one avoids a division by zero here, and in the next line it leaves one sign standing in
        // a column with no room at all.
        const int hash = std::max(1, metrics.horizontalAdvance(QLatin1Char('#')));
        return {QString(std::max(1, width / hash), QLatin1Char('#')), alignment};
    }
    return {metrics.elidedText(text, Qt::ElideRight, width),
            (alignment & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft};
}

// Fills a CellDraw, lets the grid's handler change it or draw, and then draws the default picture
// unless the handler skipped it or has already done it. The focus frame and the button come last,
// so they lie over whatever the handler painted.
void GridDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const GridColumn *col = grid_->columnOfLogical(index.column());

    CellDraw c;
    c.painter = painter;
    c.rect = opt.rect;
    c.row = index.row();
    // A handler gets the display position here, not the logical index the model uses.
    c.column = grid_->horizontalHeader()->visualIndex(index.column());
    c.gridColumn = col;
    c.field = grid_->model_ ? grid_->model_->fieldAt(index.column()) : nullptr;
    c.dataSet = grid_->ds_;
    c.selected = opt.state.testFlag(QStyle::State_Selected);
    c.current = grid_->currentIndex() == index;
    c.readOnly = grid_->readOnly_ || (col && col->readOnly);
    const QPalette::ColorGroup cg = opt.state.testFlag(QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
    if (c.selected) {
        c.background = opt.palette.color(cg, QPalette::Highlight);
        c.textColor = opt.palette.color(cg, QPalette::HighlightedText);
    } else {
        // The read-only colour marks single columns. A grid that is read-only as a whole keeps the
        // normal background, although c.readOnly is true for its cells.
        c.background = col && col->readOnly ? grid_->ReadOnlyColor : opt.palette.color(cg, QPalette::Base);
        c.textColor = opt.palette.color(cg, QPalette::Text);
    }
    c.font = col && col->font ? *col->font : opt.font;
    c.text = opt.text;
    c.alignment = opt.displayAlignment;
    const QRect button = grid_->EllipsisButtonRect(index);
    // The text box ends where the button begins, so the fit is measured against the room that is
    // really left. Cells without a button keep their full width.
    c.textRect = button.isEmpty() ? opt.rect : opt.rect.adjusted(0, 0, -button.width(), 0);
    // Captures nothing and reads everything from the CellDraw, so whatever the handler changed
    // (text, font, colours, boxes) counts in the default picture too.
    c.defaultDrawer = [](CellDraw &d) {
        QPainter &p = *d.painter;
        p.save();
        p.fillRect(d.rect, d.background);
        p.setClipRect(d.rect, Qt::IntersectClip);
        p.setFont(d.font);
        p.setPen(d.textColor);
        // EllipsisButtonRect counts on these two pixels each side when it weighs the text against
        // the button; change both together.
        const QRect box = (d.textRect.isValid() ? d.textRect : d.rect).adjusted(2, 0, -2, 0);
        d.DrawText(box, d.text, d.alignment);
        p.restore();
    };

    if (grid_->OnDrawColumnCell)
        grid_->OnDrawColumnCell(c);
    if (!c.skipDefault)
        c.DrawDefault();
    if (c.cutText.isEmpty())
        cut_.remove(key(index));
    else
        cut_.insert(key(index), c.cutText);

    if (opt.state.testFlag(QStyle::State_HasFocus)) {
        QStyleOptionFocusRect f;
        // The qualified call copies the general part of the option alone. It brings a rectangle
        // with it, so the frame's own has to be set afterwards.
        f.QStyleOption::operator=(opt);
        f.rect = opt.rect.adjusted(0, 0, -1, -1);
        f.backgroundColor = c.background;
        grid_->style()->drawPrimitive(QStyle::PE_FrameFocusRect, &f, painter, grid_);
    }
    if (!button.isEmpty()) {
        QStyleOptionButton b;
        // Just a picture of a button. The click on it is recognised in mousePressEvent, which asks
        // for the same rectangle.
        b.rect = button;
        b.text = kEllipsis;
        b.state = QStyle::State_Enabled | QStyle::State_Raised;
        b.palette = opt.palette;
        grid_->style()->drawControl(QStyle::CE_PushButton, &b, painter, grid_);
    }
}

QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const GridColumn *col = grid_->columnOfLogical(index.column());
    const QString fieldName = col ? col->fieldName : QString();
    // A null editor makes the view leave the cell closed. The handler gets an empty field name for
    // a column the list does not know.
    if (grid_->CanEditShow && !grid_->CanEditShow(index.row(), fieldName))
        return nullptr;

    QWidget *editor = nullptr;
    // A pick list goes before the button style, so a column that has both gets the combo box. The
    // box is editable and takes texts that are not in the list.
    if (col && !col->pickList.isEmpty()) {
        auto *box = new QComboBox(parent);
        box->setEditable(true);
        box->addItems(col->pickList);
        box->setMaxVisibleItems(std::max(1, col->dropDownRows));
        editor = box;
    } else if (col && col->buttonStyle == ButtonStyle::Ellipsis) {
        auto *edit = new EllipsisEdit(parent);
        edit->setFrame(false);
        // createEditor is const, but the signals commitData and closeEditor are not.
        auto *self = const_cast<GridDelegate *>(this);
        // What the user typed is written first, so that the handler sees it
        // and its own result is not overwritten when the editor closes.
        QObject::connect(edit->button(), &QToolButton::clicked, grid_, [self, edit, grid = grid_, fieldName] {
            emit self->commitData(edit);
            emit self->closeEditor(edit, QAbstractItemDelegate::NoHint);
            emit grid->editButtonClicked(fieldName);
        });
        editor = edit;
    } else {
        auto *edit = new CellEdit(parent);
        edit->setFrame(false);
        editor = edit;
    }
    // The text stands where the cell shows it (numbers at the right).
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        const QVariant a = index.data(Qt::TextAlignmentRole);
        const Qt::Alignment h = a.isValid() ? a.value<Qt::Alignment>() & Qt::AlignHorizontal_Mask : Qt::Alignment(Qt::AlignLeft);
        // CellEdit reads this alignment to choose the side it grows on. An alignment without a
        // horizontal part counts as left.
        line->setAlignment((h ? h : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    QPalette pal = editor->palette();
    pal.setColor(QPalette::Base, grid_->EnterColor);
    pal.setColor(QPalette::Window, grid_->EnterColor);
    editor->setPalette(pal);
    editor->setAutoFillBackground(true);
    editor->setFont(col && col->font ? *col->font : grid_->font());
    return editor;
}

namespace {

QString editorText(const QWidget *editor)
{
    if (auto *box = qobject_cast<const QComboBox *>(editor))
        return box->currentText();
    if (auto *line = qobject_cast<const QLineEdit *>(editor))
        return line->text();
    return QString();
}

}  // namespace

void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // The editor of a refused cell opens again on the text that was refused.
    if (grid_->refusedAt_.isValid() && grid_->refusedAt_ == index) {
        // Taken out and cleared before use, so the refused text serves one opening; the next time
        // the cell opens, it shows the stored value.
        const QString text = grid_->refusedText_;
        grid_->refusedAt_ = QPersistentModelIndex();
        grid_->refusedText_.clear();
        if (auto *box = qobject_cast<QComboBox *>(editor)) {
            box->setCurrentText(text);
            return;
        }
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            line->setText(text);
            if (auto *cell = dynamic_cast<CellEdit *>(line))
                cell->Enter(true);
            else
                line->selectAll();
            return;
        }
    }
    // The value as stored (the edit form of a number, without separators).
    const QString text = index.data(Qt::EditRole).toString();
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        box->setCurrentText(text);
        return;
    }
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        // The view also calls this when the data changes under an open editor. opening_ is false
        // then, so the text is renewed without switching the replacing on again.
        line->setText(text);
        // A new editor replaces its text by the first key typed (an editor
        // opened in place is set so once it is open).
        if (auto *cell = dynamic_cast<CellEdit *>(line); cell && grid_->opening_)
            cell->Enter(true);
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    ds::Field *f = grid_->model_ ? grid_->model_->fieldAt(index.column()) : nullptr;
    // Without a field, or with an editor that is neither a line edit nor a combo box, there is no
    // type or text to check, and the base class writes the value.
    if (!f || (!qobject_cast<QLineEdit *>(editor) && !qobject_cast<QComboBox *>(editor))) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // Compared before any check, so a stored value that would not pass CheckCellInput does not
    // hold up a user who merely opened and left the cell.
    const QString typed = editorText(editor);
    // Nothing typed: no check, nothing written.
    if (typed == index.data(Qt::EditRole).toString())
        return;
    const CellInput in = CheckCellInput(static_cast<int>(f->DataType()), typed);
    if (!in.ok) {
        grid_->refuseCell(index, typed, grid_->captionOfLogical(index.column()) + in.reason);
        return;
    }
    // Marks the cell for the editError handler set up in setDataSet: an error signalled while
    // setData runs belongs to this cell, which is then opened again on the text as typed, not as
    // converted. Both marks are cleared right after, so a later error is not laid to this cell.
    grid_->writingAt_ = index;
    grid_->writingText_ = typed;
    model->setData(index, in.text, Qt::EditRole);
    grid_->writingAt_ = QPersistentModelIndex();
    grid_->writingText_.clear();
}

// ---------------------------------------------------------------------------
// Grid

TMultiTitleJvDBGrid::TMultiTitleJvDBGrid(QWidget *parent) : QTableView(parent)
{
    header_ = new TitleHeader(this);
    setHorizontalHeader(header_);
    header_->setSectionsMovable(true);
    header_->setSectionsClickable(true);
    header_->setHighlightSections(false);
    header_->setStretchLastSection(false);
    // Allows the one pixel that setColumnWidthAt and LoadLayoutFromFile give a shown column of
    // width zero.
    header_->setMinimumSectionSize(1);
    header_->setSectionResizeMode(QHeaderView::Interactive);
    verticalHeader()->hide();
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Typing on a cell opens it by AnyKeyPressed; edit() tells that from F2 and a double-click by
    // the trigger and sets the editor's mode accordingly.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    setItemDelegate(new GridDelegate(this));

    connect(header_, &QHeaderView::sectionClicked, this, [this](int logical) {
        if (const GridColumn *c = columnOfLogical(logical))
            emit titleClicked(c->fieldName);
    });
    // Hiding a section is reported as a resize to zero. Leaving that out keeps the last real width
    // in columns_, from which setColumnVisible restores it. Other resizes, by the user or by code,
    // end up in the list here.
    connect(header_, &QHeaderView::sectionResized, this, [this](int logical, int, int size) {
        if (size > 0 && logical >= 0 && logical < columns_.size())
            columns_[logical].width = size;
    });
    ApplySettingsColors();
}

TMultiTitleJvDBGrid::~TMultiTitleJvDBGrid() = default;

void TMultiTitleJvDBGrid::ApplySettingsColors()
{
    // Copies the settings into the colour members and asks for no repaint, so a grid already on
    // screen needs an Invalidate() after it.
    const TMainSettings &s = settings::Current();
    TitleBackColor = settings::ToQColor(s.TitleFromColor);
    TitleBackColorTo = settings::ToQColor(s.TitleColor);
    TitleFontColor = settings::ToQColor(s.TitleFontColor);
    TitleActiveColor = settings::ToQColor(s.TitleSelectFromColor);
    TitleActiveColorTo = settings::ToQColor(s.TitleSelectColor);
    TitleActiveFontColor = settings::ToQColor(s.TitleSelectFontColor);
    EnterColor = settings::ToQColor(s.EnterColor);
    ReadOnlyColor = settings::ToQColor(s.ReadOnlyColor);
}

// ---- Data ----

void TMultiTitleJvDBGrid::setDataSet(ds::ClientDataSet *dataSet)
{
    // With a null dataset there is no model, so the shortcut applies just to a dataset that is
    // already attached.
    if (model_ && ds_ == dataSet)
        return;
    // The link goes first, as it works on the old model. That model and its selection model are
    // kept until setModel has put the new one in their place, because the view refers to them up
    // to then; setModel does not delete the old selection model itself.
    delete link_;
    link_ = nullptr;
    ds::DataSetModel *oldModel = model_;
    QItemSelectionModel *oldSelection = selectionModel();
    ds_ = dataSet;
    model_ = nullptr;
    if (dataSet) {
        model_ = new ds::DataSetModel(*dataSet, this);
        model_->setReadOnly(readOnly_);
        connect(model_, &ds::DataSetModel::editError, this, &TMultiTitleJvDBGrid::editError);
        // A value the dataset or its rules refused is said at the cell, never dropped silently.
        // A cell its editor was writing opens again on the typed text.
        connect(model_, &ds::DataSetModel::editError, this, [this](const QString &message) {
            // Outside a write the current cell lends its caption to the message, but refuseCell
            // gets no index, so the message is shown and no cell opens.
            const bool writing = writingAt_.isValid();
            const QModelIndex at = writing ? QModelIndex(writingAt_) : currentIndex();
            const QString caption = captionOfLogical(at.isValid() ? at.column() : -1);
            refuseCell(writing ? at : QModelIndex(), writing ? writingText_ : QString(),
                       caption.isEmpty() ? message : caption + QStringLiteral("：") + message);
        });
    }
    setModel(model_);
    delete oldSelection;
    delete oldModel;
    if (model_) {
        // Must come after setModel, since it moves and sizes header sections that exist only once
        // the header has the new model.
        applyColumns();
        link_ = new ds::DataSetViewLink(this, model_);
    }
}

ds::ClientDataSet *TMultiTitleJvDBGrid::dataSet() const
{
    return ds_;
}

void TMultiTitleJvDBGrid::setReadOnly(bool on)
{
    // Kept here as well as in the model, so it can be set before there is a dataset; setDataSet
    // hands it to each new model. The repaint lets the current cell's button come or go.
    readOnly_ = on;
    if (model_)
        model_->setReadOnly(on);
    viewport()->update();
}

// Takes each refusal, from the input check and from the model alike: counts it, signals it and,
// unless one is already being reported, shows the message and returns to the cell. An invalid
// index means there is no cell to open again.
void TMultiTitleJvDBGrid::refuseCell(const QModelIndex &index, const QString &text, const QString &message)
{
    // Counted before the early return, so moveOnFromEditor also notices a refusal that comes while
    // another is being reported.
    ++refusals_;
    emit cellRefused(message);
    if (reporting_)
        return;  // one message at a time
    reporting_ = true;
    refusedAt_ = index;
    refusedText_ = text;
    // Rows can move or go before the timer fires; a persistent index follows them and turns
    // invalid when its row is gone.
    const QPersistentModelIndex at(index);
    // Shown once the editor has closed, as the data-aware fields show theirs.
    QTimer::singleShot(0, this, [this, at, message] {
        MainHelpers::ShowFieldRefusal(this, message);
        // The dataset may have been exchanged in the meantime, and an index of the former model
        // must not be opened in this one.
        if (at.isValid() && model_ && at.model() == model_) {
            setCurrentIndex(at);
            // Opening the cell leads to setEditorData, which finds refusedAt_ and puts the refused
            // text into the editor.
            edit(at);
        } else {
            refusedAt_ = QPersistentModelIndex();
            refusedText_.clear();
        }
        // Cleared last, so that refusals arising while the message stands or the cell opens do not
        // start a second message.
        reporting_ = false;
    });
}

QString TMultiTitleJvDBGrid::captionOfLogical(int logical) const
{
    const GridColumn *c = columnOfLogical(logical);
    if (!c)
        return QString();
    const ds::Field *f = ds_ ? ds_->FindField(c->fieldName) : nullptr;
    // The model has the title as it is shown now; the column's own serves as long as there is no
    // model.
    const QString title = model_ ? model_->headerData(logical, Qt::Horizontal).toString() : c->title;
    return CellCaption(title, f ? f->DisplayLabel : QString(), c->fieldName);
}

// ---- Columns ----

void TMultiTitleJvDBGrid::setColumns(const QList<GridColumn> &columns)
{
    columns_ = columns;
    applyColumns();
}

void TMultiTitleJvDBGrid::applyColumns()
{
    // Columns set before the dataset just wait in columns_; setDataSet calls this again once there
    // is a model.
    if (!model_)
        return;
    // The fields are written into columns_ itself and stay there, so another dataset set later
    // finds a list that is no longer empty. Passing an empty list to setColumns asks for all
    // fields again.
    if (columns_.isEmpty() && ds_) {
        // No column list: every field, in the dataset's order.
        for (int i = 0; i < ds_->FieldCount(); ++i) {
            GridColumn c;
            c.fieldName = ds_->FieldAt(i).FieldName();
            columns_.push_back(c);
        }
    }
    QList<ds::DataSetModel::Column> modelColumns;
    for (const GridColumn &c : columns_)
        modelColumns.push_back(ds::DataSetModel::Column{c.fieldName, c.title, c.alignment, c.readOnly});
    model_->setColumns(modelColumns);

    const int n = static_cast<int>(columns_.size());
    // Undoes earlier moves, so that the display order equals the list's order again. Working from
    // the left, each section is fetched from position v or further right, and the positions
    // already settled stay as they are.
    for (int v = 0; v < n; ++v)
        if (header_->logicalIndex(v) != v)
            header_->moveSection(header_->visualIndex(v), v);
    for (int l = 0; l < n; ++l) {
        // A copy, because setColumnWidth triggers the sectionResized handler, which writes the
        // drawn width into columns_. For a width of 0 that would be 64; the line after the hiding
        // puts the 0 back. The column is shown while it is sized, and hidden afterwards if need
        // be.
        const GridColumn c = columns_[l];
        setColumnHidden(l, false);
        setColumnWidth(l, c.width > 0 ? c.width : kDefaultWidth);
        setColumnHidden(l, !c.visible);
        columns_[l].width = c.width;
    }
    LayoutChanged();
    Invalidate();
}

int TMultiTitleJvDBGrid::logicalAt(int index) const
{
    // Turns a display position into an index of columns_: with sections 2, 0, 1 on screen,
    // position 0 gives 2. Without a model there are no sections and the list's own order counts.
    // Callers have to expect -1.
    if (index < 0 || index >= columns_.size())
        return -1;
    if (!model_)
        return index;
    const int l = header_->logicalIndex(index);  // -1 once the dataset is gone
    return l < columns_.size() ? l : -1;
}

const GridColumn *TMultiTitleJvDBGrid::columnOfLogical(int logical) const
{
    if (logical < 0 || logical >= columns_.size())
        return nullptr;
    // Points into columns_, so it must not be kept across a change of the list.
    return &columns_[logical];
}

int TMultiTitleJvDBGrid::columnCount() const
{
    return static_cast<int>(columns_.size());
}

GridColumn TMultiTitleJvDBGrid::column(int index) const
{
    const int l = logicalAt(index);
    if (l < 0)
        return GridColumn{};
    // A copy of the list's entry, with title and visibility taken from what is shown at the
    // moment. The width needs no such step, as the sectionResized handler keeps it current.
    GridColumn c = columns_[l];
    if (model_) {
        c.visible = !isColumnHidden(l);
        c.title = model_->headerData(l, Qt::Horizontal).toString();
    }
    return c;
}

QList<GridColumn> TMultiTitleJvDBGrid::columns() const
{
    QList<GridColumn> out;
    for (int i = 0; i < columnCount(); ++i)
        if (logicalAt(i) >= 0)
            out.push_back(column(i));
    return out;
}

int TMultiTitleJvDBGrid::indexOfField(const QString &fieldName) const
{
    for (int i = 0; i < columnCount(); ++i) {
        // The comparison ignores case, and the result is a display position that changes when the
        // user moves columns.
        const int l = logicalAt(i);
        if (l >= 0 && columns_[l].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TMultiTitleJvDBGrid::setColumnTitle(int index, const QString &title)
{
    const int l = logicalAt(index);
    if (l < 0)
        return;
    // Stored in the list as well, since applyColumns builds the model's columns from there and
    // would otherwise bring the old title back.
    columns_[l].title = title;
    if (model_)
        model_->setColumnTitle(l, title);
}

void TMultiTitleJvDBGrid::setColumnButtonStyle(int index, ButtonStyle style)
{
    const int l = logicalAt(index);
    if (l < 0 || columns_[l].buttonStyle == style)
        return;
    columns_[l].buttonStyle = style;
    viewport()->update();
}

void TMultiTitleJvDBGrid::setColumnImeMode(int index, TImeMode mode)
{
    const int l = logicalAt(index);
    if (l >= 0)
        columns_[l].imeMode = mode;
}

void TMultiTitleJvDBGrid::TitlesFromFields()
{
    for (int i = 0; i < columnCount(); ++i) {
        const int l = logicalAt(i);
        // A column whose field the dataset does not have keeps its title.
        const ds::Field *f = ds_ && l >= 0 ? ds_->FindField(columns_[l].fieldName) : nullptr;
        if (f)
            setColumnTitle(i, f->DisplayLabel.isEmpty() ? f->FieldName() : f->DisplayLabel);
    }
}

void TMultiTitleJvDBGrid::setColumnVisible(int index, bool visible)
{
    const int l = logicalAt(index);
    if (l < 0)
        return;
    columns_[l].visible = visible;
    if (!model_)
        return;
    // A column that is already visible is left alone. One coming back gets the width noted before
    // it was hidden, or the default when none was.
    if (visible && isColumnHidden(l)) {
        setColumnHidden(l, false);
        setColumnWidth(l, columns_[l].width > 0 ? columns_[l].width : kDefaultWidth);
    } else if (!visible) {
        setColumnHidden(l, true);
    }
}

void TMultiTitleJvDBGrid::setColumnWidthAt(int index, int width)
{
    const int l = logicalAt(index);
    if (l < 0 || width < 0)
        return;
    // For a hidden column the width is just noted here; setColumnVisible applies it when the
    // column comes back.
    columns_[l].width = width;
    if (model_ && !isColumnHidden(l))
        setColumnWidth(l, width > 0 ? width : 1);
}

std::pair<int, int> TMultiTitleJvDBGrid::upperSpanOf(int logical) const
{
    const int self = header_->visualIndex(logical);
    if (!model_ || self < 0)
        return {self, self};
    // The two lists run side by side over the shown columns, so a hidden column does not break a
    // run. With position 1 hidden and "A;x", "A;y", "B" at 0, 2 and 3, the span {0,1} in the list
    // becomes the display positions {0,2}.
    QStringList titles;
    QList<int> positions;  // display positions of the shown columns
    int at = -1;
    for (int v = 0; v < header_->count(); ++v) {
        const int l = header_->logicalIndex(v);
        if (header_->isSectionHidden(l))
            continue;
        if (v == self)
            at = static_cast<int>(positions.size());
        positions.push_back(v);
        titles.push_back(model_->headerData(l, Qt::Horizontal).toString());
    }
    if (at < 0)
        return {self, self};
    const auto span = UpperLineSpans(titles)[at];
    return {positions[span.first], positions[span.second]};
}

// ---- Selection ----

int TMultiTitleJvDBGrid::SelectedIndex() const
{
    const QModelIndex cur = currentIndex();
    return cur.isValid() ? header_->visualIndex(cur.column()) : -1;
}

void TMultiTitleJvDBGrid::SetSelectedIndex(int index)
{
    const int l = logicalAt(index);
    if (l < 0 || !model_)
        return;
    // Stays on the current row, else takes the dataset's, else the first. In a grid without rows
    // the test below fails and nothing is selected.
    int row = currentIndex().isValid() ? currentIndex().row() : (ds_ ? ds_->CurrentVisibleRow() : -1);
    if (row < 0)
        row = 0;
    if (row < model_->rowCount())
        setCurrentIndex(model_->index(row, l));
}

QString TMultiTitleJvDBGrid::SelectedFieldName() const
{
    const GridColumn *c = columnOfLogical(currentIndex().isValid() ? currentIndex().column() : -1);
    return c ? c->fieldName : QString();
}

ds::Field *TMultiTitleJvDBGrid::SelectedField() const
{
    const QModelIndex cur = currentIndex();
    return model_ && cur.isValid() ? model_->fieldAt(cur.column()) : nullptr;
}

TImeMode TMultiTitleJvDBGrid::CurrentImeMode() const
{
    const GridColumn *c = columnOfLogical(currentIndex().isValid() ? currentIndex().column() : -1);
    return c ? c->imeMode : imDontCare;
}

bool TMultiTitleJvDBGrid::EditorMode() const
{
    return state() == QAbstractItemView::EditingState;
}

void TMultiTitleJvDBGrid::setDefaultRowHeight(int pixels)
{
    verticalHeader()->setDefaultSectionSize(std::max(1, pixels));
}

int TMultiTitleJvDBGrid::defaultRowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void TMultiTitleJvDBGrid::followSelectedColumn()
{
    if (!ds_ || !ds_->Active())
        return;
    const ds::Field *f = SelectedField();
    // Old_SelectedIndex holds the field's index in the dataset, not a column position, so moving
    // columns does not count as a change. The repaint happens on a change of field alone.
    if (f && f->Index() != Old_SelectedIndex) {
        Old_SelectedIndex = f->Index();
        Invalidate();
    }
}

void TMultiTitleJvDBGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // The highlighted title depends on the current column, so a move within the column needs no
    // repaint. With no previous cell its column is -1, which counts as a change.
    if (TitleHighlightFlg && current.column() != previous.column())
        header_->viewport()->update();
}

// ---- Title row ----

void TMultiTitleJvDBGrid::SetTitleHeight(int height)
{
    // Kept at zero or above, because LayoutChanged reads a negative height as not yet given.
    height = std::max(0, height);
    if (height == titleHeight_)
        return;
    titleHeight_ = height;
    LayoutChanged();
}

void TMultiTitleJvDBGrid::LayoutChanged()
{
    // The default row height is taken over once and then kept, so a later change of the row height
    // does not alter the title row. updateGeometries below makes room for the header's new height.
    if (titleHeight_ < 0)
        titleHeight_ = verticalHeader()->defaultSectionSize();
    if (!header_->isHidden()) {
        header_->setFixedHeight(titleHeight_);
        updateGeometries();
    }
}

void TMultiTitleJvDBGrid::Invalidate()
{
    viewport()->update();
    header_->viewport()->update();
}

QRect TMultiTitleJvDBGrid::ellipsisRect(const QRect &cell) const
{
    // A cell 64 wide from x 100 ends at 163 and gets its button from 147 to 163. In a cell
    // narrower than the button, the button takes the whole width.
    const int w = std::min(kButtonWidth, cell.width());
    return QRect(cell.right() - w + 1, cell.top(), w, cell.height() - 1);
}

// Gives an empty rectangle when the cell has no button: it must be the current cell, in an
// Ellipsis column, with neither grid nor column read-only. Painting and mouse clicks both ask
// here, so they agree on where the button is.
QRect TMultiTitleJvDBGrid::EllipsisButtonRect(const QModelIndex &index) const
{
    const GridColumn *col = columnOfLogical(index.isValid() ? index.column() : -1);
    if (!col || index != currentIndex() || col->buttonStyle != ButtonStyle::Ellipsis || readOnly_ || col->readOnly)
        return {};
    const QRect cell = visualRect(index);
    const QRect button = ellipsisRect(cell);
    const auto alignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    // A figure that fits the cell but not the room beside the button goes without the button, as
    // it would otherwise turn into a fill of #. In a cell of 64 pixels there are 43 beside the
    // button and 60 without it: a text of 50 drops the button, one of 40 or 70 keeps it.
    if (alignment.testFlag(Qt::AlignRight)) {
        // The text box of a cell keeps two pixels each side.
        const QFontMetrics metrics(col->font ? *col->font : font());
        const int text = metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
        if (text > cell.width() - button.width() - 4 && text <= cell.width() - 4)
            return {};
    }
    return button;
}

// ---- Events ----

bool TMultiTitleJvDBGrid::CancelEdit()
{
    if (!IsEditing())
        return false;
    QWidget *editor = indexWidget(currentIndex());
    if (!editor) {
        // The editor of another cell than the current one.
        for (QWidget *w = QApplication::focusWidget(); w && w != this; w = w->parentWidget())
            if (w->parentWidget() == viewport())
                editor = w;
    }
    if (!editor)
        return false;
    // Closes without commitData, so the typed text is dropped and the model is not touched. The
    // focus then goes back to the grid.
    closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    setFocus();
    return true;
}

bool TMultiTitleJvDBGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    const bool wasEditing = state() == QAbstractItemView::EditingState;
    bool opened = false;
    {
        // QTableView::edit creates and fills the editor within this scope, so setEditorData sees
        // opening_ and turns the replacing on. The key that opened the cell reaches the editor in
        // that mode: typing 5 on a cell holding 120 leaves 5.
        FlagScope scope(opening_);
        opened = QTableView::edit(index, trigger, event);
    }
    const bool inPlace = trigger == EditKeyPressed || trigger == DoubleClicked || trigger == SelectedClicked;
    // The editor was opened in replacing mode; F2 and clicks switch it to editing in place
    // afterwards. One that was already open keeps its state.
    if (opened && !wasEditing && inPlace)
        if (auto *cell = dynamic_cast<CellEdit *>(indexWidget(index)))
            cell->Enter(false);
    return opened;
}

bool TMultiTitleJvDBGrid::CommitEdit()
{
    if (!IsEditing())
        return false;
    QWidget *editor = indexWidget(currentIndex());
    if (!editor)
        return false;
    // Runs the delegate's setModelData. True tells that an editor was open and has been closed,
    // not that its text was accepted; a refused text comes back through refuseCell.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    setFocus();
    return true;
}

// An empty function gives the Down key its usual meaning back.
void TMultiTitleJvDBGrid::setAppendOnDown(std::function<void()> append) { appendOnDown_ = std::move(append); }

void TMultiTitleJvDBGrid::moveOnFromEditor(QWidget *editor)
{
    // commitData returns nothing, so the count of refusals before and after it tells whether the
    // text was accepted, be it the input check or the model that refused.
    const int refusals = refusals_;
    commitData(editor);
    // A refused text: the refusal's message comes and the cell opens again
    // on that text.
    const bool refused = refusals_ != refusals;
    closeEditor(editor, QAbstractItemDelegate::NoHint);
    setFocus();
    // A Tab now would move the current cell away from the one about to open again.
    if (refused)
        return;
    // As a Tab pressed in the grid (the window's key rules see it too).
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(this, &tab);
}

bool TMultiTitleJvDBGrid::IsBlankRow() const
{
    const ds::ClientDataSet *d = dataSet();
    // With no record to look at, the row counts as blank.
    if (!d || !d->Active() || d->IsEmpty())
        return true;
    for (const GridColumn &c : columns_) {
        const ds::Field *f = d->FindField(c.fieldName);
        // Looks at the grid's columns, not at every field of the dataset. Unknown fields, those
        // not of the Data kind and nulls say nothing about the row. A number counts from any value
        // but zero and a text from any character but blanks, so a row with quantity 0 and a name
        // of spaces is blank.
        if (!f || f->Kind() != ds::FieldKind::Data || f->IsNull())
            continue;
        const ds::FieldType t = f->DataType();
        if (t == ds::FieldType::Float || t == ds::FieldType::Currency || t == ds::FieldType::Integer ||
            t == ds::FieldType::SmallInt || t == ds::FieldType::LargeInt) {
            if (f->AsFloat() != 0)
                return false;
        } else if (!f->AsString().trimmed().isEmpty()) {
            return false;
        }
    }
    return true;
}

void TMultiTitleJvDBGrid::keyPressEvent(QKeyEvent *event)
{
    // Down on the last row appends. In a grid without rows both sides of the comparison are -1, so
    // the first row can be made this way too.
    if (appendOnDown_ && event->key() == Qt::Key_Down &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && model() &&
        currentIndex().row() == model()->rowCount() - 1 && !readOnly_) {
        event->accept();
        // What is being typed is written into its own row before the function moves on to another.
        CommitEdit();
        appendOnDown_();
        return;
    }
    // Enter on a cell with no editor open opens it.
    if (enterMovesOn_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !readOnly_ && !IsEditing() &&
        currentIndex().isValid() && (currentIndex().flags() & Qt::ItemIsEditable)) {
        const GridColumn *col = columnOfLogical(currentIndex().column());
        if (!col || !col->readOnly) {
            event->accept();
            // AllEditTriggers opens the cell whatever triggers are set, and since it is none of
            // the in-place ones in edit(), the editor starts by replacing the text.
            edit(currentIndex(), QAbstractItemView::AllEditTriggers, nullptr);
            return;
        }
    }
    QTableView::keyPressEvent(event);
    // The base class may have moved the current cell, so the column is compared after it, not
    // before.
    followSelectedColumn();
}

void TMultiTitleJvDBGrid::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex at = indexAt(event->position().toPoint());
    const GridColumn *col = columnOfLogical(at.isValid() ? at.column() : -1);
    // The button exists in the current cell alone, so a first click on another cell merely selects
    // it. With an editor open its own tool button is at work instead.
    if (event->button() == Qt::LeftButton && col && at == currentIndex() && !EditorMode() &&
        EllipsisButtonRect(at).contains(event->position().toPoint())) {
        event->accept();
        emit editButtonClicked(col->fieldName);
        return;
    }
    QTableView::mousePressEvent(event);
    followSelectedColumn();
}

void TMultiTitleJvDBGrid::setPopupMenu(QMenu *menu)
{
    // The menu is not owned here. The former menu's signal has to be cut off, or its destruction
    // would clear the pointer to the new one.
    if (popupMenu_)
        disconnect(popupMenu_, &QObject::destroyed, this, nullptr);
    popupMenu_ = menu;
    if (menu)
        connect(menu, &QObject::destroyed, this, [this] { popupMenu_ = nullptr; });
}

void TMultiTitleJvDBGrid::contextMenuEvent(QContextMenuEvent *event)
{
    if (popupMenu_) {
        event->accept();
        // exec returns when the menu closes, so onPopUpFlg_, set around this event, stays true for
        // as long as the menu is open.
        popupMenu_->exec(event->globalPos());
        return;
    }
    QTableView::contextMenuEvent(event);
}

bool TMultiTitleJvDBGrid::withPopupFlag(QEvent *event, const std::function<bool()> &handle)
{
    if (event->type() != QEvent::ContextMenu)
        return handle();
    // viewportEvent and event both pass through here, as the request for a menu can reach the
    // viewport or the grid itself.
    FlagScope scope(onPopUpFlg_);
    return handle();
}

bool TMultiTitleJvDBGrid::viewportEvent(QEvent *event)
{
    return withPopupFlag(event, [&] { return QTableView::viewportEvent(event); });
}

bool TMultiTitleJvDBGrid::event(QEvent *event)
{
    return withPopupFlag(event, [&] { return QTableView::event(event); });
}

void TMultiTitleJvDBGrid::showEvent(QShowEvent *event)
{
    QTableView::showEvent(event);
    // Applies the title height again, also for a header that was hidden when LayoutChanged last
    // ran.
    LayoutChanged();
}

// ---- Layout files ----

QString TMultiTitleJvDBGrid::LayoutFilePath(const QString &name)
{
    return QDir(settings::Current().GRIDPass).filePath(name + QStringLiteral(".grd"));
}

bool TMultiTitleJvDBGrid::SaveLayout(const QString &name) const
{
    // Saving depends on this setting, loading does not. False therefore means switched off as well
    // as failed.
    if (settings::Current().GridSave != QLatin1String("True"))
        return false;
    return SaveLayoutToFile(LayoutFilePath(name));
}

bool TMultiTitleJvDBGrid::LoadLayout(const QString &name)
{
    return LoadLayoutFromFile(LayoutFilePath(name));
}

bool TMultiTitleJvDBGrid::SaveLayoutToFile(const QString &path) const
{
    QList<LayoutEntry> entries;
    // columns() follows the display order and includes hidden columns, so the order of the entries
    // is itself part of what is saved.
    for (const GridColumn &c : columns())
        entries.push_back(LayoutEntry{c.fieldName, c.width, c.visible});
    return WriteLayoutFile(path, entries);
}

bool TMultiTitleJvDBGrid::LoadLayoutFromFile(const QString &path)
{
    const std::optional<QList<LayoutEntry>> entries = ReadLayoutFile(path);
    if (!entries)
        return false;
    const int n = columnCount();
    // With fewer sections than columns logicalAt could give -1, which must not be used as an index
    // below.
    if (model_ && header_->count() != n)
        return false;
    // The file's columns first, in its order; columns it does not name keep
    // their order behind them. Names it has that the grid lacks are skipped.
    QList<int> order;
    std::vector<bool> used(static_cast<size_t>(n), false);
    // These point into `entries`, which lives to the end of the method.
    QList<const LayoutEntry *> entryOf(n, nullptr);
    // A grid of A, B, C and a file naming C, X, A give the order C, A, B. `used` lets each column
    // be taken once, so a field named twice in the file goes to a second column of that name or is
    // skipped.
    for (const LayoutEntry &e : *entries) {
        for (int i = 0; i < n; ++i) {
            const int l = logicalAt(i);
            if (!used[static_cast<size_t>(l)] && columns_[l].fieldName.compare(e.fieldName, Qt::CaseInsensitive) == 0) {
                used[static_cast<size_t>(l)] = true;
                order.push_back(l);
                entryOf[l] = &e;
                break;
            }
        }
    }
    for (int i = 0; i < n; ++i)
        if (!used[static_cast<size_t>(logicalAt(i))])
            order.push_back(logicalAt(i));

    // Without a header to hold a display order the list itself is rearranged, and applyColumns
    // later shows it in that order. With a model, columns_ keeps its order and the sections are
    // moved instead.
    if (!model_) {
        QList<GridColumn> reordered;
        for (int l : order) {
            GridColumn c = columns_[l];
            if (entryOf[l]) {
                c.width = entryOf[l]->width;
                c.visible = entryOf[l]->visible;
            }
            reordered.push_back(c);
        }
        columns_ = reordered;
        return true;
    }
    // For the order 2, 0, 1 the first step brings section 2 to the front, and the other two then
    // stand right. What lies left of v is settled and is not moved again.
    for (int v = 0; v < n; ++v)
        if (header_->logicalIndex(v) != order[v])
            header_->moveSection(header_->visualIndex(order[v]), v);
    // The same sequence as in applyColumns: show, size, hide. The width is written once more at
    // the end because the resize handler has stored the drawn one, 1 for a saved 0. Columns the
    // file does not name keep width and visibility.
    for (int l = 0; l < n; ++l) {
        if (!entryOf[l])
            continue;
        columns_[l].width = entryOf[l]->width;
        setColumnHidden(l, false);
        setColumnWidth(l, entryOf[l]->width > 0 ? entryOf[l]->width : 1);
        columns_[l].visible = entryOf[l]->visible;
        setColumnHidden(l, !entryOf[l]->visible);
        columns_[l].width = entryOf[l]->width;
    }
    Invalidate();
    return true;
}

}  // namespace grid
