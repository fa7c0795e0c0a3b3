#include "masters/kana_search.h"

#include "app/common/main_helpers.h"
#include "platform/text/unicode_str_utils.h"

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
    const QString escaped = EscapeLike(w);
    QStringList parts;
    for (const SearchColumn &c : columns) {
        // The escaped pattern may be longer than the column (every "%", "_"
        // and "\" doubled): it is typed wide enough for the longest word the
        // width lets through, each of its characters escaped.
        parts << QStringLiteral(" %1 LIKE CAST(:W_%1 AS VARCHAR(%2)) ESCAPE '\\' ").arg(c.field).arg(2 * c.width);
        const QVariant limit = LikeParam(w, c.width);  // NULL past the width
        st.params.insert(QStringLiteral("W_") + c.field,
                         limit.isNull() ? QVariant() : QVariant(QString(u'%' + escaped + u'%')));
    }
    st.sql = QStringLiteral("AND (") + parts.join(QStringLiteral("OR")) + QStringLiteral(") ");
    return st;
}

SearchStatement LiteralCodeCondition(const QString &column, const QString &text, int width, const QString &param)
{
    SearchStatement st;
    if (text.isEmpty())
        return st;
    st.sql = QStringLiteral("AND  %1 LIKE CAST(:%2 AS VARCHAR(%3)) ESCAPE '\\' ").arg(column, param).arg(2 * width + 2);
    // A text longer than the column is in no code.
    st.params.insert(param, UnicodeStrUtils::CountChars(text) > width ? QVariant()
                                                                       : QVariant(QString(u'%' + EscapeLike(text) + u'%')));
    return st;
}

namespace {

// A LIKE pattern is typed as the column it is compared with, so a long word
// with escapes would not fit; the patterns get a width of their own: twice
// the longest box (every character escaped) and the two "%".
constexpr int kPatternWidth = 2 * 398 + 2;

}  // namespace

SearchStatement WidthFormsCondition(const QString &column, const QString &text, const QString &param)
{
    SearchStatement st;
    if (text.isEmpty())
        return st;
    const QString forms[] = {text, MainHelpers::HANKAKU_TO_ZENKAKU(text), MainHelpers::ZENKAKU_TO_HANKAKU(text)};
    QStringList parts;
    for (int i = 0; i < 3; ++i) {
        const QString w = EscapeLike(forms[i]);
        const QString p = QStringLiteral("%1_%2").arg(param).arg(i);
        parts << QStringLiteral("%1 LIKE CAST(:%2 AS VARCHAR(%3)) ESCAPE '\\'").arg(column, p).arg(kPatternWidth);
        st.params.insert(p, QString(u'%' + w + u'%'));
    }
    st.sql = QStringLiteral("AND  (") + parts.join(QStringLiteral(" OR ")) + QStringLiteral(") ");
    return st;
}

}  // namespace masters
