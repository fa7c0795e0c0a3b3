#pragma once
// The database server's backup tool gbak: where it is, how it is started and
// how its end is awaited. The account travels to the tool in its environment
// (ISC_USER, ISC_PASSWORD), never on its command line.

#include "platform/db/fbdb.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

class QWidget;

namespace gbak {

// Value "GBAKPath" of the key "\Path": the tool the user picked.
QString ReadToolSetting();
void WriteToolSetting(const QString &path);

// Where the backup window looks: `whenEmpty` without a setting, then
// `whenMissing` when that file (or the one set) does not exist. Where the
// restore window looks without a setting.
struct BackupToolPlaces {
    QString whenEmpty;
    QString whenMissing;
};
BackupToolPlaces BackupToolDefaults();
QString RestoreToolDefault();

// Asks the user for the tool: the warning `warning`, then the open dialog
// "gbakユーティリティの指定". A chosen file is stored in GBAKPath and
// returned; empty when cancelled.
QString AskForTool(const QString &warning, QWidget *parent);

// Arguments of a backup of `database` into `file`, and of a restore of
// `file` replacing `database` (page size 8192).
QStringList BackupArguments(const QString &database, const QString &file);
QStringList RestoreArguments(const QString &file, const QString &database);

// A backup holds the whole database, so its file is the user's alone: an
// existing file is made so before the tool writes into it, and the tool
// runs with a file-creation mask that keeps what it creates from others.
void MakePrivate(const QString &file);

// How a finished run went.
struct RunResult {
    bool started = false;
    bool crashed = false;
    int exitCode = -1;
    QString output;      // what the tool wrote (both channels)
    QString startError;  // why it did not start
    bool ok() const { return started && !crashed && exitCode == 0; }
    // The tool's own message, or the reason it did not run.
    QString message() const;
};

// Runs the tool with `arguments` as `account` and waits for its end while
// the application keeps processing events. Files it creates are readable by
// the user only. Standard input is closed, so a
// tool that asks a question gets end of file and gives up.
RunResult Run(const QString &program, const QStringList &arguments, const fb::ConnectParams &account);

// How the automatic backup's window is shown ("AutoBackUpDisplay").
enum class ShowMode { Hidden, Shown, Minimized };
ShowMode ShowModeOf(const QString &autoBackUpDisplay);

// Starts the tool without waiting for it; it outlives this program. Files
// it creates are readable by the user only. The id
// of the started process, or nullopt when it could not be started.
std::optional<qint64> StartDetached(const QString &program, const QStringList &arguments,
                                    const fb::ConnectParams &account, ShowMode mode);

// The slot of the next automatic backup after `count`, 1 .. `max`.
int NextSlot(int count, int max);

// "KESTREL6_<version>_<yyyymmdd>.GBK"
QString DefaultBackupFileName(const QString &version, const QDate &date);

// The running program's version as "major.minor.patch".
QString ProductVersionText();

// The number of user attachments to the database `params` names, this
// check's own included; nullopt when it cannot be read.
std::optional<int> CountAttachments(const fb::ConnectParams &params);

}  // namespace gbak
