#pragma once
// The main window: the multiple-document frame of the program, alive for
// the whole run. It holds every user setting as a public property (read
// once at creation) and the run-time state other windows look at.

#include "app/settings/main_settings.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>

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

    // After creation: shows the window in an ordinary start; in a
    // command-line start the window stays hidden and only the estimate editor
    // opens. False when there is nothing to run.
    bool StartUp();

    // Opens the estimate editor of a command-line start (`OPEN_M_ID` and
    // `LOCATE_M_SUB_ID` from the arguments); set by the estimate editor.
    static inline std::function<bool(TF_main &)> OpenCommandLineEditor;

    // The hand-over from a second start: a hidden or minimised window is
    // restored, then brought to the front.
    void WMUser();
    void BringToFront();

private:
    void FormCreate();
    void PlaceWindow();

    QStringList args_;
};

extern TF_main *F_main;
