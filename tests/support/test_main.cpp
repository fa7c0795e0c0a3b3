// Test main: an offscreen application object around GoogleTest.
#include "platform/ui/safe_application.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstring>

int main(int argc, char **argv)
{
    // CTest lists every program's tests before a run: that needs no
    // application object, whose start (platform plugin, fonts) each listing
    // would otherwise pay.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
            ::testing::InitGoogleTest(&argc, argv);
            return RUN_ALL_TESTS();
        }
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // No test pays for a LibreOffice started behind the main window; the
    // test of that start sets it back.
    if (qEnvironmentVariableIsEmpty("QV_PDF_WARM_START"))
        qputenv("QV_PDF_WARM_START", "0");
    // The program's own application object, so that windows are tested
    // behind the same safety net; an exception that reaches it fails the
    // running test (a test of the net itself puts its own reporter in).
    ui::TSafeApplication app(argc, argv);
    ui::TSafeApplication::SetReporter([](const QString &context, const QString &what) {
        ADD_FAILURE() << "exception left an event handler: " << context.toStdString() << ": " << what.toStdString();
    });
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
