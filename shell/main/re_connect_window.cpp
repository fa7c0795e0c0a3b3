/*
 * A frameless modal panel runs the blocking reconnect from a zero timer and then accepts itself
 * whatever the outcome, so the caller must read OK_FLG, not the dialog's result.
 */
#include "shell/main/re_connect_window.h"

#include "data/modules/dm_db_m.h"

#include "platform/ui/please_wait.h"

#include <QTimer>

TF_re_connect::TF_re_connect(TDM_db_m &dm, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), dm_(dm)
{
    setObjectName(QStringLiteral("F_re_connect"));
    setModal(true);
    BuildWaitPanel(this, QStringLiteral("データベース再接続中．．．"), QStringLiteral("L_CAPTION"));

    if (owner) {
        QPoint c = owner->geometry().center();
        move(c.x() - width() / 2, c.y() - height() / 2);
    }
}

void TF_re_connect::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (started_)
        return;
    // A window hidden and shown again gets another show event; the flag keeps that from queuing a
    // second reconnect.
    started_ = true;
    OK_FLG = false;
    // Let the window paint, then do the work inside the modal loop.
    QTimer::singleShot(0, this, &TF_re_connect::FormActivate);
}

void TF_re_connect::FormActivate()
{
    repaint();
    OK_FLG = dm_.ReconnectDatabases();
    QTimer::singleShot(0, this, &QDialog::accept);
}
