// The budget view's print, workbook and PDF with the writers the program
// connects at start: the commands reached by key, tool-bar drop-down and
// menu, the format dialog answered by clicks, the preview window, the
// written book read back and the PDF read with pdftotext.

#include "editors/purchasing/f_yosan_sub.h"
#include "editors/purchasing/yosan_commands.h"
#include "editors/purchasing/yosan_outputs.h"
#include "editors/purchasing/yosan_print_dialog.h"

#include "app/print/preview_vb.h"
#include "app/settings/main_settings.h"
#include "shell/start/windows.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/file_prompt.h"
#include "platform/xlsx/xlsx.h"
#include "tests/app/print/pdf_fixture.h"
#include "tests/app/print/preview_closer.h"
#include "tests/output/print/budget_fixture.h"
#include "tests/support/menu_walker.h"
#include "tests/support/qt_printers.h"
#include "tests/support/test_home.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QTreeView>

namespace {

using pdf_test::closingPreview;
using pdf_test::pdfText;

class YosanOutputsRealTest : public BudgetFixture {
protected:
    void SetUp() override
    {
        BudgetFixture::SetUp();
        ASSERT_TRUE(home.Enter());
        settings::SetPrintFolder(QStringLiteral(QV_PRINT_DIR) + QLatin1Char('/'));
        start::RegisterDocumentOutputs();  // as the program connects them
        FilePrompt::setAnswerer([this](const FilePrompt::Request &) { return saveAs; });
        yosan::TYosanCommands::OpenFile = [this](const QString &p, QWidget *) {
            opened << p;
            return true;
        };
        // Two headings with their parts: the cover, the top-level block and
        // one page per heading's block.
        lines({{QStringLiteral("足場工事"), 0, "3000"},
               {QStringLiteral("足場部材1"), 1, "1000"},
               {QStringLiteral("足場部材2"), 1, "2000"},
               {QStringLiteral("塗装工事"), 0, "5000"},
               {QStringLiteral("塗装部材1"), 1, "5000"}});
        // The budget below the estimate on every part, the header's totals
        // those of the lines (the PDF's spreadsheet recalculates them).
        const struct {
            const char *id;
            int m, y;
        } amounts[] = {{"80001", 3000, 2300}, {"80002", 1000, 800}, {"80003", 2000, 1500},
                       {"80004", 5000, 4000}, {"80005", 5000, 4000}};
        for (const auto &a : amounts)
            exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET M_TANKA = %2, Y_TANKA = %3, Y_KEI = %3, Y_SYOKEI = %3 "
                                "WHERE M_SUB_ID = '00000%1'")
                     .arg(QString::fromLatin1(a.id))
                     .arg(a.m)
                     .arg(a.y));
        header(QStringLiteral("TANKA_KUBUN = '税抜', M_KOJI_KEI = 8000, Y_KOJI_KEI = 6300, M_KEI = 8000, "
                              "Y_KEI = 6300, M_TAX = 800, Y_TAX = 630, M_KEI_KOMI = 8800, Y_KEI_KOMI = 6930"));
        settingsRow(QStringLiteral("PRINT_KUBUN = '既定', DF_OUT = '階層ごと', DF_KAI_PAGE_FLG = '○'"));
    }
    void TearDown() override
    {
        BudgetOutputHooks() = {};
        yosan::ExecDialog = nullptr;
        yosan::TYosanCommands::OpenFile = nullptr;
        FilePrompt::setAnswerer(nullptr);
        settings::SetPrintFolder(QString());
        home.Leave();
        BudgetFixture::TearDown();
    }
    void showView(TF_yosan_sub &v)
    {
        v.OPEN_M_ID = kEst;
        v.E_DATE->setText(QStringLiteral("2024/03/10"));
        v.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&v));
        activate(v);
    }
    static void activate(TF_yosan_sub &v)
    {
        v.raise();
        v.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&v));
        v.TreeView()->setFocus();
    }
    // ファイル → 書出し → PDFファイル, found by walking the menu bar.
    static void choosePdf(TF_yosan_sub &v)
    {
        activate(v);
        menuwalk::MenuWalker walker(v);
        ASSERT_TRUE(walker.WalkMenuBar());
        QAction *pdf = walker.EnabledAction(QStringLiteral("PDFファイル"), QStringLiteral("menu:ファイル"));
        ASSERT_TRUE(pdf);
        pdf->trigger();
    }
    // The format dialog answered by clicks: the fixed format or the user's.
    void chooseFormat(bool userTemplate)
    {
        yosan::ExecDialog = [this, userTemplate](QDialog &d) {
            dialogs << d.windowTitle();
            d.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
            if (auto *c = dynamic_cast<TF_yosan_print_select *>(&d)) {
                QTest::mouseClick(userTemplate ? c->RB_CUSTOM : c->RB_KITEI, Qt::LeftButton);
                QTest::mouseClick(c->B_OK, Qt::LeftButton);
            }
            if (d.isVisible())
                d.close();
            return d.result();
        };
    }
    TestHome home;
    QString saveAs;
    QStringList opened, dialogs;
};

// F11, the fixed format chosen: the job runs on the shipped template and
// shows the program's preview window with the budget's pages.
TEST_F(YosanOutputsRealTest, PrintShowsThePreviewPagePerHeading)
{
    TF_yosan_sub v(dm);
    showView(v);
    chooseFormat(false);
    // the preview closed once it is up, as the user would
    const auto [title, pages] = closingPreview([&] { QTest::keyClick(v.TreeView(), Qt::Key_F11); });
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("書式の選択")});
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
    EXPECT_EQ(title, QStringLiteral("実行予算書"));
    EXPECT_EQ(pages, 4);  // cover, top-level block, one page per heading
}

// 書出し → Excelファイル writes the book on the fixed template with the
// budget's figures on the cover; ファイル → 書出し → PDFファイル makes the PDF
// of the same book.
TEST_F(YosanOutputsRealTest, WorkbookAndPdfFromTheMenus)
{
    TF_yosan_sub v(dm);
    showView(v);
    QDir(home.path()).mkpath(QStringLiteral("out"));

    saveAs = home.filePath(QStringLiteral("out/予算.xlsx"));
    chooseFormat(false);
    {
        menuwalk::MenuWalker walker(v);
        ASSERT_TRUE(walker.WalkToolBar());
        ASSERT_TRUE(walker.WalkDropDown(QStringLiteral("書出し(&E)")));
        QAction *excel = walker.EnabledAction(QStringLiteral("Excelファイル"), QStringLiteral("toolbar:書出し"));
        ASSERT_TRUE(excel);
        excel->trigger();
    }
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
    ASSERT_EQ(opened, QStringList{saveAs});
    {
        xlsx::TXlsx book;
        book.ReadBook(saveAs);
        const int cover = book.SheetNo2(QStringLiteral("表紙"));
        ASSERT_GE(cover, 0);
        book.SetSheetNo(cover);
        const struct {
            const char *cell;
            double value;
        } figures[] = {{"O32", 8000}, {"AC32", 6300}, {"O35", 8800}, {"AC35", 6930}, {"BS35", 1870}};
        for (const auto &f : figures)
            EXPECT_DOUBLE_EQ(book.Cell(QString::fromLatin1(f.cell)).GetDouble(), f.value) << f.cell;
        EXPECT_GE(book.SheetNo2(QStringLiteral("足場工事")), 0);
        EXPECT_LT(book.SheetNo2(QStringLiteral("内訳")), 0);  // the template sheet is gone
        book.CloseBook();
    }

    saveAs = home.filePath(QStringLiteral("out/予算.pdf"));
    opened.clear();
    ASSERT_NO_FATAL_FAILURE(choosePdf(v));
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
    ASSERT_EQ(opened, QStringList{saveAs});
    const QString text = pdfText(saveAs);
    // The cover's totals line, recalculated from the breakdown: estimate,
    // budget, profit.
    const QRegularExpression total(QStringLiteral("税込み合計\\s+8,800\\s+6,930\\s.*1,870"));
    EXPECT_TRUE(text.contains(total)) << text.left(3000).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("足場部材2")));
}

// The user's template chosen (the shipped sample): 書出し → Excelファイル on
// the tool bar writes the book with the cover, the list sheet and a sheet per
// heading; ファイル → 書出し → PDFファイル makes the PDF of the same book.
TEST_F(YosanOutputsRealTest, UserTemplateWorkbookAndPdfFromTheMenus)
{
    const QString tpl = home.filePath(QStringLiteral("mine.xlsx"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(QV_SAMPLE_DIR "/yosan.xlsx"), tpl));
    settingsRow(QStringLiteral("XLS_PATH = '%1', DTL_NOT_KAIPAGE_FLG = NULL, DTL_ON_HYOSHI_FLG = NULL, "
                               "HIDE_CHILD_PRINT_FLG = NULL, FUNC_FLG = '○', RECORD_SU1 = 30, RECORD_SU2 = 30")
                    .arg(tpl));
    TF_yosan_sub v(dm);
    showView(v);
    QDir(home.path()).mkpath(QStringLiteral("out"));

    saveAs = home.filePath(QStringLiteral("out/予算.xlsx"));
    chooseFormat(true);
    {
        menuwalk::MenuWalker walker(v);
        ASSERT_TRUE(walker.WalkToolBar());
        ASSERT_TRUE(walker.WalkDropDown(QStringLiteral("書出し(&E)")));
        QAction *excel = walker.EnabledAction(QStringLiteral("Excelファイル"), QStringLiteral("toolbar:書出し"));
        ASSERT_TRUE(excel);
        excel->trigger();
    }
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("書式の選択")});
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
    ASSERT_EQ(opened, QStringList{saveAs});
    {
        xlsx::TXlsx book;
        book.ReadBook(saveAs);
        QStringList names;
        for (int i = 0; i < book.SheetCount(); ++i)
            names << book.SheetName2(i);
        EXPECT_EQ(names, (QStringList{"表紙", "内訳一覧", "足場工事", "塗装工事"}));
        book.SetSheetNo(0);
        EXPECT_EQ(book.Cell(QStringLiteral("R3")).GetStr(), QStringLiteral("B-12"));  // "**M_NO"
        EXPECT_EQ(book.Cell(QStringLiteral("R5")).GetStr(), QStringLiteral("集計日：2024/03/10"));
        book.SetSheetNo(book.SheetNo2(QStringLiteral("足場工事")));
        EXPECT_EQ(book.Cell(QStringLiteral("B1")).GetStr(), QStringLiteral("足場工事"));  // "**MIDASHI"
        book.CloseBook();
    }

    saveAs = home.filePath(QStringLiteral("out/予算.pdf"));
    opened.clear();
    dialogs.clear();
    ASSERT_NO_FATAL_FAILURE(choosePdf(v));
    EXPECT_EQ(dialogs, QStringList{QStringLiteral("書式の選択")});
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
    ASSERT_EQ(opened, QStringList{saveAs});
    const QString text = pdfText(saveAs);
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("見積No\\.\\s+B-12")))) << text.left(2000).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("集計日：2024/03/10")));
    EXPECT_TRUE(text.contains(QStringLiteral("足場工事")));
}

// The user's template chosen (F9) and the book not writable: a template
// without its breakdown sheet, an output file open in the office program.
// One message with the reason each time, nothing written nor opened.
TEST_F(YosanOutputsRealTest, UserTemplateStopsWithOneMessage)
{
    const QString tpl = home.filePath(QStringLiteral("mine.xlsx"));
    settingsRow(QStringLiteral("XLS_PATH = '%1'").arg(tpl));
    TF_yosan_sub v(dm);
    showView(v);
    const struct {
        const char *name;
        std::function<void()> arrange;
        std::function<QString()> message;  // contained in the message shown
    } cases[] = {
        {"no breakdown sheet",
         [&] {
             xlsx::TXlsx b;
             b.NewBook(tpl);
             b.RenameSheet(0, QStringLiteral("表紙"));
             b.Cell(QStringLiteral("B2")).PutStr(QStringLiteral("**M_NO"));
             b.CloseTemplate();
         },
         [] { return QStringLiteral("内訳"); }},
        {"book in use",
         [&] {
             QFile::remove(tpl);
             ASSERT_TRUE(QFile::copy(QStringLiteral(QV_SAMPLE_DIR "/yosan.xlsx"), tpl));
             QFile book(saveAs), lock(home.filePath(QStringLiteral(".~lock.user.xlsx#")));
             ASSERT_TRUE(book.open(QIODevice::WriteOnly));
             ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
         },
         [&] { return saveAs + QStringLiteral("は使用されているので作成できません。"); }},
    };
    saveAs = home.filePath(QStringLiteral("user.xlsx"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const qint64 size = QFileInfo(saveAs).exists() ? QFileInfo(saveAs).size() : -1;
        shown.clear();
        dialogs.clear();
        chooseFormat(true);
        activate(v);
        QTest::keyClick(v.TreeView(), Qt::Key_F9);
        EXPECT_EQ(dialogs, QStringList{QStringLiteral("書式の選択")});
        ASSERT_EQ(shown.size(), 1) << shown.join('\n').toStdString();
        EXPECT_TRUE(shown[0].contains(c.message())) << shown[0].toStdString();
        EXPECT_EQ(QFileInfo(saveAs).exists() ? QFileInfo(saveAs).size() : -1, size);
        EXPECT_TRUE(opened.isEmpty());
    }
}

}  // namespace
