#include "app/maintenance/zip_refill.h"

#include "platform/db/fbdb.h"
#include "platform/text/cp932.h"

#include <QFile>
#include <QStringList>
#include <QTextStream>

namespace zip {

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

namespace {

// The column sizes of T_ZIP, in characters.
constexpr qsizetype kPrefMax = 16;
constexpr qsizetype kCityMax = 60;
constexpr qsizetype kTownMax = 200;

qsizetype codePoints(QStringView s)
{
    qsizetype n = s.size();
    for (const QChar c : s)
        if (c.isLowSurrogate())
            --n;
    return n;
}

bool sevenDigits(QStringView s)
{
    if (s.size() != 7)
        return false;
    for (const QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

}  // namespace

QString ParseZipLine(QStringView line, Values &values, QString &scratch, ZipFields &out)
{
    text::SplitCommaText(line, values, scratch);
    if (values.size() < 9)
        return QStringLiteral("列が足りません。");
    out.digits = values[2];
    out.pref = values[6];
    out.city = values[7];
    out.town = values[8];
    if (!sevenDigits(out.digits))
        return QStringLiteral("郵便番号が7桁の数字ではありません。");
    if (codePoints(out.pref) > kPrefMax)
        return QStringLiteral("都道府県名が%1文字を超えています。").arg(kPrefMax);
    if (codePoints(out.city) > kCityMax)
        return QStringLiteral("市区町村名が%1文字を超えています。").arg(kCityMax);
    if (codePoints(out.town) > kTownMax)
        return QStringLiteral("町域名が%1文字を超えています。").arg(kTownMax);
    return QString();
}

QString LineError::message() const
{
    return QStringLiteral("郵便番号データの %1 行目が読めません：").arg(line) + reason;
}

ReadResult ReadZipText(QStringView text, const std::function<bool(int, const ZipFields &)> &onRow,
                       LineError *error)
{
    QString scratch(512, Qt::Uninitialized);
    Values values;
    ZipFields fields;
    LineReader lines(text);
    QStringView line;
    int number = 0;
    while (lines.next(line)) {
        ++number;
        const QString why = ParseZipLine(line, values, scratch, fields);
        if (!why.isEmpty()) {
            if (error)
                *error = LineError{number, why};
            return ReadResult::Bad;
        }
        if (!onRow(number, fields))
            return ReadResult::Stopped;
    }
    return ReadResult::Done;
}

std::optional<QString> DecodeZipFile(const QByteArray &bytes, LineError *error)
{
    bool ok = false;
    QString text = text::FromCp932(bytes, &ok);
    if (ok)
        return text;
    // Find the line for the message. CP932's second bytes are never CR or
    // LF, so the bytes split into lines as the text does.
    int number = 0;
    qsizetype pos = 0;
    const qsizetype n = bytes.size();
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        ++number;
        bool lineOk = false;
        text::FromCp932(bytes.mid(pos, end - pos), &lineOk);
        if (!lineOk)
            break;
        if (end < n && bytes[end] == '\r') {
            ++end;
            if (end < n && bytes[end] == '\n')
                ++end;
        } else if (end < n) {
            ++end;
        }
        pos = end;
    }
    if (error)
        *error = LineError{qMax(number, 1), QStringLiteral("Shift_JIS (CP932) の文字として読めないバイトがあります。")};
    return std::nullopt;
}

QString NoRowsText()
{
    return QStringLiteral("CSVファイルに郵便番号データがありません。\r\n郵便番号辞書は変更していません。");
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
            town(256, Qt::Uninitialized);
        int count = 0;
        bool aborted = false;
        LineError lineError;
        QString insertError;
        const ReadResult read = ReadZipText(
            text,
            [&](int line, const ZipFields &f) {
                code.resize(0);
                code.append(f.digits.left(3));
                code.append(u'-');
                code.append(f.digits.sliced(3));
                pref.resize(0);
                pref.append(f.pref);
                city.resize(0);
                city.append(f.city);
                town.resize(0);
                town.append(f.town);
                ins.set(kZipcode, code);
                ins.set(kTodouhuken, pref);
                ins.set(kSikutyouson, city);
                ins.set(kTyouiki, town);
                try {
                    ins.execute();
                } catch (const std::exception &e) {
                    insertError = QStringLiteral("郵便番号データの %1 行目を登録できません：").arg(line) +
                                  QString::fromUtf8(e.what());
                    return false;
                }
                ++count;
                if (onRow && !onRow(count)) {
                    aborted = true;
                    return false;
                }
                return true;
            },
            &lineError);
        if (read == ReadResult::Done && count > 0) {
            zip.commit();
            return RefillResult::Done;
        }
        zip.rollback();
        if (aborted)
            return RefillResult::Aborted;
        if (read == ReadResult::Bad)
            return fail(lineError.message());
        if (!insertError.isEmpty())
            return fail(insertError);
        return fail(NoRowsText());
    } catch (const std::exception &e) {  // the transaction, the delete, the statement
        if (zip.inTransaction())
            zip.rollback();
        return fail(QString::fromUtf8(e.what()));
    }
}

}  // namespace zip
