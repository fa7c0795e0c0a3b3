#include "app/maintenance/maintenance_layout.h"

#include "app/settings/main_settings.h"

#include <QAction>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Swallows tooltips while the main window's tooltip switch is off.
class NoToolTips : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *, QEvent *e) override { return e->type() == QEvent::ToolTip; }
};
}  // namespace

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
    button->setDefaultAction(action);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    inner->addSpacing(8);
    inner->addWidget(button);
    outer->addWidget(group);
    // The main window's tooltip switch.
    if (settings::Current().Show_Hint != QStringLiteral("True"))
        button->installEventFilter(new NoToolTips(button));
    dialog->setModal(true);
    dialog->setFixedSize(dialog->sizeHint());
}
