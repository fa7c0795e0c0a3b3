#pragma once
// The restore window "データの復元": replaces the business database by a
// backup, only while no other workstation is attached.

#include <QDialog>
#include <QString>

class QAction;

class TF_restore : public QDialog {
public:
    // Finds the tool (asking the user when it is missing), disconnects the
    // business database and counts who else is attached.
    explicit TF_restore(QWidget *parent = nullptr);
    // Connects the business database again, in every case.
    ~TF_restore() override;

    bool EXEC_CHECK = false;  // tool found and nobody else attached
    QString GBAKPass;

    QAction *A_RESTORE = nullptr;

    // Folder below which the print templates are looked for after a restore
    // ("<documents>/QuillmarkVela3/excel").
    QString TemplateFolder;

    // Asks for the backup file and restores it. The current database is
    // saved first and put back when the restore fails, so a bad backup file
    // never costs the data. True when the restore went through.
    bool A_RESTOREExecute();

    static const QString DoneText;
    static const QString OthersAttachedText;
    static const QString CountUnknownText;
    static QString FailedText(const QString &toolMessage, bool putBack);

protected:
    void done(int r) override;

private:
    // Refusal when another attachment exists or the count cannot be read.
    bool attachmentsAllowRestore();
    void templateCheck();
    void reconnect();
};
