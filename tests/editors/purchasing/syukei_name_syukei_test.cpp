// The category summary and the find of the budget trees as a user meets
// them: the summary's menus, tool bar and pop-up walked, the display modes,
// the estimate editor's rebuild, the output settings before an output, and
// find (Ctrl+F) in the budget view and the summary.

#include "editors/purchasing/syukei_name_syukei.h"

#include "app/settings/main_settings.h"
#include "data/modules/dm_db_m.h"
#include "editors/purchasing/budget_tree_window.h"
#include "editors/purchasing/f_yosan_sub.h"
#include "editors/purchasing/syukei_name_print.h"
#include "editors/window/serch_dialog.h"
#include "platform/dataset/dataset.h"
#include "platform/tree/tree_model.h"
#include "platform/ui/edit_widgets.h"
#include "tests/data/dm_fixture.h"
#include "tests/support/menu_walker.h"
#include "tests/support/qt_printers.h"
#include "tests/support/test_home.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {

using tree::NodeId;
using tree::NoNode;

const QString kEst = QStringLiteral("0000070001");

// Runs `drive` on the dialog of type D that the step shows modally, then
// ends the step (the dialog must close itself in `drive`).
template <class D>
void withModal(const std::function<void(D &)> &drive, const std::function<void()> &step)
{
    // The look-up outlives this call when the step shows nothing.
    struct State {
        std::function<void(D &)> drive;
        bool ran = false, done = false;
    };
    auto state = std::make_shared<State>();
    state->drive = drive;
    auto look = std::make_shared<std::function<void(int)>>();
    *look = [state, weak = std::weak_ptr<std::function<void(int)>>(look)](int tries) {
        if (state->done)
            return;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<D *>(w); d && d->isVisible()) {
                state->ran = true;
                state->drive(*d);
                return;
            }
        if (auto again = weak.lock(); again && tries > 0)
            QTimer::singleShot(0, [again, tries] { (*again)(tries - 1); });
    };
    QTimer::singleShot(0, [look] { (*look)(100); });
    step();
    state->done = true;
    EXPECT_TRUE(state->ran) << "no dialog";
}

class SyukeiNameSyukeiTest : public ModulesFixture {
protected:
    void SetUp() override
    {
        ModulesFixture::SetUp();
        ASSERT_TRUE(home.Enter());
        ASSERT_TRUE(lookup.Master_Open());
        exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, M_KEI, Y_KEI, TANKA_KUBUN) VALUES "
             "('0000070001', 'A-1', '駅前改修', 390000, 300000, '税抜')");
        // 躯体 > 型枠 > (Ａ足場, a足場); 諸経費 > 経費 (unit "ｍ").
        line("0000080001", "", 0, 1, "躯体", "", "");
        line("0000080101", "0000080001", 1, 2, "型枠", "", "");
        line("0000080201", "0000080101", 2, 0, "Ａ足場", "", "仮設");
        line("0000080202", "0000080101", 2, 0, "a足場", "", "運搬");
        line("0000080002", "", 0, 1, "諸経費", "", "");
        line("0000080301", "0000080002", 1, 0, "経費", "ｍ", "仮設");
        OpenEstimate = TF_syukei_name_syukei::OpenEstimateEditor;
        Hooks = TF_syukei_name_syukei::OutputHooks;
    }
    void TearDown() override
    {
        TF_syukei_name_syukei::OpenEstimateEditor = OpenEstimate;
        TF_syukei_name_syukei::OutputHooks = Hooks;
        home.Leave();
        ModulesFixture::TearDown();
    }
    void exec(const char *sql) { dm.SQLC_DB.execute(QString::fromUtf8(sql)); }
    void line(const char *id, const char *parent, int level, int children, const char *name, const char *tani,
              const char *category)
    {
        dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, "
                                          "NODE_LEVEL, CHILD_COUNT, KOMOKU_NAME, TANI, SYUKEI_NAME, M_SU, Y_SU, "
                                          "M_KEI, Y_KEI) VALUES ('%1', '%2', '%1', %3, %4, %5, '%6', '%7', '%8', 1, "
                                          "1, 1000, 800)")
                               .arg(QString::fromLatin1(id), kEst,
                                    *parent ? QStringLiteral("'%1'").arg(QString::fromLatin1(parent)) : "NULL")
                               .arg(level)
                               .arg(children)
                               .arg(QString::fromUtf8(name), QString::fromUtf8(tani), QString::fromUtf8(category)));
    }
    void showView(TF_yosan_sub &w)
    {
        w.OPEN_M_ID = kEst;
        w.E_DATE->setText(QStringLiteral("2024/03/10"));
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
    }
    void showSummary(TF_syukei_name_syukei &s)
    {
        s.OPEN_M_ID = kEst;
        s.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
        s.activateWindow();
    }
    static NodeId current(QTreeView &v, tree::NodeTreeModel &m)
    {
        return v.currentIndex().isValid() ? m.NodeOf(v.currentIndex()) : NoNode;
    }

    TestHome home;
    std::function<bool(QWidget *, const QString &, const QString &)> OpenEstimate;
    TF_syukei_name_syukei::Outputs Hooks;
};

TEST_F(SyukeiNameSyukeiTest, MenusToolBarAndPopupHoldEveryCommand)
{
    TF_syukei_name_syukei::OutputHooks.print = [](TF_syukei_name_syukei &, bool) {};
    TF_yosan_sub view(dm);
    showView(view);
    TF_syukei_name_syukei s(view, dm);
    showSummary(s);
    menuwalk::MenuWalker walker(s);
    const QRect first = s.VST_->visualRect(s.VSTModel->IndexOf(s.VST().First()));
    ASSERT_TRUE(walker.WalkPopup(s.VST_, first.center(), QStringLiteral("PM_VST")));
    ASSERT_TRUE(walker.WalkToolBar());
    ASSERT_TRUE(walker.WalkMenuBar());
    const QString F = QStringLiteral("menu:ファイル"), V = QStringLiteral("menu:表示"), H = QStringLiteral("menu:ヘルプ"),
                  T = QStringLiteral("toolbar"), P = QStringLiteral("popup:PM_VST");
    const std::optional<bool> on = true, off = false;
    const QStringList problems = walker.Check({
        {"見積書", F, on}, {"検索", F, on}, {"Excel出力", F, off}, {"印刷", F, on}, {"閉じる", F, on},
        {"ツリーをすべて展開", V, on}, {"ツリーをすべて折りたたむ", V, on}, {"マニュアル", H, on},
        {"ホームページ", H, on}, {" 見積書 ［F5］", T, on}, {"Excel ［F9］", T, off}, {"印刷 ［F11］", T, on},
        {"閉じる(&C)", T, on}, {"見積書", P, on}, {"検索", P, on}, {"ツリーをすべて展開", P, on},
        {"ツリーをすべて折りたたむ", P, on},
    });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    const std::pair<const char *, const char *> keys[] = {
        {"見積書", "F5"}, {"検索", "Ctrl+F"}, {"Excel出力", "F9"}, {"印刷", "F11"}};
    for (const auto &[caption, key] : keys) {
        bool found = false;
        for (const menuwalk::Found &f : walker.Find(QString::fromUtf8(caption)))
            found = found || f.shortcut == QString::fromLatin1(key);
        EXPECT_TRUE(found) << caption;
    }

    // The budget view's own 検索 and 分類別集計 are there and on.
    menuwalk::MenuWalker viewWalker(view);
    ASSERT_TRUE(viewWalker.WalkMenuBar());
    EXPECT_TRUE(viewWalker.Check({{"検索", F, on}, {"分類別集計", F, on}}).isEmpty());
}

TEST_F(SyukeiNameSyukeiTest, ColumnsModesAndTheirSetting)
{
    TF_yosan_sub view(dm);
    showView(view);
    view.FocusNode(view.Model().FindNode(QStringLiteral("0000080301")));
    {
        TF_syukei_name_syukei s(view, dm);
        showSummary(s);
        // Opened on the line the budget view is on.
        EXPECT_EQ(s.VST().Data(s.Focused()).R_M_SUB_ID, u"0000080301");
        EXPECT_EQ(s.VSTModel->columnCount(), 7);
        EXPECT_EQ(s.VSTModel->headerData(5, Qt::Horizontal).toString(), u"仮設");
        EXPECT_EQ(s.CB_M_Y->currentText(), u"見積金額");
        EXPECT_EQ(s.L_TANI->text(), u"単位： 円");
        const NodeId total = s.VST().LastChild(NoNode);
        EXPECT_EQ(s.VSTModel->data(s.VSTModel->index(s.VSTModel->rowCount() - 1, 5)).toString(), u"2,000");
        EXPECT_EQ(s.CellColor(total, 5), QColor(Qt::blue));
        // Picked from the mode box by keyboard: ratios, nothing recomputed.
        s.CB_M_Y->setFocus();
        QTest::keyClick(s.CB_M_Y, Qt::Key_Down);
        EXPECT_EQ(s.VIEW_KUBUN, u"見積構成比");
        EXPECT_EQ(s.L_TANI->text(), u"単位： %");
        EXPECT_EQ(s.VSTModel->data(s.VSTModel->index(s.VSTModel->rowCount() - 1, 5)).toString(), u"67");
    }
    // The mode at closing is the mode at the next opening.
    TF_syukei_name_syukei again(view, dm);
    showSummary(again);
    EXPECT_EQ(again.CB_M_Y->currentText(), u"見積構成比");
}

// The mode box opened by a click, as the user does: the popup comes up over
// the window and goes away on Escape, and a mode picked there with the mouse
// is shown. The focused box and the budget view's date are coloured through
// their palette like every other field.
TEST_F(SyukeiNameSyukeiTest, ModeBoxOpensOnAClickAndFocusedFieldsTakeTheEntryColour)
{
    settings::Current().EnterColor = 0x00C0FFFF;  // BGR: a light yellow
    const QColor entry = settings::ToQColor(settings::Current().EnterColor);
    TF_yosan_sub view(dm);
    showView(view);
    // The budget view's date, entered by a click and left.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    QTest::mouseClick(view.E_DATE, Qt::LeftButton, {}, QPoint(5, view.E_DATE->height() / 2));
    ASSERT_TRUE(view.E_DATE->hasFocus());
    EXPECT_EQ(view.E_DATE->palette().color(QPalette::Base), entry);
    EXPECT_TRUE(view.E_DATE->styleSheet().isEmpty());
    EXPECT_FALSE(view.E_DATE->testAttribute(Qt::WA_InputMethodEnabled));
    view.VST_->setFocus();
    EXPECT_NE(view.E_DATE->palette().color(QPalette::Base), entry);

    TF_syukei_name_syukei s(view, dm);
    showSummary(s);
    QComboBox *box = s.CB_M_Y;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        s.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
        QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->view()->isVisible(); }, 2000)) << "no popup";
        EXPECT_TRUE(box->styleSheet().isEmpty());
        QTest::keyClick(box->view(), Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !box->view()->isVisible(); }, 2000)) << "the popup stays";
        // The focus back in the box (the offscreen display hands the
        // activation to the popup and back only when asked).
        s.activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return box->hasFocus(); }, 2000));
        EXPECT_EQ(box->palette().color(QPalette::Base), entry);
    }
    // A mode picked in the popup the click opened.
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return box->view()->isVisible(); }, 2000));
    QTest::keyClick(box->view(), Qt::Key_Down);
    QTest::keyClick(box->view(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !box->view()->isVisible(); }, 2000));
    EXPECT_EQ(s.VIEW_KUBUN, u"見積構成比");
    EXPECT_EQ(s.L_TANI->text(), u"単位： %");
    // Leaving the box gives it its window colour back.
    s.VST_->setFocus();
    EXPECT_NE(box->palette().color(QPalette::Base), entry);
}

// The column widths at closing go to the grids folder of the settings,
// never to the working folder, and come back at the next opening.
TEST_F(SyukeiNameSyukeiTest, ColumnWidthsKeptInTheGridsFolder)
{
    settings::Current().GridSave = QStringLiteral("True");
    // An empty working folder of its own, to see that nothing lands there.
    const QString before = QDir::currentPath();
    const QString work = home.filePath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(work));
    ASSERT_TRUE(QDir::setCurrent(work));
    struct Back {
        QString path;
        ~Back() { QDir::setCurrent(path); }
    } back{before};
    TF_yosan_sub view(dm);
    showView(view);
    {
        TF_syukei_name_syukei s(view, dm);
        showSummary(s);
        s.VST_->header()->resizeSection(1, 137);
        s.close();
    }
    EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("grids/F_syukei_name_syukei.grd"))));
    EXPECT_EQ(QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    TF_syukei_name_syukei again(view, dm);
    showSummary(again);
    EXPECT_EQ(again.VST_->header()->sectionSize(1), 137);
}

TEST_F(SyukeiNameSyukeiTest, EstimateEditorSaveRebuildsKeepingFocusAndExpansion)
{
    QString asked;
    TF_syukei_name_syukei::OpenEstimateEditor = [&](QWidget *, const QString &mId, const QString &sub) {
        asked = mId + u'/' + sub;
        return true;
    };
    TF_yosan_sub view(dm);
    showView(view);
    TF_syukei_name_syukei s(view, dm);
    showSummary(s);
    const NodeId kata = s.Model().LocateNode(QStringLiteral("0000080101"));
    s.VST_->expand(s.VSTModel->IndexOf(s.Model().LocateNode(QStringLiteral("0000080001"))));
    s.VST_->expand(s.VSTModel->IndexOf(kata));
    const QModelIndex leaf = s.VSTModel->IndexOf(s.Model().LocateNode(QStringLiteral("0000080202")));
    QTest::mouseClick(s.VST_->viewport(), Qt::LeftButton, {}, s.VST_->visualRect(leaf).center());
    exec("UPDATE T_MITSUMORI_SUB SET M_KEI = 5000 WHERE M_SUB_ID = '0000080202'");
    QTest::keyClick(s.VST_, Qt::Key_F5);
    EXPECT_EQ(asked, u"0000070001/0000080202");
    const NodeId n = s.Focused();
    ASSERT_NE(n, NoNode);
    EXPECT_EQ(s.VST().Data(n).R_M_SUB_ID, u"0000080202");
    EXPECT_EQ(s.VST().Data(n).R_M[1], Money::fromInt(5000));
    EXPECT_TRUE(s.VST_->isExpanded(s.VSTModel->IndexOf(s.Model().LocateNode(QStringLiteral("0000080101")))));
    EXPECT_FALSE(s.VST_->isExpanded(s.VSTModel->IndexOf(s.Model().LocateNode(QStringLiteral("0000080002")))));
}

// Find in the budget view and in the summary, each opened by Ctrl+F on its tree.
TEST_F(SyukeiNameSyukeiTest, FindInBothTrees)
{
    TF_yosan_sub view(dm);
    showView(view);
    TF_syukei_name_syukei s(view, dm);
    struct Host {
        const char *name;
        QWidget *window;
        QTreeView *tree;
        tree::NodeTreeModel *model;
        std::function<QString(NodeId)> id;
    };
    std::vector<Host> hosts = {
        {"budget view", &view, view.TreeView(), view.VSTModel,
         [&](NodeId n) { return view.VST().Data(n).R_M_SUB_ID; }},
        {"category summary", &s, nullptr, nullptr, [&](NodeId n) { return s.VST().Data(n).R_M_SUB_ID; }},
    };
    for (Host &h : hosts) {
        SCOPED_TRACE(h.name);
        if (h.window == &s) {
            showSummary(s);
            h.tree = s.VST_;
            h.model = s.VSTModel;
        }
        h.tree->collapseAll();
        h.tree->setFocus();
        shown.clear();
        // Ctrl+F on the tree of the host, the active window again.
        auto ctrlF = [&] {
            QApplication::setActiveWindow(h.window);
            QTest::keyClick(h.tree, Qt::Key_F, Qt::ControlModifier);
        };
        auto find = [&](const char *text, int column, std::initializer_list<const char *> buttons) {
            withModal<window::TFindDialog>(
                [&](window::TFindDialog &d) {
                    if (text) {
                        d.CB_COLUMN->setCurrentIndex(column);
                        d.E_NAME->setText(QString::fromUtf8(text));
                    }
                    for (const char *b : buttons)
                        QTest::mouseClick(d.findChild<QPushButton *>(QString::fromLatin1(b)), Qt::LeftButton);
                    QTest::mouseClick(d.B_CLOSE, Qt::LeftButton);
                },
                [&] { ctrlF(); });
        };
        // A hit two levels down in a collapsed group becomes the focused row.
        find("足場", 0, {"B_SERCH"});
        NodeId hit = current(*h.tree, *h.model);
        ASSERT_NE(hit, NoNode);
        EXPECT_EQ(h.id(hit), u"0000080201");
        EXPECT_TRUE(h.tree->isExpanded(h.model->IndexOf(hit).parent()));
        // Next: the second, then the end, which leaves the focus on it.
        find(nullptr, 0, {"B_NEXT", "B_NEXT"});
        EXPECT_EQ(h.id(current(*h.tree, *h.model)), u"0000080202");
        EXPECT_EQ(shown, QStringList{window::TFindDialog::EndText});
        // Case and width must agree: "ａ" and half-width "m" miss.
        shown.clear();
        find("ａ足場", 0, {"B_SERCH"});
        find("m", 2, {"B_SERCH"});
        EXPECT_EQ(shown, (QStringList{window::TFindDialog::NotFoundText, window::TFindDialog::NotFoundText}));
        EXPECT_EQ(h.id(current(*h.tree, *h.model)), u"0000080202");
        find("ｍ", 2, {"B_SERCH"});
        EXPECT_EQ(h.id(current(*h.tree, *h.model)), u"0000080301");
        // Reopened: the column and the text of the last search are there.
        QString column, text;
        withModal<window::TFindDialog>(
            [&](window::TFindDialog &d) {
                column = d.CB_COLUMN->currentText();
                text = d.E_NAME->text();
                QTest::mouseClick(d.B_CLOSE, Qt::LeftButton);
            },
            [&] { ctrlF(); });
        EXPECT_EQ(column, u"単位");
        EXPECT_EQ(text, u"ｍ");
        // An empty text is refused.
        shown.clear();
        find("", 0, {"B_SERCH"});
        EXPECT_EQ(shown, QStringList{window::TFindDialog::EmptyText});
    }
}

TEST_F(SyukeiNameSyukeiTest, OutputSettingsBeforeEveryOutput)
{
    std::vector<bool> printed;
    TF_syukei_name_syukei::OutputHooks.print = [&](TF_syukei_name_syukei &, bool fromTop) {
        printed.push_back(fromTop);
    };
    TF_yosan_sub view(dm);
    showView(view);
    TF_syukei_name_syukei s(view, dm);
    showSummary(s);
    auto stored = [&] {
        fb::Statement q(dm.SQLC_DB, QStringLiteral("SELECT DF_OUT, DF_KAI_PAGE_FLG FROM T_SYUKEI_NAME_PRINT"));
        q.open();
        QStringList rows;
        while (q.fetch())
            rows << q.asString(0) + u'/' + (q.isNull(1) ? QStringLiteral("NULL") : q.asString(1));
        return rows;
    };
    auto print = [&](const std::function<void(TF_syukei_name_print &)> &drive) {
        withModal<TF_syukei_name_print>(drive, [&] {
            QApplication::setActiveWindow(&s);
            QTest::keyClick(s.VST_, Qt::Key_F11);
        });
    };

    // An empty table: level by level, the box enabled and unchecked; OK
    // creates the row, with the page break when ticked.
    print([](TF_syukei_name_print &d) {
        EXPECT_TRUE(d.RB_NODE->isChecked());
        EXPECT_TRUE(d.CB_DTL_NOT_KAIPAGE_FLG->isEnabled());
        EXPECT_FALSE(d.CB_DTL_NOT_KAIPAGE_FLG->isChecked());
        QTest::mouseClick(d.CB_DTL_NOT_KAIPAGE_FLG, Qt::LeftButton);
        QTest::mouseClick(d.B_OK, Qt::LeftButton);
    });
    EXPECT_EQ(stored(), QStringList{"階層ごと/○"});
    EXPECT_EQ(printed, std::vector<bool>{false});
    // From the top clears the page-break flag.
    print([](TF_syukei_name_print &d) {
        EXPECT_TRUE(d.CB_DTL_NOT_KAIPAGE_FLG->isChecked());
        QTest::mouseClick(d.RB_LIST, Qt::LeftButton);
        EXPECT_FALSE(d.CB_DTL_NOT_KAIPAGE_FLG->isEnabled());
        QTest::mouseClick(d.B_OK, Qt::LeftButton);
    });
    EXPECT_EQ(stored(), QStringList{"先頭から/NULL"});
    EXPECT_EQ(printed, (std::vector<bool>{false, true}));
    // Cancel after a change: nothing stored, nothing printed.
    print([](TF_syukei_name_print &d) {
        EXPECT_TRUE(d.RB_LIST->isChecked());
        QTest::mouseClick(d.RB_NODE, Qt::LeftButton);
        QTest::mouseClick(d.B_CANCEL, Qt::LeftButton);
    });
    EXPECT_EQ(stored(), QStringList{"先頭から/NULL"});
    EXPECT_EQ(printed.size(), 2u);
    // A save the database refuses: told, and the dialog stays with the choice.
    exec("ALTER TABLE T_SYUKEI_NAME_PRINT ADD CONSTRAINT CK_TEST_OUT CHECK (DF_OUT <> '階層ごと')");
    shown.clear();
    print([&](TF_syukei_name_print &d) {
        QTest::mouseClick(d.RB_NODE, Qt::LeftButton);
        QTest::mouseClick(d.B_OK, Qt::LeftButton);
        EXPECT_EQ(shown, QStringList{TF_syukei_name_print::SaveErrorText});
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.RB_NODE->isChecked());
        QTest::mouseClick(d.B_CANCEL, Qt::LeftButton);
    });
    EXPECT_EQ(stored(), QStringList{"先頭から/NULL"});
    EXPECT_EQ(printed.size(), 2u);
    // A locked estimate is refused when the lock row guards printing.
    exec("UPDATE T_LOCK SET USE_FLG = 1, PRINT_FLG = 1");
    exec("UPDATE T_MITSUMORI SET LOCK_FLG = 1");
    ASSERT_TRUE(lookup.Master_Open());
    ASSERT_TRUE(view.A_DATA_OPEN());
    shown.clear();
    QApplication::setActiveWindow(&s);
    QTest::keyClick(s.VST_, Qt::Key_F11);
    EXPECT_EQ(shown, QStringList{TF_syukei_name_syukei::LockedText});
    EXPECT_EQ(printed.size(), 2u);
}

}  // namespace
