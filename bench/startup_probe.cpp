// The program's own start (main.cpp's steps, then start::RunProgram) with
// milestones for the start-up benchmark: each line "<name> <ns>" on stdout,
// the time on CLOCK_MONOTONIC. "main" when main() is reached (the loader
// and the static registrations done), "data" when the data modules are
// there, "main-window" at the main window's first paint, "first-window" at
// the first paint of the first window on it (the start-up choice's dialog
// or the list the start-up action opens); then the process ends at once.
//   QV_PROBE_UNTIL=main-window startup_probe: ends at the main window

#include "shell/start/program_start.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "platform/ui/message_box.h"
#include "platform/ui/safe_application.h"

#include <QApplication>
#include <QDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QTranslator>

#include <cstdio>
#include <ctime>

#include <unistd.h>

namespace {

void say(const char *name)
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    std::printf("%s %lld\n", name, static_cast<long long>(ts.tv_sec) * 1000000000LL + ts.tv_nsec);
    std::fflush(stdout);
}

struct Milestones : QObject {
    bool mainPainted = false;
    bool untilMain = false;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() != QEvent::Paint || !o->isWidgetType())
            return false;
        QWidget *top = static_cast<QWidget *>(o)->window();
        if (!mainPainted && qobject_cast<QMainWindow *>(top) && top->objectName() == QLatin1String("F_main")) {
            mainPainted = true;
            say("main-window");
            if (untilMain)
                ::_exit(0);
            return false;
        }
        const bool sub = qobject_cast<QMdiSubWindow *>(o) != nullptr;
        const bool dialog = qobject_cast<QDialog *>(top) != nullptr && top->isVisible();
        if (mainPainted && (sub || dialog)) {
            say("first-window");
            ::_exit(0);
        }
        return false;
    }
};

}  // namespace

int main(int argc, char **argv)
{
    say("main");
    ui::TSafeApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QuillmarkVela3"));
    QApplication::setOrganizationName(QStringLiteral("TARNWICKS"));
    ui::InstallPrompts();
    QTranslator qtTranslation;
    if (qtTranslation.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                           QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslation);
    Milestones milestones;
    milestones.untilMain = qEnvironmentVariable("QV_PROBE_UNTIL") == QLatin1String("main-window");
    app.installEventFilter(&milestones);
    TF_mitsumori_sub::RegisterCommandLineStart();
    say("app");
    return start::RunProgram(app);
}
