#pragma once
// A read-only box of one figure (a list's totals): its text is kept whole,
// but painted as a grid cell of its width paints it (FitCellText) — a
// number that does not fit is a fill of "#", no digit of it shown — with
// the whole text on hover.

#include <QLineEdit>
#include <QString>

namespace grid {

class FittingLineEdit : public QLineEdit {
public:
    explicit FittingLineEdit(QWidget *parent = nullptr);
    // The text as last painted; differs from text() when it did not fit.
    QString PaintedText() const { return painted_; }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The room the box leaves its text.
    QRect textBox() const;
    QString painted_;
};

}  // namespace grid
