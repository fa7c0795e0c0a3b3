#include "shell/start/program_start.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "platform/ui/message_box.h"
#include "platform/ui/safe_application.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

int main(int argc, char **argv)
{
    // An exception that a window lets through is caught where the event
    // was dispatched: reported, and the program goes on with its documents.
    ui::TSafeApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QuillmarkVela3"));
    QApplication::setOrganizationName(QStringLiteral("TARNWICKS"));
    QApplication::setApplicationVersion(QStringLiteral(QV_VERSION));
    ui::InstallPrompts();

    // Qt's own dialogs and buttons (file and folder choosers, standard
    // buttons) speak Japanese; without the translation files they stay in
    // English.
    QTranslator qtTranslation;
    if (qtTranslation.load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                           QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslation);

    // The windows a command-line start can open.
    TF_mitsumori_sub::RegisterCommandLineStart();
    return start::RunProgram(app);
}
