// The header dialogs over a kind other than the estimate: a header whose
// fields carry the prefix "S" and ten free items. The estimate's own kind
// is covered by the estimate window's tests.

#include "editors/window/header_dialogs.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/ui/edit_widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Drives the header dialogs through their widgets and actions and reads the outcome back from the
// header dataset. For each test the fixture builds one posted header row, three lines and two
// folders in memory, and the test constructs its dialog over them together with this kind. The
// dialogs work on the fixture's own header, so what a dialog writes is visible to the test at
// once. The kind's prefix and item count must agree with the field names made in SetUp.
const window::HeaderDialogKind kInvoiceLike{QStringLiteral("S"), QStringLiteral("seikyu"), 10};

class HeaderDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char *name : {"S_ID", "S_NO", "S_FOLDER_ID", "INSERT_DATE", "UPDATE_DATE", "YUBIN", "ADDRESS1", "ADDRESS2",
                                 "ADDRESS3", "ADDRESS4", "ADDRESS5"})
            header.AddDataField(QString::fromLatin1(name), ds::FieldType::WideString, 40);
        // Runs to 10 because the kind above announces ten items; the fields and that count have to
        // change together.
        for (int i = 1; i <= 10; ++i)
            header.AddDataField(QStringLiteral("S_KOMOKU%1_STR").arg(i), ds::FieldType::WideString, 40);
        header.CreateDataSet();
        header.Append();
        header.FieldByName(QStringLiteral("S_ID")).SetAsString(QStringLiteral("0000000005"));
        header.FieldByName(QStringLiteral("S_NO")).SetAsString(QStringLiteral("S-5"));
        header.FieldByName(QStringLiteral("S_FOLDER_ID")).SetAsString(QStringLiteral("2"));
        // The row is posted, so the header starts in Browse, and Browse after a dialog has written
        // and closed means its edit was posted too.
        header.Post();

        lines.AddDataField(QStringLiteral("S_SUB_ID"), ds::FieldType::WideString, 10);
        lines.CreateDataSet();
        for (const char *id : {"1", "2", "3"}) {
            lines.Append();
            lines.FieldByName(QStringLiteral("S_SUB_ID")).SetAsString(QString::fromLatin1(id));
            lines.Post();
        }

        for (const char *name : {"S_FOLDER_ID", "S_FOLDER_NAME", "LINK_ID", "P_LINK_ID"})
            folders.AddDataField(QString::fromLatin1(name), ds::FieldType::WideString, 40);
        folders.CreateDataSet();
        struct {
            const char *id, *name, *link, *parent;
        } rows[] = {{"1", "本社", "L1", "L1"}, {"2", "浴室", "L2", "L1"}};
        // 本社 names its own link L1 as parent and 浴室 names L1 too, so the second folder hangs under
        // the first.
        for (const auto &r : rows) {
            folders.Append();
            folders.FieldByName(QStringLiteral("S_FOLDER_ID")).SetAsString(QString::fromLatin1(r.id));
            folders.FieldByName(QStringLiteral("S_FOLDER_NAME")).SetAsString(QString::fromUtf8(r.name));
            folders.FieldByName(QStringLiteral("LINK_ID")).SetAsString(QString::fromLatin1(r.link));
            folders.FieldByName(QStringLiteral("P_LINK_ID")).SetAsString(QString::fromLatin1(r.parent));
            folders.Post();
        }
    }

    // Members rather than locals, so they outlive the dialog a test body builds over them.
    ds::ClientDataSet header;
    ds::ClientDataSet lines;
    ds::ClientDataSet folders;
};

}  // namespace

TEST_F(HeaderDialogsTest, PropertiesShowTheKindsFieldsAndWriteItsFolder)
{
    window::TPropertiesDialog d(kInvoiceLike, header, lines, folders);
    EXPECT_EQ(d.objectName(), "F_seikyu_kanri");
    // The member name has no prefix; the object name inserts the kind's, so L_NO is found as
    // L_S_NO.
    EXPECT_EQ(d.L_NO->objectName(), "L_S_NO");
    EXPECT_EQ(d.E_FOLDER_ID->objectName(), "E_S_FOLDER_ID");
    d.show();
    EXPECT_EQ(d.L_NO->text(), "S-5");
    EXPECT_EQ(d.L_ID->text(), "0000000005");
    EXPECT_EQ(d.L_REC_COUNT->text(), "3");
    EXPECT_EQ(d.ShownFolder(), "2");
    EXPECT_EQ(d.E_FOLDER_ID->currentText(), "浴室");
    // Choosing a folder writes its ID into the header straight away; the dialog is neither
    // accepted nor closed before the check.
    d.SelectFolder(QStringLiteral("1"));
    EXPECT_EQ(header.FieldByName(QStringLiteral("S_FOLDER_ID")).AsString(), "1");
    EXPECT_EQ(d.ShownFolder(), "1");
}

TEST_F(HeaderDialogsTest, ItemTitlesNumberEveryItemOfTheKindAndPostOnClose)
{
    window::TItemTitleDialog d(kInvoiceLike, header);
    EXPECT_EQ(d.objectName(), "F_seikyu_str_title");
    ASSERT_NE(d.Edit(10), nullptr);
    EXPECT_EQ(d.Edit(10)->objectName(), "DBE_S_KOMOKU10_STR");
    EXPECT_EQ(d.Edit(10)->toolTip(), "項目１０");
    EXPECT_EQ(d.Edit(3)->toolTip(), "項目３");
    // One past the kind's ten items gives null rather than an edit.
    EXPECT_EQ(d.Edit(11), nullptr);
    d.show();
    d.Edit(10)->setFocus();
    QTest::keyClicks(d.Edit(10), QStringLiteral("Term"));
    d.accept();
    EXPECT_EQ(header.State(), ds::DataSetState::Browse);
    EXPECT_EQ(header.FieldByName(QStringLiteral("S_KOMOKU10_STR")).AsString(), "Term");
}

// The item titles are written into the header as typed: one Escape right
// after typing closes the dialog and keeps the text.
TEST_F(HeaderDialogsTest, OneEscapeAfterTypingClosesAndKeepsTheText)
{
    struct Case {
        const char *name;
        std::function<QDialog *()> make;
        const char *edit;
        const char *field;
    };
    // Each case builds its dialog through a function, so construction waits until the loop has set
    // the trace for it.
    const Case cases[] = {
        {"item titles", [&] { return new window::TItemTitleDialog(kInvoiceLike, header); }, "DBE_S_KOMOKU2_STR",
         "S_KOMOKU2_STR"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> d(c.make());
        d->show();
        d->activateWindow();
        // setFocus takes effect only in an active window, so the test waits here before focusing
        // the edit.
        ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
        auto *e = d->findChild<QLineEdit *>(QLatin1String(c.edit));
        ASSERT_NE(e, nullptr);
        e->setFocus();
        QTest::keyClicks(e, QStringLiteral("Kita"));
        QTest::keyClick(e, Qt::Key_Escape);
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(header.State(), ds::DataSetState::Browse);
        EXPECT_EQ(header.FieldByName(QLatin1String(c.field)).AsString(), "Kita");
    }
}

TEST_F(HeaderDialogsTest, ThePostalSearchOfAnyKindWritesTheChosenCode)
{
    window::TAddressDialog d(kInvoiceLike, header);
    EXPECT_EQ(d.objectName(), "F_seikyu_address");
    QWidget *asked = nullptr;
    // The search is a static hook shared by all address dialogs, and this lambda captures the
    // local `asked` by reference; it is therefore cleared right after the call.
    window::TAddressDialog::ZipSearch = [&](QWidget *owner) -> std::optional<QString> {
        asked = owner;
        return QStringLiteral("060-0001");
    };
    d.A_YUBINExecute();
    window::TAddressDialog::ZipSearch = nullptr;
    EXPECT_EQ(asked, &d);
    EXPECT_EQ(header.FieldByName(QStringLiteral("YUBIN")).AsString(), "060-0001");
    // Nothing chosen: nothing changes.
    window::TAddressDialog::ZipSearch = [](QWidget *) { return std::optional<QString>(); };
    // The header still holds 060-0001 from the first search, so an unchanged value shows that an
    // empty result neither clears nor overwrites the code.
    d.A_YUBINExecute();
    window::TAddressDialog::ZipSearch = nullptr;
    EXPECT_EQ(header.FieldByName(QStringLiteral("YUBIN")).AsString(), "060-0001");
}
