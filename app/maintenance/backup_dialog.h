#pragma once
// The backup window "データのバックアップ": a backup of the business database
// into a file the user names, and the rotating automatic backup at exit.

#include <QDialog>
#include <QString>

class QAction;

class TF_backup : public QDialog {
public:
    // Finds the backup tool (asking the user when it is missing).
    explicit TF_backup(QWidget *parent = nullptr);
    ~TF_backup() override;

    bool EXEC_CHECK = false;  // the tool was found; both backups do nothing without it
    int BACKUP_COUNT = 1;     // slot of the last automatic backup
    QString GBAKPass;         // full path of the tool

    QAction *A_BACKUP = nullptr;

    // Asks for the file, runs the tool behind the please-wait panel and
    // reports how it went; the window closes afterwards. True when the tool
    // ended successfully.
    bool MANUAL_BACKUP_EXE();

    // Starts the backup into the next rotating slot of the backup folder and
    // does not wait for it. True when the tool was started.
    bool AUTO_BACKUP_EXE();

    // Id of the process the last automatic backup started (0 when none).
    qint64 AutoBackupPid = 0;

    static const QString DoneText;
    static QString FailedText(const QString &toolMessage);
};

// The main window's automatic backup at exit: creates the backup window
// without showing it, starts the backup and frees the window.
void RunAutoBackup(QWidget *mainWindow);
