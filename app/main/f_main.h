#pragma once
// The main window: the multiple-document frame of the program, alive for
// the whole run. It holds every user setting as a public property (read
// once at creation), carries every command of the frame as an action, and
// opens the other windows of the program through the openers registered at
// start.

#include "app/settings/main_settings.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QStringList>

#include <functional>

class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QTabWidget;
class QToolBar;
class TDM_keyhook;
namespace fb {
class Error;
}

class TF_main : public QMainWindow, public TMainSettings {
    Q_OBJECT
public:
    // `args`: the program's arguments; a non-empty first one makes this the
    // command-line start of the estimate editor
    // (<M_ID> <top> <left> <width> <height> <M_SUB_ID>).
    explicit TF_main(const QStringList &args, QWidget *parent = nullptr);
    ~TF_main() override;

    bool OPEN_FLG = true;
    bool CONNECT_NG_FLG = false;
    bool FIRST_CHILD = true;
    bool F_MITSUMORI_SUB_MODAL_FLG = false;
    bool OLD_DATA_EXIST_FLG = false;

    const QStringList &Arguments() const { return args_; }
    bool IsCommandLineStart() const { return !args_.value(0).isEmpty(); }

    // ---- Windows of the rest of the program ----
    // A child window of the frame, made on first use (by form name, such as
    // "TF_mitsumori"); its conditions dialog, when it has one, is made by
    // the factory too.
    using ChildFactory = std::function<QWidget *(TF_main &)>;
    // A modal dialog; returns its OK_FLG (or true when it has none).
    using DialogRunner = std::function<bool(TF_main &)>;
    // A window shown without modality, one at a time (TF_zip_update).
    using WindowFactory = std::function<QWidget *(TF_main &)>;
    static void RegisterChildWindow(const QString &formName, ChildFactory factory);
    static void RegisterDialog(const QString &formName, DialogRunner runner);
    static void RegisterWindow(const QString &formName, WindowFactory factory);
    static bool HasOpener(const QString &formName);
    // The form names registered now, by kind (each sorted).
    struct Registered {
        QStringList children, dialogs, windows;
    };
    static Registered RegisteredForms();
    // Opens a registered form the way its menu command does: a child window
    // made or brought forward, a dialog run (modally; its result returned),
    // a window shown. False when nothing is registered under the name.
    bool OpenForm(const QString &formName);

    // The frame's child windows, as they are open now.
    QMdiArea *MdiArea = nullptr;
    QWidget *ChildWindow(const QString &formName) const;
    QWidget *OpenWindow(const QString &formName) const;

    // ---- Actions ----
    QAction *A_KOJI, *A_MITSUMORI, *A_SEIKYU, *A_NYUKIN, *A_TYUMON;
    QAction *A_M_BUZAI, *A_M_FORMAT, *A_M_CUSTMOR, *A_M_HATTYUSAKI, *A_M_SYAIN;
    QAction *A_M_G_SYOZOKU, *A_M_GYOSYA, *A_M_KAISYA;
    QAction *A_KANKYO, *A_LOCK, *A_BACKUP, *A_RESTORE, *A_YUBIN_UTIL, *A_CONVERT, *A_M_REFRESH;
    QAction *A_CLOSE, *A_MANUAL, *A_HOMEPAGE, *A_HOMEPAGE_UPDATE, *A_MENU;
    QAction *A_CHILD_COUNT, *A_ENABLED, *A_DISABLED, *A_AUTO_BACKUP, *A_OLD_DATA_CHK;
    QAction *A_FB_SVC_CHK, *A_RIEKI_RITSU_FORMAT_CHANGE, *A_MITSUMORI_SUB;
    // The twenty actions switched by A_ENABLED and A_DISABLED.
    QList<QAction *> WorkActions() const;
    QAction *ActionByName(const QString &name) const;

    QTabWidget *PageControl1 = nullptr;
    // The clipboard keys of the editors' line grids (owned by the window).
    TDM_keyhook *DM_keyhook = nullptr;
    QMenu *MMI_MENU_VELA = nullptr;
    QMenu *MMI_MASTER_VELA = nullptr;

    // The rights of the run: a work action is granted by A_ENABLED, taken by
    // A_DISABLED, and after a failed start only "環境設定" is granted. An
    // action is enabled when it is granted and, for the child windows, when
    // its window is registered.
    bool HasRight(QAction *action) const;
    // Refuses with "実行する権限がありません。" when `action` is not granted.
    bool CheckRight(QAction *action);
    // Enables the work actions that are granted and whose windows exist.
    void UpdateWorkActions();

    // After creation: shows the window in an ordinary start; in a
    // command-line start the window stays hidden and only the estimate editor
    // opens. False when there is nothing to run.
    bool StartUp();

    // Opens the estimate editor of a command-line start (`OPEN_M_ID` and
    // `LOCATE_M_SUB_ID` from the arguments); set by the estimate editor.
    static inline std::function<bool(TF_main &)> OpenCommandLineEditor;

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

    // The manual that "マニュアル" opens (a PDF in the program folder).
    static QString ManualFile();

    // True when the server settings name this computer.
    static bool IsLocalServer(const TMainSettings &s);

    // Why a database could not be used, told apart by the engine's answer:
    // the server not reached, the path missing or a folder, a file that is
    // no database, one cut short or damaged, one that cannot be opened (its
    // rights), or a database without the program's tables.
    enum class DatabaseFault { Unreachable, Missing, Folder, NotADatabase, Damaged, Unreadable, NotOurs };
    static DatabaseFault ClassifyOpenError(const fb::Error &e);
    // What the user is told of a fault other than Unreachable: the path and
    // what to check (the engine's text goes behind "詳細").
    static QString DatabaseFaultText(DatabaseFault fault, const QString &path);
    static QString NotADatabaseText(const QString &path);

signals:
    // The environment settings were stored; open windows take them over.
    void settingsChanged();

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
    QAction *makeAction(QAction *&slot, const QString &name, const QString &caption,
                        const QString &hint, bool work);
    void OpenChild(QAction *action, const QString &formName);
    bool RunDialog(const QString &formName);
    void A_KANKYOExecute();
    void A_LOCKExecute();
    void A_M_REFRESHExecute();
    void A_YUBIN_UTILExecute();
    bool ShowWindow(const QString &formName);
    void A_MANUALExecute();
    void A_HOMEPAGE_UPDATEExecute();
    void A_RIEKI_RITSU_FORMAT_CHANGEExecute();
    void A_OLD_DATA_CHKExecute();
    void A_AUTO_BACKUPExecute();
    void ShowConnectionFailure(const QString &text);
    void ShowDatabaseFault(DatabaseFault fault, const QString &path, const QString &engineText);

    QStringList args_;
    QHash<QString, QPointer<QMdiSubWindow>> children_;
    QHash<QString, QPointer<QWidget>> windows_;
    QList<QAction *> work_;
    QSet<QAction *> granted_;
    QSet<QAction *> opening_;
    QHash<QAction *, QString> childForms_;
    bool closing_ = false;
};

extern TF_main *F_main;
