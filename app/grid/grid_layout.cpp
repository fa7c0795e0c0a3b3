/*
 * Turns a list of grid columns into a small JSON document and back, and keeps that document in a
 * file. Writing encodes the entries and replaces the target in one step; reading checks the file's
 * existence and size before its bytes are decoded. Decoding is all or nothing: one malformed
 * column rejects the whole layout. The array keeps the order of the entries.
 */
#include "app/grid/grid_layout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace grid {

namespace {

// Raising this makes DecodeLayout refuse every file written under the earlier number.
constexpr int kFormatVersion = 1;
constexpr int kMaxWidth = 100000;
constexpr qint64 kMaxFileSize = 1 << 20;

}  // namespace

QByteArray EncodeLayout(const QList<LayoutEntry> &entries)
{
    QJsonArray cols;
    for (const LayoutEntry &e : entries) {
        QJsonObject o;
        o.insert(QStringLiteral("field"), e.fieldName);
        o.insert(QStringLiteral("width"), e.width);
        o.insert(QStringLiteral("visible"), e.visible);
        cols.append(o);
    }
    QJsonObject root;
    root.insert(QStringLiteral("gridLayout"), kFormatVersion);
    root.insert(QStringLiteral("columns"), cols);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<QList<LayoutEntry>> DecodeLayout(const QByteArray &data)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();
    // A missing or non-integer version becomes -1 and fails like a foreign one.
    if (root.value(QStringLiteral("gridLayout")).toInt(-1) != kFormatVersion)
        return std::nullopt;
    const QJsonValue cols = root.value(QStringLiteral("columns"));
    if (!cols.isArray())
        return std::nullopt;
    // An empty array yields an empty list, which callers can tell from nullopt. Repeated field
    // names are kept.
    QList<LayoutEntry> out;
    for (const QJsonValue &v : cols.toArray()) {
        if (!v.isObject())
            return std::nullopt;
        const QJsonObject o = v.toObject();
        const QJsonValue field = o.value(QStringLiteral("field"));
        const QJsonValue width = o.value(QStringLiteral("width"));
        const QJsonValue visible = o.value(QStringLiteral("visible"));
        if (!field.isString() || field.toString().isEmpty() || !width.isDouble() || !visible.isBool())
            return std::nullopt;
        const double w = width.toDouble();
        // The range test comes first so that the cast stays within int; then 80.5 is refused
        // because it casts to 80.
        if (w < 0 || w > kMaxWidth || w != static_cast<int>(w))
            return std::nullopt;
        out.push_back(LayoutEntry{field.toString(), static_cast<int>(w), visible.toBool()});
    }
    return out;
}

bool WriteLayoutFile(const QString &path, const QList<LayoutEntry> &entries)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray data = EncodeLayout(entries);
    // After a short write the temporary file is dropped and the previous layout stays as it was.
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::optional<QList<LayoutEntry>> ReadLayoutFile(const QString &path)
{
    QFile file(path);
    // Size is tested before reading, so an oversized file is never loaded; exactly 1048576 bytes
    // still passes.
    if (!file.exists() || file.size() > kMaxFileSize || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return DecodeLayout(file.readAll());
}

}  // namespace grid
