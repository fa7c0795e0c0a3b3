// The floor of the program's start: a bare Qt program of the same toolkit
// that shows a main window with a menu bar and ends at its first paint,
// printing "main-window <ns>" (CLOCK_MONOTONIC) as the start-up probe does.

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>

#include <cstdio>
#include <ctime>

#include <unistd.h>

namespace {
struct FirstPaint : QObject {
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && o->isWidgetType()) {
            timespec ts{};
            clock_gettime(CLOCK_MONOTONIC, &ts);
            std::printf("main-window %lld\n", static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
            std::fflush(stdout);
            ::_exit(0);
        }
        return false;
    }
};
}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    FirstPaint paint;
    app.installEventFilter(&paint);
    QMainWindow w;
    w.menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    w.resize(1024, 768);
    w.show();
    return app.exec();
}
