#pragma once
// "検索" (Ctrl+F) of a line editor window: the kind's find dialog, made once
// with the editor so that it keeps its column and text, moves the tree and
// the grids to each line found. The kind names its find over the lines.

#include "editors/document/line_find.h"
#include "editors/window/serch_dialog.h"
#include "platform/tree/node_store.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QDialog;

namespace window {

class TLineEditorWindow;

// What differs between the kinds' finds.
struct FindKind {
    // The first line whose `field` holds the text: from the first line
    // (fromTop) or after the focused one; NoNode when there is none.
    std::function<tree::NodeId(linefind::Field field, const QString &text, bool fromTop)> findLine;
    // "検索" does nothing while the cover is shown.
    bool notOnCover = false;
    // Choosing a column in the dialog selects that column in its grid.
    bool selectOnChoice = false;
};

class TFindCommands : public QObject {
    Q_OBJECT
public:
    // Takes `dialog` (the kind's find dialog) and frees it with itself.
    TFindCommands(TLineEditorWindow &w, TFindDialog *dialog, FindKind kind);
    ~TFindCommands() override;

    void A_SERCHExecute();
    // Runs the find dialog's search in the editor; true when a line was found.
    bool Search(bool fromTop);
    // Shows the line found: the tree focused on it (its branch opened, the
    // line at the top), its page in the grids on its row, the grid of the
    // column focused with the column selected.
    void MoveTo(tree::NodeId node, TFindDialog::Column column);

    // Shows a dialog modally; tests answer the dialogs through it.
    static inline std::function<void(QDialog &)> ShowDialog;

    TFindDialog *Dialog = nullptr;

private:
    void selectColumn(TFindDialog::Column column);

    TLineEditorWindow &w_;
    FindKind kind_;
    QPointer<TFindDialog> owned_;  // null once the window freed the dialog first
};

}  // namespace window
