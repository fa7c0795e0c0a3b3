/*
 * Two start-up dialogs put their answers into the user's settings from done(), the one point that
 * OK, Yes, No, Escape and the title bar's close all pass through. An answer is therefore stored
 * even when the dialog is dismissed. The start-up window choice also goes into the settings in
 * memory, while the import question leaves its yes or no in OK_FLG for the caller.
 */
#include "shell/main/startup_choices.h"

#include "app/settings/main_settings.h"
#include "platform/os/registry.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The value is written only when the key opens; the caller is not told of a failure.
void writeKankyo(const QString &name, const QString &value)
{
    os::Registry reg;
    if (reg.OpenKey(QStringLiteral("\\Kankyo"), true)) {
        reg.WriteString(name, value);
        reg.CloseKey();
    }
    reg.Flush();
}

}  // namespace

TF_kido_select::TF_kido_select(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("F_kido_select"));
    setWindowTitle(QStringLiteral("初期設定"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("起動時に毎回表示する画面を選択してください。"), this));
    RB_MITSUMORI = new QRadioButton(QStringLiteral("見積書の一覧(&A)"), this);
    RB_MITSUMORI->setObjectName(QStringLiteral("RB_MITSUMORI"));
    RB_KOJI = new QRadioButton(QStringLiteral("工事の一覧(&B)"), this);
    RB_KOJI->setObjectName(QStringLiteral("RB_KOJI"));
    RB_NONE = new QRadioButton(QStringLiteral("なし(&C)"), this);
    RB_NONE->setObjectName(QStringLiteral("RB_NONE"));
    // The buttons exclude one another because they share this dialog as parent, not through their
    // separate row layouts. One is checked from the start, so done() finds a choice even if the
    // user clicks nothing.
    RB_MITSUMORI->setChecked(true);
    for (QRadioButton *rb : {RB_MITSUMORI, RB_KOJI, RB_NONE}) {
        auto *row = new QHBoxLayout;
        row->addSpacing(24);
        row->addWidget(rb);
        layout->addLayout(row);
    }
    layout->addWidget(new QLabel(QStringLiteral("※保守環境タブの「環境設定」で変更できます。"), this));
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    layout->addLayout(buttons);
}

// The result is not looked at: Escape on an untouched dialog stores "見積書". Memory and stored
// settings are set together, so the running program and the next start agree.
void TF_kido_select::done(int result)
{
    const QString choice = RB_MITSUMORI->isChecked() ? QStringLiteral("見積書")
                           : RB_KOJI->isChecked()    ? QStringLiteral("工事")
                                                     : QStringLiteral("なし");
    settings::Current().KIDO_ACTION = choice;
    writeKankyo(QStringLiteral("KIDO_ACTION"), choice);
    QDialog::done(result);
}

TF_old_data_import_chk::TF_old_data_import_chk(QWidget *owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("F_old_data_import_chk"));
    setWindowTitle(QStringLiteral("旧バージョンデータのインポート"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("旧バージョンのデータをインポートすることができます。"), this));
    layout->addWidget(new QLabel(QStringLiteral("データインポートツールを起動しますか？"), this));
    CB_NOT = new QCheckBox(QStringLiteral("次回から起動時にこのダイアログを表示しない(&S)"), this);
    CB_NOT->setObjectName(QStringLiteral("CB_NOT"));
    layout->addWidget(CB_NOT);
    auto *yes = new QPushButton(QStringLiteral("インポートする(&Y)"), this);
    yes->setObjectName(QStringLiteral("B_YES"));
    auto *no = new QPushButton(QStringLiteral("インポートしない(&N)"), this);
    no->setObjectName(QStringLiteral("B_NO"));
    // Enter declines the import unless the user moves to the other button.
    no->setDefault(true);
    connect(yes, &QPushButton::clicked, this, [this] {
        OK_FLG = true;
        accept();
    });
    connect(no, &QPushButton::clicked, this, [this] {
        OK_FLG = false;
        reject();
    });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(yes);
    buttons->addWidget(no);
    layout->addLayout(buttons);
}

void TF_old_data_import_chk::showEvent(QShowEvent *event)
{
    // Cleared at each show, so that closing by Escape, which runs neither button's handler, cannot
    // leave a yes from an earlier showing.
    OK_FLG = false;
    QDialog::showEvent(event);
}

// The stored value says whether to show the dialog, the reverse of the check box: ticked gives
// "False", unticked "True". It is written for either answer.
void TF_old_data_import_chk::done(int result)
{
    writeKankyo(QStringLiteral("OLD_DATA_IMPORT_DLG"),
                CB_NOT->isChecked() ? QStringLiteral("False") : QStringLiteral("True"));
    QDialog::done(result);
}
