#include "platform/os/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <unistd.h>

namespace os {
namespace {

const QByteArray kRaise = QByteArrayLiteral("RAISE\n");
const QByteArray kDone = QByteArrayLiteral("OK\n");

QString runtimeFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}

}  // namespace

SingleInstance::SingleInstance(const QString &name, QObject *parent)
    : QObject(parent), name_(name + u'-' + QString::number(::getuid()))
{
}

SingleInstance::~SingleInstance()
{
    if (server_)
        server_->close();
    if (lock_ && owned_)
        lock_->unlock();
}

QString SingleInstance::LockPath() const
{
    return runtimeFolder() + u'/' + name_ + QStringLiteral(".lock");
}

QString SingleInstance::ChannelName() const
{
    return name_;
}

bool SingleInstance::TryOwn()
{
    if (owned_)
        return true;
    if (!lock_) {
        lock_ = std::make_unique<QLockFile>(LockPath());
        // Held for the whole run: only a dead owner makes it stale.
        lock_->setStaleLockTime(0);
    }
    owned_ = lock_->tryLock(0);
    return owned_;
}

bool SingleInstance::Listen()
{
    if (server_)
        return server_->isListening();
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name_)) {
        // A channel left by a crashed owner: only the owner may take it over.
        if (!owned_)
            return false;
        QLocalServer::removeServer(name_);
        if (!server_->listen(name_))
            return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *s = server_->nextPendingConnection()) {
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                if (!s->canReadLine())
                    return;
                const QByteArray line = s->readLine();
                if (line == kRaise) {
                    s->write(kDone);
                    s->flush();
                    emit raiseRequested();
                }
                s->disconnectFromServer();
            });
        }
    });
    return true;
}

bool SingleInstance::HandOver(int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(kRaise);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    if (!socket.waitForReadyRead(timeoutMs))
        return false;
    return socket.readLine() == kDone;
}

}  // namespace os
