#pragma once
// The column layouts of the estimate editor's line grids: which columns the
// scrolling grid gets for the shown views and the input order, the layout
// file of each mode, the input-method mode and ellipsis button of a column,
// the placement of the two grids, the view switches and the column chooser.
//
// The rules that need no widget are plain functions (tests call them with
// tables of cases); TMitsumoriGridModes applies them to an editor window.

#include "editors/window/grid_modes.h"
#include "editors/window/view_column_dialog.h"

#include <QDialog>
#include <QFont>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class TF_mitsumori_sub;

namespace mitsumori_modes {

// The columns, placement and footer every line editor shares.
using namespace grid_modes;

inline const QString OrderMY = QStringLiteral("見積→実行");
inline const QString OrderYM = QStringLiteral("実行→見積");
inline const QString FormName = QStringLiteral("F_mitsumori_sub");
inline const QString Grid1LayoutName = QStringLiteral("F_mitsumori_sub_GRID1");

// The column groups of the scrolling grid that the user switches.
struct ViewFlags {
    bool teika = false;       // list price
    bool y = true;            // cost side
    bool hattyusaki = true;   // supplier
    bool syukei = false;      // summary category
};

// Columns of the scrolling grid for the views and the order, in display
// order; the columns of hidden views are left out.
QList<grid::GridColumn> Grid2Columns(const ViewFlags &flags, const QString &order, int pointSize);

// "M", "_T", "_Y", "_H", "_S" for the shown views, then "2" unless the order
// is "実行→見積": "M_Y_H2".
QString Grid2ModeText(const ViewFlags &flags, const QString &order);
// The layout name of the scrolling grid: "F_mitsumori_sub_GRID2_UCHWAKE_<mode>".
QString Grid2LayoutName(const ViewFlags &flags, const QString &order);

// Whether the selected column of a grid shows its ellipsis button on a line
// of kind `kubun`; nothing when the field keeps the button it was built with.
std::optional<bool> EllipsisShown(const QString &fieldName, const QString &kubun);

}  // namespace mitsumori_modes

// The column chooser: grid columns, tree texts and the input order.
class TF_mitsumori_view_column : public window::TViewColumnDialog {
    Q_OBJECT
public:
    explicit TF_mitsumori_view_column(QWidget *parent = nullptr);
    // Runs the dialog; true on OK. Tests answer it through Answer.
    bool Run();
    static inline std::function<bool(TF_mitsumori_view_column &)> Answer;
};

// The grid modes and view commands of one editor window.
class TMitsumoriGridModes : public QObject {
    Q_OBJECT
public:
    explicit TMitsumoriGridModes(TF_mitsumori_sub &w);

    QAction *A_VIEW_COLUMN = nullptr;
    QAction *A_TEIKA_VISIBLE = nullptr;
    QAction *A_Y_VISIBLE = nullptr;
    QAction *A_HATTYUSAKI_VISIBLE = nullptr;
    QAction *A_SYUKEI_NAME_VISIBLE = nullptr;
    QAction *A_INPUT_ORDER_M_Y = nullptr;
    QAction *A_INPUT_ORDER_Y_M = nullptr;
    QAction *A_IMEMODE = nullptr;

    // Ties the grids' focus, column and row changes to the button and
    // input-method rules; run once the grids show the lines.
    void Attach();

    mitsumori_modes::ViewFlags Flags() const;
    int FIX_COLCOUNT() const;

    // Builds the scrolling grid's columns for the current mode (from the
    // mode's layout file when there is one).
    void A_GRID_MODE();
    void GRID_MODE_M_Y();
    void GRID_MODE_Y_M();
    QString GRID2_NAME_SET() const;
    // Writes both layout files (only when GridSave is "True").
    void A_GRID_SAVE();
    void A_GRID_WIDTH_CONTROL();
    void A_GRID_IME_MODE();
    void A_BUTTONSTYLE_CONTROL();
    void A_IMEMODEExecute();
    // Runs A_IMEMODE once the focus change under way is complete.
    void A_IMEMODE_TRIGGER();

    void A_VIEW_COLUMNExecute();
    void SwitchView(QAction *action, bool &flag);
    void SetInputOrder(const QString &order);
    // After the tree or footer switch changed its check mark.
    void A_TREE_VISIBLEExecute();
    void A_TOTAL_VISIBLEExecute();
    // Shows the totals footer's panels for the welfare-cost setting and its
    // tab for the price kind, and fits the footer's height. Works on the
    // footer's panels by name (P_BE_NEBIKI_NUKI ... P_AF_NEBIKI_KOMI, the
    // page control PC_TOTAL with TabSheet1 and TabSheet2).
    void A_UCHIWAKE_SUMMARY_CHANGE();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildGrid2(const QString &order);
    void focusGrid1();
    TF_mitsumori_sub &w_;
    bool attached_ = false;
};
