/*
 * Builds a fixed-size wait panel from labels and coloured bands, and wraps it in a frameless
 * top-level window. The layout function works on any host widget; the window passes itself as host
 * and keeps the caption label for its caller. The window enters itself in a global pointer while
 * it exists, and its show event feeds a count shared by all such windows.
 */
#include "platform/ui/please_wait.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

TF_close *F_close = nullptr;

namespace {
int &showCounter()
{
    static int count = 0;
    return count;
}
}  // namespace

QLabel *BuildWaitPanel(QWidget *host, const QString &caption, const QString &captionName)
{
    host->setFixedSize(276, 136);
    QFont f(QStringLiteral("Noto Sans CJK JP"), 9);
    host->setFont(f);

    auto *layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *upper = new QWidget(host);
    upper->setAutoFillBackground(true);
    upper->setStyleSheet(QStringLiteral("background: white;"));
    auto *ul = new QVBoxLayout(upper);
    auto *label = new QLabel(caption, upper);
    label->setObjectName(captionName);
    QFont bold = f;
    bold.setBold(true);
    label->setFont(bold);
    auto *wait = new QLabel(QStringLiteral("しはらくお待ちください"), upper);
    wait->setObjectName(QStringLiteral("Label2"));
    ul->addWidget(label);
    ul->addWidget(wait);
    layout->addWidget(upper, 3);

    auto *strip = new QWidget(host);
    strip->setFixedHeight(5);
    strip->setStyleSheet(
        QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 silver, stop:1 white);"));
    layout->addWidget(strip);

    auto *lower = new QWidget(host);
    lower->setStyleSheet(QStringLiteral("background: rgb(207, 221, 235);"));
    layout->addWidget(lower, 1);
    return label;
}

TF_close::TF_close(QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint), owner_(owner)
{
    setObjectName(QStringLiteral("F_close"));
    Label1 = BuildWaitPanel(this, QString(), QStringLiteral("Label1"));
    F_close = this;
}

TF_close::~TF_close()
{
    // A later panel may have taken the pointer over; destroying an older one must not clear it
    // then.
    if (F_close == this)
        F_close = nullptr;
}

void TF_close::ShowNow()
{
    QRect area;
    if (owner_)
        area = owner_->window()->frameGeometry();
    else if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // Without an owner or a screen the rectangle stays invalid and no move is made. An area
    // centred at x 960 puts the left edge at 960 - 138 = 822.
    if (area.isValid())
        move(area.center().x() - width() / 2, area.center().y() - height() / 2);
    show();
    // The caller's long step keeps the event loop from running, so the panel is painted here;
    // processEvents can run other handlers before this returns.
    repaint();
    QCoreApplication::processEvents();
}

int TF_close::ShowCount()
{
    return showCounter();
}

void TF_close::showEvent(QShowEvent *e)
{
    ++showCounter();
    QWidget::showEvent(e);
}
