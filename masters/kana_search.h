#pragma once
// The searches the kana-row pick lists and the master list windows share:
// the kana-row filter of a reading column and the word search over several
// columns. The kana rows are fixed texts of the program; the word is always
// a bound parameter per column.

#include "masters/phrase_history.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace masters {

// The tab captions: "全", "あ", "か", ... "わ" (index 0 to 10).
QStringList KanaTabs();

// The condition of kana tab `tab` on `column`: "(<column> LIKE 'あ%' OR ...
// <column> LIKE 'お%') ", plain sounds, then voiced, then semi-voiced; empty
// for tab 0 ("全") and for an index outside the tabs. Small kana, ゔ, katakana,
// half-width kana, letters and digits belong to no row.
QString KanaRowWhere(const QString &column, int tab);

// A searched column and its width in characters.
struct SearchColumn {
    QString field;
    int width = 0;
};

// The word condition "AND ( <c1> LIKE CAST(:W_<c1> AS VARCHAR(2 x width))
// ESCAPE '\' OR ... ) " with one parameter W_<column> per column: "%" + the
// word + "%", its "%", "_" and "\" taken as characters (escaped), NULL when
// the word has more characters than the column's width less two. Empty (no
// text, no parameters) for a word of blanks only. The word is trimmed here;
// the pattern is typed wide enough for a word of escapes at that limit.
SearchStatement WordCondition(const QList<SearchColumn> &columns, const QString &word);

// A code box: "AND  <column> LIKE CAST(:<param> AS VARCHAR(...)) ESCAPE '\' "
// with the text as a literal substring; NULL (no row) for a text longer
// than the column's `width`; empty for an empty text.
SearchStatement LiteralCodeCondition(const QString &column, const QString &text, int width, const QString &param);

// The materials' search boxes: "AND  ( <column> LIKE <p>_0 OR ... ) " with
// the text as typed, in full-width and in half-width characters, each a
// literal substring ("%", "_" and "\" taken as characters) bound as
// <param>_0 .. <param>_2; empty for an empty text. The pattern is typed
// wide enough for a whole box of escaped characters.
SearchStatement WidthFormsCondition(const QString &column, const QString &text, const QString &param);

}  // namespace masters
