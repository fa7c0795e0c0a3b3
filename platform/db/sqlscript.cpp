/*
 * Runs isql-style script files through a connection. The script is first split completely into
 * statements, then each is executed in script order as it stands, so names with a colon inside
 * procedure bodies are not treated as parameters. The first failure ends the run and leaves the
 * remaining statements unexecuted.
 */
#include "platform/db/sqlscript.h"

#include "platform/db/fbdb.h"

#include <QFile>
#include <QRegularExpression>

namespace fb {

QStringList splitSqlScript(const QString &script)
{
    QStringList out;
    QString term = QStringLiteral(";");
    QString cur;
    const int n = script.size();
    static const QRegularExpression setTerm(QStringLiteral(R"(^\s*SET\s+TERM\s+(\S+)\s*$)"),
                                            QRegularExpression::CaseInsensitiveOption);
    auto flush = [&]() {
        QString stmt = cur.trimmed();
        cur.clear();
        if (stmt.isEmpty())
            return;
        QRegularExpressionMatch m = setTerm.match(stmt);
        // A terminator change is consumed here and never reaches the server. "SET TERM ^ ;" ends
        // at ";" and makes "^" the terminator; "SET TERM ; ^" then ends at "^" and restores ";".
        if (m.hasMatch()) {
            term = m.captured(1);
            return;
        }
        out << stmt;
    };
    for (int i = 0; i < n;) {
        int j;
        if ((j = skipSqlQuoted(script, i)) >= 0) {
            cur += script.mid(i, j - i);
            i = j;
        } else if ((j = skipSqlComment(script, i)) >= 0) {
            i = j;  // comments are dropped
        } else if (script.mid(i, term.size()) == term) {
            flush();
            i += static_cast<int>(term.size());
        } else {
            cur += script[i];
            ++i;
        }
    }
    // The last statement may lack a terminator.
    flush();
    return out;
}

void runSqlScript(Connection &conn, const QString &script)
{
    for (const QString &stmt : splitSqlScript(script)) {
        try {
            conn.executeImmediate(stmt);
        } catch (const Error &e) {
            throw Error(e.text() + QStringLiteral("\n---\n") + stmt.left(400), e.sqlCode(), e.gdsCode());
        }
    }
}

void runSqlFile(Connection &conn, const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("%1 を開けません。").arg(path));
    runSqlScript(conn, QString::fromUtf8(f.readAll()));
}

}  // namespace fb
