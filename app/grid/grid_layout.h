#pragma once
// The layout file of a grid: its columns in display order, each with its
// field, width and visibility, as a small JSON document:
//   {"gridLayout": 1, "columns": [{"field": "ID", "width": 80, "visible": true}, ...]}
// A file that does not read completely is rejected as a whole.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace grid {

struct LayoutEntry {
    QString fieldName;
    int width = 0;
    bool visible = true;

    friend bool operator==(const LayoutEntry &, const LayoutEntry &) = default;
};

QByteArray EncodeLayout(const QList<LayoutEntry> &entries);
std::optional<QList<LayoutEntry>> DecodeLayout(const QByteArray &data);

// Writes through a temporary file that replaces `path` only when complete;
// the folder is created when missing. False when nothing was written.
bool WriteLayoutFile(const QString &path, const QList<LayoutEntry> &entries);
// Nothing when the file is missing, unreadable or not a layout.
std::optional<QList<LayoutEntry>> ReadLayoutFile(const QString &path);

}  // namespace grid
