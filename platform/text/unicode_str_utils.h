#pragma once
// Text functions on UTF-16 strings that count code points, not code units:
// a surrogate pair is one character.

#include <QString>

namespace UnicodeStrUtils {

struct TCharRange {
    int StartIndex = 0;  // 1-based code-unit position of the first unit
    int EndIndex = 0;    // 1-based code-unit position of the last unit
    int UnitCount = 0;
};

inline bool IsHighSurrogateUnit(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogateUnit(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Characters up to the first zero unit; a lone low surrogate counts nothing.
int CountCharsP(const char16_t *p);
int CountChars(const QString &s);

// Code-unit range of `count` characters from 1-based character `index`.
TCharRange GetCharRange(const QString &s, int index, int count);

// Deletes `count` characters from 1-based character `index`; an index outside
// the text leaves it unchanged.
void DeleteChars(QString &s, int index, int count);

// The text cut to at most `width` characters, never splitting a pair.
QString CutToChars(const QString &s, int width);

// Unicode normalisation. form: 1 = NFC, 2 = NFD, 5 = NFKC, 6 = NFKD.
// Returns false (dest unspecified) for an unknown form.
bool NormalizeText(const QString &src, QString &dest, int form);

// Width mapping flags, with the values of the system they come from.
constexpr unsigned LCMAP_HALFWIDTH = 0x00400000;
constexpr unsigned LCMAP_FULLWIDTH = 0x00800000;

// Half-width or full-width form of `s`: ASCII and the ideographic space,
// katakana (a voiced or semi-voiced kana becomes two half-width units and
// back), the Japanese punctuation and the yen sign. Characters without the
// other form stay as they are. Any other flags, or both widths at once,
// leave `s` unchanged. `locale` is accepted for the callers' sake; the
// mapping is the same for every locale.
QString MapText(const QString &s, unsigned mapFlags, unsigned locale = 0);

}  // namespace UnicodeStrUtils
