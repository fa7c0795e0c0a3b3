// The application object's safety net: an exception that leaves an event
// handler is caught where the event was dispatched, logged, shown once with
// its text as the detail, and the program goes on.

#include "platform/ui/message_box.h"
#include "platform/ui/safe_application.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// A box whose handler fails on a custom event, as a window whose search
// fails in the engine.
class FailingEdit : public QLineEdit {
public:
    using QLineEdit::QLineEdit;
    int handled = 0;
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::User) {
            ++handled;
            throw std::runtime_error("arithmetic exception, numeric overflow, or string truncation");
        }
        return QLineEdit::event(e);
    }
};

class SafeApplicationTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        MessageBox::setAnswerer({});
        ui::TSafeApplication::SetReporter([](const QString &context, const QString &what) {
            ADD_FAILURE() << "exception left an event handler: " << context.toStdString() << ": " << what.toStdString();
        });
    }
};

}  // namespace

TEST_F(SafeApplicationTest, AnExceptionFromAHandlerIsShownOnceAndTheProgramGoesOn)
{
    ASSERT_NE(qobject_cast<ui::TSafeApplication *>(QCoreApplication::instance()), nullptr);
    ui::TSafeApplication::SetReporter({});  // the program's own box
    std::vector<MessageBox::Request> boxes;
    FailingEdit edit;
    edit.setObjectName(QStringLiteral("E_BUZAI_CD"));
    edit.setWindowTitle(QStringLiteral("部材リスト"));
    edit.setText(QStringLiteral("未保存の入力"));
    // A second failure while the first box is open is logged, not shown.
    MessageBox::setAnswerer([&](const MessageBox::Request &r) {
        boxes.push_back(r);
        if (boxes.size() == 1) {
            QEvent again(QEvent::User);
            QCoreApplication::sendEvent(&edit, &again);
        }
        return MessageBox::Result::Ok;
    });
    const int before = ui::TSafeApplication::CaughtCount();

    QCoreApplication::postEvent(&edit, new QEvent(QEvent::User));
    QCoreApplication::processEvents();

    EXPECT_EQ(edit.handled, 2);
    EXPECT_EQ(ui::TSafeApplication::CaughtCount(), before + 2);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, ui::kEventErrorText);
    EXPECT_EQ(boxes[0].icon, MessageBox::Icon::Error);
    EXPECT_EQ(boxes[0].detail, QStringLiteral("arithmetic exception, numeric overflow, or string truncation"));
    // Nothing was saved, closed or discarded: the window keeps its text.
    EXPECT_EQ(edit.text(), QStringLiteral("未保存の入力"));

    // The next failure is shown again.
    QCoreApplication::postEvent(&edit, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.size(), 2u);
}

TEST_F(SafeApplicationTest, TheLogNamesTheReceiverItsWindowAndTheEvent)
{
    QWidget window;
    window.setObjectName(QStringLiteral("F_buzai_list"));
    window.setWindowTitle(QStringLiteral("部材リスト"));
    FailingEdit edit(&window);
    edit.setObjectName(QStringLiteral("E_BUZAI_CD"));
    QString seen;
    ui::TSafeApplication::SetReporter([&](const QString &context, const QString &) { seen = context; });
    QCoreApplication::postEvent(&edit, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    for (const char *part : {"QLineEdit", "E_BUZAI_CD", "F_buzai_list", "部材リスト", "User"})
        EXPECT_TRUE(seen.contains(QString::fromUtf8(part))) << seen.toStdString();
}
