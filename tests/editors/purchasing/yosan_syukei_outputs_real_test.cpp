// The supplier summary's print and workbook with the writers the program
// connects at start, reached as a user reaches them: the menu, the tool bar
// and the keys in both views, the preview window closed as the user would,
// the written book read back.
#include "editors/purchasing/yosan_syukei.h"

#include "app/print/preview_vb.h"
#include "app/settings/main_settings.h"
#include "shell/start/windows.h"
#include "editors/purchasing/f_yosan_sub.h"
#include "output/workbook/supplier_book.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/os/registry.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/file_prompt.h"
#include "platform/xlsx/xlsx.h"
#include "tests/app/print/preview_closer.h"
#include "tests/editors/purchasing/yosan_syukei_window_fixture.h"
#include "tests/support/menu_walker.h"
#include "tests/support/qt_printers.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

using namespace syukeitest;

namespace {

using pdf_test::closingPreview;

class SupplierOutputsRealTest : public SummaryWindowFixture {
protected:
    void SetUp() override
    {
        SummaryWindowFixture::SetUp();
        settings::SetPrintFolder(QStringLiteral(QV_PRINT_DIR) + QLatin1Char('/'));
        start::RegisterDocumentOutputs();  // as the program connects them
        FilePrompt::setAnswerer([this](const FilePrompt::Request &r) {
            proposed << r.fileName;
            return saveAs;
        });
        supplierbook::OpenBook = [this](const QString &p, QWidget *) {
            opened << p;
            return true;
        };
        openWindows();
        activate();
    }
    void TearDown() override
    {
        summary.reset();
        view.reset();
        TF_yosan_syukei::PrintHook = nullptr;
        TF_yosan_syukei::ExcelHook = nullptr;
        supplierbook::OpenBook = nullptr;
        FilePrompt::setAnswerer(nullptr);
        settings::SetPrintFolder(QString());
        SummaryWindowFixture::TearDown();
    }
    void activate()
    {
        summary->raise();
        summary->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(summary.get()));
    }
    // The enabled entry `caption` the walker finds at a place starting `where`.
    QAction *entry(const QString &caption, const QString &where, bool toolBar)
    {
        menuwalk::MenuWalker walker(*summary);
        EXPECT_TRUE(toolBar ? walker.WalkToolBar() : walker.WalkMenuBar());
        return walker.EnabledAction(caption, where);
    }

    QString saveAs;
    QStringList proposed, opened;
};

// The totals view prints its list from the file menu; the breakdown, once
// switched to with its label, prints with F11 and from the tool bar.
TEST_F(SupplierOutputsRealTest, PrintTheViewShown)
{
    ASSERT_TRUE(summary->TotalsShown());
    QAction *print = entry(QStringLiteral("印刷"), QStringLiteral("menu:ファイル"), false);
    ASSERT_TRUE(print);
    EXPECT_EQ(closingPreview([&] { print->trigger(); }), std::make_pair(QStringLiteral("発注先別集計表"), 1));

    QTest::mouseClick(summary->L_UCHIWAKE, Qt::LeftButton);
    ASSERT_FALSE(summary->TotalsShown());
    activate();
    EXPECT_EQ(closingPreview([&] { QTest::keyClick(summary->VST, Qt::Key_F11); }),
              std::make_pair(QStringLiteral("発注先別内訳集計表"), 1));
    QAction *tool = entry(QStringLiteral("印刷 ［F11］"), QStringLiteral("toolbar"), true);
    ASSERT_TRUE(tool);
    EXPECT_EQ(closingPreview([&] { tool->trigger(); }).first, QStringLiteral("発注先別内訳集計表"));
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
}

// Excel from the tool bar in the breakdown view and from the file menu in
// the totals view: the proposed file names, the books written and opened,
// the totals dataset back on the supplier chosen.
TEST_F(SupplierOutputsRealTest, WorkbooksOfBothViews)
{
    QDir(home.path()).mkpath(QStringLiteral("out"));
    QTest::mouseClick(summary->L_UCHIWAKE, Qt::LeftButton);
    ASSERT_FALSE(summary->TotalsShown());
    activate();
    saveAs = home.filePath(QStringLiteral("out/内訳.xlsx"));
    QAction *excel = entry(QStringLiteral("Excel ［F9］"), QStringLiteral("toolbar"), true);
    ASSERT_TRUE(excel);
    excel->trigger();
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
    EXPECT_EQ(proposed, QStringList{QStringLiteral("発注先別内訳集計表NoA-1.xlsx")});
    ASSERT_EQ(opened, QStringList{saveAs});
    {
        xlsx::TXlsx book;
        book.ReadBook(saveAs);
        // the breakdown of the supplier of the first totals row, as shown
        EXPECT_EQ(book.Cell(QStringLiteral("A2")).GetStr(), QStringLiteral("二建"));
        EXPECT_EQ(book.Cell(QStringLiteral("C1")).GetStr(), QStringLiteral("駅前改修"));
        QStringList names;
        for (int row = 5; !book.Cell(QStringLiteral("A%1").arg(row)).GetStr().isEmpty(); ++row)
            names << book.Cell(QStringLiteral("A%1").arg(row)).GetStr();
        EXPECT_EQ(names, (QStringList{QStringLiteral("足場"), QStringLiteral("[合　計]")}));
        EXPECT_TRUE(book.Cell(QStringLiteral("G5")).HasFormula());
        EXPECT_DOUBLE_EQ(book.Cell(QStringLiteral("G6")).GetDouble(), 78000);
        EXPECT_DOUBLE_EQ(book.Cell(QStringLiteral("L6")).GetDouble(), 60000);
        EXPECT_DOUBLE_EQ(book.Cell(QStringLiteral("Q6")).GetDouble(), 60000);
        book.CloseBook();
    }

    QTest::mouseClick(summary->L_GOKEI, Qt::LeftButton);
    ASSERT_TRUE(summary->TotalsShown());
    ds::ClientDataSet &totals = *dm.CDS_YOSAN_SYUKEI;
    ASSERT_TRUE(totals.Locate(QStringLiteral("HATTYUSAKI_ID"), QStringLiteral("S3")));
    activate();
    saveAs = home.filePath(QStringLiteral("out/合計.xlsx"));
    opened.clear();
    QAction *menu = entry(QStringLiteral("Excel出力"), QStringLiteral("menu:ファイル"), false);
    ASSERT_TRUE(menu);
    menu->trigger();
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
    EXPECT_EQ(proposed.last(), QStringLiteral("発注先別集計表NoA-1.xlsx"));
    ASSERT_EQ(opened, QStringList{saveAs});
    EXPECT_EQ(totals.FieldByName(QStringLiteral("HATTYUSAKI_ID")).AsString(), QStringLiteral("S3"));
    xlsx::TXlsx book;
    book.ReadBook(saveAs);
    // the suppliers in the grid's order, the total row last
    EXPECT_EQ(book.Cell(QStringLiteral("A4")).GetStr(), QStringLiteral("10"));
    EXPECT_EQ(book.Cell(QStringLiteral("B6")).GetStr(), QStringLiteral("一建"));
    EXPECT_DOUBLE_EQ(book.Cell(QStringLiteral("C7")).GetDouble(), 390000);
    EXPECT_DOUBLE_EQ(book.Cell(QStringLiteral("F7")).GetDouble(), 185000);
    book.CloseBook();
}

}  // namespace
