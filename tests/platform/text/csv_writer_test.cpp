/*
 * Tests the CSV code from a single value up to the bytes on disk. Pure text functions come first:
 * the apostrophe guard and its reversal, then field quoting and the joining of a line. The fixture
 * tests then write tables or ready-made lines to a path in their own temporary directory and
 * compare the raw bytes, so byte order mark, line ends and encoding all count. The last ones cover
 * refused characters, file permissions and targets that cannot be written.
 */
#include "platform/text/csv_writer.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened yields a marker text, so a missing file never compares equal to an
// empty one.
QByteArray readAll(const QString &path)
{
    // Opened without the Text flag, so "\r\n" reaches the comparison untranslated.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A text a spreadsheet would run as a formula gets one apostrophe in
// front; reading it back takes exactly that one off, so every text comes
// back as it was.
TEST(SpreadsheetText, GuardsFormulaStartsAndComesBackUnchanged)
{
    const struct {
        const char16_t *value;
        const char16_t *written;
    } cases[] = {
        {u"=HYPERLINK(\"http://x\")", u"'=HYPERLINK(\"http://x\")"},
        {u"+81-3", u"'+81-3"},
        {u"-1", u"'-1"},
        {u"@SUM(A1)", u"'@SUM(A1)"},
        {u"\t=1", u"'\t=1"},
        {u"\r=1", u"'\r=1"},
        {u"'=x", u"''=x"},  // already an apostrophe: one more, so the pair stays exact
        {u"''-x", u"'''-x"},
        {u"'", u"'"},  // an apostrophe alone or before plain text is text
        {u"it's", u"it's"},
        {u"'abc", u"'abc"},
        {u"a=b", u"a=b"},
        {u"＝全角", u"＝全角"},  // no spreadsheet takes a full-width sign for a formula
        {u"", u""},
    };
    for (const auto &c : cases) {
        const QString v = QString::fromUtf16(c.value);
        SCOPED_TRACE(v.toStdString());
        const QString written = text::SpreadsheetText(v);
        EXPECT_EQ(written, QString::fromUtf16(c.written));
        // Also runs on values that got no guard: "'abc" must keep its own apostrophe, because what
        // follows it does not start a formula. For "''-x" the written form has three apostrophes
        // and reading takes off one, leaving two.
        EXPECT_EQ(text::FromSpreadsheetText(written), v);
    }
}

TEST(CsvField, QuotesOnlyWhatNeedsIt)
{
    // Separators, quotes, line breaks and outer spaces force quoting; an inner space does not. A
    // quote inside is doubled, so a lone quote becomes four characters: the doubled one plus the
    // enclosing pair.
    const struct {
        const char16_t *value;
        const char16_t *asNeeded;
        const char16_t *always;
    } cases[] = {
        {u"", u"", u"\"\""},
        {u"abc", u"abc", u"\"abc\""},
        {u"007", u"007", u"\"007\""},                        // leading zeros stay text
        {u"a,b", u"\"a,b\"", u"\"a,b\""},
        {u"say \"hi\"", u"\"say \"\"hi\"\"\"", u"\"say \"\"hi\"\"\""},
        {u"\"", u"\"\"\"\"", u"\"\"\"\""},
        {u"a\r\nb", u"\"a\r\nb\"", u"\"a\r\nb\""},
        {u"a\nb", u"\"a\nb\"", u"\"a\nb\""},
        {u"a\rb", u"\"a\rb\"", u"\"a\rb\""},
        {u" x", u"\" x\"", u"\" x\""},
        {u"x ", u"\"x \"", u"\"x \""},
        {u"a b", u"a b", u"\"a b\""},
        {u"見積書", u"見積書", u"\"見積書\""},
    };
    for (const auto &c : cases) {
        const QString v = QString::fromUtf16(c.value);
        EXPECT_EQ(text::CsvField(v), QString::fromUtf16(c.asNeeded)) << v.toStdString();
        EXPECT_EQ(text::CsvField(v, text::CsvQuoting::Always), QString::fromUtf16(c.always))
            << v.toStdString();
    }
    // The empty second field leaves two adjacent commas, and the joined line carries no line end;
    // that is added when a file is written.
    EXPECT_EQ(text::CsvLine({"a", "", "b,c", "1"}), QString("a,,\"b,c\",1"));
    EXPECT_EQ(text::CsvLine({}), QString());
}

class CsvFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath("out.csv"); }
    // Each row holds something easily lost: half-width kana, a leading zero, characters from the
    // CP932 extensions, a quote with a line break, an empty field and a leading space.
    const QList<QStringList> rows = {
        {"コード", "名称", "備考"},
        {"007", "ｶﾌﾞｼｷｶﾞｲｼｬ", ""},
        {"8", "㈱髙橋～", "a\"b\r\nc"},
        {"", "x,y", " lead"},
    };
};

TEST_F(CsvFileTest, Utf8WithBomAndCrLf)
{
    QString error;
    ASSERT_TRUE(text::WriteCsvFile(path(), rows, text::CsvEncoding::Utf8Bom, &error)) << error.toStdString();
    // Every row ends in CRLF, the last one included. The line break inside the quoted field is
    // kept as data, and the empty last field shows as a trailing comma.
    EXPECT_EQ(readAll(path()),
              QByteArray("\xEF\xBB\xBF"
                         "コード,名称,備考\r\n"
                         "007,ｶﾌﾞｼｷｶﾞｲｼｬ,\r\n"
                         "8,㈱髙橋～,\"a\"\"b\r\nc\"\r\n"
                         ",\"x,y\",\" lead\"\r\n"));
}

TEST_F(CsvFileTest, Cp932WithoutBom)
{
    QString error;
    ASSERT_TRUE(text::WriteCsvFile(path(), rows, text::CsvEncoding::Cp932, &error,
                                   text::CsvQuoting::Always))
        << error.toStdString();
    // Half-width kana take one byte each, so the ten characters of the name give ten bytes, while
    // the kanji and full-width signs take two. With Always, even the empty field gets its quotes.
    EXPECT_EQ(readAll(path()),
              QByteArray("\"\x83\x52\x81\x5B\x83\x68\",\"\x96\xBC\x8F\xCC\",\"\x94\xF5\x8D\x6C\"\r\n"
                         "\"007\",\"\xB6\xCC\xDE\xBC\xB7\xB6\xDE\xB2\xBC\xAC\",\"\"\r\n"
                         "\"8\",\"\x87\x8A\xFB\xFC\x8B\xB4\x81\x60\",\"a\"\"b\r\nc\"\r\n"
                         "\"\",\"x,y\",\" lead\"\r\n"));
}

TEST_F(CsvFileTest, EmptyTableAndPrebuiltLines)
{
    ASSERT_TRUE(text::WriteCsvFile(path(), {}, text::CsvEncoding::Utf8Bom));
    // An empty table still produces a file, holding just the three bytes of the mark.
    EXPECT_EQ(readAll(path()), QByteArray("\xEF\xBB\xBF"));

    // Lines are taken as already formatted: the stray quote in the middle is not doubled, and only
    // encoding and line ends are applied.
    ASSERT_TRUE(text::WriteCsvLines(path(), {"\"a\"b\"", "髙"}, text::CsvEncoding::Cp932));
    EXPECT_EQ(readAll(path()), QByteArray("\"a\"b\"\r\n\xFB\xFC\r\n"));
}

// A character CP932 lacks is never written as "?": the file is refused and
// the old one stays; in UTF-8 the same lines are written whole.
TEST_F(CsvFileTest, Cp932RefusesACharacterItLacksAndKeepsTheOldFile)
{
    ASSERT_TRUE(text::WriteCsvLines(path(), {"old"}, text::CsvEncoding::Cp932));
    QString error;
    EXPECT_FALSE(text::WriteCsvLines(path(), {"𠮷野家工務店"}, text::CsvEncoding::Cp932, &error));
    // The message has to name both the file and the encoding, so the user can tell what to change.
    EXPECT_TRUE(error.contains(path()) && error.contains(QStringLiteral("Shift_JIS"))) << error.toStdString();
    EXPECT_EQ(readAll(path()), QByteArray("old\r\n"));
    ASSERT_TRUE(text::WriteCsvLines(path(), {"𠮷野家工務店"}, text::CsvEncoding::Utf8Bom));
    EXPECT_EQ(readAll(path()), QByteArray("\xEF\xBB\xBF") + QStringLiteral("𠮷野家工務店\r\n").toUtf8());
}

TEST_F(CsvFileTest, NewFileIsTheUsersAloneAndAReplacedOneKeepsItsMode)
{
    // With this mask an ordinary new file would be 0666 & ~022 = 0644, readable by everyone. The
    // check below therefore passes only if the writer itself narrows the mode.
    const mode_t usual = ::umask(022);
    constexpr auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                            QFileDevice::WriteOther;
    ASSERT_TRUE(text::WriteCsvFile(path(), rows, text::CsvEncoding::Utf8Bom));
    EXPECT_EQ(QFile::permissions(path()) & others, 0);
    EXPECT_TRUE(QFile::permissions(path()) & QFileDevice::ReadOwner);

    // A file the user shares on purpose stays shared.
    const auto shared = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path(), shared));
    ASSERT_TRUE(text::WriteCsvFile(path(), rows, text::CsvEncoding::Cp932));
    // The comparison is masked because Qt also reports the current user's rights as separate
    // flags. Any group-write or other-user bit that appeared would still fail it.
    EXPECT_EQ(QFile::permissions(path()) & (shared | others), shared);
    ::umask(usual);
}

TEST_F(CsvFileTest, UnwritablePathFailsWithReason)
{
    // A regular file used as a path component below, which makes "plain/x.csv" impossible to
    // create.
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    // The targets are a directory, a path below a regular file and a path in a missing directory.
    // None relies on permission bits, so the failures also occur when the tests run as root.
    for (const QString &target : {dir.path(), dir.filePath("plain/x.csv"), dir.filePath("no/x.csv")}) {
        QString error;
        EXPECT_FALSE(text::WriteCsvFile(target, rows, text::CsvEncoding::Utf8Bom, &error))
            << target.toStdString();
        EXPECT_TRUE(error.contains(target)) << error.toStdString();
    }
}

}  // namespace
