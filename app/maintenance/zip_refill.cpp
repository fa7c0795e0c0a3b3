#include "app/maintenance/zip_refill.h"

#include "platform/db/fbdb.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

namespace zip {

namespace {

bool isBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

}  // namespace

void SplitCommaText(QStringView s, Values &out, QString &scratch)
{
    out.clear();
    scratch.resize(0);
    scratch.reserve(s.size());  // unquoted values never outgrow the line: views stay valid
    const qsizetype n = s.size();
    qsizetype p = 0;
    while (p < n && isBlank(s[p]))
        ++p;
    while (p < n) {
        if (s[p] == u'"') {
            ++p;
            const qsizetype start = p;
            bool doubled = false;
            qsizetype end = n;
            while (p < n) {
                if (s[p] == u'"') {
                    if (p + 1 < n && s[p + 1] == u'"') {
                        doubled = true;
                        p += 2;
                        continue;
                    }
                    end = p;
                    ++p;
                    break;
                }
                ++p;
            }
            if (end == n)
                p = n;
            QStringView value = s.sliced(start, end - start);
            if (doubled) {
                const qsizetype from = scratch.size();
                for (qsizetype i = 0; i < value.size(); ++i) {
                    scratch.append(value[i]);
                    if (value[i] == u'"')
                        ++i;  // the second quote of a pair
                }
                value = QStringView(scratch).sliced(from);
            }
            out.append(value);
        } else {
            const qsizetype start = p;
            while (p < n && !isBlank(s[p]) && s[p] != u',')
                ++p;
            out.append(s.sliced(start, p - start));
        }
        while (p < n && isBlank(s[p]))
            ++p;
        if (p < n && s[p] == u',') {
            if (p + 1 == n)
                out.append(QStringView());
            do
                ++p;
            while (p < n && isBlank(s[p]));
        }
    }
}

int GetLineCount(const QString &fileName, int option)
{
    QFile f(fileName);
    switch (option) {
    case 0:
    case 1: {
        if (!f.open(QIODevice::ReadOnly))
            return 0;
        int count = 0;
        if (option == 0) {
            char c;
            while (f.getChar(&c))
                if (c == '\r')
                    ++count;
        } else {
            char block[2048];
            qint64 got;
            while ((got = f.read(block, sizeof block)) > 0)
                for (qint64 i = 0; i < got; ++i)
                    if (block[i] == '\r')
                        ++count;
        }
        return count + 1;
    }
    case 2: {
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return 0;
        int count = 0;
        while (!f.atEnd()) {
            f.readLine();
            ++count;
        }
        return count + 1;
    }
    case 3: {
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            return 0;
        QTextStream in(&f);
        int count = 0;
        while (in.readLineInto(nullptr))
            ++count;
        return count;
    }
    default:
        return 0;
    }
}

QString FormatZipCode(QStringView digits)
{
    QString code;
    code.reserve(digits.size() + 1);
    code.append(digits.left(3));
    code.append(u'-');
    code.append(digits.size() > 3 ? digits.sliced(3) : QStringView());
    return code;
}

bool LineReader::next(QStringView &line)
{
    const qsizetype n = text_.size();
    if (pos_ >= n)
        return false;
    qsizetype end = pos_;
    while (end < n && text_[end] != u'\n' && text_[end] != u'\r')
        ++end;
    line = text_.sliced(pos_, end - pos_);
    if (end < n && text_[end] == u'\r')
        ++end;
    else if (end < n) {  // LF alone
        ++end;
        pos_ = end;
        return true;
    }
    if (end < n && text_[end] == u'\n')
        ++end;
    pos_ = end;
    return true;
}

RefillResult RefillZipTable(fb::Connection &zip, QStringView text, const std::function<bool(int)> &onRow,
                            QString *errorText)
{
    auto fail = [&](const QString &why) {
        if (errorText)
            *errorText = why;
        return RefillResult::Failed;
    };
    if (zip.inTransaction())
        return fail(QStringLiteral("トランザクションエラーが発生しました。"));

    static const QString kZipcode = QStringLiteral("ZIPCODE");
    static const QString kTodouhuken = QStringLiteral("TODOUHUKEN");
    static const QString kSikutyouson = QStringLiteral("SIKUTYOUSON");
    static const QString kTyouiki = QStringLiteral("TYOUIKI");
    try {
        zip.startTransaction(100);
        {
            fb::Statement del(zip, QStringLiteral("DELETE FROM T_ZIP"));
            del.execute();
        }
        fb::Statement ins(zip, QStringLiteral("INSERT INTO T_ZIP (ZIPCODE, TODOUHUKEN, SIKUTYOUSON, TYOUIKI) "
                                              "VALUES (:ZIPCODE, :TODOUHUKEN, :SIKUTYOUSON, :TYOUIKI)"));
        // Buffers reused for every line (never null: an empty value binds '').
        QString code(16, Qt::Uninitialized), pref(64, Qt::Uninitialized), city(128, Qt::Uninitialized),
            town(256, Qt::Uninitialized), scratch(512, Qt::Uninitialized);
        Values values;
        LineReader lines(text);
        QStringView line;
        int count = 0;
        while (lines.next(line)) {
            SplitCommaText(line, values, scratch);
            if (values.size() < 9)
                throw fb::Error(QStringLiteral("%1行目の項目が足りません。").arg(count + 1));
            const QStringView digits = values[2];
            code.resize(0);
            code.append(digits.left(3));
            code.append(u'-');
            if (digits.size() > 3)
                code.append(digits.sliced(3));
            pref.resize(0);
            pref.append(values[6]);
            city.resize(0);
            city.append(values[7]);
            town.resize(0);
            town.append(values[8]);
            ins.set(kZipcode, code);
            ins.set(kTodouhuken, pref);
            ins.set(kSikutyouson, city);
            ins.set(kTyouiki, town);
            ins.execute();
            ++count;
            if (onRow && !onRow(count)) {
                zip.rollback();
                return RefillResult::Aborted;
            }
        }
        zip.commit();
        return RefillResult::Done;
    } catch (const std::exception &e) {  // database errors and short lines
        zip.rollback();
        return fail(QString::fromUtf8(e.what()));
    }
}

}  // namespace zip
