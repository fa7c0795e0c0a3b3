/*
 * Supplies the text folding, validation and key handling of the forms' line and spin edits. The
 * validators rewrite the text they are given before judging it, so the edit itself shows the
 * folded form; CalcEdit and SpinEdit fold once more when they turn text into a number. Button
 * clicks and shortcut keys all pass through clickButton, the one gate before the signal. The two
 * functions that equip an existing edit hang a helper object on it as a child, and calling them
 * again adds nothing.
 */
#include "platform/ui/edit_widgets.h"

#include <QAbstractItemView>
#include <QAction>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QValidator>

namespace ui {

void FoldLineBreaks(QString &input, int &pos)
{
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input[i];
        if (c == u'\r' && i + 1 < input.size() && input[i + 1] == u'\n') {
            input.remove(i + 1, 1);
            // In "a\r\nb" with the caret at 4, removing the LF moves the caret to 3, still the end
            // of "a b". A caret between CR and LF stays at 2, just after the space.
            if (pos > i + 1)
                --pos;
            input[i] = u' ';
        } else if (c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x2028) ||
                   c == QChar(0x2029)) {
            input[i] = u' ';
        }
    }
}

QValidator::State OneLineValidator::validate(QString &input, int &pos) const
{
    FoldLineBreaks(input, pos);
    return Acceptable;
}

void FoldPastedLineBreaks(QLineEdit *edit)
{
    if (!edit || edit->validator() || !edit->inputMask().isEmpty())
        return;
    for (QWidget *p = edit->parentWidget(); p; p = p->parentWidget())
        if (qobject_cast<QAbstractItemView *>(p))
            return;
    // setValidator takes no ownership; the edit deletes the validator as its parent.
    edit->setValidator(new OneLineValidator(edit));
}

namespace {

// The click that gave the edit the focus selects its text when released.
class SelectAllOnEntryFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::FocusIn:
            // The press brings the focus in before its release arrives, so the flag set here is
            // waiting at that release. Focus gained by a key leaves it false.
            byClick_ = static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason;
            break;
        case QEvent::FocusOut:
            byClick_ = false;
            break;
        case QEvent::MouseButtonRelease:
            // Selected before the edit sees the release, which leaves the
            // selection as it is.
            if (byClick_ && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
                // Used up by the first left release, so later clicks during the same focus only
                // place the caret.
                byClick_ = false;
                auto *edit = qobject_cast<QLineEdit *>(watched);
                if (edit && !edit->hasSelectedText())
                    edit->selectAll();
            }
            break;
        default:
            break;
        }
        // Nothing is swallowed; the edit still handles each event itself.
        return false;
    }

private:
    bool byClick_ = false;
};

}  // namespace

void SelectAllOnEntry(QLineEdit *edit)
{
    static const QString name = QStringLiteral("SelectAllOnEntry");
    // The child's object name marks an edit that already has the filter.
    if (!edit || edit->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *filter = new SelectAllOnEntryFilter(edit);
    filter->setObjectName(name);
    edit->installEventFilter(filter);
}

// Each character is replaced by exactly one other, so length and caret positions hold, and
// NumberValidator can leave the position alone. U+FF13 becomes 0xFF13 - 0xFF10 + '0', which is
// '3'. The minus sign U+2212 and the long vowel mark U+30FC count as a hyphen too.
QString FoldNumberText(const QString &s)
{
    QString out = s;
    for (QChar &c : out) {
        const char16_t u = c.unicode();
        if (u >= u'\uFF10' && u <= u'\uFF19')
            c = QChar(static_cast<char16_t>(u - 0xFF10 + u'0'));
        else if (u == u'\uFF0D' || u == u'\u2212' || u == u'\u30FC')
            c = u'-';
        else if (u == u'\uFF0B')
            c = u'+';
        else if (u == u'\uFF0E')
            c = u'.';
        else if (u == u'\uFF0C')
            c = u',';
    }
    return out;
}

namespace {

QIcon glyphIcon(ButtonEdit::Glyph glyph, const QColor &ink)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setPen(ink);
    p.setBrush(ink);
    switch (glyph) {
    case ButtonEdit::Glyph::Ellipsis:
        // Outline included, each dot covers 2 by 2 pixels.
        for (int x : {3, 7, 11})
            p.drawRect(x, 11, 1, 1);
        break;
    case ButtonEdit::Glyph::DropDown: {
        const QPoint tri[] = {{4, 6}, {12, 6}, {8, 11}};
        p.drawPolygon(tri, 3);
        break;
    }
    case ButtonEdit::Glyph::Calendar:
        // The brush set above would fill the frame with ink and hide the lines inside.
        p.setBrush(Qt::NoBrush);
        p.drawRect(2, 3, 11, 10);
        p.drawLine(2, 6, 13, 6);
        for (int x : {5, 8, 11})
            for (int y : {8, 11})
                p.drawPoint(x, y);
        break;
    case ButtonEdit::Glyph::Calculator:
        p.setBrush(Qt::NoBrush);
        p.drawRect(3, 1, 9, 13);
        p.drawRect(5, 3, 5, 2);
        for (int x : {5, 7, 9})
            for (int y : {8, 10, 12})
                p.drawPoint(x, y);
        break;
    }
    return QIcon(pm);
}

class NumberValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &input, int &) const override
    {
        input = FoldNumberText(input);
        // Unfinished entries such as "-", "1." or an empty text must pass, or the number could not
        // be typed step by step. "-1,234.5" matches; "1.2.3" and "5-" are refused. Commas may
        // stand anywhere before the point, as their grouping is not checked.
        static const QRegularExpression re(QStringLiteral(R"(^[-+]?[0-9,]*(\.[0-9]*)?$)"));
        return re.match(input).hasMatch() ? Acceptable : Invalid;
    }
};

}  // namespace

// ---- ButtonEdit ----

ButtonEdit::ButtonEdit(QWidget *parent)
    : QLineEdit(parent)
{
    button_ = addAction(glyphIcon(glyph_, palette().color(QPalette::Text)), QLineEdit::TrailingPosition);
    button_->setObjectName(QStringLiteral("button"));
    connect(button_, &QAction::triggered, this, &ButtonEdit::clickButton);
}

void ButtonEdit::setGlyph(Glyph glyph)
{
    glyph_ = glyph;
    button_->setIcon(glyphIcon(glyph, palette().color(QPalette::Text)));
}

void ButtonEdit::setButtonVisible(bool on)
{
    button_->setVisible(on);
}

bool ButtonEdit::isButtonVisible() const
{
    return button_->isVisible();
}

void ButtonEdit::clickButton()
{
    if (isEnabled() && button_->isVisible())
        emit buttonClicked();
}

void ButtonEdit::keyPressEvent(QKeyEvent *event)
{
    // Keypad Enter carries KeypadModifier, which would make the exact comparison with Ctrl fail.
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if ((key == Qt::Key_F4 && mods == Qt::NoModifier) || (enter && mods == Qt::ControlModifier)
        || (key == Qt::Key_Down && mods == Qt::AltModifier)) {
        clickButton();
        // The key is consumed even when a hidden button keeps clickButton from emitting.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// ---- CalcEdit ----

CalcEdit::CalcEdit(QWidget *parent)
    : ButtonEdit(parent)
{
    setGlyph(Glyph::Calculator);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValidator(new NumberValidator(this));
}

QString CalcEdit::numberText() const
{
    // "+1,234.50" becomes "1234.50"; a minus sign stays.
    QString s = FoldNumberText(text()).trimmed();
    s.remove(u',');
    if (s.startsWith(u'+'))
        s.remove(0, 1);
    return s;
}

double CalcEdit::value() const
{
    // Text that is no number, such as a lone "-", also gives 0.
    return numberText().toDouble();
}

void CalcEdit::setValue(double v)
{
    setText(decimals_ >= 0 ? QLocale::c().toString(v, 'f', decimals_)
                           : QLocale::c().toString(v, 'f', QLocale::FloatingPointShortest));
}

// ---- SpinEdit ----

SpinEdit::SpinEdit(QWidget *parent)
    : QSpinBox(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

QValidator::State SpinEdit::validate(QString &input, int &pos) const
{
    input = FoldNumberText(input);
    return QSpinBox::validate(input, pos);
}

int SpinEdit::valueFromText(const QString &text) const
{
    // Folded here too, so that the conversion does not rely on validate having rewritten the text.
    return QSpinBox::valueFromText(FoldNumberText(text));
}

}  // namespace ui
