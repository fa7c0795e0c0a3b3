#pragma once
// The folder icon set shared by every folder tree and the icon picker of the
// folder dialogs: 38 small pictures of 16 by 16 pixels, indexed from 0 (the
// folder row's IMG).

#include <QIcon>
#include <QList>

namespace lists {

constexpr int kFolderIconCount = 38;

// The whole set, drawn once.
const QList<QIcon> &FolderIcons();
// The picture of `index`; an index outside the set shows picture 0.
QIcon FolderIcon(int index);

}  // namespace lists
