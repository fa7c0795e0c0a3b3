#pragma once
// What the program does when the desktop session tells it to stop (SIGTERM
// at logout or shutdown, SIGHUP, SIGINT): the request becomes the close
// request of each open window, innermost first, and then of the main
// window, so every editor asks its close question as its close box does.
// The user's "キャンセル" keeps the program running. A second signal, or no
// answer within the time a session manager allows, ends the program at
// once: each window with unsaved work first writes it to a recovery copy in
// the user's data folder, and the next start names those files. An editor
// whose save the user asked for but which was refused (held, changed
// elsewhere, a field refused) stays unsaved: the time keeps running and its
// copy is written at the end. Nothing is written into the database that the
// user did not confirm. A window whose kind has no text file of its own
// (the project, a payment, a master record, the budget's cover texts)
// answers the same way; its copy is a readable list of its fields.

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QTimer;
class QWidget;

namespace stop {

// A window holding a document the database may not have yet.
class IRecoverable {
public:
    virtual ~IRecoverable() = default;
    // There are changes that are not stored.
    virtual bool HasUnsavedWork() const = 0;
    // Writes the document into `folder` without asking anything; the
    // file's path, empty when it could not be written.
    virtual QString WriteRecoveryCopy(const QString &folder) = 0;
    // The window's last close request was refused by the user's own
    // "キャンセル" (not by a save that failed).
    virtual bool CloseDeclined() const { return true; }
    // The copy is the kind's own text file, which its editor imports; false:
    // a list of the window's fields, which the user types in again.
    virtual bool CopyImports() const { return true; }
};

// A window with plain input fields and no text file of its own: its copy is
// the list of its fields (WriteFieldsCopy). The window says when it holds
// unsaved input and notes how its close question ended.
class TFieldsRecoverable : public IRecoverable {
public:
    QString WriteRecoveryCopy(const QString &folder) override;
    bool CloseDeclined() const override { return closeDeclined_; }
    bool CopyImports() const override { return false; }

protected:
    // The last close request was refused by the user's own answer (true),
    // or by a save that was refused (false: the input is still unsaved).
    void NoteCloseDeclined(bool declined) { closeDeclined_ = declined; }
    // What the copy is named after; by default the window's caption.
    virtual QString RecoveryName() const;

private:
    bool closeDeclined_ = true;
};

// Writes the inputs of `window` into a new text file in `folder` named after
// `name` (UniqueRecoveryPath): the caption, then each field's caption and
// what it holds, one a line, in UTF-8 with a byte order mark. Password
// fields are left out. The file's path; empty when it could not be written.
QString WriteFieldsCopy(const QWidget &window, const QString &folder, const QString &name);

// Marks `field` as showing only a placeholder choice the user has not
// changed (a folder list on "<すべて>" as loaded), or clears the mark. It
// holds nothing of the user's: WriteFieldsCopy leaves it out while marked.
void MarkUntouchedPlaceholder(QWidget &field, bool on);

// "<user data folder>/TARNWICKS/KESTREL6/recovery".
QString RecoveryFolder();
// A new file name in `folder` for a copy proposed as `name`
// ("E-12.txt" becomes "E-12_20260105-171500.txt", with a counter when that
// is taken too).
QString UniqueRecoveryPath(const QString &folder, const QString &name);
// What the next start says about the copies; `fieldLists` are those of
// `files` that list a window's fields.
QString RecoveryNoteText(const QStringList &files, const QStringList &fieldLists = {});
// The copies the last forced end wrote, once: the list is gone afterwards.
// `fieldLists` receives those that list a window's fields.
QStringList TakeLastRecoveryCopies(QStringList *fieldLists = nullptr);
// Says where the copies of the last forced end are (nothing when there
// were none).
void TellLastRecoveryCopies(QWidget *owner);

class TStopRequest : public QObject {
    Q_OBJECT
public:
    // `main`: the window whose close ends the program.
    explicit TStopRequest(QWidget &main, QObject *parent = nullptr);
    ~TStopRequest() override;

    // How long the windows' questions may wait for the user before the
    // program ends anyway (session managers allow about a minute and a half
    // before they kill).
    static inline int GraceMs = 60000;
    // How the forced end ends the process (tests replace it).
    static inline std::function<void(int code)> End;
    // What the forced end does after the recovery copies and before the
    // process goes (the program start ends the PDF converter and gives up
    // the run's reserved rows). An exception it throws is logged.
    static inline std::function<void()> BeforeEnd;

    // A stop signal came.
    void Request(int signalNumber);
    bool Pending() const { return pending_; }

    // Writes every window's unsaved work to its recovery copy and notes the
    // files for the next start; their paths. A window whose copy fails or
    // throws is logged and the others are written all the same.
    static QStringList WriteRecoveryCopies();

signals:
    // The user kept a window open: the program goes on.
    void declined();

private:
    void step();
    void force();

    QWidget &main_;
    QTimer *grace_ = nullptr;
    QTimer *retry_ = nullptr;
    // An editor left open by a refused save: waited for until it closes or
    // the time is over.
    QPointer<QWidget> unsaved_;
    bool pending_ = false;
    bool busy_ = false;
    int signal_ = 0;
};

}  // namespace stop
