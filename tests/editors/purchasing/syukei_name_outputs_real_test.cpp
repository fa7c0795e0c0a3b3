// The category summary's print and workbook with the writers the program
// connects at start: the commands reached by key, tool bar and menu, the
// output settings answered by clicks, the preview window with its pages,
// and the written book read back.

#include "editors/purchasing/syukei_name_print.h"
#include "editors/purchasing/syukei_name_syukei.h"

#include "app/print/preview_vb.h"
#include "app/settings/main_settings.h"
#include "shell/start/windows.h"
#include "editors/purchasing/f_yosan_sub.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/file_prompt.h"
#include "platform/xlsx/xlsx.h"
#include "tests/data/dm_fixture.h"
#include "tests/support/menu_walker.h"
#include "tests/support/qt_printers.h"
#include "tests/support/test_home.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {

const QString kEst = QStringLiteral("0000070001");

class SyukeiNameOutputsRealTest : public ModulesFixture {
protected:
    void SetUp() override
    {
        ModulesFixture::SetUp();
        ASSERT_TRUE(home.Enter());
        settings::Current().SHEET_NAME_KOMOKU = QStringLiteral("True");
        settings::SetPrintFolder(QStringLiteral(QV_PRINT_DIR) + QLatin1Char('/'));
        ASSERT_TRUE(lookup.Master_Open());
        hooks = TF_syukei_name_syukei::OutputHooks;
        start::RegisterDocumentOutputs();  // as the program connects them
        FilePrompt::setAnswerer([this](const FilePrompt::Request &r) {
            asked << r.fileName;
            return saveAs;
        });
        SyukeiNameOpenFile = [this](const QString &p, QWidget *) {
            opened << p;
            return true;
        };
        dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, M_KEI, Y_KEI, "
                                          "TANKA_KUBUN) VALUES ('%1', 'A-1', '駅前改修', 4000, 3200, '税抜')")
                               .arg(kEst));
        // 躯体 > 型枠 > (Ａ足場, a足場); 諸経費 > 経費.
        line("0000080001", "", 0, 1, "躯体", "");
        line("0000080101", "0000080001", 1, 2, "型枠", "");
        line("0000080201", "0000080101", 2, 0, "Ａ足場", "仮設");
        line("0000080202", "0000080101", 2, 0, "a足場", "運搬");
        line("0000080002", "", 0, 1, "諸経費", "");
        line("0000080301", "0000080002", 1, 0, "経費", "仮設");
    }
    void TearDown() override
    {
        TF_syukei_name_syukei::OutputHooks = hooks;
        SyukeiNameOpenFile = nullptr;
        FilePrompt::setAnswerer(nullptr);
        settings::SetPrintFolder(QString());
        home.Leave();
        ModulesFixture::TearDown();
    }
    void line(const char *id, const char *parent, int level, int children, const char *name, const char *category)
    {
        dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, "
                                          "NODE_LEVEL, CHILD_COUNT, KOMOKU_NAME, TANI, SYUKEI_NAME, M_SU, Y_SU, "
                                          "M_KEI, Y_KEI) VALUES ('%1', '%2', '%1', %3, %4, %5, '%6', '式', '%7', 1, "
                                          "1, 1000, 800)")
                               .arg(QString::fromLatin1(id), kEst,
                                    *parent ? QStringLiteral("'%1'").arg(QString::fromLatin1(parent)) : "NULL")
                               .arg(level)
                               .arg(children)
                               .arg(QString::fromUtf8(name), QString::fromUtf8(category)));
    }
    // Answers the modal windows the step shows: the output settings by
    // clicks (`fromTop`, the page break per block), the preview read and
    // closed as the user would.
    void answer(bool fromTop, bool pagePerBlock, const std::function<void()> &step)
    {
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            QWidget *m = QApplication::activeModalWidget();
            if (auto *d = qobject_cast<TF_syukei_name_print *>(m); d && d->isVisible()) {
                settingsShown = true;
                QTest::mouseClick(fromTop ? d->RB_LIST : d->RB_NODE, Qt::LeftButton);
                if (!fromTop && d->CB_DTL_NOT_KAIPAGE_FLG->isChecked() != pagePerBlock)
                    QTest::mouseClick(d->CB_DTL_NOT_KAIPAGE_FLG, Qt::LeftButton);
                QTest::mouseClick(d->B_OK, Qt::LeftButton);
            } else if (auto *p = dynamic_cast<TF_preview_vb *>(m); p && p->isVisible()) {
                title = p->TITLE1;
                pages = p->PAGE1;
                QTest::keyClick(p, Qt::Key_Escape);
                if (p->isVisible())
                    p->reject();
            }
        });
        watch.start();
        step();
        watch.stop();
    }
    void showAll(TF_yosan_sub &v, TF_syukei_name_syukei &s)
    {
        v.OPEN_M_ID = kEst;
        v.E_DATE->setText(QStringLiteral("2024/03/10"));
        v.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
        s.OPEN_M_ID = kEst;
        s.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&s));
        s.activateWindow();
        QApplication::setActiveWindow(&s);
    }

    TestHome home;
    TF_syukei_name_syukei::Outputs hooks;
    QString saveAs;
    QStringList asked, opened;
    bool settingsShown = false;
    QString title;
    int pages = -1;
};

// F11 per level with a page per block: the settings dialog, then the
// preview of the shipped template with a page for the top-level rows and
// one for each heading's block. The tool bar's 印刷 from the top: the seven
// rows and the grand total on one page.
TEST_F(SyukeiNameOutputsRealTest, PrintFromKeyAndToolBar)
{
    TF_yosan_sub view(dm);
    TF_syukei_name_syukei s(view, dm);
    showAll(view, s);
    answer(false, true, [&] { QTest::keyClick(s.VST_, Qt::Key_F11); });
    EXPECT_TRUE(settingsShown);
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
    EXPECT_EQ(title, QStringLiteral("分類別集計表"));
    EXPECT_EQ(pages, 4);  // top level; 型枠 under 躯体; the 足場 under 型枠; 経費 under 諸経費

    pages = -1;
    settingsShown = false;
    menuwalk::MenuWalker walker(s);
    ASSERT_TRUE(walker.WalkToolBar());
    QAction *print = nullptr;
    for (const menuwalk::Found &f : walker.Find(QStringLiteral("印刷 ［F11］")))
        if (f.enabled && f.action)
            print = f.action;
    ASSERT_TRUE(print);
    answer(true, false, [&] { print->trigger(); });
    EXPECT_TRUE(settingsShown);
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
    EXPECT_EQ(pages, 1);
}

// ファイル → Excel出力 from the top: the save dialog proposes the budget's
// file name, the book is written on the shipped template with the summary's
// rows and its two category columns, and opened.
TEST_F(SyukeiNameOutputsRealTest, WorkbookFromTheMenu)
{
    TF_yosan_sub view(dm);
    TF_syukei_name_syukei s(view, dm);
    showAll(view, s);
    saveAs = home.filePath(QStringLiteral("分類.xlsx"));
    menuwalk::MenuWalker walker(s);
    ASSERT_TRUE(walker.WalkMenuBar());
    QAction *excel = nullptr;
    for (const menuwalk::Found &f : walker.Find(QStringLiteral("Excel出力")))
        if (f.where.startsWith(QStringLiteral("menu:ファイル")) && f.enabled && f.action)
            excel = f.action;
    ASSERT_TRUE(excel);
    answer(true, false, [&] { excel->trigger(); });
    EXPECT_TRUE(settingsShown);
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
    EXPECT_EQ(asked, QStringList{QStringLiteral("分類別集計表NoA-1.xlsx")});
    ASSERT_EQ(opened, QStringList{saveAs});

    xlsx::TXlsx book;
    book.ReadBook(saveAs);
    ASSERT_EQ(book.SheetCount(), 1);
    EXPECT_EQ(book.SheetName2(0), QStringLiteral("内訳一覧"));
    book.SetSheetNo(0);
    EXPECT_EQ(book.Cell(QStringLiteral("C1")).GetStr(), QStringLiteral("駅前改修"));
    EXPECT_EQ(book.Cell(QStringLiteral("G4")).GetStr(), QStringLiteral("仮設"));
    EXPECT_EQ(book.Cell(QStringLiteral("H4")).GetStr(), QStringLiteral("運搬"));
    EXPECT_EQ(book.Cell(QStringLiteral("I4")).GetStr(), QString());
    EXPECT_EQ(book.Cell(QStringLiteral("B5")).GetStr(), QStringLiteral("躯体"));
    EXPECT_EQ(book.Cell(QStringLiteral("B7")).GetStr(), QStringLiteral("Ａ足場"));
    EXPECT_DOUBLE_EQ(book.Cell(QStringLiteral("G7")).GetDouble(), 1000);
    EXPECT_DOUBLE_EQ(book.Cell(QStringLiteral("G5")).GetDouble(), 1000);  // the parent's sum
    EXPECT_DOUBLE_EQ(book.Cell(QStringLiteral("H5")).GetDouble(), 1000);
    book.CloseBook();
}

// Fifty-one categories: the window keeps fifty columns and says so; the
// print follows it with seven column groups, the workbook with fifty
// category columns (G to BD).
TEST_F(SyukeiNameOutputsRealTest, OutputsFollowTheWindowsFiftyCategories)
{
    line("0000080003", "", 0, 49, "多数", "");
    for (int i = 1; i <= 49; ++i)
        line(QStringLiteral("00000809%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1().constData(), "0000080003", 1, 0,
             "部材", QStringLiteral("c%1").arg(i, 2, 10, QLatin1Char('0')).toUtf8().constData());
    TF_yosan_sub view(dm);
    TF_syukei_name_syukei s(view, dm);
    showAll(view, s);
    ASSERT_EQ(s.SL_SYUKEI_NAME_LIST().size(), 50);
    EXPECT_EQ(shown, QStringList{TF_syukei_name_syukei::TooManyText(1)});
    shown.clear();

    answer(true, false, [&] { QTest::keyClick(s.VST_, Qt::Key_F11); });
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
    EXPECT_EQ(pages, 7 * 2);  // 57 rows: two pages for each of the seven groups

    saveAs = home.filePath(QStringLiteral("多数.xlsx"));
    answer(true, false, [&] {
        QApplication::setActiveWindow(&s);
        QTest::keyClick(s.VST_, Qt::Key_F9);
    });
    ASSERT_EQ(opened, QStringList{saveAs});
    xlsx::TXlsx book;
    book.ReadBook(saveAs);
    book.SetSheetNo(0);
    EXPECT_EQ(book.Cell(QStringLiteral("G4")).GetStr(), QStringLiteral("c01"));
    EXPECT_EQ(book.Cell(QStringLiteral("BD4")).GetStr(), s.SL_SYUKEI_NAME_LIST().last());
    EXPECT_EQ(book.Cell(QStringLiteral("BE4")).GetStr(), QString());
    book.CloseBook();
}

// Without the shipped templates: the print and the workbook each say so
// once; no preview opens, no file is written or opened.
TEST_F(SyukeiNameOutputsRealTest, MissingTemplatesAreToldOnce)
{
    settings::SetPrintFolder(home.filePath(QStringLiteral("none")) + QLatin1Char('/'));
    TF_yosan_sub view(dm);
    TF_syukei_name_syukei s(view, dm);
    showAll(view, s);
    answer(true, false, [&] { QTest::keyClick(s.VST_, Qt::Key_F11); });
    EXPECT_TRUE(settingsShown);
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(pages, -1);

    shown.clear();
    saveAs = home.filePath(QStringLiteral("なし.xlsx"));
    answer(true, false, [&] {
        QApplication::setActiveWindow(&s);
        QTest::keyClick(s.VST_, Qt::Key_F9);
    });
    EXPECT_EQ(shown.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(saveAs));
    EXPECT_TRUE(opened.isEmpty());
}

// A budget without lines: the preview opens on the empty table (its page
// header), the workbook holds the header sheet; nothing is reported failed.
TEST_F(SyukeiNameOutputsRealTest, ABudgetWithoutLines)
{
    dm.SQLC_DB.execute(QStringLiteral("DELETE FROM T_MITSUMORI_SUB"));
    TF_yosan_sub view(dm);
    TF_syukei_name_syukei s(view, dm);
    showAll(view, s);
    for (const bool fromTop : {true, false}) {
        pages = -1;
        answer(fromTop, false, [&] {
            QApplication::setActiveWindow(&s);
            QTest::keyClick(s.VST_, Qt::Key_F11);
        });
        EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
        EXPECT_EQ(pages, 1);
    }
    saveAs = home.filePath(QStringLiteral("空.xlsx"));
    answer(false, false, [&] {
        QApplication::setActiveWindow(&s);
        QTest::keyClick(s.VST_, Qt::Key_F9);
    });
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
    ASSERT_EQ(opened, QStringList{saveAs});
    xlsx::TXlsx book;
    book.ReadBook(saveAs);
    ASSERT_EQ(book.SheetCount(), 1);
    book.SetSheetNo(0);
    EXPECT_EQ(book.Cell(QStringLiteral("C1")).GetStr(), QStringLiteral("駅前改修"));
    book.CloseBook();
}

}  // namespace
