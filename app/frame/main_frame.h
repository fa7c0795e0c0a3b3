#pragma once
// What the program's windows know of the main window: the multiple-document
// frame, alive for the whole run. It holds every user setting as a public
// property, carries the frame's commands as actions, grants the rights of
// the run, and opens the other windows through the openers that each window
// registers under its form name. The main window itself (its menus, start-up
// and closing) is built above every window, in the program's shell; the
// windows reach it only through this class and the global `F_main`.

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
class TDM_keyhook;

class TMainFrame : public QMainWindow, public TMainSettings {
    Q_OBJECT
public:
    ~TMainFrame() override;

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
    using ChildFactory = std::function<QWidget *(TMainFrame &)>;
    // A modal dialog; returns its OK_FLG (or true when it has none).
    using DialogRunner = std::function<bool(TMainFrame &)>;
    // A window shown without modality, one at a time (TF_zip_update).
    using WindowFactory = std::function<QWidget *(TMainFrame &)>;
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

    // Opens the estimate editor of a command-line start (`OPEN_M_ID` and
    // `LOCATE_M_SUB_ID` from the arguments); set by the estimate editor.
    static inline std::function<bool(TMainFrame &)> OpenCommandLineEditor;

    // The manual that "マニュアル" opens (a PDF in the program folder).
    static QString ManualFile();

signals:
    // The environment settings were stored; open windows take them over.
    void settingsChanged();

protected:
    // `args`: the program's arguments. The frame becomes `F_main` and the
    // settings of the run.
    explicit TMainFrame(const QStringList &args, QWidget *parent = nullptr);

    // Makes a frame action into `slot`; a work action starts disabled (usable
    // only after the first activation) and is switched by the rights.
    QAction *makeAction(QAction *&slot, const QString &name, const QString &caption,
                        const QString &hint, bool work);
    // The three kinds of opener, run.
    void OpenChild(QAction *action, const QString &formName);
    bool RunDialog(const QString &formName);
    bool ShowWindow(const QString &formName);

    QStringList args_;
    QHash<QString, QPointer<QMdiSubWindow>> children_;
    QHash<QString, QPointer<QWidget>> windows_;
    QList<QAction *> work_;
    QSet<QAction *> granted_;
    QSet<QAction *> opening_;
    // The child window each work action opens.
    QHash<QAction *, QString> childForms_;
};

extern TMainFrame *F_main;
