#pragma once
// TMultiTitleJvDBGrid: the one data grid of the program. A table view over a
// client dataset (through DataSetModel) with
//   - title cells in a thin silver frame filled with a vertical gradient; a
//     title is split into two lines at its first ";", and adjacent columns
//     whose upper lines are the same share one upper cell;
//   - an optional highlight of the selected column's title;
//   - a fixed title-row height;
//   - the cell editor in the entry colour and the column's font, a veto on
//     opening it, pick lists and ellipsis buttons per column;
//   - read-only columns in the read-only colour and a per-cell drawing hook;
//   - a flag raised while the grid's context menu is open;
//   - column layouts (order, widths, visibility) kept in "<grid folder>/<name>.grd".
//
// Columns are described by a list of GridColumn in display order. Column
// positions in this API are display positions: the user may drag columns
// around, and a loaded layout may reorder them.

#include "app/common/main_helpers.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

class QMenu;
class QPainter;

namespace ds {
class ClientDataSet;
class DataSetModel;
class DataSetViewLink;
class Field;
}  // namespace ds

class QFontMetrics;

namespace grid {

class GridDelegate;
class TitleHeader;

enum class ButtonStyle {
    Auto,      // a pick-list column gets a drop-down, any other a plain editor
    Ellipsis,  // the cell shows a "..." button; clicking it raises editButtonClicked
};

struct GridColumn {
    QString fieldName;
    QString title;                      // "upper;lower"; empty: the field's display label
    int width = 64;                     // pixels
    bool visible = true;
    bool readOnly = false;              // shown in the read-only colour, never edited
    Qt::Alignment alignment = {};       // cells; empty: numbers right, everything else left
    Qt::Alignment titleAlignment = Qt::AlignLeft;  // horizontal alignment of the title
    ButtonStyle buttonStyle = ButtonStyle::Auto;
    QStringList pickList;               // non-empty: the editor is a drop-down of these
    int dropDownRows = 7;               // rows the drop-down shows at once
    TImeMode imeMode = imDontCare;      // input-method mode while the column is selected
    std::optional<QFont> font;          // cells and editor; none: the grid's font
};

// A column of `field` with its title, width and cell alignment.
inline GridColumn Column(const char *field, const QString &title, int width, Qt::Alignment alignment = {})
{
    GridColumn c;
    c.fieldName = QLatin1String(field);
    c.title = title;
    c.width = width;
    c.alignment = alignment;
    return c;
}

// A title split at its first ";": the text before it on the first line, all
// the rest (later ";" included) on the second.
struct TitleLines {
    QString upper;
    QString lower;
    bool twoLines = false;
};
TitleLines SplitTitle(const QString &title);

// For titles in display order: per position, the first and last position of
// the run of adjacent two-line titles sharing its (non-empty) upper line. A
// one-line title, or one whose upper line differs from its neighbours', spans
// only itself.
QList<std::pair<int, int>> UpperLineSpans(const QStringList &titles);

// What a cell editor's text becomes before it is written: full-width
// digits and signs of a number cell are taken as their half-width forms and
// thousands separators dropped; a text that is no number (or no date) for
// such a cell, a number beyond the range amounts can take, and a tab or line
// break in any cell are refused with the reason.
struct CellInput {
    bool ok = true;
    QString text;    // the text to write when ok
    QString reason;  // why it was refused ("に数値を入力してください。" follows the caption directly)
};
CellInput CheckCellInput(int fieldType, const QString &typed);
// The name of a column in messages: its title on one line ("見積;数量" is
// "見積数量"), else the field's display label, else the field name.
QString CellCaption(const QString &title, const QString &displayLabel, const QString &fieldName);

// One cell about to be painted. The drawing hook may change the style,
// paint over the cell after DrawDefault, or paint it itself and set
// skipDefault.
// The text a cell of `width` pixels shows: a text that does not fit shows
// its head (a telephone number its area code), cut with "…"; at the right
// a number that does not fit is a fill of "#" (no digit of it is shown, so
// none can be taken for the whole), any other text its tail after "…".
struct FittedText {
    QString text;
    Qt::Alignment alignment;
};
FittedText FitCellText(const QFontMetrics &metrics, int width, const QString &text, Qt::Alignment alignment);
// Whether a cell's text is a number as the grids show one (digits with
// separators, sign, decimal point, percent).
bool IsNumberText(const QString &text);

// The delegate of the program's plain item views (the trees of lines and
// figures): a text at the right that does not fit its cell is painted as
// the grids paint it (a number as a fill of "#"), and the cell shows its
// whole text on hover.
class FittingItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

protected:
    // Fits the text of `opt` (initialised for `index`) into the room the
    // style leaves it, and notes the whole text of a cell painted cut.
    void FitText(QStyleOptionViewItem &opt, const QModelIndex &index) const;

private:
    mutable QHash<QModelIndex, QString> cut_;
};

struct CellDraw {
    QPainter *painter = nullptr;
    QRect rect;
    int row = -1;         // visible row of the dataset
    int column = -1;      // display position
    const GridColumn *gridColumn = nullptr;
    ds::Field *field = nullptr;  // nullptr when the dataset has no such field
    bool selected = false;
    bool current = false;        // the grid's current cell
    bool readOnly = false;       // column or grid not editable

    // Style used by the default drawing.
    QColor background;
    QColor textColor;
    QFont font;
    QString text;
    Qt::Alignment alignment;
    // The part of rect the text stands in: left of the cell's "..." button
    // when it shows one, else the whole cell.
    QRect textRect;

    bool skipDefault = false;  // the hook painted the cell itself
    // The whole text of a cell painted cut (by DrawText), which the cell
    // then shows as its tooltip; empty when it was painted whole.
    QString cutText;

    // The row's stored value of a field (a null QVariant when absent).
    QVariant value(const QString &fieldName) const;
    // Paints background and text with the style above (at most once).
    void DrawDefault();
    // Paints `text` in `box` with the painter's pen and font, fitted as
    // FitCellText says; a text painted cut is kept in cutText.
    void DrawText(const QRect &box, const QString &text, Qt::Alignment alignment);

    std::function<void(CellDraw &)> defaultDrawer;  // set by the grid
    bool defaultDrawn = false;
    const ds::ClientDataSet *dataSet = nullptr;     // set by the grid
};

class TMultiTitleJvDBGrid : public QTableView, public ImeModeSource {
    Q_OBJECT

public:
    explicit TMultiTitleJvDBGrid(QWidget *parent = nullptr);
    ~TMultiTitleJvDBGrid() override;

    // ---- Data ----
    // Shows `dataSet` (nullptr: nothing). The grid keeps its own item model
    // and ties its current row to the dataset's cursor.
    void setDataSet(ds::ClientDataSet *dataSet);
    ds::ClientDataSet *dataSet() const;
    ds::DataSetModel *dataSetModel() const { return model_; }
    // Read-only grid: no cell is edited.
    void setReadOnly(bool on);
    bool isReadOnly() const { return readOnly_; }
    // Opens a cell's editor, as the keys and the mouse do.
    using QTableView::edit;
    // A cell's editor is open.
    bool IsEditing() const { return state() == QAbstractItemView::EditingState; }
    // Closes the open cell editor without writing what it holds (Escape in
    // the cell); false when none was open.
    bool CancelEdit();
    // Closes the open cell editor writing what it holds; false when none
    // was open.
    bool CommitEdit();

    // Down on the last row adds a line, as in a data grid: `append` is run
    // after the open cell is written (it adds no line under one still blank,
    // see IsBlankRow); the window's rules (a locked document, a total line)
    // come first through its key filter.
    void setAppendOnDown(std::function<void()> append);
    // The current line has nothing in the cells of the grid's columns (a
    // number 0 counts as nothing).
    bool IsBlankRow() const;
    // Enter as in the line grids of the document editors: on a cell with no
    // editor open it opens the editor (what is typed first replaces the
    // text); in an open cell it writes the text and moves on to the cell
    // Tab goes to, so that the next typing lands there. A refused text keeps
    // its cell. The window's key rules (line kinds, the check-box column)
    // come first through its key filter.
    void setEnterMovesOn(bool on) { enterMovesOn_ = on; }
    bool EnterMovesOn() const { return enterMovesOn_; }

    // ---- Columns (display positions) ----
    void setColumns(const QList<GridColumn> &columns);
    QList<GridColumn> columns() const;  // display order, current widths and visibility
    int columnCount() const;
    GridColumn column(int index) const;
    int indexOfField(const QString &fieldName) const;  // -1 when not shown
    void setColumnTitle(int index, const QString &title);
    void setColumnVisible(int index, bool visible);
    void setColumnWidthAt(int index, int width);
    void setColumnButtonStyle(int index, ButtonStyle style);
    void setColumnImeMode(int index, TImeMode mode);
    // Sets every title to its field's display label.
    void TitlesFromFields();

    // The selected (current) column; -1 when none.
    int SelectedIndex() const;
    void SetSelectedIndex(int index);
    QString SelectedFieldName() const;
    ds::Field *SelectedField() const;
    TImeMode CurrentImeMode() const override;  // the selected column's mode

    // True while a cell editor is open.
    bool EditorMode() const;
    // Where the "..." button of the cell at `index` is painted while no
    // editor is open: on the current cell of a column with the button, at
    // its right edge; empty elsewhere. A number at the right that fits the
    // cell but not beside the button is shown whole without it (the editor,
    // which widens for its text, brings the button back).
    QRect EllipsisButtonRect(const QModelIndex &index) const;
    // Typing in a cell that does not open its editor does nothing (no jump
    // to a row starting with the typed text).
    void keyboardSearch(const QString &) override {}

    // Height of every data row.
    void setDefaultRowHeight(int pixels);
    int defaultRowHeight() const;

    // ---- Title row ----
    // -1 until the first layout, which replaces it by the row height. A
    // negative value is taken as 0.
    int TitleHeight() const { return titleHeight_; }
    void SetTitleHeight(int height);
    // Applies the title height (and the row height it defaults to) now.
    void LayoutChanged();
    // Repaints cells and titles (after a change of the colours or flags below).
    void Invalidate();

    // ---- Appearance (read when painting; call Invalidate after a change) ----
    // The constructor takes the colours from the run's settings: the title
    // gradient from TitleFromColor to TitleColor, the title text in
    // TitleFontColor, the active title from TitleSelectFromColor to
    // TitleSelectColor in TitleSelectFontColor, the editor in EnterColor,
    // read-only columns in ReadOnlyColor.
    bool TitleHighlightFlg = false;  // highlight the selected column's title
    QColor TitleBackColor;
    QColor TitleBackColorTo;
    QColor TitleActiveColor;
    QColor TitleActiveColorTo;
    QColor TitleFontColor;
    QColor TitleActiveFontColor;
    QColor EnterColor;
    QColor ReadOnlyColor;
    // False: the title fill stops one pixel short at the right and bottom,
    // leaving a two-pixel frame there.
    bool BorderLineFlg = false;
    // Field index (in its dataset) of the column selected when the grid last
    // repainted for a selection change; windows reset it to -1 after they
    // rebuild their columns.
    int Old_SelectedIndex = -1;
    int TitleVertMargin = 4;  // kept for the windows; not used by the painting
    int TitleHorzMargin = 4;
    // Re-reads the colours above from the run's settings.
    void ApplySettingsColors();

    // True only while the grid's context menu is being handled.
    bool OnPopUpFlg() const { return onPopUpFlg_; }
    // The menu the grid's context-menu request shows (not owned).
    void setPopupMenu(QMenu *menu);
    QMenu *popupMenu() const { return popupMenu_; }

    // ---- Hooks ----
    // Asked before a cell editor opens (row of the dataset's visible rows,
    // field of the column); false keeps the editor closed.
    std::function<bool(int row, const QString &fieldName)> CanEditShow;
    // Consulted for every data cell painted.
    std::function<void(CellDraw &)> OnDrawColumnCell;

    // ---- Layout files ----
    // "<GRIDPass>/<name>.grd" of the run's settings; `name` is the window's
    // form name with the grid's suffix ("F_mitsumori_sub_GRID1").
    static QString LayoutFilePath(const QString &name);
    // Writes the layout when the setting GridSave is "True" (creating the
    // folder); false when nothing was written.
    bool SaveLayout(const QString &name) const;
    // Reads the layout when the file exists; false (layout unchanged) when
    // it is missing or cannot be read.
    bool LoadLayout(const QString &name);
    // The same on a path, regardless of settings. Writing is atomic.
    bool SaveLayoutToFile(const QString &path) const;
    bool LoadLayoutFromFile(const QString &path);

signals:
    void editButtonClicked(const QString &fieldName);
    void titleClicked(const QString &fieldName);
    // A dataset error while editing or moving rows (the user's message).
    void editError(const QString &message);
    // Input refused at a cell (its message names the column and the reason);
    // the message is shown as the data-aware fields show theirs, the cell
    // stays current and its editor opens again with the refused text.
    void cellRefused(const QString &message);

protected:
    // A cell opened by F2 or a double-click is edited in place (caret at the
    // end); opened any other way (a typed key, Tab, Enter, a program) its
    // text is replaced by what is typed first.
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    friend class TitleHeader;
    friend class GridDelegate;

    void applyColumns();
    // Reports a refusal of `text` at `index` and reopens the cell's editor.
    void refuseCell(const QModelIndex &index, const QString &text, const QString &message);
    QString captionOfLogical(int logical) const;
    void followSelectedColumn();
    int logicalAt(int index) const;  // -1 when out of range
    const GridColumn *columnOfLogical(int logical) const;
    QRect ellipsisRect(const QRect &cell) const;
    // Display titles of the visible columns and their spans, for the header.
    std::pair<int, int> upperSpanOf(int logical) const;
    bool withPopupFlag(QEvent *event, const std::function<bool()> &handle);

    QList<GridColumn> columns_;  // logical order (the model's columns)
    QPointer<ds::ClientDataSet> ds_;
    ds::DataSetModel *model_ = nullptr;
    ds::DataSetViewLink *link_ = nullptr;
    TitleHeader *header_ = nullptr;
    QMenu *popupMenu_ = nullptr;
    int titleHeight_ = -1;
    bool readOnly_ = false;
    bool onPopUpFlg_ = false;
    // The refused text the reopened editor starts with.
    QPersistentModelIndex refusedAt_;
    QString refusedText_;
    bool reporting_ = false;  // a refusal is being shown
    // The cell its editor is writing and the text typed there: a value the
    // dataset or its rules refuse opens that cell again on that text.
    QPersistentModelIndex writingAt_;
    QString writingText_;
    int refusals_ = 0;        // refusals so far
    bool opening_ = false;    // a cell editor is being made
    std::function<void()> appendOnDown_;
    bool enterMovesOn_ = false;
    // Enter in the open cell `editor`: written, then on as Tab goes.
    void moveOnFromEditor(QWidget *editor);
};

}  // namespace grid

using grid::TMultiTitleJvDBGrid;
