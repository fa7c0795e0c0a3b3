#include "editors/document/history_search.h"

#include "platform/dataset/money.h"
#include "platform/db/fbdb.h"
#include "platform/text/unicode_str_utils.h"

#include <algorithm>

namespace history {

const std::array<SearchField, kFieldCount> kSearchFields = {{
    {"E_KOMOKU_NAME", "MS. KOMOKU_NAME", "KOMOKU_NAME", false},
    {"E_SHIYO", "MS. SHIYO", "SHIYO", false},
    {"E_M_SU", "MS. M_SU", nullptr, true},
    {"E_NET_SU1", "MS. Y_SU", nullptr, true},
    {"E_TANI", "MS. TANI", "TANI", false},
    {"E_TEIKA", "MS. TEIKA", nullptr, true},
    {"E_NEBIKI_RITSU", "MS. NEBIKI_RITSU", nullptr, true},
    {"E_SHIKIRI_RITSU", "MS. SHIKIRI_RITSU", nullptr, true},
    {"E_M_TANKA", "MS. M_TANKA", nullptr, true},
    {"E_NET_TANKA1", "MS. Y_TANKA", nullptr, true},
    {"E_TEKIYO", "MS. TEKIYO", "TEKIYO", false},
    {"E_HATTYUSAKI_NAME", "H. HATTYUSAKI_NAME", "HATTYUSAKI_NAME", false},
    {"E_MEMO", "MS. MEMO", "MEMO", false},
}};

namespace {

const QString kSelect = QStringLiteral(
    "SELECT  MS. *,  M. M_NO,  M. M_DATE,  M. KOJI_NAME,  M. CUST_NAME,  H. HATTYUSAKI_CD,  H. HATTYUSAKI_NAME "
    "FROM  T_MITSUMORI M, T_MITSUMORI_SUB MS  LEFT OUTER JOIN T_HATTYUSAKI H ON  MS. HATTYUSAKI_ID = "
    "H. HATTYUSAKI_ID WHERE  M. M_ID = MS. M_ID AND  MS. M_PRINT_FLG IS NULL ");

// The same rows, reached from the item names that match: %1 is the test of
// the names (R. KOMOKU_NAME), the lines are then found by their index. The
// outer joins fix the order in which the engine joins (names, lines,
// estimate), so it never starts from the estimates and reads every line;
// "M. M_ID IS NOT NULL" makes them inner joins again.
const QString kFromByName = QStringLiteral(
    "FROM  (SELECT DISTINCT R. KOMOKU_NAME FROM T_RIREKI_KOMOKU R WHERE %1) RN "
    "LEFT OUTER JOIN T_MITSUMORI_SUB MS ON  MS. KOMOKU_NAME = RN. KOMOKU_NAME "
    "LEFT OUTER JOIN T_MITSUMORI M ON  M. M_ID = MS. M_ID "
    "LEFT OUTER JOIN T_HATTYUSAKI H ON  MS. HATTYUSAKI_ID = H. HATTYUSAKI_ID "
    "WHERE  M. M_ID IS NOT NULL AND  MS. M_PRINT_FLG IS NULL ");
// The lines first in the other searches, so an exact item name is looked up
// in the index of the names.
const QString kFromLines = QStringLiteral(
    "FROM  T_MITSUMORI_SUB MS "
    "LEFT OUTER JOIN T_MITSUMORI M ON  M. M_ID = MS. M_ID "
    "LEFT OUTER JOIN T_HATTYUSAKI H ON  MS. HATTYUSAKI_ID = H. HATTYUSAKI_ID "
    "WHERE  M. M_ID IS NOT NULL AND  MS. M_PRINT_FLG IS NULL ");
// The ids of the lines found in their order (%1: the ids with the values
// they are ordered by, HIT_K1...; %2: as many NULLs; %3: the order). The
// engine's sort carries every column the sorted tables are read for, the
// tested item names, specifications and notes among them: sorting the lines
// found themselves cost several times finding them. Sorted above a UNION
// (with a part that gives no row) it carries only the ids and the values.
const QString kHitIds = QStringLiteral(
    "SELECT HIT_ID FROM (SELECT %1 %4UNION ALL SELECT %2 FROM RDB$DATABASE WHERE 1 = 0) HIT_ROWS ORDER BY %3");
// The columns of the lines found, joined to their ids in that order.
const QString kHits = QStringLiteral(
    "SELECT  MS. *,  M. M_NO,  M. M_DATE,  M. KOJI_NAME,  M. CUST_NAME,  H. HATTYUSAKI_CD,  H. HATTYUSAKI_NAME "
    "FROM (%1) HITS "
    "LEFT OUTER JOIN T_MITSUMORI_SUB MS ON  MS. M_SUB_ID = HITS. HIT_ID "
    "LEFT OUTER JOIN T_MITSUMORI M ON  M. M_ID = MS. M_ID "
    "LEFT OUTER JOIN T_HATTYUSAKI H ON  MS. HATTYUSAKI_ID = H. HATTYUSAKI_ID ");

// The columns a title click may order by, with their table alias.
struct SortKey {
    const char *field;
    const char *column;
};
const SortKey kSortColumns[] = {
    {"KOMOKU_NAME", "MS. KOMOKU_NAME"},     {"SHIYO", "MS. SHIYO"},
    {"M_SU", "MS. M_SU"},                   {"Y_SU", "MS. Y_SU"},
    {"TANI", "MS. TANI"},                   {"TEIKA", "MS. TEIKA"},
    {"NEBIKI_RITSU", "MS. NEBIKI_RITSU"},   {"SHIKIRI_RITSU", "MS. SHIKIRI_RITSU"},
    {"M_TANKA", "MS. M_TANKA"},             {"Y_TANKA", "MS. Y_TANKA"},
    {"TEKIYO", "MS. TEKIYO"},               {"HATTYUSAKI_NAME", "H. HATTYUSAKI_NAME"},
    {"HATTYUSAKI_CD", "H. HATTYUSAKI_CD"},  {"MEMO", "MS. MEMO"},
    {"SYUKEI_NAME", "MS. SYUKEI_NAME"},     {"ROUMUHI_FLG", "MS. ROUMUHI_FLG"},
    {"TAX_FLG", "MS. TAX_FLG"},             {"M_DATE", "M. M_DATE"},
    {"M_NO", "M. M_NO"},                    {"CUST_NAME", "M. CUST_NAME"},
    {"KOJI_NAME", "M. KOJI_NAME"},          {"M_KEI", "MS. M_KEI"},
    {"Y_KEI", "MS. Y_KEI"},
};

// " (C op :P   OR   C op :P_F   OR   C op :P_H) "; a LIKE names its escape
// and takes its pattern as text of `likeWidth` characters: an escaped word
// is up to twice as long as typed and may be longer than the column, which
// the parameter would otherwise be cut to (and refused).
QString textClause(const QString &column, const QString &param, bool like, qsizetype likeWidth = 0)
{
    const QString op = like ? QStringLiteral(" LIKE ") : QStringLiteral(" = ");
    const QString escape = like ? QStringLiteral(" ESCAPE '\\'") : QString();
    auto value = [&](const QString &name) {
        return like ? QStringLiteral("CAST(:%1 AS VARCHAR(%2))").arg(name).arg(std::max<qsizetype>(likeWidth, 1))
                    : QLatin1Char(':') + name;
    };
    return QStringLiteral(" (") + column + op + value(param) + escape + QStringLiteral(" ") +
           QStringLiteral("  OR ") + QStringLiteral("  ") + column + op + value(param + QStringLiteral("_F")) +
           escape + QStringLiteral(" ") + QStringLiteral("  OR ") + QStringLiteral("  ") + column + op +
           value(param + QStringLiteral("_H")) + escape + QStringLiteral(") ");
}

// The longest of a field's three patterns.
qsizetype longest(const QString (&patterns)[3])
{
    return std::max({patterns[0].size(), patterns[1].size(), patterns[2].size()});
}

}  // namespace

QString EscapeLike(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QChar(kLikeEscape) || c == u'%' || c == u'_')
            out += QChar(kLikeEscape);
        out += c;
    }
    return out;
}

std::optional<QString> NumberText(const QString &typed)
{
    const QString t = typed.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Digits, an optional sign and decimal point only: no separators, no
    // exponent, nothing that could read as something else.
    for (const QChar c : t)
        if ((c < u'0' || c > u'9') && c != u'.' && c != u'-' && c != u'+')
            return std::nullopt;
    const std::optional<Money> m = Money::parse(t);
    if (!m)
        return std::nullopt;
    return m->toShortString();
}

std::optional<QString> SortColumn(const QString &sortField)
{
    for (const SortKey &s : kSortColumns)
        if (sortField == QLatin1String(s.field))
            return QString::fromLatin1(s.column);
    return std::nullopt;
}

bool NameListAvailable(fb::Connection &c)
{
    try {
        fb::Statement q(c, QStringLiteral(
                               "SELECT (SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME IN "
                               "('T_RIREKI_KOMOKU_NAME', 'T_MITSUMORI_SUB_KOMOKU_NAME') AND "
                               "COALESCE(RDB$INDEX_INACTIVE, 0) = 0) + (SELECT COUNT(*) FROM RDB$TRIGGERS WHERE "
                               "RDB$TRIGGER_NAME = 'T_MITSUMORI_SUB_RIREKI' AND COALESCE(RDB$TRIGGER_INACTIVE, 0) = 0) "
                               "FROM RDB$DATABASE"));
        q.open();
        return q.fetch() && q.asInt(0) == 3;
    } catch (const std::exception &) {
        return false;
    }
}

std::optional<Query> BuildQuery(const SearchTexts &texts, Match match, const QString &sortField, bool viaNameList)
{
    if (texts[0].trimmed().isEmpty() && texts[1].trimmed().isEmpty())
        return std::nullopt;
    const bool exact = match == Match::Exact;
    Query q;
    // With the name list (and so the index of the item names) the ids of
    // the lines found are sorted, as below.
    q.sql = viaNameList ? kFromLines : kSelect;
    const bool byName = viaNameList && !exact && !texts[0].trimmed().isEmpty();
    if (byName) {
        // The names are found first: DISTINCT gives each line of a name once
        // (names equal but for trailing blanks fall together, the LIKE on the
        // line below tells them apart again).
        const QString typed = texts[0];
        const QString variants[3] = {typed, UnicodeStrUtils::MapText(typed, UnicodeStrUtils::LCMAP_FULLWIDTH),
                                     UnicodeStrUtils::MapText(typed, UnicodeStrUtils::LCMAP_HALFWIDTH)};
        const QString names[3] = {QStringLiteral("R_KOMOKU_NAME"), QStringLiteral("R_KOMOKU_NAME_F"),
                                  QStringLiteral("R_KOMOKU_NAME_H")};
        QString patterns[3];
        for (int v = 0; v < 3; ++v) {
            patterns[v] = QStringLiteral("%") + EscapeLike(variants[v]) + QStringLiteral("%");
            q.params.insert(names[v], patterns[v]);
        }
        q.sql = kFromByName.arg(
            textClause(QStringLiteral("R. KOMOKU_NAME"), QStringLiteral("R_KOMOKU_NAME"), true, longest(patterns)));
    }
    for (int i = 0; i < kFieldCount; ++i) {
        const SearchField &f = kSearchFields[static_cast<size_t>(i)];
        const QString &typed = texts[static_cast<size_t>(i)];
        const QString column = QString::fromLatin1(f.column);
        if (f.number) {
            if (!exact)
                continue;
            if (const std::optional<QString> n = NumberText(typed))
                q.sql += QStringLiteral("AND  %1 = %2 ").arg(column, *n);
            continue;
        }
        const QString param = QString::fromLatin1(f.param);
        if (typed.trimmed().isEmpty()) {
            if (exact)
                q.sql += QStringLiteral("AND  (%1 = '' OR %1 IS NULL) ").arg(column);
            continue;
        }
        // Bound as typed, not trimmed.
        const QString variants[3] = {typed, UnicodeStrUtils::MapText(typed, UnicodeStrUtils::LCMAP_FULLWIDTH),
                                     UnicodeStrUtils::MapText(typed, UnicodeStrUtils::LCMAP_HALFWIDTH)};
        const QString names[3] = {param, param + QStringLiteral("_F"), param + QStringLiteral("_H")};
        QString patterns[3];
        for (int v = 0; v < 3; ++v) {
            patterns[v] = exact ? variants[v] : QStringLiteral("%") + EscapeLike(variants[v]) + QStringLiteral("%");
            q.params.insert(names[v], patterns[v]);
        }
        q.sql += QStringLiteral("AND ") + textClause(column, param, !exact, longest(patterns));
    }
    QStringList keys = {QStringLiteral("M. M_DATE"), QStringLiteral("M. M_NO"), QStringLiteral("MS. M_SUB_ID")};
    // Lines equal in the title's column and of one estimate stand in the
    // order of their ids, so that the order never depends on the plan.
    if (const std::optional<QString> column = SortColumn(sortField))
        keys = {*column, QStringLiteral("MS. M_ID"), QStringLiteral("MS. M_SUB_ID")};
    if (!viaNameList) {
        q.sql += QStringLiteral("ORDER BY  ") + keys.join(QStringLiteral(",  ")) + u' ';
        return q;
    }
    QStringList selected = {QStringLiteral("MS. M_SUB_ID AS HIT_ID")};
    QStringList nulls = {QStringLiteral("NULL")};
    QStringList order;
    for (int k = 0; k < keys.size(); ++k) {
        selected << QStringLiteral("%1 AS HIT_K%2").arg(keys.at(k)).arg(k + 1);
        nulls << QStringLiteral("NULL");
        order << QStringLiteral("HIT_K%1").arg(k + 1);
    }
    q.sql = kHits.arg(kHitIds.arg(selected.join(QStringLiteral(", ")), nulls.join(QStringLiteral(", ")),
                                  order.join(QStringLiteral(", ")), q.sql));
    return q;
}

}  // namespace history
