// The settings store against files on disk: written by an earlier run or by
// hand, damaged, or holding values of the wrong kind.
#include "platform/os/registry.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each test has a store of its own in a new folder, so nothing read earlier
// in this process stands between the test and the file.
class RegistryFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        os::Registry::SetRootFolder(dir.path());
        path = os::Registry::FilePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
    }
    void writeFile(const QByteArray &bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QByteArray contents(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QStringList asideFiles() const
    {
        return QFileInfo(path).dir().entryList({QFileInfo(path).fileName() + QStringLiteral(".damaged-*")},
                                               QDir::Files);
    }

    QTemporaryDir dir;
    QString path;
};

const QByteArray kGoodFile = R"({
    "Path": {
        "DBPath": "/srv/quillmark/DATA.FDB",
        "SV_IP1": "192"
    },
    "Kankyo": {
        "TitleColor": 255,
        "EnterColor": -1,
        "SortOrder": "登録順",
        "ScrollSize": "3"
    }
}
)";

}  // namespace

TEST_F(RegistryFileTest, IntegersAndStringsKeepTheirTypeWhenReadFromAnExistingFile)
{
    writeFile(kGoodFile);
    EXPECT_FALSE(os::Registry::CheckFile().damaged);
    os::Registry reg;
    ASSERT_TRUE(reg.OpenKey("\\Kankyo", false));
    EXPECT_EQ(reg.GetDataType("TitleColor"), os::RegDataType::Integer);
    EXPECT_EQ(reg.ReadInteger("TitleColor"), std::optional<int>(255));
    EXPECT_EQ(reg.ReadInteger("EnterColor"), std::optional<int>(-1));
    EXPECT_EQ(reg.ReadString("TitleColor"), std::nullopt);
    EXPECT_EQ(reg.GetDataType("ScrollSize"), os::RegDataType::String);  // digits in quotes stay text
    EXPECT_EQ(reg.ReadInteger("ScrollSize"), std::nullopt);
    EXPECT_EQ(reg.ReadInt("ScrollSize", 7), 7);
    EXPECT_EQ(reg.ReadStr("SortOrder", "x"), QStringLiteral(u"登録順"));
    ASSERT_TRUE(reg.OpenKey("\\Path", false));
    EXPECT_EQ(reg.ReadString("SV_IP1"), std::optional<QString>("192"));

    // The file changed on disk by another process (the same values with
    // the types swapped): a new store reads the file, not what this process
    // remembers.
    {
        os::Registry writer;
        ASSERT_TRUE(writer.OpenKey("\\Kankyo", false));
        writer.WriteInteger("Top", 10);
    }
    writeFile(R"({"Kankyo": {"Top": "10"}})");
    os::Registry again;
    ASSERT_TRUE(again.OpenKey("\\Kankyo", false));
    EXPECT_EQ(again.GetDataType("Top"), os::RegDataType::String);
    EXPECT_FALSE(again.KeyExists("\\Path"));
}

TEST_F(RegistryFileTest, ValueOfTheWrongKindTakesItsDefaultAndTheRestIsKept)
{
    writeFile(R"({
        "Path": {"DBPath": "/srv/quillmark/DATA.FDB", "SV_NAME": 5, "FBPort": null},
        "Kankyo": {"TitleColor": 1.5, "GridColor": 1e300, "EnterColor": 4294967296,
                   "AutoBackUp": true, "SortOrder": ["x"], "InsRecColor": {"a": 1}, "RecSumColor": 16},
        "Fmain": 7
    })");
    EXPECT_FALSE(os::Registry::CheckFile().damaged);
    {
        os::Registry reg;
        ASSERT_TRUE(reg.OpenKey("\\Kankyo", false));
        for (const char *name : {"TitleColor", "GridColor", "EnterColor", "InsRecColor"})
            EXPECT_EQ(reg.ReadInt(name, 42), 42) << name;
        for (const char *name : {"AutoBackUp", "SortOrder"})
            EXPECT_EQ(reg.ReadStr(name, "def"), "def") << name;
        EXPECT_EQ(reg.ReadInt("RecSumColor", 0), 16);
        ASSERT_TRUE(reg.OpenKey("\\Path", false));
        EXPECT_EQ(reg.ReadStr("SV_NAME", "localhost"), "localhost");
        EXPECT_EQ(reg.ReadStr("FBPort", "53051"), "53051");
        // A write keeps what could be read.
        reg.WriteString("SV_NAME", "server1");
        ASSERT_TRUE(reg.Flush());
    }
    EXPECT_TRUE(asideFiles().isEmpty());
    os::Registry reg;
    ASSERT_TRUE(reg.OpenKey("\\Path", false));
    EXPECT_EQ(reg.ReadStr("DBPath", ""), "/srv/quillmark/DATA.FDB");
    EXPECT_EQ(reg.ReadStr("SV_NAME", ""), "server1");
    ASSERT_TRUE(reg.OpenKey("\\Kankyo", false));
    EXPECT_EQ(reg.ReadInt("RecSumColor", 0), 16);
}

TEST_F(RegistryFileTest, DamagedFileIsKeptAsideAndTheStoreStartsFromDefaults)
{
    const QByteArray randomBytes("\x8f\x00\xff\x12{\"Path\x01\xfe", 11);
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"cut short", kGoodFile.left(kGoodFile.indexOf("SV_IP1"))},
        {"random bytes", randomBytes},
        {"not an object", "[\"Path\", 1]"},
        {"a bare number", "17"},
        {"bad UTF-8 in a string", "{\"Path\": {\"DBPath\": \"\xff\xfe\"}}"},
        {"no byte at all", QByteArray()},  // the store never writes an empty file
        {"blanks only", " \r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString &f : asideFiles())
            QFile::remove(QFileInfo(path).dir().filePath(f));
        writeFile(c.bytes);

        const os::Registry::FileCheck check = os::Registry::CheckFile();
        EXPECT_TRUE(check.damaged);
        ASSERT_FALSE(check.keptAs.isEmpty());
        EXPECT_TRUE(QRegularExpression(QStringLiteral("KESTREL6\\.settings\\.damaged-\\d{8}-\\d{6}$"))
                        .match(check.keptAs)
                        .hasMatch())
            << check.keptAs.toStdString();
        EXPECT_EQ(contents(check.keptAs), c.bytes);
        EXPECT_FALSE(QFile::permissions(check.keptAs) & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
        EXPECT_FALSE(QFile::exists(path));

        {
            os::Registry reg;
            ASSERT_TRUE(reg.OpenKey("\\Path", true));
            EXPECT_EQ(reg.ReadStr("DBPath", "default"), "default");
            reg.WriteString("DBPath", "/new/DATA.FDB");
        }
        EXPECT_FALSE(os::Registry::CheckFile().damaged);
        EXPECT_EQ(contents(check.keptAs), c.bytes);
        EXPECT_EQ(asideFiles().size(), 1);
    }
}

TEST_F(RegistryFileTest, NewOrEmptyStoreIsNotDamaged)
{
    EXPECT_FALSE(os::Registry::CheckFile().damaged);  // no file yet
    for (const QByteArray &bytes : {QByteArray("{}"), kGoodFile}) {
        writeFile(bytes);
        EXPECT_FALSE(os::Registry::CheckFile().damaged) << bytes.constData();
        EXPECT_EQ(contents(path), bytes);
    }
    QFile::remove(path);
    {
        os::Registry reg;  // the store makes its own file, an empty store
        ASSERT_TRUE(reg.OpenKey("\\Path", true));
    }
    EXPECT_FALSE(os::Registry::CheckFile().damaged);
    QFile::remove(path);
    { os::Registry reg; }  // nothing written: still a store, not an empty file
    EXPECT_FALSE(contents(path).trimmed().isEmpty());
    EXPECT_FALSE(os::Registry::CheckFile().damaged);
    EXPECT_TRUE(asideFiles().isEmpty());
}

TEST_F(RegistryFileTest, FileDamagedWhileTheProgramRunsIsNotOverwritten)
{
    writeFile("{\"Path\": {\"DBPath\": \"/srv/q");
    {
        os::Registry reg;
        ASSERT_TRUE(reg.OpenKey("\\Path", true));
        reg.WriteString("SV_NAME", "x");
    }
    ASSERT_EQ(asideFiles().size(), 1);
    EXPECT_EQ(contents(QFileInfo(path).dir().filePath(asideFiles().first())),
              QByteArray("{\"Path\": {\"DBPath\": \"/srv/q"));
}
