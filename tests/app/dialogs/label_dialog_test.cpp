// The label-sheet dialog on the shipped T_LABEL row: its tests as one table
// (message, focus, nothing written), a save, cancel after a refused OK, and
// values typed through the fields.
#include "app/dialogs/label_dialog.h"

#include "platform/dataset/dataset.h"
#include "tests/app/dialogs/dialog_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <functional>

namespace {

// Checks the label-sheet dialog by comparing three places that can disagree: its widgets, the
// CDS_LABEL dataset behind it and the T_LABEL row in the database. The row is set to a known sheet
// by SQL, values go in through the dataset or the keyboard, and the row is read back by SQL to see
// what a save or a refusal left. The dataset belongs to the open dialog, so a test must create and
// show the dialog before it edits fields. Messages raised on the way collect in the fixture and
// are compared by their opening text.
class LabelDialogTest : public DialogFixture {
protected:
    // The base set-up has to run first, because reset() already sends SQL over the fixture's
    // connection.
    void SetUp() override
    {
        DialogFixture::SetUp();
        reset();
    }
    void reset()
    {
        // A4, 2 × 6 labels of 105 × 49.5 filling the paper exactly
        exec(QStringLiteral("UPDATE T_LABEL SET LABEL_SIZE = 'A4', LABEL_COL = 2, LABEL_ROW = 6, LABEL_WIDTH = 105, "
                            "LABEL_HEIGHT = 49.5, TOP_MARGIN = 0, LEFT_MARGIN = 0, MIDDLE_MARGIN = 0, WRITE_LEFT = 3, "
                            "WRITE_TOP = 3, FONT_SIZE = 10"));
    }
    void exec(const QString &sql)
    {
        fb::Statement s(dm.SQLC_DB, sql);
        s.execute();
    }
    // Reads the row itself, not the dataset, so an edit that was never saved does not show. A
    // missing row or a NULL gives -999, which none of the expected values (0, 3, 10, -1) can
    // match. The column name is pasted into the text because SQL cannot bind a name as a
    // parameter.
    double stored(const char *field)
    {
        fb::Statement s(dm.SQLC_DB, QStringLiteral("SELECT %1 FROM T_LABEL").arg(QLatin1String(field)));
        s.open();
        return s.fetch() && !s.isNull(0) ? s.asDouble(0) : -999;
    }
    // Changes a field of the dialog's dataset without posting it, so OK meets a row still being
    // edited. A null value clears the field, a string is set as text, and the rest goes in as a
    // number.
    static void put(const char *field, const QVariant &v)
    {
        ds::ClientDataSet &d = *DM_db_m->CDS_LABEL;
        // A case with several values calls this repeatedly. The first call starts the edit and the
        // later ones find it already open.
        if (d.State() == ds::DataSetState::Browse)
            d.Edit();
        ds::Field &f = d.FieldByName(QString::fromLatin1(field));
        if (v.isNull())
            f.Clear();
        else if (v.typeId() == QMetaType::QString)
            f.SetAsString(v.toString());
        else
            f.SetAsFloat(v.toDouble());
    }
};

TEST_F(LabelDialogTest, OkTestsTheSheetInOrderAndSavesOnlyWhatPasses)
{
    struct Case {
        const char *what;
        std::vector<std::pair<const char *, QVariant>> values;
        const char *message;  // nullptr: saved
        const char *focus;    // the field focused after the message
    };
    const QString start = QStringLiteral("印刷開始位置設定が正しくありません。");
    // The base sheet leaves no rest: 2 × 105 = 210 across and 6 × 49.5 = 297 down, the size of A4.
    // A left margin of 0.0001 therefore gives 210.0001 and is refused. Insets are compared after
    // rounding halves to the even number: 2.5 becomes 2, which fits a width of 2.0, while 3.5
    // becomes 4, which exceeds 3.9.
    const Case cases[] = {
        {"width rest exactly 0", {{"LEFT_MARGIN", 0.0}}, nullptr, nullptr},
        {"0.0001 over the width", {{"LEFT_MARGIN", 0.0001}}, "横幅設定が正しくありません。", nullptr},
        {"0.0001 over the height", {{"TOP_MARGIN", 0.0001}}, "縦幅設定が正しくありません。", nullptr},
        {"inset equal to the width", {{"WRITE_LEFT", 105.0}}, nullptr, nullptr},
        {"negative inset", {{"WRITE_LEFT", -1.0}}, "印刷開始位置設定が正しくありません。", "DBE_writeleft"},
        {"2.5 acts as 2", {{"LABEL_WIDTH", 2.0}, {"LABEL_COL", 2.0}, {"WRITE_LEFT", 2.5}}, nullptr, nullptr},
        {"3.5 acts as 4", {{"LABEL_WIDTH", 3.9}, {"LABEL_COL", 2.0}, {"WRITE_LEFT", 3.5}},
         "印刷開始位置設定が正しくありません。", "DBE_writeleft"},
        {"top inset over the height", {{"WRITE_TOP", 50.0}}, "印刷開始位置設定が正しくありません。", "DBE_writetop"},
        {"empty font size", {{"FONT_SIZE", QVariant()}}, "フォントサイズが正しくありません。", nullptr},
        {"another paper", {{"LABEL_SIZE", QStringLiteral("B5")}}, "用紙サイズ「B5」には対応していません。", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        // The check for exactly one message counts from here, so messages of the previous case
        // must go.
        shown.clear();
        TF_label dialog;
        dialog.show();
        // Gives the focus a known start. Cases that name no field expect it to be still on Button1
        // after the message.
        dialog.Button1->setFocus();
        for (const auto &[field, value] : c.values)
            put(field, value);
        const bool saved = dialog.BitBtn1Click();
        EXPECT_EQ(saved, c.message == nullptr);
        EXPECT_EQ(dialog.PRINT_OK, saved);
        if (c.message) {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_TRUE(shown[0].startsWith(QString::fromUtf8(c.message))) << shown[0].toStdString();
            EXPECT_EQ(requests.back().icon, MessageBox::Icon::Warning);
            // Asks the dialog, not the application, for its focus widget, which also answers when
            // the window is not the active one.
            QWidget *focus = dialog.focusWidget();
            EXPECT_EQ(focus ? focus->objectName() : QString(),
                      c.focus ? QString::fromUtf8(c.focus) : QStringLiteral("Button1"));
            EXPECT_EQ(stored("LEFT_MARGIN"), 0);  // nothing written
            EXPECT_EQ(stored("FONT_SIZE"), 10);
            EXPECT_TRUE(dialog.isVisible());
        } else {
            EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
            EXPECT_FALSE(dialog.isVisible());
        }
    }
}

TEST_F(LabelDialogTest, TypedValuesAreSavedAndCancelAfterARefusalWritesNothing)
{
    {
        // The inner block destroys the dialog before the row and the closed dataset are checked
        // below.
        TF_label dialog;
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ラベル用紙設定"));
        EXPECT_TRUE(dialog.RB_ONE->isChecked());
        EXPECT_EQ(dialog.DBCB_FONT_SIZE->count(), 10);
        // typed as a user types: a value, Enter moving on
        dialog.DBE_LeftMargin->setFocus();
        // Selecting first makes the typed -1 replace the shown value instead of being added to it.
        dialog.DBE_LeftMargin->selectAll();
        QTest::keyClicks(dialog.DBE_LeftMargin, QStringLiteral("-1"));
        QTest::keyClick(dialog.DBE_LeftMargin, Qt::Key_Return);
        EXPECT_EQ(dialog.focusWidget(), dialog.DBE_ColumnSpace);
        QTest::mouseClick(dialog.Button1, Qt::LeftButton);
        EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();  // a negative margin is no failure
        EXPECT_TRUE(dialog.PRINT_OK);
    }
    EXPECT_EQ(stored("LEFT_MARGIN"), -1);
    EXPECT_FALSE(DM_db_m->CDS_LABEL->Active());  // closed with the dialog

    TF_label dialog;
    dialog.show();
    // A negative inset is refused, so the dialog stays open with the bad value in its dataset.
    // Cancelling must then drop it, leaving the stored 3.
    put("WRITE_TOP", -1.0);
    EXPECT_FALSE(dialog.BitBtn1Click());
    QTest::mouseClick(dialog.Button2, Qt::LeftButton);
    EXPECT_FALSE(dialog.PRINT_OK);
    EXPECT_EQ(stored("WRITE_TOP"), 3);
}

}  // namespace
