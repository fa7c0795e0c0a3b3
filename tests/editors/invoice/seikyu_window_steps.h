#pragma once
// Steps of the invoice window tests: focus a line by its name, and run the
// entry a user finds in the menu bar or the tool bar under its caption.

#include "editors/invoice/f_seikyu_sub.h"
#include "tests/support/menu_walker.h"

#include <QAction>
#include <QApplication>
#include <QTreeView>

#include <gtest/gtest.h>

namespace seikyu_steps {

inline void focusLine(TF_seikyu_sub &w, const QString &name)
{
    TSeikyuTree &t = w.Document().VST();
    for (tree::NodeId n = t.First(); n != tree::NoNode; n = t.Next(n))
        if (t.Data(n).R_KOMOKU_NAME == name) {
            w.Document().FocusLine(n);
            w.showFocus();
            w.VST->setFocus();
            return;
        }
    FAIL() << name.toStdString();
}

// Runs the entry a user finds at `where` ("toolbar" or a menu) under
// `caption`; false when it is not there or not offered.
inline bool choose(TF_seikyu_sub &w, const QString &where, const QString &caption)
{
    return menuwalk::Choose(w, where, caption);
}

}  // namespace seikyu_steps
