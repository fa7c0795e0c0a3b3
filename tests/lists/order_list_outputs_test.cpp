// The order list's print and list workbook as a user reaches them: the
// "印刷(&P)" button and the "一覧表（Excel）" menu entry of the order list,
// each over the shown orders, the list back on its row afterwards.

#include "shell/start/list_outputs.h"

#include "app/settings/main_settings.h"
#include "lists/commands/tyumon_commands.h"
#include "lists/window/list_window.h"
#include "lists/window/tyumon_list.h"
#include "platform/dataset/dataset.h"
#include "platform/ui/file_prompt.h"
#include "platform/xlsx/xlsx.h"
#include "tests/app/dialogs/dialog_fixture.h"
#include "tests/support/counting_preview.h"
#include "tests/support/menu_walker.h"

#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

class OrderListOutputsTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        settings::SetPrintFolder(QStringLiteral(QV_PRINT_DIR) + QLatin1Char('/'));
        list_outputs::TestHooks().preview = [this](QWidget *) { return std::make_unique<CountingPreview>(previews); };
        list_outputs::TestHooks().openBook = [this](const QString &book, QWidget *) {
            books << book;
            return true;
        };
        // Answers with the proposed name inside dir, so the workbook really gets written and goes
        // away with the temporary directory.
        FilePrompt::setAnswerer([this](const FilePrompt::Request &r) {
            asked << r.fileName;
            return dir.filePath(r.fileName);
        });
        lists::TyumonOpeners().listPrint = &list_outputs::PrintList;
        lists::TyumonOpeners().listBook = &list_outputs::WriteListBook;
        dm.SQLC_DB.execute(QStringLiteral("DELETE FROM T_TYUMON"));
        // For n = 2 this gives number T-2, project 工事2 and amount 2000; the %2 marker stands twice
        // and one arg call fills both.
        for (int n = 1; n <= 3; ++n)
            dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_TYUMON (T_ID, T_NO, KOJI_NAME, T_KEI_KOMI) "
                                              "VALUES ('%1', 'T-%2', '工事%2', %3)")
                                   .arg(fb::formatId(n))
                                   .arg(n)
                                   .arg(n * 1000));
    }
    // The hooks, openers and answerer outlive a single test, and three of the lambdas capture
    // this. They must be emptied before the fixture is destroyed.
    void TearDown() override
    {
        lists::TyumonOpeners() = {};
        lists::TListWindow::RegisterParts(QStringLiteral("TF_tyumon"), {});
        list_outputs::TestHooks() = {};
        FilePrompt::setAnswerer({});
        settings::SetPrintFolder(QString());
        DialogFixture::TearDown();
    }
    QTemporaryDir dir;
    QStringList previews, books, asked;
};

}  // namespace

TEST_F(OrderListOutputsTest, ThePrintFromTheToolbarAndTheWorkbookFromTheMenu)
{
    lists::ListWindowParts parts;
    parts.commands = &lists::AddTyumonListCommands;
    lists::TListWindow::RegisterParts(QStringLiteral("TF_tyumon"), parts);
    QMainWindow main;
    // Created without a parent; setCentralWidget hands it to main, which deletes it when the test
    // ends, before TearDown empties the hooks.
    auto *w = new lists::TListWindow(lists::TyumonListDescriptor(), nullptr);
    main.setCentralWidget(w);
    main.menuBar()->addMenu(w->MainMenu);
    main.resize(1100, 700);
    main.show();
    w->A_EXECSQLExecute();
    ds::ClientDataSet &list = *w->DataSet();
    ASSERT_EQ(list.RecordCount(), 3);
    // The middle record of three, so a list that jumped to its first or last row afterwards would
    // show another id.
    list.SetRecNo(2);
    const QString current = w->CurrentId();

    QToolButton *print = nullptr;
    for (QAction *a : w->ToolBar->actions())
        if (auto *b = qobject_cast<QToolButton *>(w->ToolBar->widgetForAction(a)); b && b->text() == QStringLiteral("印刷(&P)"))
            print = b;
    ASSERT_NE(print, nullptr);
    ASSERT_TRUE(print->isEnabled());
    // A real click, which a disabled button would not act on; hence the check before it.
    QTest::mouseClick(print, Qt::LeftButton);
    EXPECT_EQ(previews, QStringList{QStringLiteral("注文一覧表:1")}) << shown.join('\n').toStdString();
    EXPECT_EQ(w->CurrentId(), current);

    menuwalk::MenuWalker walk(main);
    ASSERT_TRUE(walk.WalkMenuBar());
    QAction *book = nullptr;
    // The same text may stand in several places, so the entry is taken from the order menu and
    // must be enabled.
    for (const menuwalk::Found &f : walk.Find(QStringLiteral("一覧表（Excel）")))
        if (f.where == QStringLiteral("menu:注文書(&A)") && f.enabled)
            book = f.action;
    ASSERT_NE(book, nullptr);
    EXPECT_FALSE(walk.Find(QStringLiteral("印刷")).isEmpty());
    book->trigger();
    EXPECT_EQ(asked, QStringList{QStringLiteral("注文一覧表.xlsx")});
    ASSERT_EQ(books.size(), 1);
    xlsx::TXlsx b;
    b.ReadBook(books[0]);
    // Scans 41 rows by 13 columns for cells starting with "T-", wherever the layout puts them.
    // Sorting makes the check one of which orders are in the book, not of their sequence, and a
    // repeated order would fail it.
    QStringList numbers;
    for (int row = 0; row <= 40; ++row)
        for (int col = 0; col <= 12; ++col)
            if (b.Pos(col, row).GetStr().startsWith(QStringLiteral("T-")))
                numbers << b.Pos(col, row).GetStr();
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("T-1"), QStringLiteral("T-2"), QStringLiteral("T-3")}));
    EXPECT_EQ(w->CurrentId(), current);
}
