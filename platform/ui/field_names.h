#pragma once
// Inputs named by the captions that stand before them, as a form made in
// the designer does: a screen reader, or a test, then finds a field by its
// caption (顧客名 is told from 工事名).

#include <QList>
#include <QString>

#include <initializer_list>

class QLabel;
class QWidget;

namespace ui {

// The inputs of a row's widget: itself, or the inputs a box holds (labels
// and push buttons are none).
QList<QWidget *> InputsOf(QWidget *x);

// A row's label names its first input that takes the focus (its buddy); an
// input after it keeps the name it has, else takes the caption standing
// before it (a label among `widgets` is such a caption).
void NameInputs(QLabel *label, std::initializer_list<QWidget *> widgets);

// What `field` is called on `window`: the name its caption gave it (its
// accessible name), the label whose buddy it is, a check box's own text, else
// the caption standing before it (or before the row or box that holds it).
// Empty when nothing names it.
QString CaptionOf(const QWidget *field, const QWidget &window);

}  // namespace ui
