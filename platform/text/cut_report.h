#pragma once
// Values cut to their field's width while an import or a paste wrote them.
// The cut is kept (a text column holds only so many characters); the user
// is told once per import or paste: where the first cut value was and how
// many were cut, or, before an import stores anything, the first few cut
// values with the text each keeps. The documents' text and workbook
// imports, their pastes and the CSV import of masters share it.

#include <QList>
#include <QString>
#include <QStringList>

namespace doc {

struct CutReport {
    struct Cut {
        int line = 0;
        QString field;
        QString stored;  // the text the field keeps
    };
    static constexpr int kListed = 5;
    // The stored text shown in a listing at most: the rest becomes "…".
    static constexpr int kShownChars = 30;

    int count = 0;
    int firstLine = 0;  // the file's line or the pasted row; 0 when there is none
    QString firstField;
    QList<Cut> listed;  // the first kListed cuts, in the order met

    void note(int line, const QString &field, const QString &stored = {})
    {
        if (count++ == 0) {
            firstLine = line;
            firstField = field;
        }
        if (listed.size() < kListed)
            listed.push_back({line, field, stored});
    }
    bool any() const { return count > 0; }

    // "文字数が多すぎる値を<n>件、入る長さまで切り詰めました。\r\n\r\n最初の値：<line>行　<field>"
    QString Text() const
    {
        QString where = firstLine > 0 ? QStringLiteral("%1行　%2").arg(firstLine).arg(firstField) : firstField;
        return QStringLiteral("文字数が多すぎる値を%1件、入る長さまで切り詰めました。\r\n\r\n最初の値：").arg(count) + where;
    }

    // One line per listed cut, "<line>行　<field>：「<stored text>」", and
    // "ほか<n>件" when more were cut than listed.
    QString Listing() const
    {
        QStringList lines;
        for (const Cut &c : listed) {
            QString shown = c.stored;
            if (shown.size() > kShownChars) {
                const int keep = shown.at(kShownChars - 1).isHighSurrogate() ? kShownChars - 1 : kShownChars;
                shown = shown.left(keep) + QStringLiteral("…");
            }
            lines << QStringLiteral("%1行　%2：「%3」").arg(c.line).arg(c.field, shown);
        }
        if (count > listed.size())
            lines << QStringLiteral("ほか%1件").arg(count - listed.size());
        return lines.join(QStringLiteral("\r\n"));
    }
};

}  // namespace doc
