#pragma once
// Handing a list to the user: its dataset as a CSV file the user names, or
// what its grid shows as a workbook opened in the office program. Called by
// the list windows' "CSV出力" and "Excel出力" actions.

#include <QString>
#include <QStringList>

class QDateTime;
class QWidget;

namespace ds {
class ClientDataSet;
}
namespace grid {
class TMultiTitleJvDBGrid;
}

namespace ListExport {

// Asks the encoding (TF_encode) and the file (proposed "<F_Name>.csv" in
// the documents folder), then writes the fields of `DataSet` marked with
// Tag 1, a header line and one line per row. The file is replaced as a
// whole or not at all. Does nothing when the dataset is not open; the
// outcome is reported by message boxes. `Order` (field names) puts the
// exported fields it names first, in its order; the others follow in field
// order.
void CSV_EXPORT3(QWidget *owner, const QString &F_Name, ds::ClientDataSet *DataSet,
                 const QStringList &Order = {});

// The lines CSV_EXPORT3 writes (without line ends), walking `DataSet` from
// its first row to its last. A text that a spreadsheet would take for a
// formula is written with an apostrophe in front (text::SpreadsheetText);
// the CSV import takes it off again.
QStringList CsvLines(ds::ClientDataSet &DataSet, const QStringList &Order = {});

// Writes what `DBGrid` shows into a new workbook in the private work folder
// (A1 TITLE, A2 JOKEN, the column titles in row 3, one row per record
// below) and opens it with the desktop's program. The row whose `COL` value
// was current is current again afterwards. Returns the workbook's path, or
// an empty text when none was written.
QString EXCEL_EXPORT(QWidget *owner, grid::TMultiTitleJvDBGrid *DBGrid, const QString &TITLE,
                     const QString &JOKEN, const QString &COL);

// The workbook's file name: TITLE without 【】 and characters a file name
// cannot hold, and the time `at` down to the millisecond.
QString WorkbookFileName(const QString &TITLE, const QDateTime &at);

}  // namespace ListExport
