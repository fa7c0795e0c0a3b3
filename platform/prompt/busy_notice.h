#pragma once
// The please-wait notice of a long step (database update, backup, restore):
// shown while the object lives, through the presenter the window layer
// installs (the wait panel); only counted in a program without windows.

#include <QString>

#include <functional>

class QWidget;

namespace prompt {

class BusyNotice {
public:
    explicit BusyNotice(const QString &text, QWidget *owner = nullptr);
    ~BusyNotice();
    BusyNotice(const BusyNotice &) = delete;
    BusyNotice &operator=(const BusyNotice &) = delete;

    // Hides the notice before the object ends.
    void close();

    // Shows a notice and returns what hides it.
    using Presenter = std::function<std::function<void()>(const QString &text, QWidget *owner)>;
    static void setPresenter(Presenter presenter);

    // How many notices this process has shown (lets tests see whether a
    // step ran behind one).
    static int ShowCount();

private:
    std::function<void()> close_;
};

}  // namespace prompt
