#pragma once
// The project list (TF_koji over CDS_Q_KOJI) as a list window.

#include "lists/window/list_descriptor.h"

namespace lists {

class TListWindow;

const ListDescriptor &KojiListDescriptor();

// The open project list (F_koji); nullptr when none. Cleared when the
// window is destroyed, whoever owned it.
extern TListWindow *F_koji;

}  // namespace lists
