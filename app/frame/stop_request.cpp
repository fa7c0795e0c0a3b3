#include "app/frame/stop_request.h"

#include "app/settings/main_settings.h"
#include "platform/dataset/field_binding.h"
#include "platform/ui/field_names.h"
#include "platform/ui/message_box.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QStackedWidget>
#include <QTextDocument>
#include <QTextEdit>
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

bool isField(const QWidget *w)
{
    return qobject_cast<const QLineEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w) ||
           qobject_cast<const QTextEdit *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QCheckBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w);
}

// A field the user sees in `window` (a page of a tab counts, whichever is
// in front) and that is no part of another one (a combo box's edit, a
// grid's cell editor).
bool isOwnField(const QWidget *w, const QWidget &window)
{
    for (const QWidget *p = w; p && p != &window; p = p->parentWidget()) {
        if (p != w && (isField(p) || qobject_cast<const QAbstractItemView *>(p)))
            return false;
        if (p->isHidden() && !qobject_cast<const QStackedWidget *>(p->parentWidget()))
            return false;
    }
    return true;
}

QString fieldValue(const QWidget *w)
{
    if (const auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    if (const auto *e = qobject_cast<const QPlainTextEdit *>(w))
        return e->toPlainText();
    if (const auto *e = qobject_cast<const QTextEdit *>(w))
        return e->toPlainText();
    if (const auto *e = qobject_cast<const QComboBox *>(w))
        return e->currentText();
    if (const auto *e = qobject_cast<const QCheckBox *>(w))
        return e->isChecked() ? QStringLiteral("チェックあり") : QStringLiteral("チェックなし");
    if (const auto *e = qobject_cast<const QAbstractSpinBox *>(w))
        return e->text();
    return {};
}

const char *const kUntouchedPlaceholder = "qvUntouchedPlaceholder";

// A file name made of a caption: what a file name cannot hold becomes "_".
QString fileNameOf(const QString &caption)
{
    QString name = caption.simplified();
    name.replace(QRegularExpression(QStringLiteral("[\\\\/:*?\"<>|\\x00-\\x1f]")), QStringLiteral("_"));
    return name.isEmpty() ? QStringLiteral("入力内容") : name;
}

}  // namespace

QString WriteFieldsCopy(const QWidget &window, const QString &folder, const QString &name)
{
    QString text = QStringLiteral("【%1】保存されていない入力内容（%2）\r\n")
                       .arg(window.windowTitle(),
                            QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd hh:mm")));
    int untitled = 0;
    for (const QWidget *w : window.findChildren<QWidget *>()) {
        if (!isField(w) || !isOwnField(w, window))
            continue;
        if (const auto *e = qobject_cast<const QLineEdit *>(w); e && e->echoMode() != QLineEdit::Normal)
            continue;
        if (w->property(kUntouchedPlaceholder).toBool())
            continue;
        // A data-aware field holds the value as typed (12345.678), not as
        // its display format rounds it, and is named by its field's caption.
        const ds::FieldBinding *binding = qobject_cast<const QCheckBox *>(w) ? nullptr : ds::FieldBinding::Of(w);
        const QString value = binding ? binding->enteredText() : fieldValue(w);
        // What is only shown, and empty, says nothing.
        const auto *line = qobject_cast<const QLineEdit *>(w);
        const auto *plain = qobject_cast<const QPlainTextEdit *>(w);
        if (value.isEmpty() && ((line && line->isReadOnly()) || (plain && plain->isReadOnly())))
            continue;
        QString caption = binding ? binding->caption() : QString();
        if (caption.isEmpty())
            caption = ui::CaptionOf(w, window);
        if (caption.isEmpty())
            caption = QStringLiteral("（見出しのない欄%1）").arg(++untitled);
        QStringList lines = value.split(QRegularExpression(QStringLiteral("\\r\\n|\\r|\\n")));
        text += caption + QStringLiteral(": ") + lines.takeFirst() + QStringLiteral("\r\n");
        for (const QString &l : lines)
            text += QStringLiteral("　　") + l + QStringLiteral("\r\n");
    }
    const QString path = UniqueRecoveryPath(folder, fileNameOf(name) + QStringLiteral(".txt"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    const QByteArray bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    if (f.write(bytes) != bytes.size() || !f.flush()) {
        f.close();
        f.remove();
        return {};
    }
    ::fsync(f.handle());
    return path;
}

void MarkUntouchedPlaceholder(QWidget &field, bool on)
{
    field.setProperty(kUntouchedPlaceholder, on ? QVariant(true) : QVariant());
}

QString TFieldsRecoverable::RecoveryName() const
{
    const auto *w = dynamic_cast<const QWidget *>(this);
    return w ? w->windowTitle() : QString();
}

QString TFieldsRecoverable::WriteRecoveryCopy(const QString &folder)
{
    const auto *w = dynamic_cast<const QWidget *>(this);
    return w ? WriteFieldsCopy(*w, folder, RecoveryName()) : QString();
}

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

QString RecoveryNoteText(const QStringList &files, const QStringList &fieldLists)
{
    QStringList documents, fields;
    for (const QString &f : files)
        (fieldLists.contains(f) ? fields : documents) << QDir::toNativeSeparators(f);
    QString text = QStringLiteral("前回は終了を求められたため、保存されていなかった変更を次のファイルに書き出して終了しました。"
                                  "\r\nデータベースには保存されていません。");
    if (!documents.isEmpty())
        text += QStringLiteral("\r\n\r\n") + documents.join(QStringLiteral("\r\n")) +
                QStringLiteral("\r\n\r\n元に戻すには、同じ種類の書類の編集画面を開き、［ファイル］メニューの［インポート］で"
                               "このファイルを読み込んでから登録してください。");
    if (!fields.isEmpty())
        text += QStringLiteral("\r\n\r\n") + fields.join(QStringLiteral("\r\n")) +
                QStringLiteral("\r\n\r\nこのファイルには画面の項目ごとに入力内容が書かれています。元に戻すには、"
                               "同じ画面を開いて入力し直してから登録してください。");
    return text;
}

QStringList TakeLastRecoveryCopies(QStringList *fieldLists)
{
    if (fieldLists)
        fieldLists->clear();
    QFile note(notePath());
    if (!note.open(QIODevice::ReadOnly))
        return {};
    QStringList files;
    for (const QByteArray &line : note.readAll().split('\n')) {
        // "<path>", or "<path>\tfields" for a list of a window's fields.
        const QString entry = QString::fromUtf8(line).trimmed();
        const QString path = entry.section(QLatin1Char('\t'), 0, 0);
        if (path.isEmpty() || !QFileInfo::exists(path) || files.contains(path))
            continue;
        files << path;
        if (fieldLists && entry.section(QLatin1Char('\t'), 1) == u"fields")
            *fieldLists << path;
    }
    note.close();
    note.remove();
    return files;
}

void TellLastRecoveryCopies(QWidget *owner)
{
    QStringList fields;
    const QStringList files = TakeLastRecoveryCopies(&fields);
    if (!files.isEmpty())
        MessageBox::information(RecoveryNoteText(files, fields), owner);
}

QStringList TStopRequest::WriteRecoveryCopies()
{
    const QString folder = RecoveryFolder();
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QStringList files, fields;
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
        if (!path.isEmpty() && !r->CopyImports())
            fields << path;
    }
    if (!files.isEmpty()) {
        QFile note(notePath());
        if (note.open(QIODevice::WriteOnly | QIODevice::Append)) {
            for (const QString &f : files)
                note.write(f.toUtf8() + (fields.contains(f) ? "\tfields\n" : "\n"));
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
