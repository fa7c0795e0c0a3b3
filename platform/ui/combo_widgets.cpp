/*
 * Implements a colour combo over integer colour values and a font combo that can report a family
 * its list lacks. In the colour combo, setSelectedColor and the user's choice both end in notify,
 * which compares the selected entry's data with last_ and signals only a difference. The first
 * entry is a slot whose data and icon are rewritten for a custom colour. In the font combo, kept_
 * overrides the current font's family for as long as it is set.
 */
#include "platform/ui/combo_widgets.h"

#include <QColorDialog>
#include <QPainter>
#include <QPixmap>

namespace ui {

// 0xF0CAA6 gives red 0xA6, green 0xCA and blue 0xF0.
QColor ColorRefToQColor(int c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

int QColorToColorRef(const QColor &c)
{
    return c.red() | (c.green() << 8) | (c.blue() << 16);
}

namespace {

QIcon swatch(int c)
{
    QPixmap pm(16, 12);
    pm.fill(ColorRefToQColor(c));
    QPainter p(&pm);
    p.setPen(Qt::black);
    // The one-pixel outline adds a pixel to the given size, so 15 by 11 frames the whole 16 by 12
    // pixmap.
    p.drawRect(0, 0, pm.width() - 1, pm.height() - 1);
    return QIcon(pm);
}

constexpr int kCustom = 0;

}  // namespace

const std::vector<std::pair<QString, int>> &ColorCombo::NamedColors()
{
    static const std::vector<std::pair<QString, int>> colors = {
        {QStringLiteral("Black"), 0x000000},       {QStringLiteral("Maroon"), 0x000080},
        {QStringLiteral("Green"), 0x008000},       {QStringLiteral("Olive"), 0x008080},
        {QStringLiteral("Navy"), 0x800000},        {QStringLiteral("Purple"), 0x800080},
        {QStringLiteral("Teal"), 0x808000},        {QStringLiteral("Gray"), 0x808080},
        {QStringLiteral("Silver"), 0xC0C0C0},      {QStringLiteral("Red"), 0x0000FF},
        {QStringLiteral("Lime"), 0x00FF00},        {QStringLiteral("Yellow"), 0x00FFFF},
        {QStringLiteral("Blue"), 0xFF0000},        {QStringLiteral("Fuchsia"), 0xFF00FF},
        {QStringLiteral("Aqua"), 0xFFFF00},        {QStringLiteral("White"), 0xFFFFFF},
        {QStringLiteral("Money Green"), 0xC0DCC0}, {QStringLiteral("Sky Blue"), 0xF0CAA6},
        {QStringLiteral("Cream"), 0xF0FBFF},       {QStringLiteral("Medium Gray"), 0xA4A0A0},
    };
    return colors;
}

ColorCombo::ColorCombo(QWidget *parent)
    : QComboBox(parent)
{
    addItem(swatch(0), QStringLiteral("カスタム..."), 0);
    for (const auto &[name, value] : NamedColors())
        addItem(swatch(value), name, value);
    setCurrentIndex(1);
    last_ = 0;
    picker_ = [this](int current) -> std::optional<int> {
        const QColor c = QColorDialog::getColor(ColorRefToQColor(current), this);
        if (!c.isValid())
            return std::nullopt;
        return QColorToColorRef(c);
    };
    // activated fires even when the current entry is chosen again, so the picker can be reopened
    // while the custom entry is showing.
    connect(this, &QComboBox::activated, this, &ColorCombo::onActivated);
}

int ColorCombo::selectedColor() const
{
    return currentIndex() < 0 ? 0 : currentData().toInt();
}

void ColorCombo::setSelectedColor(int bbggrr)
{
    bbggrr &= 0xFFFFFF;
    const int at = findData(bbggrr);
    if (at > kCustom) {
        setCurrentIndex(at);
    } else {
        setCustom(bbggrr);
        setCurrentIndex(kCustom);
    }
    notify();
}

void ColorCombo::setCustomText(const QString &text)
{
    setItemText(kCustom, text);
}

void ColorCombo::setCustom(int bbggrr)
{
    setItemData(kCustom, bbggrr);
    setItemIcon(kCustom, swatch(bbggrr));
}

void ColorCombo::onActivated(int index)
{
    if (index != kCustom || !picker_) {
        notify();
        return;
    }
    // notify has not run for this choice, so last_ still holds the colour from before the custom
    // entry was clicked. Cancelling with Red (0x0000FF) held selects Red again, and notify finds
    // no difference and stays silent.
    const int before = last_;
    if (const auto chosen = picker_(before)) {
        setSelectedColor(*chosen & 0xFFFFFF);
    } else {
        // Cancelled: back to the colour held before.
        setSelectedColor(before);
    }
}

void ColorCombo::notify()
{
    const int c = selectedColor();
    if (c == last_)
        return;
    last_ = c;
    emit colorChanged(c);
}

// ---- FontCombo ----

FontCombo::FontCombo(QWidget *parent)
    : QFontComboBox(parent)
{
    connect(this, &QFontComboBox::currentFontChanged, this, [this](const QFont &f) {
        if (!kept_.isEmpty() && f.family() != kept_)
            kept_.clear();
        emit fontNameChanged(fontName());
    });
}

QString FontCombo::fontName() const
{
    return kept_.isEmpty() ? currentFont().family() : kept_;
}

void FontCombo::setFontName(const QString &name)
{
    const int at = findText(name, Qt::MatchFixedString);
    // Cleared here and not left to the signal handler: an index that is already current raises no
    // signal, and the old kept name would go on being reported.
    kept_.clear();
    if (at >= 0) {
        setCurrentIndex(at);
        return;
    }
    // Not installed: shown as the nearest font, but kept as stored.
    kept_ = name;
    // Unblocked, the font change would run the constructor's handler, which clears kept_ on a
    // differing family. No fontNameChanged is sent from this branch either.
    const QSignalBlocker block(this);
    setCurrentFont(QFont(name));
}

}  // namespace ui
