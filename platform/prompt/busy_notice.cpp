/*
 * Construction runs the installed presenter and keeps the hider it returns, which close() or the
 * destructor calls at most once.
 */
#include "platform/prompt/busy_notice.h"

#include <atomic>

namespace prompt {

namespace {
BusyNotice::Presenter &presenter()
{
    static BusyNotice::Presenter p;
    return p;
}
std::atomic<int> shown{0};
}  // namespace

BusyNotice::BusyNotice(const QString &text, QWidget *owner)
{
    ++shown;
    if (presenter())
        close_ = presenter()(text, owner);
}

BusyNotice::~BusyNotice()
{
    close();
}

void BusyNotice::close()
{
    if (close_) {
        // Emptied before the call, so a nested close() finds nothing to run.
        auto c = std::move(close_);
        close_ = nullptr;
        c();
    }
}

void BusyNotice::setPresenter(Presenter p)
{
    presenter() = std::move(p);
}

// Counts constructions; closing never lowers it.
int BusyNotice::ShowCount()
{
    return shown;
}

}  // namespace prompt
