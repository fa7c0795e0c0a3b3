#pragma once
// "値引額の調整": the dialogs in which the user names the total a document
// should come to; the document finds and writes the discount. A kind has
// one for the tax-inclusive grand total and one for the total before tax,
// each described by a NebikiKind. The editor makes each once and shows it as often as asked: the first show
// takes the target from the header's total, later shows keep the chosen
// truncation and the typed target.

#include "platform/dataset/money.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace ui {
class CalcEdit;
}

// What a goal-seek dialog asks of the document.
struct NebikiHooks {
    // The total the estimate comes to without any discount.
    std::function<Money()> TotalWithoutDiscount;
    // The header's current total (the target of the first show).
    std::function<Money()> CurrentTotal;
    // Clears the discount(s) and, unless `noDiscount`, finds and writes the
    // discount whose total reaches `target`. False when nothing was changed
    // (the document has told the user why).
    std::function<bool(Money target, bool noDiscount)> Seek;
};

// What names one goal-seek dialog of a kind: its form name, the text above
// the target, the names of the target edit and of the total label, the
// total's caption, and the two refusals.
struct NebikiKind {
    QString formName;
    QString text;
    QString targetName;
    QString totalName;
    QString title;
    QString badTargetText;
    QString aboveTotalText;
};

// The behaviour every goal-seek dialog shares.
class TNebikiCalcDialog : public QDialog {
    Q_OBJECT

public:
    QComboBox *CB_TRUNC = nullptr;
    QLabel *L_SAGAKU = nullptr;
    QPushButton *Button1 = nullptr;  // "OK"
    QPushButton *Button2 = nullptr;  // "キャンセル"

    bool FIRST_FLG = true;
    bool OK_FLG = false;

    // The target as the edit holds it; nothing when it cannot be read.
    std::optional<Money> Target() const;
    // Puts a value into the target edit (shown ",0", kept exact).
    void SetTarget(Money value);

    // The target of a truncation item for the total without discount `n0`:
    // "値引なし" n0, "<n>円未満 切捨て" n0 truncated to a multiple of n;
    // nothing for "任意".
    static std::optional<Money> TruncatedTarget(int truncIndex, Money n0);

    void CB_TRUNCChange();
    void TargetChange();
    // Refuses a target not above 0 or above the total without discount;
    // then the search; the dialog closes only when the document wrote.
    void Button1Click();
    void Button2Click();

    TNebikiCalcDialog(const NebikiKind &kind, NebikiHooks hooks, QWidget *owner = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

    ui::CalcEdit *target_ = nullptr;
    QLabel *total_ = nullptr;

private:
    Money n0() const;
    NebikiKind kind_;
    NebikiHooks hooks_;
    std::optional<Money> exact_;  // the value set by program, until the user types
    QString typed_;               // the last text within the typed length
};
