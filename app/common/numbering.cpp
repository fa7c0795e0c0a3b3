// Running numbers of line numbering and the column widths of trees.
#include "app/common/main_helpers.h"

#include <QFile>
#include <QHeaderView>
#include <QSaveFile>
#include <QStringList>
#include <QTreeView>

namespace MainHelpers {

namespace {

// Bijective numbering over an alphabet of B symbols, one or two symbols,
// defined below B * B.
QString twoSymbols(int n, const QStringList &alphabet)
{
    // The one or two symbols come from splitting n by the alphabet size b: the remainder picks the
    // last symbol, the quotient the first. With 26 letters, 27 gives q = 1 and r = 1, so "AA".
    const int b = static_cast<int>(alphabet.size());
    if (n >= b * b)
        return QString();
    int q = n / b;
    const int r = n % b;
    // A multiple of b ends in the alphabet's last symbol, which belongs to the previous group, so
    // the quotient steps back by one: 26 becomes "Z" (q = 0, no first symbol) and 52 becomes "AZ".
    if (r == 0)
        --q;
    QString out;
    if (q >= 1 && q <= b)
        out += alphabet[q - 1];
    if (r >= 1 && r <= b - 1)
        out += alphabet[r - 1];
    else if (r == 0)
        out += alphabet[b - 1];
    return out;
}

QStringList split(const QString &symbols)
{
    // Each UTF-16 unit becomes one symbol, which holds for the alphabets here since none of their
    // characters needs a surrogate pair or a separate voicing mark.
    QStringList out;
    for (QChar c : symbols)
        out << QString(c);
    return out;
}

const QStringList &latin(bool capital)
{
    static const QStringList upper = split(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
    static const QStringList lower = split(QStringLiteral("abcdefghijklmnopqrstuvwxyz"));
    return capital ? upper : lower;
}

const QStringList &kana(bool full)
{
    // Both kana lists must keep the same 46 symbols in the same order, so that a number reads
    // alike in either width; 46 * 46 puts the upper limit at 2115.
    static const QStringList fullWidth = split(QStringLiteral(
        "アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワヲン"));
    static const QStringList halfWidth = split(QStringLiteral(
        "ｱｲｳｴｵｶｷｸｹｺｻｼｽｾｿﾀﾁﾂﾃﾄﾅﾆﾇﾈﾉﾊﾋﾌﾍﾎﾏﾐﾑﾒﾓﾔﾕﾖﾗﾘﾙﾚﾛﾜｦﾝ"));
    return full ? fullWidth : halfWidth;
}

// Tens digit then units digit, each as a numeral character 1 to 10 (a zero
// units digit written with the tenth).
QString numeralDigits(int n, char16_t one)
{
    // Relies on the ten numerals standing consecutively in Unicode: k = 10 from U+2160 gives
    // U+2169, "Ⅹ".
    auto ch = [one](int k) { return QString(QChar(static_cast<char16_t>(one + k - 1))); };
    if (n >= 100)
        return QString();
    // Without this case 10 would come out digit by digit as "ⅠⅩ"; 20 does take that path and gives
    // "ⅡⅩ".
    if (n == 10)
        return ch(10);
    const int t = n / 10;
    const int u = n % 10;
    QString out;
    if (t >= 1 && t <= 9)
        out += ch(t);
    if (u >= 1 && u <= 9)
        out += ch(u);
    else if (u == 0)
        out += ch(10);
    return out;
}

}  // namespace

QString ToA(int n) { return twoSymbols(n, latin(true)); }
QString ToAs(int n) { return twoSymbols(n, latin(false)); }
QString ToKANA(int n) { return twoSymbols(n, kana(true)); }
QString ToKANAs(int n) { return twoSymbols(n, kana(false)); }
QString ToRoma(int n) { return numeralDigits(n, u'\u2160'); }
QString ToRomas(int n) { return numeralDigits(n, u'\u2170'); }
QString ToSuKakko(int n) { return u'(' + QString::number(n) + u')'; }
QString ToSuKakko2(int n) { return u'[' + QString::number(n) + u']'; }

// ---- Tree column widths ----

void VST_GRID_SAVE(const QString &F_Name, const QHeaderView *header)
{
    if (!header)
        return;
    QByteArray text;
    for (int i = 0; i < header->count(); ++i) {
        // A hidden column keeps no size of its own that can be read back.
        const int width = header->isSectionHidden(i) ? header->defaultSectionSize() : header->sectionSize(i);
        text += QByteArray::number(width) + "\r\n";
    }
    // QSaveFile replaces the target at commit(), so a write that fails leaves the former layout
    // file as it was.
    QSaveFile f(F_Name);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(text);
    f.commit();
}

void VST_GRID_LOAD(const QString &F_Name, QHeaderView *header)
{
    if (!header)
        return;
    QFile f(F_Name);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (int i = 0; i < header->count() && i < lines.size(); ++i) {
        bool ok = false;
        // trimmed() takes off the CR left by splitting at LF; the empty piece after the last line
        // end is no integer and changes nothing.
        const int width = lines[i].trimmed().toInt(&ok);
        if (ok && width >= 0)
            header->resizeSection(i, width);
    }
}

void VST_GRID_SAVE(const QString &F_Name, const QTreeView *VST)
{
    if (VST)
        VST_GRID_SAVE(F_Name, VST->header());
}

void VST_GRID_LOAD(const QString &F_Name, QTreeView *VST)
{
    if (VST)
        VST_GRID_LOAD(F_Name, VST->header());
}

}  // namespace MainHelpers
