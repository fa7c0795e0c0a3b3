/*
 * Three small modal dialogs that turn radio buttons into option values. They share one protocol:
 * showEvent lowers OK_FLG, and only okClick raises it before accepting, so any other way of
 * closing reads as "not confirmed". They differ in where the choice goes: the tax dialog leaves it
 * in its buttons, the calculation dialog exchanges it through text members set by the caller, and
 * the auto-save dialog reads and writes the program settings and the registry. The helpers at the
 * top build the common buttons and translate between texts and checked buttons.
 */
#include "app/dialogs/option_dialogs.h"

#include "app/common/dialog_keys.h"
#include "app/common/main_helpers.h"
#include "app/settings/main_settings.h"
#include "platform/os/registry.h"
#include "platform/ui/edit_widgets.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// These texts are the option values themselves, compared when a dialog is shown and handed back on
// OK; the captions are separate literals. With a changed spelling, existing values would no longer
// match and would fall into the default branches.
const QString kKiriage = QStringLiteral("切上げ");
const QString kKirisute = QStringLiteral("切捨て");
const QString kShisyagonyu = QStringLiteral("四捨五入");
const QString kZeikomi = QStringLiteral("税込");
const QString kZeinuki = QStringLiteral("税抜");
// The auto-save values are also written to the registry as they stand, so they must stay readable
// for later runs.
const QString kShinai = QStringLiteral("しない");
const QString kSuru = QStringLiteral("する");
const QString kMaikai = QStringLiteral("毎回確認");

QRadioButton *radio(const QString &text, const char *name, QWidget *parent)
{
    auto *b = new QRadioButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// A group box with its buttons one below the other, exclusive among them.
QGroupBox *radioGroup(const QString &title, std::initializer_list<QRadioButton *> buttons, QWidget *parent)
{
    auto *box = new QGroupBox(title, parent);
    auto *lay = new QVBoxLayout(box);
    auto *group = new QButtonGroup(box);
    for (QRadioButton *b : buttons) {
        // The buttons arrive with a provisional parent and move into the box here. The button
        // group belongs to the box too, so two groups on one page, such as amount and tax, do not
        // uncheck each other.
        b->setParent(box);
        lay->addWidget(b);
        group->addButton(b);
    }
    return box;
}

// Only creates the button and makes it the default; each dialog connects it to its own okClick,
// which has to store the choice before accepting.
QPushButton *okButton(QWidget *parent)
{
    QPushButton *b = MainHelpers::DialogButton(parent, QStringLiteral("OK"), "B_OK");
    b->setDefault(true);
    return b;
}

QPushButton *cancelButton(QDialog *parent)
{
    QPushButton *b = MainHelpers::DialogButton(parent, QStringLiteral("キャンセル"), "B_CANCEL");
    // Keeps the focus on this button from making it the default, which stays with OK.
    b->setAutoDefault(false);
    QObject::connect(b, &QPushButton::clicked, parent, &QDialog::reject);
    return b;
}

// Called at the end of the constructors, when the dialog's widgets exist.
void installKeys(QDialog *d)
{
    MainHelpers::ApplyHintSwitch(d);
    MainHelpers::InstallFieldBehaviours(d);
    MainHelpers::InstallDialogKeys(d, MainHelpers::EnterKey::DefaultButton);
}

// The three rounding buttons of a rounding mode: "切上げ" and "切捨て" their
// own, anything else (an empty value too) "四捨五入".
void checkRounding(const QString &mode, QRadioButton *trunc, QRadioButton *round, QRadioButton *ceil)
{
    if (mode == kKiriage)
        ceil->setChecked(true);
    else if (mode == kKirisute)
        trunc->setChecked(true);
    else
        round->setChecked(true);
}

// The reverse of checkRounding. The rounding button needs no parameter, since it is what remains
// when neither of the others is checked. An empty mode thus comes back from OK as "四捨五入".
QString rounding(const QRadioButton *trunc, const QRadioButton *ceil)
{
    if (ceil->isChecked())
        return kKiriage;
    if (trunc->isChecked())
        return kKirisute;
    return kShisyagonyu;
}

// Whole seconds; a typed fraction ("12.7") is accepted and cut off.
class IntervalEdit : public ui::SpinEdit {
public:
    using ui::SpinEdit::SpinEdit;

protected:
    QValidator::State validate(QString &input, int &pos) const override
    {
        // Folds the caller's text in place, so the editor itself receives the folded form and the
        // pattern below sees only that.
        input = ui::FoldNumberText(input);
        static const QRegularExpression fraction(QStringLiteral("^\\s*(\\d+)\\.\\d*\\s*$"));
        const QRegularExpressionMatch m = fraction.match(input);
        if (!m.hasMatch())
            return ui::SpinEdit::validate(input, pos);
        // Only the whole part is judged, in a copy, so the typed fraction stays visible. For
        // "12.7" the base class checks "12" with the cursor at 2; the original position could be
        // 4, beyond the end of the shorter text. "12." matches as well, which lets the user type
        // on. Text of another form, such as "-1.5", goes to the base class unchanged.
        QString whole = m.captured(1);
        int wholePos = int(whole.size());
        return ui::SpinEdit::validate(whole, wholePos);
    }
    int valueFromText(const QString &text) const override
    {
        const QString folded = ui::FoldNumberText(text);
        // Takes what stands before the first point: "12.9" gives 12, not 13, and "12" passes
        // unchanged. It has to cut the same way as validate, or an accepted text would yield
        // another value than the one checked.
        return ui::SpinEdit::valueFromText(folded.section(QLatin1Char('.'), 0, 0));
    }
    // Qt calls this when editing ends on text that is not acceptable. The fraction is removed
    // first, so the base class repairs a plain whole number.
    void fixup(QString &input) const override
    {
        input = ui::FoldNumberText(input).section(QLatin1Char('.'), 0, 0);
        ui::SpinEdit::fixup(input);
    }
};

}  // namespace

// ---------------------------------------------------------------- TF_tax_flg

TF_tax_flg::TF_tax_flg(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("F_tax_flg"));
    setWindowTitle(QStringLiteral("行の設定"));
    setModal(true);

    RB_KAZEI = radio(QStringLiteral("課税(&K)"), "RB_KAZEI", this);
    RB_HIKAZEI = radio(QStringLiteral("非課税(&H)"), "RB_HIKAZEI", this);
    QGroupBox *group = radioGroup(QStringLiteral(" 消費税 "), {RB_KAZEI, RB_HIKAZEI}, this);
    // Set only on creation. A second showing keeps the last selection, unless the caller checks a
    // button itself.
    RB_KAZEI->setChecked(true);
    B_OK = okButton(this);
    B_CANCEL = cancelButton(this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(MainHelpers::ButtonRow({B_OK, B_CANCEL}));
    // Ties the window to the size its contents ask for, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(B_OK, &QPushButton::clicked, this, &TF_tax_flg::okClick);
    installKeys(this);
}

TF_tax_flg::~TF_tax_flg() = default;

// Done on showing rather than on creation, so a reused dialog does not report the OK of its
// previous run.
void TF_tax_flg::showEvent(QShowEvent *event)
{
    OK_FLG = false;
    QDialog::showEvent(event);
}

// The flag is raised before accept, because accept ends the modal loop and the caller may read it
// right away. The choice itself is read from the radio buttons.
void TF_tax_flg::okClick()
{
    OK_FLG = true;
    accept();
}

// ---------------------------------------------------------------- TF_hasu_syori

TF_hasu_syori::TF_hasu_syori(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("F_hasu_syori"));
    setWindowTitle(QStringLiteral("計算方法の設定"));
    setModal(true);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    auto *tanka = new QWidget(PageControl1);
    tanka->setObjectName(QStringLiteral("TS_TANKA"));
    // The price mode and the rounding rules sit on separate pages but are confirmed together by
    // the one OK button below them.
    RB_NUKI = radio(QStringLiteral("税抜(&A)"), "RB_NUKI", tanka);
    RB_KOMI = radio(QStringLiteral("税込(&B)"), "RB_KOMI", tanka);
    auto *tankaLay = new QVBoxLayout(tanka);
    tankaLay->addWidget(radioGroup(QStringLiteral(" 単価 "), {RB_NUKI, RB_KOMI}, tanka));
    tankaLay->addStretch();
    PageControl1->addTab(tanka, QStringLiteral("単価(&T)"));

    auto *hasu = new QWidget(PageControl1);
    hasu->setObjectName(QStringLiteral("TS_HASU"));
    // The buttons ending in 1 belong to the amount, quantity times unit price, and those ending in
    // 2 to the consumption tax; the two can be rounded differently.
    RB_TRUNC1 = radio(QStringLiteral("切捨て(&C)"), "RB_TRUNC1", hasu);
    RB_ROUND1 = radio(QStringLiteral("四捨五入(&D)"), "RB_ROUND1", hasu);
    RB_CEIL1 = radio(QStringLiteral("切上げ(&E)"), "RB_CEIL1", hasu);
    RB_TRUNC2 = radio(QStringLiteral("切捨て(&F)"), "RB_TRUNC2", hasu);
    RB_ROUND2 = radio(QStringLiteral("四捨五入(&G)"), "RB_ROUND2", hasu);
    RB_CEIL2 = radio(QStringLiteral("切上げ(&H)"), "RB_CEIL2", hasu);
    auto *hasuLay = new QHBoxLayout(hasu);
    hasuLay->addWidget(radioGroup(QStringLiteral(" 金額 （数量×単価） "), {RB_TRUNC1, RB_ROUND1, RB_CEIL1}, hasu));
    hasuLay->addWidget(radioGroup(QStringLiteral(" 消費税 "), {RB_TRUNC2, RB_ROUND2, RB_CEIL2}, hasu));
    PageControl1->addTab(hasu, QStringLiteral("端数処理(&S)"));

    B_OK = okButton(this);
    B_CANCEL = cancelButton(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);
    layout->addLayout(MainHelpers::ButtonRow({B_OK, B_CANCEL}));
    connect(B_OK, &QPushButton::clicked, this, &TF_hasu_syori::okClick);
    installKeys(this);
}

TF_hasu_syori::~TF_hasu_syori() = default;

// Loads the buttons from TANKA_KUBUN, KEI_HASU and TAX_HASU, so the caller has to set these before
// showing the dialog. A price mode other than "税込", an empty one included, selects "税抜".
void TF_hasu_syori::showEvent(QShowEvent *event)
{
    OK_FLG = false;
    (TANKA_KUBUN == kZeikomi ? RB_KOMI : RB_NUKI)->setChecked(true);
    checkRounding(KEI_HASU, RB_TRUNC1, RB_ROUND1, RB_CEIL1);
    checkRounding(TAX_HASU, RB_TRUNC2, RB_ROUND2, RB_CEIL2);
    PageControl1->setCurrentIndex(0);
    QDialog::showEvent(event);
}

// The members change only here. After a cancel they still hold what the caller put in, whatever
// was clicked meanwhile.
void TF_hasu_syori::okClick()
{
    TANKA_KUBUN = RB_NUKI->isChecked() ? kZeinuki : kZeikomi;
    KEI_HASU = rounding(RB_TRUNC1, RB_CEIL1);
    TAX_HASU = rounding(RB_TRUNC2, RB_CEIL2);
    OK_FLG = true;
    accept();
}

// ---------------------------------------------------------------- TF_auto_save_select

TF_auto_save_select::TF_auto_save_select(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("F_auto_save_select"));
    setWindowTitle(QStringLiteral("自動保存の初期設定"));
    setModal(true);

    auto *prompt = new QLabel(QStringLiteral("編集中に自動保存するか選択してください。"), this);
    RB_NO = radio(QStringLiteral("自動保存はしない　（保存ボタンを押した時だけ保存） (&A)"), "RB_NO", this);
    RB_YES = radio(QStringLiteral("自動保存する(&B)"), "RB_YES", this);
    RB_SELECT = radio(QStringLiteral("画面表示時に毎回確認する(&C)"), "RB_SELECT", this);
    // The three buttons stay direct children of the dialog, without a box of their own; the group
    // is what makes them exclusive.
    auto *group = new QButtonGroup(this);
    for (QRadioButton *b : {RB_NO, RB_YES, RB_SELECT})
        group->addButton(b);

    E_AUTO_SAVE_INTERVAL = new IntervalEdit(this);
    E_AUTO_SAVE_INTERVAL->setObjectName(QStringLiteral("E_AUTO_SAVE_INTERVAL"));
    // Limits the interval to between one second and one hour, so zero cannot be chosen.
    E_AUTO_SAVE_INTERVAL->setRange(1, 3600);
    E_AUTO_SAVE_INTERVAL->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    E_AUTO_SAVE_INTERVAL->setToolTip(QStringLiteral("自動保存の間隔（秒）を入力します。"));
    MainHelpers::SetImeMode(E_AUTO_SAVE_INTERVAL, imClose);
    auto *intervalLabel = new QLabel(QStringLiteral("自動保存の間隔："), this);
    intervalLabel->setBuddy(E_AUTO_SAVE_INTERVAL);

    B_OK = okButton(this);
    connect(B_OK, &QPushButton::clicked, this, &TF_auto_save_select::okClick);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(RB_NO);
    layout->addWidget(RB_YES);
    layout->addWidget(RB_SELECT);
    auto *interval = new QHBoxLayout;
    interval->addWidget(intervalLabel);
    interval->addWidget(E_AUTO_SAVE_INTERVAL);
    interval->addWidget(new QLabel(QStringLiteral("秒ごと"), this));
    interval->addStretch();
    layout->addLayout(interval);
    layout->addWidget(new QLabel(QStringLiteral("※ 編集中に「ファイル」から「自動保存」をクリックすると"), this));
    layout->addWidget(new QLabel(QStringLiteral("動作を変更することができます。"), this));
    layout->addWidget(new QLabel(QStringLiteral("※ この設定はメインメニューの「環境設定」で変更可能です。"), this));
    layout->addLayout(MainHelpers::ButtonRow({B_OK}));
    layout->setSizeConstraint(QLayout::SetFixedSize);
    installKeys(this);
}

TF_auto_save_select::~TF_auto_save_select() = default;

// Shows the settings currently in force. Any value other than the two fixed ones, an empty one
// included, selects "ask each time".
void TF_auto_save_select::showEvent(QShowEvent *event)
{
    OK_FLG = false;
    const TMainSettings &s = settings::Current();
    if (s.AUTO_SAVE_FLG == kShinai)
        RB_NO->setChecked(true);
    else if (s.AUTO_SAVE_FLG == kSuru)
        RB_YES->setChecked(true);
    else
        RB_SELECT->setChecked(true);
    // The spin box limits the value to its range, so a stored 0 appears as 1 and is saved as 1 on
    // OK.
    E_AUTO_SAVE_INTERVAL->setValue(s.AUTO_SAVE_INTERVAL);
    QDialog::showEvent(event);
}

void TF_auto_save_select::okClick()
{
    // A value still being typed counts as typed.
    E_AUTO_SAVE_INTERVAL->interpretText();
    // A reference to the settings of the running program, so the assignments below take effect at
    // once, before the registry is written.
    TMainSettings &s = settings::Current();
    s.AUTO_SAVE_FLG = RB_NO->isChecked() ? kShinai : RB_YES->isChecked() ? kSuru : kMaikai;
    s.AUTO_SAVE_INTERVAL = E_AUTO_SAVE_INTERVAL->value();
    os::Registry reg;
    // If the key cannot be opened, nothing is written and no message appears. The dialog is
    // accepted all the same, and the choice then holds only in the settings in memory.
    if (reg.OpenKey(QStringLiteral("\\Kankyo"), true)) {
        reg.WriteString(QStringLiteral("AutoSaveFlg"), s.AUTO_SAVE_FLG);
        reg.WriteInteger(QStringLiteral("AUTO_SAVE_INTERVAL"), s.AUTO_SAVE_INTERVAL);
        reg.CloseKey();
        reg.Flush();
    }
    OK_FLG = true;
    accept();
}
