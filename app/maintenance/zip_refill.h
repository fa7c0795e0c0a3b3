#pragma once
// Refilling the postal-code dictionary T_ZIP from the national postal-code
// file (one CSV file for the whole country, in CP932).

#include "platform/text/comma_text.h"

#include <QString>
#include <QStringView>
#include <QVarLengthArray>

#include <functional>
#include <optional>

namespace fb {
class Connection;
}

namespace zip {

// The values of one line of the national file (see text::SplitCommaText).
using Values = text::CommaValues;

// Progress range of a file: the number of CR bytes (13) plus one (option 1,
// read in blocks of 2048 bytes); option 0 counts the same byte by byte,
// option 2 counts text lines plus one, option 3 the lines of the whole file
// as a list; any other option, or a file that cannot be read, gives 0.
int GetLineCount(const QString &fileName, int option);

// "1000001" -> "100-0001": the first three characters, "-", the rest.
QString FormatZipCode(QStringView digits);

// The four values T_ZIP keeps from one line of the national file: the
// seven digits of column 2 and the names of columns 6, 7 and 8. They view
// the line or the scratch text it was split with.
struct ZipFields {
    QStringView digits;
    QStringView pref;
    QStringView city;
    QStringView town;
};

// Reads one line. On a line that cannot give a row (fewer than nine values,
// a postal code that is not seven digits, a name longer than its column)
// returns the reason, else an empty text.
QString ParseZipLine(QStringView line, Values &values, QString &scratch, ZipFields &out);

// Where and why the reading of a file stopped.
struct LineError {
    int line = 0;  // from 1
    QString reason;
    // "郵便番号データの <line> 行目が読めません：<reason>"
    QString message() const;
};

enum class ReadResult { Done, Stopped, Bad };

// Reads every line of `text` (the decoded national file) and hands each row
// with its line number to `onRow`; `onRow` returning false stops the reading
// (Stopped). A line that cannot give a row ends it with Bad and *error set.
ReadResult ReadZipText(QStringView text, const std::function<bool(int line, const ZipFields &)> &onRow,
                       LineError *error);

// Decodes the national file (CP932). On bytes that are not CP932 the text is
// empty and *error names the first line that holds them.
std::optional<QString> DecodeZipFile(const QByteArray &bytes, LineError *error);

// The refusal of a file without a single row.
QString NoRowsText();

enum class RefillResult { Done, Aborted, Failed };

// Replaces every row of T_ZIP on `zip` with the records of `text` (the
// decoded national file) in one transaction (number 100): either all rows of
// the file are in the table afterwards, or the old contents remain. Columns
// 2, 6, 7 and 8 of each line give ZIPCODE, TODOUHUKEN, SIKUTYOUSON and
// TYOUIKI; a line ParseZipLine refuses is an error (naming the line), and so
// is a file without any line: T_ZIP is never emptied. `onRow` is called
// with the count of rows inserted so far, after each row; returning false
// aborts. The connection must not be in a transaction. On failure
// `*errorText` receives the cause.
RefillResult RefillZipTable(fb::Connection &zip, QStringView text, const std::function<bool(int)> &onRow,
                            QString *errorText = nullptr);

// The lines of `text` one by one: LF, CR LF or CR end a line; a last line
// end does not start another (empty) line.
class LineReader {
public:
    explicit LineReader(QStringView text) : text_(text) {}
    bool next(QStringView &line);

private:
    QStringView text_;
    qsizetype pos_ = 0;
};

}  // namespace zip
