// The budget view's order, estimate and output commands as a user reaches
// them (keys, tool buttons, menus), the order list of one estimate, the
// budget report format dialogs and the budget information window.

#include "editors/purchasing/f_yosan_sub.h"
#include "editors/purchasing/tyumon_list.h"
#include "editors/purchasing/yosan_commands.h"
#include "editors/purchasing/yosan_info.h"
#include "editors/purchasing/yosan_outputs.h"
#include "editors/purchasing/yosan_print_dialog.h"

#include "app/grid/multi_title_grid.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_m.h"
#include "editors/document/document_core.h"
#include "lists/commands/openers.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/tree/tree_model.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/file_prompt.h"
#include "tests/data/dm_fixture.h"
#include "tests/support/menu_walker.h"
#include "tests/support/qt_printers.h"
#include "tests/support/test_home.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace {

const QString kEst = QStringLiteral("0000070001");

class YosanCommandsTest : public ModulesFixture {
protected:
    void SetUp() override
    {
        ModulesFixture::SetUp();
        ASSERT_TRUE(home.Enter());
        ASSERT_TRUE(lookup.Master_Open());
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            shown << r.text;
            if (r.buttons == MessageBox::Buttons::YesNo || r.buttons == MessageBox::Buttons::YesNoCancel)
                return answers.isEmpty() ? MessageBox::Result::No : answers.takeFirst();
            return MessageBox::Result::Ok;
        });
        FilePrompt::setAnswerer([this](const FilePrompt::Request &r) {
            asked << r.folder + u'|' + r.fileName;
            return saveAs;
        });
        yosan::TYosanCommands::OpenFile = [this](const QString &p, QWidget *) {
            opened << p;
            return true;
        };
        keptOrder = lists::EstimateOpeners().order;
        lists::EstimateOpeners().order = [this](QWidget *, const lists::OrderOpenRequest &r)
            -> std::optional<lists::OrderOpenResult> {
            requests.push_back(r);
            return lists::OrderOpenResult{orderCommits, r.OPEN_T_ID.isEmpty() ? savedId : r.OPEN_T_ID};
        };
        exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, KOJI_BASYO, M_KEI, Y_KEI, TANKA_KUBUN) VALUES "
             "('0000070001', 'A-1', '駅前改修', '駅前一丁目', 390000, 300000, '税込')");
        exec("INSERT INTO T_MITSUMORI_Y (M_ID, Y_KOMOKU1_STR, Y_KOMOKU10, Y_KOMOKU10_STR) VALUES "
             "('0000070001', '工期', '十番目', '項目10')");
        // Three top-level lines planned for supplier H1, all held by one
        // order; a fourth without plan or order.
        for (int i = 1; i <= 4; ++i)
            exec(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, NODE_LEVEL, CHILD_COUNT, "
                                "KOMOKU_NAME, Y_SU, Y_KEI, HATTYUSAKI_ID) VALUES ('000008000%1', '0000070001', "
                                "'000008000%1', 0, 0, '行%1', 1, 100, %2)")
                     .arg(i)
                     .arg(i < 4 ? QStringLiteral("'H1'") : QStringLiteral("NULL")));
        exec("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, HATTYUSAKI_NAME) VALUES ('H1', '1', '山田工業')");
        exec("INSERT INTO T_TYUMON (T_ID, M_ID, T_NO, HAKKO_DATE, HATTYUSAKI_ID, T_KEI, T_KEI_KOMI) VALUES "
             "('0000060001', '0000070001', 'A-1-001', '2024-03-01', 'H1', 300, 330)");
        for (int i = 1; i <= 3; ++i)
            exec(QStringLiteral("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, M_ID, M_LINK_ID, KOMOKU_NAME, T_KEI) "
                                "VALUES ('000006100%1', '0000060001', '0000070001', '000008000%1', '行%1', 100)")
                     .arg(i));
    }
    void TearDown() override
    {
        lists::EstimateOpeners().order = keptOrder;
        yosan::TYosanCommands::OpenFile = nullptr;
        yosan::TYosanCommands::EstimateEditor = nullptr;
        yosan::ExecDialog = nullptr;
        TF_tyumon_list::OnCreated = nullptr;
        BudgetOutputHooks() = {};
        FilePrompt::setAnswerer(nullptr);
        home.Leave();
        ModulesFixture::TearDown();
    }
    void exec(const QString &sql) { dm.SQLC_DB.execute(sql); }
    void exec(const char *sql) { exec(QString::fromUtf8(sql)); }
    QVariant scalar(const QString &sql)
    {
        fb::Statement q(dm.SQLC_DB, sql);
        q.open();
        return q.fetch() ? q.value(0) : QVariant();
    }
    void show(QWidget &w)
    {
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
    }
    void showView(TF_yosan_sub &w)
    {
        w.OPEN_M_ID = kEst;
        w.E_DATE->setText(QStringLiteral("2024/03/10"));
        show(w);
    }
    void click(TF_yosan_sub &w, const char *id)
    {
        const QModelIndex i = w.VSTModel->IndexOf(w.Model().FindNode(QString::fromLatin1(id)));
        w.TreeView()->scrollTo(i);
        QTest::mouseClick(w.TreeView()->viewport(), Qt::LeftButton, {}, w.TreeView()->visualRect(i).center());
    }
    QToolButton *toolButton(QWidget &w, const QString &caption)
    {
        for (QToolButton *b : w.findChildren<QToolButton *>())
            if (b->text() == caption && b->isVisible())
                return b;
        return nullptr;
    }
    // Answers the next dialogs: each gets the window shown and `steps` run on it.
    void answerDialogs(std::vector<std::function<void(QDialog &)>> steps)
    {
        dialogSteps = std::move(steps);
        yosan::ExecDialog = [this](QDialog &d) {
            dialogs << d.windowTitle();
            d.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
            if (!dialogSteps.empty()) {
                auto step = dialogSteps.front();
                dialogSteps.erase(dialogSteps.begin());
                step(d);
            }
            if (d.isVisible())
                d.close();
            return d.result();
        };
    }
    template <class W>
    static W &as(QDialog &d)
    {
        return dynamic_cast<W &>(d);
    }
    static void clickOn(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); }
    // A key on the view's tree, the view active again after a dialog.
    static void key(TF_yosan_sub &v, Qt::Key k)
    {
        v.raise();
        v.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&v));
        v.TreeView()->setFocus();
        QTest::keyClick(v.TreeView(), k);
    }

    TestHome home;
    QList<MessageBox::Result> answers;
    QStringList asked, opened, dialogs;
    QString saveAs;
    std::vector<lists::OrderOpenRequest> requests;
    bool orderCommits = false;
    QString savedId;
    std::function<std::optional<lists::OrderOpenResult>(QWidget *, const lists::OrderOpenRequest &)> keptOrder;
    std::vector<std::function<void(QDialog &)>> dialogSteps;
};

// ============================================================ the order list

TEST_F(YosanCommandsTest, OrderListEnablingFollowsItsRows)
{
    exec("DELETE FROM T_TYUMON_SUB");
    exec("DELETE FROM T_TYUMON");
    TF_tyumon_list w(dm, list);
    w.OPEN_M_ID = kEst;
    show(w);
    EXPECT_EQ(w.L_KOJI_NAME->text(), u"駅前改修");
    EXPECT_EQ(w.SB_PANEL0->text(), u"0 件");
    menuwalk::MenuWalker walker(w);
    ASSERT_TRUE(walker.WalkPopup(w.RxDBGrid1, QPoint(40, 40), QStringLiteral("PopupMenu1")));
    ASSERT_TRUE(walker.WalkToolBar());
    const QString T = QStringLiteral("toolbar"), P = QStringLiteral("popup:PopupMenu1");
    const std::optional<bool> on = true, off = false;
    EXPECT_TRUE(walker.Check({{"新規", T, on}, {"編集", T, off}, {"削除", T, off}, {"コピー", T, off},
                              {"Excel", T, on}, {"新規", P, on}, {"編集", P, off}, {"削除", P, off}})
                    .isEmpty());

    // A new order from the tool bar: tax-excluded, no supplier, the
    // estimate's work name and site; once saved the list stands on it.
    exec("INSERT INTO T_TYUMON (T_ID, M_ID, T_NO, T_KEI_KOMI) VALUES ('0000060009', '0000070001', 'A-1-009', 5)");
    orderCommits = true;
    savedId = QStringLiteral("0000060009");
    clickOn(toolButton(w, QStringLiteral("新規")));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].isNew);
    EXPECT_EQ(requests[0].M_ID, kEst);
    EXPECT_EQ(requests[0].M_NO, u"A-1");
    EXPECT_EQ(requests[0].INS_TANKA_KUBUN, u"税抜");
    EXPECT_TRUE(requests[0].INS_HATTYUSAKI_ID.isEmpty());
    EXPECT_EQ(requests[0].INS_KOJI_NAME, u"駅前改修");
    EXPECT_EQ(requests[0].INS_KOJI_BASYO, u"駅前一丁目");
    EXPECT_TRUE(w.REFRESH_FLG);
    EXPECT_EQ(w.List().FieldByName(QStringLiteral("T_ID")).AsString(), u"0000060009");
    EXPECT_EQ(w.SB_PANEL0->text(), u"1 件");
    EXPECT_TRUE(w.Action(QStringLiteral("A_INS_COPY"))->isEnabled());

    // Deleting the last order: back to only 新規 and Excel.
    answers = {MessageBox::Result::Yes};
    w.RxDBGrid1->setFocus();
    QTest::keyClick(&w, Qt::Key_F3);
    EXPECT_EQ(shown.value(0), TF_tyumon_list::DeleteQuestion);
    EXPECT_EQ(w.SB_PANEL0->text(), u"0 件");
    for (const char *n : {"A_LOAD", "A_DELETE", "A_INS_COPY"})
        EXPECT_FALSE(w.Action(QString::fromLatin1(n))->isEnabled()) << n;
    EXPECT_TRUE(w.Action(QStringLiteral("A_INSERT"))->isEnabled());
    EXPECT_TRUE(w.Action(QStringLiteral("A_EXCEL"))->isEnabled());
}

TEST_F(YosanCommandsTest, OrderListSortsAscendingOnEveryTitleClick)
{
    exec("INSERT INTO T_TYUMON (T_ID, M_ID, T_NO, T_KEI_KOMI) VALUES ('0000060003', '0000070001', 'A-1-003', 100)");
    exec("INSERT INTO T_TYUMON (T_ID, M_ID, T_NO, T_KEI_KOMI) VALUES ('0000060002', '0000070001', 'A-1-002', 100)");
    exec("INSERT INTO T_TYUMON (T_ID, M_ID, T_NO, T_KEI_KOMI) VALUES ('0000060004', '0000070001', 'A-1-004', 50)");
    // Another estimate's order stays out.
    exec("INSERT INTO T_TYUMON (T_ID, M_ID, T_NO, T_KEI_KOMI) VALUES ('0000060005', '0000070002', 'B-1-001', 1)");
    TF_tyumon_list w(dm, list);
    w.OPEN_M_ID = kEst;
    show(w);
    EXPECT_EQ(w.SB_PANEL0->text(), u"4 件");
    auto order = [&] {
        QStringList ids;
        ds::ClientDataSet &l = w.List();
        for (l.First(); !l.Eof(); l.Next())
            ids << l.FieldByName(QStringLiteral("T_ID")).AsString().right(1);
        return ids.join(u',');
    };
    EXPECT_EQ(order(), u"1,2,3,4");  // by order number
    QHeaderView *h = w.RxDBGrid1->horizontalHeader();
    const int section = h->logicalIndex(w.RxDBGrid1->indexOfField(QStringLiteral("T_KEI_KOMI")));
    const QPoint at(h->sectionViewportPosition(section) + h->sectionSize(section) / 2, h->height() / 2);
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, at);
        EXPECT_EQ(order(), u"4,2,3,1") << i;  // ascending; equal amounts by order id
    }
}

TEST_F(YosanCommandsTest, LockedOrderIsNotDeletedFromTheListOrTheView)
{
    exec("UPDATE T_LOCK SET USE_FLG = 1, DELETE_FLG = 1");
    exec("UPDATE T_TYUMON SET LOCK_FLG = '1' WHERE T_ID = '0000060001'");
    lookup.CDS_T_LOCK->Refresh();
    {
        TF_tyumon_list w(dm, list);
        w.OPEN_M_ID = kEst;
        show(w);
        QTest::keyClick(&w, Qt::Key_F3);
        EXPECT_EQ(shown, QStringList{TF_tyumon_list::LockedText});  // refused before the question
        EXPECT_FALSE(w.REFRESH_FLG);
    }
    TF_yosan_sub v(dm);
    showView(v);
    click(v, "0000080002");
    shown.clear();
    QTest::keyClick(v.TreeView(), Qt::Key_F3);
    EXPECT_EQ(shown, QStringList{TF_tyumon_list::LockedText});
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM T_TYUMON_SUB")).toInt(), 3);
}

// ============================================================ the budget view

TEST_F(YosanCommandsTest, DeletingAnOrderClearsEveryLineItStoodOn)
{
    TF_yosan_sub v(dm);
    showView(v);
    for (const char *id : {"0000080001", "0000080002", "0000080003"})
        EXPECT_EQ(v.VST().Data(v.Model().FindNode(QString::fromLatin1(id))).R_T_ID, u"0000060001") << id;
    // The line without an order cannot be edited or deleted.
    click(v, "0000080004");
    EXPECT_FALSE(v.Action(QStringLiteral("A_LOAD"))->isEnabled());
    EXPECT_FALSE(v.Action(QStringLiteral("A_DELETE"))->isEnabled());
    click(v, "0000080002");
    ASSERT_TRUE(v.Action(QStringLiteral("A_DELETE"))->isEnabled());
    // No: nothing happens.
    answers = {MessageBox::Result::No};
    QTest::keyClick(v.TreeView(), Qt::Key_F3);
    EXPECT_EQ(shown.value(0), yosan::TYosanCommands::DeleteQuestion);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM T_TYUMON")).toInt(), 1);
    answers = {MessageBox::Result::Yes};
    clickOn(toolButton(v, QStringLiteral("削除 ［F3］")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM T_TYUMON")).toInt(), 0);
    for (const char *id : {"0000080001", "0000080002", "0000080003"}) {
        const TJikkoTreeData &d = v.VST().Data(v.Model().FindNode(QString::fromLatin1(id)));
        EXPECT_TRUE(d.R_T_ID.isEmpty()) << id;
        EXPECT_TRUE(d.R_T_KEI.isZero()) << id;
    }
    EXPECT_FALSE(v.Action(QStringLiteral("A_DELETE"))->isEnabled());
}

TEST_F(YosanCommandsTest, OrderCommandsHandTheEditorTheLineAndReloadOnlyAfterASave)
{
    TF_yosan_sub v(dm);
    showView(v);
    click(v, "0000080002");
    // New order on a planned line: its supplier, the estimate's work name,
    // site and tax mode. Cancelled: no reload (the order row stays the view's).
    QTest::keyClick(v.TreeView(), Qt::Key_F1);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].isNew);
    EXPECT_EQ(requests[0].INS_HATTYUSAKI_ID, u"H1");
    EXPECT_EQ(requests[0].INS_KOJI_NAME, u"駅前改修");
    EXPECT_EQ(requests[0].INS_KOJI_BASYO, u"駅前一丁目");
    EXPECT_EQ(requests[0].INS_TANKA_KUBUN, u"税込");
    EXPECT_EQ(requests[0].M_NO, u"A-1");
    // Edit from the line: the order and the order line it came from.
    QTest::keyClick(v.TreeView(), Qt::Key_Return);
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].OPEN_T_ID, u"0000060001");
    EXPECT_EQ(requests[1].LOCATE_T_SUB_ID, u"0000061002");
    // A saved edit reloads the view: a changed amount shows.
    exec("UPDATE T_TYUMON_SUB SET T_KEI = 250 WHERE T_SUB_ID = '0000061002'");
    orderCommits = true;
    clickOn(toolButton(v, QStringLiteral("編集 ［F2］")));
    EXPECT_EQ(v.VST().Data(v.Model().FindNode(QStringLiteral("0000080002"))).R_T_KEI, Money::fromInt(250));
    // A new order on the line without a plan: no supplier.
    click(v, "0000080004");
    orderCommits = false;
    QTest::keyClick(v.TreeView(), Qt::Key_F1);
    EXPECT_TRUE(requests.back().INS_HATTYUSAKI_ID.isEmpty());
}

TEST_F(YosanCommandsTest, EstimateEditorOnceAndTheOrderList)
{
    TF_yosan_sub v(dm);
    showView(v);
    click(v, "0000080003");
    QStringList editors;
    yosan::TYosanCommands::EstimateEditor = [&](QWidget *, const QString &mId, const QString &locate) {
        editors << mId + u'/' + locate;
        return false;
    };
    QTest::keyClick(v.TreeView(), Qt::Key_F5);
    EXPECT_EQ(editors, QStringList{QStringLiteral("0000070001/0000080003")});
    // Opened from the estimate editor: refused.
    auto *keptDoc = F_mitsumori_sub;
    F_mitsumori_sub = reinterpret_cast<decltype(F_mitsumori_sub)>(&v);  // only tested for being set
    QTest::keyClick(v.TreeView(), Qt::Key_F5);
    F_mitsumori_sub = keptDoc;
    EXPECT_EQ(shown.value(0), yosan::TYosanCommands::EstimateOpenText);
    EXPECT_EQ(editors.size(), 1);

    // The order list from the tool bar, for the view's estimate.
    QString listed;
    TF_tyumon_list::OnCreated = [&](TF_tyumon_list &l) {
        QTimer::singleShot(0, &l, [&l, &listed] {
            listed = l.OPEN_M_ID + u'/' + l.SB_PANEL0->text();
            l.close();
        });
    };
    clickOn(toolButton(v, QStringLiteral("注文一覧(&T)")));
    EXPECT_EQ(listed, u"0000070001/1 件");
}

// ============================================================ outputs

TEST_F(YosanCommandsTest, WorkbookOutputChecksFormatNameAndFolder)
{
    struct Call {
        BudgetFormat format;
        QString path;
    };
    std::vector<Call> calls;
    BudgetOutputHooks().book = [&](QWidget *, TYosanModel &budget, BudgetFormat f, const QString &path) {
        EXPECT_EQ(budget.OPEN_M_ID(), kEst);
        calls.push_back({f, path});
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write("book") == 4;
    };
    exec("UPDATE T_YOSAN_PRINT SET PRINT_KUBUN = '既定', DF_OUT = '先頭から'");
    lookup.CDS_T_YOSAN_PRINT->Refresh();
    {
        TF_yosan_sub without(dm);
        EXPECT_FALSE(without.Action(QStringLiteral("A_PRINT"))->isEnabled());  // no print writer
    }
    std::vector<BudgetFormat> printed;
    BudgetOutputHooks().print = [&](QWidget *, TYosanModel &, BudgetFormat f) {
        printed.push_back(f);
        return true;
    };
    TF_yosan_sub v(dm);
    showView(v);
    EXPECT_TRUE(v.Action(QStringLiteral("A_EXCEL"))->isEnabled());
    EXPECT_TRUE(v.Action(QStringLiteral("A_EXCEL_TO_PDF"))->isEnabled());
    // The print: the choice (cancelled: nothing), then the fixed format by heading.
    answerDialogs({[](QDialog &d) { clickOn(as<TF_yosan_print_select>(d).B_CANCEL); }});
    key(v, Qt::Key_F11);
    EXPECT_TRUE(printed.empty());
    exec("UPDATE T_YOSAN_PRINT SET DF_OUT = '階層ごと'");
    answerDialogs({[](QDialog &d) { clickOn(as<TF_yosan_print_select>(d).B_OK); }});
    key(v, Qt::Key_F11);
    ASSERT_EQ(printed.size(), 1u);
    EXPECT_EQ(printed[0], BudgetFormat::PerHeading);  // the row as saved, not as first read
    exec("UPDATE T_YOSAN_PRINT SET DF_OUT = '先頭から'");
    dialogs.clear();

    QDir(home.path()).mkpath(QStringLiteral("out"));
    saveAs = home.filePath(QStringLiteral("out/実行予算書NoA-1.xlsx"));
    // The choice dialog: the fixed format, OK by Return on the chosen format.
    answerDialogs({[](QDialog &d) {
        auto &c = as<TF_yosan_print_select>(d);
        EXPECT_TRUE(c.RB_KITEI->isChecked());
        EXPECT_TRUE(c.B_OK->isDefault());
        EXPECT_TRUE(c.RB_KITEI->hasFocus());
        QTest::keyClick(c.RB_KITEI, Qt::Key_Return);
    }});
    key(v, Qt::Key_F9);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].format, BudgetFormat::FromTop);
    EXPECT_EQ(calls[0].path, saveAs);
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("書式の選択")});
    EXPECT_TRUE(asked.value(0).endsWith(u"|実行予算書NoA-1.xlsx")) << asked.value(0).toStdString();
    EXPECT_EQ(opened, QStringList{saveAs});
    // The next one starts in the folder of this one.
    answerDialogs({[](QDialog &d) { clickOn(as<TF_yosan_print_select>(d).B_OK); }});
    saveAs.clear();  // cancelled at the file
    key(v, Qt::Key_F9);
    EXPECT_EQ(asked.value(1).section(u'|', 0, 0), home.filePath(QStringLiteral("out/")).chopped(1) + u'/')
        << asked.value(1).toStdString();
    EXPECT_EQ(calls.size(), 1u);

    // The user's template, missing: the message, then the format editor;
    // cancelled there, nothing is written and the choice still stands.
    answerDialogs({[](QDialog &d) {
                       auto &c = as<TF_yosan_print_select>(d);
                       clickOn(c.RB_CUSTOM);
                       clickOn(c.B_OK);
                   },
                   [](QDialog &d) { clickOn(as<TF_yosan_print_sub>(d).B_CANCEL); }});
    exec("UPDATE T_YOSAN_PRINT SET XLS_PATH = '/nowhere/yosan.xlsx'");
    lookup.CDS_T_YOSAN_PRINT->Refresh();
    shown.clear();
    saveAs = home.filePath(QStringLiteral("out/b.xlsx"));
    key(v, Qt::Key_F9);
    EXPECT_TRUE(shown.value(0).startsWith(TF_yosan_print_sub::MissingTemplateText)) << shown.value(0).toStdString();
    EXPECT_EQ(dialogs.mid(2), (QStringList{QStringLiteral("書式の選択"), QStringLiteral("実行予算書書式の登録")}));
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(scalar(QStringLiteral("SELECT PRINT_KUBUN FROM T_YOSAN_PRINT")).toString(), u"オリジナル");

    // A locked estimate whose lock forbids workbooks: refused first.
    exec("UPDATE T_LOCK SET USE_FLG = 1, EXCEL_FLG = 1");
    exec("UPDATE T_MITSUMORI SET LOCK_FLG = '1'");
    lookup.CDS_T_LOCK->Refresh();
    ASSERT_TRUE(v.A_DATA_OPEN());
    shown.clear();
    dialogs.clear();
    key(v, Qt::Key_F9);
    EXPECT_EQ(shown, QStringList{QStringLiteral("この見積書はロックされています。")});
    EXPECT_TRUE(dialogs.isEmpty());
}

TEST_F(YosanCommandsTest, PdfWorkBookIsPrivateAndUnique)
{
    QStringList books;
    BudgetOutputHooks().book = [&](QWidget *, TYosanModel &, BudgetFormat, const QString &path) {
        books << path;
        return false;  // the writer failed (and said so): no conversion
    };
    exec("UPDATE T_YOSAN_PRINT SET PRINT_KUBUN = '既定'");
    lookup.CDS_T_YOSAN_PRINT->Refresh();
    TF_yosan_sub v(dm);
    showView(v);
    saveAs = home.filePath(QStringLiteral("b.pdf"));
    for (int i = 0; i < 2; ++i) {
        answerDialogs({[](QDialog &d) { clickOn(as<TF_yosan_print_select>(d).B_OK); }});
        v.Action(QStringLiteral("A_EXCEL_TO_PDF"))->trigger();
    }
    ASSERT_EQ(books.size(), 2);
    EXPECT_TRUE(asked.value(0).endsWith(u"|実行予算書NoA-1.pdf"));
    EXPECT_NE(books[0], books[1]);
    for (const QString &b : books) {
        EXPECT_TRUE(b.endsWith(u"/tarnwicks.xlsx")) << b.toStdString();
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(b).absolutePath())) << "work folder left behind";
    }
    EXPECT_TRUE(opened.isEmpty());
}

// ============================================================ format dialogs

TEST_F(YosanCommandsTest, OutputOrderFromTheTopClearsThePageBreak)
{
    exec("UPDATE T_YOSAN_PRINT SET DF_OUT = '階層ごと', DF_KAI_PAGE_FLG = '○'");
    TF_yosan_print d;
    show(d);
    EXPECT_TRUE(d.RB_NODE->isChecked());
    EXPECT_TRUE(d.CB_DTL_NOT_KAIPAGE_FLG->isChecked());
    clickOn(d.RB_LIST);
    EXPECT_FALSE(d.CB_DTL_NOT_KAIPAGE_FLG->isEnabled());
    clickOn(d.B_OK);
    EXPECT_TRUE(d.OK_FLG);
    EXPECT_EQ(scalar(QStringLiteral("SELECT DF_OUT FROM T_YOSAN_PRINT")).toString(), u"先頭から");
    EXPECT_TRUE(scalar(QStringLiteral("SELECT DF_KAI_PAGE_FLG FROM T_YOSAN_PRINT")).isNull());
    // The lookup copy the outputs read follows.
    EXPECT_EQ(CurrentBudgetFormat(), BudgetFormat::FromTop);
}

TEST_F(YosanCommandsTest, TemplateSettingsSaveChecks)
{
    const QString tpl = home.filePath(QStringLiteral("yosan tpl.xlsx"));
    QFile f(tpl);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    struct Case {
        const char *name;
        QString path;
        bool hyoshi;
        const char *su1, *su2;
        QString refusal;  // empty: saved
    };
    const Case cases[] = {
        {"blanks around the path", QStringLiteral("  ") + tpl + QStringLiteral("  "), false, "0", "30", {}},
        {"no breakdown line count", tpl, false, "0", "0", TF_yosan_print_sub::LineCountText},
        {"cover count with the cover box", tpl, true, "0", "30", TF_yosan_print_sub::LineCountText},
        {"missing template", home.filePath(QStringLiteral("none.xlsx")), false, "5", "30",
         TF_yosan_print_sub::MissingTemplateText},
    };
    for (const Case &c : cases) {
        exec("UPDATE T_YOSAN_PRINT SET XLS_PATH = NULL, RECORD_SU1 = 1, RECORD_SU2 = 1, DTL_ON_HYOSHI_FLG = NULL");
        shown.clear();
        TF_yosan_print_sub d;
        show(d);
        auto type = [](QLineEdit *e, const QString &text) {
            e->setFocus();
            e->selectAll();
            QTest::keyClicks(e, text);
        };
        type(d.E_XLS_PATH, c.path);
        if (c.hyoshi)
            clickOn(d.CB_HYOSHI);
        type(d.E_RECORD_SU1, QString::fromLatin1(c.su1));
        type(d.E_RECORD_SU2, QString::fromLatin1(c.su2));
        // "編集(&E)" opens the file as it is typed, or says it is missing.
        clickOn(d.B_EDIT);
        if (c.refusal == TF_yosan_print_sub::MissingTemplateText) {
            EXPECT_EQ(shown.value(0), TF_yosan_print_sub::MissingFileText);
            shown.clear();
        } else {
            EXPECT_EQ(opened.value(0), tpl) << c.name;
            opened.clear();
        }
        QTest::keyClick(&d, Qt::Key_F11);
        if (c.refusal.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty()) << c.name << ": " << shown.join(u' ').toStdString();
            EXPECT_TRUE(d.COMMIT_FLG) << c.name;
            EXPECT_EQ(scalar(QStringLiteral("SELECT XLS_PATH FROM T_YOSAN_PRINT")).toString(), tpl) << c.name;
        } else {
            EXPECT_EQ(shown.value(0), c.refusal) << c.name;
            EXPECT_FALSE(d.COMMIT_FLG) << c.name;
            EXPECT_EQ(scalar(QStringLiteral("SELECT RECORD_SU2 FROM T_YOSAN_PRINT")).toInt(), 1) << c.name;
            EXPECT_TRUE(d.isVisible()) << c.name;
            // Closing asks; Yes with the same refusal keeps it open with the edits.
            answers = {MessageBox::Result::Yes};
            d.close();
            EXPECT_TRUE(d.isVisible()) << c.name;
            answers = {MessageBox::Result::No};
            d.close();
            EXPECT_FALSE(d.isVisible()) << c.name;
        }
    }
}

TEST_F(YosanCommandsTest, NumberFormatListsStartWithTheirFixedEntries)
{
    const QStringList tanka = yosan::FixedNumberFormats(QStringLiteral("TANKA_FORMAT"));
    ASSERT_EQ(tanka.size(), 8);
    EXPECT_EQ(tanka[0], u"#,###;-#,###");
    EXPECT_EQ(tanka[2], u"#,###\"   \";-#,###\"   \"");
    EXPECT_EQ(tanka[4], u"#,###;[赤]-#,###");
    EXPECT_EQ(yosan::FixedNumberFormats(QStringLiteral("SU_FORMAT"))[3], u"#,###\"      \";-#,###\"      \"");
    const QStringList dec = yosan::FixedNumberFormats(QStringLiteral("SU_DECIMAL_FORMAT"));
    ASSERT_EQ(dec.size(), 12);
    EXPECT_EQ(dec[1], u"#,##0.????;-#,##0.????");
    EXPECT_EQ(dec[5], u"#,##0.0000\" \";-#,##0.0000\" \"");
    EXPECT_EQ(dec[11], u"#,##0.0000\" \";[赤]-#,##0.0000\" \"");
    EXPECT_EQ(yosan::FixedNumberFormats(QStringLiteral("TANKA_DECIMAL_FORMAT"))[0], u"#,##0.##;-#,##0.##");
}

// ============================================================ information

TEST_F(YosanCommandsTest, InformationWindowAsksAboutTitlesAndKeepsAFailedSave)
{
    TF_yosan_sub v(dm);
    showView(v);
    // A title-only edit: the close question; No discards it.
    answerDialogs({[this](QDialog &d) {
        auto &info = as<TF_yosan_sub_edit>(d);
        EXPECT_EQ(info.HeaderBoxes.value(QStringLiteral("M_NO"))->text(), u"A-1");
        EXPECT_EQ(info.L_Y_KOMOKU_STR[0]->text(), u"工期");
        answerDialogs({[](QDialog &t) {
            auto &title = as<TF_yosan_str_title>(t);
            title.E_STR[1]->setFocus();
            QTest::keyClicks(title.E_STR[1], QStringLiteral("site"));
            QTest::keyClick(&t, Qt::Key_Escape);
        }});
        clickOn(toolButton(info, QStringLiteral("項目編集(&E)")));
        EXPECT_EQ(info.L_Y_KOMOKU_STR[1]->text(), u"site");
        answers = {MessageBox::Result::No};
        clickOn(toolButton(info, QStringLiteral(" 閉じる(&C) ")));
        EXPECT_FALSE(info.isVisible());
    }});
    clickOn(toolButton(v, QStringLiteral("情報(&I)")));
    EXPECT_EQ(shown.value(0), TF_yosan_sub_edit::CloseQuestion);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT Y_KOMOKU2_STR FROM T_MITSUMORI_Y")).isNull());

    // A save that fails at close keeps the window open with the edit; the
    // row was deleted elsewhere, which the message says.
    shown.clear();
    answerDialogs({[this](QDialog &d) {
        auto &info = as<TF_yosan_sub_edit>(d);
        info.E_Y_KOMOKU[0]->setFocus();
        QTest::keyClicks(info.E_Y_KOMOKU[0], QStringLiteral("march"));
        exec("DELETE FROM T_MITSUMORI_Y");  // gone under the window
        answers = {MessageBox::Result::Yes};
        clickOn(toolButton(info, QStringLiteral(" 閉じる(&C) ")));
        EXPECT_TRUE(info.isVisible());
        EXPECT_EQ(shown.value(1), TF_yosan_sub_edit::ConflictText);
        EXPECT_EQ(info.E_Y_KOMOKU[0]->text(), u"march");
        answers = {MessageBox::Result::No};
        info.close();
    }});
    clickOn(toolButton(v, QStringLiteral("情報(&I)")));
}

// Two workstations edit the budget's cover: another one saved the memo while
// this window had it open. Saving the memo here is refused with the conflict
// message (the other text stays, this one stays typed in the window); an item
// the other left alone is saved beside it. Locked meanwhile, nothing is saved.
TEST_F(YosanCommandsTest, InformationWindowKeepsWhatAnotherWorkstationSaved)
{
    TF_yosan_sub v(dm);
    showView(v);
    SecondWorkstation b(testdb::embedded(db->data), testdb::embedded(db->zip));
    auto otherSaves = [&](const QString &sql) {
        ASSERT_TRUE(b.m.RunRoutine(1, [&](fb::Connection &c) { c.execute(sql); }));
    };
    answerDialogs({[&, this](QDialog &d) {
        auto &info = as<TF_yosan_sub_edit>(d);
        otherSaves(QStringLiteral("UPDATE T_MITSUMORI_Y SET Y_BIKOU = '他の端末' WHERE M_ID = '0000070001'"));
        info.E_Y_BIKOU->setFocus();
        QTest::keyClicks(info.E_Y_BIKOU, QStringLiteral("mine"));
        shown.clear();
        QTest::keyClick(&info, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(shown.value(0), TF_yosan_sub_edit::ConflictText);
        EXPECT_EQ(scalar(QStringLiteral("SELECT Y_BIKOU FROM T_MITSUMORI_Y")).toString(), u"他の端末");
        EXPECT_EQ(info.E_Y_BIKOU->toPlainText(), u"mine");
        EXPECT_TRUE(info.isVisible());

        // The memo put back as read: the item typed next goes in.
        info.Cover().CancelUpdates();
        info.E_Y_KOMOKU[0]->setFocus();
        QTest::keyClicks(info.E_Y_KOMOKU[0], QStringLiteral("march"));
        shown.clear();
        QTest::keyClick(&info, Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT Y_BIKOU || Y_KOMOKU1 FROM T_MITSUMORI_Y")).toString(), u"他の端末march");

        // Locked on the other workstation: refused with the lock message.
        ASSERT_TRUE(b.m.DATA_LOCK(QStringLiteral("T_MITSUMORI"), QStringLiteral("M_ID"), kEst, TDM_db_m::LOCK_MARK));
        info.E_Y_KOMOKU[1]->setFocus();
        QTest::keyClicks(info.E_Y_KOMOKU[1], QStringLiteral("x"));
        shown.clear();
        QTest::keyClick(&info, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(shown.value(0), TF_yosan_sub_edit::LockedText);
        EXPECT_TRUE(scalar(QStringLiteral("SELECT Y_KOMOKU2 FROM T_MITSUMORI_Y")).isNull());
        answers = {MessageBox::Result::No};
        info.close();
    }});
    clickOn(toolButton(v, QStringLiteral("情報(&I)")));
}

// Another workstation's save holds the cover row and does not end: the save
// gives up within its limit, says the budget is being saved elsewhere and
// keeps the typed text. An estimate deleted meanwhile gets no cover row.
TEST_F(YosanCommandsTest, InformationWindowSaysWhyItCannotSaveAndKeepsTheText)
{
    TF_yosan_sub v(dm);
    showView(v);
    fb::Connection other;
    other.connect(testdb::embedded(db->data));
    other.startTransaction(1);
    other.execute(QStringLiteral("UPDATE T_MITSUMORI_Y SET Y_BIKOU = Y_BIKOU"));
    dm.SAVE_LOCK_TIMEOUT = 1;
    answerDialogs({[&, this](QDialog &d) {
        auto &info = as<TF_yosan_sub_edit>(d);
        info.E_Y_KOMOKU[0]->setFocus();
        QTest::keyClicks(info.E_Y_KOMOKU[0], QStringLiteral("march"));
        shown.clear();
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(&info, Qt::Key_S, Qt::ControlModifier);
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_EQ(shown, QStringList{TDM_db_m::RowBusyText(QStringLiteral("実行予算書"))});
        EXPECT_EQ(info.E_Y_KOMOKU[0]->text(), u"march");
        other.rollback();
        shown.clear();
        QTest::keyClick(&info, Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
        EXPECT_EQ(scalar(QStringLiteral("SELECT Y_KOMOKU1 FROM T_MITSUMORI_Y")).toString(), u"march");
        clickOn(toolButton(info, QStringLiteral(" 閉じる(&C) ")));
    }});
    clickOn(toolButton(v, QStringLiteral("情報(&I)")));
    other.disconnect();

    exec("DELETE FROM T_MITSUMORI_Y");
    answerDialogs({[&, this](QDialog &d) {
        auto &info = as<TF_yosan_sub_edit>(d);
        info.E_Y_KOMOKU[2]->setFocus();
        QTest::keyClicks(info.E_Y_KOMOKU[2], QStringLiteral("new"));
        exec("DELETE FROM T_MITSUMORI_SUB");
        exec("DELETE FROM T_MITSUMORI");  // gone under the window
        shown.clear();
        QTest::keyClick(&info, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(shown, QStringList{TF_yosan_sub_edit::DeletedText});
        EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM T_MITSUMORI_Y")).toInt(), 0);
        EXPECT_EQ(info.E_Y_KOMOKU[2]->text(), u"new");
        answers = {MessageBox::Result::No};
        info.close();
    }});
    clickOn(toolButton(v, QStringLiteral("情報(&I)")));
}

// An estimate without a cover row: the window opens on an empty one, stores
// nothing when closed untouched (no question either), and stores the row
// with the first save; a locked estimate stores nothing at all.
TEST_F(YosanCommandsTest, InformationWindowStoresANewCoverRowOnlyWithItsFirstSave)
{
    exec("DELETE FROM T_MITSUMORI_Y");
    TF_yosan_sub v(dm);
    showView(v);
    auto rows = [this] { return scalar(QStringLiteral("SELECT COUNT(*) FROM T_MITSUMORI_Y")).toInt(); };
    answerDialogs({[&, this](QDialog &d) {
        EXPECT_EQ(rows(), 0);
        shown.clear();
        clickOn(toolButton(as<TF_yosan_sub_edit>(d), QStringLiteral(" 閉じる(&C) ")));
        EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    }});
    clickOn(toolButton(v, QStringLiteral("情報(&I)")));
    EXPECT_EQ(rows(), 0);

    answerDialogs({[&, this](QDialog &d) {
        auto &info = as<TF_yosan_sub_edit>(d);
        info.E_Y_KOMOKU[2]->setFocus();
        QTest::keyClicks(info.E_Y_KOMOKU[2], QStringLiteral("new"));
        QTest::keyClick(&info, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(rows(), 1);
        clickOn(toolButton(info, QStringLiteral(" 閉じる(&C) ")));
    }});
    clickOn(toolButton(v, QStringLiteral("情報(&I)")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT M_ID || Y_KOMOKU3 FROM T_MITSUMORI_Y")).toString(), kEst + QStringLiteral("new"));
}

TEST_F(YosanCommandsTest, InformationWindowSavesNineItemsAndLeavesTheTenth)
{
    TF_yosan_sub v(dm);
    showView(v);
    answerDialogs({[this](QDialog &d) {
        auto &info = as<TF_yosan_sub_edit>(d);
        menuwalk::MenuWalker walker(info);
        EXPECT_TRUE(walker.WalkToolBar());
        const QString T = QStringLiteral("toolbar");
        const std::optional<bool> on = true;
        EXPECT_TRUE(walker.Check({{"保存(&S)", T, on}, {"項目編集(&E)", T, on}, {" 閉じる(&C) ", T, on}}).isEmpty());
        info.E_Y_KOMOKU[5]->setFocus();
        QTest::keyClicks(info.E_Y_KOMOKU[5], QStringLiteral("six"));
        info.M_Y_KOMOKU[2]->setFocus();
        QTest::keyClicks(info.M_Y_KOMOKU[2], QStringLiteral("nine"));
        info.E_Y_BIKOU->setFocus();
        QTest::keyClick(&info, Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(info.isVisible());
        shown.clear();
        clickOn(toolButton(info, QStringLiteral(" 閉じる(&C) ")));
        EXPECT_TRUE(shown.isEmpty());  // saved: nothing to ask
    }});
    clickOn(toolButton(v, QStringLiteral("情報(&I)")));
    EXPECT_EQ(scalar(QStringLiteral("SELECT Y_KOMOKU6 || Y_KOMOKU9 FROM T_MITSUMORI_Y")).toString(), u"sixnine");
    EXPECT_EQ(scalar(QStringLiteral("SELECT Y_KOMOKU10 || Y_KOMOKU10_STR FROM T_MITSUMORI_Y")).toString(),
              u"十番目項目10");
}

}  // namespace
