#include "app/frame/stop_request.h"

#include "app/settings/main_settings.h"
#include "platform/ui/message_box.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QScopedValueRollback>
#include <QThread>
#include <QTimer>
#include <QtDebug>

#include <cstdio>
#include <exception>

#include <unistd.h>

namespace stop {

namespace {

// The list of the copies the last forced end wrote.
QString notePath()
{
    return RecoveryFolder() + QStringLiteral("/last-stop.lst");
}

// The next window to ask: the active modal one (the innermost), else any
// other open window of the program.
QWidget *nextWindow(const QWidget &main)
{
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal != &main)
        return modal;
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        QWidget *w = *it;
        if (w == &main || !w->isVisible() || w->windowType() == Qt::ToolTip)
            continue;
        return w;
    }
    return nullptr;
}

}  // namespace

QString RecoveryFolder()
{
    return settings::CommonAppDataPath() + QStringLiteral("/TARNWICKS/KESTREL6/recovery");
}

QString UniqueRecoveryPath(const QString &folder, const QString &name)
{
    const QFileInfo proposed(name.isEmpty() ? QStringLiteral("document.txt") : name);
    const QString stem = proposed.completeBaseName().isEmpty() ? QStringLiteral("document") : proposed.completeBaseName();
    const QString suffix = proposed.suffix().isEmpty() ? QStringLiteral("txt") : proposed.suffix();
    const QString base = stem + QLatin1Char('_') + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString path = QDir(folder).filePath(base + QLatin1Char('.') + suffix);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(QStringLiteral("%1_%2.%3").arg(base).arg(n).arg(suffix));
    return path;
}

QString RecoveryNoteText(const QStringList &files)
{
    QStringList shown;
    for (const QString &f : files)
        shown << QDir::toNativeSeparators(f);
    return QStringLiteral("前回は終了を求められたため、保存されていなかった変更を次のファイルに書き出して終了しました。"
                          "\r\nデータベースには保存されていません。\r\n\r\n") +
           shown.join(QStringLiteral("\r\n")) +
           QStringLiteral("\r\n\r\n元に戻すには、同じ種類の書類の編集画面を開き、［ファイル］メニューの［インポート］で"
                          "このファイルを読み込んでから登録してください。");
}

QStringList TakeLastRecoveryCopies()
{
    QFile note(notePath());
    if (!note.open(QIODevice::ReadOnly))
        return {};
    QStringList files;
    for (const QByteArray &line : note.readAll().split('\n')) {
        const QString path = QString::fromUtf8(line).trimmed();
        if (!path.isEmpty() && QFileInfo::exists(path) && !files.contains(path))
            files << path;
    }
    note.close();
    note.remove();
    return files;
}

void TellLastRecoveryCopies(QWidget *owner)
{
    const QStringList files = TakeLastRecoveryCopies();
    if (!files.isEmpty())
        MessageBox::information(RecoveryNoteText(files), owner);
}

QStringList TStopRequest::WriteRecoveryCopies()
{
    const QString folder = RecoveryFolder();
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QStringList files;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *r = dynamic_cast<IRecoverable *>(w);
        if (!r)
            continue;
        // One window's failure is no reason to lose the others' work.
        QString path;
        try {
            if (!r->HasUnsavedWork())
                continue;
            path = r->WriteRecoveryCopy(folder);
        } catch (const std::exception &e) {
            qWarning().noquote() << "the recovery copy of" << w->windowTitle() << "failed:" << e.what();
        } catch (...) {
            qWarning().noquote() << "the recovery copy of" << w->windowTitle() << "failed";
        }
        if (path.isEmpty())
            qWarning().noquote() << "no recovery copy could be written for" << w->windowTitle();
        else
            files << path;
    }
    if (!files.isEmpty()) {
        QFile note(notePath());
        if (note.open(QIODevice::WriteOnly | QIODevice::Append)) {
            for (const QString &f : files)
                note.write(f.toUtf8() + '\n');
            note.flush();
            ::fsync(note.handle());
        }
    }
    return files;
}

TStopRequest::TStopRequest(QWidget &main, QObject *parent) : QObject(parent), main_(main)
{
    grace_ = new QTimer(this);
    grace_->setSingleShot(true);
    connect(grace_, &QTimer::timeout, this, &TStopRequest::force);
    retry_ = new QTimer(this);
    retry_->setSingleShot(true);
    connect(retry_, &QTimer::timeout, this, &TStopRequest::step);
}

TStopRequest::~TStopRequest() = default;

void TStopRequest::Request(int signalNumber)
{
    if (pending_) {
        // Told again: no more waiting for answers.
        signal_ = signalNumber;
        force();
        return;
    }
    qInfo().noquote() << QStringLiteral("signal %1: the windows are asked to close").arg(signalNumber);
    pending_ = true;
    signal_ = signalNumber;
    unsaved_.clear();
    grace_->start(GraceMs);
    // From the event loop: the signal may have come in the middle of anything.
    retry_->start(0);
}

void TStopRequest::step()
{
    if (!pending_ || busy_)
        return;
    const QScopedValueRollback<bool> busy(busy_, true);
    if (unsaved_ && unsaved_->isVisible()) {
        // Its save was refused: the user may store or close it yet; else the
        // time runs out and it goes to its recovery copy.
        retry_->start(200);
        return;
    }
    if (QWidget *w = nextWindow(main_)) {
        if (qobject_cast<QMessageBox *>(w)) {
            // A question is open: it is the user's to answer first.
            retry_->start(100);
            return;
        }
        QPointer<QWidget> window(w);
        if (!w->close() && window && window->isVisible()) {
            auto *r = dynamic_cast<IRecoverable *>(window.data());
            if (r && !r->CloseDeclined()) {
                // The user said to store it and the save was refused: the
                // work is still unsaved, and the time keeps running.
                qInfo().noquote() << QStringLiteral("signal %1: a window stays open unsaved").arg(signal_);
                unsaved_ = window;
                retry_->start(200);
                return;
            }
            // "キャンセル": the user goes on working.
            pending_ = false;
            grace_->stop();
            emit declined();
            return;
        }
        retry_->start(0);
        return;
    }
    // A closed dialog's own event loop is still unwinding: its opener's code
    // runs to its end before the main window goes.
    if (QThread::currentThread()->loopLevel() > 1) {
        retry_->start(50);
        return;
    }
    if (!main_.close()) {
        pending_ = false;
        grace_->stop();
        emit declined();
        return;
    }
    // Closed: the run ends (also when the main window was never shown).
    QCoreApplication::quit();
}

void TStopRequest::force()
{
    static bool forcing = false;
    if (forcing)
        return;
    const QScopedValueRollback<bool> once(forcing, true);
    retry_->stop();
    grace_->stop();
    const int code = 128 + signal_;
    try {
        qInfo().noquote() << QStringLiteral("signal %1: the program ends without waiting").arg(signal_);
        // Nothing may wait for a user now: a box is logged and takes its default.
        MessageBox::setAnswerer([](const MessageBox::Request &r) {
            qWarning().noquote() << r.text;
            return r.defaultButton;
        });
        WriteRecoveryCopies();
    } catch (...) {
        qWarning().noquote() << "the recovery copies could not all be written";
    }
    if (BeforeEnd) {
        try {
            BeforeEnd();
        } catch (const std::exception &e) {
            qWarning().noquote() << "before the end:" << e.what();
        } catch (...) {
            qWarning().noquote() << "before the end: failed";
        }
    }
    std::fflush(nullptr);
    if (End) {
        End(code);
        return;
    }
    // Open transactions are rolled back by the server when the process goes.
    ::_exit(code);
}

}  // namespace stop
