/*
 * Edits one expense line in a modal dialog and hands the result back as doc::KeihiValues. The
 * constructor builds the fields, both radio groups and the rounding mode, and the widgets
 * themselves then hold the state. For a new line, showEvent loads the texts and choices last
 * confirmed from the registry; for a change, the caller clears INS_FLG and calls SetValues before
 * showing, since a set INS_FLG would make showEvent overwrite those values. Button1Click checks
 * the texts, stores them for a new line and sets OK_FLG, after which Values parses the same
 * widgets again. Pick fills a single field from a pick list at any time in between.
 */
#include "editors/window/keihi_dialog.h"

#include "app/common/dialog_keys.h"
#include "app/common/main_helpers.h"
#include "data/modules/pick_lists.h"
#include "editors/window/calc_dialogs.h"
#include "platform/dataset/money.h"
#include "platform/os/registry.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/message_box.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QValidator>
#include <QVBoxLayout>

#include <array>
#include <optional>

namespace window {

const QString TKeihiDialog::KomokuNameText = QStringLiteral("項目名を入力してください。");
const QString TKeihiDialog::SuText = QStringLiteral("数量が不正です。");
const QString TKeihiDialog::RitsuText = QStringLiteral("諸経費率を設定してください。");
const QString TKeihiDialog::RiekiRitsuText = QStringLiteral("原価率を設定してください。");

namespace {

// Serves both as the smallest width and as the starting width when the registry holds none.
constexpr int kMinWidth = 590;
constexpr int kMaxTyped = 10;

// Registry value names. KEIHI_MARUME and KEIHI_HANI hold the object name of the checked radio,
// KEIHI_HASU_SYORI the text shown in the combo box; renaming a radio or rewording a mode therefore
// orphans the values already kept.
const QString kWidth = QStringLiteral("Width");
const QString kMarume = QStringLiteral("KEIHI_MARUME");
const QString kHasu = QStringLiteral("KEIHI_HASU_SYORI");
const QString kHani = QStringLiteral("KEIHI_HANI");

// The texts carried in KeihiValues::kubun. Values writes one of the three, while SetValues
// compares with the first two and takes everything else, an empty text included, as 直前行. A line
// holding a text that no longer matches would silently open on that radio.
const QString kSyokei = QStringLiteral("経費(小計)");
const QString kKaisou = QStringLiteral("経費(階層)");
const QString kTyokuzen = QStringLiteral("経費(直前)");

// Typing stops at ten characters. A longer text put in by the program (an
// existing line's name) stays whole: it may be shortened but not lengthened.
class TypedLength : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        // The size counts UTF-16 units, so a character outside the basic plane uses two of the
        // ten. An empty text is acceptable here; required fields are enforced only in
        // Button1Click.
        return input.size() > kMaxTyped ? Invalid : Acceptable;
    }
};

// Typed letters arrive in upper case.
class UpperTyping : public QObject {
public:
    using QObject::QObject;
    // Replaces a key press whose text has lower-case letters by a copy with upper-case text. Only
    // key presses are handled, so text from an input method or a paste keeps its case.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *key = static_cast<QKeyEvent *>(event);
        const QString upper = key->text().toUpper();
        // Ends the recursion as well: the copy sent below passes through this filter again, but
        // its text already equals its upper-case form and goes on to the edit. Arrow keys and the
        // like have an empty text and pass the same way.
        if (upper == key->text())
            return false;
        QKeyEvent copy(key->type(), key->key(), key->modifiers(), upper, key->isAutoRepeat(),
                       static_cast<ushort>(key->count()));
        // The copy is delivered at once, so it may live on the stack. Returning true then drops
        // the original; otherwise typing "a" would enter both "A" and "a".
        QCoreApplication::sendEvent(watched, &copy);
        return true;
    }
};

// A number as typed (full-width digits and separators folded); nothing for
// an empty or malformed text.
std::optional<Money> rateOfText(const QString &text)
{
    // Trimming follows the folding, so a text of blanks alone counts as empty.
    const QString s = ui::FoldNumberText(text).trimmed();
    if (s.isEmpty())
        return std::nullopt;
    // An empty and a malformed text give the same empty result. A caller that allows an empty
    // field has to test for that itself, as Button1Click does for the quantity.
    return Money::parse(s);
}

// The text of a rate or quantity read back from the line.
QString numberText(double v)
{
    return Money::fromDouble(v).toShortString();
}

}  // namespace

TKeihiDialog::TKeihiDialog(const KeihiDialogKind &kind, QWidget *owner) : QDialog(owner), kind_(kind)
{
    // The object name and the registry key come from the same form text: "mitsumori" gives the
    // name "F_mitsumori_keihi" and the key "\F_mitsumori_keihi". Each kind thus keeps its own
    // values and width.
    setObjectName(kind_.FormName());
    setWindowTitle(QStringLiteral("諸経費行"));
    // CustomizeWindowHint switches off the default title bar decorations, leaving just the ones
    // named here; there are no minimise or maximise buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setModal(true);

    auto *upper = new UpperTyping(this);
    // Makes one text field with the length limit and the upper-case filter, which all fields
    // share. With picker set, the field's button leads to Pick, which recognises the field by its
    // pointer; a new picker field needs a branch there too.
    auto edit = [this, upper](const char *name, bool picker) {
        auto *e = new ui::ButtonEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setValidator(new TypedLength(e));
        e->installEventFilter(upper);
        e->setButtonVisible(picker);
        if (picker)
            connect(e, &ui::ButtonEdit::buttonClicked, this, [this, e] { Pick(e); });
        return e;
    };
    // Qt's default tab order follows the order of creation, so the fields are made in the order in
    // which the rows show them.
    E_KOMOKU_NO = edit("E_KOMOKU_NO", false);
    E_KOMOKU_NO->setAlignment(Qt::AlignCenter);
    MainHelpers::SetImeMode(E_KOMOKU_NO, imClose);
    E_KOMOKU_NAME = edit("E_KOMOKU_NAME", true);
    MainHelpers::SetImeMode(E_KOMOKU_NAME, imOpen);
    E_SHIYO = edit("E_SHIYO", true);
    E_SU = edit("E_SU", false);
    E_SU->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    MainHelpers::SetImeMode(E_SU, imClose);
    E_TANI = edit("E_TANI", true);
    E_RITSU = edit("E_RITSU", false);
    E_RITSU->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Without the cost side this pointer and E_SYUKEI_NAME stay null. Code that touches either has
    // to test it first.
    if (kind_.costSide) {
        E_KEIHI_RIEKI_RITSU = edit("E_KEIHI_RIEKI_RITSU", false);
        E_KEIHI_RIEKI_RITSU->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    E_BIKOU = edit("E_BIKOU", true);
    E_MEMO = edit("E_MEMO", false);
    if (kind_.costSide)
        E_SYUKEI_NAME = edit("E_SYUKEI_NAME", true);

    auto *texts = new QGridLayout;
    texts->setVerticalSpacing(4);
    int row = 0;
    auto addRow = [&](const char *caption, QWidget *field, const char *unit = nullptr) {
        // A field this kind lacks takes no row, so the calls below need no conditions. With the
        // cost side 備考 lands in row 7, without it in row 6, and no gap remains.
        if (!field)
            return;
        texts->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
        texts->addWidget(field, row, 1);
        if (unit)
            texts->addWidget(new QLabel(QString::fromUtf8(unit), this), row, 2);
        ++row;
    };
    addRow("No", E_KOMOKU_NO);
    addRow("項目名", E_KOMOKU_NAME);
    addRow("規格・摘要", E_SHIYO);
    addRow("数量", E_SU);
    addRow("単位", E_TANI);
    addRow("諸経費率", E_RITSU, "％");
    addRow("原価率", E_KEIHI_RIEKI_RITSU, "％");
    addRow("備考", E_BIKOU);
    addRow("メモ", E_MEMO);
    addRow("集計分類", E_SYUKEI_NAME);
    texts->setColumnStretch(1, 1);

    // The object name is more than a label: writeKept stores it, readKept searches for it, and for
    // the rounding units Values reads the number out of it.
    auto radio = [](const char *name, const char *caption, QWidget *parent, QButtonGroup *group) {
        auto *rb = new QRadioButton(QString::fromUtf8(caption), parent);
        rb->setObjectName(QString::fromLatin1(name));
        group->addButton(rb);
        return rb;
    };
    auto *base = new QGroupBox(QStringLiteral(" 集計範囲 "), this);
    auto *baseGroup = new QButtonGroup(this);
    RB_SYOKEI = radio("RB_SYOKEI", "小計内(&A)", base, baseGroup);
    RB_KAISOU = radio("RB_KAISOU", "階層内(&B)", base, baseGroup);
    RB_TYOKUZEN = radio("RB_TYOKUZEN", "直前行(&C)", base, baseGroup);
    RB_SYOKEI->setChecked(true);
    auto *bl = new QVBoxLayout(base);
    for (QRadioButton *rb : {RB_SYOKEI, RB_KAISOU, RB_TYOKUZEN})
        bl->addWidget(rb);

    auto *unit = new QGroupBox(QStringLiteral(" 丸め処理 "), this);
    auto *unitGroup = new QButtonGroup(this);
    RB_1 = radio("RB_1", "1円未満", unit, unitGroup);
    RB_10 = radio("RB_10", "10円未満", unit, unitGroup);
    RB_100 = radio("RB_100", "100円未満", unit, unitGroup);
    RB_1000 = radio("RB_1000", "1,000円未満", unit, unitGroup);
    RB_10000 = radio("RB_10000", "10,000円未満", unit, unitGroup);
    RB_100000 = radio("RB_100000", "100,000円未満", unit, unitGroup);
    RB_1->setChecked(true);
    auto *ul = new QGridLayout(unit);
    const std::array<QRadioButton *, 6> units{RB_1, RB_10, RB_100, RB_1000, RB_10000, RB_100000};
    // Fills the grid column by column: the first three units go down the left column, the rest
    // down the right. RB_10000, index 4, lands in row 1, column 1.
    for (int i = 0; i < 6; ++i)
        ul->addWidget(units[i], i % 3, i / 3);

    CB_TAX_KUBUN = new QComboBox(this);
    CB_TAX_KUBUN->setObjectName(QStringLiteral("CB_TAX_KUBUN"));
    // The item text itself is the value, both in the registry and in KeihiValues::hasuSyori; the
    // index is never stored.
    CB_TAX_KUBUN->addItems(calc::ModeTexts());
    CB_TAX_KUBUN->setCurrentIndex(0);
    MainHelpers::SetImeMode(CB_TAX_KUBUN, imClose);
    auto *mode = new QHBoxLayout;
    mode->addWidget(new QLabel(QStringLiteral("端数処理"), this));
    mode->addWidget(CB_TAX_KUBUN, 1);

    Button1 = MainHelpers::DialogButton(this, QStringLiteral("OK"), "Button1");
    // Push buttons in a QDialog are auto-default, so Enter in a text field could click one.
    // Turning that off for both buttons keeps Qt's own Enter handling from confirming or
    // cancelling half-filled values.
    Button1->setAutoDefault(false);
    Button2 = MainHelpers::DialogButton(this, QStringLiteral("キャンセル"), "Button2");
    Button2->setAutoDefault(false);
    QHBoxLayout *buttons = MainHelpers::ButtonRow({Button1, Button2});

    auto *choices = new QVBoxLayout;
    choices->addWidget(base);
    choices->addWidget(unit);
    choices->addLayout(mode);
    choices->addStretch();
    auto *top = new QHBoxLayout;
    top->addLayout(texts, 3);
    top->addLayout(choices, 2);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addLayout(top);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, &TKeihiDialog::Button1Click);
    // Closing from the title bar does not run this handler; OK_FLG is then still false from
    // showEvent.
    connect(Button2, &QPushButton::clicked, this, [this] {
        OK_FLG = false;
        reject();
    });

    MainHelpers::InstallFieldBehaviours(this);
    MainHelpers::InstallDialogKeys(this);

    // Wider, never taller.
    setMinimumSize(kMinWidth, kind_.height);
    setFixedHeight(kind_.height);
    int width = kMinWidth;
    os::Registry reg;
    // A kept width can only widen the dialog: 800 is used as it is, 400 is raised to 590.
    if (reg.OpenKey(kind_.RegistryKey(), false))
        if (const auto w = reg.ReadInteger(kWidth))
            width = std::max(kMinWidth, *w);
    resize(width, kind_.height);
}

TKeihiDialog::~TKeihiDialog()
{
    // The width is kept however the dialog was closed, unlike the field values, which are stored
    // only on OK.
    os::Registry reg;
    if (reg.OpenKey(kind_.RegistryKey(), true))
        reg.WriteInteger(kWidth, width());
}

namespace {

// The kept values: registry name and edit, in the order of the dialog.
struct KeptText {
    const char *name;
    // A pointer to member lets one table serve both readKept and writeKept for whichever dialog is
    // at hand. The item number has no entry, so it is neither kept nor offered again.
    ui::ButtonEdit *TKeihiDialog::*edit;
};
// A kind without the cost side has neither the cost rate nor the summary
// class, and keeps neither.
const KeptText kKeptTexts[] = {
    {"KOMOKU_NAME", &TKeihiDialog::E_KOMOKU_NAME},
    {"SHIYO", &TKeihiDialog::E_SHIYO},
    {"SU", &TKeihiDialog::E_SU},
    {"TANI", &TKeihiDialog::E_TANI},
    {"KEIHI_RITSU", &TKeihiDialog::E_RITSU},
    {"KEIHI_RIEKI_RITSU", &TKeihiDialog::E_KEIHI_RIEKI_RITSU},
    {"BIKOU", &TKeihiDialog::E_BIKOU},
    {"MEMO", &TKeihiDialog::E_MEMO},
    {"SYUKEI_NAME", &TKeihiDialog::E_SYUKEI_NAME},
};

}  // namespace

// Offers the values of the last confirmed new line. If the key cannot be opened, each lookup
// yields an empty text: the fields are cleared, while the radios and the rounding mode stay as
// they were.
void TKeihiDialog::readKept()
{
    os::Registry reg;
    const bool open = reg.OpenKey(kind_.RegistryKey(), false);
    auto text = [&](const QString &name) { return open ? reg.ReadStr(name, QString()) : QString(); };
    for (const KeptText &k : kKeptTexts)
        if (ui::ButtonEdit *e = this->*k.edit)
            e->setText(text(QString::fromLatin1(k.name)));
    const QString marume = text(kMarume);
    const QString hani = text(kHani);
    // One pass serves both groups, since no radio name occurs in both. Radios without a name are
    // passed over because a missing registry value is also empty and would match them. Checking
    // one radio unchecks the others in its group.
    for (QRadioButton *rb : findChildren<QRadioButton *>())
        if (!rb->objectName().isEmpty() && (rb->objectName() == marume || rb->objectName() == hani))
            rb->setChecked(true);
    const int item = CB_TAX_KUBUN->findText(text(kHasu));
    // An unknown or missing mode text gives -1, which as an index would leave the box with no
    // selection.
    if (item >= 0)
        CB_TAX_KUBUN->setCurrentIndex(item);
}

// Called from Button1Click after the checks have passed, so refused input never becomes the next
// default. Texts are stored as typed, not in parsed form.
void TKeihiDialog::writeKept()
{
    os::Registry reg;
    if (!reg.OpenKey(kind_.RegistryKey(), true))
        return;
    for (const KeptText &k : kKeptTexts)
        if (const ui::ButtonEdit *e = this->*k.edit)
            reg.WriteString(QString::fromLatin1(k.name), e->text());
    reg.WriteString(kMarume, unitRadio()->objectName());
    reg.WriteString(kHasu, CB_TAX_KUBUN->currentText());
    reg.WriteString(kHani, baseRadio()->objectName());
}

// Never returns null: RB_1 is the answer when none of the larger units is checked. writeKept and
// Values rely on this and use the result without a test.
QRadioButton *TKeihiDialog::unitRadio() const
{
    for (QRadioButton *rb : {RB_10, RB_100, RB_1000, RB_10000, RB_100000})
        if (rb->isChecked())
            return rb;
    return RB_1;
}

QRadioButton *TKeihiDialog::baseRadio() const
{
    // As with the units, the first radio is the fallback, so the result is never null.
    if (RB_KAISOU->isChecked())
        return RB_KAISOU;
    if (RB_TYOKUZEN->isChecked())
        return RB_TYOKUZEN;
    return RB_SYOKEI;
}

void TKeihiDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, for instance when a minimised window is
    // restored. Going on would replace what the user has typed with the kept values.
    if (event->spontaneous())
        return;
    if (INS_FLG)
        readKept();
    MainHelpers::ApplyHintSwitch(this);
    OK_FLG = false;
    E_KOMOKU_NO->setFocus();
}

void TKeihiDialog::keyPressEvent(QKeyEvent *event)
{
    // Esc does not close this dialog.
    if (event->key() == Qt::Key_Escape) {
        // QDialog's own handler would call reject() for this key, so the event is consumed before
        // it gets there.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Sets the focus before the message appears, so the user is back in the field at fault once the
// box closes. The result is always false; Button1Click ignores it and returns by itself.
bool TKeihiDialog::refuse(ui::ButtonEdit *edit, const QString &text)
{
    edit->setFocus();
    MessageBox::warning(text, this);
    return false;
}

void TKeihiDialog::Button1Click()
{
    if (E_KOMOKU_NAME->text().isEmpty()) {
        refuse(E_KOMOKU_NAME, KomokuNameText);
        return;
    }
    // The quantity is optional: a blank one passes and reaches the line as no quantity, but a text
    // that is no number is refused.
    if (!E_SU->text().trimmed().isEmpty() && !rateOfText(E_SU->text())) {
        refuse(E_SU, SuText);
        return;
    }
    const std::optional<Money> ritsu = rateOfText(E_RITSU->text());
    if (!ritsu) {
        refuse(E_RITSU, RitsuText);
        return;
    }
    // Needed only where the field exists. Zero is accepted here, in contrast to the expense rate.
    if (E_KEIHI_RIEKI_RITSU && !rateOfText(E_KEIHI_RIEKI_RITSU->text())) {
        refuse(E_KEIHI_RIEKI_RITSU, RiekiRitsuText);
        return;
    }
    // Comes after the cost rate check, so with a zero expense rate and an empty cost rate the user
    // hears about the cost rate first.
    if (ritsu->isZero()) {
        refuse(E_RITSU, kind_.ritsuZeroText);
        return;
    }
    // Confirming a change to an existing line leaves the defaults for new lines untouched.
    if (INS_FLG)
        writeKept();
    OK_FLG = true;
    accept();
}

void TKeihiDialog::SetValues(const doc::KeihiValues &v)
{
    E_KOMOKU_NO->setText(v.komokuNo);
    E_KOMOKU_NAME->setText(v.komokuName);
    E_SHIYO->setText(v.shiyo);
    // A null quantity shows as an empty field, which Values turns back into no quantity, so
    // opening a line and confirming it does not invent one.
    E_SU->setText(v.su.isNull() ? QString() : numberText(v.su.toDouble()));
    E_TANI->setText(v.tani);
    E_RITSU->setText(numberText(v.ritsu));
    if (E_KEIHI_RIEKI_RITSU)
        E_KEIHI_RIEKI_RITSU->setText(numberText(v.riekiRitsu));
    E_BIKOU->setText(v.tekiyo);
    E_MEMO->setText(v.memo);
    if (E_SYUKEI_NAME)
        E_SYUKEI_NAME->setText(v.syukeiName);
    (v.kubun == kSyokei ? RB_SYOKEI : v.kubun == kKaisou ? RB_KAISOU : RB_TYOKUZEN)->setChecked(true);
    // Each number has to equal the digits in the radio's object name, because Values reads the
    // unit back from there.
    MainHelpers::CheckUnit(
        {{RB_10, 10}, {RB_100, 100}, {RB_1000, 1000}, {RB_10000, 10000}, {RB_100000, 100000}}, v.marume, RB_1);
    // A mode text not in the list leaves the selection alone, which in a fresh dialog is the first
    // entry.
    const int item = CB_TAX_KUBUN->findText(v.hasuSyori);
    if (item >= 0)
        CB_TAX_KUBUN->setCurrentIndex(item);
}

// Reads the widgets afresh at each call. The rates were checked by Button1Click, so the fallback
// to a default Money matters only when this is called without a confirmed OK.
doc::KeihiValues TKeihiDialog::Values() const
{
    doc::KeihiValues v;
    const QRadioButton *b = baseRadio();
    v.kubun = b == RB_SYOKEI ? kSyokei : b == RB_KAISOU ? kKaisou : kTyokuzen;
    v.tekiyo = E_BIKOU->text();
    v.hasuSyori = CB_TAX_KUBUN->currentText();
    // Drops the three characters "RB_" and converts the rest: "RB_1000" becomes 1000. A unit radio
    // named in another way would give 0.
    v.marume = unitRadio()->objectName().mid(3).toInt();
    v.komokuNo = E_KOMOKU_NO->text();
    v.komokuName = E_KOMOKU_NAME->text();
    v.shiyo = E_SHIYO->text();
    v.tani = E_TANI->text();
    v.memo = E_MEMO->text();
    if (E_SYUKEI_NAME)
        v.syukeiName = E_SYUKEI_NAME->text();
    // Without a valid number su stays as KeihiValues constructs it.
    if (const std::optional<Money> su = rateOfText(E_SU->text()))
        v.su = su->toDouble();
    v.ritsu = rateOfText(E_RITSU->text()).value_or(Money()).toDouble();
    if (E_KEIHI_RIEKI_RITSU)
        v.riekiRitsu = rateOfText(E_KEIHI_RIEKI_RITSU->text()).value_or(Money()).toDouble();
    return v;
}

void TKeihiDialog::Pick(ui::ButtonEdit *edit)
{
    // With no pick lists installed the button does nothing. The test of edit also guards the last
    // comparison below: E_SYUKEI_NAME is null without the cost side, and a null edit would match
    // it.
    if (!PickLists || !edit)
        return;
    PickRequest r;
    r.call = kind_.pickCall;
    PickKind kind;
    // The request depends on the field. Name, specification and remarks pass their present text as
    // a filter, unit and summary class do not, and every field but the name itself adds the item
    // name.
    if (edit == E_KOMOKU_NAME) {
        kind = PickKind::Komoku;
        r.filter = edit->text();
    } else if (edit == E_SHIYO) {
        kind = PickKind::Shiyo;
        r.filter = edit->text();
        r.komokuName = E_KOMOKU_NAME->text();
    } else if (edit == E_TANI) {
        kind = PickKind::Tani;
        r.komokuName = E_KOMOKU_NAME->text();
    } else if (edit == E_BIKOU) {
        kind = PickKind::Tekiyo;
        r.filter = edit->text();
        r.komokuName = E_KOMOKU_NAME->text();
    } else if (edit && edit == E_SYUKEI_NAME) {
        kind = PickKind::SyukeiName;
        r.komokuName = E_KOMOKU_NAME->text();
    } else {
        return;
    }
    const std::optional<PickResult> picked = PickLists->Pick(kind, r, this);
    // No choice made: the field keeps its text.
    if (!picked)
        return;
    edit->setText(picked->value);
    // Leaves the cursor behind the new text with nothing selected, so further typing adds to the
    // choice instead of replacing it.
    edit->end(false);
}

}  // namespace window
