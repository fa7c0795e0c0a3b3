#pragma once
// The program's preview window closed as a user closes it, for the tests
// that reach a print through a window's commands.

#include "app/print/preview_vb.h"

#include <QApplication>
#include <QString>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

namespace pdf_test {

// Runs `act` while a timer closes the program's preview window with Escape
// once it is up; the preview's title and page count (-1: no preview).
inline std::pair<QString, int> closingPreview(const std::function<void()> &act)
{
    QString title;
    int pages = -1;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto *p = dynamic_cast<TF_preview_vb *>(QApplication::activeModalWidget());
        if (!p || !p->isVisible())
            return;
        watch.stop();
        title = p->TITLE1;
        pages = p->PAGE1;
        QTest::keyClick(p, Qt::Key_Escape);
        if (p->isVisible())
            p->reject();
    });
    watch.start();
    act();
    return {title, pages};
}

}  // namespace pdf_test
