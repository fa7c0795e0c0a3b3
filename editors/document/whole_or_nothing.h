#pragma once
// A command that replaces a document's content as a whole (an import and
// the rebuild after it) either completes or leaves the document as it stood.

#include <QString>

#include <functional>
#include <vector>

namespace ds {
class ClientDataSet;
}

namespace doc {

// Runs `work` over the datasets `sets`: when a step throws (a total beyond
// the range of amounts), every active one goes back to its save point from
// before, and `putBack` rebuilds the view on them and is given the reason.
// False then, or when `work` gave false (having said why itself).
bool WholeOrNothing(const std::vector<ds::ClientDataSet *> &sets, const std::function<bool()> &work,
                    const std::function<void(const QString &reason)> &putBack);

}  // namespace doc
