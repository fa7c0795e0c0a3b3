/*
 * Formats a number by a pattern of 0 and # placeholders, with optional quoted text and sections
 * separated by semicolons. The sign of the value selects the section, falling back to the first
 * when the special one is missing or empty. That section is then scanned twice: once to count
 * placeholders, so the digits can be rounded and padded, and once to put the number among the
 * literal text.
 */
#include "platform/dataset/format_float.h"

#include <QStringList>

#include <cmath>

namespace ds {
namespace {

// Quotes stay in the sections because applySection still needs them to tell literals from
// placeholders. A semicolon inside quotes does not split: 0;"a;b" gives two sections. The result
// has at least one section.
QStringList splitSections(const QString &format)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (const QChar c : format) {
        if (!quote.isNull()) {
            current += c;
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
            current += c;
        } else if (c == u';') {
            sections << current;
            current.clear();
        } else {
            current += c;
        }
    }
    sections << current;
    return sections;
}

QString applySection(const QString &section, double value, bool withSign)
{
    // Layout of the placeholders.
    int intZeros = 0, fracZeros = 0, fracHashes = 0;
    bool grouping = false, seenPoint = false, seenDigit = false;
    QChar quote;
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'.') {
            seenPoint = true;
        } else if (c == u',') {
            if (!seenPoint)
                grouping = true;
        } else if (c == u'0') {
            seenDigit = true;
            if (seenPoint)
                ++fracZeros;
            else
                ++intZeros;
        } else if (c == u'#') {
            seenDigit = true;
            if (seenPoint)
                ++fracHashes;
        }
    }
    // A section without placeholders is pure text and shows no number.
    if (!seenDigit) {
        QString out;
        for (const QChar c : section)
            if (c != u'"' && c != u'\'')
                out += c;
        return out;
    }

    const int decimals = fracZeros + fracHashes;
    const double scale = std::pow(10.0, decimals);
    double magnitude = std::fabs(value);
    // Half away from zero on the shown decimals; the small nudge absorbs
    // binary representation error (2.675 shows as 2.68).
    magnitude = std::floor(magnitude * scale + 0.5 + 1e-9) / scale;
    QString digits = QString::number(magnitude, 'f', decimals);
    QString intPart = digits.section(u'.', 0, 0);
    QString fracPart = decimals > 0 ? digits.section(u'.', 1, 1) : QString();
    // Zeros are dropped only down to the count of 0 placeholders: 2.5 under 0.0## is first
    // "2.500", then "2.5".
    while (fracPart.size() > fracZeros && fracPart.endsWith(u'0'))
        fracPart.chop(1);
    // Without a 0 before the point, a zero integer part vanishes: 0.5 under #.00 shows ".50".
    if (intPart == u"0" && intZeros == 0)
        intPart.clear();
    while (intPart.size() < intZeros)
        intPart.prepend(u'0');
    // Runs after the padding, so padded zeros are grouped too: 7 under 0,000 shows "0,007".
    if (grouping && intPart.size() > 3) {
        QString grouped;
        const int n = static_cast<int>(intPart.size());
        for (int i = 0; i < n; ++i) {
            grouped += intPart.at(i);
            const int rest = n - 1 - i;
            if (rest > 0 && rest % 3 == 0)
                grouped += u',';
        }
        intPart = grouped;
    }
    QString number = intPart;
    if (!fracPart.isEmpty())
        number += u'.' + fracPart;
    // A value that rounds to zero gets no minus: -0.004 under 0.00 shows "0.00".
    const bool negative = withSign && value < 0 && !(intPart.isEmpty() && fracPart.isEmpty()) &&
                          magnitude != 0.0;

    // The number goes where the placeholders stand; literals stay around it.
    QString out;
    bool placed = false;
    quote = QChar();
    for (const QChar c : section) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                out += c;
            continue;
        }
        if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u'0' || c == u'#' || c == u',' || c == u'.') {
            // The whole number goes in at the first placeholder; later ones, with points and
            // commas, print nothing.
            if (!placed) {
                out += (negative ? QStringLiteral("-") : QString()) + number;
                placed = true;
            }
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

QString FormatFloat(const QString &format, double value)
{
    if (format.isEmpty())
        return QString::number(value, 'g', 15);
    const QStringList sections = splitSections(format);
    if (value == 0.0 && sections.size() >= 3 && !sections.at(2).isEmpty())
        return applySection(sections.at(2), value, false);
    // The negative section receives no automatic minus and must mark the sign itself: -5 under
    // 0;(0) shows "(5)".
    if (value < 0 && sections.size() >= 2 && !sections.at(1).isEmpty())
        return applySection(sections.at(1), value, false);
    return applySection(sections.at(0), value, true);
}

}  // namespace ds
