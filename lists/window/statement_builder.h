#pragma once
// The list statement of a list window, built without widgets from what the
// window holds: the descriptor's select list and joins, the clauses of the
// conditions dialog and of the folder tree, the search word and the sort.
// Every value typed or picked is a bound parameter; only the sort column,
// checked against the select list, becomes statement text.

#include "lists/list_contracts.h"
#include "lists/window/list_descriptor.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace lists {

struct StatementInput {
    ConditionClauses conditions;  // empty: no conditions dialog or nothing ticked
    Clause folder;                // empty: the root (everything)
    QString word;                 // the search box's text (trimmed here)
    QString orderColumn;          // as stored; checked by ResolveOrderColumn
    bool descending = false;
    bool searchLines = false;     // the setting SEARCH_WORD_UCHIWAKE_FLG is "True"
};

struct ListStatement {
    QString sql;
    QVariantMap params;
    QStringList paramOrder;  // the placeholders in the order they occur
    QString error;           // not empty: nothing to run (the conditions' message)
};

ListStatement BuildListStatement(const ListDescriptor &d, const StatementInput &in);

// The rows of BuildListStatement in its order, read so that the sort only
// handles the key and the sort value: the keys are selected and sorted in a
// derived table (the key breaking ties, so every packet read of it sees one
// order), and the list's own table and joins are joined to them afterwards.
// Sorting whole rows of the list's wide records is what made a list slow.
// A descriptor whose FROM names more than one table gets BuildListStatement.
ListStatement BuildKeyedListStatement(const ListDescriptor &d, const StatementInput &in);

// "SELECT COUNT(*) " over the rows of BuildListStatement.
ListStatement BuildCountStatement(const ListDescriptor &d, const StatementInput &in);

// "SELECT " + the select list + " ".
QString SelectClause(const ListDescriptor &d);

// 1-based position of `field` in the select list; 0 when absent.
int FieldPosition(const ListDescriptor &d, const QString &field);

// The sort column that goes into ORDER BY: a number within the select list,
// or a field name of the list (turned into its number for the Number form,
// kept for the other); anything else gives the descriptor's default.
QString ResolveOrderColumn(const ListDescriptor &d, const QString &stored);

// "%" and "_" (and the escape character itself) of `word` taken literally
// in a LIKE ... ESCAPE '\' test.
QString EscapeLike(const QString &word);

// A LIKE value "%" + escaped word + "%", or NULL (matching nothing) when the
// escaped word has more characters than `width` − 2 (a surrogate pair
// counts as one), so that the bound value never exceeds the column.
QVariant LIKE_SIZE_CHK(const QString &escapedWord, int width);

// The test(s) of one searched column and their parameters added to `st`.
QString SET_WORD_PARAMS(ListStatement &st, const WordColumn &c, const QString &word);

}  // namespace lists
