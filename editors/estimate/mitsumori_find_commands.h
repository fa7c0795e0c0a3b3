#pragma once
// The estimate editor's find ("検索", Ctrl+F) and its expense-line dialog:
// the find dialog is made once with the editor and moves the tree and the
// grids to each line found; "諸経費" and "諸経費行の修正" ask TF_mitsumori_keihi
// while any editor is open.

#include "editors/document/document_core.h"

#include <QObject>

#include <functional>
#include <optional>

class QDialog;
class QWidget;
class TF_mitsumori_sub;
class TF_serch;

namespace mitsumori {

class TMitsumoriFindCommands : public QObject {
    Q_OBJECT
public:
    explicit TMitsumoriFindCommands(TF_mitsumori_sub &w);
    ~TMitsumoriFindCommands() override;

    void A_SERCHExecute();
    // Runs the find dialog's search in the editor; true when a line was found.
    bool Search(bool fromTop);
    // Shows the line found: the tree focused on it (its branch opened, the
    // line at the top), its page in the grids on its row, the grid of the
    // column focused with the column selected.
    void MoveTo(PVirtualNode node, TMitsumoriDocument::FindColumn column);

    // The expense-line dialog filled with `values` (a change) or the kept
    // values (inserting); nothing when not confirmed.
    static std::optional<TMitsumoriDocument::KeihiValues> AskKeihi(
        QWidget *owner, const TMitsumoriDocument::KeihiValues &values, bool inserting);

    // Shows a dialog modally; tests answer the dialogs through it.
    static inline std::function<void(QDialog &)> ShowDialog;

    TF_serch *F_serch = nullptr;

private:
    void selectColumn(TMitsumoriDocument::FindColumn column);

    TF_mitsumori_sub &w_;
};

}  // namespace mitsumori
