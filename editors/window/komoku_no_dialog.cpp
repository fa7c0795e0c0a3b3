/*
 * Asks in which style line numbers are written and which lines get one, then answers through
 * NumberText and Skip. The constructor builds the two radio groups and restores the last choices
 * from the registry; the destructor writes them back. The radios are the only state, and both
 * queries read them at the moment of the call. A caller shows the dialog, tests OK_FLG, and then
 * asks for the text of each number in turn.
 */
#include "editors/window/komoku_no_dialog.h"

#include "app/common/dialog_keys.h"
#include "app/common/main_helpers.h"
#include "platform/os/registry.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace window {

namespace {
// Registry value names; both values hold the object name of a radio, so renaming a radio loses the
// choice kept for it.
const QString kRb = QStringLiteral("RB");
const QString kSkip = QStringLiteral("SKIP");
}  // namespace

// Creates a style radio and records it in styles_. The constructor lays out, groups and restores
// the styles by walking that list, and checkedStyle searches it, so a radio made in another way
// would be missed by all of them. The dialog is only a first parent until the group box takes
// over.
QRadioButton *TNumberDialog::style(const char *name, const char *caption)
{
    auto *rb = new QRadioButton(QString::fromUtf8(caption), this);
    rb->setObjectName(QString::fromLatin1(name));
    styles_.push_back(rb);
    return rb;
}

TNumberDialog::TNumberDialog(const NumberDialogKind &numberKind, QWidget *owner) : QDialog(owner), kind_(numberKind)
{
    setObjectName(kind_.FormName());
    setWindowTitle(QStringLiteral("No 一括設定"));
    setModal(true);

    auto *kind = new QGroupBox(QStringLiteral(" No の種類 "), this);
    RB_SU = style("RB_SU", "1,2,3,…");
    RB_A = style("RB_A", "A,B,C,…");
    RB_AS = style("RB_AS", "a,b,c,…");
    RB_ROMA = style("RB_ROMA", "Ⅰ,Ⅱ,Ⅲ,…");
    RB_ROMAS = style("RB_ROMAS", "ⅰ,ⅱ,ⅲ,…");
    RB_KANA = style("RB_KANA", "ア,イ,ウ,…");
    RB_KANAS = style("RB_KANAS", "ｱ,ｲ,ｳ,…");
    RB_SU_KAKKO = style("RB_SU_KAKKO", "(1),(2),(3),…");
    RB_SU_KAKKO2 = style("RB_SU_KAKKO2", "[1],[2],[3],…");
    RB_NONE = style("RB_NONE", "なし");
    auto *kindGroup = new QButtonGroup(this);
    auto *kl = new QVBoxLayout(kind);
    for (QRadioButton *rb : styles_) {
        rb->setParent(kind);
        kindGroup->addButton(rb);
        kl->addWidget(rb);
    }

    auto *rows = new QGroupBox(QStringLiteral(" 設定する行 "), this);
    RB_M_SU = new QRadioButton(kind_.quantityRows, rows);
    RB_M_SU->setObjectName(QStringLiteral("RB_M_SU"));
    RB_M_KEI = new QRadioButton(kind_.amountRows, rows);
    RB_M_KEI->setObjectName(QStringLiteral("RB_M_KEI"));
    RB_NO_SKIP = new QRadioButton(QStringLiteral("すべての行"), rows);
    RB_NO_SKIP->setObjectName(QStringLiteral("RB_NO_SKIP"));
    auto *rowGroup = new QButtonGroup(this);
    auto *rl = new QVBoxLayout(rows);
    for (QRadioButton *rb : {RB_M_SU, RB_M_KEI, RB_NO_SKIP}) {
        rowGroup->addButton(rb);
        rl->addWidget(rb);
    }

    L_LEVEL = new QLabel(this);
    L_LEVEL->setObjectName(QStringLiteral("L_LEVEL"));
    auto *level = new QHBoxLayout;
    level->addWidget(new QLabel(QStringLiteral("階層レベル"), this));
    level->addWidget(L_LEVEL);
    level->addStretch();

    Button1 = MainHelpers::DialogButton(this, QStringLiteral("OK"), "Button1");
    // Enter confirms. Cancel has auto-default off so that it does not become the default button on
    // receiving the focus.
    Button1->setDefault(true);
    Button2 = MainHelpers::DialogButton(this, QStringLiteral("キャンセル"), "Button2");
    Button2->setAutoDefault(false);
    QHBoxLayout *buttons = MainHelpers::ButtonRow({Button1, Button2});

    auto *groups = new QHBoxLayout;
    groups->addWidget(kind);
    groups->addWidget(rows);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(level);
    layout->addLayout(groups);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this, [this] {
        OK_FLG = true;
        accept();
    });
    connect(Button2, &QPushButton::clicked, this, [this] {
        OK_FLG = false;
        reject();
    });

    // The kept choices decide; a first use (or a value naming no radio)
    // starts on "1,2,3,…" and the quantity rows.
    RB_SU->setChecked(true);
    RB_M_SU->setChecked(true);
    os::Registry reg;
    if (reg.OpenKey(kind_.RegistryKey(), false)) {
        // A missing value reads as an empty text, which matches no radio, so the style checked
        // above stays.
        const QString rb = reg.ReadStr(kRb, QString());
        for (QRadioButton *s : styles_)
            if (s->objectName() == rb)
                s->setChecked(true);
        const QString skip = reg.ReadStr(kSkip, QString());
        // RB_M_SU needs no branch, being checked already.
        if (skip == RB_NO_SKIP->objectName())
            RB_NO_SKIP->setChecked(true);
        else if (skip == RB_M_KEI->objectName())
            RB_M_KEI->setChecked(true);
        reg.CloseKey();
    }

    MainHelpers::InstallFieldBehaviours(this);
    MainHelpers::InstallDialogKeys(this);
}

// Saves the choices when the dialog is destroyed, not on OK, so a choice made before cancelling is
// kept too. The radios can still be read here because Qt deletes child widgets in the base class
// destructor, after this body.
TNumberDialog::~TNumberDialog()
{
    os::Registry reg;
    if (!reg.OpenKey(kind_.RegistryKey(), true))
        return;
    QRadioButton *s = checkedStyle();
    // With no style checked, the name of RB_NONE is stored, in line with NumberText, which gives
    // an empty text in both cases.
    reg.WriteString(kRb, s ? s->objectName() : RB_NONE->objectName());
    const QRadioButton *skip = RB_M_KEI->isChecked() ? RB_M_KEI : RB_NO_SKIP->isChecked() ? RB_NO_SKIP : RB_M_SU;
    reg.WriteString(kSkip, skip->objectName());
    reg.CloseKey();
}

// Returns null when no style is checked, so callers have to allow for it.
QRadioButton *TNumberDialog::checkedStyle() const
{
    for (QRadioButton *s : styles_)
        if (s->isChecked())
            return s;
    return nullptr;
}

// Compares the checked radio with each style and leaves the writing to the matching helper. For n
// = 3, RB_SU gives "3"; RB_NONE has no branch and falls through to the empty text, as does a
// missing choice.
QString TNumberDialog::NumberText(int n) const
{
    const QRadioButton *s = checkedStyle();
    if (s == RB_SU)
        return QString::number(n);
    if (s == RB_A)
        return MainHelpers::ToA(n);
    if (s == RB_AS)
        return MainHelpers::ToAs(n);
    if (s == RB_ROMA)
        return MainHelpers::ToRoma(n);
    if (s == RB_ROMAS)
        return MainHelpers::ToRomas(n);
    if (s == RB_KANA)
        return MainHelpers::ToKANA(n);
    if (s == RB_KANAS)
        return MainHelpers::ToKANAs(n);
    if (s == RB_SU_KAKKO)
        return MainHelpers::ToSuKakko(n);
    if (s == RB_SU_KAKKO2)
        return MainHelpers::ToSuKakko2(n);
    return QString();
}

// Turns the choice round: the radio names the lines that get a number, the result names those
// passed over. "Lines with an amount" (RB_M_KEI) therefore becomes NoAmount, and the quantity
// choice is the fallback.
doc::NumberSkip TNumberDialog::Skip() const
{
    if (RB_M_KEI->isChecked())
        return doc::NumberSkip::NoAmount;
    if (RB_NO_SKIP->isChecked())
        return doc::NumberSkip::None;
    return doc::NumberSkip::NoQuantity;
}

void TNumberDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // One instance may be shown repeatedly, so an earlier OK has to be cleared. Closing from the
    // title bar does not run the Cancel handler and would otherwise leave the old true standing.
    // The radios are not reset and keep the last choice.
    OK_FLG = false;
    MainHelpers::ApplyHintSwitch(this);
}

}  // namespace window
