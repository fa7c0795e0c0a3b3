// Test main: an offscreen application object around GoogleTest.
#include "platform/ui/safe_application.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Writes a line as each test starts and ends into the file named by
// QV_TEST_PROGRESS (the batch runner, tests/support/run_batch.py): the
// runner tells from it which tests passed beside the others, which one was
// running when the program died or hung, and which are still to run.
class ProgressListener : public ::testing::EmptyTestEventListener {
public:
    explicit ProgressListener(int fd) : m_fd(fd) {}

    void OnTestStart(const ::testing::TestInfo &info) override { write("START", info); }

    void OnTestEnd(const ::testing::TestInfo &info) override
    {
        const ::testing::TestResult *r = info.result();
        write(r->Skipped() ? "SKIP" : r->Passed() ? "PASS" : "FAIL", info);
    }

private:
    void write(const char *what, const ::testing::TestInfo &info)
    {
        std::string line = std::string(what) + ' ' + info.test_suite_name() + '.' + info.name() + '\n';
        // One write per line on a file opened for appending: a line is
        // whole or missing, whatever happens to the process after it.
        const char *p = line.data();
        size_t left = line.size();
        while (left > 0) {
            const ssize_t n = ::write(m_fd, p, left);
            if (n <= 0)
                return;
            p += n;
            left -= size_t(n);
        }
    }

    int m_fd;
};

void listenForProgress()
{
    const char *path = std::getenv("QV_TEST_PROGRESS");
    if (path == nullptr || *path == '\0')
        return;
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // A test that starts this program again (a child of its own) must not
    // write into the same file.
    ::unsetenv("QV_TEST_PROGRESS");
    if (fd < 0)
        return;
    ::testing::UnitTest::GetInstance()->listeners().Append(new ProgressListener(fd));
}

}  // namespace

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
    listenForProgress();
    return RUN_ALL_TESTS();
}
