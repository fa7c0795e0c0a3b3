#include "masters/kana_search.h"

namespace masters {

namespace {

// The initial characters of each row, plain sounds first.
const char16_t *const kRows[] = {
    u"",
    u"あいうえお",
    u"かきくけこがぎぐげご",
    u"さしすせそざじずぜぞ",
    u"たちつてとだぢづでど",
    u"なにぬねの",
    u"はひふへほばびぶべぼぱぴぷぺぽ",
    u"まみむめも",
    u"やゆよ",
    u"らりるれろ",
    u"わをん",
};
constexpr int kTabCount = sizeof(kRows) / sizeof(kRows[0]);

}  // namespace

QStringList KanaTabs()
{
    QStringList tabs{QStringLiteral("全")};
    for (int i = 1; i < kTabCount; ++i)
        tabs << QString(QChar(kRows[i][0]));
    return tabs;
}

QString KanaRowWhere(const QString &column, int tab)
{
    if (tab <= 0 || tab >= kTabCount)
        return {};
    const QString initials = QString::fromUtf16(kRows[tab]);
    QStringList parts;
    for (const QChar c : initials)
        parts << QStringLiteral("%1 LIKE '%2%'").arg(column, c);
    return u'(' + parts.join(QStringLiteral(" OR ")) + QStringLiteral(") ");
}

SearchStatement WordCondition(const QList<SearchColumn> &columns, const QString &word)
{
    SearchStatement st;
    const QString w = word.trimmed();
    if (w.isEmpty() || columns.isEmpty())
        return st;
    QStringList parts;
    for (const SearchColumn &c : columns) {
        parts << QStringLiteral(" %1 LIKE :W_%1 ").arg(c.field);
        st.params.insert(QStringLiteral("W_") + c.field, LikeParam(w, c.width));
    }
    st.sql = QStringLiteral("AND (") + parts.join(QStringLiteral("OR")) + QStringLiteral(") ");
    return st;
}

SearchStatement LiteralWordCondition(const QList<SearchColumn> &columns, const QString &word)
{
    SearchStatement st;
    const QString w = word.trimmed();
    if (w.isEmpty() || columns.isEmpty())
        return st;
    QString escaped = w;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'%', QStringLiteral("\\%")).replace(u'_', QStringLiteral("\\_"));
    QStringList parts;
    for (const SearchColumn &c : columns) {
        parts << QStringLiteral(" %1 LIKE :W_%1 ESCAPE '\\' ").arg(c.field);
        const QVariant limit = LikeParam(w, c.width);  // NULL past the width
        st.params.insert(QStringLiteral("W_") + c.field,
                         limit.isNull() ? QVariant() : QVariant(QString(u'%' + escaped + u'%')));
    }
    st.sql = QStringLiteral("AND (") + parts.join(QStringLiteral("OR")) + QStringLiteral(") ");
    return st;
}

}  // namespace masters
