#pragma once
// What one document list window is made of, as data: the list dataset and
// its key, the fixed select list (a field's position in it is the number
// ORDER BY takes), the joins, the searched columns, the folder tree and the
// conditions dialog on or off, the tax switch, the totals panel, the
// painting rules and the shipped grid columns. The five list windows
// configure TListWindow with one of these; none copies the window.

#include "app/grid/multi_title_grid.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <optional>

namespace ds {
class ClientDataSet;
}

namespace lists {

class TListWindow;

// One column of the select list: the dataset field and its expression.
struct SelectItem {
    QString field;
    QString expression;
};

// A column the search word is looked for in.
struct WordColumn {
    QString column;     // as written in the statement ("M.CUST_NAME")
    QString paramBase;  // W_<paramBase>, W_<paramBase>_F, W_<paramBase>_H
    int width = 0;      // characters; the size check keeps a bound value within it
    bool threeForms = true;   // as typed, full-width and half-width; false: as typed only
    bool sizeChecked = true;  // false: bound whatever its length (columns of the lines)
};

// The search word also looked for in the lines: "OR <outerKey> IN (<subSelect>
// <tests of the columns>) ".
struct LineWordSearch {
    QString outerKey;   // " M. M_ID"
    QString subSelect;  // "SELECT M_ID FROM T_MITSUMORI_SUB WHERE "
    QList<WordColumn> columns;
};

// How a stored ORDER_COLUMN is read.
enum class OrderColumnForm {
    Number,             // a 1-based number of the select list (a field name is turned into its number)
    FieldNameOrNumber,  // a field name of the list or a number, both kept as they are
};

// One captioned edit of the totals panel.
struct TotalItem {
    QString caption;    // "見積金額"
    QString aggregate;  // "SUM_M_KEI"; with the tax switch "_KOMI" is appended in tax-included mode
    bool narrow = false;
    int width = 0;  // pixels; 0: 60 when narrow, else 100
};

struct ListDescriptor {
    QString formName;    // "TF_mitsumori": the opener's name
    QString regName;     // "F_mitsumori": registry key and layout file
    QString caption;     // "見積書"
    QString title;       // "【見積書】"
    std::function<ds::ClientDataSet *()> dataSet;
    QString keyField;    // "M_ID"

    // ---- Statement ----
    QList<SelectItem> select;  // in the dataset's field order
    QString from;              // "FROM  T_MITSUMORI M "
    QString joins;             // the joins after the line-condition join
    // Each of `joins` is a LEFT OUTER JOIN on a key of its table (at most one
    // row): the key and count statements leave out those nothing refers to.
    bool joinsToOne = false;
    QString where;             // "WHERE  M. M_ID IS NOT NULL "
    QList<WordColumn> wordColumns;
    std::optional<LineWordSearch> lineWordSearch;  // used while the setting SEARCH_WORD_UCHIWAKE_FLG is "True"
    QString defaultOrderColumn;                    // "9"
    OrderColumnForm orderForm = OrderColumnForm::Number;
    QHash<QString, QString> sortFieldOf;           // title click: field → the field sorted by
    // Fields of the base table an index orders together with the key, in
    // both directions ("M_NO": an index on (M_NO, M_ID) ascending and one
    // descending): sorted by one of them, the list walks the index.
    QStringList indexedOrders;

    // ---- Window ----
    bool hasFolderTree = false;
    QString folderIdValue;            // "M_FOLDER_ID": the registry value of the focused folder
    bool hasConditions = false;
    QString wordHint;
    QString gridHint;
    // Display labels; fields listed here are exported (Tag 1), others not.
    QList<std::pair<QString, QString>> labels;
    QStringList exportedFields;
    QList<grid::GridColumn> columns;  // the shipped layout
    QStringList rowActions;           // enabled exactly when the list has rows
    bool groupedCount = false;        // "1,234 件" instead of "1234 件"
    // A press on selected rows starts a drag of their ids (to a folder
    // tree); false: a press only selects.
    bool dragRows = true;

    // ---- Tax switch and totals ----
    bool taxSwitch = false;
    QStringList taxIncludedColumns;   // a visible one of these: tax-included mode
    QList<TotalItem> totals;
    QStringList rateTotals;           // "SUM_Y_RIEKI_RITSU", ...: coloured by the target rate
    // Shown with ",0", and so are their sums "SUM_<field>"; the rate columns
    // and totals take the setting RIEKI_RITSU_FORMAT.
    QStringList amountFields;
    // The dataset names the sum of a field "<field>_SUM" instead of "SUM_<field>".
    bool sumSuffixed = false;
    QString SumOf(const QString &field) const
    {
        return sumSuffixed ? field + QStringLiteral("_SUM") : QStringLiteral("SUM_") + field;
    }
    // Not empty: the totals panel keeps its (first) caption and edit under
    // this column, moved with the column, its width and the window's
    // (A_TOTAL_POSITION); empty: the totals stand at the right.
    QString totalsUnderField;

    // ---- Painting ----
    QStringList rateColumns;          // coloured by the target rate
    QString placeholderField;         // "KOJI_NAME"
    QString placeholderText;          // "他のクライアントが編集中..."
    QString statusField;              // "JYOKYO_FLG": coloured by the status table
    QStringList redColumns;           // always drawn in red ("UCHIKIN_FLG": the 内金 mark)
    QString lockField;                // "LOCK_FLG": a lock image
    QString folderNameField;          // "M_FOLDER_NAME": the folder's icon before the name
    QString folderImgField;           // "IMG"
    QString contractField;            // "KEIYAKU_FLG": a tick for "契約"

    // The window's global instance (F_seikyu, ...), cleared when the window
    // is destroyed, whoever owns it; none when null.
    TListWindow **instance = nullptr;
};

// The estimate list: TF_mitsumori over CDS_Q_MITSUMORI.
const ListDescriptor &EstimateListDescriptor();


// ---- Writing a descriptor ----

// One selected column: its field, its expression, its label (nullptr: not
// shown) and whether the CSV output writes it (only labelled ones are).
struct SelectSpec {
    const char *field;
    const char *expression;
    const char *label;
    bool exported = true;
};
inline void AddSelect(ListDescriptor &d, std::initializer_list<SelectSpec> items)
{
    for (const SelectSpec &i : items) {
        d.select.append({QString::fromLatin1(i.field), QString::fromUtf8(i.expression)});
        if (i.label)
            d.labels.append({QString::fromLatin1(i.field), QString::fromUtf8(i.label)});
        if (i.label && i.exported)
            d.exportedFields << QString::fromLatin1(i.field);
    }
}

// Searched columns: the column as written in the statement, its parameter
// name and width. With `threeForms` every column but the honorific is
// searched in its three forms.
struct WordSpec {
    const char *column;
    const char *param;
    int width;
};
inline void AddWordColumns(ListDescriptor &d, std::initializer_list<WordSpec> words, bool threeForms)
{
    for (const WordSpec &w : words) {
        WordColumn c{QString::fromLatin1(w.column), QString::fromLatin1(w.param), w.width};
        if (threeForms)
            c.threeForms = c.paramBase != QStringLiteral("KEISYO");
        d.wordColumns << c;
    }
}

// The search of a document's lines (name, specification, remark, memo)
// by the document's key: `outerKey` IN (`subSelect` ...).
inline LineWordSearch DocumentLineSearch(const QString &outerKey, const QString &subSelect)
{
    LineWordSearch lines;
    lines.outerKey = outerKey;
    lines.subSelect = subSelect;
    for (const char *c : {"KOMOKU_NAME", "SHIYO", "TEKIYO", "MEMO"}) {
        WordColumn w{QString::fromLatin1(c), QString::fromLatin1(c), 0};
        w.sizeChecked = false;
        lines.columns << w;
    }
    return lines;
}

// A grid column of the list, shown or hidden until the user shows it.
inline grid::GridColumn ShownColumn(const char *field, int width, Qt::Alignment a = {})
{
    return grid::Column(field, QString(), width, a);
}
inline grid::GridColumn HiddenColumn(const char *field, int width, Qt::Alignment a = {})
{
    grid::GridColumn c = grid::Column(field, QString(), width, a);
    c.visible = false;
    return c;
}

}  // namespace lists
