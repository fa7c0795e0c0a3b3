#pragma once
// The stop signals of the desktop session (SIGTERM at logout or shutdown,
// SIGHUP when the terminal or session goes, SIGINT from a terminal) brought
// into the event loop: the handler only writes the signal's number into a
// pipe, and a socket notifier on its other end emits `stopRequested` on the
// thread that made the object. Everything else happens there.

#include <QObject>

class QSocketNotifier;

namespace os {

class StopSignals : public QObject {
    Q_OBJECT
public:
    // Installs the handlers; one object per process (a second one throws).
    explicit StopSignals(QObject *parent = nullptr);
    // Puts the handlers back as they were.
    ~StopSignals() override;

    // The signals handled.
    static const int kSignals[3];

signals:
    // One emission per signal received, in the order they came.
    void stopRequested(int signalNumber);

private:
    void readPipe();
    QSocketNotifier *notifier_ = nullptr;
};

}  // namespace os
