#pragma once
// The purchase-order list (TF_tyumon over CDS_Q_TYUMON) as a list window.

#include "lists/window/list_descriptor.h"

namespace lists {

class TListWindow;

const ListDescriptor &TyumonListDescriptor();

// The open order list (F_tyumon), nullptr when none; cleared when the
// window is destroyed, whoever owned it.
extern TListWindow *F_tyumon;

}  // namespace lists
