// The dialogs that read lines from another estimate or invoice, and the
// editor's "見積書から内訳を読込み" on the offscreen platform.
#include "editors/window/read_dialogs.h"

#include "data/modules/pick_lists.h"
#include "editors/estimate/mitsumori_read_commands.h"
#include "platform/ui/edit_widgets.h"
#include "tests/editors/estimate/editor_fixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

namespace {

class ReadDialogsTest : public EditorWindowFixture {
protected:
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        // Estimate 0000090002 "別" (number R-1): 外構 (門扉), 印刷外 (M_PRINT_FLG).
        exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME) VALUES ('0000090002', 'R-1', '別')");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, CHILD_COUNT, "
             "KOMOKU_NAME, M_SU, M_TANKA, M_KEI) VALUES ('0000090201', '0000090002', '0000092201', '0000000000', 0, 1, "
             "'外構', 1, 300, 300)");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, CHILD_COUNT, "
             "KOMOKU_NAME, M_SU, M_TANKA, M_KEI) VALUES ('0000090202', '0000090002', '0000092202', '0000092201', 1, 0, "
             "'門扉', 1, 300, 300)");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, KOMOKU_NAME, "
             "M_PRINT_FLG) VALUES ('0000090203', '0000090002', '0000092203', '0000000000', 0, '印刷外', '○')");
    }
    void TearDown() override
    {
        mitsumori::TMitsumoriReadCommands::ShowDialog = nullptr;
        PickLists = nullptr;
        EditorWindowFixture::TearDown();
    }
    void lockSettings(int use, int load, int read)
    {
        exec(QStringLiteral("UPDATE T_LOCK SET USE_FLG = %1, LOAD_FLG = %2, UCHIWAKE_READ_FLG = %3")
                 .arg(use)
                 .arg(load)
                 .arg(read)
                 .toUtf8()
                 .constData());
        lookup.CDS_T_LOCK->Refresh();
    }
    // Types a number and leaves the field.
    static void type(TReadLinesDialog &dlg, const char *number)
    {
        dlg.E_NO->setText(QString::fromUtf8(number));
        emit dlg.E_NO->editingFinished();
    }
    static QStringList topNames(TReadLinesDialog &dlg)
    {
        QStringList out;
        QAbstractItemModel *m = dlg.VST->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 0).data().toString();
        return out;
    }
};

TEST_F(ReadDialogsTest, ANumberOfNoneOrTwoEstimatesChoosesNothing)
{
    exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME) VALUES ('0000090003', 'R-1', '同番')");
    TF_mitsumori_read dlg(dm, lookup, QString());
    dlg.show();
    for (const char *number : {"R-1", "none"}) {
        SCOPED_TRACE(number);
        shown.clear();
        type(dlg, number);
        EXPECT_TRUE(dlg.E_KOJI_NAME->text().isEmpty());
        EXPECT_TRUE(dlg.OPEN_M_ID().isEmpty());
        EXPECT_EQ(dlg.VST->model()->rowCount(), 0);
        dlg.B_OK->click();
        EXPECT_EQ(shown, QStringList{readlines::EstimateSource.chooseText});
        EXPECT_FALSE(dlg.OK_FLG);
    }
}

TEST_F(ReadDialogsTest, LinesShownWithoutUnprintedOnesAndCheckedLinesConfirm)
{
    TF_mitsumori_read dlg(dm, lookup, QString());
    dlg.show();
    type(dlg, "R-1");
    EXPECT_EQ(dlg.E_KOJI_NAME->text(), QStringLiteral("別"));
    EXPECT_EQ(topNames(dlg), QStringList{"外構"});
    EXPECT_EQ(dlg.VST->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("見積\n数量"));
    dlg.B_OK->click();
    EXPECT_EQ(shown, QStringList{readlines::NoLineText});
    EXPECT_FALSE(dlg.OK_FLG);
    dlg.B_ALL->click();
    dlg.B_OK->click();
    EXPECT_TRUE(dlg.OK_FLG);
    EXPECT_EQ(dlg.Tree().TopmostChecked().size(), 1u);
}

TEST_F(ReadDialogsTest, ALockedEstimateIsRefusedAsTheLockSettingsSay)
{
    exec("UPDATE T_MITSUMORI SET LOCK_FLG = 'ロック' WHERE M_ID = '0000090002'");
    const struct {
        int use, load, read;
        bool linesShown, readRefused;
    } cases[] = {{1, 1, 0, false, false}, {1, 0, 1, true, true}, {0, 1, 1, true, false}};
    const QString locked = readlines::EstimateSource.lockedText;
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.use << c.load << c.read);
        lockSettings(c.use, c.load, c.read);
        shown.clear();
        TF_mitsumori_read dlg(dm, lookup, QString());
        dlg.show();
        type(dlg, "R-1");
        EXPECT_EQ(shown.contains(locked), !c.linesShown);
        EXPECT_EQ(dlg.VST->model()->rowCount(), c.linesShown ? 1 : 0);
        if (!c.linesShown)
            continue;
        shown.clear();
        dlg.SetAllChecked(true);
        dlg.B_OK->click();
        EXPECT_EQ(dlg.OK_FLG, !c.readRefused);
        EXPECT_EQ(shown.contains(locked), c.readRefused);
    }
}

TEST_F(ReadDialogsTest, InvoiceLinesWithoutUnprintedOnesAndTheInvoiceLock)
{
    exec("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME, LOCK_FLG) VALUES ('0000080001', 'S-1', '請求', 'ロック')");
    exec("INSERT INTO T_SEIKYU_SUB (S_SUB_ID, S_ID, S_LINK_ID, P_S_LINK_ID, NODE_LEVEL, KOMOKU_NAME, S_SU, S_KEI) "
         "VALUES ('0000080101', '0000080001', '0000081101', '0000000000', 0, '足場', 2, 500)");
    exec("INSERT INTO T_SEIKYU_SUB (S_SUB_ID, S_ID, S_LINK_ID, P_S_LINK_ID, NODE_LEVEL, KOMOKU_NAME, S_PRINT_FLG) "
         "VALUES ('0000080102', '0000080001', '0000081102', '0000000000', 0, '印刷外', '○')");
    lockSettings(1, 0, 1);
    TF_seikyu_read dlg(dm, lookup, QString());
    dlg.show();
    EXPECT_EQ(dlg.E_NO->objectName(), QStringLiteral("E_S_NO"));
    type(dlg, "S-1");
    EXPECT_EQ(dlg.OPEN_S_ID(), QStringLiteral("0000080001"));
    EXPECT_EQ(topNames(dlg), QStringList{"足場"});
    EXPECT_EQ(dlg.VST->model()->index(0, 7).data().toString(), QStringLiteral("500"));
    dlg.SetAllChecked(true);
    dlg.B_OK->click();
    EXPECT_FALSE(dlg.OK_FLG);
    EXPECT_EQ(shown, QStringList{QStringLiteral("この請求書はロックされています。")});
}

// The pick list records its request and picks estimate 0000090002.
class FakePickLists : public IPickLists {
public:
    std::unique_ptr<IPickList> CreateCustList(QWidget *) override { return nullptr; }
    std::unique_ptr<IPickList> CreateHSyozokuList(QWidget *) override { return nullptr; }
    std::optional<PickResult> Pick(PickKind kind, const PickRequest &request, QWidget *) override
    {
        kinds << kind;
        requests << request;
        PickResult r;
        r.row = {{"M_NO", "R-1"}, {"M_ID", "0000090002"}, {"KOJI_NAME", "別"}, {"LOCK_FLG", QVariant()}};
        return r;
    }
    QList<PickKind> kinds;
    QList<PickRequest> requests;
};

TEST_F(ReadDialogsTest, TheEditorReadsThePickedEstimatesLinesBeforeTheFocusedLine)
{
    oneLineEstimate();
    FakePickLists picks;
    PickLists = &picks;
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    focus(w, "0000090101");
    mitsumori::TMitsumoriReadCommands::ShowDialog = [](QDialog &d) {
        auto &dlg = static_cast<TF_mitsumori_read &>(d);
        d.show();
        dlg.E_NO->setText(QStringLiteral("R"));
        dlg.E_NO->clickButton();
        dlg.SetAllChecked(true);
        dlg.B_OK->click();
    };
    trigger(w, "A_MITSUMORI_READ");

    ASSERT_EQ(picks.requests.size(), 1);
    EXPECT_EQ(picks.kinds.front(), PickKind::Mitsumori);
    EXPECT_EQ(picks.requests.front().excludeId, QStringLiteral("0000090001"));
    EXPECT_EQ(picks.requests.front().locate, QStringLiteral("R"));
    TMitsumoriTree &t = w.Document().VST();
    QStringList names;
    for (PVirtualNode n = t.First(); n != tree::NoNode; n = t.Next(n))
        names << QStringLiteral("%1:%2").arg(t.Level(n)).arg(t.Data(n).R_KOMOKU_NAME);
    EXPECT_EQ(names, (QStringList{"0:外構", "1:門扉", "0:"}));
    EXPECT_TRUE(w.Document().SL_COPY_LIST.isEmpty());
    EXPECT_NE(t.Data(t.First()).R_M_LINK_ID, QStringLiteral("0000092201"));
}

}  // namespace
