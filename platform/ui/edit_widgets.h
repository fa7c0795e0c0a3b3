#pragma once
// Line edits of the forms: an edit with a button (pick list, calendar,
// calculator), a numeric edit with a calculator button and a spin edit.

#include <QLineEdit>
#include <QValidator>
#include <QSpinBox>

class QAction;

namespace ui {

// A line edit with a button at its right. The button, Ctrl+Enter, F4 and
// Alt+Down emit buttonClicked; what opens then (a pick list, the calendar,
// the calculator) is the owner's business.
class ButtonEdit : public QLineEdit {
    Q_OBJECT

public:
    enum class Glyph { Ellipsis, DropDown, Calendar, Calculator };

    explicit ButtonEdit(QWidget *parent = nullptr);

    void setGlyph(Glyph glyph);
    Glyph glyph() const { return glyph_; }
    void setButtonVisible(bool on);
    bool isButtonVisible() const;
    QAction *buttonAction() const { return button_; }

    // As if the button had been pressed (nothing while disabled).
    void clickButton();

signals:
    void buttonClicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QAction *button_ = nullptr;
    Glyph glyph_ = Glyph::Ellipsis;
};

// A right-aligned edit of one plain number (sign, digits, thousands commas,
// one decimal point; full-width digits are taken as typed in half width),
// with a calculator button.
class CalcEdit : public ButtonEdit {
    Q_OBJECT

public:
    explicit CalcEdit(QWidget *parent = nullptr);

    // Decimals shown by setValue; -1 shows as many as the value needs.
    void setDecimals(int decimals) { decimals_ = decimals; }
    int decimals() const { return decimals_; }

    // The number as plain text (no commas, half width); empty when empty.
    QString numberText() const;
    // 0 for an empty edit.
    double value() const;
    void setValue(double v);

private:
    int decimals_ = -1;
};

// A right-aligned integer spin edit that also takes full-width digits.
class SpinEdit : public QSpinBox {
    Q_OBJECT

public:
    explicit SpinEdit(QWidget *parent = nullptr);

protected:
    QValidator::State validate(QString &input, int &pos) const override;
    int valueFromText(const QString &text) const override;
};

// Makes `edit` take its whole text as selected when the user enters it, so
// that typing replaces a value the program put there (an amount proposed,
// a date filled in) instead of being joined to it, as a grid cell does.
// Entered by a key (Tab, Shift+Tab, Enter and the arrows that move as Tab,
// a shortcut) the line edit selects its text itself; entered by a click,
// the text is selected when the button is released, unless the press was
// dragged over a part of it, which stays the selection. A click into the
// edit while it has the focus places the caret as usual.
void SelectAllOnEntry(QLineEdit *edit);

// Full-width digits, signs, comma and point in their half-width form.
QString FoldNumberText(const QString &s);

// Turns the tabs and line breaks of text that came into a one-line edit
// (pasted from a spreadsheet or a mail, dropped) into spaces: a line break
// (CR LF, CR, LF, the Unicode line and paragraph separators) and a tab each
// become one space. `pos` keeps its place in the text.
void FoldLineBreaks(QString &input, int &pos);

// The validator of a one-line edit that takes any text: FoldLineBreaks,
// nothing refused.
class OneLineValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &pos) const override;
};

// Gives `edit` the OneLineValidator unless it has a rule of its own (a
// validator or an input mask); a cell editor of a grid keeps the grid's
// rule. The application object does this for every line edit it shows.
void FoldPastedLineBreaks(QLineEdit *edit);

}  // namespace ui
