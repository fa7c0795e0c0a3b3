#pragma once
// The footer under a line editor's grids: the kind's own part on the left
// and beside it the page control PC_TOTAL, one tab per view of the totals
// ("税抜", "税込"), each a stack of panels of labelled rows of header
// fields. What the rows hold is the kind's: the fields, their columns and
// which of them are editable (those with a hint). Fields named once per
// tab carry the tab's suffix in their edit's name (DBE_M_KEI_KOMI2).

#include <QString>
#include <QStringList>

#include <vector>

class QWidget;
namespace ds {
class ClientDataSet;
}

namespace totals_footer {

// Grid columns of a panel: the row label, then the amounts.
enum Column { Label = 0, Amount = 1, Budget = 2, Rate = 3, Profit = 4, Note = 5, TaxRate = 6 };

struct Cell {
    const char *field;
    Column column;
    const char *hint = nullptr;  // editable when set
};

struct Row {
    const char *label;
    std::vector<Cell> cells;
};

struct Panel {
    const char *name;
    std::vector<Row> rows;
    bool captions = false;  // the column captions above the rows
};

struct Tab {
    const char *name;
    const char *caption;
    QString suffix;  // of the edits' names on this tab
    std::vector<Panel> panels;
};

struct Layout {
    QStringList captions;  // of the columns Amount.. in order
    std::vector<Tab> tabs;
};

// What a refusal or a recovery copy calls an editable cell: its row's
// label without brackets and blanks ("値引"), "消費税率" for the rate of
// "[消　費　税]", "値引の備考" for a note.
QString CellCaption(const Row &row, const Cell &cell);

// Fills `footer` (the window's P_FOOTER): `left` (may be null), then the
// tabs of `layout` over `header`.
void Build(QWidget *footer, ds::ClientDataSet &header, const Layout &layout, QWidget *left);

}  // namespace totals_footer
