#pragma once
// Conversion between Unicode text and CP932 (the Windows Japanese code page,
// "ANSI" in this program's files).
//
// CP932 is Shift_JIS with the NEC and IBM extensions; it maps 0x8160 to
// U+FF5E (full-width tilde) and also takes U+301C (wave dash) and the other
// JIS-style code points to their CP932 bytes.

#include <QByteArray>
#include <QString>

namespace text {

// The text in CP932. A character with no CP932 form (𠮷, emoji ...) is
// written as "?"; *lossless is then false, else true.
QByteArray ToCp932(const QString &s, bool *lossless = nullptr);

// CP932 bytes as text. A byte sequence that is not CP932 (a stray lead byte,
// a cut-off pair, an unassigned byte) becomes U+FFFD; *ok is then false.
QString FromCp932(const QByteArray &bytes, bool *ok = nullptr);

}  // namespace text
