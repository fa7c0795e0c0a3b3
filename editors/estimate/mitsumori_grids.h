#pragma once
// The estimate editor's two line grids: DBGrid1 (item number, name and
// SHIYO text) and DBGrid2 (every other column) over the one lines
// dataset. This file holds
//   - the rules that need no widget: the kind of a line, which cell may be
//     edited, which characters a cell takes, the font and background colour
//     of a cell in the standard and the print view;
//   - TMitsumoriGrids, which ties the rules to the window's grids: the two
//     grids keep one current row and scroll in step, cells are coloured and
//     the sums of subtotal and total lines drawn, the cell editor opens only
//     where allowed (with the window's function-key shortcuts lifted while it
//     is open), keys and characters are filtered by line kind, the check-box
//     overlay edits the mark columns, and the grids are watched by the
//     keyboard hook.

#include "data/rules/estimate/mitsumori_editor.h"

#include <QColor>
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QFrame;
class QKeyEvent;
class QMouseEvent;
class TF_mitsumori_sub;
namespace ds {
class ClientDataSet;
}
namespace grid {
class TMultiTitleJvDBGrid;
struct CellDraw;
}  // namespace grid

namespace mitsumori_grid {

// The stored value of a field of one line (a null QVariant when absent or NULL).
using RowValue = std::function<QVariant(const QString &fieldName)>;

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

// Whether the cell editor of `field` may open on a line of `kind`.
bool MayEditCell(const LineKind &kind, const QString &field, bool columnReadOnly, bool locked);

// Whether typed characters reach the cell of `field` on a line of `kind`
// (navigation keys are not characters and are judged elsewhere).
bool TakesTyping(const LineKind &kind, const QString &field);

// Whether the Delete key may clear the cell (set the field to NULL).
bool MayClearCell(const LineKind &kind, const QString &field, bool columnReadOnly, bool lookup);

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
// `categoryColor`: the summary category's FONT_COLOR for SYUKEI_NAME.
QColor FontColor(const Colors &c, const RowValue &row, const LineKind &kind, const QString &field, bool numeric,
                 bool columnReadOnly, const std::optional<QColor> &categoryColor = std::nullopt);

// What is known about the cell's place for the background rules.
struct CellPlace {
    bool copySource = false;   // the copy-from-above source cell (its frame is drawn)
    bool focusedCell = false;  // the grid's selected cell with the focus in the grid
};
QColor StandardBackground(const Colors &c, const RowValue &row, const LineKind &kind, const QString &field,
                          const QString &inputOrder, const CellPlace &place);

// The print view needs the report format and the line's tree ancestors.
struct PrintContext {
    QString Y_FLG;                    // of the estimate's report format
    QVariant HIDE_CHILD_PRINT_FLG;    // of the report format; null when NULL
    bool hasParent = false;           // the line is not a top-level line
    double parentRMSu = 0;            // R_M_SU, R_M_KEI of the parent's tree record
    double parentRMKei = 0;
    bool ancestorHidesChildren = false;  // some ancestor has HIDE_CHILD_FLG "○"
};
QColor PrintBackground(const Colors &c, const RowValue &row, const LineKind &kind, const CellPlace &place,
                       const PrintContext &print);

// The text of the editor-drawn sum cells of subtotal and total lines.
struct SumCell {
    QString text;
    QColor color;
};
// Nothing for any other line or column.
std::optional<SumCell> SubtotalCell(const Colors &c, const RowValue &row, const LineKind &kind, const QString &field,
                                    const QString &displayFormat);

// ---- The line tree ----
// The caption switches of the tree (V_KOMOKU_NAME_FLG, V_SHIYO_FLG,
// V_M_SU_FLG, V_M_KEI_FLG).
struct CaptionFlags {
    bool komokuName = true;
    bool shiyo = false;
    bool mSu = false;
    bool mKei = false;
};
QString NodeCaption(const TMitsumoriTreeData &d, const CaptionFlags &flags);
// Subtotal, total and expense lines are blue.
QColor NodeFontColor(const TMitsumoriTreeData &d, const QColor &windowText);
// The picture of a node in the data module's image list.
int NodeImageIndex(const TMitsumoriTree &tree, PVirtualNode n, bool selected);

// The display format of a number field of the lines or (header) the
// header: quantities ",0.####", list and unit prices ",0.##", amounts ",0";
// empty for rates, which follow their own setting.
QString DisplayFormatOf(const QString &field, bool header);
// Gives the float and currency fields of `d` that have none their format.
void ApplyDisplayFormats(ds::ClientDataSet &d, bool header);

// The ellipsis button of a column: the action it runs, empty when none.
// `formulaTool`: TANKA_TOOL is "計算式".
QString EditButtonAction(bool leftGrid, const QString &field, bool formulaTool);

}  // namespace mitsumori_grid

// The window's line grids at work. Made by the window once its grids exist.
class TMitsumoriGrids : public QObject {
    Q_OBJECT
public:
    explicit TMitsumoriGrids(TF_mitsumori_sub &window);
    ~TMitsumoriGrids() override;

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
    mitsumori_grid::PrintContext printContext(const mitsumori_grid::RowValue &row) const;
    std::optional<QColor> categoryColor(const QString &name) const;
    grid::TMultiTitleJvDBGrid *gridOf(QObject *watched) const;
    void moveTo(grid::TMultiTitleJvDBGrid *g, int column);
    void columnEntered();
    void gridEntered(grid::TMultiTitleJvDBGrid *g);
    void clearCopy();
    bool coverEvent(QObject *watched, QEvent *event);
    void mousePressed(grid::TMultiTitleJvDBGrid *g, QMouseEvent *mouse);
    void trigger(const QString &actionName);

    TF_mitsumori_sub &w_;
    mitsumori_grid::Colors colors_;
    bool syncing_ = false;
};
