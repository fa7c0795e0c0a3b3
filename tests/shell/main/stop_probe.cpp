// The program's own start over a database the test names, for the stop
// signal tests: once the main window is up, the estimate editor opens on an
// estimate and its cover's 工事名 is changed (or the project editor on a
// project, its 工事名 typed over); then the process waits for the signals
// the test sends.
//
//   stop_probe <DATA.FDB> <ZIP.FDB> [<M_ID>|new|koji:<KOJI_ID>:<KOJI_CD> <KOJI_NAME>]
//              [--answer=Yes|none] [--grace=<ms>]
//
// "new" opens a new estimate (its row reserved as a list reserves it);
// --grace sets the time the windows' questions may take.
// The database password comes in QV_PROBE_PASSWORD. Every message box is
// printed as "asked: <text>" (line ends as "|"); --answer=Yes answers each
// Yes (or OK), --answer=none leaves it open like a user who is away. Prints
// "ready" when the change is made and "ended <code>" when the program's
// start returns.

#include "shell/main/f_main.h"
#include "app/frame/stop_request.h"
#include "shell/start/program_start.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/project/f_koji_sub.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/os/registry.h"
#include "platform/ui/message_box.h"
#include "platform/ui/safe_application.h"

#include <QApplication>
#include <QEventLoop>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTimer>

#include <iostream>

namespace {

void say(const QString &line)
{
    std::cout << line.toStdString() << std::endl;
}

void write(const QString &key, const QString &name, const QString &value)
{
    os::Registry reg;
    reg.OpenKey(key, true);
    reg.WriteString(name, value);
}

}  // namespace

int main(int argc, char **argv)
{
    QStringList args;
    QString answer = QStringLiteral("Yes");
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith(QLatin1String("--answer=")))
            answer = a.mid(9);
        else if (a.startsWith(QLatin1String("--grace=")))
            stop::TStopRequest::GraceMs = a.mid(8).toInt();
        else
            args << a;
    }
    // The program sees no arguments: an ordinary start.
    int qtArgc = 1;
    ui::TSafeApplication app(qtArgc, argv);
    QApplication::setApplicationName(QStringLiteral("QuillmarkVela3"));
    QApplication::setOrganizationName(QStringLiteral("TARNWICKS"));
    ui::InstallPrompts();

    write("\\Path", "DBPath", args.value(0));
    write("\\Path", "ZIPPath", args.value(1));
    write("\\Path", "DB_PASSWORD", qEnvironmentVariable("QV_PROBE_PASSWORD"));
    write("\\Kankyo", "Server", "True");
    write("\\Kankyo", "KIDO_ACTION", QStringLiteral(u"なし"));
    write("\\Kankyo", "AutoBackUp", "False");
    write("\\Kankyo", "FirstTime", "False");

    MessageBox::setAnswerer([answer](const MessageBox::Request &r) {
        QString text = r.text;
        say(QStringLiteral("asked: ") + text.replace(QLatin1String("\r\n"), QLatin1String("|")));
        if (answer == u"none") {
            QEventLoop away;  // nobody answers
            away.exec();
        }
        return r.buttons == MessageBox::Buttons::Ok || r.buttons == MessageBox::Buttons::OkCancel
                   ? MessageBox::Result::Ok
                   : MessageBox::Result::Yes;
    });

    const QString id = args.value(2);
    const QString name = args.value(3);
    if (id.startsWith(QLatin1String("koji:"))) {
        // The project editor as the project list opens it, its 工事名 typed
        // over and left in the field.
        auto *wait = new QTimer(&app);
        QObject::connect(wait, &QTimer::timeout, [wait, id, name] {
            if (!F_main || F_main->OPEN_FLG || !DM_db_m || !DM_db_lookup)
                return;
            wait->stop();
            project::TF_koji_sub::OnCreated = [name](project::TF_koji_sub &w) {
                auto *opened = new QTimer(&w);
                QObject::connect(opened, &QTimer::timeout, &w, [opened, &w, name] {
                    if (!w.isVisible() || w.DBE_KOJI_NAME->text().isEmpty())
                        return;
                    opened->stop();
                    w.DBE_KOJI_NAME->setFocus();
                    w.DBE_KOJI_NAME->selectAll();
                    // Committed through the input method, as Japanese text arrives.
                    QInputMethodEvent commit;
                    commit.setCommitString(name);
                    QApplication::sendEvent(w.DBE_KOJI_NAME, &commit);
                    say(QStringLiteral("ready"));
                });
                opened->start(20);
            };
            project::ProjectOpen open;
            open.request.OPEN_KOJI_ID = id.section(QLatin1Char(':'), 1, 1);
            open.request.OLD_CD = id.section(QLatin1Char(':'), 2, 2);
            project::RunProjectEditor(F_main, open);
            say(QStringLiteral("editor closed"));
        });
        wait->start(20);
    } else if (!id.isEmpty()) {
        // The editor opens as a list opens it (modally), once the main
        // window's first activation has run.
        auto *wait = new QTimer(&app);
        QObject::connect(wait, &QTimer::timeout, [wait, id, name] {
            if (!F_main || F_main->OPEN_FLG || !DM_db_m || !DM_db_lookup)
                return;
            wait->stop();
            TF_mitsumori_sub::OnCreated = [name](TF_mitsumori_sub &w) {
                auto *opened = new QTimer(&w);
                QObject::connect(opened, &QTimer::timeout, &w, [opened, &w, name] {
                    if (!w.IsOpened())
                        return;
                    opened->stop();
                    ds::ClientDataSet &h = w.Document().Header();
                    h.Edit();
                    h.FieldByName(QStringLiteral("KOJI_NAME")).SetAsString(name);
                    h.Post();
                    say(QStringLiteral("ready ") + w.Document().Header().FieldByName(QStringLiteral("M_ID")).AsString());
                });
                opened->start(20);
            };
            TF_mitsumori_sub::OpenRequest r;
            if (id == u"new")
                r.isNew = true;
            else
                r.OPEN_M_ID = id;
            TF_mitsumori_sub::RunModal(F_main, *DM_db_m, *DM_db_lookup, r);
            say(QStringLiteral("editor closed"));
        });
        wait->start(20);
    } else {
        auto *wait = new QTimer(&app);
        QObject::connect(wait, &QTimer::timeout, [wait] {
            if (!F_main || F_main->OPEN_FLG)
                return;
            wait->stop();
            say(QStringLiteral("ready"));
        });
        wait->start(20);
    }
    const int rc = start::RunProgram(app);
    say(QStringLiteral("ended %1").arg(rc));
    return rc;
}
