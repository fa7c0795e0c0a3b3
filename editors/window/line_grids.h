#pragma once
// The rules of the two line grids of a document with lines (DBGrid1: item
// number, name and SHIYO text; DBGrid2: every other column) that need no
// widget: the kind of a line, which cell may be edited, which characters a
// cell takes, which cell Delete empties, the font and background colour of
// a cell in the standard and the print view, the sum cells of subtotal and
// total lines, the caption, colour and picture of a node of the line tree,
// and the picker of a cell's ellipsis button. What differs between the kinds
// of document (the estimate's quantity is M_SU, the invoice's S_SU; only the
// estimate has a cost side and a supplier) is named by a LineFields.

#include "platform/tree/node_store.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

class QCheckBox;
class QFrame;
class QKeyEvent;
class QMouseEvent;
namespace ds {
class ClientDataSet;
}
namespace grid {
class TMultiTitleJvDBGrid;
struct CellDraw;
}  // namespace grid

namespace line_grid {

// The stored value of a field of one line (a null QVariant when absent or NULL).
using RowValue = std::function<QVariant(const QString &fieldName)>;

// The current row of a lines dataset, field by field.
RowValue CurrentRow(const ds::ClientDataSet &d);
// Row `row` of the rows the dataset shows.
RowValue VisibleRow(const ds::ClientDataSet &d, int row);

// What kind of line a row is.
struct LineKind {
    QString kubun;         // KUBUN_FLG
    bool expense = false;  // KEIHI_RITSU not 0
    bool parent = false;   // CHILD_COUNT above 0

    bool ordinary() const { return kubun.isEmpty(); }
    bool subtotal() const { return kubun == QStringLiteral("小計"); }
    bool total() const { return kubun == QStringLiteral("合計"); }
    bool sum() const { return subtotal() || total(); }
};
LineKind KindOf(const RowValue &row);

// The fields of one kind of document's lines as the rules see them.
struct LineFields {
    QString subId;       // the line's key: M_SUB_ID, S_SUB_ID
    QString su;          // quantity: M_SU, S_SU
    QString kei;         // amount: M_KEI, S_KEI
    QString syokei;      // sum of a subtotal or total line: M_SYOKEI, S_SYOKEI
    QString costSu;      // the cost side's quantity (Y_SU); empty without one
    QString costSyokei;  // the cost side's sum (Y_SYOKEI)
    // Columns a parent line takes from its children: no editor, no typing,
    // Delete leaves them, Enter moves on.
    QStringList parentPrices;
    // Further columns Delete leaves alone on a parent line (its amounts).
    QStringList parentAmounts;
    // Further columns a parent line does not edit (the estimate's SYUKEI_NAME).
    QStringList parentFixed;
    // Numeric columns shown blue on a line with a kind (besides `su`).
    QStringList kindBlue;
    // The one cell an expense line edits (the supplier); empty: none.
    QString expenseInput;
    // The column with the summary category's own font colour; empty: none.
    QString category;
    // The profit rate column and its sum on subtotal lines; empty: none.
    QString profitRate;
    QString profitRateSum;
    // Sum cells of subtotal and total lines: the column and the field it shows.
    QList<std::pair<QString, QString>> sumCells;
    // The quantity and price fields' display formats (",0.####", ",0.##").
    QStringList quantities;
    QStringList prices;
    // The right grid's calculator cells and its other pickers by column.
    QStringList calcColumns;
    QList<std::pair<QString, QString>> pickers;
};

// Whether the cell editor of `field` may open on a line of `kind`.
bool MayEditCell(const LineFields &f, const LineKind &kind, const QString &field, bool columnReadOnly, bool locked);

// Whether typed characters reach the cell of `field` on a line of `kind`
// (navigation keys are not characters and are judged elsewhere).
bool TakesTyping(const LineFields &f, const LineKind &kind, const QString &field);

// Whether the Delete key may clear the cell (set the field to NULL).
bool MayClearCell(const LineFields &f, const LineKind &kind, const QString &field, bool columnReadOnly, bool lookup);

// Whether Enter on the cell moves on to the next cell without opening an
// editor (a parent line's price and mark columns).
bool EnterMovesOn(const LineFields &f, const LineKind &kind, const QString &field);

// The colours of the run's settings and the window palette.
struct Colors {
    QColor window = Qt::white;
    QColor windowText = Qt::black;
    QColor enter, grid, insRec, recSum, checkRec, su, selectGrid, selectGridBorder;
    QColor riekiUp, riekiDown;
    double targetProfitRate = 0;  // MOKUHYO_RIEKI_RITSU, percent
    static Colors FromSettings();
};

// Font colour of a cell. `numeric`: a floating-point or currency field;
// `categoryColor`: the summary category's FONT_COLOR for the category column.
QColor FontColor(const LineFields &f, const Colors &c, const RowValue &row, const LineKind &kind,
                 const QString &field, bool numeric, bool columnReadOnly,
                 const std::optional<QColor> &categoryColor = std::nullopt);

// What is known about the cell's place for the background rules.
struct CellPlace {
    bool copySource = false;   // the copy-from-above source cell (its frame is drawn)
    bool focusedCell = false;  // the grid's selected cell with the focus in the grid
};
// `costFirst`: the cost side is typed first (the estimate's input order).
QColor StandardBackground(const LineFields &f, const Colors &c, const RowValue &row, const LineKind &kind,
                          const QString &field, bool costFirst, const CellPlace &place);

// The print view needs the report format and the line's tree ancestors.
struct PrintContext {
    QString Y_FLG;                    // of the document's report format
    QVariant HIDE_CHILD_PRINT_FLG;    // of the report format; null when NULL
    bool hasParent = false;           // the line is not a top-level line
    double parentRMSu = 0;            // quantity and amount of the parent's tree record
    double parentRMKei = 0;
    bool ancestorHidesChildren = false;  // some ancestor has HIDE_CHILD_FLG "○"
};
QColor PrintBackground(const LineFields &f, const Colors &c, const RowValue &row, const LineKind &kind,
                       const CellPlace &place, const PrintContext &print);

// The text of the editor-drawn sum cells of subtotal and total lines.
struct SumCell {
    QString text;
    QColor color;
};
// Nothing for any other line or column.
std::optional<SumCell> SubtotalCell(const LineFields &f, const Colors &c, const RowValue &row, const LineKind &kind,
                                    const QString &field, const QString &displayFormat);

// ---- The line tree ----
// What a node of the line tree shows.
struct NodeTexts {
    QString no;     // R_KOMOKU_NO
    QString name;   // R_KOMOKU_NAME
    QString shiyo;  // R_SHIYO
    double su = 0;  // the quantity
    QString tani;
    double kei = 0;  // the amount
};
// The caption switches of the tree (V_KOMOKU_NAME_FLG, V_SHIYO_FLG and the
// quantity and amount switches).
struct CaptionFlags {
    bool komokuName = true;
    bool shiyo = false;
    bool su = false;
    bool kei = false;
};
// "1.基礎工事　[12.5m]　[150,000円]".
QString NodeCaption(const NodeTexts &t, const CaptionFlags &flags);
// Subtotal, total and expense lines are blue.
QColor NodeFontColor(const QString &kubun, bool expense, const QColor &windowText);
// The picture of a node in the data module's image list: 27 a subtotal or
// total, 25 a line without a lower level shown, 0/1 (selected) a top-level
// parent, 0 a parent below.
int NodeImageIndex(const QString &kubun, bool hidesChildren, bool hasChildren, bool topLevel,
                   bool ancestorHidesChildren, bool selected);

// The display format of a number field of the lines or (header) the
// header: quantities ",0.####", list and unit prices ",0.##", amounts ",0";
// empty for rates, which follow their own setting.
QString DisplayFormatOf(const LineFields &f, const QString &field, bool header);
// Gives the float and currency fields of `d` that have none their format.
void ApplyDisplayFormats(const LineFields &f, ds::ClientDataSet &d, bool header);
// The one display format of money in a document's header or totals, as the
// estimate's footer shows it: amounts ",0", rates left to their setting.
void ApplyHeaderFormats(ds::ClientDataSet &d);

// The ellipsis button of a column: the action it runs, empty when none.
// `formulaTool`: TANKA_TOOL is "計算式".
QString EditButtonAction(const LineFields &f, bool leftGrid, const QString &field, bool formulaTool);

}  // namespace line_grid

namespace window {

class TLineEditorWindow;

// What the grids ask of the window's kind of document.
struct LineGridHost {
    // The document is locked; `warn`: the kind's lock message is shown.
    std::function<bool(bool warn)> locked;
    // Takes the function keys away while a cell is edited (false) or gives
    // them back.
    std::function<void(bool on)> setEditKeys;
    // The cost side is typed first (the estimate's input order); none: never.
    std::function<bool()> costFirst;
    // The report format's printing options and the row's ancestors.
    std::function<line_grid::PrintContext(const line_grid::RowValue &row)> printContext;
    // A page of the report ends after the line (drawn as a dotted line).
    std::function<bool(const QString &subId)> pageBreakAfter;
    // The check box set or cleared the mark column `field` of the current line.
    std::function<void(const QString &field, bool on)> setMark;
    // The summary category's own font colour; none: the window text.
    std::function<std::optional<QColor>(const QString &name)> categoryColor;
    // What the line tree shows of a node: its text, colour and picture.
    struct NodeLook {
        QString text;
        QColor color;
        int image = 0;
    };
    std::function<NodeLook(tree::NodeId n, bool selected, const QColor &windowText)> nodeLook;
};

// The window's two line grids at work, for any kind of line document: the
// two grids keep one current row and scroll in step, cells are coloured and
// the sums of subtotal and total lines drawn, the cell editor opens only
// where allowed (with the window's function-key shortcuts lifted while it
// is open), keys and characters are filtered by line kind, Tab, Enter and
// the arrows run across both grids and on to the next line (appending from
// the last), Delete empties a cell, the check-box overlay edits the mark
// columns, the cover's fields take the entry colour and move with Up and
// Down, and the grids are watched by the keyboard hook. Made by the window
// once its grids exist.
class TLineGrids : public QObject {
    Q_OBJECT
public:
    TLineGrids(TLineEditorWindow &window, const line_grid::LineFields &fields, LineGridHost host);
    ~TLineGrids() override;

    // Last key was not an arrow key.
    bool MOVE_MODE = false;
    // Copy-from-above counters (how far up, and which record is the source).
    int COPY_LINE = 0;
    int COPY_RECNO = 0;
    // A check-box change comes from the user.
    bool CB_CLICK_FLG = false;

    QFrame *P_BOOL_C = nullptr;
    QCheckBox *CB_BOOL_C = nullptr;

    // Shows, checks or hides the overlay for the selected cell.
    void CHECK_BOX_CONTROL();
    // The text now in the focused grid cell's editor; empty when none.
    QString GetDBGridColumnText() const;
    // Repaints both grids.
    void Invalidate();
    // Puts back the shortcuts lifted while a cell was being edited, when
    // neither grid edits.
    void RestoreShortcuts();

    // Ties the column changes of both grids to the overlay and the copy
    // counters; run after the grids got their dataset.
    void Attach();

    // Called for every cell drawn (after the editor's own drawing); tests
    // record the colours through it.
    std::function<void(const grid::CellDraw &)> OnCellDrawn;

    static const QString CheckBoxHint;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void drawCell(grid::TMultiTitleJvDBGrid *g, grid::CellDraw &c);
    bool canEdit(grid::TMultiTitleJvDBGrid *g, int row, const QString &field);
    bool gridKey(grid::TMultiTitleJvDBGrid *g, QKeyEvent *key);
    bool gridChar(grid::TMultiTitleJvDBGrid *g, QKeyEvent *key);
    void liftShortcuts();
    void onCheckBoxClicked();
    grid::TMultiTitleJvDBGrid *gridOf(QObject *watched) const;
    void moveTo(grid::TMultiTitleJvDBGrid *g, int column);
    void columnEntered();
    void gridEntered(grid::TMultiTitleJvDBGrid *g);
    void clearCopy();
    bool coverEvent(QObject *watched, QEvent *event);
    void mousePressed(grid::TMultiTitleJvDBGrid *g, QMouseEvent *mouse);
    void trigger(const QString &actionName);
    bool locked(bool warn) const { return host_.locked && host_.locked(warn); }

    TLineEditorWindow &w_;
    line_grid::LineFields fields_;
    LineGridHost host_;
    line_grid::Colors colors_;
    bool syncing_ = false;
};

}  // namespace window
