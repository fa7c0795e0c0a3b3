#pragma once
// The invoice list (TF_seikyu over CDS_Q_SEIKYU) and the payment list
// (TF_nyukin over CDS_Q_NYUKIN) as list windows.

#include "lists/window/list_descriptor.h"

namespace lists {

class TListWindow;

const ListDescriptor &SeikyuListDescriptor();
const ListDescriptor &NyukinListDescriptor();

// The open invoice list (F_seikyu) and payment list (F_nyukin); nullptr
// when none. Each is cleared when its window is destroyed, whoever owned it.
extern TListWindow *F_seikyu;
extern TListWindow *F_nyukin;

}  // namespace lists
