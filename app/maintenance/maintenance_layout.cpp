#include "app/maintenance/maintenance_layout.h"

#include "app/common/dialog_keys.h"
#include "app/common/main_helpers.h"

#include <QAction>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

void BuildMaintenanceLayout(QDialog *dialog, const QString &groupTitle, const QStringList &lines,
                            const QStringList &redLines, QAction *action)
{
    auto *outer = new QVBoxLayout(dialog);
    auto *group = new QGroupBox(groupTitle, dialog);
    auto *inner = new QVBoxLayout(group);
    for (const QString &line : lines)
        inner->addWidget(new QLabel(line, group));
    for (const QString &line : redLines) {
        auto *label = new QLabel(line, group);
        label->setStyleSheet(QStringLiteral("color: red;"));
        inner->addWidget(label);
    }
    auto *button = new QToolButton(group);
    button->setObjectName(QStringLiteral("B_") + action->objectName());
    // A tool button shows the action's icon text, which drops the "&" of its
    // access letter: the letter stays in it, so that Alt with it presses the
    // button.
    action->setIconText(action->text());
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    inner->addSpacing(8);
    inner->addWidget(button);
    outer->addWidget(group);
    // Leaving without running it: the button, or Escape.
    auto *close = new QPushButton(QStringLiteral("閉じる(&C)"), dialog);
    close->setObjectName(QStringLiteral("B_CLOSE"));
    close->setAutoDefault(false);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(close);
    outer->addLayout(row);
    MainHelpers::ApplyHintSwitch(dialog);
    // Return on the command button runs it, as on any button.
    MainHelpers::InstallDialogKeys(dialog);
    dialog->setModal(true);
    dialog->setFixedSize(dialog->sizeHint());
}
