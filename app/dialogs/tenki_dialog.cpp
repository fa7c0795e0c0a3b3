/*
 * Asks how a line takes over the total of its lower level and remembers the chosen target in the
 * settings. The constructor preselects the remembered target, and the caller may then change the
 * controls before showing the dialog. Showing it clears OK_FLG and brings the decimals box into
 * line with the radio buttons. OK stores the target and sets the flag; the other two settings are
 * not stored and live only in their controls.
 */
#include "app/dialogs/tenki_dialog.h"

#include "app/common/dialog_keys.h"
#include "app/common/main_helpers.h"
#include "platform/os/registry.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
const QString kTenkiKubun = QStringLiteral("TENKI_KUBUN");
const QString kTanka = QStringLiteral("単価");
const QString kKingaku = QStringLiteral("金額");
}  // namespace

QString TF_tenki::RegistryKey()
{
    return QStringLiteral("\\F_tenki");
}

TF_tenki::TF_tenki(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("F_tenki"));
    setWindowTitle(QStringLiteral("行の設定"));
    setModal(true);

    auto *group = new QGroupBox(QStringLiteral(" 下層金額の転記先 "), this);
    RB_TANKA = new QRadioButton(QStringLiteral("単価(&T)"), group);
    RB_TANKA->setObjectName(QStringLiteral("RB_TANKA"));
    RB_KINGAKU = new QRadioButton(QStringLiteral("金額(&K)"), group);
    RB_KINGAKU->setObjectName(QStringLiteral("RB_KINGAKU"));
    // The group is exclusive: checking RB_KINGAKU further down unchecks RB_TANKA by itself.
    auto *buttons = new QButtonGroup(this);
    buttons->addButton(RB_TANKA);
    buttons->addButton(RB_KINGAKU);
    RB_TANKA->setChecked(true);
    auto *gl = new QHBoxLayout(group);
    gl->addWidget(RB_TANKA);
    gl->addWidget(RB_KINGAKU);

    CB_TANKA_MARUME = new QComboBox(this);
    CB_TANKA_MARUME->setObjectName(QStringLiteral("CB_TANKA_MARUME"));
    // Index and text agree: index 2 is the entry "2", two decimals.
    CB_TANKA_MARUME->addItems({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
    CB_TANKA_MARUME->setCurrentIndex(0);
    auto *marume = new QHBoxLayout;
    marume->addWidget(new QLabel(QStringLiteral("算出単価の小数点以下桁数"), this));
    marume->addWidget(CB_TANKA_MARUME);
    marume->addStretch();

    CB_HIDE_CHILD_FLG = new QCheckBox(QStringLiteral("下層を隠し階層にする(&H)"), this);
    CB_HIDE_CHILD_FLG->setObjectName(QStringLiteral("CB_HIDE_CHILD_FLG"));

    B_OK = MainHelpers::DialogButton(this, QStringLiteral("OK"), "B_OK");
    B_OK->setDefault(true);
    B_CANCEL = MainHelpers::DialogButton(this, QStringLiteral("キャンセル"), "B_CANCEL");
    B_CANCEL->setAutoDefault(false);
    QHBoxLayout *row = MainHelpers::ButtonRow({B_OK, B_CANCEL});

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(marume);
    layout->addWidget(CB_HIDE_CHILD_FLG);
    layout->addLayout(row);

    // clicked comes from the user, not from setChecked(). A target set by code therefore leaves
    // the decimals box as it was until showEvent calls enableMarume.
    connect(RB_TANKA, &QRadioButton::clicked, this, &TF_tenki::enableMarume);
    connect(RB_KINGAKU, &QRadioButton::clicked, this, &TF_tenki::enableMarume);
    connect(B_OK, &QPushButton::clicked, this, &TF_tenki::okClick);
    connect(B_CANCEL, &QPushButton::clicked, this, [this] {
        OK_FLG = false;
        reject();
    });

    // The remembered target: "単価" selects the unit price, anything else,
    // nothing stored included, the amount; an unreadable key keeps the unit price.
    os::Registry reg;
    if (reg.OpenKey(RegistryKey(), true)) {
        if (reg.ReadStr(kTenkiKubun, QString()) != kTanka)
            RB_KINGAKU->setChecked(true);
        reg.CloseKey();
    }

    MainHelpers::InstallFieldBehaviours(this);
    MainHelpers::InstallDialogKeys(this);
}

TF_tenki::~TF_tenki() = default;

void TF_tenki::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show event comes from the window system, for example when a minimised window
    // is restored. The dialog is then still the same question, so its state is left alone.
    if (event->spontaneous())
        return;
    OK_FLG = false;
    // Picks up the target that the constructor or the caller set by code.
    enableMarume();
    MainHelpers::ApplyHintSwitch(this);
}

void TF_tenki::enableMarume()
{
    // With "金額" chosen the box is enabled, with "単価" it is greyed; its selected entry is kept
    // either way.
    CB_TANKA_MARUME->setEnabled(RB_KINGAKU->isChecked());
}

// Failing to open the key costs only the memory of the target: the dialog is still confirmed and
// the caller can read the controls.
void TF_tenki::okClick()
{
    os::Registry reg;
    if (reg.OpenKey(RegistryKey(), true)) {
        reg.WriteString(kTenkiKubun, RB_TANKA->isChecked() ? kTanka : kKingaku);
        reg.CloseKey();
    }
    OK_FLG = true;
    accept();
}
