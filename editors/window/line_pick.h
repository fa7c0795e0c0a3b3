#pragma once
// The pick lists of a line field (item name, specification, remark, unit,
// summary category, supplier), the same for every line editor: the checks
// of the list in the kind's order, the list's filter from the typed text or
// the cell's value (the item list also from the parent line's name), the
// picked value into the line with the typed text giving way, and Tab on in
// move mode. A window names the list and its checks; the call text tells
// the list which kind of document asks ("見積", "請求").

#include "data/modules/pick_lists.h"
#include "editors/window/line_editor_window.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <QString>

namespace window {

struct LinePick {
    // What the line must be: any line, an ordinary one (KUBUN_FLG empty),
    // no subtotal or total line, and besides without children.
    enum class Check { None, Kind, SumKinds, SumKindsAndChildren };
    PickKind kind;
    const char *field;
    Check check;
    bool connectionFirst = false;  // the connection is checked before the lock
    bool preFill = true;           // the filter starts with the typed or stored text
    bool alwaysTab = false;        // Tab on after the pick, in any mode
};

// The line's kind allows the list.
bool LinePickAllowed(ds::ClientDataSet &lines, LinePick::Check check);
// The open cell editor of the line grid that has the focus; null when none.
QWidget *OpenCellEditor(TLineEditorWindow &w);
// Closes that editor without writing its text.
void DropCellEditor(TLineEditorWindow &w);
// Sends the Tab key to the focused widget.
void SendTabToFocus();

// Runs the list `p` on the current line of `d` shown by `w`. `Window` has
// the line grids (Grids), `Doc` the open document (Lines, VST, LockCheck,
// Module).
template <class Window, class Doc>
void PickLine(Window &w, Doc &d, const QString &call, const LinePick &p)
{
    ds::ClientDataSet &lines = d.Lines();
    if (!d.IsOpen() || !lines.Active() || lines.IsEmpty())
        return;
    auto connected = [&d] { return d.Module().DB_CONNECT_CHK(); };
    // The checks in the order of the list: the line's kind before the lock
    // for the sum kinds, the connection first where the list says so.
    if (p.check == LinePick::Check::SumKinds) {
        if (!LinePickAllowed(lines, p.check) || d.LockCheck(true) || !connected())
            return;
    } else if (p.connectionFirst) {
        if (!connected() || d.LockCheck(true) || !LinePickAllowed(lines, p.check))
            return;
    } else if (d.LockCheck(true) || !LinePickAllowed(lines, p.check) || !connected()) {
        return;
    }
    if (!PickLists)
        return;
    PickRequest request;
    request.call = call;
    const QString field = QString::fromLatin1(p.field);
    if (p.preFill)
        request.filter = OpenCellEditor(w) ? w.Grids->GetDBGridColumnText() : lines.FieldByName(field).AsString();
    request.komokuName = lines.FieldByName(QStringLiteral("KOMOKU_NAME")).AsString();
    if (p.kind == PickKind::Komoku) {
        const auto &t = d.VST();
        const tree::NodeId n = t.FocusedNode;
        if (n != tree::NoNode && t.IsValid(n) && t.Parent(n) != tree::NoNode)
            request.parentName = t.Data(t.Parent(n)).R_KOMOKU_NAME;
        request.komokuName.clear();
    }
    const std::optional<PickResult> picked = PickLists->Pick(p.kind, request, &w);
    w.update();
    if (!picked)
        return;
    DropCellEditor(w);
    if (!lines.Editing())
        lines.Edit();
    lines.FieldByName(field).SetAsString(picked->value);
    if (p.alwaysTab || (w.Grids && w.Grids->MOVE_MODE))
        SendTabToFocus();
}

}  // namespace window
