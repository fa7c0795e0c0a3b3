#pragma once
// Indexes in the order the document lists open in (estimates and invoices
// by number, orders by number, projects by code, payments by date), the id
// breaking ties, in both directions. The list reads its first screen
// by walking one of them, so it needs neither to read nor to sort every
// document before the first row comes; without them the list is the same,
// only slower to show.

#include <QList>
#include <QString>

#include <tuple>

namespace list_index {

struct ListIndex {
    QString name;
    QString sql;
};

inline QList<ListIndex> Indexes()
{
    QList<ListIndex> out;
    for (const auto &[table, number, key] :
         {std::tuple{"T_MITSUMORI", "M_NO", "M_ID"}, std::tuple{"T_SEIKYU", "S_NO", "S_ID"},
          std::tuple{"T_TYUMON", "T_NO", "T_ID"}, std::tuple{"T_KOJI", "KOJI_CD", "KOJI_ID"},
          std::tuple{"T_NYUKIN", "NYUKIN_DATE", "NYUKIN_ID"}}) {
        const QString t = QString::fromLatin1(table), n = QString::fromLatin1(number), k = QString::fromLatin1(key);
        const QString asc = QStringLiteral("%1_LIST_ASC").arg(t);
        const QString desc = QStringLiteral("%1_LIST_DESC").arg(t);
        out.append({asc, QStringLiteral("CREATE INDEX %1 ON %2 (%3, %4)").arg(asc, t, n, k)});
        out.append({desc, QStringLiteral("CREATE DESCENDING INDEX %1 ON %2 (%3, %4)").arg(desc, t, n, k)});
    }
    return out;
}

}  // namespace list_index
