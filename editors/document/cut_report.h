#pragma once
// Values cut to their field's width while an import or a paste wrote them.
// The cut is kept (a text column holds only so many characters); the user
// is told once per import or paste: where the first cut value was and how
// many were cut.

#include <QString>

namespace doc {

struct CutReport {
    int count = 0;
    int firstLine = 0;  // the file's line or the pasted row; 0 when there is none
    QString firstField;

    void note(int line, const QString &field)
    {
        if (count++ == 0) {
            firstLine = line;
            firstField = field;
        }
    }
    bool any() const { return count > 0; }

    // "文字数が多すぎる値を<n>件、入る長さまで切り詰めました。\r\n\r\n最初の値：<line>行　<field>"
    QString Text() const
    {
        QString where = firstLine > 0 ? QStringLiteral("%1行　%2").arg(firstLine).arg(firstField) : firstField;
        return QStringLiteral("文字数が多すぎる値を%1件、入る長さまで切り詰めました。\r\n\r\n最初の値：").arg(count) + where;
    }
};

}  // namespace doc
