#include "masters/phrase_history.h"

#include "platform/text/unicode_str_utils.h"

namespace masters {

QVariant LikeParam(const QString &text, int width)
{
    if (UnicodeStrUtils::CountChars(text) > width - 2)
        return QVariant();
    return QString(u'%' + text + u'%');
}

QStringList WordHistory(const QStringList &items, const QString &text, int cap)
{
    QStringList r = items;
    if (!text.isEmpty()) {
        r.prepend(text);
        for (int i = r.size() - 1; i >= 1; --i)
            if (r.at(i) == text)
                r.removeAt(i);
    }
    while (r.size() > cap)
        r.removeLast();
    return r;
}

QString PhraseColumn(PhraseKind kind)
{
    switch (kind) {
    case PhraseKind::Komoku: return QStringLiteral("KOMOKU_NAME");
    case PhraseKind::Shiyo: return QStringLiteral("SHIYO");
    case PhraseKind::Tekiyo: return QStringLiteral("TEKIYO");
    }
    return {};
}

int PhraseHistoryWidth(PhraseKind kind) { return kind == PhraseKind::Shiyo ? 400 : 200; }

namespace {

const QString kMitsumori = QStringLiteral("見積");
const QString kSeikyu = QStringLiteral("請求");
const QString kTyumon = QStringLiteral("注文");

QString orderBy(const QString &order)
{
    return order == kOrderAsc ? QStringLiteral(" 1, 2") : QStringLiteral(" 2 DESC, 1 ASC");
}

}  // namespace

std::optional<SearchStatement> PhraseHistoryStatement(PhraseKind kind, const QString &call,
                                                       const QString &restriction, const QString &search,
                                                       const QString &order)
{
    QString table, link, parentLink;
    if (call == kMitsumori) {
        table = QStringLiteral("T_MITSUMORI_SUB");
        link = QStringLiteral("M_LINK_ID");
        parentLink = QStringLiteral("P_M_LINK_ID");
    } else if (call == kSeikyu) {
        table = QStringLiteral("T_SEIKYU_SUB");
        link = QStringLiteral("S_LINK_ID");
        parentLink = QStringLiteral("P_S_LINK_ID");
    } else if (call == kTyumon) {
        table = QStringLiteral("T_TYUMON_SUB");
    } else {
        return std::nullopt;
    }
    const QString r = restriction.trimmed();
    const QString w = search.trimmed();
    const QString col = PhraseColumn(kind);
    const int width = PhraseHistoryWidth(kind);
    SearchStatement st;
    QString &sql = st.sql;
    const QString select = QStringLiteral("SELECT  C. %1,  COUNT(C. %1) AS SU FROM ").arg(col);

    if (kind == PhraseKind::Komoku) {
        // Orders have no parent lines: their restriction is never used.
        const bool restricted = !r.isEmpty() && call != kTyumon;
        if (restricted) {
            sql = select + QStringLiteral(" %1 C, %1 P WHERE  C. %2 = P. %3 AND  P. KOMOKU_NAME LIKE :PARAM ")
                               .arg(table, parentLink, link);
            if (!w.isEmpty())
                sql += QStringLiteral("AND  C. KOMOKU_NAME LIKE :PARAM2 ");
            sql += QStringLiteral("AND  C. KUBUN_FLG IS NULL ");
            st.params.insert(QStringLiteral("PARAM"), LikeParam(r, width));
        } else {
            sql = select + QStringLiteral(" %1 C WHERE  C. KUBUN_FLG IS NULL ").arg(table);
            if (!w.isEmpty())
                sql += QStringLiteral("AND  C. KOMOKU_NAME LIKE :PARAM2 ");
        }
        sql += QStringLiteral("AND  C. KOMOKU_NAME IS NOT NULL AND  C. KOMOKU_NAME <> '' ");
    } else {
        sql = select + QStringLiteral(" %1 C WHERE  C. %2 IS NOT NULL AND  C. %2 <> '' ").arg(table, col);
        if (!r.isEmpty()) {
            sql += QStringLiteral("AND  C. KOMOKU_NAME LIKE :PARAM ");
            st.params.insert(QStringLiteral("PARAM"), LikeParam(r, width));
        }
        if (!w.isEmpty())
            sql += QStringLiteral("AND  C. %1 LIKE :PARAM2 ").arg(col);
    }
    if (!w.isEmpty())
        st.params.insert(QStringLiteral("PARAM2"), LikeParam(w, width));
    sql += QStringLiteral("GROUP BY  C. %1 ORDER BY").arg(col) + orderBy(order);
    return st;
}

}  // namespace masters
