// The settings file reader fed mutated files for a bounded time: it may
// refuse a file (and keep it aside), never crash, and whatever the store
// writes back is a file it can read again.
#include "platform/os/registry.h"
#include "tests/support/fuzz.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(RegistryFuzz, SettingsFileReader)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    os::Registry::SetRootFolder(root.path());
    const QString path = os::Registry::FilePath();
    const QDir folder = QFileInfo(path).dir();
    QDir().mkpath(folder.path());

    const QByteArrayList seeds = {
        R"({"Path": {"DBPath": "/srv/DATA.FDB", "SV_IP1": "127", "FBPort": "53051"},
            "Kankyo": {"TitleColor": 6579300, "GridSave": "True", "SortOrder": "コードNo順", "ScrollSize": 3},
            "Fmain": {"Top": -40, "Left": 0, "Width": 1280, "Height": 736},
            "F_encode/Sub": {"Name": "見積書 \"A\"\\\\x"}})",
        R"({"PColor": {}, "Kankyo": {"EnterColor": 1.5, "GridColor": 1e300, "AutoBackUp": true, "X": null}})",
        "{}",
        "",
    };
    fuzz::Options options;
    options.maxLength = 1 << 14;
    options.dictionary = {"\"Path\"", "\"Kankyo\"", ":", ",", "{", "}", "[]", "null", "true", "-0", "1e9",
                          "2147483648", "\"\\u0000\"", "\"\\ud800\"", "\"a/b\"", "\"/\"", "\"\"", "\".key\""};
    int checked = 0;
    int inputs = 0;
    fuzz::Run(
        seeds,
        [&](const QByteArray &bytes) {
            {
                QFile f(path);
                if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                    return;
                f.write(bytes);
            }
            const os::Registry::FileCheck check = os::Registry::CheckFile();
            if (check.damaged) {
                // Kept aside unchanged.
                QFile kept(check.keptAs);
                ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
                ASSERT_EQ(kept.readAll(), bytes);
                kept.close();
                QFile::remove(check.keptAs);
            }
            {
                os::Registry reg;
                for (const char *key : {"\\Path", "\\Kankyo", "\\Fmain", "\\PColor", "\\F_encode\\Sub", "\\F_encode"}) {
                    if (!reg.OpenKey(key, false))
                        continue;
                    for (const QString &name : reg.GetValueNames()) {
                        reg.GetDataType(name);
                        reg.ReadStr(name, QString());
                        reg.ReadInt(name, 0);
                    }
                }
                if (++inputs % 16 != 0)
                    return;  // a write syncs the disk: only now and then
                ASSERT_TRUE(reg.OpenKey("\\Kankyo", true));
                reg.WriteInteger("BackUpCount", 7);
                reg.DeleteKey("\\F_encode");
                ASSERT_TRUE(reg.Flush());
            }
            // What the store wrote reads back.
            ASSERT_FALSE(os::Registry::CheckFile().damaged) << bytes.toStdString();
            os::Registry reg;
            ASSERT_TRUE(reg.OpenKey("\\Kankyo", false));
            ASSERT_EQ(reg.ReadInt("BackUpCount", 0), 7);
            ++checked;
        },
        options);
    EXPECT_GT(checked, 0);
    for (const QString &f : folder.entryList(QDir::Files))
        EXPECT_FALSE(f.contains(QStringLiteral(".damaged-"))) << f.toStdString();
}
