#pragma once
// The line commands of the estimate editor window: insert, first child,
// delete, moves, closing lines, copy, cut and paste. Each action of the
// window's action set runs the document's line operation and then brings
// the tree view and the grids to the focused line.

#include "editors/document/document_core.h"

#include <QObject>

#include <functional>
#include <optional>

class TF_mitsumori_sub;

namespace mitsumori {

class TMitsumoriLineCommands : public QObject {
    Q_OBJECT
public:
    explicit TMitsumoriLineCommands(TF_mitsumori_sub &w);

    // The line-settings dialog of a new lower level ("行の設定"); nothing:
    // cancelled. The first child is not made without it.
    static inline std::function<std::optional<TMitsumoriDocument::TenkiSettings>(QWidget *)> AskTenki;
    // The expense-line dialog ("諸経費行"), filled with `values`; nothing:
    // not confirmed. New and edited expense lines need it.
    static inline std::function<std::optional<TMitsumoriDocument::KeihiValues>(
        QWidget *, const TMitsumoriDocument::KeihiValues &values, bool inserting)>
        AskKeihi;

    // The lines marked in the tree view, in no particular order.
    QList<PVirtualNode> Selected() const;
    // The first child of `node` after the question and the line settings.
    void CreateFirstChild(PVirtualNode node);

private:
    // Runs a command and, when it changed the lines, shows the result.
    void run(const std::function<bool()> &command);
    void connectAction(const char *name, const std::function<bool()> &command);

    TF_mitsumori_sub &w_;
};

}  // namespace mitsumori
