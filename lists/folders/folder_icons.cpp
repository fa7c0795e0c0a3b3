/*
 * Paints the folder pictures in code instead of loading image files. FolderIcons draws the set on
 * its first call and keeps it for the life of the program, and FolderIcon picks one picture from
 * it. Because pixmaps are involved, the first call has to come after the Qt application object
 * exists.
 */
#include "lists/folders/folder_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace lists {

namespace {

// Nineteen colours, each as a closed folder (0..18) and as a folder with a
// sheet in it (19..37).
const QColor kColours[] = {
    QColor(0xE8, 0xB8, 0x40), QColor(0x4A, 0x86, 0xD8), QColor(0xD8, 0x4A, 0x4A), QColor(0x4A, 0xB0, 0x5A),
    QColor(0x9A, 0x5A, 0xC8), QColor(0xF0, 0x8A, 0x30), QColor(0x30, 0xB0, 0xB0), QColor(0xE0, 0x60, 0xA0),
    QColor(0x8A, 0x8A, 0x8A), QColor(0x70, 0x50, 0x30), QColor(0xA0, 0xC0, 0x30), QColor(0x30, 0x50, 0x90),
    QColor(0xB0, 0x30, 0x60), QColor(0x60, 0xA0, 0xE0), QColor(0xC0, 0xA0, 0x70), QColor(0x50, 0x70, 0x50),
    QColor(0xF0, 0xD0, 0x20), QColor(0x40, 0x40, 0x40), QColor(0xE0, 0x90, 0x90),
};
constexpr int kColourCount = static_cast<int>(sizeof(kColours) / sizeof(kColours[0]));
// Ties the colour table to the count in the header; a colour added here without raising that count
// stops the build.
static_assert(kColourCount * 2 == kFolderIconCount);

QIcon draw(int index)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The remainder picks the colour and the size of the index picks the form: 22 gives colour 3
    // with a sheet, 3 the same colour closed.
    const QColor c = kColours[index % kColourCount];
    const QColor edge = c.darker(150);
    // The tab, then the body.
    p.setPen(edge);
    p.setBrush(c.lighter(115));
    p.drawRoundedRect(QRectF(1.5, 2.5, 6, 3), 1, 1);
    if (index >= kColourCount) {
        // A sheet standing out of the folder.
        p.setBrush(Qt::white);
        p.setPen(QColor(0x90, 0x90, 0x90));
        p.drawRect(QRectF(4.5, 3.5, 8, 7));
        p.drawLine(QPointF(6, 5.5), QPointF(11, 5.5));
        p.drawLine(QPointF(6, 7.5), QPointF(11, 7.5));
        p.setPen(edge);
    }
    // Painted last so that it covers the sheet from y 5.5 down, leaving only its top edge in view.
    p.setBrush(c);
    p.drawRoundedRect(QRectF(1.5, 5.5, 13, 9), 1.5, 1.5);
    return QIcon(pm);
}

}  // namespace

const QList<QIcon> &FolderIcons()
{
    static const QList<QIcon> icons = [] {
        QList<QIcon> all;
        for (int i = 0; i < kFolderIconCount; ++i)
            all << draw(i);
        return all;
    }();
    return icons;
}

QIcon FolderIcon(int index)
{
    const QList<QIcon> &all = FolderIcons();
    return all.value(index >= 0 && index < all.size() ? index : 0);
}

}  // namespace lists
