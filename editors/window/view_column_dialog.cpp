#include "editors/window/view_column_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace window {

TViewColumnDialog::TViewColumnDialog(const ViewColumnDialogKind &kind, QWidget *parent) : QDialog(parent)
{
    setObjectName(kind.formName);
    setWindowTitle(QStringLiteral("表示項目"));
    auto *layout = new QVBoxLayout(this);
    auto box = [&](QCheckBox *&slot, const char *name, const QString &caption, QLayout *into) {
        slot = new QCheckBox(caption, this);
        slot->setObjectName(QString::fromLatin1(name));
        into->addWidget(slot);
    };
    auto *gridGroup = new QGroupBox(kind.gridGroup, this);
    auto *gl = new QVBoxLayout(gridGroup);
    if (!kind.amountCaption.isEmpty()) {
        box(CB_AMOUNT, "", kind.amountCaption, gl);
        CB_AMOUNT->setObjectName(kind.amountBox);
        CB_AMOUNT->setChecked(true);
        CB_AMOUNT->setEnabled(false);
    }
    box(CB_TEIKA, "CB_TEIKA", QStringLiteral("定価(&F)"), gl);
    if (kind.costSide) {
        box(CB_YOSAN, "CB_YOSAN", QStringLiteral("実行金額(&G)"), gl);
        box(CB_HATTYUSAKI, "CB_HATTYUSAKI", QStringLiteral("予定発注先(&H)"), gl);
        box(CB_SYUKEI_NAME, "CB_SYUKEI_NAME", QStringLiteral("集計分類(&S)"), gl);
    }
    layout->addWidget(gridGroup);
    auto *treeGroup = new QGroupBox(kind.treeGroup, this);
    auto *tl = new QVBoxLayout(treeGroup);
    box(CB_V_KOMOKU_NAME_FLG, "CB_V_KOMOKU_NAME_FLG", QStringLiteral("No.・項目(&A)"), tl);
    box(CB_V_SHIYO_FLG, "CB_V_SHIYO_FLG", QStringLiteral("規格・摘要(&B)"), tl);
    box(CB_V_M_SU_FLG, "CB_V_M_SU_FLG", kind.treeQuantity, tl);
    box(CB_V_M_KEI_FLG, "CB_V_M_KEI_FLG", kind.treeAmount, tl);
    layout->addWidget(treeGroup);
    if (kind.costSide) {
        auto *orderGroup = new QGroupBox(QStringLiteral(" グリッドの入力順 "), this);
        auto *ol = new QVBoxLayout(orderGroup);
        CB_JYUN = new QComboBox(orderGroup);
        CB_JYUN->setObjectName(QStringLiteral("CB_JYUN"));
        CB_JYUN->addItems(kind.orders);
        ol->addWidget(CB_JYUN);
        layout->addWidget(orderGroup);
    }
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Button1"));
    QPushButton *cancel = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Button2"));
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        OK_FLG = true;
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] {
        OK_FLG = false;
        reject();
    });
    layout->addWidget(buttons);
}

void TViewColumnDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        OK_FLG = false;
}

bool TViewColumnDialog::Run()
{
    if (Answer)
        return Answer(*this);
    return exec() == QDialog::Accepted;
}

}  // namespace window
