#include "platform/ui/field_names.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextDocument>

namespace ui {

namespace {

bool isInput(QWidget *w)
{
    return qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QComboBox *>(w);
}

QString labelText(const QLabel *l)
{
    QString t = l->text();
    if (l->textFormat() == Qt::RichText || Qt::mightBeRichText(t)) {
        QTextDocument d;
        d.setHtml(t);
        t = d.toPlainText();
    }
    return t.remove(QRegularExpression(QStringLiteral("&(?=[^&])"))).simplified();
}

// A caption without its mnemonic ("内金(&U)" is "内金").
QString withoutMnemonic(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&"))).simplified();
}

QString nonEmptyLabel(QLayoutItem *item)
{
    const auto *l = item ? qobject_cast<const QLabel *>(item->widget()) : nullptr;
    return l && !labelText(l).isEmpty() ? labelText(l) : QString();
}

// The layout of `in` (or of a layout it holds) with the item that holds
// `what`, a widget or a layout; false when it holds none.
bool findItem(QLayout *in, const void *what, QLayout **layout, int *index)
{
    for (int i = 0; in && i < in->count(); ++i) {
        QLayoutItem *item = in->itemAt(i);
        if (static_cast<const void *>(item->widget()) == what || static_cast<const void *>(item->layout()) == what) {
            *layout = in;
            *index = i;
            return true;
        }
        if (item->layout() && findItem(item->layout(), what, layout, index))
            return true;
    }
    return false;
}

// The caption standing before item `index` of `layout`: in a grid the
// label in the nearest cell to its left in its row, in a box the label just
// before it. `stop` is set when something else stands there in a grid (an
// untitled label, another field): the item has no caption of its own.
QString captionBefore(QLayout *layout, int index, bool *stop)
{
    if (auto *g = qobject_cast<QGridLayout *>(layout)) {
        int row = 0, col = 0, rows = 0, cols = 0;
        g->getItemPosition(index, &row, &col, &rows, &cols);
        for (int c = col - 1; c >= 0; --c) {
            QLayoutItem *item = g->itemAtPosition(row, c);
            if (!item || item == g->itemAt(index))
                continue;
            const QString t = nonEmptyLabel(item);
            *stop = t.isEmpty();
            return t;
        }
        return {};
    }
    return index > 0 ? nonEmptyLabel(layout->itemAt(index - 1)) : QString();
}

}  // namespace

QString CaptionOf(const QWidget *field, const QWidget &window)
{
    if (!field->accessibleName().isEmpty())
        return field->accessibleName();
    for (const QLabel *l : window.findChildren<QLabel *>())
        if (l->buddy() == field && !labelText(l).isEmpty())
            return labelText(l);
    if (const auto *box = qobject_cast<const QCheckBox *>(field))
        return withoutMnemonic(box->text());
    for (const QWidget *w = field; w && w != &window; w = w->parentWidget()) {
        // Nothing in its frame names it: the frame's title does.
        if (const auto *box = qobject_cast<const QGroupBox *>(w); box && w != field)
            if (const QString title = withoutMnemonic(box->title()); !title.isEmpty())
                return title;
        QWidget *parent = w->parentWidget();
        QLayout *layout = nullptr;
        int index = -1;
        if (!parent || !findItem(parent->layout(), w, &layout, &index))
            continue;
        while (layout) {
            bool stop = false;
            if (const QString t = captionBefore(layout, index, &stop); !t.isEmpty() || stop)
                return t;
            QLayout *outer = nullptr;
            if (!findItem(parent->layout(), layout, &outer, &index))
                break;
            layout = outer;
        }
    }
    return {};
}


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
