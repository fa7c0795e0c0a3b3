/*
 * Turns the settings of a label sheet into positions on the page, and an address row into text
 * lines that fit a label. ReadSheet takes the settings from a dataset row, Test finds the first
 * one that cannot work and CheckText words it. PageMargins and FrameAt then split the same
 * measures between whole-millimetre page margins and the exact frame of each label. LabelLines
 * builds the lines of one address, and FitLines shrinks or breaks them for such a frame. Lengths
 * are in millimetres, font sizes in points.
 */
#include "app/print/label_sheet.h"

#include "platform/dataset/dataset.h"

#include <QFont>
#include <QFontMetricsF>

#include <algorithm>
#include <utility>
#include <cmath>

namespace labels {

namespace {

// Gives null for a name the dataset lacks; the readers below treat that like a NULL value, as zero
// or an empty text.
const ds::Field *field(const ds::ClientDataSet &set, const char *name)
{
    return set.FindField(QString::fromLatin1(name));
}

// Money serves here as an exact decimal number of millimetres, so sums of label widths gather no
// binary rounding error.
Money mm(const ds::ClientDataSet &set, const char *name)
{
    const ds::Field *f = field(set, name);
    return f && !f->IsNull() ? Money::fromDouble(f->AsFloat()) : Money();
}

int whole(const ds::ClientDataSet &set, const char *name)
{
    const ds::Field *f = field(set, name);
    return f && !f->IsNull() ? f->AsInteger() : 0;
}

// Whole millimetres, a half going to the even neighbour.
int evenMm(const ds::ClientDataSet &set, const char *name)
{
    // 2.5 becomes 2 and 3.5 becomes 4. Dividing the raw value by the scale turns the rounded
    // number into a plain integer.
    return int(mm(set, name).rounded(Money::Rounding::HalfEven, 0).raw() / Money::kScale);
}

QString text(const ds::ClientDataSet &set, const char *name)
{
    const ds::Field *f = field(set, name);
    return f && !f->IsNull() ? f->AsString() : QString();
}

// Drops the fraction: 12.7 becomes 12 and -0.5 becomes 0.
int cut(Money v)
{
    return int(v.rounded(Money::Rounding::TowardZero, 0).raw() / Money::kScale);
}

}  // namespace

bool KnownPaper(const QString &labelSize)
{
    // Blanks around the name are ignored, but its case counts: "a4" is not known.
    return labelSize.trimmed() == QStringLiteral("A4");
}

QString UnknownPaperText(const QString &labelSize)
{
    return QStringLiteral("用紙サイズ「%1」には対応していません。A4のラベル用紙を設定してください。").arg(labelSize);
}

// Nothing is checked here. A missing field reads as zero, so a row without FONT_SIZE, for
// instance, is refused later by Test.
Sheet ReadSheet(const ds::ClientDataSet &label)
{
    Sheet s;
    s.size = text(label, "LABEL_SIZE");
    s.width = mm(label, "LABEL_WIDTH");
    s.height = mm(label, "LABEL_HEIGHT");
    s.top = mm(label, "TOP_MARGIN");
    s.left = mm(label, "LEFT_MARGIN");
    s.gap = mm(label, "MIDDLE_MARGIN");
    s.cols = whole(label, "LABEL_COL");
    s.rows = whole(label, "LABEL_ROW");
    s.writeLeft = evenMm(label, "WRITE_LEFT");
    s.writeTop = evenMm(label, "WRITE_TOP");
    s.fontSize = whole(label, "FONT_SIZE");
    return s;
}

// The checks run in a fixed order and the first that fails is the answer, so a sheet with several
// faults reports one at a time.
Check Test(const Sheet &s)
{
    if (!KnownPaper(s.size))
        return Check::Paper;
    // What is left of the paper after the margin and all labels; exactly zero still passes. On a
    // width of 210 with a left margin of 10, two columns of 100 leave 0, while two of 101 leave -2
    // and give Check::Width.
    const Money widthRest = Money::fromInt(s.paperWidth()) - s.left - Money::fromInt(s.cols) * s.width;
    const Money heightRest = Money::fromInt(s.paperHeight()) - s.top - Money::fromInt(s.rows) * s.height;
    if (widthRest.isNegative())
        return Check::Width;
    if (heightRest.isNegative())
        return Check::Height;
    // An offset as large as the label itself still passes; FrameAt then gives a frame of zero
    // width.
    if (s.width < Money::fromInt(s.writeLeft) || s.writeLeft < 0)
        return Check::WriteLeft;
    if (s.height < Money::fromInt(s.writeTop) || s.writeTop < 0)
        return Check::WriteTop;
    if (s.fontSize <= 0)
        return Check::FontSize;
    return Check::Ok;
}

QString CheckText(Check check, const QString &labelSize)
{
    switch (check) {
    case Check::Ok:
        return {};
    case Check::Paper:
        return UnknownPaperText(labelSize);
    case Check::Width:
        return QStringLiteral("横幅設定が正しくありません。");
    case Check::Height:
        return QStringLiteral("縦幅設定が正しくありません。");
    case Check::WriteLeft:
    case Check::WriteTop:
        return QStringLiteral("印刷開始位置設定が正しくありません。");
    case Check::FontSize:
        return QStringLiteral("フォントサイズが正しくありません。");
    }
    return {};
}

// The page takes whole margins, and the fraction cut from left and top is added back by FrameAt.
// On a width of 210, a left margin of 8.6 and two labels of 100.3 give left 8 and right 1, cut
// from 210 - 8 - 200.6 = 1.4.
Margins PageMargins(const Sheet &s)
{
    Margins m;
    m.left = cut(s.left);
    m.top = cut(s.top);
    m.right = cut(Money::fromInt(s.paperWidth() - m.left) - Money::fromInt(s.cols) * s.width);
    m.bottom = cut(Money::fromInt(s.paperHeight() - m.top) - Money::fromInt(s.rows) * s.height);
    return m;
}

// Positions count from the page margins in `m`, which must come from PageMargins for the same
// sheet; `c` and `r` start at 0. With left 8.6 cut to 8, an offset of 2, a width of 100.3 and no
// gap, column 1 starts at 0.6 + 2 + 100.3 = 102.9.
Frame FrameAt(const Sheet &s, const Margins &m, int c, int r)
{
    const Money wl = Money::fromInt(s.writeLeft);
    const Money wt = Money::fromInt(s.writeTop);
    Frame f;
    f.x = (s.left - Money::fromInt(m.left)) + wl + Money::fromInt(c) * (s.width + s.gap);
    f.y = (s.top - Money::fromInt(m.top)) + wt + Money::fromInt(r) * s.height;
    // The offset is taken off both sides. A label of 50 with an offset of 30 would give -10, which
    // is raised to 0.
    f.width = std::max(Money(), s.width - wl - wl);
    f.height = std::max(Money(), s.height - wt - wt);
    return f;
}

// Gives five lines for a supplier and six for a customer, whatever fields are empty, so that the
// parts of an address keep their places.
QList<Line> LabelLines(const ds::ClientDataSet &row, bool customer, int fontSize)
{
    auto line = [](QString t, const QString &font, int points) {
        // A blank replaces an empty text, so the line still exists and takes its height.
        if (t.isEmpty())
            t = QStringLiteral(" ");
        return Line{t + QStringLiteral("\r\n"), font, points};
    };
    QList<Line> lines;
    lines << line(text(row, "YUBIN"), kPostalFont, fontSize);
    lines << line(text(row, "ADDRESS1") + text(row, "ADDRESS2") + text(row, "ADDRESS3") + text(row, "ADDRESS4"),
                  kTextFont, fontSize);
    lines << line(text(row, "ADDRESS5"), kTextFont, fontSize);
    // A low line of 3 points sets the name apart from the address.
    lines << line(QStringLiteral(" "), kTextFont, 3);
    lines << line(text(row, customer ? "CUST_NAME" : "HATTYUSAKI_NAME") + QStringLiteral("　") + text(row, "KEISYO"),
                  kTextFont, fontSize);
    if (customer)
        lines << line(text(row, "M_SAKI"), kTextFont, fontSize);
    return lines;
}

LineSize MeasureLine(const Line &line)
{
    // Measured at 1,000 pixels to the em, so the result holds at any size.
    QFont font(line.font);
    font.setPixelSize(1000);
    const QFontMetricsF metrics(font);
    QString text = line.text;
    // The line end belongs to the stored text but not to its width.
    if (text.endsWith(QStringLiteral("\r\n")))
        text.chop(2);
    // A point is 1/72 inch and an inch 25.4 mm: at 12 points one em is 4.23 mm, so an advance of
    // 5000 pixels measures about 21.2 mm.
    const double mmPerEm = line.points * 25.4 / 72.0;
    return {metrics.horizontalAdvance(text) / 1000.0 * mmPerEm, metrics.lineSpacing() / 1000.0 * mmPerEm};
}

namespace {

// `line` cut into lines no wider than `width` at its size: each takes as
// many characters as fit (a surrogate pair stays whole), broken after the
// last blank when there is one in its second half.
QList<Line> wrapped(const Line &line, double width)
{
    QString text = line.text;
    // The line end is taken off first, because each part below gets its own.
    if (text.endsWith(QStringLiteral("\r\n")))
        text.chop(2);
    auto fits = [&](const QString &part) { return MeasureLine({part, line.font, line.points}).width <= width; };
    QList<Line> out;
    while (!text.isEmpty()) {
        qsizetype end = 0;
        while (end < text.size()) {
            qsizetype next = end + (text[end].isHighSurrogate() && end + 1 < text.size() ? 2 : 1);
            // The first character is accepted even when it is too wide by itself; otherwise
            // nothing would be removed from `text` and the outer loop would not end.
            if (end > 0 && !fits(text.left(next)))
                break;
            end = next;
        }
        if (end < text.size()) {
            // When ten characters fit and the last blank is at index 6, the cut falls after it, at
            // 7; a blank at index 3 lies in the first half, so all ten stay. The blank remains at
            // the end of the upper line.
            const qsizetype blank = text.lastIndexOf(QLatin1Char(' '), end - 1);
            if (blank >= end / 2 && blank > 0)
                end = blank + 1;
        }
        out << Line{text.left(end) + QStringLiteral("\r\n"), line.font, line.points};
        text.remove(0, end);
    }
    return out;
}

}  // namespace

// Works in two passes: each line is first reduced or broken by its own width, then all lines are
// reduced by one common factor when together they are too high.
void FitLines(QList<Line> &lines, const Frame &frame)
{
    // A little room is kept: the printing may set the text a little wider
    // than it is measured here.
    constexpr double kRoom = 0.95;
    const double width = frame.width.toDouble() * kRoom;
    const double height = frame.height.toDouble() * kRoom;
    // A frame without room leaves the lines as they came; the negated form also catches a value
    // that is not a number.
    if (!(width > 0) || !(height > 0))
        return;
    // Sizes to a tenth of a point, never rounded up past the fit, never
    // below the least readable size (nor above the size the line had).
    auto smaller = [](double points, double factor) {
        // 11 points with a factor of 0.87 give 9.57, cut to 9.5, as long as kLeastPoints is lower.
        // A line already below kLeastPoints keeps its size.
        return std::max(std::min(kLeastPoints, points), std::floor(points * factor * 10.0) / 10.0);
    };
    QList<Line> fitted;
    // Collects the heights after the width pass, broken parts included. A total of 50 against a
    // height of 40 scales each size by 0.8.
    double total = 0;
    for (Line line : std::as_const(lines)) {
        const LineSize size = MeasureLine(line);
        if (size.width > width)
            line.points = smaller(line.points, width / size.width);
        // Still too wide at the least size: the line goes on in the next.
        const QList<Line> parts = MeasureLine(line).width > width ? wrapped(line, width) : QList<Line>{line};
        for (const Line &part : parts)
            total += MeasureLine(part).height;
        fitted << parts;
    }
    if (total > height)
        for (Line &line : fitted)
            line.points = smaller(line.points, height / total);
    // Replaced only at the end, since the loop above still reads the old list. No second width
    // pass is needed, because the height pass never makes a line larger.
    lines = fitted;
}

}  // namespace labels
