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

}  // namespace UnicodeStrUtils
