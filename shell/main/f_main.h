#pragma once
// The main window: the multiple-document frame of the program, alive for
// the whole run. It reads every user setting at creation, builds the
// frame's menus, tool bar and commands, connects and opens the databases,
// and at its first activation runs the start-up checks. The windows above
// it know only its frame (app/frame/main_frame.h).

#include "app/frame/main_frame.h"

namespace fb {
class Error;
}

class TF_main : public TMainFrame {
    Q_OBJECT
public:
    // `args`: the program's arguments; a non-empty first one makes this the
    // command-line start of the estimate editor
    // (<M_ID> <top> <left> <width> <height> <M_SUB_ID>).
    explicit TF_main(const QStringList &args, QWidget *parent = nullptr);
    ~TF_main() override;

    // After creation: shows the window in an ordinary start; in a
    // command-line start the window stays hidden and only the estimate editor
    // opens. False when there is nothing to run.
    bool StartUp();

    // The first activation: start-up password, old version, start-up window.
    void FormActivate();
    // The PDF converter warmed up in the background once the start-up is
    // done (the first window up), unless PDF_WARM_START is off or the
    // environment says QV_PDF_WARM_START=0 (the tests' environment does).
    // Returns at once; the converter starts in processes of its own.
    void WarmUpPdfConverter();
    // The close query; false while a modal window is open.
    bool FormCloseQuery();

    // The hand-over from a second start: a hidden or minimised window is
    // restored, then brought to the front.
    void WMUser();
    void BringToFront();

    // True when the server settings name this computer.
    static bool IsLocalServer(const TMainSettings &s);

    // Why a database could not be used, told apart by the engine's answer:
    // the server not reached, the path missing or a folder, a file that is
    // no database, one cut short or damaged, one that cannot be opened (its
    // rights), a database without the program's tables, one written by
    // another version of the engine (its on-disk structure), or the
    // connection lost right after the database was attached.
    enum class DatabaseFault {
        Unreachable,
        Missing,
        Folder,
        NotADatabase,
        Damaged,
        Unreadable,
        NotOurs,
        OtherEngineVersion,
        ConnectionLost
    };
    static DatabaseFault ClassifyOpenError(const fb::Error &e);
    // The fault of an error from an attached database's first reads: as
    // ClassifyOpenError, the connection gone (a network error, the
    // attachment shut down) being ConnectionLost and any other answer
    // Damaged.
    static DatabaseFault ClassifyAttachedError(const fb::Error &e);
    // What the user is told of a fault other than Unreachable: the path and
    // what to check (the engine's text goes behind "詳細").
    static QString DatabaseFaultText(DatabaseFault fault, const QString &path);
    static QString NotADatabaseText(const QString &path);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void PlaceWindow();
    void ConnectAndOpen();
    void FirstStartRepoint();

public:
    // Copies each template of `paths` that lies below the folder `under` and
    // does not exist yet from the file of the same name in `sampleFolder`,
    // when there is one; never over an existing file. Returns the copies made.
    static int CopyMissingSamples(const QStringList &paths, const QString &sampleFolder, const QString &under);

private:
    void BuildActions();
    void BuildMenusAndToolbars();
    void A_KANKYOExecute();
    void A_LOCKExecute();
    void A_M_REFRESHExecute();
    void A_YUBIN_UTILExecute();
    void A_MANUALExecute();
    void A_HOMEPAGE_UPDATEExecute();
    void A_RIEKI_RITSU_FORMAT_CHANGEExecute();
    void A_OLD_DATA_CHKExecute();
    void A_AUTO_BACKUPExecute();
    void ShowConnectionFailure(const QString &text);
    void ShowDatabaseFault(DatabaseFault fault, const QString &path, const QString &engineText);

    bool closing_ = false;
};
