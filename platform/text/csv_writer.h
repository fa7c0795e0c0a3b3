#pragma once
// Comma-separated text files as the office programs read them: CR LF line
// ends, UTF-8 with a byte-order mark or CP932 without one.

#include <QList>
#include <QString>
#include <QStringList>

namespace text {

enum class CsvEncoding { Utf8Bom, Cp932 };

enum class CsvQuoting {
    AsNeeded,  // only values holding a comma, a quote, CR, LF or edge spaces
    Always,    // every value between double quotes
};

// One value: inner double quotes doubled, the whole between double quotes
// when `quoting` asks for it. Line breaks stay inside the quotes.
QString CsvField(const QString &value, CsvQuoting quoting = CsvQuoting::AsNeeded);

// A text cell of a CSV file meant for a spreadsheet: a spreadsheet takes a
// cell that starts with "=", "+", "-" or "@" (or a tab or CR before them)
// for a formula and runs it. Such a text gets one apostrophe in front, so
// that it is shown as text; so does a text that already starts with
// apostrophes followed by one of those characters, which keeps the pair
// below exact. Any other text is returned unchanged.
QString SpreadsheetText(const QString &value);
// The text SpreadsheetText() was given: one leading apostrophe goes when
// apostrophes and then one of the formula characters start the text; any
// other text is returned unchanged. The import reads exported lists back
// through it.
QString FromSpreadsheetText(const QString &value);

// The values joined by commas, without the line end.
QString CsvLine(const QStringList &fields, CsvQuoting quoting = CsvQuoting::AsNeeded);

// Writes finished lines, each followed by CR LF, the last one too. The file
// is replaced as a whole or not at all; a new file is readable by the user
// only, a replaced one keeps its mode. In CP932 a text with a character the
// code page lacks is refused, the file left as it was (check the values
// with text::Cp932Check first). On failure returns false and puts the
// reason in *error.
bool WriteCsvLines(const QString &path, const QStringList &lines, CsvEncoding encoding,
                   QString *error = nullptr);

// Writes one line per row with CsvLine().
bool WriteCsvFile(const QString &path, const QList<QStringList> &rows, CsvEncoding encoding,
                  QString *error = nullptr, CsvQuoting quoting = CsvQuoting::AsNeeded);

}  // namespace text
