#pragma once
// The estimate editor's two calculators of a numeric cell (quantity or unit
// price of the right-hand line grid): the formula calculator "計算ツール"
// and the pop-up calculator followed by the rounding dialog "丸め処理".
// The cell's ellipsis button runs one or the other by the setting TANKA_TOOL.

#include "platform/dataset/money.h"

#include <QObject>

#include <functional>
#include <optional>

class QDialog;
class QWidget;

class TF_mitsumori_sub;

namespace mitsumori {

class TMitsumoriCalcCommands : public QObject {
    Q_OBJECT
public:
    explicit TMitsumoriCalcCommands(TF_mitsumori_sub &w);
    ~TMitsumoriCalcCommands() override;

    void A_MATHExecute();
    void A_CALCULATORExecute();

    // Shows a dialog modally; tests answer the dialogs through it.
    static inline std::function<void(QDialog &)> ShowDialog;
    // The pop-up calculator: the number confirmed, nothing when cancelled.
    // Tests answer it; the default is calc::AskCalculatorValue.
    static inline std::function<std::optional<Money>(QWidget *owner, std::optional<Money> start)> Calculator;

private:
    // The right-hand grid has the focus; the field of its selected column.
    bool cellAllowed(QString &field);
    void moveOn();
    static void show(QDialog &dlg);

    TF_mitsumori_sub &w_;
};

}  // namespace mitsumori
