#pragma once
// The CSV import without a window: the mapping of the file's header fields
// to catalogue columns, the column description the reader is given, and the
// import of every record into one target table, all or nothing.
//
// It runs in two phases. First every record is read, converted, looked up
// and checked, and nothing is written; the first fault names its row and
// column. Values longer than their column are cut to it: before anything
// is written the cut values are listed and the user goes on or stops, and
// a code that the cut would make equal to another code of the file or to
// a stored code is a fault of its record. Then one transaction (number
// 112) draws the ids and inserts the rows through one prepared statement;
// a refusal by the database rolls it all back. Stopping at any point
// leaves the table as it was.

#include "app/import/import_targets.h"
#include "platform/text/cut_report.h"
#include "platform/prompt/message_box.h"
#include "platform/text/csv_reader.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace fb {
class Connection;
}
namespace ds {
class ClientDataSet;
}

namespace csvimport {

// One header field of the file and the catalogue column it is mapped to
// (a row of CDS_IMPORT_COLUMN).
struct MappingRow {
    int position = 0;  // TMP_ID: the field's position, from 0
    QString csvStr;    // the header text
    bool mapped = false;
    int colId = 0;
    QString colName;
    QString colCaption;
    QString colKubun;  // "文字列", "数値", "日付"
    int importLength = 0;
};

// The rows of the mapping list in order (its cursor is left where it was).
QList<MappingRow> ReadMapping(ds::ClientDataSet &mapping);

// The catalogue rows of a target (CDS_COLUMN_LIST opened for it), as
// mapped rows, in the list's order.
QList<MappingRow> ReadCatalogue(ds::ClientDataSet &columnList);
// The first catalogue row whose caption equals `header` exactly (same
// characters, case and blanks); -1 when none does.
int FindCaption(const QList<MappingRow> &catalogue, const QString &header);
// The mapping of a header read from a file: one unmapped row per field,
// then each field mapped by caption.
QList<MappingRow> MapHeader(const QStringList &header, const QList<MappingRow> &catalogue);

// The reader's column of a mapping row: unmapped text of 255 characters;
// the looked-up names (B_KUBUN_ID, K_KUBUN_ID: 200; HATTYUSAKI_ID,
// SYAIN_ID: 100) whatever their catalogue length; other texts of their
// CSV_IMPORT_LENGTH (LongChar above 255); numbers as Double; dates as text
// of 100; any other kind undeclared. An empty header is named
// "kestrel6_col_<position from 1>".
text::CsvColumn DescribeColumn(const MappingRow &row);
QList<text::CsvColumn> Describe(const QList<MappingRow> &rows);

// What the caller tells the import (the import window's properties).
struct Request {
    QString CALL;
    QString INS_B_KUBUN_ID;   // materials: the category when none is mapped
    QString INS_P_B_LINK_ID;  // categories: their parent's link
    int INS_NODE_LEVEL = 0;   // categories: their level
    QString INS_K_FOLDER_ID;  // projects: the folder when none is mapped
    // The longest the store waits for a row another workstation holds, in
    // seconds (0 waits until the holder ends); then nothing is stored.
    int lockTimeoutSeconds = 5;
};

enum class Outcome {
    Committed,
    Ready,            // every record checked, nothing written yet (Prepare)
    NoTarget,         // CALL names no target: nothing happens
    NoMapping,        // no header is mapped
    RequiredMissing,  // the target's code (or name) column is not mapped
    NoRecords,        // the file holds no record after its header
    RecordFault,      // a value of a record cannot be taken
    Refused,          // the database refused a record
    Aborted,          // "中止"
    CutsDeclined,     // the user stopped at the list of cut values
    Failed,           // the connection or the transaction failed
};

struct Result {
    Outcome outcome = Outcome::Failed;
    int row = 0;         // the record (from 1) of a fault or refusal
    int records = 0;     // records read (and stored when committed)
    QString message;     // what the user is told; empty for none
    QString engineText;  // the database's own text of a refusal or failure
    doc::CutReport cuts;  // the values cut to their column (Prepare on)
};

// The decoded text of a file and whether it was UTF-8; nullopt with
// *error set when the file cannot be read or is neither clean UTF-8 nor
// clean CP932. With `utf8` given the file is read in that encoding (the one
// found when it was chosen), so that a file is judged once.
struct SourceText {
    QString text;
    bool utf8 = false;
};
std::optional<SourceText> ReadSource(const QString &path, QString *error, std::optional<bool> utf8 = std::nullopt);

// "<n>行　<caption>のデータを読込めません。\r\n\r\nデータ：　<raw>"
QString RecordMessage(int row, const QString &caption, const QString &raw);
// "<n>行の読込みに失敗しました。"
QString RefusedMessage(int row);
// The question before cut values are stored: how many, the first few with
// their row, column and the text each keeps, "このまま読込みますか？".
QString CutQuestionText(const doc::CutReport &cuts);

// Asked before the cut values of a file are stored; true goes on. Without
// one the question goes through the message-box facade (Yes/No, No the
// default: nothing is stored unless the user says so).
using CutQuestion = std::function<bool(const doc::CutReport &)>;

// Called after each record of either phase with the units done and the
// units in all (two per record); false stops the import.
using Progress = std::function<bool(int done, int total)>;

class Importer {
public:
    Importer(Request request, QList<MappingRow> mapping);

    const Target *target() const { return target_; }
    // The mapping checks; nullopt when the import may start.
    std::optional<Result> CheckMapping() const;
    // Phase one over the decoded file (header included): reads, converts,
    // looks up and checks every record, and notes the cut values (in the
    // result). Writes nothing; `db` is read for the stored codes.
    // `counted` hears the record count once the file is read.
    Result Prepare(fb::Connection &db, QStringView fileText, const Progress &progress = {},
                   const std::function<void(int)> &counted = {});
    int RecordCount() const { return static_cast<int>(rows_.size()); }
    // Phase two: draws the ids and inserts every prepared record in one
    // transaction on `db` (which must not be in one).
    Result Store(fb::Connection &db, const Progress &progress = {});

    // Both phases, with the question about cut values between them.
    Result Run(fb::Connection &db, QStringView fileText, const Progress &progress = {},
               const std::function<void(int)> &counted = {}, const CutQuestion &askCuts = {});

private:
    struct Slot {
        enum class Source { Id, IdCopy, Parent, Level, CallerDefault, Null, File } source = Source::Null;
        int column = -1;  // File: the mapping row / reader column
        const MappingRow *row = nullptr;
    };
    std::optional<Result> convert(const text::CsvTable &table, int record, std::vector<QVariant> &values);
    // The index of the target's parameter `name` (0 when it has none).
    size_t paramIndex(const char *name) const;
    // A material whose prices give a profit rate beyond the range of
    // amounts is refused: its record could not be shown again.
    std::optional<Result> checkProfitRate(const text::CsvTable &table, int record,
                                          const std::vector<QVariant> &values) const;
    std::optional<Result> checkRowsPerPage(const text::CsvTable &table, int record,
                                           const std::vector<QVariant> &values) const;
    std::optional<Result> checkCutCodes(fb::Connection &db) const;
    int codeSlot() const;

    // A code the cut changed: its record and the code as the file has it.
    struct CutCode {
        int record = 0;
        QString whole;
    };

    Request request_;
    QList<MappingRow> mapping_;
    const Target *target_ = nullptr;
    std::vector<Slot> slots_;
    std::vector<std::vector<QVariant>> rows_;
    std::vector<int> rowNumbers_;    // each record's row as the user finds it
    std::vector<QString> wholeCodes_;  // each record's code as the file has it
    std::vector<CutCode> cutCodes_;
    doc::CutReport cuts_;
    QHash<QString, QHash<QString, QString>> lookupMaps_;  // lookup parameter → name → id
};

// The ten-digit ids of `count` calls of the id procedure, drawn in one
// round trip inside the caller's transaction.
QStringList DrawIds(fb::Connection &db, const QString &procedure, int count);

}  // namespace csvimport
