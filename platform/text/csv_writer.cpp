/*
 * Builds CSV lines from values and writes them as one complete file. Rows are joined field by
 * field, quoted as asked, put together with CR LF and encoded in memory; only then is a file
 * opened, which replaces the target on commit. The apostrophe helpers stand apart: the writing
 * path does not call them, so a caller applies them to the values first.
 */
#include "platform/text/csv_writer.h"

#include "platform/text/cp932.h"

#include <QFileInfo>
#include <QSaveFile>

namespace text {
namespace {

bool isEdgeSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\x3000';
}

bool needsQuotes(const QString &v)
{
    // front() and back() below must not be called on an empty string.
    if (v.isEmpty())
        return false;
    if (isEdgeSpace(v.front()) || isEdgeSpace(v.back()))
        return true;
    for (QChar c : v) {
        if (c == u',' || c == u'"' || c == u'\r' || c == u'\n')
            return true;
    }
    return false;
}

// Apostrophes and then a character that starts a formula.
bool formulaAfterApostrophes(const QString &v)
{
    qsizetype i = 0;
    while (i < v.size() && v[i] == u'\'')
        ++i;
    // An empty value or apostrophes alone leave no character to test; v[i] would lie past the end.
    if (i == v.size())
        return false;
    const QChar c = v[i];
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

}  // namespace

QString SpreadsheetText(const QString &value)
{
    // =1 becomes '=1 and '=1 becomes ''=1, so taking one apostrophe off gives either back.
    return formulaAfterApostrophes(value) ? u'\'' + value : value;
}

QString FromSpreadsheetText(const QString &value)
{
    // The helper also accepts zero apostrophes, so startsWith keeps =1 from losing its first
    // character.
    return value.startsWith(u'\'') && formulaAfterApostrophes(value) ? value.mid(1) : value;
}

QString CsvField(const QString &value, CsvQuoting quoting)
{
    if (quoting == CsvQuoting::AsNeeded && !needsQuotes(value))
        return value;
    QString out;
    out.reserve(value.size() + 2);
    out += u'"';
    for (QChar c : value) {
        // The extra quote goes in before the value's own: a"b becomes "a""b".
        if (c == u'"')
            out += u'"';
        out += c;
    }
    out += u'"';
    return out;
}

QString CsvLine(const QStringList &fields, CsvQuoting quoting)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += u',';
        line += CsvField(fields[i], quoting);
    }
    return line;
}

bool WriteCsvLines(const QString &path, const QStringList &lines, CsvEncoding encoding,
                   QString *error)
{
    qsizetype total = 0;
    for (const QString &l : lines)
        total += l.size() + 2;
    QString text;
    text.reserve(total);
    for (const QString &l : lines) {
        text += l;
        text += QLatin1String("\r\n");
    }

    QByteArray bytes;
    if (encoding == CsvEncoding::Utf8Bom) {
        bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    } else {
        bool lossless = true;
        bytes = ToCp932(text, &lossless);
        // A "?" in place of a character is a changed value: nothing is
        // written (the callers ask the user before, see Cp932Check).
        if (!lossless) {
            if (error)
                *error = QStringLiteral("「%1」に書き込めません。ANSI (Shift_JIS) では書き込めない文字があります。")
                             .arg(path);
            return false;
        }
    }
    text.clear();

    // A new file holds the firm's data: the user's alone. A file replaced
    // keeps the mode it had (QSaveFile carries it over).
    const bool isNew = !QFileInfo::exists(path);
    QSaveFile file(path);
    // The steps run in order and stop at the first failure: a new file's mode is narrowed before
    // any data goes in, and the target changes only at commit(). Without a commit, QSaveFile
    // discards what was written when it is destroyed.
    if (!file.open(QIODevice::WriteOnly) ||
        (isNew && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) ||
        file.write(bytes) != bytes.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("「%1」に書き込めません。%2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool WriteCsvFile(const QString &path, const QList<QStringList> &rows, CsvEncoding encoding,
                  QString *error, CsvQuoting quoting)
{
    QStringList lines;
    lines.reserve(rows.size());
    for (const QStringList &row : rows)
        lines.append(CsvLine(row, quoting));
    return WriteCsvLines(path, lines, encoding, error);
}

}  // namespace text
