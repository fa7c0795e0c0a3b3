#pragma once
// The document text file: one estimate, invoice or order as text, for the
// editors' export and import, the estimate editor's opening snapshot and the
// print copies.
//
//   【表紙】                      (orders: 【注文書・表紙】)
//   "NAME","NAME",...             cover column names
//   "value","value",...           cover values
//   【内訳】
//   "NAME","NAME",...             line column names
//   "value","value",...           one line per document line
//
// Every item is quoted, inner quotes doubled, lines end in CR LF; UTF-8 with
// a byte-order mark or CP932 ("ANSI"). Master ids travel as their codes
// (SYAIN_CD, KOJI_CD, FORMAT_CD, H_FORMAT_CD, U_FORMAT_CD, HATTYUSAKI_CD).
// The reader takes files of the other document kind too (an invoice file
// into an estimate and back) and files of older versions.
//
// Nothing here shows a window: failures come back as the message text the
// caller shows.

#include "platform/text/cut_report.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class TDM_db_m;
namespace text {
class Cp932Check;
}
namespace ds {
class ClientDataSet;
}

namespace doctext {

enum class Variant { Estimate, Invoice, Order };

// The three datasets of one open document. `cover` is the estimate's budget
// cover; null for the other kinds.
struct Sets {
    ds::ClientDataSet *header = nullptr;
    ds::ClientDataSet *cover = nullptr;
    ds::ClientDataSet *lines = nullptr;
};
Sets SetsOf(TDM_db_m &m, Variant v);

// A number as the file writes it: up to 15 significant digits, a point, no
// grouping ("1500", "0.5", "12.345"); scientific below 0.00001 in magnitude
// or beyond 15 digits before the point ("1E-6", "1.5E20").
QString NumberText(double v);

// Master ids and their user-visible codes, looked up in the database and
// remembered for the run. A code that cannot be found, or a lookup that
// fails, gives an empty text.
class Codes {
public:
    explicit Codes(TDM_db_m &m) : m_(m) {}
    QString SyainCd(const QString &id);
    QString SyainId(const QString &cd);
    QString KojiCd(const QString &id);
    QString KojiId(const QString &cd);
    QString FormatCd(const QString &id);
    // The id of the format with that code of the kind `kubun` ("見積書",
    // "請求書", "注文書", "注文請書"); empty when there is none of that kind.
    QString FormatId(const QString &cd, const QString &kubun);
    // The id of the format with that code, of any kind.
    QString FormatIdOfAnyKind(const QString &cd);
    QString HattyusakiCd(const QString &id);
    // nullopt when the lookup failed (the caller leaves the value as it is).
    std::optional<QString> HattyusakiId(const QString &cd);

private:
    std::optional<QString> query(const QString &cacheKey, const QString &sql, const QStringList &values);
    TDM_db_m &m_;
    QHash<QString, QString> cache_;
};

// ---- Writing ----

// The file's lines (without line ends) for the open document: the cover row
// of `sets` and every line of the lines dataset in its order, whatever
// filter the editor shows (the editor's cursor and filter are not touched).
// False with *error ("表紙データの書込みに失敗しました。" or
// "内訳データの書込みに失敗しました。") when a value cannot be read.
bool BuildText(Variant v, const Sets &sets, Codes &codes, QStringList &out, QString *error);

// The values of the lines BuildText made that CP932 cannot hold, placed by
// part ("表紙", "内訳" with the line's number) and column name.
text::Cp932Check Cp932Misses(const QStringList &lines);

// Writes the file: UTF-8 with a byte-order mark when `encoding` is "UTF8",
// CP932 otherwise. The file is replaced as a whole or not at all. When CP932
// lacks a character of some value, `utf8Instead` is asked first: true
// writes UTF-8, false nothing (false with an empty *error); without it
// nothing is written and *error is Cp932RefusedText. No "?" is ever written
// for a character.
bool WriteFile(Variant v, const Sets &sets, Codes &codes, const QString &path, const QString &encoding,
               QString *error, const std::function<bool(const text::Cp932Check &)> &utf8Instead = {});

// ---- Reading ----

// A file taken apart: the cover names and values, the line names and the
// records, each with the number of the last physical line it took (the
// first line of the file being 1).
struct ParsedFile {
    QStringList coverNames;
    QStringList coverValues;
    QStringList lineNames;
    struct Record {
        int lineNo = 0;
        QStringList values;
    };
    std::vector<Record> records;
};

// Decodes (UTF-8, else CP932) and splits the file. A record broken over
// several physical lines is joined again (without the break). False with
// *error when the first line is not the variant's cover marker, a column
// name holds a NUL character (BadNameText) or the file ends inside a record.
bool Parse(const QByteArray &bytes, Variant v, ParsedFile &out, QString *error);

// Replaces the open document's cover values and all its lines by the file's.
// The whole file is read, translated and checked first; only then does the
// document change, at once: a bad file changes nothing and *error says what
// is wrong. Cover values empty in the file leave the document's values; the
// document's own id, folder, creation and update times and lock mark stay.
// New lines get new ids; estimate and invoice lines also new link ids with
// the same tree shape. The document rules are kept from recomputing
// meanwhile (the data module's ON_CALC_FLG); the caller rebuilds its tree
// and totals.
// Text values longer than their field are cut to it; `cuts` (when given)
// receives where the first cut value stood (the file's line, the column
// name) and how many were cut.
bool ReadFile(Variant v, TDM_db_m &m, Codes &codes, const QString &path, QString *error,
              doc::CutReport *cuts = nullptr);

// A copy of a document for a print run, written by `write` (path, error)
// in UTF-8 under a name of its own, "<stem>_XXXXXX.txt" in `folder`: two
// editors printing at once never share a copy. Its path; empty with
// `*error` set when it could not be written (nothing is left behind).
QString WritePrintCopy(const QString &folder, const QString &stem,
                       const std::function<bool(const QString &path, const QString &encoding, QString *error)> &write,
                       QString *error);

// Messages.
QString ReadBusyText(const QString &path);   // "<file>は他のアプリケーションで使用されているので読み込めません。"
QString WriteBusyText(const QString &path);  // "<file>は他のアプリケーションで使用されているので書き込めません。"
QString BadValueText(int lineNo, const QString &name);  // "<n>行　<name>　のデータを読込めません。"
QString BadNameText(int lineNo, int column);            // "<n>行　<column>列目　の列名を読込めません。"
extern const QString NotReadableText;        // "選択したファイルは読み込むことができません。"
extern const QString NotOrderText;           // "選択したファイルは注文書データではありません。"
extern const QString CoverWriteErrorText;    // "表紙データの書込みに失敗しました。"
extern const QString LinesWriteErrorText;    // "内訳データの書込みに失敗しました。"
extern const QString Cp932RefusedText;       // an ANSI file refused for a character CP932 lacks

}  // namespace doctext
