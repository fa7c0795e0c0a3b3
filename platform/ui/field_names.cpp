#include "platform/ui/field_names.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace ui {

namespace {

bool isInput(QWidget *w)
{
    return qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QComboBox *>(w);
}

}  // namespace

QList<QWidget *> InputsOf(QWidget *x)
{
    if (!x || qobject_cast<QLabel *>(x) || qobject_cast<QPushButton *>(x))
        return {};
    if (isInput(x))
        return {x};
    QList<QWidget *> in;
    for (QWidget *c : x->findChildren<QWidget *>())
        if (isInput(c))
            in << c;
    return in;
}

void NameInputs(QLabel *label, std::initializer_list<QWidget *> widgets)
{
    QString caption = label->text();
    bool first = true;
    for (QWidget *x : widgets) {
        if (auto *l = qobject_cast<QLabel *>(x)) {
            caption = l->text();
            continue;
        }
        for (QWidget *in : InputsOf(x)) {
            if (first && in->focusPolicy() != Qt::NoFocus) {
                label->setBuddy(in);
                in->setAccessibleName(label->text());
                first = false;
            } else if (in->accessibleName().isEmpty()) {
                in->setAccessibleName(caption);
            }
        }
    }
}

}  // namespace ui
