#pragma once
// The pure pieces of the pick lists' searches: the LIKE parameter of a
// search word, the search-word history of a search box, and the statement
// of the usage history of item names, specifications and remarks.
//
// Every text the user typed reaches the database as a bound parameter,
// never as part of the statement.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace masters {

// `text` with "%", "_" and the escape character "\" escaped, for a
// LIKE ... ESCAPE '\' that takes it as characters.
QString EscapeLike(const QString &text);

// "%" + text + "%" for a LIKE on a column `width` characters wide, the
// text's "%", "_" and "\" taken as characters (escaped); NULL (a null
// QVariant, matching nothing) when the text has more characters than
// width − 2, a character outside the basic plane counting once.
QVariant LikeParam(const QString &text, int width);

// The test "<column> LIKE CAST(:<param> AS VARCHAR(...)) ESCAPE '\' " for a
// LikeParam of the same `width`: the pattern is typed wide enough for a
// text of escapes at that limit.
QString LikeTest(const QString &column, const QString &param, int width);

// The items of a search box after leaving it with `text`: the text first
// (unless empty), every later equal item (exact comparison) removed, at most
// `cap` items.
QStringList WordHistory(const QStringList &items, const QString &text, int cap = 20);

// The phrase histories.
enum class PhraseKind { Komoku, Shiyo, Tekiyo };

// The text column of a kind ("KOMOKU_NAME", "SHIYO", "TEKIYO").
QString PhraseColumn(PhraseKind kind);
// The width in characters the history's parameters are measured against:
// 200 for item names and remarks, 400 for specifications.
int PhraseHistoryWidth(PhraseKind kind);

struct SearchStatement {
    QString sql;
    QVariantMap params;  // PARAM (restriction), PARAM2 (search); NULL past the width
};

// The history order: "昇順" by text, anything else by frequency.
inline const QString kOrderAsc = QStringLiteral("昇順");
inline const QString kOrderFrequency = QStringLiteral("頻度");

// The usage history of `kind` for the calling document `call` ("見積",
// "請求" or "注文"): the distinct texts of the lines with their count `SU`.
// `restriction` (the parent line's item name for item names, the line's own
// item name otherwise) and `search` are trimmed here; empty ones are left
// out. Item names count ordinary lines only, and their restriction is
// never used for orders. Nothing for another `call`.
std::optional<SearchStatement> PhraseHistoryStatement(PhraseKind kind, const QString &call,
                                                       const QString &restriction, const QString &search,
                                                       const QString &order);

}  // namespace masters
