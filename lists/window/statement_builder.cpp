#include "lists/window/statement_builder.h"

#include "app/common/main_helpers.h"
#include "platform/db/fbdb.h"
#include "platform/text/unicode_str_utils.h"

#include <QRegularExpression>
#include <QSet>

namespace lists {

namespace {

// Appends `piece`, with a blank before it when the text so far ends in none.
void append(QString &sql, const QString &piece)
{
    if (piece.isEmpty())
        return;
    if (!sql.isEmpty() && !sql.back().isSpace() && !piece.front().isSpace())
        sql += u' ';
    sql += piece;
}

QString likeTest(const QString &column, const QString &param)
{
    return QStringLiteral(" %1 LIKE :%2 ESCAPE '\\' ").arg(column, param);
}

bool isNumber(const QString &s, int *value)
{
    bool ok = false;
    const int v = s.toInt(&ok);
    if (ok && value)
        *value = v;
    return ok && !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

}  // namespace

QString SelectClause(const ListDescriptor &d)
{
    QStringList items;
    for (const SelectItem &s : d.select)
        items << (s.expression == s.field || s.expression.endsWith(u'.' + s.field)
                      ? s.expression
                      : s.expression + QStringLiteral(" AS ") + s.field);
    return QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) + u' ';
}

int FieldPosition(const ListDescriptor &d, const QString &field)
{
    for (int i = 0; i < d.select.size(); ++i)
        if (d.select.at(i).field.compare(field, Qt::CaseInsensitive) == 0)
            return i + 1;
    return 0;
}

QString ResolveOrderColumn(const ListDescriptor &d, const QString &stored)
{
    const QString s = stored.trimmed();
    int n = 0;
    if (isNumber(s, &n) && n >= 1 && n <= d.select.size())
        return QString::number(n);
    if (const int pos = FieldPosition(d, s); pos > 0)
        return d.orderForm == OrderColumnForm::Number ? QString::number(pos) : d.select.at(pos - 1).field;
    return d.defaultOrderColumn;
}

QString EscapeLike(const QString &word)
{
    QString r;
    r.reserve(word.size() + 4);
    for (const QChar c : word) {
        if (c == u'\\' || c == u'%' || c == u'_')
            r += u'\\';
        r += c;
    }
    return r;
}

QVariant LIKE_SIZE_CHK(const QString &escapedWord, int width)
{
    if (UnicodeStrUtils::CountChars(escapedWord) > width - 2)
        return QVariant();
    return QString(u'%' + escapedWord + u'%');
}

QString SET_WORD_PARAMS(ListStatement &st, const WordColumn &c, const QString &word)
{
    const QString base = QStringLiteral("W_") + c.paramBase;
    QList<std::pair<QString, QString>> forms{{base, word}};
    if (c.threeForms) {
        forms.append({base + QStringLiteral("_F"), MainHelpers::HANKAKU_TO_ZENKAKU(word)});
        forms.append({base + QStringLiteral("_H"), MainHelpers::ZENKAKU_TO_HANKAKU(word)});
    }
    QStringList tests;
    QStringList seen;
    for (const auto &[name, value] : forms) {
        // A form equal to one before it (a word with nothing to widen or
        // narrow, as most Japanese words) would test the same again: every
        // test costs a pass over each row's text.
        if (seen.contains(value))
            continue;
        seen << value;
        const QString escaped = EscapeLike(value);
        st.params.insert(name, c.sizeChecked ? LIKE_SIZE_CHK(escaped, c.width) : QVariant(QString(u'%' + escaped + u'%')));
        tests << likeTest(c.column, name);
    }
    return tests.join(QStringLiteral("OR"));
}

namespace {

// The joins of `joins` ("LEFT OUTER JOIN <table> <alias> ON ..."), each
// with its alias.
QList<std::pair<QString, QString>> splitJoins(const QString &joins)
{
    QList<std::pair<QString, QString>> out;
    const QString mark = QStringLiteral("LEFT OUTER JOIN ");
    qsizetype at = joins.indexOf(mark);
    while (at >= 0) {
        const qsizetype next = joins.indexOf(mark, at + mark.size());
        const QString join = joins.mid(at, next < 0 ? -1 : next - at);
        const QStringList words = join.simplified().split(u' ');
        out.append({words.value(4), join});
        at = next;
    }
    return out;
}

bool mentions(const QString &sql, const QString &alias)
{
    return QRegularExpression(QStringLiteral("\\b%1\\s*\\.").arg(QRegularExpression::escape(alias))).match(sql).hasMatch();
}

// The search word's and the conditions' tests ("AND (...) AND ..."); the
// parameters go into `st`.
QString filterTests(const ListDescriptor &d, const StatementInput &in, ListStatement &st)
{
    QString where;
    const QString word = in.word.trimmed();
    if (!word.isEmpty() && !d.wordColumns.isEmpty()) {
        QStringList tests;
        for (const WordColumn &c : d.wordColumns)
            tests << SET_WORD_PARAMS(st, c, word);
        QString clause = QStringLiteral("AND (") + tests.join(QStringLiteral("OR"));
        if (in.searchLines && d.lineWordSearch) {
            QStringList lineTests;
            for (const WordColumn &c : d.lineWordSearch->columns)
                lineTests << SET_WORD_PARAMS(st, c, word);
            clause += QStringLiteral("OR") + d.lineWordSearch->outerKey + QStringLiteral(" IN (") +
                      d.lineWordSearch->subSelect + lineTests.join(QStringLiteral("  OR ")) + QStringLiteral(") ");
        }
        clause += QStringLiteral(") ");
        append(where, clause);
    }
    append(where, in.conditions.headerWhere);
    return where;
}

// The descriptor's joins that `uses` names (and those their ON names); all
// of them unless each joins at most one row (ListDescriptor::joinsToOne).
QString neededJoins(const ListDescriptor &d, const QString &uses)
{
    if (!d.joinsToOne)
        return d.joins;
    const QList<std::pair<QString, QString>> all = splitJoins(d.joins);
    QList<bool> keep;
    for (const auto &j : all)
        keep << (j.first.isEmpty() || mentions(uses, j.first));
    for (int i = static_cast<int>(all.size()) - 1; i >= 0; --i)
        if (keep.at(i))
            for (int k = 0; k < i; ++k)
                if (!keep.at(k) && mentions(all.at(i).second, all.at(k).first))
                    keep[k] = true;
    QString joins;
    for (int i = 0; i < all.size(); ++i)
        if (keep.at(i))
            joins += all.at(i).second;
    return joins;
}

// What follows the select list: FROM, the joins, WHERE with the folder, the
// search word and the conditions; the parameters go into `st`. With
// `pruned` only the joins the statement needs (neededJoins), `alsoNeeds`
// naming what else uses them.
QString statementBody(const ListDescriptor &d, const StatementInput &in, ListStatement &st, bool pruned = false,
                      const QString &alsoNeeds = {})
{
    QString where;
    append(where, d.where);
    append(where, in.folder.sql);
    append(where, filterTests(d, in, st));
    const QString joins =
        pruned ? neededJoins(d, where + u' ' + in.conditions.lineJoin + u' ' + in.folder.join + u' ' + alsoNeeds)
               : d.joins;
    QString sql;
    append(sql, d.from);
    append(sql, in.conditions.lineJoin);
    append(sql, joins);
    append(sql, in.folder.join);
    append(sql, where);
    return sql;
}

void finish(ListStatement &st, const StatementInput &in, const QString &sql)
{
    for (auto it = in.conditions.params.begin(); it != in.conditions.params.end(); ++it)
        st.params.insert(it.key(), it.value());
    for (auto it = in.folder.params.begin(); it != in.folder.params.end(); ++it)
        st.params.insert(it.key(), it.value());
    st.sql = sql;
    for (const QString &n : fb::parseNamedParams(sql).names)
        if (!st.paramOrder.contains(n))
            st.paramOrder << n;
}

// The table and alias of a FROM with one table ("FROM  T_MITSUMORI M ").
bool baseTable(const ListDescriptor &d, QString *table, QString *alias)
{
    const QStringList words = d.from.simplified().split(u' ');
    if (words.size() != 3 || words.at(0).compare(QStringLiteral("FROM"), Qt::CaseInsensitive) != 0)
        return false;
    *table = words.at(1);
    *alias = words.at(2);
    return true;
}

// The expression ORDER BY stands for: the select item it numbers or names.
QString orderExpression(const ListDescriptor &d, const QString &resolved)
{
    int n = 0;
    if (isNumber(resolved, &n) && n >= 1 && n <= d.select.size())
        return d.select.at(n - 1).expression;
    if (const int pos = FieldPosition(d, resolved); pos > 0)
        return d.select.at(pos - 1).expression;
    return {};
}

// The list in the order of an index of its table (ListDescriptor::
// indexedOrders) when nothing but the search word looks beyond the list's
// own table and the tables it keeps joined: the table in FROM, walked in
// the index's order, and every column of another joined table, shown or
// searched, read by a subquery on that table's key. The engine then reads,
// for a packet, only the rows up to the packet's end (with a search word,
// up to its end among the rows found) with their kept joins, the other
// joined rows only for the packet's own rows, and sorts nothing. Empty when
// the list cannot be read so (the caller builds the keyed statement).
QString indexedStatement(const ListDescriptor &d, const StatementInput &in, const QString &table,
                         const QString &alias, ListStatement &st)
{
    const QString resolved = ResolveOrderColumn(d, in.orderColumn);
    int n = 0;
    if (!isNumber(resolved, &n))
        n = FieldPosition(d, resolved);
    if (!d.joinsToOne || !in.conditions.lineJoin.isEmpty() || !in.folder.join.isEmpty() || n < 1 ||
        n > d.select.size() || !d.indexedOrders.contains(d.select.at(n - 1).field))
        return {};
    const QString base = alias + u'.';
    const QString order = d.select.at(n - 1).expression;
    if (order != base + d.select.at(n - 1).field)
        return {};
    const QList<std::pair<QString, QString>> joins = splitJoins(d.joins);
    // Each joined table by its ON condition, which must name only the base
    // table and the table itself.
    QHash<QString, std::pair<QString, QString>> sources;  // alias → (table, condition)
    for (const auto &[joinAlias, join] : joins) {
        const QStringList words = join.simplified().split(u' ');
        const qsizetype on = words.indexOf(QStringLiteral("ON"));
        if (joinAlias.isEmpty() || words.size() < 7 || on != 5)
            return {};
        const QString condition = words.mid(on + 1).join(u' ');
        for (const auto &[other, otherJoin] : joins)
            if (other != joinAlias && mentions(condition, other))
                return {};
        sources.insert(joinAlias, {words.at(3), condition});
    }
    // A table named by more than two columns (shown or searched) stays
    // joined: a subquery reads the joined row once per column, a join once
    // per row (the rows a packet passes over included).
    QSet<QString> kept;
    for (const auto &[joinAlias, join] : joins) {
        int uses = 0;
        for (const SelectItem &s : d.select)
            uses += mentions(s.expression, joinAlias) ? 1 : 0;
        for (const WordColumn &c : d.wordColumns)
            uses += mentions(c.column, joinAlias) ? 1 : 0;
        if (uses > 2)
            kept.insert(joinAlias);
    }
    // An expression of the base table and the kept joins, or of one other
    // joined table read by a subquery on its key; `mixed` when it names a
    // table read by a subquery beside another table.
    bool mixed = false;
    auto ownExpression = [&](const QString &expression) {
        QStringList named;
        for (const auto &[joinAlias, join] : joins)
            if (mentions(expression, joinAlias))
                named << joinAlias;
        if (named.isEmpty() || (named.size() == 1 && kept.contains(named.front())))
            return expression;
        if (named.size() > 1) {
            for (const QString &a : named)
                mixed = mixed || !kept.contains(a);
            return expression;
        }
        const auto &[joinTable, condition] = sources.value(named.front());
        return QStringLiteral("(SELECT %1 FROM %2 %3 WHERE %4)").arg(expression, joinTable, named.front(), condition);
    };
    ListDescriptor searched = d;
    for (WordColumn &c : searched.wordColumns)
        c.column = ownExpression(c.column);
    ListStatement tests;
    QString where;
    append(where, d.where);
    append(where, in.folder.sql);
    append(where, filterTests(searched, in, tests));
    for (const auto &[joinAlias, join] : joins)
        if (!kept.contains(joinAlias) &&
            mentions(d.where + u' ' + in.folder.sql + u' ' + in.conditions.headerWhere, joinAlias))
            return {};
    QStringList items;
    for (const SelectItem &s : d.select) {
        const QString expression = ownExpression(s.expression);
        items << (expression == s.field || expression.endsWith(u'.' + s.field) ? expression
                                                                                : expression + QStringLiteral(" AS ") + s.field);
    }
    if (mixed)
        return {};
    st.params.insert(tests.params);
    QString sql = QStringLiteral("SELECT ") + items.join(QStringLiteral(", ")) + u' ';
    append(sql, QStringLiteral("FROM %1 %2 ").arg(table, alias));
    for (const auto &[joinAlias, join] : joins)
        if (kept.contains(joinAlias))
            append(sql, join);
    append(sql, where);
    const QString key = base + d.keyField;
    append(sql, in.descending ? QStringLiteral("ORDER BY %1 DESC, %2 DESC ").arg(order, key)
                              : QStringLiteral("ORDER BY %1, %2 ").arg(order, key));
    return sql;
}

}  // namespace

ListStatement BuildListStatement(const ListDescriptor &d, const StatementInput &in)
{
    ListStatement st;
    if (!in.conditions.error.isEmpty()) {
        st.error = in.conditions.error;
        return st;
    }
    QString sql = SelectClause(d);
    append(sql, statementBody(d, in, st));
    append(sql, QStringLiteral("ORDER BY ") + ResolveOrderColumn(d, in.orderColumn) +
                    (in.descending ? QStringLiteral(" DESC ") : QStringLiteral(" ")));
    finish(st, in, sql);
    return st;
}

ListStatement BuildKeyedListStatement(const ListDescriptor &d, const StatementInput &in)
{
    QString table, alias;
    const QString order = orderExpression(d, ResolveOrderColumn(d, in.orderColumn));
    if (!in.conditions.error.isEmpty() || d.keyField.isEmpty() || !baseTable(d, &table, &alias) || order.isEmpty())
        return BuildListStatement(d, in);
    ListStatement st;
    if (const QString indexed = indexedStatement(d, in, table, alias, st); !indexed.isEmpty()) {
        finish(st, in, indexed);
        return st;
    }
    const QString key = alias + u'.' + d.keyField;
    QString keys = QStringLiteral("SELECT ") + key + QStringLiteral(" AS LIST_KEY, ") + order +
                   QStringLiteral(" AS LIST_ORDER ");
    const QString filters = filterTests(d, in, st);
    if (filters.isEmpty()) {
        append(keys, statementBody(d, in, st, true, order));
    } else {
        // The engine's sort carries every column the statement reads from the
        // sorted tables, tested ones too (memo columns among them). The rows
        // are found in one pass over the table and sorted above a UNION
        // (with a part that gives no row), whose rows hold only the key and
        // the sort value; testing in a subquery on the key instead read
        // every row twice.
        QString found = keys;
        append(found, statementBody(d, in, st, true, order));
        keys = QStringLiteral("SELECT LIST_KEY, LIST_ORDER FROM (") + found +
               QStringLiteral("UNION ALL SELECT NULL, NULL FROM RDB$DATABASE WHERE 1 = 0) LIST_ROWS ");
    }
    // The id breaks ties in the sort's own direction, so that an index on
    // the sort column and the id, ascending or descending, can give the rows
    // in order without a sort: the first packet then reads only its rows.
    append(keys, in.descending ? QStringLiteral("ORDER BY 2 DESC, 1 DESC ") : QStringLiteral("ORDER BY 2, 1 "));
    QString sql = SelectClause(d);
    append(sql, QStringLiteral("FROM (") + keys + QStringLiteral(") LIST_KEYS "));
    append(sql, QStringLiteral("LEFT OUTER JOIN %1 %2 ON %3 = LIST_KEYS.LIST_KEY ").arg(table, alias, key));
    append(sql, d.joins);
    finish(st, in, sql);
    return st;
}

ListStatement BuildCountStatement(const ListDescriptor &d, const StatementInput &in)
{
    ListStatement st;
    if (!in.conditions.error.isEmpty()) {
        st.error = in.conditions.error;
        return st;
    }
    QString sql = QStringLiteral("SELECT COUNT(*) ");
    append(sql, statementBody(d, in, st, true));
    finish(st, in, sql);
    return st;
}

}  // namespace lists
