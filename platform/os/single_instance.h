#pragma once
// One ordinary instance of the program per user: a lock file that the first
// ordinary start holds until it ends (the system drops it with the process),
// and a local channel on which a later start asks the running one to come
// to the front.

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

namespace os {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `name` names both the lock and the channel; it is made per user.
    explicit SingleInstance(const QString &name, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Tries to become the owner without waiting. True when this process now
    // owns the lock (it keeps it until it is destroyed or ends).
    bool TryOwn();
    bool Owns() const { return owned_; }

    // Listens for hand-over requests; each one emits `raiseRequested`.
    // An owner listens; a second instance started on purpose may too.
    bool Listen();

    // Asks the running instance to come to the front. False when nobody
    // answered within `timeoutMs` (the other one is still starting or
    // already ending).
    bool HandOver(int timeoutMs = 2000) const;

    QString LockPath() const;
    QString ChannelName() const;

signals:
    void raiseRequested();

private:
    QString name_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer *server_ = nullptr;
    bool owned_ = false;
};

}  // namespace os
