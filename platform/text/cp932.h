#pragma once
// Conversion between Unicode text and CP932 (the Windows Japanese code page,
// "ANSI" in this program's files).
//
// CP932 is Shift_JIS with the NEC and IBM extensions; it maps 0x8160 to
// U+FF5E (full-width tilde). The converter also gives a few look-alikes the
// bytes of another character: U+301C (wave dash) those of ～, U+00A5 (yen
// sign) those of "\", U+2212, U+00A2, U+00A3, U+00AC, U+2016, U+2014 and
// U+203E alike. Read back they are that other character, so a writer counts
// them as characters CP932 cannot hold.

#include <QByteArray>
#include <QList>
#include <QString>

namespace text {

// The text in CP932. A character with no CP932 form (𠮷, emoji ...) is
// written as "?"; *lossless is then false, as it is when a look-alike took
// another character's bytes (the bytes do not give the text back); else
// true.
QByteArray ToCp932(const QString &s, bool *lossless = nullptr);

// CP932 bytes as text. A byte sequence that is not CP932 (a stray lead byte,
// a cut-off pair, an unassigned byte) becomes U+FFFD; *ok is then false.
QString FromCp932(const QByteArray &bytes, bool *ok = nullptr);

// The place in `s` of the first character with no CP932 form or one that
// its CP932 bytes do not give back (¥, 〜 ...; for a surrogate pair, its
// first unit); -1 when CP932 holds the whole text.
qsizetype FirstNonCp932(const QString &s);

// The values a file about to be written in CP932 would lose characters of,
// found before anything is written: the first few with their place, and
// the count of all. A writer asks the user (Cp932Question) instead of
// writing "?" for them.
class Cp932Check {
public:
    struct Miss {
        QString section;    // the part of the file ("表紙", "内訳"), empty for a list
        qsizetype row = 0;  // counted from 1 within the section; 0 for a part of one row
        QString column;     // the column's name
        QString character;  // the first character CP932 lacks
        QString value;      // the whole value
    };

    explicit Cp932Check(int keep = 5) : keep_(keep) {}

    // Looks at one value; false when CP932 cannot hold it.
    bool add(const QString &section, qsizetype row, const QString &column, const QString &value);
    bool add(qsizetype row, const QString &column, const QString &value) { return add({}, row, column, value); }

    bool isEmpty() const { return count_ == 0; }
    // How many values lose a character.
    qsizetype count() const { return count_; }
    // The first of them, in the order they were looked at.
    const QList<Miss> &first() const { return first_; }

private:
    int keep_;
    qsizetype count_ = 0;
    QList<Miss> first_;
};

// The question put to the user before such a file is written: the values
// found (place, character and its code point, the value), the count, and
// whether to write UTF-8 instead ("はい") or nothing ("いいえ").
QString Cp932Question(const Cp932Check &check);

}  // namespace text
