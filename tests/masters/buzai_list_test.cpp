// The editors' materials list: continuous writing into the owner's lines,
// the column mapping per document kind, the quantity dialog, and the count
// beside rows read in packets.
#include "masters/buzai_list.h"

#include "app/grid/multi_title_grid.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_list.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/dataset_model.h"
#include "platform/dataset/field.h"
#include "platform/tree/tree_view.h"
#include "platform/ui/edit_widgets.h"
#include "tests/masters/masters_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace masters;

namespace {

// Every line column of the three kinds in one in-memory dataset.
void lineFields(ds::ClientDataSet &d)
{
    // The fields have to be declared before CreateDataSet() builds the in-memory set. Nothing is
    // given a default, so a column stays NULL until somebody writes it, and the mapping test
    // depends on that.
    for (const char *f : {"KOMOKU_NAME", "SHIYO", "TANI", "TEKIYO", "SYUKEI_NAME", "HATTYUSAKI_ID", "KUBUN_FLG"})
        d.AddDataField(QLatin1String(f), ds::FieldType::WideString, 400);
    for (const char *f : {"M_SU", "Y_SU", "S_SU", "SU", "TEIKA", "NEBIKI_RITSU", "SHIKIRI_RITSU", "M_TANKA",
                          "Y_TANKA", "S_TANKA", "T_TANKA"})
        d.AddDataField(QLatin1String(f), ds::FieldType::Float);
    d.AddDataField(QStringLiteral("CHILD_COUNT"), ds::FieldType::Integer);
    d.CreateDataSet();
}

// A document editor in a few lines: its lines in memory; a line command
// can be made to fail.
class TestOwner : public IBuzaiListOwner {
public:
    // The member `lines` is declared before `kind_`, so the dataset is already constructed when
    // the body adds its columns.
    explicit TestOwner(QString kind) : kind_(std::move(kind)) { lineFields(lines); }
    QString BuzaiKind() const override { return kind_; }
    ds::ClientDataSet &BuzaiLines() override { return lines; }
    // False lets the list write: the tests below see their lines filled with this answer.
    bool LockCheck(bool) override { return false; }
    bool A_APPEND() override
    {
        // A refusal returns before the dataset is touched, so the caller finds the same lines and
        // the same current line as before.
        if (refuse)
            return false;
        // An edit still open on the current line is settled first. The new line is posted empty at
        // once, so it exists and is current when the caller comes to fill it.
        lines.CheckBrowseMode();
        lines.Append();
        lines.Post();
        return true;
    }
    bool A_INSERT() override
    {
        if (refuse)
            return false;
        lines.CheckBrowseMode();
        // Insert() puts the line at the cursor where Append() puts it at the end; the order of
        // names in the first test depends on this difference.
        lines.Insert();
        lines.Post();
        return true;
    }
    void addLine(const QString &name)
    {
        lines.Append();
        lines.FieldByName(QStringLiteral("KOMOKU_NAME")).SetAsString(name);
        // A child count of 0 makes this an ordinary line. With children, an estimate or invoice
        // line would count as a heading and take the name and specification alone.
        lines.FieldByName(QStringLiteral("CHILD_COUNT")).SetAsInteger(0);
        lines.Post();
    }
    QStringList names()
    {
        // Ends a pending edit first, so a line just written is read with its final name. The loop
        // then reads by row and column index and does not step the cursor.
        lines.CheckBrowseMode();
        QStringList out;
        const int idx = lines.FieldByName(QStringLiteral("KOMOKU_NAME")).Index();
        for (int r = 0; r < lines.RecordCount(); ++r)
            out << lines.VisibleValue(r, idx).toString();
        return out;
    }
    ds::ClientDataSet lines;
    bool refuse = false;

private:
    QString kind_;
};

class BuzaiListTest : public MastersFixture {
protected:
    // For n = 1 the id is 9000000001, the code 00001 and the specification S00001. The arg() calls
    // are chained, so a name must not hold "%" followed by a digit: a later call would take it for
    // its own placeholder. A "%" at the end of the name, as in "O'NEIL 50%", stays as it is.
    void material(int n, const QString &name, double mSu = 1, double ySu = 1)
    {
        exec(QStringLiteral("INSERT INTO T_BUZAI (BUZAI_ID, BUZAI_CD, B_KUBUN_ID, KOMOKU_NAME, SHIYO, M_SU, Y_SU, "
                            "TANI) VALUES ('%1', '%2', '0000000000', '%3', 'S%2', %4, %5, 'm')")
                 .arg(QStringLiteral("9%1").arg(n, 9, 10, QLatin1Char('0')))
                 .arg(n, 5, 10, QLatin1Char('0'))
                 .arg(QString(name).replace(u'\'', QStringLiteral("''")))
                 .arg(mSu)
                 .arg(ySu));
    }
    // Answers the quantity dialogs in turn: a number is typed as the
    // estimate quantity and confirmed, nothing cancels.
    void quantities(std::shared_ptr<std::deque<std::optional<QString>>> queue)
    {
        // The handler serves one dialog and arms itself again for the next. The queue is shared by
        // pointer because each new handler has to go on with the answers the previous one left.
        onModal([this, queue](QWidget *w) {
            auto *su = qobject_cast<TF_buzai_list_su *>(w);
            if (!su || queue->empty())
                return;
            const std::optional<QString> a = queue->front();
            queue->pop_front();
            // Armed before the button is clicked: the click closes this dialog, and the run may
            // open the next one before control comes back here.
            if (!queue->empty())
                quantities(queue);
            // nullopt and an empty string are different answers: the first presses cancel, the
            // second empties the box and presses OK.
            if (a) {
                type(su->DBE_M_SU, *a);
                su->findChild<QPushButton *>(QStringLiteral("BB_OK"))->click();
            } else {
                su->findChild<QPushButton *>(QStringLiteral("BB_CANCEL"))->click();
            }
        });
    }
};

TEST_F(BuzaiListTest, SeveralMaterialsGoIntoTheCurrentLineAndNewLinesAfterIt)
{
    material(1, QStringLiteral("合板"), 2, 3);
    material(2, QStringLiteral("釘"));
    material(3, QStringLiteral("角材"), 5, 6);
    TestOwner owner(QStringLiteral("見積"));
    owner.addLine(QStringLiteral("一行目"));
    owner.addLine(QStringLiteral("二行目"));
    // The run starts at the current line, so the cursor goes back to the first one. Left on the
    // second, the run would overwrite 二行目.
    owner.lines.First();
    TF_buzai_list l(owner, nullptr);
    // With this flag on, a quantity is asked for each material; the next test turns it off and no
    // dialog handler is needed there.
    l.DIALOG_FLG = true;
    l.A_DATA_OPENExecute();
    l.ALL_SELECTExecute();
    ASSERT_EQ(l.SL_SELECT_LIST.size(), 3);

    // The second one is cancelled: skipped, the run goes on.
    quantities(std::make_shared<std::deque<std::optional<QString>>>(
        std::deque<std::optional<QString>>{QStringLiteral("7.1234"), std::nullopt, QString()}));
    // 合板 replaces the text of the first line, 釘 is cancelled and leaves no empty line behind, and
    // 角材 gets a new line placed before 二行目. Three materials and two answers with OK therefore give
    // three lines in all.
    l.Choose();
    EXPECT_EQ(owner.names(), (QStringList{QStringLiteral("合板"), QStringLiteral("角材"), QStringLiteral("二行目")}));
    owner.lines.First();
    EXPECT_DOUBLE_EQ(owner.lines.FieldByName(QStringLiteral("M_SU")).AsFloat(), 7.1234);
    // The typed estimate quantity is the execution quantity too; the master keeps its own.
    EXPECT_DOUBLE_EQ(owner.lines.FieldByName(QStringLiteral("Y_SU")).AsFloat(), 7.1234);
    EXPECT_DOUBLE_EQ(real(QStringLiteral("SELECT M_SU FROM T_BUZAI WHERE BUZAI_CD = '00001'")), 2);
    // This is the line of 角材. Its master holds 5, so a NULL here shows that an emptied box is
    // taken as given and does not fall back to the master's quantity.
    owner.lines.Next();
    EXPECT_TRUE(owner.lines.FieldByName(QStringLiteral("M_SU")).IsNull());  // typed nothing
    EXPECT_FALSE(l.SELECT_FLG);
}

TEST_F(BuzaiListTest, ALineCommandThatMakesNoLineStopsTheRun)
{
    material(1, QStringLiteral("合板"));
    material(2, QStringLiteral("釘"));
    TestOwner owner(QStringLiteral("請求"));
    owner.addLine(QStringLiteral("一行目"));
    // Only the line commands fail. Writing into the line that is already there needs none of them,
    // so the first material still goes in.
    owner.refuse = true;
    TF_buzai_list l(owner, nullptr);
    l.DIALOG_FLG = false;
    l.A_DATA_OPENExecute();
    l.ALL_SELECTExecute();
    l.Choose();
    // The first material stays in the line; the second did not overwrite it.
    EXPECT_EQ(owner.names(), QStringList{QStringLiteral("合板")});
    // One message for the whole run: it stops at the first refused line instead of reporting again
    // for later materials.
    EXPECT_EQ(shown, QStringList{TF_buzai_list::NoLineText});
}

TEST_F(BuzaiListTest, EachKindReceivesItsColumnsAndAHeadingOnlyNameAndSpecification)
{
    // The quantities and prices all differ, so a value taken from the wrong source shows up: 2 and
    // 3 are the master's quantities, 4 and 5 the ones typed in continuous writing, 800 the
    // estimate price and 600 the execution price.
    const QVariantMap m = {{"KOMOKU_NAME", "鋼材"}, {"SHIYO", "SS400"}, {"M_SU", 2},      {"Y_SU", 3},
                           {"TENKI_M_SU", 4},       {"TENKI_Y_SU", 5},  {"TANI", "t"},    {"TEIKA", 1000},
                           {"NEBIKI_RITSU", 80},    {"SHIKIRI_RITSU", 60}, {"M_TANKA", 800}, {"Y_TANKA", 600},
                           {"TEKIYO", "支給"},       {"SYUKEI_NAME", "材料"}, {"HATTYUSAKI_ID", "0000000001"}};
    // A default set of flags has the tested columns switched on; the expected lists below rely on
    // it.
    TBuzaiTransferFlags all;
    struct Case {
        const char *kind;
        bool continuous;
        int children;
        QStringList filled;  // line column=value
    };
    const QStringList heads = {"KOMOKU_NAME=鋼材", "SHIYO=SS400"};
    // The continuous flag changes just the source of the quantity: an estimate gets 2 and 3
    // without it, 4 and 5 with it. An invoice takes the estimate side into its own columns, S_SU
    // and S_TANKA = 800. An order takes the execution side, SU = 3 or 5 and T_TANKA = 600, and no
    // list price or rates. Children reduce an estimate or invoice line to the two heading columns.
    const Case cases[] = {
        {"見積", false, 0,
         heads + QStringList{"M_SU=2", "Y_SU=3", "TANI=t", "TEIKA=1000", "NEBIKI_RITSU=80", "SHIKIRI_RITSU=60",
                             "M_TANKA=800", "Y_TANKA=600", "TEKIYO=支給", "SYUKEI_NAME=材料",
                             "HATTYUSAKI_ID=0000000001"}},
        {"見積", true, 0,
         heads + QStringList{"M_SU=4", "Y_SU=5", "TANI=t", "TEIKA=1000", "NEBIKI_RITSU=80", "SHIKIRI_RITSU=60",
                             "M_TANKA=800", "Y_TANKA=600", "TEKIYO=支給", "SYUKEI_NAME=材料",
                             "HATTYUSAKI_ID=0000000001"}},
        {"見積", true, 2, heads},
        {"請求", false, 0, heads + QStringList{"S_SU=2", "TANI=t", "TEIKA=1000", "NEBIKI_RITSU=80", "S_TANKA=800", "TEKIYO=支給"}},
        {"請求", true, 0, heads + QStringList{"S_SU=4", "TANI=t", "TEIKA=1000", "NEBIKI_RITSU=80", "S_TANKA=800", "TEKIYO=支給"}},
        {"請求", false, 1, heads},
        {"注文", false, 0, heads + QStringList{"SU=3", "TANI=t", "T_TANKA=600", "TEKIYO=支給"}},
        {"注文", true, 3, heads + QStringList{"SU=5", "TANI=t", "T_TANKA=600", "TEKIYO=支給"}},  // children not looked at
    };
    for (const Case &c : cases) {
        // A new dataset for each case, so no value of an earlier case can pass for one written
        // now.
        ds::ClientDataSet lines;
        lineFields(lines);
        lines.Append();
        lines.FieldByName(QStringLiteral("CHILD_COUNT")).SetAsInteger(c.children);
        lines.Post();
        // Called on a posted line, it opens the edit itself and leaves it open; posting is the
        // caller's part. The child count must be in the line beforehand, since it decides between
        // heading and ordinary line.
        WriteMaterialLine(lines, m, all.Transfer(), QString::fromUtf8(c.kind), c.continuous);
        lines.Post();
        QStringList filled;
        // Collects whatever is not NULL, so a column written in excess fails the case just as a
        // missing one does. Both lists are sorted because the dataset's field order is not the
        // order of the expected lists.
        for (ds::Field *f : lines.Fields())
            if (!f->IsNull() && f->FieldName() != QLatin1String("CHILD_COUNT"))
                filled << f->FieldName() + u'=' + f->AsString();
        filled.sort();
        QStringList want = c.filled;
        want.sort();
        EXPECT_EQ(filled, want) << c.kind << " continuous " << c.continuous << " children " << c.children;
    }
    // A switch off leaves its column alone.
    all.M_TANKA_W_FLG = false;
    ds::ClientDataSet lines;
    lineFields(lines);
    lines.Append();
    WriteMaterialLine(lines, m, all.Transfer(), QStringLiteral("請求"), false);
    // The switch is named after the material's column. In an invoice M_TANKA goes to S_TANKA, so
    // that is the column left NULL.
    EXPECT_TRUE(lines.FieldByName(QStringLiteral("S_TANKA")).IsNull());
}

TEST_F(BuzaiListTest, TheExecutionQuantityFollowsOnlyWhileTheDialogIsOpen)
{
    material(1, QStringLiteral("合板"), 2, 3);
    TestOwner owner(QStringLiteral("見積"));
    TF_buzai_list l(owner, nullptr);
    // The quantity dialog edits the current row of the shared material list, so the list has to be
    // open before the dialog is made.
    l.A_DATA_OPENExecute();
    ds::ClientDataSet &b = *list.CDS_BUZAI_LIST;
    {
        // The block limits the dialog's life: the link from TENKI_M_SU to TENKI_Y_SU must end with
        // it.
        TF_buzai_list_su su(QStringLiteral("見積書"), nullptr);
        su.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&su));
        type(su.DBE_M_SU, QStringLiteral("12.5"));
        su.findChild<QPushButton *>(QStringLiteral("BB_OK"))->click();
        EXPECT_TRUE(su.OK_FLG);
    }
    b.CheckBrowseMode();
    EXPECT_DOUBLE_EQ(b.FieldByName(QStringLiteral("TENKI_Y_SU")).AsFloat(), 12.5);
    b.Edit();
    // The same field is changed again with no dialog alive. TENKI_Y_SU keeps 12.5; had the link
    // survived, it would be 4 now.
    b.FieldByName(QStringLiteral("TENKI_M_SU")).SetAsFloat(4);
    b.Post();
    EXPECT_DOUBLE_EQ(b.FieldByName(QStringLiteral("TENKI_Y_SU")).AsFloat(), 12.5);
    // An invoice asks the estimate quantity only, an order the execution one.
    TF_buzai_list_su invoice(QStringLiteral("請求書"), nullptr), order(QStringLiteral("注文書"), nullptr);
    // The box a document kind does not ask for is a null pointer, not a hidden widget, so code
    // using these members has to test them first.
    EXPECT_TRUE(invoice.DBE_M_SU && !invoice.DBE_Y_SU);
    EXPECT_TRUE(!order.DBE_M_SU && order.DBE_Y_SU);
}

TEST_F(BuzaiListTest, TheCountCoversEveryMatchWhileOnePacketIsHeldAndWordsAreLiteral)
{
    // Numbers 50, 100, 150, 200 and 250 get the name with the quote and the percent sign: five
    // rows. Row 251 ends in "500" and would be a sixth match if "%" worked as a wildcard.
    for (int i = 1; i <= 250; ++i)
        material(i, i % 50 == 0 ? QStringLiteral("O'NEIL 50%") : QStringLiteral("合板%1").arg(i));
    material(251, QStringLiteral("O'NEIL 500"));
    TestOwner owner(QStringLiteral("見積"));
    TF_buzai_list l(owner, nullptr);
    l.A_DATA_OPENExecute();
    ds::ClientDataSet &b = *list.CDS_BUZAI_LIST;
    // The dataset holds one packet of 100 rows, so its RecordCount() is not the number of matches;
    // the label is.
    EXPECT_EQ(b.RecordCount(), 100);
    EXPECT_EQ(l.SB_COUNT->text(), QStringLiteral("251 件"));
    // Moving past the held rows reads the next packet.
    b.SetRecNo(100);
    b.Next();
    EXPECT_EQ(b.RecNo(), 101);
    EXPECT_EQ(b.RecordCount(), 200);
    // Last() has to read all remaining packets, after which the held rows and the label agree at
    // 251.
    b.Last();
    EXPECT_EQ(b.RecordCount(), 251);

    // A quote and "%" are characters of the word; full-width letters find half-width ones.
    l.E_KOMOKU_NAME->setEditText(QStringLiteral("O'NEIL 50%"));
    l.A_DATA_OPENExecute();
    EXPECT_EQ(l.SB_COUNT->text(), QStringLiteral("5 件"));
    EXPECT_EQ(b.RecordCount(), 5);
    l.E_KOMOKU_NAME->setEditText(QStringLiteral("Ｏ'ＮＥＩＬ"));
    l.A_DATA_OPENExecute();
    EXPECT_EQ(l.SB_COUNT->text(), QStringLiteral("6 件"));
    // The name box is emptied so that the code alone decides. The codes here are digits, so a
    // literal "%" finds none, while a wildcard would find all 251.
    l.E_KOMOKU_NAME->setEditText(QString());
    l.E_BUZAI_CD->setText(QStringLiteral("%"));
    l.A_DATA_OPENExecute();
    EXPECT_EQ(l.SB_COUNT->text(), QStringLiteral("0 件"));
}

// The list shows prices with separators and two decimals at most.
TEST_F(BuzaiListTest, PricesShowWithSeparatorsAndTwoDecimalsAtMost)
{
    material(1, QStringLiteral("合板"));
    // Without a WHERE this reaches the whole table, which holds the one material. 12345.678 needs
    // rounding to two decimals; 1000 must appear without ".00".
    exec(QStringLiteral("UPDATE T_BUZAI SET M_TANKA = 12345.678, Y_TANKA = 1000"));
    TestOwner owner(QStringLiteral("見積"));
    TF_buzai_list l(owner, nullptr);
    l.A_DATA_OPENExecute();
    ASSERT_EQ(list.CDS_BUZAI_LIST->RecordCount(), 1);
    const ds::DataSetModel &m = *l.RxDBGrid1->dataSetModel();
    EXPECT_EQ(m.index(0, m.columnOf(QStringLiteral("M_TANKA"))).data(Qt::DisplayRole).toString(),
              QStringLiteral("12,345.68"));
    EXPECT_EQ(m.index(0, m.columnOf(QStringLiteral("Y_TANKA"))).data(Qt::DisplayRole).toString(),
              QStringLiteral("1,000"));
}

// Codes of the full width (as the code renumbering writes them) and codes
// holding the LIKE characters are searched as typed, up to the box's ten
// characters, without the engine refusing the pattern.
TEST_F(BuzaiListTest, FullWidthCodesAndWildcardsInTheCodeBoxAreFound)
{
    // Each code fills all ten characters; the third holds an underscore, a percent sign, a
    // backslash and a quote together.
    const char *codes[] = {"0000000001", "0000000012", "AB_%\\'CD99", "12345678_9"};
    int n = 0;
    for (const char *code : codes)
        exec(QStringLiteral("INSERT INTO T_BUZAI (BUZAI_ID, BUZAI_CD, B_KUBUN_ID, KOMOKU_NAME) VALUES ('%1', '%2', "
                            "'0000000000', 'x')")
                 .arg(QStringLiteral("9%1").arg(++n, 9, 10, QLatin1Char('0')))
                 .arg(QString::fromUtf8(code).replace(u'\'', QStringLiteral("''"))));
    TestOwner owner(QStringLiteral("見積"));
    TF_buzai_list l(owner, nullptr);
    EXPECT_EQ(l.E_BUZAI_CD->maxLength(), 10);
    struct Case {
        const char *typed;
        const char *count;
    };
    // The box searches inside the code: nine characters "000000001" are the end of 0000000001 and
    // the beginning of 0000000012, hence 2. "8%9" must find nothing, because as a wildcard it
    // would match 12345678_9.
    const Case cases[] = {
        {"0000000001", "1 件"}, {"000000001", "2 件"}, {"AB_%\\'CD99", "1 件"}, {"_%\\'", "1 件"},
        {"8_9", "1 件"},        {"8%9", "0 件"},       {"%", "1 件"},          {"\\", "1 件"},
    };
    for (const Case &c : cases) {
        l.E_BUZAI_CD->setText(QString::fromUtf8(c.typed));
        ASSERT_NO_THROW(l.A_DATA_OPENExecute()) << c.typed;
        EXPECT_EQ(l.SB_COUNT->text(), QString::fromUtf8(c.count)) << c.typed;
    }
}

TEST_F(BuzaiListTest, GridKeysMoveTheFocusAndTheColumnWidthsOutliveTheList)
{
    for (int i = 1; i <= 3; ++i)
        material(i, QStringLiteral("合板%1").arg(i));
    // Declared before the lists, the folder outlives them, so the widths saved by the first are
    // still there for the second.
    QTemporaryDir grids;
    TMainSettings &s = settings::Current();
    s.GRIDPass = grids.path();
    s.GridSave = QStringLiteral("True");
    TestOwner owner(QStringLiteral("見積"));
    {
        TF_buzai_list l(owner, nullptr);
        l.show();
        // hasFocus() is true only in the active window, so the focus checks below need this wait.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&l));
        l.A_DATA_OPENExecute();
        l.RxDBGrid1->setFocus();
        ds::ClientDataSet &b = *list.CDS_BUZAI_LIST;
        // The middle row is chosen so that the keys have rows on both sides and a real row to act
        // on.
        b.SetRecNo(2);
        QTest::keyClick(l.RxDBGrid1, Qt::Key_Insert);
        QTest::keyClick(l.RxDBGrid1, Qt::Key_Delete, Qt::ControlModifier);
        EXPECT_EQ(b.RecordCount(), 3);  // swallowed: nothing added or deleted
        b.SetRecNo(1);
        QTest::keyClick(l.RxDBGrid1, Qt::Key_Up);
        EXPECT_TRUE(l.E_BUZAI_CD->hasFocus());  // Up on the first row: the code box
        // Up has just moved the focus to the code box; without this the next key would not start
        // from the grid.
        l.RxDBGrid1->setFocus();
        QTest::keyClick(l.RxDBGrid1, Qt::Key_Left);
        EXPECT_TRUE(l.VST->hasFocus());  // Left: the category tree
        l.RxDBGrid1->setColumnWidth(1, 222);
        // Closing without a choice must keep the width too; the second list gets it from the
        // folder, before any data is opened.
        l.reject();
    }
    TF_buzai_list again(owner, nullptr);
    EXPECT_EQ(again.RxDBGrid1->columnWidth(1), 222);
    // The settings are changed in place, so the switch is turned off again while the second list
    // is still alive.
    s.GridSave = QStringLiteral("False");
}

}  // namespace
