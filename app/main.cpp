#include "app/start/program_start.h"

#include <QApplication>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QuillmarkVela3"));
    QApplication::setOrganizationName(QStringLiteral("TARNWICKS"));
    QApplication::setApplicationVersion(QStringLiteral(QV_VERSION));
    return start::RunProgram(app);
}
