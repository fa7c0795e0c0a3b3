#pragma once
// Lines as text for other programs and the small copy commands of the
// line grids of every document with a line tree (estimate, invoice),
// without any widget: the rows written to and read
// from the clipboard (one row per line ending in CR, values separated by
// TAB), the paste of such text into the lines from a line and column on,
// the copy of a cell from a line above, the clearing of selected lines and
// the appending of a line at the end of a level. The window only fetches and
// puts the clipboard text and says which cell is current.

#include "editors/document/document_core.h"
#include "editors/document/seikyu_document.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace cliprows {

// One column of the line grids as the paste sees it.
struct Column {
    QString field;
    bool readOnly = false;
};

// The values of clipboard text, row by row. TAB ends a value, CR ends a
// value and its row; a value followed by neither is dropped. LF is ignored,
// except in text without any CR (as some programs on this platform write),
// where LF ends the row instead.
struct TextRow {
    QStringList values;
    bool ended = false;  // a CR closed the row
};
QList<TextRow> ParseRows(const QString &text);

// The text of the selected lines: every selected node without a selected
// ancestor, in tree order; KOMOKU_NO, KOMOKU_NAME, SHIYO, then one value for
// every field of `rightColumns` (the right grid's columns in display order);
// a subtotal or total line gives its subtotal in the amount column.
// Empty when there is no focused line.
// The calls taking a document `D` serve TMitsumoriDocument and
// TSeikyuDocument (instantiated in clipboard_rows.cpp).
template <class D>
QString CopyRowsText(D &d, const std::vector<PVirtualNode> &selected, const QStringList &rightColumns);

// Pastes `text` from the current line of the shown page on, starting at
// `columns[startColumn]`; `columns` are the left grid's columns followed by
// the right grid's. Numbers lose their "," (what is not a number is
// cleared), a supplier code becomes the supplier's id, marks become their
// mark; read-only columns (but the tax mark), the unit prices and rates of a
// parent line and columns beyond the last are skipped. Rows beyond the last
// line of the page are written into new lines appended to it. One undo step;
// the tree is rolled up afterwards.
// Refused with SumLineText and nothing changed (no undo step) when a row
// would land on a line of a kind (subtotal, total, expense line). False also
// for a locked estimate (with the lock warning), a failed connection check,
// empty text and an error (the document then is as before).
template <class D>
bool PasteRows(D &d, const QString &text, const QList<Column> &columns, int startColumn);
extern const QString SumLineText;

// Whether the copy from a line above may write `field` of a line of this
// kind (KUBUN_FLG, KEIHI_RITSU not 0, CHILD_COUNT above 0).
bool MayCopyInto(const QString &kubun, bool expense, bool parent, const QString &field);

// The copy of `field` from the line above into the current line (edit
// state, not posted); a subtotal line right above is passed over. False when
// nothing was copied (no line above, a lookup field, a line kind that does
// not take it).
template <class D>
bool CopyFromAbove(D &d, const QString &field);

// The copy of `field` from the line `copyLine` lines above the current one
// (the Up and Down keys count it). Above the first line the first line is the
// source and `copyLine` is cut to its distance. The source's record number
// (1-based row of the page), or 0 when nothing was copied. With `copyLine`
// 0 (stepped back down) the line gets its own value as posted again.
template <class D>
int CopyFromLinesAbove(D &d, const QString &field, int &copyLine);

// Clears the data of the selected lines in tree order: a line without
// children loses everything but its place in the tree (its kind and marks
// too); a parent line only its texts, quantities, supplier and flags, its sums
// stay. Each line is rolled up. One undo step. With `ask` the question
// ClearQuestionText must be answered Yes. False when nothing was cleared.
template <class D>
bool ClearLines(D &d, const std::vector<PVirtualNode> &selected, bool ask);
extern const QString ClearQuestionText;

// The refusal of TMitsumoriDocument::AppendLine below a total line.
extern const QString TotalLineText;

// What the paste needs to know of a document kind whose lines form one flat
// list (no tree): its number columns (a "," is dropped, what is not a
// number is cleared), the mark column (any text stores the mark), the
// line's own arithmetic run on each written line before it is stored, and
// the sums run once at the end.
struct FlatKind {
    QSet<QString> numberFields;
    QString markField;
    QString mark;
    std::function<void(ds::ClientDataSet &row)> rowWritten;
    std::function<void()> sums;
};
// PasteRows over a flat list: from the current line down, in `columns` from
// `startColumn` on, rows beyond the last line into new lines of the kind's
// new-record routine. Written through a second cursor without line events;
// one undo step, all or nothing: a row that would land on a subtotal or
// total line refuses the whole paste with SumLineText.
bool PasteFlatRows(doc::TOpenDocument &d, const QString &text, const QList<Column> &columns, int startColumn,
                   const FlatKind &kind);

}  // namespace cliprows
