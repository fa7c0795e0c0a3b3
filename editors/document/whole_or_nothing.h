#pragma once
// A command that replaces a document's content as a whole (an import and
// the rebuild after it) either completes or leaves the document as it stood.

#include <QString>

#include <functional>
#include <utility>
#include <vector>

namespace ds {
class ClientDataSet;
}

namespace doc {

class IPrompts;

// The save points of datasets as they stand, to go back to when a command
// fails part way. A change under way in one (a line being typed, totals
// rolled up by the last line change, a field just left) is the user's, not
// the command's: it is posted first, so that it stays.
class SavePoints {
public:
    explicit SavePoints(const std::vector<ds::ClientDataSet *> &sets);
    // Each dataset back at its point, an edit under way cancelled.
    void putBack();

private:
    std::vector<std::pair<ds::ClientDataSet *, int>> points_;
};

// Runs `work` over the datasets `sets`: when a step throws (a total beyond
// the range of amounts), every active one goes back to its save point from
// before, `rebuild` rebuilds the view on them and `failText` is shown with
// the reason. False then, or when `work` gave false (having said why
// itself).
bool WholeOrNothing(const std::vector<ds::ClientDataSet *> &sets, const std::function<bool()> &work,
                    const std::function<void()> &rebuild, IPrompts &prompts, const QString &failText);

}  // namespace doc
