/*
 * Reads the CREATE TABLE statements of the shipped schema scripts into table and column
 * descriptions. Parse strips the comments, finds each table's body by counting brackets, splits it
 * into items and turns each column item into a Column. Tables keeps the result for both databases
 * after the first call, and FindTable searches it without regard to case. A definition that cannot
 * be read throws instead of being skipped.
 */
#include "data/schema/schema_columns.h"

#include "data/schema/database_files.h"
#include "platform/db/fbdb.h"

#include <QRegularExpression>

namespace SchemaColumns {

const Column *Table::find(const QString &column) const
{
    for (const Column &c : columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return &c;
    return nullptr;
}

namespace {

// The script without its comments (quoted texts kept as they are).
QString withoutComments(const QString &script)
{
    QString out;
    out.reserve(script.size());
    for (int i = 0; i < script.size();) {
        // Quoted text is tested first, so comment signs inside a literal are copied and not cut
        // out.
        const int q = fb::skipSqlQuoted(script, i);
        if (q > i) {
            out += QStringView(script).mid(i, q - i);
            i = q;
            continue;
        }
        const int c = fb::skipSqlComment(script, i);
        if (c > i) {
            // A space takes the comment's place, so the words on either side do not run together.
            out += QLatin1Char(' ');
            i = c;
            continue;
        }
        out += script[i++];
    }
    return out;
}

// Splits the body of CREATE TABLE (...) at the commas outside brackets.
QStringList splitItems(QStringView body)
{
    // Depth keeps the commas of nested brackets: "A VARCHAR(10), PRIMARY KEY (A, B)" gives two
    // items, not three.
    QStringList items;
    int depth = 0, start = 0;
    for (int i = 0; i < body.size(); ++i) {
        const QChar ch = body[i];
        if (ch == u'(')
            ++depth;
        else if (ch == u')')
            --depth;
        else if (ch == u',' && depth == 0) {
            items << body.mid(start, i - start).trimmed().toString();
            start = i + 1;
        }
    }
    // What follows the last comma is an item too; it is empty for an empty body, and Parse passes
    // over empty items.
    items << body.mid(start).trimmed().toString();
    return items;
}

// Returns false, with col untouched, when the item is not a name followed by one of the listed
// types. A new column type in the scripts needs an entry in the pattern and a branch below.
bool parseColumn(const QString &item, Column &col)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^([A-Za-z][A-Za-z0-9_$]*)\s+(VARCHAR|CHAR|DOUBLE\s+PRECISION|INTEGER|SMALLINT|BIGINT|TIMESTAMP|BLOB)\b(?:\s*\(\s*(\d+)\s*\))?(.*)$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = re.match(item);
    if (!m.hasMatch())
        return false;
    col.name = m.captured(1).toUpper();
    // simplified() folds the white space within DOUBLE PRECISION to one space, so the comparison
    // below holds for any spacing.
    const QString type = m.captured(2).toUpper().simplified();
    col.chars = 0;
    if (type == QLatin1String("VARCHAR") || type == QLatin1String("CHAR")) {
        col.type = ds::FieldType::WideString;
        // Without a length the column counts as one character, as SQL has it for CHAR.
        col.chars = m.capturedLength(3) ? m.captured(3).toInt() : 1;
    } else if (type == QLatin1String("DOUBLE PRECISION")) {
        col.type = ds::FieldType::Float;
    } else if (type == QLatin1String("INTEGER")) {
        col.type = ds::FieldType::Integer;
    } else if (type == QLatin1String("SMALLINT")) {
        col.type = ds::FieldType::SmallInt;
    } else if (type == QLatin1String("BIGINT")) {
        col.type = ds::FieldType::LargeInt;
    } else if (type == QLatin1String("TIMESTAMP")) {
        col.type = ds::FieldType::Timestamp;
    } else {
        // BLOB is the one type of the pattern left at this point.
        col.type = ds::FieldType::Blob;
    }
    static const QRegularExpression notNull(QStringLiteral(R"(\bNOT\s+NULL\b)"),
                                            QRegularExpression::CaseInsensitiveOption);
    // Searched in the text after the type, so it is found behind a DEFAULT clause as well.
    col.notNull = notNull.match(m.captured(4)).hasMatch();
    return true;
}

}  // namespace

std::vector<Table> Parse(const QString &script)
{
    const QString text = withoutComments(script);
    static const QRegularExpression head(QStringLiteral(R"(\bCREATE\s+TABLE\s+([A-Za-z][A-Za-z0-9_$]*)\s*\()"),
                                         QRegularExpression::CaseInsensitiveOption);
    std::vector<Table> tables;
    auto it = head.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The body runs to the bracket that closes the one after the name.
        int depth = 1, i = m.capturedEnd(0);
        const int start = i;
        for (; i < text.size() && depth > 0; ++i) {
            if (text[i] == u'(')
                ++depth;
            else if (text[i] == u')')
                --depth;
        }
        if (depth != 0)
            throw fb::Error(QStringLiteral("表 %1 の定義が閉じていません。").arg(m.captured(1)));
        Table t;
        t.name = m.captured(1).toUpper();
        // The word boundary keeps a column such as CHECK_NO from being taken for a constraint,
        // since the underscore counts as part of the word.
        static const QRegularExpression constraint(QStringLiteral(R"(^(CONSTRAINT|PRIMARY|UNIQUE|FOREIGN|CHECK)\b)"),
                                                   QRegularExpression::CaseInsensitiveOption);
        // The loop stops one past the closing bracket, hence the − 1: for "(A INTEGER)" it ends at
        // start + 10 and the body is 9 characters long.
        for (const QString &item : splitItems(QStringView(text).mid(start, i - 1 - start))) {
            if (item.isEmpty() || constraint.match(item).hasMatch())
                continue;
            Column c;
            if (!parseColumn(item, c))
                throw fb::Error(QStringLiteral("表 %1 の列定義を読めません: %2").arg(t.name, item));
            t.columns.push_back(std::move(c));
        }
        tables.push_back(std::move(t));
    }
    return tables;
}

const std::vector<Table> &Tables()
{
    // Built once, on the first call; if a script is missing or unreadable the exception passes
    // through and the next call tries again. The vector is not changed afterwards, so pointers
    // from FindTable stay valid while the program runs.
    static const std::vector<Table> all = [] {
        std::vector<Table> r = Parse(DatabaseFiles::Script(QStringLiteral("data_schema.sql")));
        for (Table &t : Parse(DatabaseFiles::Script(QStringLiteral("zip_schema.sql"))))
            r.push_back(std::move(t));
        return r;
    }();
    return all;
}

const Table *FindTable(const QString &name)
{
    // Tables of the business schema come first and would win over a ZIP table of the same name.
    // Null means that neither script defines the table.
    for (const Table &t : Tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

}  // namespace SchemaColumns
