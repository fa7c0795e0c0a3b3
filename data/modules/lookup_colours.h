#pragma once
// The text colours of status values and summary categories, wherever one is
// shown: the FONT_COLOR of the lookup row with the same text.
//
// Each lookup dataset keeps a small text → colour map beside it, built on
// the first question after the dataset was (re)read or changed, so that a
// painted cell never walks the rows.

#include <QColor>
#include <QString>
#include <QVariant>

#include <optional>

class TDM_db_lookup;

namespace ds {
class ClientDataSet;
}

// A stored FONT_COLOR ($00BBGGRR): NULL is black (0); a value that cannot
// be read as a whole number gives `unreadable`.
QColor StoredFontColor(const QVariant &stored, const QColor &unreadable);

// The colour of a document's status text (CDS_T_JYOKYO_FLG): the window
// text colour for a text without a row or a row without a colour.
QColor StatusColour(const QString &text, TDM_db_lookup *lookup);
QColor StatusColour(const QString &text);  // through DM_db_lookup

// The colour of a summary category (CDS_T_SYUKEI_NAME): a row without a
// colour is black; the window text colour for a name without a row.
QColor SyukeiColour(const QString &name, TDM_db_lookup *lookup);
QColor SyukeiColour(const QString &name);  // through DM_db_lookup

// The stored FONT_COLOR of `text` in `table` (keyed by `keyField`): nothing
// when no row holds the text; a null QVariant for a row without a colour.
std::optional<QVariant> LookupFontColor(ds::ClientDataSet *table, const QString &keyField, const QString &text);
