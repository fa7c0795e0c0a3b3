/*
 * Carries materials both ways between a line editor and the material master: a picked material
 * fills the current line, or the current line is registered as a new material. The object is also
 * the owner that the materials list calls back, and its append and insert run the window's own
 * actions rather than changing the dataset directly. Each editor has its own list, while one flag
 * shared by the editors keeps a second registration dialog from opening.
 */
#include "editors/window/material_commands.h"

#include "app/grid/multi_title_grid.h"
#include "data/modules/dm_db_m.h"
#include "editors/window/line_editor_window.h"
#include "editors/window/line_operations.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/ui/message_box.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QScopeGuard>

namespace window {

const QString TMaterialCommands::BuzaiSubOpenText = QStringLiteral("すでに部材登録画面が開かれています。");

namespace {

// A material record dialog is open (in any editor).
bool buzaiSubOpen_ = false;

// A null or invalid value clears the field, so it becomes null instead of taking a converted empty
// value.
void put(ds::Field &f, const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        f.Clear();
    else
        f.SetValue(v);
}

}  // namespace

TMaterialCommands::TMaterialCommands(TLineEditorWindow &w, ILineOperations &d, TDM_db_m &m, MaterialProfile profile)
    : QObject(&w), w_(w), d_(d), m_(m), profile_(std::move(profile))
{
    if (QAction *a = w_.CommandAction(QStringLiteral("A_BUZAI_LIST")))
        connect(a, &QAction::triggered, this, &TMaterialCommands::A_BUZAI_LISTExecute);
    if (QAction *a = w_.CommandAction(QStringLiteral("A_BUZAI_APPEND")))
        connect(a, &QAction::triggered, this, &TMaterialCommands::A_BUZAI_APPENDExecute);
    if (PickLists)
        buzaiList_ = PickLists->CreateBuzaiList(*this, &w_);
}

TMaterialCommands::~TMaterialCommands() = default;

// Closes the cell editor without writing its text: the material takes the
// cell.
void TMaterialCommands::dropCellEditor()
{
    QWidget *focus = QApplication::focusWidget();
    if (!focus)
        return;
    for (grid::TMultiTitleJvDBGrid *g : {w_.DBGrid1, w_.DBGrid2}) {
        if (!g || !g->IsEditing() || !g->isAncestorOf(focus))
            continue;
        QWidget *e = focus;
        while (e->parentWidget() && e->parentWidget() != g->viewport())
            e = e->parentWidget();
        // The focus may be inside the grid but outside its viewport. The climb then ends at the
        // top-level widget, which is no cell editor and must not be passed to closeEditor.
        if (e->parentWidget() == g->viewport())
            emit g->itemDelegate()->closeEditor(e, QAbstractItemDelegate::NoHint);
        return;
    }
}

void TMaterialCommands::A_BUZAI_LISTExecute()
{
    ds::ClientDataSet &lines = d_.Lines();
    if (!w_.isActiveWindow() || !d_.IsOpen() || !lines.Active() || lines.IsEmpty() || d_.LockCheck(true))
        return;
    if (!lines.FieldByName(QStringLiteral("KUBUN_FLG")).AsString().isEmpty() || !m_.DB_CONNECT_CHK() || !PickLists)
        return;
    if (!buzaiList_)
        buzaiList_ = PickLists->CreateBuzaiList(*this, &w_);
    const std::optional<PickResult> picked = buzaiList_->ShowModal();
    w_.update();
    if (!picked)
        return;
    dropCellEditor();
    if (lines.State() != ds::DataSetState::Edit && lines.State() != ds::DataSetState::Insert)
        lines.Edit();
    // A field missing from `transfer` keeps the line's value. One that is in it overwrites the
    // line even when the material's value is null, which clears the field.
    auto copy = [&](const char *line, const char *material) {
        const QString from = QString::fromLatin1(material);
        if (picked->transfer.contains(from))
            put(lines.FieldByName(QString::fromLatin1(line)), picked->row.value(from));
    };
    copy("KOMOKU_NAME", "KOMOKU_NAME");
    copy("SHIYO", "SHIYO");
    // A heading takes its name and specification only.
    if (lines.FieldByName(QStringLiteral("CHILD_COUNT")).AsInteger() != 0)
        return;
    // The line is left in its edit state afterwards; nothing is posted here.
    for (const MaterialField &f : profile_.leafFields)
        copy(f.line, f.material);
}

ds::ClientDataSet &TMaterialCommands::BuzaiLines() { return d_.Lines(); }

bool TMaterialCommands::LockCheck(bool dlg) { return d_.LockCheck(dlg); }

bool TMaterialCommands::lineCommand(const char *name)
{
    ds::ClientDataSet &lines = d_.Lines();
    // The editor's focused line follows the current row first.
    if (lines.Active() && !lines.IsEmpty()) {
        ILineDocument &ld = w_.LineDocument();
        const tree::NodeId n =
            ld.Tree().Find(lines.FieldByName(QString::fromLatin1(profile_.subIdField)).AsString());
        // The list works on the dataset's row, but the window's commands act on the focused node,
        // so a differing focus is moved before the trigger.
        if (n != tree::NoNode && n != d_.Focused())
            ld.FocusLine(n);
    }
    const int before = lines.RecordCount();
    if (QAction *a = w_.CommandAction(QString::fromLatin1(name)))
        a->trigger();
    // A triggered action returns no result, so the row count tells: 12 rows before and 13 after
    // give true, while a missing, disabled or refused command leaves 12 and gives false.
    return lines.RecordCount() > before;
}

bool TMaterialCommands::A_APPEND() { return lineCommand("A_APPEND"); }

bool TMaterialCommands::A_INSERT() { return lineCommand("A_INSERT"); }

void TMaterialCommands::A_BUZAI_APPENDExecute()
{
    ds::ClientDataSet &lines = d_.Lines();
    if (!d_.IsOpen() || !lines.Active() || lines.IsEmpty())
        return;
    // Only an ordinary line with a zero KEIHI_RITSU can be registered; these tests come first, so
    // other lines never reach the lock check.
    if (!lines.FieldByName(QStringLiteral("KUBUN_FLG")).AsString().isEmpty() ||
        !lines.FieldByName(QStringLiteral("KEIHI_RITSU")).AsMoney().isZero() || d_.LockCheck(true))
        return;
    if (buzaiSubOpen_) {
        MessageBox::warning(BuzaiSubOpenText, &w_);
        return;
    }
    if (!PickLists)
        return;
    buzaiSubOpen_ = true;
    // Resets the flag however RegisterMaterial ends, also by an exception. A flag left set would
    // refuse registration in every editor until the program ends.
    const auto closed = qScopeGuard([] { buzaiSubOpen_ = false; });
    PickLists->RegisterMaterial(lines, &w_);
    w_.update();
}

}  // namespace window
