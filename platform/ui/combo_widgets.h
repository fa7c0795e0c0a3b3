#pragma once
// Colour and font pickers of the settings forms.

#include <QColor>
#include <QComboBox>
#include <QFontComboBox>

#include <functional>
#include <optional>

namespace ui {

// A stored colour value $00BBGGRR (red in the low byte) and the QColor it
// stands for; the high byte is ignored.
QColor ColorRefToQColor(int bbggrr);
int QColorToColorRef(const QColor &c);

// The Windows named colours and a "custom" entry (first) that asks for any
// colour. Colours are $00BBGGRR values, as the settings store them.
class ColorCombo : public QComboBox {
    Q_OBJECT

public:
    explicit ColorCombo(QWidget *parent = nullptr);

    int selectedColor() const;
    // A colour without a name is shown on the custom entry.
    void setSelectedColor(int bbggrr);

    // Asks for a custom colour, given the current one; nothing when the user
    // cancels. Default: the colour dialog.
    using Picker = std::function<std::optional<int>(int current)>;
    void setCustomPicker(Picker picker) { picker_ = std::move(picker); }
    // The caption of the custom entry ("カスタム..." unless set).
    void setCustomText(const QString &text);

    // The named colours in list order: (name, $00BBGGRR).
    static const std::vector<std::pair<QString, int>> &NamedColors();

signals:
    void colorChanged(int bbggrr);

private:
    void onActivated(int index);
    void setCustom(int bbggrr);
    void notify();

    Picker picker_;
    int last_ = 0;
};

// A font-family combo that keeps a stored family name even when that font
// is not installed here, until the user picks another.
class FontCombo : public QFontComboBox {
    Q_OBJECT

public:
    explicit FontCombo(QWidget *parent = nullptr);

    QString fontName() const;
    void setFontName(const QString &name);

signals:
    void fontNameChanged(const QString &name);

private:
    QString kept_;  // a family not in the list
};

}  // namespace ui
