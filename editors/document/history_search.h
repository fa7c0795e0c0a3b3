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
// of the result, as a grid column names it) orders by that field and then by
// the estimate id; empty or unknown: by estimate date, number and line id.
std::optional<Query> BuildQuery(const SearchTexts &texts, Match match, const QString &sortField = QString());

// The plain decimal form of a typed number rounded to four decimals
// ("12.5", "-3", "1200"); nothing when the text is no number.
std::optional<QString> NumberText(const QString &typed);

// `text` with the LIKE escape character, "%" and "_" escaped.
QString EscapeLike(const QString &text);
inline constexpr char16_t kLikeEscape = u'\\';

}  // namespace history
