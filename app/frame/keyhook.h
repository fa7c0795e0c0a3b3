#pragma once
// The clipboard keys of the document editors' line grids: Ctrl+C, Ctrl+V and
// Ctrl+X pressed in a line grid that is not editing a cell open the cell's
// editor first, so that the key acts on the cell's text. The main window
// creates the hook at start; the editors name their line grids.

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;
namespace grid { class TMultiTitleJvDBGrid; }

class TDM_keyhook : public QObject {
    Q_OBJECT
public:
    explicit TDM_keyhook(QObject *owner = nullptr);
    ~TDM_keyhook() override;

    // An editor window and its line grids, in the order they are looked at.
    // The estimate, invoice and order editors register in that order; an
    // entry goes when its window is destroyed.
    static void WatchEditor(QWidget *window, const QList<grid::TMultiTitleJvDBGrid *> &grids);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
