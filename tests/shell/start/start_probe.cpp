// A program start cut down to the single-instance decision, for the tests:
// it prints what it decided and, when it owns the lock, waits to be raised.
//   start_probe --name=<lock> [--answer=Yes|No] [--hold] [program arguments]

#include "shell/main/f_main.h"
#include "shell/start/program_start.h"
#include "platform/os/single_instance.h"
#include "platform/ui/message_box.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

namespace {
// Standard output is a pipe when a test starts this program, and a pipe is buffered in blocks.
// Without the flush a held process would keep "ready" in its buffer and the waiting test would
// time out.
void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QString name;
    QString answer = QStringLiteral("No");
    bool hold = false;
    QStringList args;
    for (const QString &a : app.arguments().mid(1)) {
        if (a.startsWith(QLatin1String("--name=")))
            name = a.mid(7);
        else if (a.startsWith(QLatin1String("--answer=")))
            answer = a.mid(9);
        else if (a == QLatin1String("--hold"))
            hold = true;
        else
            args << a;
    }
    // Installed before the decision below, which may ask. The question's text and its Yes default
    // are checked here, so a wrong box shows up as a different printed line.
    MessageBox::setAnswerer([&](const MessageBox::Request &req) {
        say(req.text == start::SecondStartQuestion() && req.defaultButton == MessageBox::Result::Yes
                ? "asked"
                : "asked-something-else");
        return answer == QLatin1String("Yes") ? MessageBox::Result::Yes : MessageBox::Result::No;
    });

    os::SingleInstance instance(name);
    switch (start::DecideInstance(instance, args)) {
    case start::InstanceDecision::HandedOver:
        say("handed-over");
        return 0;
    case start::InstanceDecision::StartWithoutOwning:
        say("second");
        break;
    case start::InstanceDecision::StartOwning:
        say("owner");
        break;
    }
    if (!hold)
        return 0;

    TF_main window(args);  // created hidden, as a minimised-away window would be
    // "ready" is printed after this, so a reader that has seen it knows an owning process has
    // already tried to listen.
    if (instance.Owns() && instance.Listen()) {
        QObject::connect(&instance, &os::SingleInstance::raiseRequested, &window, [&] {
            // Read before BringToFront, which may change it: hidden before and visible after
            // prints "raised-and-restored", while a window that stays hidden prints plain
            // "raised".
            const bool wasVisible = window.isVisible();
            window.BringToFront();
            say(wasVisible ? "raised" : (window.isVisible() ? "raised-and-restored" : "raised"));
            QTimer::singleShot(0, &app, &QCoreApplication::quit);
        });
    }
    say("ready");
    // Ends a held process that nobody raises or kills after 30 seconds.
    QTimer::singleShot(30000, &app, &QCoreApplication::quit);
    return app.exec();
}
