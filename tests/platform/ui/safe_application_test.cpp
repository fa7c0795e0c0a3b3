// The application object's safety net: an exception that leaves an event
// handler is caught where the event was dispatched, logged, shown once with
// its text as the detail, and the program goes on.

#include "platform/dataset/errors.h"
#include "platform/ui/message_box.h"
#include "platform/ui/safe_application.h"

#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QIntValidator>
#include <QTest>
#include <QVBoxLayout>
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

// Every one-line edit the program shows, bound to no field (a search box, a
// free edit of a dialog), takes the tabs and line breaks of a paste as
// spaces, Ctrl+V as the user presses it; an edit with its own rule keeps it.
TEST(OneLineEdits, APasteIntoAnUnboundOneLineEditTakesTabsAndLineBreaksAsSpaces)
{
    QWidget window;
    auto *edit = new QLineEdit(&window);
    auto *search = new QComboBox(&window);
    search->setEditable(true);
    auto *number = new QLineEdit(&window);
    auto *digits = new QIntValidator(0, 999999, number);
    number->setValidator(digits);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    layout->addWidget(search);
    layout->addWidget(number);
    window.show();
    QCoreApplication::processEvents();

    QGuiApplication::clipboard()->setText(QStringLiteral("Board\t95\r\n張り\n"));
    for (QLineEdit *e : {edit, search->lineEdit()}) {
        SCOPED_TRACE(e == edit ? "edit" : "search box");
        e->setFocus();
        e->setText(QStringLiteral("["));
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(e->text(), QStringLiteral("[Board 95 張り "));
    }
    EXPECT_EQ(number->validator(), digits);
}

// A failure the program can name in its own words (the line to the server
// gone) is shown as that warning instead of the error box with the engine's
// text; any other still gets the error box.
// A silent stop (its reason already told by whoever stopped) shows nothing.
TEST_F(SafeApplicationTest, ASilentStopShowsNoBox)
{
    ui::TSafeApplication::SetReporter({});
    std::vector<MessageBox::Request> boxes;
    MessageBox::setAnswerer([&](const MessageBox::Request &r) {
        boxes.push_back(r);
        return MessageBox::Result::Ok;
    });
    struct Stopping : QObject {
        bool event(QEvent *e) override
        {
            if (e->type() == QEvent::User)
                ds::Abort();
            return QObject::event(e);
        }
    } stopping;
    QCoreApplication::postEvent(&stopping, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(SafeApplicationTest, AFailureTheProgramCanNameIsShownInItsOwnWords)
{
    ui::TSafeApplication::SetReporter({});
    ui::TSafeApplication::SetTranslator([](const std::exception &e) {
        return QString::fromUtf8(e.what()).startsWith(QLatin1String("arithmetic")) ? QStringLiteral("計算できません。")
                                                                                    : QString();
    });
    std::vector<MessageBox::Request> boxes;
    MessageBox::setAnswerer([&](const MessageBox::Request &r) {
        boxes.push_back(r);
        return MessageBox::Result::Ok;
    });
    FailingEdit edit;
    QCoreApplication::postEvent(&edit, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    ui::TSafeApplication::SetTranslator({});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("計算できません。"));
    EXPECT_EQ(boxes[0].icon, MessageBox::Icon::Warning);
    EXPECT_TRUE(boxes[0].detail.isEmpty());
}
