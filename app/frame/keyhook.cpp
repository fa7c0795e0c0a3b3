#include "app/frame/keyhook.h"

#include "app/grid/multi_title_grid.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

struct Editor {
    QPointer<QWidget> window;
    QList<QPointer<grid::TMultiTitleJvDBGrid>> grids;
};

QList<Editor> &editors()
{
    static QList<Editor> list;
    return list;
}

bool isClipboardKey(const QKeyEvent *key)
{
    const Qt::KeyboardModifiers mods = key->modifiers();
    if (!(mods & Qt::ControlModifier) || (mods & Qt::ShiftModifier))
        return false;
    return key->key() == Qt::Key_C || key->key() == Qt::Key_V || key->key() == Qt::Key_X;
}

}  // namespace

TDM_keyhook::TDM_keyhook(QObject *owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DM_keyhook"));
    qApp->installEventFilter(this);
}

TDM_keyhook::~TDM_keyhook()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void TDM_keyhook::WatchEditor(QWidget *window, const QList<grid::TMultiTitleJvDBGrid *> &grids)
{
    Editor e;
    e.window = window;
    for (grid::TMultiTitleJvDBGrid *g : grids)
        e.grids << g;
    editors() << e;
}

bool TDM_keyhook::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (!isClipboardKey(key))
        return false;
    editors().removeIf([](const Editor &e) { return e.window.isNull(); });
    QWidget *active = QApplication::activeWindow();
    for (const Editor &e : std::as_const(editors())) {
        if (e.window != active)
            continue;
        for (const auto &g : e.grids) {
            if (!g || watched != g.data() || !g->hasFocus() || g->EditorMode() || g->OnPopUpFlg())
                continue;
            // Open the cell's editor, then let the key act there.
            g->edit(g->currentIndex());
            QWidget *editor = QApplication::focusWidget();
            if (!g->EditorMode() || !editor || editor == g.data())
                return false;
            QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(),
                           static_cast<quint16>(key->count()));
            QApplication::sendEvent(editor, &copy);
            return true;
        }
        return false;
    }
    return false;
}
