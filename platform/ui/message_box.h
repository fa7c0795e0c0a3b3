#pragma once
// The message boxes of the window layer: the facade itself has no widgets
// (platform/prompt/message_box.h); this part shows its requests as modal
// boxes once installed.

#include "platform/prompt/message_box.h"

namespace ui {
// Makes MessageBox show real boxes and prompt::BusyNotice the wait panel
// TF_close (the program does it at start).
void InstallPrompts();
// The modal box itself (what InstallPrompts installs).
MessageBox::Result ShowBox(const MessageBox::Request &req, QWidget *parent);
// The window a box stands over (InstallPrompts makes it the rule): the
// modal window the user works in when the named window is not it or
// below it (a box asked for the main window while an editor is up), the
// active window when none is named or the named one owns the active one;
// else the named window.
QWidget *BoxOwner(QWidget *named);
}  // namespace ui
