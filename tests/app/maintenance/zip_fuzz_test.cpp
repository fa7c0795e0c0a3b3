// The postal-code file reader fed mutated files for a bounded time: the
// decoding, the line reader, the comma splitter and the row checks that the
// refill runs before each insert. A file may be refused (naming a line of
// the file), never crash, and every row it hands on fits T_ZIP.
#include "app/maintenance/zip_refill.h"
#include "platform/text/cp932.h"
#include "tests/support/fuzz.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString nationalLine(const QString &code, const QString &pref, const QString &city, const QString &town)
{
    return QStringLiteral("13101,\"%1\",\"%2\",\"ﾄｳｷｮｳﾄ\",\"ﾁﾖﾀﾞｸ\",\"ﾏﾙﾉｳﾁ\",\"%3\",\"%4\",\"%5\",0,0,1,0,0,0")
        .arg(code.left(3) + QStringLiteral("  "), code, pref, city, town);
}

// Reads `text` as the refill does; checks what it hands on.
void readAll(QStringView text, int lineCount)
{
    int rows = 0;
    int lastLine = 0;
    zip::LineError error;
    const zip::ReadResult r = zip::ReadZipText(
        text,
        [&](int line, const zip::ZipFields &f) {
            EXPECT_EQ(line, lastLine + 1);
            lastLine = line;
            EXPECT_EQ(f.digits.size(), 7);
            EXPECT_EQ(zip::FormatZipCode(f.digits).size(), 8);
            EXPECT_LE(f.pref.size(), 2 * 16);
            EXPECT_LE(f.city.size(), 2 * 60);
            EXPECT_LE(f.town.size(), 2 * 200);
            // The views stay readable while the row is handed on.
            const QString copy = f.pref.toString() + f.city.toString() + f.town.toString();
            EXPECT_EQ(copy.size(), f.pref.size() + f.city.size() + f.town.size());
            ++rows;
            return true;
        },
        &error);
    ASSERT_NE(r, zip::ReadResult::Stopped);
    if (r == zip::ReadResult::Bad) {
        EXPECT_EQ(error.line, rows + 1);
        EXPECT_FALSE(error.reason.isEmpty());
    }
    EXPECT_LE(rows, lineCount);
}

}  // namespace

TEST(ZipFuzz, PostalCodeFileReader)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("KEN_ALL.CSV"));

    const QStringList good = {nationalLine("1000001", "東京都", "千代田区", "千代田"),
                              nationalLine("4520961", "愛知県", "清須市", "春日振形, 春日立作"),
                              QStringLiteral("1,\"a\"\"b\",\"0600042\",,,,\"北海道\" ,  \"札幌市\",\"大通西（１～１９丁目）\"")};
    const QByteArrayList seeds = {
        text::ToCp932(good.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")),
        text::ToCp932(good.join(u'\n')),
        text::ToCp932(good.join(u'\r')),
        QByteArray(),
    };
    fuzz::Options options;
    options.maxLength = 1 << 14;
    options.dictionary = {"\"",   "\"\"", ",",  ",,",      "\r\n",     "\r",       "\n",  " ",  "\t",
                          "\x82", "\x81", "\xfc", "1000001", "\"1000001\"", "\"東京都\"", QByteArray("\0", 1), "\x7f", "\xa0"};
    int runs = 0;
    fuzz::Run(
        seeds,
        [&](const QByteArray &bytes) {
            // The refill's own path: CP932, then the lines.
            zip::LineError decodeError;
            const std::optional<QString> text = zip::DecodeZipFile(bytes, &decodeError);
            const int lineCount = int(bytes.count('\r') + bytes.count('\n')) + 1;
            if (text) {
                readAll(*text, lineCount);
            } else {
                EXPECT_GE(decodeError.line, 1);
                EXPECT_LE(decodeError.line, lineCount);
            }
            // Any character at all reaches the splitter through other text.
            readAll(QString::fromUtf8(bytes), lineCount);
            readAll(QString::fromLatin1(bytes), lineCount);

            // The progress count reads the file itself; now and then.
            if (++runs % 8 == 0) {
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(bytes);
                f.close();
                EXPECT_EQ(zip::GetLineCount(path, 1), bytes.count('\r') + 1);
                EXPECT_EQ(zip::GetLineCount(path, 0), bytes.count('\r') + 1);
                zip::GetLineCount(path, 2);
                zip::GetLineCount(path, 3);
            }
        },
        options);
}
