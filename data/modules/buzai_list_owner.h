#pragma once
// What the materials list needs of the document editor that owns it: the
// document kind, the line dataset, the lock check and the line commands that
// make a new line for continuous writing. Each document editor (estimate,
// invoice, order) implements it and creates its own materials list with
// itself as owner.

#include <QString>

namespace ds {
class ClientDataSet;
}

class IBuzaiListOwner {
public:
    virtual ~IBuzaiListOwner() = default;
    // "見積", "請求" or "注文".
    virtual QString BuzaiKind() const = 0;
    // The open document's lines (CDS_MITSUMORI_SUB, CDS_SEIKYU_SUB, CDS_TYUMON_SUB).
    virtual ds::ClientDataSet &BuzaiLines() = 0;
    // True when the document is locked; with `dlg` the lock message is shown.
    virtual bool LockCheck(bool dlg) = 0;
    // A_APPEND: a new empty line after the last one, made current.
    // A_INSERT: a new empty line in front of the current one, made current.
    // Each returns whether a line was made. The order editor has no append
    // command: its A_APPEND appends a row to its line dataset.
    virtual bool A_APPEND() = 0;
    virtual bool A_INSERT() = 0;
};
