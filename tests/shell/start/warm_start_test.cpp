// The PDF converter warmed up behind the main window: started once the
// start-up is done when the setting allows it (the default), never when the
// setting is off.

#include "shell/main/f_main.h"
#include "shell/start/windows.h"
#include "data/modules/data_modules.h"
#include "platform/office/warm_office.h"
#include "platform/ui/message_box.h"
#include "tests/support/program_home.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class WarmStartTest : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        if (!office::WarmOffice::Instance().Available())
            GTEST_SKIP() << "LibreOffice or python3-uno is not installed";
        office::WarmOffice::Instance().Stop();
        testprogram::PrepareStart(home, db);
        if (HasFatalFailure())
            return;
        // what the tests' environment turns off, this test wants
        kept = qgetenv("QV_PDF_WARM_START");
        qunsetenv("QV_PDF_WARM_START");
        MessageBox::setAnswerer([](const MessageBox::Request &r) {
            return r.buttons == MessageBox::Buttons::Ok ? MessageBox::Result::Ok : MessageBox::Result::No;
        });
        CreateDataModules();
        start::RegisterWindows();
    }
    void TearDown() override
    {
        main.reset();
        FreeDataModules();
        MessageBox::setAnswerer({});
        office::WarmOffice::Instance().Stop();
        qputenv("QV_PDF_WARM_START", kept);
    }

    QTemporaryDir home;
    std::unique_ptr<testdb::Copy> db;
    std::unique_ptr<TF_main> main;
    QByteArray kept;
};

}  // namespace

TEST_P(WarmStartTest, StartsBehindTheMainWindowUnlessTurnedOff)
{
    const QString setting = QString::fromLatin1(GetParam());
    if (!setting.isEmpty())
        testprogram::WriteSetting("\\Kankyo", "PDF_WARM_START", setting);
    const bool wanted = setting != QStringLiteral("False");
    const int starts = office::WarmOffice::Instance().Starts();
    main = std::make_unique<TF_main>(QStringList{});
    ASSERT_FALSE(main->CONNECT_NG_FLG);
    main->show();
    main->FormActivate();
    // the start-up returned before anything was started
    EXPECT_EQ(office::WarmOffice::Instance().Starts(), starts);
    // then, once the events before it are done
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    EXPECT_EQ(office::WarmOffice::Instance().Starts(), starts + (wanted ? 1 : 0));
}

INSTANTIATE_TEST_SUITE_P(Setting, WarmStartTest, ::testing::Values("", "True", "False"));
