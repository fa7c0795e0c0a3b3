#pragma once
// The person in charge's seal on a document's cover: the picture file named
// by the header's IMAGE1, fitted into its label.

#include <QString>

class QLabel;
class QWidget;

namespace ds {
class ClientDataSet;
}

namespace window {

// PNG keeps what is see-through in the file; any other picture is laid on
// the window's background.
bool SealImageTransparent(const QString &path);

// Shows IMAGE1's picture in `image`; empty when the header names none or the
// file is gone. A file that is no picture empties it and says `errorText`
// with the path.
void LoadSealImage(QLabel &image, const ds::ClientDataSet &header, QWidget *owner, const QString &errorText);

}  // namespace window
