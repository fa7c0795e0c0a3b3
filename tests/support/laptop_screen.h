#pragma once
// The 1366×768 laptop screen: a test that must run on one runs itself again
// there (the offscreen display configured so) when started on another, and
// passes when that run passes.

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace laptop {

inline const QSize kScreen{1366, 768};

// Whether the primary screen is the laptop's.
inline bool OnLaptopScreen()
{
    QScreen *screen = QGuiApplication::primaryScreen();
    return screen && screen->geometry().size() == kScreen;
}

// Runs the current test again, alone, on the laptop screen and expects it
// to pass there.
inline void RunCurrentTestOnLaptop()
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile config(dir.filePath(QStringLiteral("screen.json")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(R"({"windowFrameMargins": true, "screens": [{"name": "laptop", "x": 0, "y": 0,
                  "width": 1366, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    config.close();
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config.fileName());
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=%1.%2").arg(QLatin1String(info->test_suite_name()),
                                                          QLatin1String(info->name()))});
    ASSERT_TRUE(run.waitForFinished(300000));
    const QByteArray out = run.readAll();
    EXPECT_EQ(run.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

}  // namespace laptop
