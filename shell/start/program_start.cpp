#include "shell/start/program_start.h"

#include "shell/main/f_main.h"
#include "app/frame/stop_request.h"
#include "app/settings/main_settings.h"
#include "shell/start/splash.h"
#include "shell/start/windows.h"
#include "data/modules/data_modules.h"
#include "data/modules/dm_db_m.h"
#include "data/routines/reservation.h"
#include "platform/os/registry.h"
#include "platform/db/fbdb.h"
#include "platform/office/warm_office.h"
#include "platform/os/single_instance.h"
#include "platform/os/stop_signals.h"
#include "platform/ui/message_box.h"
#include "platform/ui/safe_application.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QLocale>

#include <exception>
#include <memory>

#include <unistd.h>

namespace start {

QString SecondStartQuestion()
{
    return QStringLiteral("既にQuillmarkVela3が起動しています。\r\n\r\n新規にもう１つQuillmarkVela3を起動しますか?");
}

InstanceDecision DecideInstance(os::SingleInstance &instance, const QStringList &args)
{
    if (!args.value(0).isEmpty())
        return InstanceDecision::StartWithoutOwning;
    if (instance.TryOwn())
        return InstanceDecision::StartOwning;
    if (MessageBox::confirm(SecondStartQuestion(), MessageBox::Buttons::YesNo,
                            MessageBox::Result::Yes) == MessageBox::Result::Yes)
        return InstanceDecision::StartWithoutOwning;
    instance.HandOver();
    return InstanceDecision::HandedOver;
}

QString DamagedSettingsText(const QString &keptAs)
{
    QString text = QStringLiteral("設定ファイルを読み込めませんでした。\r\n初期設定で起動します。");
    if (!keptAs.isEmpty())
        text += QStringLiteral("\r\n\r\n壊れたファイルは次の名前で保存しました：\r\n") + QDir::toNativeSeparators(keptAs);
    return text;
}

bool CheckSettingsFile()
{
    const os::Registry::FileCheck check = os::Registry::CheckFile();
    if (check.damaged)
        MessageBox::warning(DamagedSettingsText(check.keptAs));
    return check.damaged;
}

QString WrongSettingsText(const QStringList &names, const QString &keptAs)
{
    QString text = QStringLiteral("設定ファイルの次の値は形式が正しくないため、初期値で起動します。\r\n\r\n") +
                   names.join(QStringLiteral("\r\n"));
    if (!keptAs.isEmpty())
        text += QStringLiteral("\r\n\r\n元の設定ファイルは次の名前で保存しました：\r\n") +
                QDir::toNativeSeparators(keptAs);
    return text;
}

bool CheckSettingsValues()
{
    // The settings the main window reads, read once ahead of it: a value of
    // the wrong kind is noticed (and the file copied aside) before the
    // defaults that replace it are written back.
    {
        os::Registry reg;
        TMainSettings probe;
        settings::LoadMainSettings(reg, probe);
    }
    const os::Registry::WrongValues wrong = os::Registry::WrongTypedValues();
    if (wrong.names.isEmpty())
        return false;
    MessageBox::warning(WrongSettingsText(wrong.names, wrong.keptAs));
    return true;
}

void FixDateFormat()
{
    // The Japanese locale's short date is "yyyy/MM/dd"; dates the program
    // formats itself use that text directly.
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
}

int RunProgram(QApplication &app)
{
    const QStringList args = app.arguments().mid(1);
    const bool commandLine = !args.value(0).isEmpty();

    os::SingleInstance instance(QString::fromLatin1(kInstanceName));
    const InstanceDecision decision = DecideInstance(instance, args);
    if (decision == InstanceDecision::HandedOver)
        return 0;

    // The session's stop signals reach the program as events, and the
    // database client leaves the connections to the program.
    os::StopSignals stopSignals;
    fb::DeclineShutdownOnSignal();
    // Before the main window exists there is nothing to ask about: a signal
    // is kept for it, and a second one ends the start at once.
    int earlySignal = 0;
    QMetaObject::Connection early =
        QObject::connect(&stopSignals, &os::StopSignals::stopRequested, [&earlySignal](int signalNumber) {
            if (earlySignal != 0)
                ::_exit(128 + signalNumber);
            earlySignal = signalNumber;
        });

    FixDateFormat();
    if (!CheckSettingsFile())
        CheckSettingsValues();

    auto splash = std::make_unique<TF_splash>();
    if (!commandLine)
        splash->MakeSplash();

    QApplication::setApplicationDisplayName(QStringLiteral("QuillmarkVela3"));
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setPointSize(9);
    QApplication::setFont(font);
    RegisterWindows();

    std::unique_ptr<TF_main> mainWindow;
    try {
        CreateDataModules();
        // A command that met a line to the server gone says so in the
        // program's words, however it got there.
        ui::TSafeApplication::SetTranslator(
            [](const std::exception &e) { return DM_db_m ? DM_db_m->KnownErrorText(e) : QString(); });
        mainWindow = std::make_unique<TF_main>(args);
    } catch (const std::exception &e) {
        splash.reset();
        MessageBox::error(QString::fromUtf8(e.what()));
        FreeDataModules();
        return 1;
    }
    splash.reset();
    // A fresh profile's backup and grid folders, so that the first settings
    // dialog is not refused for folders the user never chose.
    settings::CreateDefaultFolders(*mainWindow);

    if (decision == InstanceDecision::StartOwning && instance.Listen())
        QObject::connect(&instance, &os::SingleInstance::raiseRequested, mainWindow.get(),
                         &TF_main::BringToFront);

    // A stop signal is the main window's close request. Ended without the
    // windows closing, the run leaves no converter running and no reserved
    // row of a new document behind (its work is in the recovery copy).
    stop::TStopRequest stopRequest(*mainWindow);
    stop::TStopRequest::BeforeEnd = [] {
        if (DM_db_m)
            reserved_rows::RemoveOwn(DM_db_m->SQLC_DB);
        office::WarmOffice::Instance().EndNow();
    };
    QObject::disconnect(early);
    QObject::connect(&stopSignals, &os::StopSignals::stopRequested, &stopRequest, &stop::TStopRequest::Request);
    if (earlySignal != 0)
        stopRequest.Request(earlySignal);

    const int rc = mainWindow->StartUp() ? app.exec() : 0;
    stop::TStopRequest::BeforeEnd = {};
    // The PDF converter ends with the windows (at once when it is still
    // starting), not at the process's exit.
    office::WarmOffice::Instance().Stop();
    mainWindow.reset();
    FreeDataModules();
    return rc;
}

}  // namespace start
