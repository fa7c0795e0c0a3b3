/*
 * Counts, cuts, normalises and width-maps UTF-16 text. Cutting is layered: CutToChars counts
 * characters and, when there are too many, has DeleteChars drop the tail, which asks GetCharRange
 * to turn a character position into code units. Those positions are 1-based while QString's own
 * are 0-based, so DeleteChars shifts by one. MapText picks between two converters that share one
 * table, indexed by a half-width unit's offset from U+FF61; voicedOf supplies the voiced kana,
 * which have no entry there. No state is kept between calls.
 */
#include "platform/text/unicode_str_utils.h"

namespace UnicodeStrUtils {

int CountCharsP(const char16_t *p)
{
    int n = 0;
    if (!p)
        return 0;
    for (; *p; ++p) {
        // A pair is counted through its high half: D842 DFB7 gives one character, not two.
        if (!IsLowSurrogateUnit(*p))
            ++n;
    }
    return n;
}

int CountChars(const QString &s)
{
    return CountCharsP(reinterpret_cast<const char16_t *>(s.utf16()));
}

TCharRange GetCharRange(const QString &s, int index, int count)
{
    TCharRange r{index, index + count - 1, count};
    // Empty text gets the requested numbers back unchecked, so here a positive StartIndex does not
    // prove that the character exists.
    if (s.isEmpty())
        return r;
    r = TCharRange{};
    const char16_t *u = reinterpret_cast<const char16_t *>(s.utf16());
    const int len = static_cast<int>(s.size());
    int pos = 0;  // 0-based unit position
    int i = 0;
    // i numbers the characters from 1, pos the units from 0. For the units 'a', D842, DFB7, 'b'
    // with index 2 and count 1, the second character starts at pos 1, so StartIndex is 2 and
    // EndIndex 3, both halves of the pair.
    while (pos < len && u[pos] != 0 && r.EndIndex == 0 && i - index < count) {
        ++i;
        if (i == index)
            r.StartIndex = pos + 1;
        if (IsHighSurrogateUnit(u[pos])) {
            if (i == index + count - 1)
                r.EndIndex = pos + 2;
            // Steps onto the second half; the increment at the loop's end then passes it.
            ++pos;
            if (pos >= len || u[pos] == 0)
                break;
        } else if (i == index + count - 1) {
            r.EndIndex = pos + 1;
        }
        ++pos;
    }
    // The text ended before `count` characters were found: the range runs to its last unit.
    if (r.EndIndex == 0 && i - index < count)
        r.EndIndex = len;
    // With an index past the last character StartIndex stays 0 and this number means nothing:
    // "abc" with index 5 and count 1 gives 3 - 0 + 1 = 4. Test StartIndex first, as DeleteChars
    // does.
    r.UnitCount = r.EndIndex - r.StartIndex + 1;
    return r;
}

void DeleteChars(QString &s, int index, int count)
{
    TCharRange r = GetCharRange(s, index, count);
    if (r.StartIndex > 0)
        s.remove(r.StartIndex - 1, r.UnitCount);  // remove clamps at the end
}

QString CutToChars(const QString &s, int width)
{
    if (CountChars(s) <= width)
        return s;
    QString out = s;
    // The unit count is at least the character count, so it reaches the end from any start.
    // "abcdef" cut to 4 deletes from character 5 with count 6; the range stops at unit 6 and
    // "abcd" is left.
    DeleteChars(out, width + 1, static_cast<int>(out.size()));
    return out;
}

bool NormalizeText(const QString &src, QString &dest, int form)
{
    // Cleared before `src` is read, so the two must be different strings. Empty text succeeds
    // before the form is looked at.
    dest.clear();
    if (src.isEmpty())
        return true;
    switch (form) {
    case 1:
        dest = src.normalized(QString::NormalizationForm_C);
        return true;
    case 2:
        dest = src.normalized(QString::NormalizationForm_D);
        return true;
    case 5:
        dest = src.normalized(QString::NormalizationForm_KC);
        return true;
    case 6:
        dest = src.normalized(QString::NormalizationForm_KD);
        return true;
    default:
        return false;
    }
}

}  // namespace UnicodeStrUtils

namespace UnicodeStrUtils {
namespace {

// Half-width katakana U+FF61..U+FF9F and their full-width forms.
const char16_t kHalfKanaFull[] = {
    u'。', u'「', u'」', u'、', u'・', u'ヲ', u'ァ', u'ィ', u'ゥ', u'ェ', u'ォ', u'ャ', u'ュ',
    u'ョ', u'ッ', u'ー', u'ア', u'イ', u'ウ', u'エ', u'オ', u'カ', u'キ', u'ク', u'ケ', u'コ',
    u'サ', u'シ', u'ス', u'セ', u'ソ', u'タ', u'チ', u'ツ', u'テ', u'ト', u'ナ', u'ニ', u'ヌ',
    u'ネ', u'ノ', u'ハ', u'ヒ', u'フ', u'ヘ', u'ホ', u'マ', u'ミ', u'ム', u'メ', u'モ', u'ヤ',
    u'ユ', u'ヨ', u'ラ', u'リ', u'ル', u'レ', u'ロ', u'ワ', u'ン', u'゛', u'゜',
};
constexpr char16_t kHalfKanaFirst = 0xFF61;
constexpr char16_t kHalfKanaLast = 0xFF9F;
constexpr char16_t kHalfVoiced = 0xFF9E;      // ﾞ
constexpr char16_t kHalfSemiVoiced = 0xFF9F;  // ﾟ

// Full-width code unit to its half-width unit, 0 when it has none.
char16_t halfKanaOf(char16_t c)
{
    for (char16_t h = kHalfKanaFirst; h <= kHalfKanaLast; ++h)
        if (kHalfKanaFull[h - kHalfKanaFirst] == c)
            return h;
    return 0;
}

// The voiced (ガ) or semi-voiced (パ) kana made of a plain kana and a mark.
char16_t voicedOf(char16_t plain, bool semi)
{
    // The ハ row runs in threes, plain, voiced, semi-voiced: ハ U+30CF, バ U+30D0, パ U+30D1. Hence
    // the step of 3 and the +2 here.
    if (semi)
        return (plain >= u'ハ' && plain <= u'ホ' && (plain - u'ハ') % 3 == 0) ? char16_t(plain + 2) : 0;
    if (plain == u'ウ')
        return u'ヴ';
    // From カ to ヂ plain and voiced kana alternate, so even offsets are plain. The small ッ after ヂ
    // shifts the pattern by one, which is why ツ to ド is tested from its own start.
    if ((plain >= u'カ' && plain <= u'ヂ' && (plain - u'カ') % 2 == 0) ||
        (plain >= u'ツ' && plain <= u'ド' && (plain - u'ツ') % 2 == 0) ||
        (plain >= u'ハ' && plain <= u'ホ' && (plain - u'ハ') % 3 == 0))
        return char16_t(plain + 1);
    return 0;
}

QString toHalf(const QString &s)
{
    QString out;
    // A voiced kana becomes two units, so the result can be twice as long.
    out.reserve(s.size() * 2);
    for (const QChar qc : s) {
        const char16_t c = qc.unicode();
        if (c >= 0xFF01 && c <= 0xFF5E) {
            // Both ranges have the same order: Ａ U+FF21 becomes 0xFF21 - 0xFF01 + 0x21 = 0x41,
            // 'A'.
            out += QChar(char16_t(c - 0xFF01 + 0x21));
        } else if (c == 0x3000) {
            out += QChar(u' ');
        } else if (c == 0xFFE5) {
            out += QChar(char16_t(0x00A5));
        } else if (c == u'ヴ') {
            // ヴ U+30F4 lies beyond ポ, outside the range searched below, so it is split here.
            out += QChar(char16_t(0xFF73));
            out += QChar(kHalfVoiced);
        } else if (const char16_t h = halfKanaOf(c)) {
            out += QChar(h);
        } else {
            // A voiced kana: the plain kana and the mark.
            bool done = false;
            const bool maybeVoiced = c >= u'ガ' && c <= u'ポ';
            // Runs voicedOf backwards by trying the plain kana in turn: for ガ the scan reaches カ,
            // whose voiced form matches, and writes U+FF76 U+FF9E.
            for (char16_t plain = u'ア'; maybeVoiced && plain <= u'ン' && !done; ++plain) {
                for (const bool semi : {false, true}) {
                    if (voicedOf(plain, semi) == c) {
                        if (const char16_t h = halfKanaOf(plain)) {
                            out += QChar(h);
                            out += QChar(semi ? kHalfSemiVoiced : kHalfVoiced);
                            done = true;
                            break;
                        }
                    }
                }
            }
            if (!done)
                out += qc;
        }
    }
    return out;
}

QString toFull(const QString &s)
{
    QString out;
    out.reserve(s.size());
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s.at(i).unicode();
        if (c >= 0x21 && c <= 0x7E) {
            out += QChar(char16_t(c - 0x21 + 0xFF01));
        } else if (c == u' ') {
            out += QChar(char16_t(0x3000));
        } else if (c == 0x00A5) {
            out += QChar(char16_t(0xFFE5));
        } else if (c >= kHalfKanaFirst && c <= kHalfKanaLast) {
            const char16_t full = kHalfKanaFull[c - kHalfKanaFirst];
            if (i + 1 < n) {
                const char16_t next = s.at(i + 1).unicode();
                if (next == kHalfVoiced || next == kHalfSemiVoiced) {
                    // A mark is consumed only if it combines with the kana before it: ｶﾞ becomes
                    // ガ, while ｱﾞ becomes ア and, on the next pass, ゛.
                    if (const char16_t v = voicedOf(full, next == kHalfSemiVoiced)) {
                        out += QChar(v);
                        ++i;
                        continue;
                    }
                }
            }
            out += QChar(full);
        } else {
            out += QChar(c);
        }
    }
    return out;
}

}  // namespace

QString MapText(const QString &s, unsigned mapFlags, unsigned /*locale*/)
{
    // Compares the whole value, not single bits: both flags together make 0x00C00000, which equals
    // neither constant.
    if (mapFlags == LCMAP_HALFWIDTH)
        return toHalf(s);
    if (mapFlags == LCMAP_FULLWIDTH)
        return toFull(s);
    return s;
}

}  // namespace UnicodeStrUtils
