#pragma once
// Paths of a project's folder, files and pictures. Clients on Windows store
// them with backslashes, this program with slashes: both are read as
// separators, so a file inside the project folder is shown relative to it
// whichever client stored it.

#include <QString>

namespace koji_paths {

// The path with every separator as "/".
inline QString Normalised(const QString &path)
{
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

// The path as the project shows it: with every occurrence of the project
// folder followed by a separator removed (a path inside the folder becomes
// relative to it); empty stays empty. Either separator matches either; what
// remains keeps the separators it was stored with.
inline QString Shown(const QString &path, const QString &folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return path;
    QString f = Normalised(folder);
    while (f.size() > 1 && f.endsWith(QLatin1Char('/')))
        f.chop(1);
    const QString prefix = f + QLatin1Char('/');
    // Normalising keeps every character's place, so the places found in the
    // normalised text are the places in the stored one.
    QString n = Normalised(path);
    QString shown = path;
    for (qsizetype at = n.indexOf(prefix); at >= 0; at = n.indexOf(prefix, at)) {
        n.remove(at, prefix.size());
        shown.remove(at, prefix.size());
    }
    return shown;
}

// The path to open on this machine: separators normalised.
inline QString Local(const QString &path)
{
    return Normalised(path);
}

}  // namespace koji_paths
