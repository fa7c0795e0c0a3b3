/*
 * Cuts decoded text into values or lines, and turns file bytes into such text. The value splitter
 * makes one pass with a single index and hands out views, copying only quoted values with doubled
 * quotes into the caller's scratch string. An overload turns those views into owned strings.
 */
#include "platform/text/comma_text.h"

#include "platform/text/cp932.h"

#include <QStringDecoder>

namespace text {

namespace {

bool isBlank(QChar c)
{
    // U+0000 is left out, so a NUL stays part of an unquoted value instead of ending it.
    return c.unicode() >= 1 && c.unicode() <= 32;
}

}  // namespace

void SplitCommaText(QStringView s, CommaValues &out, QString &scratch)
{
    out.clear();
    scratch.resize(0);
    scratch.reserve(s.size());  // unquoted values never outgrow the line: views stay valid
    const qsizetype n = s.size();
    qsizetype p = 0;
    while (p < n && isBlank(s[p]))
        ++p;
    while (p < n) {
        if (s[p] == u'"') {
            ++p;
            const qsizetype start = p;
            bool doubled = false;
            qsizetype end = n;
            while (p < n) {
                if (s[p] == u'"') {
                    if (p + 1 < n && s[p + 1] == u'"') {
                        doubled = true;
                        p += 2;
                        continue;
                    }
                    end = p;
                    ++p;
                    break;
                }
                ++p;
            }
            // A closing quote sets end to an index below n, so end == n means the quote never
            // closed.
            if (end == n)
                p = n;
            QStringView value = s.sliced(start, end - start);
            if (doubled) {
                // Earlier values may already view scratch, so this one is appended behind them and
                // begins at from.
                const qsizetype from = scratch.size();
                for (qsizetype i = 0; i < value.size(); ++i) {
                    scratch.append(value[i]);
                    if (value[i] == u'"')
                        ++i;  // the second quote of a pair
                }
                value = QStringView(scratch).sliced(from);
            }
            out.append(value);
        } else {
            // At a comma the loop takes nothing, so a,,b gives a, an empty value and b.
            const qsizetype start = p;
            while (p < n && !isBlank(s[p]) && s[p] != u',')
                ++p;
            out.append(s.sliced(start, p - start));
        }
        while (p < n && isBlank(s[p]))
            ++p;
        if (p < n && s[p] == u',') {
            // After a comma in the last place the outer loop ends, so the empty value is added
            // here: a, gives two values.
            if (p + 1 == n)
                out.append(QStringView());
            do
                ++p;
            while (p < n && isBlank(s[p]));
        }
    }
}

QStringList SplitCommaText(QStringView line)
{
    CommaValues values;
    QString scratch;
    SplitCommaText(line, values, scratch);
    QStringList out;
    out.reserve(values.size());
    for (QStringView v : values)
        out << v.toString();
    return out;
}

QStringList SplitLines(QStringView text)
{
    QStringList out;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        out << text.sliced(start, i - start).toString();
        if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < n)
        out << text.sliced(start).toString();
    return out;
}

QString DecodeUtf8OrCp932(const QByteArray &bytes, FoundEncoding *found, bool *ok)
{
    // Stateless makes a sequence cut off at the end of the bytes count as an error, so such input
    // goes to CP932 too.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(bytes);
    if (!utf8.hasError()) {
        if (s.startsWith(QChar(0xFEFF)))
            s.remove(0, 1);
        if (found)
            *found = FoundEncoding::Utf8;
        if (ok)
            *ok = true;
        return s;
    }
    if (found)
        *found = FoundEncoding::Cp932;
    return FromCp932(bytes, ok);
}

}  // namespace text
