/*
 * Builds the two database files from SQL scripts held in the program's Qt resources.
 * CreateDatabasesInFolder checks both targets, then has each database made under a temporary name
 * and moved into place. Script errors travel as fb::Error and become the returned text.
 */
#include "data/schema/database_files.h"

#include "platform/db/sqlscript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace DatabaseFiles {

QString Script(const QString &name)
{
    QFile f(QStringLiteral(":/sql/") + name);
    if (!f.open(QIODevice::ReadOnly))
        throw fb::Error(QStringLiteral("%1 が見つかりません。").arg(name));
    return QString::fromUtf8(f.readAll());
}

void CreateBusinessDatabase(const fb::ConnectParams &params)
{
    fb::Connection c;
    c.createDatabase(params);
    // Tables must exist before the rows script fills them.
    fb::runSqlScript(c, Script(QStringLiteral("data_schema.sql")));
    fb::runSqlScript(c, Script(QStringLiteral("data_rows.sql")));
    c.disconnect();
}

void CreateZipDatabase(const fb::ConnectParams &params)
{
    fb::Connection c;
    c.createDatabase(params);
    fb::runSqlScript(c, Script(QStringLiteral("zip_schema.sql")));
    c.disconnect();
}

QString CreateDatabasesInFolder(const QString &folder, bool replace)
{
    QDir dir(folder);
    if (!dir.exists() && !QDir().mkpath(folder))
        return QStringLiteral("フォルダ %1 を作成できません。").arg(folder);
    struct Job {
        QString name;
        void (*create)(const fb::ConnectParams &);
    };
    const Job jobs[] = {{QStringLiteral("DATA.FDB"), &CreateBusinessDatabase},
                        {QStringLiteral("ZIP.FDB"), &CreateZipDatabase}};
    // Both names are checked before anything is written, so an existing ZIP.FDB stops the run
    // before DATA.FDB is made.
    for (const Job &job : jobs) {
        const QString target = dir.absoluteFilePath(job.name);
        if (QFileInfo::exists(target) && !replace)
            return QStringLiteral("%1 は既に存在します。").arg(target);
    }
    for (const Job &job : jobs) {
        const QString target = dir.absoluteFilePath(job.name);
        const QString temp = target + QStringLiteral(".creating");
        // Clears what an interrupted run may have left.
        QFile::remove(temp);
        try {
            fb::ConnectParams p;
            p.database = temp;
            job.create(p);
        } catch (const fb::Error &e) {
            QFile::remove(temp);
            return e.text();
        }
        // QFile::rename does not overwrite, so the old file has to go first. A failure on the
        // second database leaves the first already in place.
        QFile::remove(target);
        if (!QFile::rename(temp, target)) {
            QFile::remove(temp);
            return QStringLiteral("%1 を作成できません。").arg(target);
        }
    }
    return QString();
}

}  // namespace DatabaseFiles
