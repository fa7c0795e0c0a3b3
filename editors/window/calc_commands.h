#pragma once
// The two calculators of a numeric cell of a line editor window (quantity
// or unit price of the right-hand line grid): the formula calculator
// "計算ツール" and the pop-up calculator followed by the rounding dialog
// "丸め処理". The cell's ellipsis button runs one or the other by the
// setting TANKA_TOOL. The kind names its number columns.

#include "platform/dataset/money.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QDialog;
class QWidget;
class TDM_db_lookup;

namespace window {

class TLineEditorWindow;
class ILineOperations;

// A column the calculators serve.
struct CalcColumn {
    const char *field;  // "M_SU"
    QString caption;    // "見積数量": the formula calculator's caption
    bool price;         // a unit price (a parent's is computed, never typed)
};

class TCalcCommands : public QObject {
    Q_OBJECT
public:
    // `moveMode`: the grids move on to the next cell after a value.
    TCalcCommands(TLineEditorWindow &w, ILineOperations &d, TDM_db_lookup &lookup, std::vector<CalcColumn> columns,
                  std::function<bool()> moveMode);
    ~TCalcCommands() override;

    void A_MATHExecute();
    void A_CALCULATORExecute();

    // Shows a dialog modally; tests answer the dialogs through it.
    static inline std::function<void(QDialog &)> ShowDialog;
    // The pop-up calculator: the number confirmed, nothing when cancelled.
    // Tests answer it; the default is calc::AskCalculatorValue.
    static inline std::function<std::optional<Money>(QWidget *owner, std::optional<Money> start)> Calculator;

private:
    // The right-hand grid has the focus; the column of its selected cell.
    const CalcColumn *cellAllowed();
    void moveOn();
    static void show(QDialog &dlg);

    TLineEditorWindow &w_;
    ILineOperations &d_;
    TDM_db_lookup &lookup_;
    std::vector<CalcColumn> columns_;
    std::function<bool()> moveMode_;
};

}  // namespace window
