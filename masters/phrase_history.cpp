/*
 * Builds search words and SQL text without touching a database or a widget. LikeTest writes the
 * condition and LikeParam the value bound to it, and both must be given the same width to fit each
 * other. PhraseHistoryStatement combines them with the table of the calling document into one
 * grouped query and its parameters. WordHistory is independent of the SQL and only reorders a list
 * of strings.
 */
#include "masters/phrase_history.h"

#include "platform/text/unicode_str_utils.h"

namespace masters {

QString EscapeLike(const QString &text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar c : text) {
        // The backslash is escaped too, since it is the ESCAPE character of LikeTest: 50%_A
        // becomes 50\%\_A.
        if (c == u'\\' || c == u'%' || c == u'_')
            out += u'\\';
        out += c;
    }
    return out;
}

QVariant LikeParam(const QString &text, int width)
{
    // Two characters are kept back for the surrounding percent signs. Width 200 accepts 198
    // characters, counted before escaping, and 199 give the null value.
    if (UnicodeStrUtils::CountChars(text) > width - 2)
        return QVariant();
    return QString(u'%' + EscapeLike(text) + u'%');
}

QString LikeTest(const QString &column, const QString &param, int width)
{
    // A text of width - 2 characters, all escaped, doubles in length and gains two percent signs:
    // for width 200 that is 398, inside the 402 declared here.
    return QStringLiteral("%1 LIKE CAST(:%2 AS VARCHAR(%3)) ESCAPE '\\' ").arg(column, param).arg(2 * width + 2);
}

QStringList WordHistory(const QStringList &items, const QString &text, int cap)
{
    QStringList r = items;
    if (!text.isEmpty()) {
        // The new text goes in first and the loop then runs from the end, so a removal never
        // shifts an item still to be tested. A, B, C left with B becomes B, A, B, C and then B, A,
        // C.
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

// The numbers are positions in the SELECT list, 1 the text and 2 its count, so the column order
// there must stay. Equal counts fall back to the text.
QString orderBy(const QString &order)
{
    return order == kOrderAsc ? QStringLiteral(" 1, 2") : QStringLiteral(" 2 DESC, 1 ASC");
}

}  // namespace

std::optional<SearchStatement> PhraseHistoryStatement(PhraseKind kind, const QString &call,
                                                       const QString &restriction, const QString &search,
                                                       const QString &order)
{
    // The two link names stay empty for orders, so the self join below must not be built for them.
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
            // P is the parent line and C the line counted: the restriction tests the parent's item
            // name, the search word the line's own.
            sql = select + QStringLiteral(" %1 C, %1 P WHERE  C. %2 = P. %3 AND  ").arg(table, parentLink, link) +
                  LikeTest(QStringLiteral("P. KOMOKU_NAME"), QStringLiteral("PARAM"), width);
            if (!w.isEmpty())
                sql += QStringLiteral("AND  ") + LikeTest(QStringLiteral("C. KOMOKU_NAME"), QStringLiteral("PARAM2"), width);
            sql += QStringLiteral("AND  C. KUBUN_FLG IS NULL ");
            st.params.insert(QStringLiteral("PARAM"), LikeParam(r, width));
        } else {
            sql = select + QStringLiteral(" %1 C WHERE  C. KUBUN_FLG IS NULL ").arg(table);
            if (!w.isEmpty())
                sql += QStringLiteral("AND  ") + LikeTest(QStringLiteral("C. KOMOKU_NAME"), QStringLiteral("PARAM2"), width);
        }
        sql += QStringLiteral("AND  C. KOMOKU_NAME IS NOT NULL AND  C. KOMOKU_NAME <> '' ");
    } else {
        // The restriction here tests the item name on the same line, so no join is needed.
        sql = select + QStringLiteral(" %1 C WHERE  C. %2 IS NOT NULL AND  C. %2 <> '' ").arg(table, col);
        if (!r.isEmpty()) {
            sql += QStringLiteral("AND  ") + LikeTest(QStringLiteral("C. KOMOKU_NAME"), QStringLiteral("PARAM"), width);
            st.params.insert(QStringLiteral("PARAM"), LikeParam(r, width));
        }
        if (!w.isEmpty())
            sql += QStringLiteral("AND  ") + LikeTest(QStringLiteral("C. ") + col, QStringLiteral("PARAM2"), width);
    }
    // PARAM2 is bound under the same condition that put it into the SQL in both branches; the two
    // must stay in step.
    if (!w.isEmpty())
        st.params.insert(QStringLiteral("PARAM2"), LikeParam(w, width));
    sql += QStringLiteral("GROUP BY  C. %1 ORDER BY").arg(col) + orderBy(order);
    return st;
}

}  // namespace masters
