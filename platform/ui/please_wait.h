#pragma once
// The borderless please-wait panel shown while a long step runs (backup,
// restore, database update, shutdown). The caller puts its text into Label1
// and shows the panel without modality; closing hides it.

#include <QWidget>

class QLabel;

// Lays out `host` as a wait panel (276 x 136: a white upper part with a bold
// caption over "しはらくお待ちください", a gradient strip, a coloured band) and
// returns the caption label, named `captionName`.
QLabel *BuildWaitPanel(QWidget *host, const QString &caption, const QString &captionName);

class TF_close : public QWidget {
public:
    // Centred on `owner` when given, else on the screen.
    explicit TF_close(QWidget *owner = nullptr);
    ~TF_close() override;

    // The caller's text, shown in bold.
    QLabel *Label1 = nullptr;

    // Shows the panel without modality and paints it at once.
    void ShowNow();

    // How often any panel has been shown in this process (lets tests see
    // whether a step ran behind the panel).
    static int ShowCount();

protected:
    void showEvent(QShowEvent *e) override;

private:
    QWidget *owner_ = nullptr;
};

// The panel on screen, if any (set while one exists).
extern TF_close *F_close;
