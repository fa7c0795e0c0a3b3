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
        if (m.hasMatch()) {
            term = m.captured(1);
            return;
        }
        out << stmt;
    };
    for (int i = 0; i < n;) {
        QChar c = script[i];
        if (c == u'\'' || c == u'"') {
            int j = i + 1;
            while (j < n) {
                if (script[j] == c) {
                    if (j + 1 < n && script[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            cur += script.mid(i, j + 1 - i);
            i = j + 1;
        } else if (c == u'-' && i + 1 < n && script[i + 1] == u'-') {
            int j = script.indexOf(u'\n', i);
            i = j < 0 ? n : j;
        } else if (c == u'/' && i + 1 < n && script[i + 1] == u'*') {
            int j = script.indexOf(QStringLiteral("*/"), i + 2);
            i = j < 0 ? n : j + 2;
        } else if (script.mid(i, term.size()) == term) {
            flush();
            i += static_cast<int>(term.size());
        } else {
            cur += c;
            ++i;
        }
    }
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
