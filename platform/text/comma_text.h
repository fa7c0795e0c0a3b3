#pragma once
// Reading comma text: the values of one line, the physical lines of a text
// file and the decoding of a file that may be UTF-8 or CP932.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QVarLengthArray>

namespace text {

// Splits one line as comma text: values are separated by commas; a value in
// double quotes may hold commas and blanks (a doubled quote stands for one);
// outside quotes a blank or control character also ends a value, and blanks
// around separators are skipped. A trailing comma gives a last empty value.
// The values view `line`, or `scratch` for a quoted value with doubled
// quotes; both must outlive them.
using CommaValues = QVarLengthArray<QStringView, 16>;
void SplitCommaText(QStringView line, CommaValues &out, QString &scratch);
// The same, as copies.
QStringList SplitCommaText(QStringView line);

// The physical lines of a text: a line ends at CR LF, CR or LF; a line end
// at the very end opens no further line.
QStringList SplitLines(QStringView text);

enum class FoundEncoding { Utf8, Cp932 };

// A text file's bytes as text: UTF-8 (a byte-order mark is skipped) when the
// bytes are valid UTF-8, else CP932. *ok is false when neither decodes
// cleanly (the text then holds U+FFFD where bytes were not CP932).
QString DecodeUtf8OrCp932(const QByteArray &bytes, FoundEncoding *found = nullptr, bool *ok = nullptr);

}  // namespace text
