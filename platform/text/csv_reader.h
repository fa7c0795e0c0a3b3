#pragma once
// Reading comma-separated files as a table, the reading twin of csv_writer:
// records split on commas with double-quote enclosure, the first record the
// column names, every later one a row read through a column description
// built in memory (position, name, type and width of each column).

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace text {

// An enclosure that ran over a line break and did not end where a field
// ends: its closing quote was followed by more text (it most likely closed
// on the opening quote of a later field), or it never closed. Either way
// the records after its start were swallowed into one field.
struct CsvBrokenField {
    int record = -1;     // the record it starts in, from 0 (empty lines not counted)
    int field = -1;      // the field's position in that record, from 0
    bool toEnd = false;  // it ran to the end of the text
};

// Splits decoded CSV text into records. Fields are separated by commas; a
// field that begins with a double quote is enclosed: it may hold commas and
// line breaks (CR LF, CR, LF), a doubled quote inside stands for one, and
// text after its closing quote up to the next comma is appended as it
// stands; an enclosure left open runs to the end of the text. Outside an
// enclosure a quote is an ordinary character and blanks stay part of the
// field. A record ends at a line break outside an enclosure. Empty lines
// give no record, wherever they stand. The first enclosure that crossed a
// line break and then broke off (CsvBrokenField) is reported in *broken.
// *numbers gets each record's position among the text's records counting
// the empty lines as records too, from 0, the way a spreadsheet numbers
// its rows.
QList<QStringList> SplitCsvRecords(QStringView text, CsvBrokenField *broken = nullptr, QList<int> *numbers = nullptr);

// Whether a record holds nothing: every field empty or blanks alone (white
// space of any width, control characters). ",,," and "\"\",\"\"" are blank.
bool IsBlankRecord(const QStringList &fields);

// One column of the description, in file order.
struct CsvColumn {
    enum class Type {
        Char,      // text cut to `width` characters
        LongChar,  // the same, for widths above 255
        Double,    // a number: the text without surrounding blanks; its
                   // conversion is the reader's caller's, so that an amount
                   // never passes through a binary floating-point value
        Guess,     // no type declared: the text as it stands
    };
    QString name;
    Type type = Type::Char;
    int width = 255;
};

// A CSV text read as a table: the first record holds the column names and
// is no row; field k of every row is read through column k of the
// description. A blank record after the header (IsBlankRecord) is skipped
// like an empty line. A row shorter than the description gives empty
// values, the fields of a longer row beyond the description are ignored,
// and widths count characters (a surrogate pair is one).
class CsvTable {
public:
    CsvTable(QStringView text, QList<CsvColumn> columns);

    bool HasHeader() const { return hasHeader_; }
    const QStringList &Header() const { return header_; }
    const QList<CsvColumn> &Columns() const { return columns_; }
    // The first broken enclosure of the file, its record counted from 0
    // for the header line; nullopt when every enclosure ended well.
    const std::optional<CsvBrokenField> &Broken() const { return broken_; }
    // The number by which the user finds row `row` (-1: the header) in the
    // file: its position after the header, from 1, empty lines counted as
    // a spreadsheet counts them (so row 0 after an empty line is 2).
    int RowNumber(int row) const;
    // The number of rows the table yields.
    int RecordCount() const { return static_cast<int>(rows_.size()); }
    // The value of column `column` (0-based) in row `row` (0-based, the
    // first record after the header); empty for a missing field or column.
    QString Value(int row, int column) const;
    // The field as the file holds it, whatever the column's width.
    QString RawValue(int row, int column) const;

private:
    QList<CsvColumn> columns_;
    QStringList header_;
    QList<QStringList> rows_;
    QList<int> numbers_;  // each record's position, the header's included
    bool hasHeader_ = false;
    std::optional<CsvBrokenField> broken_;
};

}  // namespace text
