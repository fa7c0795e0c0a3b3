/*
 * Shows a small frameless modal notice while the databases are reconnected, then closes itself.
 * The first showEvent queues FormActivate, which runs the reconnect, stores its outcome in OK_FLG
 * and queues accept(). The dialog is accepted after a failed reconnect too, so success has to be
 * read from OK_FLG, not from the dialog result.
 */
#include "data/re_connect_window.h"

#include "data/dm_db_m.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

TF_re_connect::TF_re_connect(TDM_db_m &dm, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), dm_(dm)
{
    setObjectName(QStringLiteral("F_re_connect"));
    setFixedSize(276, 136);
    setModal(true);
    QFont f(QStringLiteral("Noto Sans CJK JP"), 9);
    setFont(f);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *upper = new QWidget(this);
    upper->setAutoFillBackground(true);
    upper->setStyleSheet(QStringLiteral("background: white;"));
    auto *ul = new QVBoxLayout(upper);
    auto *caption = new QLabel(QStringLiteral("データベース再接続中．．．"), upper);
    caption->setObjectName(QStringLiteral("L_CAPTION"));
    QFont bold = f;
    bold.setBold(true);
    caption->setFont(bold);
    auto *label1 = new QLabel(QStringLiteral("しはらくお待ちください"), upper);
    label1->setObjectName(QStringLiteral("Label1"));
    ul->addWidget(caption);
    ul->addWidget(label1);
    // The stretches 3 and 1 share the height left by the strip: 136 - 5 = 131, about 98 to 33.
    layout->addWidget(upper, 3);

    auto *strip = new QWidget(this);
    strip->setFixedHeight(5);
    strip->setStyleSheet(QStringLiteral("background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 silver, stop:1 white);"));
    layout->addWidget(strip);

    auto *lower = new QWidget(this);
    lower->setStyleSheet(QStringLiteral("background: rgb(207, 221, 235);"));
    layout->addWidget(lower, 1);

    if (owner) {
        QPoint c = owner->geometry().center();
        move(c.x() - width() / 2, c.y() - height() / 2);
    }
}

void TF_re_connect::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // A dialog can be shown again after hiding; the flag keeps the reconnect to one run per
    // object.
    if (started_)
        return;
    started_ = true;
    OK_FLG = false;
    // Let the window paint, then do the work inside the modal loop.
    QTimer::singleShot(0, this, &TF_re_connect::FormActivate);
}

void TF_re_connect::FormActivate()
{
    // Paints at once, because the event loop gets no turn until ReconnectDatabases returns.
    repaint();
    OK_FLG = dm_.ReconnectDatabases();
    QTimer::singleShot(0, this, &QDialog::accept);
}
