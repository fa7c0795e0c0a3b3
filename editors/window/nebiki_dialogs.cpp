/*
 * Lets the user set a discounted total, either typed freely or by cutting the undiscounted total
 * down to a round unit, and shows the resulting difference. Amounts come and go through the hooks:
 * one gives the undiscounted total, one the current total, and Seek is handed the chosen target on
 * OK. A choice in the combo box and the first showing both write the edit through SetTarget, and
 * changes of the edit lead to TargetChange, which refreshes the difference. The dialog closes as
 * accepted only when Seek returns true.
 */
#include "editors/window/nebiki_dialogs.h"

#include "app/common/dialog_keys.h"
#include "app/common/main_helpers.h"
#include "data/rules/rounding.h"
#include "platform/dataset/format_float.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/message_box.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The truncation items; index 0 is "任意", 1 "値引なし", then the units.
const int kTruncUnits[] = {10, 100, 1000, 10000, 100000, 1000000};
constexpr int kAnyIndex = 0;
constexpr int kNoDiscountIndex = 1;
constexpr int kTypedMax = 10;

// Shows whole yen with thousands separators, so a fraction in the amount is not visible in the
// text; Target() relies on exact_ to get it back.
QString yen(Money m)
{
    return ds::FormatFloat(QStringLiteral(",0"), m.toDouble());
}

}  // namespace


TNebikiCalcDialog::TNebikiCalcDialog(const NebikiKind &kind, NebikiHooks hooks, QWidget *owner)
    : QDialog(owner), kind_(kind), hooks_(std::move(hooks))
{
    const QString &text = kind.text, &targetName = kind.targetName, &totalName = kind.totalName,
                  &title = kind.title;
    setObjectName(kind.formName);
    setWindowTitle(QStringLiteral("値引額の調整"));

    auto *layout = new QVBoxLayout(this);
    auto *lead = new QLabel(text, this);
    lead->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(lead);

    auto *grid = new QGridLayout;
    auto *panel = new QLabel(title, this);
    panel->setObjectName(QStringLiteral("LMDSimplePanel1"));
    panel->setAlignment(Qt::AlignCenter);
    MainHelpers::PaintCaptionPanel(panel);
    grid->addWidget(panel, 0, 0);

    target_ = new ui::CalcEdit(this);
    target_->setObjectName(targetName);
    target_->setButtonVisible(false);
    target_->setDecimals(4);
    MainHelpers::SetImeMode(target_, imClose);
    grid->addWidget(target_, 0, 1);

    CB_TRUNC = new QComboBox(this);
    CB_TRUNC->setObjectName(QStringLiteral("CB_TRUNC"));
    CB_TRUNC->addItems({QStringLiteral("任意"), QStringLiteral("値引なし"), QStringLiteral("10円未満 切捨て"),
                        QStringLiteral("100円未満 切捨て"), QStringLiteral("1,000円未満 切捨て"),
                        QStringLiteral("10,000円未満 切捨て"), QStringLiteral("100,000円未満 切捨て"),
                        QStringLiteral("1,000,000円未満 切捨て")});
    CB_TRUNC->setCurrentIndex(kAnyIndex);
    MainHelpers::SetImeMode(CB_TRUNC, imClose);
    grid->addWidget(CB_TRUNC, 0, 2);

    auto *totalRow = new QHBoxLayout;
    totalRow->addWidget(new QLabel(QStringLiteral("（ 　　　値引なし"), this));
    total_ = new QLabel(this);
    total_->setObjectName(totalName);
    total_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    totalRow->addWidget(total_);
    totalRow->addWidget(new QLabel(QStringLiteral("）"), this));
    grid->addLayout(totalRow, 1, 1);

    L_SAGAKU = new QLabel(this);
    L_SAGAKU->setObjectName(QStringLiteral("L_SAGAKU"));
    L_SAGAKU->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    L_SAGAKU->setStyleSheet(QStringLiteral("color: red;"));
    grid->addWidget(L_SAGAKU, 2, 1);
    layout->addLayout(grid);

    Button1 = MainHelpers::DialogButton(this, QStringLiteral("OK"), "Button1");
    Button1->setDefault(true);
    Button2 = MainHelpers::DialogButton(this, QStringLiteral("キャンセル"), "Button2");
    QHBoxLayout *row = MainHelpers::ButtonRow({Button1, Button2});
    layout->addLayout(row);
    // The dialog keeps to its size hint, so the user cannot resize it and longer labels widen it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(CB_TRUNC, &QComboBox::currentIndexChanged, this, &TNebikiCalcDialog::CB_TRUNCChange);
    connect(target_, &QLineEdit::textChanged, this, &TNebikiCalcDialog::TargetChange);
    // Ten characters are typed at most; a total put in by program may be
    // longer with its thousands separators.
    connect(target_, &QLineEdit::textEdited, this, [this](const QString &) {
        // textEdited comes only from the user's own editing, not from setText(), so SetTarget()
        // does not lose its exact value here.
        exact_.reset();
        if (target_->numberText().size() > kTypedMax)
            target_->setText(typed_);
        // Remembers the last accepted text; an eleventh character makes the edit fall back to it.
        typed_ = target_->text();
    });
    connect(Button1, &QPushButton::clicked, this, &TNebikiCalcDialog::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TNebikiCalcDialog::Button2Click);

    MainHelpers::InstallFieldBehaviours(this);
    MainHelpers::InstallDialogKeys(this);

    FIRST_FLG = true;
    L_SAGAKU->clear();
}

// Asks the hook anew on each call instead of caching; without a hook the total counts as zero.
Money TNebikiCalcDialog::n0() const
{
    return hooks_.TotalWithoutDiscount ? hooks_.TotalWithoutDiscount() : Money();
}

// Empty input gives nullopt, which callers must tell apart from an amount of zero.
std::optional<Money> TNebikiCalcDialog::Target() const
{
    // The exact value put in by program, while the edit still shows it.
    if (exact_ && target_->text() == yen(*exact_))
        return exact_;
    const QString s = target_->numberText();
    if (s.isEmpty())
        return std::nullopt;
    return Money::parse(s);
}

// exact_ and typed_ must be set before setText(), because its textChanged signal runs
// TargetChange() at once and that reads exact_. Setting an identical text emits no signal, so the
// difference is then refreshed directly: 1000.2 and 1000.4 both show as 1,000 but differ in value.
void TNebikiCalcDialog::SetTarget(Money value)
{
    exact_ = value;
    typed_ = yen(value);
    if (target_->text() == yen(value))
        TargetChange();
    else
        target_->setText(yen(value));
}

// Gives nullopt when the index fixes no amount, as for free entry or no selection (-1). Index 4
// becomes unit index 2, a unit of 1000, so 123,456 yields 123,000.
std::optional<Money> TNebikiCalcDialog::TruncatedTarget(int truncIndex, Money n0)
{
    if (truncIndex == kNoDiscountIndex)
        return n0;
    const int unitIndex = truncIndex - 2;
    if (unitIndex < 0 || unitIndex >= static_cast<int>(std::size(kTruncUnits)))
        return std::nullopt;
    return RoundToUnit(n0, Money::fromInt(kTruncUnits[unitIndex]), RoundMode::Truncate);
}

void TNebikiCalcDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window,
    // and must not reset the state.
    if (event->spontaneous())
        return;
    MainHelpers::ApplyHintSwitch(this);
    // Only the first showing loads the current total; later ones keep the combo choice and any
    // freely typed amount.
    if (FIRST_FLG) {
        SetTarget(hooks_.CurrentTotal ? hooks_.CurrentTotal() : Money());
        CB_TRUNC->setFocus();
    }
    // Reapplies the choice even if the index did not change, since the undiscounted total may
    // differ from the last showing.
    CB_TRUNCChange();
    FIRST_FLG = false;
    OK_FLG = false;
    total_->setText(yen(n0()));
    layout()->activate();
    QWidget *f = focusWidget();
    // On the first showing the combo box already holds the focus and keeps it.
    if (!f || f == target_) {
        target_->setFocus();
        MainHelpers::Imeset(target_, imClose);
    }
}

void TNebikiCalcDialog::CB_TRUNCChange()
{
    const std::optional<Money> value = TruncatedTarget(CB_TRUNC->currentIndex(), n0());
    // A choice that fixes the amount locks the edit; free entry unlocks it and leaves the last
    // amount as a starting point.
    target_->setReadOnly(value.has_value());
    MainHelpers::RefreshFieldColor(target_);
    if (value)
        SetTarget(*value);
    else
        TargetChange();
}

void TNebikiCalcDialog::TargetChange()
{
    const std::optional<Money> t = Target();
    if (!t) {
        L_SAGAKU->clear();
        return;
    }
    // Target minus undiscounted total, so a discount shows as negative: 9,000 against 10,000 gives
    // -1,000.
    L_SAGAKU->setText(yen(*t - n0()));
}

void TNebikiCalcDialog::Button1Click()
{
    const std::optional<Money> t = Target();
    // An empty, zero or negative target is refused, which also catches a total truncated down to
    // zero by a unit larger than itself.
    if (!t || *t <= Money()) {
        MessageBox::warning(kind_.badTargetText, this);
        return;
    }
    const bool noDiscount = CB_TRUNC->currentIndex() == kNoDiscountIndex;
    // A total above the one without discount cannot be reached by a
    // discount: refused before anything is cleared.
    if (!noDiscount && *t > n0()) {
        MessageBox::warning(kind_.aboveTotalText, this);
        return;
    }
    // Without a Seek hook, or when it returns false, the dialog stays open with OK_FLG still
    // false, so another amount can be tried.
    if (!hooks_.Seek || !hooks_.Seek(*t, noDiscount))
        return;
    OK_FLG = true;
    accept();
}

void TNebikiCalcDialog::Button2Click()
{
    OK_FLG = false;
    reject();
}
