/*
 * Shows a progress bar with a stop button and turns both the button and the closing of the window
 * into one flag that the working code polls. Nothing here stops the work or moves the bar. Each
 * show resets the flag and the counter, so values set before showing are lost.
 */
#include "platform/ui/progress_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMainWindow>
#include <QScreen>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

TF_progress *F_progress = nullptr;

TF_progress::TF_progress(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("F_progress"));
    // An accepted close deletes the object, so polling code has to look at F_progress, which the
    // destructor clears, before it reads the flag.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("集計中..."));
    auto *layout = new QVBoxLayout(this);
    PB_NOW = new QProgressBar(this);
    PB_NOW->setObjectName(QStringLiteral("PB_NOW"));
    PB_NOW->setMinimumWidth(280);
    B_ABORT = new QPushButton(QStringLiteral("中止"), this);
    B_ABORT->setObjectName(QStringLiteral("B_ABORT"));
    layout->addWidget(PB_NOW);
    layout->addWidget(B_ABORT, 0, Qt::AlignHCenter);
    connect(B_ABORT, &QPushButton::clicked, this, [this] { ABORT_FLG = true; });
    F_progress = this;
}

TF_progress::~TF_progress()
{
    if (F_progress == this)
        F_progress = nullptr;
}

void TF_progress::CentreOnMainWindow()
{
    QWidget *over = nullptr;
    // The first visible main window wins; the active window is only a substitute, and not when it
    // is hidden or this window itself.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && qobject_cast<QMainWindow *>(w)) {
            over = w;
            break;
        }
    if (!over) {
        over = QApplication::activeWindow();
        if (over == this || (over && !over->isVisible()))
            over = nullptr;
    }
    QRect area;
    if (over)
        area = over->frameGeometry();
    else if (QScreen *s = screen() ? screen() : QApplication::primaryScreen())
        area = s->availableGeometry();
    if (!area.isValid())
        return;
    // The size has to be settled before centring, since the top left corner is worked out from it.
    adjustSize();
    QRect r(QPoint(), size());
    r.moveCenter(area.center());
    move(r.topLeft());
}

void TF_progress::showEvent(QShowEvent *e)
{
    ABORT_FLG = false;
    P_COUNT = 0;
    QWidget::showEvent(e);
    B_ABORT->setFocus();
}

void TF_progress::closeEvent(QCloseEvent *e)
{
    // Closing the window while work runs means stop.
    ABORT_FLG = true;
    QWidget::closeEvent(e);
}
