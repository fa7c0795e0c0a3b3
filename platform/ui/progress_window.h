#pragma once
// The small stay-on-top progress window with its "中止" button. The caller
// moves the bar, counts in P_COUNT and polls ABORT_FLG; closing frees it.

#include <QWidget>

class QProgressBar;
class QPushButton;

class TF_progress : public QWidget {
public:
    explicit TF_progress(QWidget *owner = nullptr);
    ~TF_progress() override;

    QProgressBar *PB_NOW = nullptr;
    QPushButton *B_ABORT = nullptr;  // "中止"
    int P_COUNT = 0;
    bool ABORT_FLG = false;

    // Puts the window over the middle of the program's main window (else of
    // the window the user works in, else of the screen).
    void CentreOnMainWindow();

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
};

// The progress window on screen, if any.
extern TF_progress *F_progress;
