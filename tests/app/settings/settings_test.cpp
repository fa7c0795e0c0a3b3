#include "app/settings/main_settings.h"
#include "platform/os/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        os::Registry::SetRootFolder(dir.path());
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(SettingsTest, FreshProfileGivesDefaultsAndWritesBackOnlyWhatItShould)
{
    TMainSettings st;
    {
        os::Registry reg;
        settings::LoadMainSettings(reg, st);
    }
    EXPECT_EQ(st.DBPath, "/var/lib/quillmarkvela3/DATA.FDB");
    EXPECT_EQ(st.ZIPPath, "/var/lib/quillmarkvela3/ZIP/ZIP.FDB");
    EXPECT_EQ(st.BACKUPPass, settings::MyDocumentsPath() + "/QuillmarkVela3/backup");
    EXPECT_EQ(st.SV_IP1 + "." + st.SV_IP2 + "." + st.SV_IP3 + "." + st.SV_IP4, "127.0.0.1");
    EXPECT_EQ(st.SV_NAME, "localhost");
    EXPECT_EQ(st.OS_BIT, "32bit");
    EXPECT_EQ(st.FBPort, "53051");
    EXPECT_EQ(st.FB_PWD, "masterkey");
    EXPECT_EQ(st.FirstTime, "True");
    EXPECT_EQ(st.SortOrder, QStringLiteral(u"コードNo順"));
    EXPECT_EQ(st.AUTO_SAVE_FLG, QStringLiteral(u"しない"));
    EXPECT_EQ(st.KIDO_ACTION, "");
    EXPECT_EQ(st.RIEKI_RITSU_FORMAT, ",0.0");
    EXPECT_EQ(st.LINK_COLOR, settings::kLinkColorBlack);
    EXPECT_EQ(st.TitleColor, 6579300);
    EXPECT_EQ(st.EnterColor, 0xB5FDF8);
    EXPECT_EQ(st.RiekiDownColor, settings::clRed);
    EXPECT_EQ(st.BackUpCountMax, 50);
    EXPECT_EQ(st.AUTO_SAVE_INTERVAL, 10);
    ASSERT_EQ(st.CustomColors.size(), 16);
    EXPECT_EQ(st.CustomColors.first(), "ColorA=E0E1FC");
    EXPECT_EQ(st.CustomColors.last(), "ColorP=FFFFFF");
    EXPECT_FALSE(st.StoredBounds.has_value());
    EXPECT_EQ(st.Server().DB_PASSWORD, "masterkey");

    // The store: the two paths, "ScrollSize" and the empty keys, nothing else.
    os::Registry reg;
    ASSERT_TRUE(reg.OpenKey("\\Path", false));
    EXPECT_EQ(reg.GetValueNames().size(), 2);
    EXPECT_EQ(reg.ReadString("DBPath").value_or(""), st.DBPath);
    ASSERT_TRUE(reg.OpenKey("\\Kankyo", false));
    EXPECT_EQ(reg.GetValueNames(), QStringList{"ScrollSize"});
    EXPECT_EQ(reg.ReadInteger("ScrollSize").value_or(0), 3);
    ASSERT_TRUE(reg.OpenKey("\\PColor", false));
    EXPECT_TRUE(reg.GetValueNames().isEmpty());
    ASSERT_TRUE(reg.OpenKey("\\Fmain", false));
    EXPECT_TRUE(reg.GetValueNames().isEmpty());

    settings::WriteFirstTimeDone(reg);
    settings::SaveMainBounds(reg, QRect(10, 20, 800, 600));
    TMainSettings again;
    settings::LoadMainSettings(reg, again);
    EXPECT_EQ(again.FirstTime, "False");
    ASSERT_TRUE(again.StoredBounds.has_value());
    EXPECT_EQ(*again.StoredBounds, QRect(10, 20, 800, 600));

    // The file is the user's alone: it holds the database password setting.
    const auto perms = QFile::permissions(os::Registry::FilePath());
    EXPECT_TRUE(perms & QFileDevice::ReadOwner);
    EXPECT_FALSE(perms & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
}

TEST_F(SettingsTest, TypesAreKeptApartAndWrongTypesTakeDefaults)
{
    {
        os::Registry reg;
        ASSERT_TRUE(reg.OpenKey("\\Kankyo", true));
        reg.WriteString("TitleColor", "255");      // an integer stored as text
        reg.WriteInteger("GridSave", 1);           // a text stored as integer
        reg.WriteString("SortOrder", "");          // explicitly empty
        reg.WriteString("LINK_COLOR", "xclBlue");
        reg.WriteString("ScrollSize", "3");        // rewritten as an integer
        reg.WriteInteger("EnterColor", 0x123456);
        reg.WriteString("KIDO_ACTION", QStringLiteral(u"工事"));
        ASSERT_TRUE(reg.OpenKey("\\Fmain", true));
        reg.WriteInteger("Top", 5);
        reg.WriteString("Left", "7");              // unreadable: no bounds
        reg.WriteInteger("Width", 900);
        reg.WriteInteger("Height", 700);
        ASSERT_TRUE(reg.OpenKey("\\Path", true));
        reg.WriteString("DBPath", "C:\\Program Files (x86)\\X\\DATA.FDB");
    }
    os::Registry reg;
    TMainSettings st;
    settings::LoadMainSettings(reg, st);
    EXPECT_EQ(st.TitleColor, 6579300);
    EXPECT_EQ(st.GridSave, "True");
    EXPECT_EQ(st.SortOrder, QStringLiteral(u"コードNo順"));
    EXPECT_EQ(st.LINK_COLOR, settings::kLinkColorBlue);
    EXPECT_EQ(st.EnterColor, 0x123456);
    EXPECT_EQ(st.KIDO_ACTION, QStringLiteral(u"工事"));
    EXPECT_EQ(st.OS_BIT, "64bit");
    EXPECT_FALSE(st.StoredBounds.has_value());
    ASSERT_TRUE(reg.OpenKey("\\Kankyo", false));
    EXPECT_EQ(reg.GetDataType("ScrollSize"), os::RegDataType::Integer);
    EXPECT_EQ(reg.GetDataType("TitleColor"), os::RegDataType::String);  // left as it was

    // A value deleted from the store reads as its default again.
    EXPECT_TRUE(reg.DeleteValue("KIDO_ACTION"));
    TMainSettings third;
    settings::LoadMainSettings(reg, third);
    EXPECT_EQ(third.KIDO_ACTION, "");
}

TEST_F(SettingsTest, ValuesSurviveAnotherProcessStyleReopen)
{
    {
        os::Registry reg;
        ASSERT_TRUE(reg.OpenKey("\\F_calendar\\Sub", true));
        reg.WriteInteger("Top", -40);
        reg.WriteString("Name", QStringLiteral(u"見積書 \"A\""));
    }
    // The file on disk is what a new process reads.
    QFile f(os::Registry::FilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("\"Top\": -40"));
    os::Registry reg;
    EXPECT_FALSE(reg.OpenKey("\\Missing", false));
    EXPECT_FALSE(reg.KeyExists("\\Missing"));
    ASSERT_TRUE(reg.OpenKey("F_calendar\\Sub", false));
    EXPECT_EQ(reg.ReadInteger("Top").value_or(0), -40);
    EXPECT_EQ(reg.ReadString("Name").value_or(""), QStringLiteral(u"見積書 \"A\""));
    EXPECT_TRUE(reg.DeleteKey("\\F_calendar"));
    EXPECT_FALSE(reg.KeyExists("\\F_calendar\\Sub"));
}

// The databases never default to a place a rebuild or a reinstall of the
// program wipes: the build tree, or the folder of the program file.
TEST_F(SettingsTest, DatabasesDefaultOutsideTheBuildTreeByEngine)
{
    struct Case {
        const char *server;  // "\Kankyo\Server" as stored; null: not stored
        QString folder;
    };
    const Case cases[] = {
        {nullptr, "/var/lib/quillmarkvela3"},
        {"False", "/var/lib/quillmarkvela3"},
        {"True", "/var/lib/quillmarkvela3"},  // a local connection goes through the server too
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.server ? c.server : "(none)");
        QTemporaryDir profile;
        os::Registry::SetRootFolder(profile.path());
        if (c.server) {
            os::Registry reg;
            ASSERT_TRUE(reg.OpenKey("\\Kankyo", true));
            reg.WriteString("Server", c.server);
            reg.Flush();
        }
        TMainSettings st;
        {
            os::Registry reg;
            settings::LoadMainSettings(reg, st);
        }
        EXPECT_EQ(st.DBPath, c.folder + "/DATA.FDB");
        EXPECT_EQ(st.ZIPPath, c.folder + "/ZIP/ZIP.FDB");
        for (const QString &path : {st.DBPath, st.ZIPPath}) {
            EXPECT_FALSE(path.startsWith(QStringLiteral(QV_BUILD_DIR) + '/')) << path.toStdString();
            EXPECT_FALSE(path.startsWith(settings::ProgramFolder())) << path.toStdString();
        }
        // Written back at once, so a later change of engine keeps the files.
        os::Registry reg;
        ASSERT_TRUE(reg.OpenKey("\\Path", false));
        EXPECT_EQ(reg.ReadString("DBPath").value_or(""), st.DBPath);
        EXPECT_EQ(reg.ReadString("ZIPPath").value_or(""), st.ZIPPath);
    }
}

// A profile whose home, documents and data folders are a temporary folder.
class DefaultFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        for (const char *name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"})
            saved.emplace_back(name, qgetenv(name));
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
        ASSERT_TRUE(settings::DefaultBackupFolder().startsWith(home.path() + '/'));
    }
    void TearDown() override
    {
        for (const auto &[name, value] : saved)
            qputenv(name, value);
    }
    static bool privateFolder(const QString &path)
    {
        const QFileInfo fi(path);
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        return fi.isDir() && fi.isWritable() && !(fi.permissions() & others);
    }
    QTemporaryDir home;
    std::vector<std::pair<const char *, QByteArray>> saved;
};

TEST_F(DefaultFoldersTest, FirstStartMakesTheDefaultFoldersOnly)
{
    // A fresh profile: the defaults are made, readable by the user only.
    TMainSettings st = settings::Defaults();
    settings::CreateDefaultFolders(st);
    EXPECT_TRUE(privateFolder(settings::DefaultBackupFolder()));
    EXPECT_TRUE(privateFolder(settings::DefaultGridFolder()));

    // Folders the user typed are never made, and an existing default is
    // left as it is.
    QFile::setPermissions(settings::DefaultGridFolder(), QFile::permissions(settings::DefaultGridFolder()) |
                                                             QFileDevice::ReadGroup);
    st.BACKUPPass = home.filePath("typed/backup");
    settings::CreateDefaultFolders(st);
    EXPECT_FALSE(QFileInfo::exists(st.BACKUPPass));
    EXPECT_TRUE(QFile::permissions(st.GRIDPass) & QFileDevice::ReadGroup);

    // The databases' folders are the setup's to make, never the program's.
    st.SERVER_FLG = "True";
    st.DBPath = home.filePath("elsewhere/DATA.FDB");
    st.ZIPPath = home.filePath("elsewhere/ZIP/ZIP.FDB");
    settings::CreateDefaultFolders(st);
    EXPECT_FALSE(QFileInfo::exists(home.filePath("elsewhere")));
}

TEST(SettingsBounds, FirstStartPlacement)
{
    EXPECT_EQ(settings::FirstStartBounds(QRect(0, 0, 1920, 1040)), QRect(0, 0, 1280, 736));
    EXPECT_EQ(settings::FirstStartBounds(QRect(0, 0, 1024, 728)), QRect(0, 0, 1024, 728));
    EXPECT_EQ(settings::FirstStartBounds(QRect(50, 30, 1280, 736)), QRect(50, 30, 1280, 736));
}
