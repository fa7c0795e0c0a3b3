#include "platform/os/registry.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>
#include <limits>

namespace os {
namespace {

// Marks a key that exists without values, so an empty key survives a save.
const QString kKeyMarker = QStringLiteral(".key");

// A name the store can hold: a key path of non-empty parts, or a value name
// without a separator. Anything else in a file came from elsewhere.
bool usableKey(const QString &key)
{
    if (key.isEmpty() || key.startsWith(u'/') || key.endsWith(u'/') || key.contains(QStringLiteral("//")))
        return false;
    return true;
}

bool usableName(const QString &name)
{
    return !name.isEmpty() && !name.contains(u'/') && name != kKeyMarker;
}

// The registry form of a stored name: "Path/DBPath" -> "\Path\DBPath".
QString registryName(QString stored)
{
    stored.replace(u'/', u'\\');
    return u'\\' + stored;
}

// The values of this run that were found of the wrong kind, and the copy of
// the settings file kept before the first of them was noticed.
struct WrongState {
    QMutex mutex;
    QStringList names;
    QString keptAs;
};

WrongState &wrong()
{
    static WrongState w;
    return w;
}

QString asideName(const QString &path, const QString &suffix)
{
    const QString base = path + suffix + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString aside = base;
    for (int i = 2; QFileInfo::exists(aside); ++i)
        aside = base + u'-' + QString::number(i);
    return aside;
}

void makePrivate(const QString &path);

// Notes a value of the wrong kind. The first one of the run copies the
// file aside as it stands: nothing of this run has been written to it yet,
// since a wrong value is noticed when it is read, before its default can
// be written back.
void noteWrong(const QString &storedName, const QString &file)
{
    WrongState &w = wrong();
    const QMutexLocker lock(&w.mutex);
    const QString name = registryName(storedName);
    if (!w.names.contains(name))
        w.names << name;
    if (!w.keptAs.isEmpty() || file.isEmpty() || !QFile::exists(file))
        return;
    const QString aside = asideName(file, QStringLiteral(".kept-"));
    if (QFile::copy(file, aside)) {
        makePrivate(aside);
        w.keptAs = aside;
    }
}

// The file holds one JSON object per key; strings stay strings and integers
// stay numbers, which is what keeps the two types apart. False when the
// bytes are not such a file at all; a value of another kind (a fraction, a
// number beyond the integer range, true/false, a list) is left out, so that
// its reader takes the default while the other values stay. The
// names left out are added to `wrongNames`.
bool parseStore(const QByteArray &bytes, QSettings::SettingsMap &map, QStringList *wrongNames = nullptr)
{
    if (bytes.trimmed().isEmpty())
        return true;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    const QJsonObject root = doc.object();
    for (auto k = root.begin(); k != root.end(); ++k) {
        if (!usableKey(k.key()))
            continue;
        map.insert(k.key() + u'/' + kKeyMarker, true);
        if (!k.value().isObject()) {
            if (wrongNames)
                *wrongNames << k.key();
            continue;
        }
        const QJsonObject values = k.value().toObject();
        for (auto v = values.begin(); v != values.end(); ++v) {
            if (!usableName(v.key()))
                continue;
            const QString full = k.key() + u'/' + v.key();
            bool kept = false;
            if (v.value().isString()) {
                map.insert(full, v.value().toString());
                kept = true;
            } else if (v.value().isDouble()) {
                const double d = v.value().toDouble();
                if (std::isfinite(d) && std::floor(d) == d && d >= std::numeric_limits<int>::min() &&
                    d <= std::numeric_limits<int>::max()) {
                    map.insert(full, static_cast<int>(d));
                    kept = true;
                }
            }
            if (!kept && wrongNames)
                *wrongNames << full;
        }
    }
    return true;
}

bool readStore(QIODevice &device, QSettings::SettingsMap &map)
{
    QStringList wrongNames;
    const bool ok = parseStore(device.readAll(), map, &wrongNames);
    const auto *file = qobject_cast<QFile *>(&device);
    for (const QString &n : wrongNames)
        noteWrong(n, file ? file->fileName() : QString());
    return ok;
}

bool writeStore(QIODevice &device, const QSettings::SettingsMap &map)
{
    QJsonObject root;
    QMap<QString, QJsonObject> keys;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const qsizetype slash = it.key().lastIndexOf(u'/');
        if (slash <= 0)
            continue;  // values live in keys, never at the base
        const QString key = it.key().left(slash);
        const QString name = it.key().mid(slash + 1);
        QJsonObject &obj = keys[key];
        if (name == kKeyMarker)
            continue;
        if (it.value().typeId() == QMetaType::Int)
            obj.insert(name, it.value().toInt());
        else
            obj.insert(name, it.value().toString());
    }
    for (auto it = keys.begin(); it != keys.end(); ++it)
        root.insert(it.key(), it.value());
    return device.write(QJsonDocument(root).toJson(QJsonDocument::Indented)) >= 0;
}

QSettings::Format storeFormat()
{
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("settings"), readStore, writeStore);
    return format;
}

const QString kOrganisation = QStringLiteral("TARNWICKS");
const QString kApplication = QStringLiteral("KESTREL6");

QString normaliseKey(QString key)
{
    key.replace(u'\\', u'/');
    while (key.startsWith(u'/'))
        key.remove(0, 1);
    while (key.endsWith(u'/'))
        key.chop(1);
    return key;
}

void makePrivate(const QString &path)
{
    if (QFile::exists(path))
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace

QString Registry::DefaultBaseKey()
{
    return QStringLiteral("\\Software\\TARNWICKS\\KESTREL6");
}

void Registry::SetRootFolder(const QString &folder)
{
    QSettings::setPath(storeFormat(), QSettings::UserScope, folder);
}

QString Registry::FilePath()
{
    QSettings s(storeFormat(), QSettings::UserScope, kOrganisation, kApplication);
    return s.fileName();
}

Registry::FileCheck Registry::CheckFile()
{
    FileCheck result;
    const QString path = FilePath();
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return result;
    QSettings::SettingsMap map;
    QStringList wrongNames;
    const QByteArray bytes = file.readAll();
    // The store never writes an empty file (an empty store is "{}"): one
    // without a byte has lost what it held, the database paths among it.
    const bool readable = !bytes.trimmed().isEmpty() && parseStore(bytes, map, &wrongNames);
    file.close();
    if (readable) {
        for (const QString &n : wrongNames)
            noteWrong(n, path);
        return result;
    }

    // Moved, never deleted: the paths and the server's address in it may
    // still be read by hand.
    result.damaged = true;
    const QString aside = asideName(path, QStringLiteral(".damaged-"));
    if (QFile::rename(path, aside)) {
        makePrivate(aside);
        result.keptAs = aside;
    }
    return result;
}

namespace {

std::unique_ptr<QSettings> openStore()
{
    auto s = std::make_unique<QSettings>(storeFormat(), QSettings::UserScope, kOrganisation, kApplication);
    return s;
}

}  // namespace

Registry::WrongValues Registry::WrongTypedValues()
{
    WrongState &w = wrong();
    const QMutexLocker lock(&w.mutex);
    return {w.names, w.keptAs};
}

void Registry::ForgetWrongTypedValues()
{
    WrongState &w = wrong();
    const QMutexLocker lock(&w.mutex);
    w.names.clear();
    w.keptAs.clear();
}

void Registry::noteIfOtherType(const QString &name, RegDataType wanted) const
{
    const RegDataType t = GetDataType(name);
    if (t != RegDataType::None && t != wanted)
        noteWrong(valueKey(name), settings_->fileName());
}

void Registry::NoteUnusableValue(const QString &name) const
{
    noteWrong(valueKey(name), settings_->fileName());
}

Registry::Registry() : settings_(openStore())
{
    // A file that became unreadable since the start is kept aside too, so
    // that no write of this run replaces it.
    if (settings_->status() == QSettings::FormatError && !CheckFile().keptAs.isEmpty())
        settings_ = openStore();
    // The folder and the file are the user's alone: the database password
    // is among the values.
    const QFileInfo info(settings_->fileName());
    QDir().mkpath(info.absolutePath());
    QFile::setPermissions(info.absolutePath(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!info.exists()) {
        // An empty store, whole or not at all: an empty file is a lost one.
        QSaveFile f(info.absoluteFilePath());
        if (f.open(QIODevice::WriteOnly)) {
            f.write("{\n}\n");
            f.commit();
        }
    }
    makePrivate(info.absoluteFilePath());
}

Registry::~Registry()
{
    Flush();
}

QString Registry::group(const QString &key) const
{
    return normaliseKey(key);
}

QString Registry::valueKey(const QString &name) const
{
    return current_ + u'/' + name;
}

bool Registry::OpenKey(const QString &key, bool canCreate)
{
    CloseKey();
    const QString g = group(key);
    if (g.isEmpty() || settings_->status() == QSettings::FormatError)
        return false;
    if (!QFileInfo(settings_->fileName()).isReadable())
        return false;
    if (!KeyExists(g)) {
        if (!canCreate || !settings_->isWritable())
            return false;
        // Like the registry, creating a key creates its parents.
        QString path;
        for (const QString &part : g.split(u'/')) {
            path += (path.isEmpty() ? QString() : QStringLiteral("/")) + part;
            settings_->setValue(path + u'/' + kKeyMarker, true);
        }
    }
    current_ = g;
    open_ = true;
    return true;
}

void Registry::CloseKey()
{
    current_.clear();
    open_ = false;
}

bool Registry::KeyExists(const QString &key) const
{
    const QString g = group(key);
    return settings_->contains(g + u'/' + kKeyMarker);
}

bool Registry::DeleteKey(const QString &key)
{
    const QString g = group(key);
    if (!KeyExists(g))
        return false;
    settings_->remove(g);
    // Nested keys go with it.
    const QString prefix = g + u'/';
    for (const QString &k : settings_->allKeys())
        if (k.startsWith(prefix))
            settings_->remove(k);
    if (current_ == g || current_.startsWith(prefix))
        CloseKey();
    return true;
}

bool Registry::ValueExists(const QString &name) const
{
    return GetDataType(name) != RegDataType::None;
}

RegDataType Registry::GetDataType(const QString &name) const
{
    if (!open_ || name == kKeyMarker)
        return RegDataType::None;
    const QVariant v = settings_->value(valueKey(name));
    if (!v.isValid())
        return RegDataType::None;
    if (v.typeId() == QMetaType::Int)
        return RegDataType::Integer;
    if (v.typeId() == QMetaType::QString)
        return RegDataType::String;
    return RegDataType::None;
}

QStringList Registry::GetValueNames() const
{
    QStringList names;
    if (!open_)
        return names;
    const QString prefix = current_ + u'/';
    for (const QString &k : settings_->allKeys()) {
        if (!k.startsWith(prefix))
            continue;
        const QString name = k.mid(prefix.size());
        if (name.contains(u'/') || name == kKeyMarker)
            continue;
        names << name;
    }
    return names;
}

bool Registry::DeleteValue(const QString &name)
{
    if (!ValueExists(name))
        return false;
    settings_->remove(valueKey(name));
    return true;
}

std::optional<QString> Registry::ReadString(const QString &name) const
{
    if (GetDataType(name) != RegDataType::String)
        return std::nullopt;
    return settings_->value(valueKey(name)).toString();
}

std::optional<int> Registry::ReadInteger(const QString &name) const
{
    if (GetDataType(name) != RegDataType::Integer)
        return std::nullopt;
    return settings_->value(valueKey(name)).toInt();
}

QString Registry::ReadStr(const QString &name, const QString &def) const
{
    const auto v = ReadString(name);
    if (!v)
        noteIfOtherType(name, RegDataType::String);
    return v && !v->isEmpty() ? *v : def;
}

int Registry::ReadInt(const QString &name, int def) const
{
    const auto v = ReadInteger(name);
    if (!v)
        noteIfOtherType(name, RegDataType::Integer);
    return v.value_or(def);
}

void Registry::WriteString(const QString &name, const QString &value)
{
    if (open_)
        settings_->setValue(valueKey(name), value);
}

void Registry::WriteInteger(const QString &name, int value)
{
    if (open_)
        settings_->setValue(valueKey(name), value);
}

Registry::Bounds Registry::ReadBounds() const
{
    return {ReadInteger(QStringLiteral("Top")), ReadInteger(QStringLiteral("Left")),
            ReadInteger(QStringLiteral("Width")), ReadInteger(QStringLiteral("Height"))};
}

void Registry::WriteBounds(int top, int left, int width, int height)
{
    WriteInteger(QStringLiteral("Top"), top);
    WriteInteger(QStringLiteral("Left"), left);
    WriteInteger(QStringLiteral("Width"), width);
    WriteInteger(QStringLiteral("Height"), height);
}

bool Registry::Flush()
{
    settings_->sync();
    makePrivate(settings_->fileName());
    return settings_->status() == QSettings::NoError;
}

}  // namespace os
