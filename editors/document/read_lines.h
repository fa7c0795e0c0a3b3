#pragma once
// Reading lines from another document (an estimate or an invoice), without
// any widget: choosing the source document by its number, the lock rules of
// the lock settings, loading its lines into the data module's read dataset,
// its line tree with a three-state check box on every line, the cell texts
// of that tree, and the topmost checked branches that are read. What differs
// between an estimate and an invoice as the source is described by a
// ReadSource, so the dialogs and the tree share one code.

#include "data/modules/pick_lists.h"
#include "platform/tree/node_store.h"

#include <QString>
#include <Qt>

#include <optional>
#include <vector>

class TDM_db_m;
class TDM_db_lookup;
namespace ds {
class ClientDataSet;
}
namespace fb {
class Connection;
}

namespace readlines {

// How a column of the read tree shows its value; a zero number shows empty.
enum class NumberFormat {
    Text,
    Quantity,  // ",0.####"
    Price,     // ",0.##"
    Amount,    // ",#"
};

struct ReadColumn {
    const char *header;    // as drawn; "\r\n" where it breaks
    const char *field;     // the source line's column
    const char *sumField;  // shown instead on a subtotal or total line (null: none)
    NumberFormat format;
    bool fixedPitch;       // drawn in the fixed-pitch font
};

struct ReadSource {
    const char *formName;         // settings key and column-width file of the dialog
    const char *caption;
    const char *noLabel;          // "見積No"
    const char *noEditName;       // the number field's object name
    const char *noHint;
    const char *headerTable;      // the source documents' table
    const char *idField;          // the document's key
    const char *noField;          // the document's number
    const char *subIdField;       // the line's key
    const char *linkField;        // the line's link id
    const char *parentLinkField;  // the parent's link id
    ds::ClientDataSet *TDM_db_m::*lines;  // the read dataset of the data module
    const char *lineIdParam;      // its parameter, the document's id
    QString lockedText;           // "この見積書はロックされています。"
    QString chooseText;           // "読み込む見積書を選択してください。"
    PickKind pick;
    const char *pickNoField;      // the pick list row's number
    std::vector<ReadColumn> columns;
};

extern const ReadSource EstimateSource;
extern const ReadSource InvoiceSource;
extern const QString NoLineText;  // "読み込む行を選択してください。"

// One line of the source as its node carries it; the values themselves are
// read from the source row ROW (1-based) of the read dataset, which stays
// open and unchanged while the tree lives.
struct TReadData {
    QString R_SUB_ID;
    QString R_LINK_ID;
    QString R_P_LINK_ID;
    QString R_KUBUN_FLG;
    QString R_HIDE_CHILD_FLG;
    int ROW = 0;
    Qt::CheckState CHECK = Qt::Unchecked;
};

// The source's line tree. Nodes are keyed by their link id (the first node
// of a link keeps it). Checking a line checks every line below it; a parent
// is checked when all its children are, unchecked when none is and mixed
// otherwise.
class ReadTree : public tree::Tree<TReadData> {
public:
    Qt::CheckState CheckState(tree::NodeId n) const { return Data(n).CHECK; }
    void SetChecked(tree::NodeId n, bool on);
    // "すべて選択" / "すべて非選択".
    void SetAllChecked(bool on);
    // A line is checked (a mixed parent does not count).
    bool AnyChecked() const;
    // Every checked line none of whose ancestors is checked, in tree order:
    // the branches that are read, each with everything below it.
    std::vector<tree::NodeId> TopmostChecked() const;
};

// The document chosen by a typed number.
struct Chosen {
    QString id;
    QString kojiName;
    bool locked = false;
};
// The one document whose number is `number` (passed as a value, so any
// character may be typed); nothing when none or several have it.
std::optional<Chosen> ChooseByNumber(fb::Connection &c, const ReadSource &s, const QString &number);

// The lock settings refuse a step on a locked document: the lock feature is
// on (USE_FLG 1), the document is locked and the setting `flag` (LOAD_FLG,
// UCHIWAKE_READ_FLG) is 1.
bool LockRefuses(const TDM_db_lookup &lookup, bool locked, const char *flag);

// Reads the lines of document `id` into the source's read dataset (closed
// and opened again).
void OpenLines(TDM_db_m &m, const ReadSource &s, const QString &id);

// Builds the tree from the read dataset in its order (by level): a line of
// level 0 is a top node, any other the last child of the first node whose
// link id is its parent link; a line whose parent is not in the tree is left
// out. Every node unchecked, collapsed.
void BuildTree(ReadTree &t, ds::ClientDataSet &lines, const ReadSource &s);

// The text of `column` for a node: the item column joins KOMOKU_NO and
// KOMOKU_NAME with a blank; numbers in their format, zero as empty.
QString CellText(const ReadColumn &column, const ds::ClientDataSet &lines, const TReadData &d);

// A subtotal or total line.
bool IsSumLine(const TReadData &d);

}  // namespace readlines
