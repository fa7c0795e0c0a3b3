#include "app/export/encode_dialog.h"

#include "app/common/main_helpers.h"
#include "platform/os/registry.h"
#include "platform/text/cp932.h"
#include "platform/ui/message_box.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
const QString kOutEncode = QStringLiteral("OUT_ENCODE");
const QString kUtf8 = QStringLiteral("UTF8");
const QString kAnsi = QStringLiteral("ANSI");
}  // namespace

QString TF_encode::RegistryKey()
{
    return QStringLiteral("\\F_encode");
}

TF_encode::TF_encode(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("F_encode"));
    setWindowTitle(QStringLiteral("文字エンコーディング"));
    setModal(true);

    RB_UTF8 = new QRadioButton(QStringLiteral("UTF8 (QuillmarkVela3用)"), this);
    RB_UTF8->setObjectName(QStringLiteral("RB_UTF8"));
    RB_ANSI = new QRadioButton(QStringLiteral("ANSI (旧バージョン用)"), this);
    RB_ANSI->setObjectName(QStringLiteral("RB_ANSI"));
    auto *group = new QButtonGroup(this);
    group->addButton(RB_UTF8);
    group->addButton(RB_ANSI);
    RB_UTF8->setChecked(true);

    B_OK = MainHelpers::DialogButton(this, QStringLiteral("OK"), "B_OK");
    B_OK->setDefault(true);
    B_OK->setAutoDefault(true);
    B_CANCEL = MainHelpers::DialogButton(this, QStringLiteral("キャンセル"), "B_CANCEL");
    B_CANCEL->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RB_UTF8);
    layout->addWidget(RB_ANSI);
    layout->addLayout(MainHelpers::ButtonRow({B_OK, B_CANCEL}));

    connect(B_OK, &QPushButton::clicked, this, &TF_encode::okClick);
    connect(B_CANCEL, &QPushButton::clicked, this, &TF_encode::cancelClick);

    os::Registry reg;
    if (reg.OpenKey(RegistryKey(), false) && reg.ReadStr(kOutEncode, QString()) == kAnsi)
        RB_ANSI->setChecked(true);
}

TF_encode::~TF_encode() = default;

QString TF_encode::Encoding() const
{
    return RB_UTF8->isChecked() ? kUtf8 : kAnsi;
}

bool TF_encode::AskUtf8Instead(const text::Cp932Check &check, QWidget *parent)
{
    MessageBox::Request r;
    r.icon = MessageBox::Icon::Warning;
    r.buttons = MessageBox::Buttons::YesNo;
    r.defaultButton = MessageBox::Result::No;
    r.text = text::Cp932Question(check);
    return MessageBox::show(r, parent) == MessageBox::Result::Yes;
}

void TF_encode::showEvent(QShowEvent *event)
{
    OK_FLG = false;
    QDialog::showEvent(event);
}

void TF_encode::okClick()
{
    os::Registry reg;
    if (reg.OpenKey(RegistryKey(), true)) {
        reg.WriteString(kOutEncode, Encoding());
        reg.CloseKey();
    }
    OK_FLG = true;
    accept();
}

void TF_encode::cancelClick()
{
    OK_FLG = false;
    reject();
}
