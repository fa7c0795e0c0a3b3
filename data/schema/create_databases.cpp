// qv-create-databases <folder> [--replace]: makes an empty, ready DATA.FDB and
// ZIP.FDB in <folder>.
#include "data/schema/database_files.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    // The switch may stand before or after the folder, as it is removed before the arguments are
    // counted. Exit codes: 0 for success, 1 when creation fails, 2 for wrong usage.
    const bool replace = args.removeAll(QStringLiteral("--replace")) > 0;
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: qv-create-databases <folder> [--replace]\n");
        return 2;
    }
    const QString err = DatabaseFiles::CreateDatabasesInFolder(args[0], replace);
    if (!err.isEmpty()) {
        std::fprintf(stderr, "%s\n", err.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
