#pragma once
// The two small calculators of the line editors' numeric cells:
//   TF_math    "計算ツール": a typed formula, its result rounded to a chosen
//              unit by a chosen mode, and the last 20 formulas (one history
//              for unit prices, one for quantities);
//   TF_marume  "丸め処理": one value (the pop-up calculator's result)
//              rounded to 1 .. 10,000 by a chosen mode.
// Both round by the same unit rounding, exactly (never through a double).
// The pop-up calculator itself is AskCalculatorValue.

#include "editors/window/maths_parser.h"
#include "platform/dataset/money.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace calc {

// v to a multiple of `unit` (1, 10, 100, 1,000, 10,000) by a mode text:
// "四捨五入" half away from zero, "切捨て" toward zero, any other text up.
Money RoundToUnitByText(Money v, int unit, const QString &modeText);

// The mode texts of the two dialogs' lists, in their order.
const QStringList &ModeTexts();

// The message for a typed number beyond the range of amounts; empty for
// any other text (a number in range, an empty or malformed text).
QString OutOfRangeText(const QString &number);

// The pop-up calculator: one number typed (starting from `start`); nothing
// when cancelled or empty. A number beyond the range of amounts is refused
// with its message and the dialog stays open.
std::optional<Money> AskCalculatorValue(QWidget *owner, std::optional<Money> start);

}  // namespace calc

class TF_math : public QDialog {
    Q_OBJECT

public:
    explicit TF_math(QWidget *owner = nullptr);
    ~TF_math() override;

    // In: "円" for a unit-price column, otherwise the line's unit. Chooses
    // the rounding items and the history set. Set before showing.
    QString TANI;
    // Out: closed with OK.
    bool OK_FLG = false;

    QComboBox *E_SHIKI = nullptr;  // the formula with its history
    QLineEdit *E_VAL = nullptr;    // the result; empty when there is none
    QLabel *L_TANI = nullptr;
    QComboBox *CB_KETA = nullptr;
    QComboBox *CB_TAX_KUBUN = nullptr;
    QCheckBox *CB_MEMO = nullptr;
    QPushButton *Button1 = nullptr;  // OK
    QPushButton *Button2 = nullptr;  // キャンセル
    TMathsParser MathsParser1;

    // Computes and shows the result of the formula. A formula the parser
    // refuses shows its message and leaves E_VAL as it was; false then.
    bool CALC_VAL();
    // The history now in E_SHIKI's list, newest first.
    QStringList History() const;

    void Button1Click();
    void Button2Click();

    static constexpr int kHistoryMax = 20;
    static QString RegistryKey();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The registry value names of the set chosen by TANI.
    QString valueName(const QString &plain) const;
    void loadSettings();
    void saveSettings();
    void ketaChanged();

    bool computed_ = false;  // E_VAL belongs to computedFormula_
    bool outOfRange_ = false;  // computedFormula_'s result is beyond the range of amounts
    QString computedFormula_;
};

class TF_marume : public QDialog {
    Q_OBJECT

public:
    // `companyKeiHasu`: the company's amount rounding, the mode while none
    // is stored.
    explicit TF_marume(const QString &companyKeiHasu, QWidget *owner = nullptr);
    ~TF_marume() override;

    Money OPEN_VAL;  // in
    Money CALC_VAL;  // out
    bool OK_FLG = false;

    QLabel *L_VALUE = nullptr;
    QRadioButton *RB_0 = nullptr;
    QRadioButton *RB_1 = nullptr;
    QRadioButton *RB_10 = nullptr;
    QRadioButton *RB_100 = nullptr;
    QRadioButton *RB_1000 = nullptr;
    QRadioButton *RB_10000 = nullptr;
    QComboBox *CB_TAX_KUBUN = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

    // Recomputes from OPEN_VAL by the checked unit and the mode.
    void Recalc();
    void Button1Click();
    void Button2Click();

    static QString RegistryKey();

protected:
    void showEvent(QShowEvent *event) override;

private:
    Money shown_;
};
