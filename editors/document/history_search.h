#pragma once
// The query behind the line history: the estimate lines of every estimate
// that match what the user typed into the thirteen search fields, with the
// estimate and the planned supplier of each line.
//
// What the user typed never becomes part of the SQL text. A text field gives
// three bound parameters: the text as typed, its full-width form and its
// half-width form (surrounded by "%" for a partial match, where the "%" and
// "_" the user typed, and the escape character itself, are escaped so that
// they are searched for literally). A number field only counts for an exact
// match, and only the converted number is written into the query.

#include <QString>
#include <QVariantMap>

#include <array>
#include <optional>

namespace fb {
class Connection;
}

namespace history {

enum class Match { Partial, Exact };

// The search fields in the order of the query (and of the columns below them).
struct SearchField {
    const char *edit;    // the window's field
    const char *column;  // the column searched, qualified
    const char *param;   // the parameter name (text fields; "_F" and "_H" are added)
    bool number;
};
constexpr int kFieldCount = 13;
extern const std::array<SearchField, kFieldCount> kSearchFields;

// The typed texts, in the order of kSearchFields.
using SearchTexts = std::array<QString, kFieldCount>;

struct Query {
    QString sql;
    QVariantMap params;
};

// The query for `texts`; nothing when both the item name and the
// specification are blank (no search without either). `sortField` (a field
// of the result, as a grid column names it) orders by that field, then by
// the estimate id and the line id; empty or unknown: by estimate date,
// number and line id.
//
// With `viaNameList` (the database has the list of names and the index of
// the lines' item names) a partial search of an item name first finds the
// matching names in the list of every item name used (T_RIREKI_KOMOKU, kept
// by the database on each line written) and reads only the lines of those
// names through their index, instead of testing every line; an exact search
// finds them through that index directly. The ids of the lines found are
// sorted, not the wide rows, which are joined to them afterwards. The
// conditions and the order stay those of the plain query, so do the rows.
std::optional<Query> BuildQuery(const SearchTexts &texts, Match match, const QString &sortField = QString(),
                                bool viaNameList = false);

// The qualified column a title click orders by ("M. CUST_NAME"); nothing
// for a field that is no sort column.
std::optional<QString> SortColumn(const QString &sortField);

// Whether the database has the name list and the index of the lines' item
// names (a database the upgrade could not give them to has not).
bool NameListAvailable(fb::Connection &c);

// The plain decimal form of a typed number rounded to four decimals
// ("12.5", "-3", "1200"); nothing when the text is no number.
std::optional<QString> NumberText(const QString &typed);

// `text` with the LIKE escape character, "%" and "_" escaped.
QString EscapeLike(const QString &text);
inline constexpr char16_t kLikeEscape = u'\\';

}  // namespace history
