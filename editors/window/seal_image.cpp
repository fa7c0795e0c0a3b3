#include "editors/window/seal_image.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/ui/message_box.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

namespace window {

bool SealImageTransparent(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix();
    return suffix == QLatin1String("png") || suffix == QLatin1String("PNG") || suffix == QLatin1String("Png");
}

void LoadSealImage(QLabel &image, const ds::ClientDataSet &header, QWidget *owner, const QString &errorText)
{
    QString path;
    if (header.Active() && !header.IsEmpty())
        if (const ds::Field *f = header.FindField(QStringLiteral("IMAGE1")))
            path = f->AsString();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        image.clear();
        return;
    }
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    QImage picture = reader.read();
    if (picture.isNull()) {
        image.clear();
        MessageBox::error(errorText + QStringLiteral("\r\n\r\n") + path, owner);
        return;
    }
    if (!SealImageTransparent(path) && picture.hasAlphaChannel()) {
        // An opaque picture: what is see-through in the file shows the
        // window's background.
        QImage opaque(picture.size(), QImage::Format_RGB32);
        opaque.fill(image.palette().color(QPalette::Window));
        QPainter p(&opaque);
        p.drawImage(0, 0, picture);
        p.end();
        picture = opaque;
    }
    image.setPixmap(QPixmap::fromImage(picture).scaled(image.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace window
