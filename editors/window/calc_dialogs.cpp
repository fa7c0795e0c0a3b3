/*
 * Holds the formula calculator, the pop-up calculator and the rounding dialog, with the rounding
 * helpers they share. TF_math parses a typed formula, rounds the result and shows it as text;
 * TF_marume rounds a given amount by unit and mode. The caller sets TANI or OPEN_VAL before
 * showing a dialog, since the show handlers reset the state and compute from these inputs.
 * Afterwards OK_FLG tells whether the result may be used. Both dialogs keep their choices in the
 * registry, so a later dialog starts from them.
 */
#include "editors/window/calc_dialogs.h"

#include "app/common/dialog_keys.h"
#include "app/common/main_helpers.h"
#include "data/rules/rounding.h"
#include "platform/os/registry.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/message_box.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace calc {

// Rounds up unless the text names one of the other two modes, so an empty or unknown text also
// means Ceil. It can throw when the rounded amount leaves the range of Money; both callers catch
// that.
Money RoundToUnitByText(Money v, int unit, const QString &modeText)
{
    RoundMode mode = RoundMode::Ceil;
    if (modeText == kRoundoffText)
        mode = RoundMode::Roundoff;
    else if (modeText == kTruncateText)
        mode = RoundMode::Truncate;
    return RoundToUnit(v, Money::fromInt(unit), mode);
}

const QStringList &ModeTexts()
{
    static const QStringList texts = {kCeilText, kRoundoffText, kTruncateText};
    return texts;
}

// Gives a message only for text that reads as a number but does not fit an amount. Blank text, a
// valid amount and text that is no number at all give an empty string. The message itself is the
// text of the exception that Money::fromDouble throws.
QString OutOfRangeText(const QString &number)
{
    if (number.trimmed().isEmpty() || Money::parse(number))
        return {};
    bool ok = false;
    const double v = number.toDouble(&ok);
    if (!ok)
        return {};
    try {
        (void)Money::fromDouble(v);
    } catch (const std::exception &e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

// Runs the pop-up calculator modally and returns the number confirmed. Text that does not parse as
// an amount comes back as nothing, just like a cancel, so the caller leaves the cell alone in both
// cases.
std::optional<Money> AskCalculatorValue(QWidget *owner, std::optional<Money> start)
{
    QDialog dlg(owner);
    dlg.setObjectName(QStringLiteral("F_calculator"));
    dlg.setWindowTitle(QStringLiteral("電卓"));
    auto *edit = new ui::CalcEdit(&dlg);
    edit->setObjectName(QStringLiteral("E_VALUE"));
    edit->setButtonVisible(false);
    if (start)
        edit->setText(start->toShortString());
    // With the start value selected, the first key typed replaces it.
    edit->selectAll();
    auto *buttons = new QDialogButtonBox(&dlg);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    // A number beyond the range of amounts is refused there: the dialog
    // stays with the typed text.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, [&dlg, edit] {
        const QString refusal = OutOfRangeText(edit->numberText());
        if (!refusal.isEmpty()) {
            MainHelpers::ShowFieldRefusal(edit, refusal);
            return;
        }
        dlg.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dlg);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    MainHelpers::InstallFieldBehaviours(&dlg);
    MainHelpers::InstallDialogKeys(&dlg, MainHelpers::EnterKey::DefaultButton);
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    return Money::parse(edit->numberText());
}

}  // namespace calc

namespace {

// The least height of the formula dialog; a larger size hint, as with a bigger font, wins.
constexpr int kMathHeight = 146;
// Units by the index of CB_KETA minus 1, since index 0 there means no rounding. The order must
// match the items added in TF_math::showEvent.
constexpr int kUnits[] = {1, 10, 100, 1000, 10000};

const QString kYen = QStringLiteral("円");

// The items come from ModeTexts, so index 0 is Ceil, 1 is Roundoff and 2 is Truncate. Both dialogs
// set these indexes directly and store them in the registry, so changing the order would change
// the meaning of stored settings.
QComboBox *modeCombo(QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("CB_TAX_KUBUN"));
    box->addItems(calc::ModeTexts());
    box->setToolTip(QStringLiteral("丸め処理の端数処理を選択します。"));
    MainHelpers::SetImeMode(box, imClose);
    return box;
}

}  // namespace

// ---------------------------------------------------------------- 計算ツール

QString TF_math::RegistryKey()
{
    return QStringLiteral("\\F_math");
}

TF_math::TF_math(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("F_math"));
    setWindowTitle(QStringLiteral("計算ツール"));

    auto *label2 = new QLabel(QStringLiteral("計算式"), this);
    label2->setObjectName(QStringLiteral("Label2"));
    E_SHIKI = new QComboBox(this);
    E_SHIKI->setObjectName(QStringLiteral("E_SHIKI"));
    E_SHIKI->setEditable(true);
    // Keeps the combo from adding typed text by itself; Button1Click maintains the history and its
    // order.
    E_SHIKI->setInsertPolicy(QComboBox::NoInsert);
    E_SHIKI->setMaxVisibleItems(kHistoryMax);
    E_SHIKI->setToolTip(QStringLiteral("計算式を入力します。 ※ =(イコール)は入力しないでください。"));
    E_SHIKI->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    MainHelpers::SetImeMode(E_SHIKI, imClose);
    auto *label1 = new QLabel(QStringLiteral("="), this);
    label1->setObjectName(QStringLiteral("Label1"));
    E_VAL = new QLineEdit(this);
    E_VAL->setObjectName(QStringLiteral("E_VAL"));
    E_VAL->setReadOnly(true);
    E_VAL->setAlignment(Qt::AlignCenter);
    E_VAL->setFocusPolicy(Qt::ClickFocus);
    MainHelpers::SetImeMode(E_VAL, imClose);
    L_TANI = new QLabel(this);
    L_TANI->setObjectName(QStringLiteral("L_TANI"));

    CB_KETA = new QComboBox(this);
    CB_KETA->setObjectName(QStringLiteral("CB_KETA"));
    CB_KETA->setToolTip(QStringLiteral("丸め処理の桁数を選択します。"));
    MainHelpers::SetImeMode(CB_KETA, imClose);
    CB_TAX_KUBUN = modeCombo(this);
    CB_TAX_KUBUN->setCurrentIndex(1);  // 四捨五入
    CB_MEMO = new QCheckBox(QStringLiteral("メモに計算式を転記(&M)"), this);
    CB_MEMO->setObjectName(QStringLiteral("CB_MEMO"));

    Button1 = MainHelpers::DialogButton(this, QStringLiteral("OK"), "Button1");
    Button2 = MainHelpers::DialogButton(this, QStringLiteral("キャンセル"), "Button2");
    // A QPushButton in a dialog is autoDefault and would answer Enter from another field; this is
    // turned off for both buttons.
    Button1->setAutoDefault(false);
    Button2->setAutoDefault(false);
    connect(Button1, &QPushButton::clicked, this, &TF_math::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TF_math::Button2Click);

    auto *top = new QHBoxLayout;
    top->addWidget(label2);
    top->addWidget(E_SHIKI, 3);
    top->addWidget(label1);
    top->addWidget(E_VAL, 2);
    top->addWidget(L_TANI);
    auto *middle = new QHBoxLayout;
    middle->addWidget(CB_KETA);
    middle->addWidget(CB_TAX_KUBUN);
    middle->addStretch();
    middle->addWidget(CB_MEMO);
    QHBoxLayout *bottom = MainHelpers::ButtonRow({Button1, Button2});
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(middle);
    layout->addLayout(bottom);

    // The name slots count from 1, so "a" goes into slot 1 and "x" into slot 8.
    MathsParser1.Language = 1;
    const char *names[] = {"a", "b", "c", "d", "e", "f", "g", "x"};
    for (int i = 0; i < 8; ++i)
        MathsParser1.VName[i + 1] = QString::fromLatin1(names[i]);

    // Connected after the first index was set above, so building the dialog computes nothing.
    connect(CB_KETA, &QComboBox::currentIndexChanged, this, [this] { ketaChanged(); });
    connect(CB_TAX_KUBUN, &QComboBox::currentIndexChanged, this, [this] { CALC_VAL(); });

    MainHelpers::InstallFieldBehaviours(this);
    MainHelpers::InstallDialogKeys(this);
    // The dialog keys watch the whole program; installed after them, this
    // sees the keys first: Enter in the formula goes to OK.
    qApp->installEventFilter(this);

    // Width only: the height stays.
    setMinimumWidth(400);
    // The stored height is not used: the height is fixed here and only position and width are
    // restored.
    const int height = std::max(kMathHeight, sizeHint().height());
    setFixedHeight(height);
    os::Registry reg;
    bool placed = false;
    if (reg.OpenKey(RegistryKey(), false)) {
        const auto [t, l, w, h] = reg.ReadBounds();
        // Top, left and width must all be present, otherwise the dialog takes its default size. A
        // stored width below 400 is raised to 400.
        if (t && l && w) {
            setGeometry(*l, *t, std::max(400, *w), height);
            placed = true;
        }
    }
    if (!placed)
        resize(std::max(400, sizeHint().width()), height);
}

// Stores the bounds after OK and cancel alike, unlike the other settings, which are saved on OK.
// Qt drops the event filter on the application by itself when this object goes.
TF_math::~TF_math()
{
    os::Registry reg;
    if (!reg.OpenKey(RegistryKey(), true))
        return;
    const QRect g = geometry();
    reg.WriteBounds(g.top(), g.left(), g.width(), g.height());
}

// Keeps a second set of settings for yen cells: "KETA" becomes "EN_KETA" when TANI is 円. Reading
// and writing both go through here, so TANI must not change while the dialog is open.
QString TF_math::valueName(const QString &plain) const
{
    return TANI == kYen ? QStringLiteral("EN_") + plain : plain;
}

// Prepares the dialog for a new entry. The order matters: the unit items must exist before
// loadSettings checks the stored index against their count, and the formula is emptied after the
// history is filled.
void TF_math::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored; resetting then would lose the formula being typed.
    if (event->spontaneous())
        return;
    OK_FLG = false;
    MainHelpers::ApplyHintSwitch(this);
    MainHelpers::RefreshFieldColor(E_VAL);
    {
        // Clearing and refilling change the current index, which would otherwise run ketaChanged
        // with half the items in place.
        const QSignalBlocker block(CB_KETA);
        CB_KETA->clear();
        CB_KETA->addItem(QStringLiteral("端数処理なし"));
        // With TANI "m" the second unit reads "10m未満".
        for (const char *u : {"1", "10", "100", "1,000", "10,000"})
            CB_KETA->addItem(QString::fromLatin1(u) + TANI + QStringLiteral("未満"));
    }
    L_TANI->setText(TANI);
    loadSettings();
    // Adding items to an empty editable combo puts the first one into the edit field, so the field
    // is cleared after loading.
    E_SHIKI->setEditText(QString());
    computed_ = false;
    // Sets the visibility of the mode box and computes the empty formula. That leaves the result
    // empty and computed_ true, so OK right after opening accepts with no result.
    ketaChanged();
}

// Restores units, mode, history and the memo tick for the current kind of cell. Signals are
// blocked because each index change would start a computation.
void TF_math::loadSettings()
{
    const QSignalBlocker b1(CB_KETA);
    const QSignalBlocker b2(CB_TAX_KUBUN);
    E_SHIKI->clear();
    CB_KETA->setCurrentIndex(0);
    os::Registry reg;
    if (!reg.OpenKey(RegistryKey(), false))
        return;
    const auto keta = reg.ReadInteger(valueName(QStringLiteral("KETA")));
    const auto mode = reg.ReadInteger(valueName(QStringLiteral("TAX_KUBUN")));
    // Both values are needed. If one is missing, no rounding stays selected, the history stays
    // empty, and the mode and memo tick remain as they were.
    if (!keta || !mode)
        return;  // first use
    // A stored index outside the list is ignored, which leaves index 0.
    if (*keta >= 0 && *keta < CB_KETA->count())
        CB_KETA->setCurrentIndex(*keta);
    if (*mode >= 0 && *mode < CB_TAX_KUBUN->count())
        CB_TAX_KUBUN->setCurrentIndex(*mode);
    QStringList history;
    for (int i = 1; i <= kHistoryMax; ++i) {
        // Missing or empty entries are skipped, so a gap in the numbering does not end the
        // history.
        const QString s = reg.ReadStr(valueName(QStringLiteral("SHIKI%1").arg(i)), QString());
        if (!s.isEmpty())
            history << s;
    }
    E_SHIKI->addItems(history);
    CB_MEMO->setChecked(reg.ReadStr(valueName(QStringLiteral("CB_MEMO")), QString()) == QStringLiteral("True"));
}

void TF_math::saveSettings()
{
    os::Registry reg;
    if (!reg.OpenKey(RegistryKey(), true))
        return;
    reg.WriteInteger(valueName(QStringLiteral("KETA")), CB_KETA->currentIndex());
    reg.WriteInteger(valueName(QStringLiteral("TAX_KUBUN")), CB_TAX_KUBUN->currentIndex());
    const QStringList history = History();
    for (int i = 0; i < kHistoryMax; ++i) {
        // Value names count from 1: the newest formula is SHIKI1. Names beyond the end of the list
        // are deleted, so a shorter history leaves no old formulas behind.
        const QString name = valueName(QStringLiteral("SHIKI%1").arg(i + 1));
        if (i < history.size())
            reg.WriteString(name, history.at(i));
        else
            reg.DeleteValue(name);
    }
    reg.WriteString(valueName(QStringLiteral("CB_MEMO")),
                    CB_MEMO->isChecked() ? QStringLiteral("True") : QStringLiteral("False"));
}

// The mode has no effect without a unit, so its box is hidden at index 0. The result is recomputed
// because a new unit changes it.
void TF_math::ketaChanged()
{
    CB_TAX_KUBUN->setVisible(CB_KETA->currentIndex() > 0);
    CALC_VAL();
}

// Reads the list items, not the edit field, so a formula just typed is not part of it until
// Button1Click adds it.
QStringList TF_math::History() const
{
    QStringList items;
    for (int i = 0; i < E_SHIKI->count(); ++i)
        items << E_SHIKI->itemText(i);
    return items;
}

// Computes the formula shown and fills E_VAL. True means the formula was dealt with, even if the
// result is empty; false means a message was shown and OK must not close the dialog.
bool TF_math::CALC_VAL()
{
    const QString formula = E_SHIKI->currentText();
    if (formula.trimmed().isEmpty()) {
        E_VAL->clear();
        computed_ = true;
        computedFormula_ = formula;
        outOfRange_ = false;
        return true;
    }
    try {
        // A refused formula is not recorded as computed, so the next OK or loss of focus tries it
        // again.
        MathsParser1.SetExpression(formula);
    } catch (const EMathsParserError &e) {
        MessageBox::error(e.message(), this);
        return false;
    }
    // Recorded before evaluating, so a result out of range counts as computed and losing the focus
    // does not repeat the message. outOfRange_ is what still stops OK.
    computed_ = true;
    computedFormula_ = formula;
    outOfRange_ = false;
    try {
        const double v = MathsParser1.Value();
        // A division by zero and the like give no number: no result.
        if (!std::isfinite(v)) {
            E_VAL->clear();
            return true;
        }
        Money m = Money::fromDouble(v);
        // Index 3 takes kUnits[2], which is 100. With index 0 a yen result is still rounded to two
        // decimals, so 2.346 shows as 2.35; other units keep the amount as converted.
        const int keta = CB_KETA->currentIndex();
        if (keta >= 1 && keta <= 5)
            m = calc::RoundToUnitByText(m, kUnits[keta - 1], CB_TAX_KUBUN->currentText());
        else if (TANI == kYen)
            m = m.rounded(Money::Rounding::HalfAwayFromZero, 2);
        E_VAL->setText(m.toShortString());
    } catch (const std::exception &e) {
        // A result beyond the range of amounts is said, and OK takes
        // nothing into the cell; the formula stays for correction.
        E_VAL->clear();
        outOfRange_ = true;
        MessageBox::error(QString::fromStdString(e.what()), this);
        return false;
    }
    return true;
}

// Accepts the result, puts the formula at the head of the history and saves the settings.
void TF_math::Button1Click()
{
    // The result must belong to the formula shown: a formula typed but not
    // yet computed is computed now, and one the parser refuses keeps the
    // dialog open.
    if (!computed_ || computedFormula_ != E_SHIKI->currentText()) {
        if (!CALC_VAL())
            return;
    } else if (outOfRange_) {
        CALC_VAL();  // says it again
        return;
    }
    const QString formula = E_SHIKI->currentText();
    if (!formula.isEmpty()) {
        QStringList history = History();
        // Removing before prepending moves a repeated formula to the front: "1+2", "3*4" with
        // "3*4" used again becomes "3*4", "1+2". Once the list is longer than kHistoryMax the
        // oldest entry drops out.
        history.removeAll(formula);
        history.prepend(formula);
        while (history.size() > kHistoryMax)
            history.removeLast();
        const QSignalBlocker block(E_SHIKI);
        // clear() also empties the edit field, and the caller still reads the formula from there
        // for the memo. Selecting index 0 brings it back, which works because the formula was just
        // put first.
        E_SHIKI->clear();
        E_SHIKI->addItems(history);
        E_SHIKI->setCurrentIndex(0);
    }
    saveSettings();
    OK_FLG = true;
    accept();
}

void TF_math::Button2Click()
{
    OK_FLG = false;
    reject();
}

// Installed on the application, so events of other objects pass through here too; the test on
// `watched` limits the work to the formula field. Whatever is not handled goes on to QDialog.
bool TF_math::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::KeyPress || type == QEvent::FocusOut) &&
        (watched == E_SHIKI || watched == E_SHIKI->lineEdit())) {
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            // While the history list is open, Enter has to choose an entry, so it is left alone.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
                !(E_SHIKI->view() && E_SHIKI->view()->isVisible())) {
                // Moving the focus makes the formula field lose it, and the FocusOut branch below
                // then computes the result.
                Button1->setFocus(Qt::TabFocusReason);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && watched == E_SHIKI) {
            // Opening the history list also takes the focus, but the user is still in the field
            // then. The visibility test avoids a computation, and perhaps a message, while the
            // dialog is closing.
            const auto *focus = static_cast<QFocusEvent *>(event);
            if (focus->reason() != Qt::PopupFocusReason && isVisible() &&
                (!computed_ || computedFormula_ != E_SHIKI->currentText()))
                CALC_VAL();
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- 丸め処理

QString TF_marume::RegistryKey()
{
    return QStringLiteral("\\F_marume");
}

// Builds the rounding dialog. The constructor does not know the amount yet, so nothing is computed
// until the show.
TF_marume::TF_marume(const QString &companyKeiHasu, QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("F_marume"));
    setWindowTitle(QStringLiteral("丸め処理"));

    L_VALUE = new QLabel(this);
    L_VALUE->setObjectName(QStringLiteral("L_VALUE"));
    L_VALUE->setAlignment(Qt::AlignCenter);
    QFont bold = L_VALUE->font();
    bold.setBold(true);
    L_VALUE->setFont(bold);

    auto *units = new QButtonGroup(this);
    auto *radios = new QGridLayout;
    // Takes the member pointer by reference and fills it in. The button group makes the six
    // choices exclusive, and clicked, unlike toggled, fires for the user's click but not for
    // setChecked.
    auto radio = [&](QRadioButton *&rb, const char *name, const QString &text, int row, int col) {
        rb = new QRadioButton(text, this);
        rb->setObjectName(QString::fromLatin1(name));
        units->addButton(rb);
        radios->addWidget(rb, row, col);
        connect(rb, &QRadioButton::clicked, this, &TF_marume::Recalc);
    };
    radio(RB_0, "RB_0", QStringLiteral("なし"), 0, 0);
    radio(RB_1, "RB_1", QStringLiteral("1 未満"), 0, 1);
    radio(RB_10, "RB_10", QStringLiteral("10 未満"), 0, 2);
    radio(RB_100, "RB_100", QStringLiteral("100 未満"), 1, 0);
    radio(RB_1000, "RB_1000", QStringLiteral("1,000 未満"), 1, 1);
    radio(RB_10000, "RB_10000", QStringLiteral("10,000 未満"), 1, 2);
    RB_0->setChecked(true);

    auto *label1 = new QLabel(QStringLiteral("端数処理"), this);
    label1->setObjectName(QStringLiteral("Label1"));
    CB_TAX_KUBUN = modeCombo(this);
    os::Registry reg;
    std::optional<int> stored;
    if (reg.OpenKey(RegistryKey(), false))
        stored = reg.ReadInteger(QStringLiteral("CB_TAX_KUBUN"));
    // The last mode used wins over the company's setting: a stored 2 gives Truncate even if the
    // company rounds off. The company text counts when nothing valid is stored, and any other text
    // means Ceil.
    if (stored && *stored >= 0 && *stored < CB_TAX_KUBUN->count())
        CB_TAX_KUBUN->setCurrentIndex(*stored);
    else if (companyKeiHasu == kRoundoffText)
        CB_TAX_KUBUN->setCurrentIndex(1);
    else if (companyKeiHasu == kTruncateText)
        CB_TAX_KUBUN->setCurrentIndex(2);
    else
        CB_TAX_KUBUN->setCurrentIndex(0);
    // Connected after the choice above, so setting it does not start a computation on an amount
    // not yet given.
    connect(CB_TAX_KUBUN, &QComboBox::currentIndexChanged, this, &TF_marume::Recalc);
    auto *mode = new QHBoxLayout;
    mode->addWidget(label1);
    mode->addWidget(CB_TAX_KUBUN);
    mode->addStretch();

    Button1 = MainHelpers::DialogButton(this, QStringLiteral("OK"), "Button1");
    Button1->setDefault(true);
    Button2 = MainHelpers::DialogButton(this, QStringLiteral("キャンセル"), "Button2");
    connect(Button1, &QPushButton::clicked, this, &TF_marume::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TF_marume::Button2Click);
    QHBoxLayout *bottom = MainHelpers::ButtonRow({Button1, Button2});

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(L_VALUE);
    layout->addLayout(radios);
    layout->addLayout(mode);
    layout->addLayout(bottom);
    // Ties the dialog to its size hint, so it grows with a longer amount and the user cannot
    // resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    MainHelpers::InstallFieldBehaviours(this);
    MainHelpers::InstallDialogKeys(this, MainHelpers::EnterKey::DefaultButton);
}

// Stores the mode on every end of the dialog, including a cancel, so the next one starts with it.
TF_marume::~TF_marume()
{
    os::Registry reg;
    if (reg.OpenKey(RegistryKey(), true))
        reg.WriteInteger(QStringLiteral("CB_TAX_KUBUN"), CB_TAX_KUBUN->currentIndex());
}

// Clears an earlier OK and shows the first result, using the amount and unit the caller set after
// construction.
void TF_marume::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    OK_FLG = false;
    MainHelpers::ApplyHintSwitch(this);
    Recalc();
}

// Starts from OPEN_VAL each time, not from the amount shown, so trying several units does not add
// up. With Truncate, 1234 gives 1200 at unit 100 and then 1230 at unit 10.
void TF_marume::Recalc()
{
    // RB_0 is not in the list, so "なし" ends with the fallback 0 and the amount stays as it was.
    const int unit = MainHelpers::CheckedUnit(
        {{RB_1, 1}, {RB_10, 10}, {RB_100, 100}, {RB_1000, 1000}, {RB_10000, 10000}}, 0);
    shown_ = OPEN_VAL;
    if (unit > 0) {
        try {
            shown_ = calc::RoundToUnitByText(OPEN_VAL, unit, CB_TAX_KUBUN->currentText());
        } catch (const std::exception &) {
            shown_ = OPEN_VAL;  // beyond the range of amounts: left as it is
        }
    }
    L_VALUE->setText(shown_.toShortString());
}

// CALC_VAL is set here and not in Recalc, so a cancelled dialog leaves it unchanged.
void TF_marume::Button1Click()
{
    Recalc();
    CALC_VAL = shown_;
    OK_FLG = true;
    accept();
}

void TF_marume::Button2Click()
{
    OK_FLG = false;
    reject();
}
