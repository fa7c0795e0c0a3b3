#pragma once
// The common frame of the backup and restore windows: a fixed dialog with a
// group of explanation lines, a few lines in red and one action button, and
// "閉じる" to leave without running it.

#include <QString>
#include <QStringList>

class QAction;
class QDialog;

void BuildMaintenanceLayout(QDialog *dialog, const QString &groupTitle, const QStringList &lines,
                            const QStringList &redLines, QAction *action);
