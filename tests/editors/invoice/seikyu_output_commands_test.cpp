// The invoice editor's workbook, PDF and text export on the offscreen
// platform: the checks in their order (each refusal before any file
// exists), the proposed names, the remembered folders, the text file as
// the document writer makes it in both encodings, a stand-in workbook
// writer turned into a PDF, and the commands where a user finds them.

#include "editors/invoice/f_seikyu_sub.h"
#include "editors/invoice/seikyu_output_commands.h"

#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/pick_lists.h"
#include "editors/document/document_text.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"
#include "platform/db/fbdb.h"
#include "platform/os/registry.h"
#include "platform/ui/file_prompt.h"
#include "platform/ui/edit_widgets.h"
#include "platform/xlsx/xlsx.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTest>
#include <QToolButton>

#include "tests/editors/window/output_fixture.h"
#include "tests/support/menu_walker.h"
#include "tests/editors/invoice/seikyu_window_steps.h"

using seikyu::TSeikyuOutputCommands;
using window::TOutputCommands;

namespace {

// The stand-in for the invoice workbook: one sheet with the number, the
// project and the invoiced total; `fail` makes it throw instead.
struct StandInBook {
    // One entry for each run, holding the job's CALL. It is noted before a possible throw, so an
    // empty list proves that the writer was not reached at all.
    QStringList calls;
    bool fail = false;
    void operator()(TF_xls_m &job, TSeikyuDocument &d)
    {
        calls << job.CALL;
        if (fail)
            throw std::runtime_error("テンプレートを開けません。");
        job.Xls1.NewBook(job.OUT_FILE);
        const ds::ClientDataSet &h = d.Header();
        // Pos takes the column before the row, so the three texts stand below each other in the
        // first column. The tests read the first one back from the workbook and look for the first
        // and the third in the PDF.
        job.Xls1.Pos(0, 0).PutStr(QStringLiteral("請求No ") + h.FieldByName(QStringLiteral("S_NO")).AsString());
        job.Xls1.Pos(0, 1).PutStr(h.FieldByName(QStringLiteral("KOJI_NAME")).AsString());
        job.Xls1.Pos(0, 2).PutStr(QStringLiteral("合計 ") + h.FieldByName(QStringLiteral("S_KEI_KOMI")).AsString());
        job.Xls1.CloseBook();
    }
};

// Runs the output commands on one invoice with one line. What the commands ask, show, prompt for
// and open is recorded in lists, and the replies are prepared beforehand in answers, promptAnswer,
// encodingAnswer and picks. A test therefore opens the window, calls clear(), sets its replies,
// runs a command and then reads the lists.
class SeikyuOutputCommandsTest : public OutputCommandsFixture {
protected:
    void SetUp() override
    {
        OutputCommandsFixture::SetUp();
        // The amounts agree with each other: the line is 3 x 12,345 = 37,035, the tax of 10 % is
        // 3,703.5, truncated to 3,703, and the total with tax is 40,738. The quotes in the project
        // name and the line break in the memo are there for the file name and for the escaping of
        // the export.
        exec("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME, CUST_NAME, TAX_HASU, KEI_HASU, TAX_RITSU, TANKA_KUBUN, "
             "TAX_PRINT, FORMAT_ID, S_DATE, S_KEI, S_KEI_KOMI, S_BIKOU) VALUES ('0000070001', '456', '外壁\"改修\"', "
             "'顧客', '切捨て', '切捨て', 10, '税抜', '消費税出力', '0000000002', '2024-05-01', 37035, 40738, "
             "'一行目' || ASCII_CHAR(13) || ASCII_CHAR(10) || '二行目')");
        exec("INSERT INTO T_SEIKYU_SUB (S_SUB_ID, S_ID, S_LINK_ID, P_S_LINK_ID, NODE_LEVEL, CHILD_COUNT, KOMOKU_NAME, "
             "S_SU, S_TANKA, S_KEI, TEKIYO) VALUES ('0000070101', '0000070001', '0000071101', '0000000000', 0, 0, "
             "'外壁塗装', 3, 12345, 37035, '改行' || ASCII_CHAR(13) || ASCII_CHAR(10) || 'あり')");
        setTemplate(templateFile());
        // The settings are global and may carry values from elsewhere, so the ones these tests
        // depend on are set here. "No" makes the proposed file name end in the invoice number; one
        // test changes it to the project name.
        settings::Current().SAVE_FILE_NAME = QStringLiteral("No");
        settings::Current().RECALC_FLG = QStringLiteral("False");
        settings::Current().PRINT_BEFORE_SAVE_FLG = QStringLiteral("False");
        // The writer is registered for the class, not for one window, and reaches this fixture
        // through the captured pointer. It calls the member book, so a test can set book.fail
        // after the registration and still change the next run.
        TSeikyuOutputCommands::SetBookWriter([this](TF_xls_m &job, TSeikyuDocument &d) { book(job, d); });
    }
    void TearDown() override
    {
        // The registered writer holds this fixture's address. Left in place, it would outlive the
        // fixture and be called on a destroyed object by a later test.
        TSeikyuOutputCommands::SetBookWriter({});
        OutputCommandsFixture::TearDown();
    }
    // Sets both paths and the mark of format 0000000002 in one go. An argument left out is written
    // as NULL, so a call with one path also clears the second path and the mark that an earlier
    // call had set.
    void setTemplate(const QString &path1, const QString &path2 = QString(), const char *hideChildPrint = nullptr)
    {
        fb::Statement q(dm.SQLC_DB, QStringLiteral("UPDATE T_FORMAT SET XLS_PATH1 = :P1, XLS_PATH2 = :P2, "
                                                   "HIDE_CHILD_PRINT_FLG = :H WHERE FORMAT_ID = '0000000002'"));
        q.set(QStringLiteral("P1"), path1.isEmpty() ? QVariant() : QVariant(path1));
        q.set(QStringLiteral("P2"), path2.isEmpty() ? QVariant() : QVariant(path2));
        q.set(QStringLiteral("H"), hideChildPrint ? QVariant(QString::fromUtf8(hideChildPrint)) : QVariant());
        q.execute();
        // The lookup holds rows it has already fetched; without the refresh the commands would go
        // on seeing the old paths.
        lookup.CDS_T_FORMAT->Refresh();
    }
    // Opens the fixture's invoice and waits until the window is active, which the focus and key
    // tests need. A failed ASSERT ends this helper only, not the test that called it.
    void open(TF_seikyu_sub &w)
    {
        TF_seikyu_sub::OpenRequest r;
        r.OPEN_S_ID = QStringLiteral("0000070001");
        w.Apply(r);
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    QString templateFile() { return OutputCommandsFixture::templateFile(QStringLiteral("seikyu.xlsx")); }
    QString header(TF_seikyu_sub &w, const char *field)
    {
        return w.Document().Header().FieldByName(QString::fromLatin1(field)).AsString();
    }
    // Reads a value under the invoice editor's own key. The workbook, the PDF, the export and the
    // import each have a value name of their own there, so saving one kind does not move the
    // folder of another.
    static QString rememberedFolder(const char *name)
    {
        return OutputCommandsFixture::rememberedFolder(QStringLiteral("\\F_seikyu_sub"), name);
    }
    // Empties the records but not the prepared replies, and it leaves picks.calls alone, so a test
    // that counts format lists clears that itself. It is called after open(), so that anything
    // shown while the window opens is not counted.
    void clear()
    {
        shown.clear();
        requests.clear();
        prompts.clear();
        opened.clear();
        book.calls.clear();
    }

    StandInBook book;
};

// Each refusal comes before the save dialog, so that no file is made.
TEST_F(SeikyuOutputCommandsTest, EachCheckStopsBeforeAnyFile)
{
    const struct {
        const char *name;
        // Runs before the window is created, because the window takes the invoice from the
        // database when it opens.
        std::function<void()> arrange;
        // Stays empty where the check refuses with a message or a list instead of a question.
        QList<MessageBox::Result> answers;
        QString firstText;  // what the user is told or asked first
    } cases[] = {
        {"locked under EXCEL_FLG",
         [this] {
             // The refusal takes three things together: the lock in use, the flag for this kind of
             // output, and the mark on the invoice itself. The export test below shows that the
             // flag of another output does not stop the workbook.
             exec("UPDATE T_LOCK SET USE_FLG = 1, EXCEL_FLG = 1");
             lookup.CDS_T_LOCK->Refresh();
             exec("UPDATE T_SEIKYU SET LOCK_FLG = 'ロック'");
         },
         {},
         QStringLiteral("この請求書はロックされています。")},
        {"prices with tax: No",
         [this] {
             // The price kind alone asks nothing; the setting that turns the check on has to go
             // with it.
             exec("UPDATE T_SEIKYU SET TANKA_KUBUN = '税込'");
             settings::Current().TANKA_KUBUN_CHECK_FLG = QStringLiteral("True");
         },
         {MessageBox::Result::No},
         TOutputCommands::TankaKubunQuestionText},
        {"8 % on 2019/10/01: No",
         [this] {
             // The date is the first day on which a rate of 8 % is questioned. The rate is part of
             // the question, which is why the expected text reads "8 %".
             exec("UPDATE T_SEIKYU SET TAX_RITSU = 8, S_DATE = '2019-10-01', TAX_PRINT = '消費税別途'");
             settings::Current().HOUTEI_TAX_RITSU_CHECK_FLG = QStringLiteral("True");
         },
         {MessageBox::Result::No},
         QStringLiteral("消費税率が10%ではありません。\r\n\r\n消費税率：8 %\r\n\r\nこのまま実行しますか？")},
        {"no format, list cancelled",
         [this] { exec("UPDATE T_SEIKYU SET FORMAT_ID = NULL"); },
         {},
         QString()},
        {"missing template",
         [this] { setTemplate(home.filePath(QStringLiteral("none.xlsx"))); },
         {},
         QStringLiteral("消費税出力 のテンプレートファイルが見つかりません。\r\n\r\n")},
        {"● without hidden levels",
         [this] { setTemplate(templateFile(), {}, "●"); },
         {},
         window::NoHiddenLevelText},
    };
    // The cases share one database, so each begins by undoing the one before. Without that, the
    // lock of the first case would stop every later one before its own check. The check settings
    // stay on once a case has set them, but with the price kind and the rate put back they find
    // nothing to ask.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // the invoice, the settings and the format as the fixture left them
        exec("UPDATE T_LOCK SET USE_FLG = 0, EXCEL_FLG = 0");
        lookup.CDS_T_LOCK->Refresh();
        exec("UPDATE T_SEIKYU SET LOCK_FLG = NULL, TANKA_KUBUN = '税抜', TAX_RITSU = 10, S_DATE = '2024-05-01', "
             "TAX_PRINT = '消費税出力', FORMAT_ID = '0000000002'");
        setTemplate(templateFile());
        picks.calls.clear();
        c.arrange();
        TF_seikyu_sub w(dm, lookup);
        open(w);
        clear();
        answers = c.answers;
        // The return value alone would not tell a refusal from a cancelled save dialog, since both
        // give false. The empty prompt list below makes the difference.
        EXPECT_FALSE(w.OutputCommands->A_EXCELExecute());
        EXPECT_TRUE(prompts.isEmpty());
        EXPECT_TRUE(book.calls.isEmpty());
        if (c.firstText.isEmpty()) {
            // the format list, with the invoice's CALL, before anything else
            EXPECT_EQ(picks.calls, QStringList{QStringLiteral("請求書")});
            EXPECT_TRUE(requests.isEmpty());
        } else {
            ASSERT_FALSE(requests.isEmpty());
            // Only the beginning is compared, so a message may go on with details such as a path.
            // On failure the last message is printed as well, to show how far the command went.
            EXPECT_TRUE(requests[0].text.startsWith(c.firstText)) << requests[0].text.toStdString() << " / "
                                                                  << requests.last().text.toStdString();
        }
        EXPECT_TRUE(QDir(outDir).isEmpty());
    }
}

// Calls the rate check on its own, on both sides of the boundary. True means that the output may
// go on: 8 % on 2019-09-30 passes without a question, while the same rate on 2019-10-01 asks, and
// the answer No turns the result to false.
TEST_F(SeikyuOutputCommandsTest, TheRateCheckPassesTheDayBeforeTheChange)
{
    settings::Current().HOUTEI_TAX_RITSU_CHECK_FLG = QStringLiteral("True");
    const struct {
        const char *date;
        bool asks;
    } cases[] = {{"2019-09-30", false}, {"2019-10-01", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.date);
        dm.SQLC_DB.execute(QStringLiteral("UPDATE T_SEIKYU SET TAX_RITSU = 8, S_DATE = '%1'").arg(QLatin1String(c.date)));
        TF_seikyu_sub w(dm, lookup);
        open(w);
        clear();
        answers = {MessageBox::Result::No};
        EXPECT_EQ(w.OutputCommands->TAX_RITSU_CHECK(), !c.asks);
        EXPECT_EQ(requests.size(), c.asks ? 1 : 0);
        if (c.asks) {
            // With No as the default button, a hasty Enter does not let the output through.
            EXPECT_EQ(requests[0].defaultButton, MessageBox::Result::No);
        }
    }
}

// Follows one invoice through three runs: a workbook that is written, a PDF whose save dialog is
// cancelled, and a second workbook that is cancelled too. The later runs show which name is
// proposed and which folder the dialog starts in after the first one has saved.
TEST_F(SeikyuOutputCommandsTest, WorkbookNamesFoldersAndTheChosenFormat)
{
    exec("UPDATE T_SEIKYU SET FORMAT_ID = NULL");
    // The invoice has no format now, so the command shows the format list and receives this
    // choice. The choice then has to appear in the header, not just in the job.
    picks.answer = QStringLiteral("0000000002");
    TF_seikyu_sub w(dm, lookup);
    open(w);
    promptAnswer = QDir(outDir).filePath(QStringLiteral("請求.xlsx"));
    ASSERT_TRUE(w.OutputCommands->A_EXCELExecute()) << shown.join(u'|').toStdString();
    EXPECT_EQ(picks.calls, QStringList{QStringLiteral("請求書")});
    EXPECT_EQ(header(w, "FORMAT_ID"), QStringLiteral("0000000002"));
    ASSERT_EQ(prompts.size(), 1);
    // Under the setting "No" the name ends in "No" and S_NO, here 456.
    EXPECT_EQ(prompts[0].fileName, QStringLiteral("請求書（標準） No456.xlsx"));
    EXPECT_EQ(book.calls, QStringList{QStringLiteral("請求書")});
    EXPECT_EQ(opened, QStringList{promptAnswer});
    EXPECT_EQ(requests.last().text, TOutputCommands::WrittenText(QStringLiteral("Excelファイル"), promptAnswer));
    // Both sides are compared as QDir, so a trailing slash or another spelling of the same folder
    // makes no difference.
    EXPECT_EQ(QDir(rememberedFolder("Seikyu_XlsPath")), QDir(outDir));
    xlsx::TXlsx b;
    // Reading the book back proves that the file at the chosen path is the one the writer filled.
    b.ReadBook(promptAnswer);
    EXPECT_EQ(b.Pos(0, 0).GetValue().toString(), QStringLiteral("請求No 456"));

    // the other name setting: the work name; the next dialog starts in the remembered folder
    settings::Current().SAVE_FILE_NAME = QStringLiteral("工事名");
    clear();
    // An empty answer cancels the save dialog. The dialog is still recorded, so its proposed name
    // and folder can be checked without writing anything.
    promptAnswer.clear();
    EXPECT_FALSE(w.OutputCommands->A_EXCEL_TO_PDFExecute());
    ASSERT_EQ(prompts.size(), 1);
    // The project is 外壁"改修", but a quote is not allowed in a Windows file name, so the proposal
    // drops both and reads 外壁改修.
    EXPECT_EQ(prompts[0].fileName, QStringLiteral("請求書（標準） 外壁改修.pdf"));
    EXPECT_TRUE(book.calls.isEmpty());
    // No PDF has been saved yet, so its dialog starts in the documents folder, even though a
    // workbook was just saved elsewhere.
    EXPECT_EQ(QDir(prompts[0].folder),
              QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
    clear();
    EXPECT_FALSE(w.OutputCommands->A_EXCELExecute());
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(QDir(prompts[0].folder), QDir(outDir));
}

TEST_F(SeikyuOutputCommandsTest, TheTemplateCheckedIsTheOneTheBookOpens)
{
    // Invoice formats hold one template; the tax setting does not pick another.
    for (const char *taxPrint : {"消費税出力", "消費税別途"}) {
        SCOPED_TRACE(taxPrint);
        dm.SQLC_DB.execute(QStringLiteral("UPDATE T_SEIKYU SET TAX_PRINT = '%1'").arg(QString::fromUtf8(taxPrint)));
        // The first path exists and the second does not. If the tax setting led the check to the
        // second path, one of the two rounds would report a missing template.
        setTemplate(templateFile(), home.filePath(QStringLiteral("none.xlsx")));
        TF_seikyu_sub w(dm, lookup);
        open(w);
        // The check is called on its own here, outside the command, so the test first puts the
        // format lookup on the invoice's format itself.
        ASSERT_TRUE(lookup.CDS_T_FORMAT->Locate(QStringLiteral("FORMAT_ID"), QStringLiteral("0000000002")));
        clear();
        EXPECT_TRUE(w.OutputCommands->TEMPLATE_EXIST_CHK());
        EXPECT_TRUE(requests.isEmpty());
    }
}

// Breaks the two stages one after the other. First the writer throws, so there is no workbook at
// all; then the writer works but the conversion cannot start, so a finished workbook exists that
// must not be left behind.
TEST_F(SeikyuOutputCommandsTest, AFailingWriterOrConversionLeavesNoFile)
{
    TF_seikyu_sub w(dm, lookup);
    open(w);
    // the writer fails: its reason shown, no book
    book.fail = true;
    promptAnswer = QDir(outDir).filePath(QStringLiteral("請求.xlsx"));
    EXPECT_FALSE(w.OutputCommands->A_EXCELExecute());
    ASSERT_FALSE(requests.isEmpty());
    // The text of the exception reaches the user as it was thrown.
    EXPECT_EQ(requests.last().text, QStringLiteral("テンプレートを開けません。"));
    EXPECT_TRUE(QDir(outDir).isEmpty());
    // the conversion fails: an older PDF at the chosen path stays as it was
    book.fail = false;
    // A program path that does not exist makes the conversion fail the same way on every machine,
    // whether LibreOffice is installed or not.
    TOutputCommands::PdfOptions.program = home.filePath(QStringLiteral("no/soffice"));
    promptAnswer = QDir(outDir).filePath(QStringLiteral("請求.pdf"));
    {
        // The inner block closes the file, and so writes its content out, before the command runs.
        QFile old(promptAnswer);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older");
    }
    clear();
    EXPECT_FALSE(w.OutputCommands->A_EXCEL_TO_PDFExecute());
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_TRUE(requests.last().text.startsWith(TOutputCommands::PdfFailedText)) << requests.last().text.toStdString();
    QFile kept(promptAnswer);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("older"));
    // The content check above shows that the older PDF was not touched. This one shows that it is
    // the only file in the folder, with neither a workbook nor a partial PDF beside it.
    EXPECT_EQ(QDir(outDir).entryList(QDir::Files), QStringList{QStringLiteral("請求.pdf")});
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(SeikyuOutputCommandsTest, PdfOfTheInvoiceShowsItsTotalAndReplacesAnOlderOne)
{
    // Both programs are needed: soffice makes the PDF and pdftotext reads it back. Without either
    // the test is skipped, not failed.
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "LibreOffice or pdftotext is not installed";
    TF_seikyu_sub w(dm, lookup);
    open(w);
    promptAnswer = QDir(outDir).filePath(QStringLiteral("請求.pdf"));
    {
        QFile old(promptAnswer);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("older");
    }
    ASSERT_TRUE(w.OutputCommands->A_EXCEL_TO_PDFExecute()) << shown.join(u'|').toStdString();
    EXPECT_EQ(opened, QStringList{promptAnswer});
    EXPECT_EQ(QDir(rememberedFolder("Seikyu_PDFPath")), QDir(outDir));
    QProcess p;
    // The final "-" sends the text to standard output instead of a file, and the encoding is named
    // so that the Japanese text can be decoded as UTF-8 below.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), promptAnswer, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("請求No 456"))) << text.toStdString();
    // The amount is the header's total with tax, 40,738, so the figure has passed from the invoice
    // through the workbook into the PDF.
    EXPECT_TRUE(text.contains(QStringLiteral("合計 40738"))) << text.toStdString();
}

// The export writes what the document writer makes, byte for byte, in
// either encoding, under the proposed name in the remembered folder.
TEST_F(SeikyuOutputCommandsTest, ExportWritesTheInvoiceTextInBothEncodings)
{
    // Each encoding goes to a file of its own, and the same window serves both rounds.
    TF_seikyu_sub w(dm, lookup);
    open(w);
    for (const char *encoding : {"UTF8", "ANSI"}) {
        SCOPED_TRACE(encoding);
        clear();
        encodingAnswer = QString::fromLatin1(encoding);
        promptAnswer = QDir(outDir).filePath(QStringLiteral("請求%1.txt").arg(QLatin1String(encoding)));
        ASSERT_TRUE(w.A_EXPORT()) << shown.join(u'|').toStdString();
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_EQ(prompts[0].fileName, QStringLiteral("請求No456.txt"));
        EXPECT_EQ(prompts[0].filter, QStringLiteral("テキストファイル (*.txt)"));
        EXPECT_EQ(requests.last().text, QStringLiteral("データのエクスポートが完了しました。"));
        EXPECT_EQ(QDir(rememberedFolder("ExportPath")), QDir(outDir));

        const QString expected = home.filePath(QStringLiteral("expected.txt"));
        doctext::Codes codes(dm);
        // Makes the reference file by calling the document writer directly, with the same
        // encoding. The command may add nothing before, after or in between, since the two files
        // are compared as bytes.
        ASSERT_TRUE(doctext::WriteFile(doctext::Variant::Invoice, doctext::SetsOf(dm, doctext::Variant::Invoice), codes,
                                       expected, *encodingAnswer, nullptr));
        QFile a(promptAnswer), b(expected);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly));
        ASSERT_TRUE(b.open(QIODevice::ReadOnly));
        const QByteArray bytes = a.readAll();
        EXPECT_EQ(bytes, b.readAll());
        // mid(3) cuts off the three bytes of the UTF-8 byte order mark, so that startsWith below
        // meets the first section mark. For the other encoding the text stays empty and only the
        // raw bytes are checked.
        const QString text = *encodingAnswer == u"UTF8" ? QString::fromUtf8(bytes.mid(3)) : QString();
        if (*encodingAnswer == u"UTF8") {
            EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
            // the memo's line break escaped, quotes doubled, the date as yyyy/mm/dd, the line's break dropped
            EXPECT_TRUE(text.contains(QStringLiteral("\"一行目#$000D#$000A二行目\""))) << text.toStdString();
            EXPECT_TRUE(text.contains(QStringLiteral("\"外壁\"\"改修\"\"\"")));
            EXPECT_TRUE(text.contains(QStringLiteral("\"2024/05/01\"")));
            EXPECT_TRUE(text.contains(QStringLiteral("\"改行あり\"")));
            EXPECT_TRUE(text.startsWith(QStringLiteral("【表紙】\r\n")));
        } else {
            EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
            EXPECT_TRUE(bytes.startsWith("\x81\x79\x95\x5C\x8E\x86\x81\x7A"));  // 【表紙】 in CP932
        }
    }
    // the encoding question cancelled: nothing written
    encodingAnswer.reset();
    // With no encoding chosen the file dialog does not appear either, which fixes the order: the
    // encoding is asked first and the path second.
    clear();
    promptAnswer = QDir(outDir).filePath(QStringLiteral("cancelled.txt"));
    EXPECT_FALSE(w.A_EXPORT());
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(promptAnswer));
}

// Turns on the export's flag only. The export must then stop at the lock message, while the
// workbook command on the same locked invoice goes on, because each output obeys its own flag.
TEST_F(SeikyuOutputCommandsTest, ALockedInvoiceIsNotExportedUnderItsFlag)
{
    exec("UPDATE T_LOCK SET USE_FLG = 1, EXPORT_FLG = 1");
    lookup.CDS_T_LOCK->Refresh();
    exec("UPDATE T_SEIKYU SET LOCK_FLG = 'ロック'");
    TF_seikyu_sub w(dm, lookup);
    open(w);
    clear();
    promptAnswer = QDir(outDir).filePath(QStringLiteral("locked.txt"));
    EXPECT_FALSE(w.A_EXPORT());
    EXPECT_EQ(shown, QStringList{QStringLiteral("この請求書はロックされています。")});
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(promptAnswer));
    // the workbook's own flag is off: it goes as far as its save dialog
    clear();
    promptAnswer.clear();
    // False here means a cancelled save dialog, not a refusal: no message was shown and one dialog
    // was recorded.
    EXPECT_FALSE(w.OutputCommands->A_EXCELExecute());
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    EXPECT_EQ(prompts.size(), 1);
}

// The format edit's button and F4 in it show the format list of "請求書" on
// the invoice's format; the choice goes into the header. Locked: refused.
TEST_F(SeikyuOutputCommandsTest, TheFormatEditsButtonAndF4ChooseTheFormat)
{
    {
        TF_seikyu_sub w(dm, lookup);
        open(w);
        auto *edit = w.findChild<ui::ButtonEdit *>(QStringLiteral("DBE_FORMAT_ID"));
        ASSERT_TRUE(edit);
        picks.answer = QStringLiteral("0000000003");
        // F4 has to reach the edit itself, so the edit takes the focus before the key is sent.
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_F4);
        EXPECT_EQ(picks.calls, QStringList{QStringLiteral("請求書")});
        // The list opens on the format the invoice has at that moment. The first time that is
        // 0000000002; the second time, through the button, it is the 0000000003 that F4 has just
        // put into the header.
        EXPECT_EQ(picks.located, QStringList{QStringLiteral("0000000002")});
        EXPECT_EQ(header(w, "FORMAT_ID"), QStringLiteral("0000000003"));
        // the button beside the code
        picks.answer = QStringLiteral("0000000002");
        QToolButton *button = nullptr;
        // The edit may hold tool buttons that are hidden, so the visible one is picked, as a user
        // would click it.
        for (QToolButton *b : edit->findChildren<QToolButton *>())
            if (b->isVisible())
                button = b;
        ASSERT_TRUE(button);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(picks.calls.size(), 2);
        EXPECT_EQ(picks.located.value(1), QStringLiteral("0000000003"));
        EXPECT_EQ(header(w, "FORMAT_ID"), QStringLiteral("0000000002"));
        answers = {MessageBox::Result::No};
    }
    // The lock in use and the mark on the invoice are enough to refuse a change of format; no
    // output flag is set. A new window is opened afterwards so that it reads the mark.
    exec("UPDATE T_LOCK SET USE_FLG = 1");
    lookup.CDS_T_LOCK->Refresh();
    exec("UPDATE T_SEIKYU SET LOCK_FLG = 'ロック'");
    TF_seikyu_sub w(dm, lookup);
    open(w);
    auto *edit = w.findChild<ui::ButtonEdit *>(QStringLiteral("DBE_FORMAT_ID"));
    ASSERT_TRUE(edit);
    picks.calls.clear();
    clear();
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_F4);
    EXPECT_TRUE(picks.calls.isEmpty());
    EXPECT_EQ(shown, QStringList{QStringLiteral("この請求書はロックされています。")});
    EXPECT_EQ(header(w, "FORMAT_ID"), QStringLiteral("0000000002"));
}

// A failed save offers the export, which is this command.
TEST_F(SeikyuOutputCommandsTest, TheFailedSaveOfferWritesTheText)
{
    // Calls the document's export hook directly, instead of forcing a save to fail. The ASSERT
    // makes sure that the window has set the hook, since calling an empty std::function throws.
    TF_seikyu_sub w(dm, lookup);
    open(w);
    encodingAnswer = QStringLiteral("UTF8");
    promptAnswer = QDir(outDir).filePath(QStringLiteral("救出.txt"));
    answers = {MessageBox::Result::Yes};
    ASSERT_TRUE(w.Document().OnExport);
    w.Document().OnExport();
    EXPECT_TRUE(QFileInfo::exists(promptAnswer));
    EXPECT_EQ(prompts.size(), 1);
}

// The commands where a user finds them, enabled while a workbook writer is
// registered, and reached by their keys.
TEST_F(SeikyuOutputCommandsTest, MenusToolBarAndKeysReachTheOutputs)
{
    promptAnswer.clear();  // every save dialog is cancelled
    {
        // The writer is taken out before the window is created, and A_ACTION_CONTROL then sets the
        // enabled states anew.
        TSeikyuOutputCommands::SetBookWriter({});
        TF_seikyu_sub w(dm, lookup);
        open(w);
        w.A_ACTION_CONTROL();
        menuwalk::MenuWalker walker(w);
        ASSERT_TRUE(walker.WalkDropDown(QStringLiteral("書出し(&E)")));
        ASSERT_TRUE(walker.WalkMenuBar());
        // The last value of each entry is the expected enabled state. The two commands that need a
        // workbook are greyed, while the text export stays enabled, because it does not use the
        // workbook writer.
        const QStringList missing = walker.Check({
            {QStringLiteral("Excelファイル"), QStringLiteral("menu:ファイル/書出し"), false},
            {QStringLiteral("PDFファイル"), QStringLiteral("menu:ファイル/書出し"), false},
            {QStringLiteral("Excelファイル"), QStringLiteral("toolbar:書出し(&E)"), false},
            {QStringLiteral("エクスポート"), QStringLiteral("menu:ファイル"), true},
        });
        EXPECT_TRUE(missing.isEmpty()) << missing.join(u'\n').toStdString();
    }
    TSeikyuOutputCommands::SetBookWriter([this](TF_xls_m &job, TSeikyuDocument &d) { book(job, d); });
    TF_seikyu_sub w(dm, lookup);
    open(w);
    w.A_ACTION_CONTROL();
    // the keys: F9, Shift+F9, Ctrl+E
    const struct {
        // The save dialog's title tells the commands apart, so a key that ran the wrong output
        // would fail even though it also opened one dialog.
        const char *key;
        const char *title;
    } keys[] = {{"F9", "Excelファイルの作成"}, {"Shift+F9", "PDFファイルの作成"}, {"Ctrl+E", "ファイルの保存"}};
    for (const auto &k : keys) {
        SCOPED_TRACE(k.key);
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        clear();
        QWidget *f = QApplication::focusWidget();
        // A real key press goes to the widget that has the focus. It is sent there if that widget
        // lies in this window, and otherwise to the window itself.
        QTest::keySequence(f && w.isAncestorOf(f) ? f : &w, QKeySequence(QString::fromLatin1(k.key)));
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_EQ(prompts[0].title, QString::fromUtf8(k.title));
    }
    {
        menuwalk::MenuWalker walker(w);
        ASSERT_TRUE(walker.WalkDropDown(QStringLiteral("書出し(&E)")));
        ASSERT_TRUE(walker.WalkMenuBar());
        const QStringList missing = walker.Check({
            {QStringLiteral("Excelファイル"), QStringLiteral("menu:ファイル/書出し"), true},
            {QStringLiteral("PDFファイル"), QStringLiteral("menu:ファイル/書出し"), true},
            {QStringLiteral("Excelファイル"), QStringLiteral("toolbar:書出し(&E)"), true},
            {QStringLiteral("PDFファイル"), QStringLiteral("toolbar:書出し(&E)"), true},
        });
        EXPECT_TRUE(missing.isEmpty()) << missing.join(u'\n').toStdString();
    }
    // each entry found by the walk runs its own command: its save dialog
    const struct {
        const char *where;
        const char *caption;
        const char *title;
    } entries[] = {
        {"menu:ファイル/書出し", "Excelファイル", "Excelファイルの作成"},
        {"toolbar:書出し(&E)", "PDFファイル", "PDFファイルの作成"},
        {"menu:ファイル", "エクスポート", "ファイルの保存"},
    };
    for (const auto &e : entries) {
        SCOPED_TRACE(e.caption);
        // A new walker for each entry holds only the places walked for it.
        menuwalk::MenuWalker walker(w);
        if (QString::fromUtf8(e.where).startsWith(u"toolbar"))
            ASSERT_TRUE(walker.WalkDropDown(QStringLiteral("書出し(&E)")));
        else
            ASSERT_TRUE(walker.WalkMenuBar());
        QAction *action = nullptr;
        // The same caption stands both in the menu bar and under the tool bar button, so the place
        // decides which one is taken. Greyed entries are passed over, because trigger() does
        // nothing on a disabled action.
        for (const menuwalk::Found &f : walker.Find(QString::fromUtf8(e.caption)))
            if (f.where == QString::fromUtf8(e.where) && f.enabled)
                action = f.action;
        ASSERT_TRUE(action);
        clear();
        encodingAnswer = QStringLiteral("UTF8");
        QApplication::setActiveWindow(&w);
        action->trigger();
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_EQ(prompts[0].title, QString::fromUtf8(e.title));
    }
}

// The program's own writer behind the menu: 書出し > Excelファイル writes
// the invoice into the shipped template, the number and the project on its
// cover and the line on the breakdown.
TEST_F(SeikyuOutputCommandsTest, TheShippedWriterFillsTheInvoiceBookFromTheMenu)
{
    TSeikyuOutputCommands::SetBookWriter(TSeikyuOutputCommands::ShippedBookWriter());
    setTemplate(QStringLiteral(QV_SAMPLE_DIR "/seikyu.xlsx"));
    TF_seikyu_sub w(dm, lookup);
    open(w);
    menuwalk::MenuWalker walker(w);
    ASSERT_TRUE(walker.WalkMenuBar());
    QAction *excel = nullptr;
    for (const menuwalk::Found &f : walker.Find(QStringLiteral("Excelファイル")))
        if (f.where == QStringLiteral("menu:ファイル/書出し") && f.enabled)
            excel = f.action;
    ASSERT_TRUE(excel);
    promptAnswer = QDir(outDir).filePath(QStringLiteral("請求.xlsx"));
    QApplication::setActiveWindow(&w);
    excel->trigger();
    // trigger() returns nothing, so the opened file is the proof that the command went through. If
    // it did not, the messages shown are printed.
    ASSERT_EQ(opened, QStringList{promptAnswer}) << shown.join(u'|').toStdString();
    xlsx::TXlsx b;
    b.ReadBook(promptAnswer);
    QStringList texts;
    // Gathers 40 rows by 12 columns from every sheet, so the test asks only whether the values are
    // in the book and does not depend on the cells the template gives them.
    for (int s = 0; s < b.SheetCount(); ++s) {
        b.SetSheetNo(s);
        for (int r = 0; r < 40; ++r)
            for (int c = 0; c < 12; ++c)
                texts << b.Pos(c, r).GetStr();
    }
    b.CloseBook();
    const QString all = texts.join(u'|');
    EXPECT_TRUE(all.contains(QStringLiteral("456"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("外壁\"改修\""))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("外壁塗装"))) << all.toStdString();
}

// ---------------------------------------------------------------- import

// A small text file as another program or an older version writes it.
QString writeText(const QString &path, const QStringList &lines, const char *codec = "UTF-8")
{
    // Returns the path, or an empty string if the file cannot be opened, which a caller can test
    // with isEmpty(). The destructor closes the file, so it is complete once the function returns.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    // Each line ends in CR LF, the last one too.
    const QString text = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    // toUtf8() adds no byte order mark, unlike the editor's own UTF-8 export, so the import has to
    // recognise such a file without one. Any codec other than "UTF-8" is written as Shift_JIS.
    f.write(qstrcmp(codec, "UTF-8") == 0 ? text.toUtf8() : QStringEncoder("Shift_JIS").encode(text));
    return path;
}

// Puts the whole tree into one line, going from node to node in the tree's order with one ">" for
// each level. A parent 本体 with two children below it gives "本体 >材料 >手間", so a wrong order or depth
// shows as well as a wrong name.
QString treeText(TF_seikyu_sub &w)
{
    TSeikyuTree &t = w.Document().VST();
    QStringList out;
    for (tree::NodeId n = t.First(); n != tree::NoNode; n = t.Next(n))
        out << QString(t.Level(n), u'>') + t.Data(n).R_KOMOKU_NAME;
    return out.join(u' ');
}

// An invoice file of another invoice and an estimate file, each chosen from
// "ファイル": the invoice takes the source's tree and totals, and undo
// starts at the imported state.
TEST_F(SeikyuOutputCommandsTest, ImportFromTheMenuTakesAnInvoiceOrAnEstimateFile)
{
    exec("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME, TAX_HASU, KEI_HASU, TAX_RITSU, TANKA_KUBUN, TAX_PRINT) "
         "VALUES ('0000070002', '789', '別の工事', '切捨て', '切捨て', 10, '税抜', '消費税出力')");
    // The children make up the parent's amount: 2 x 500 = 1,000 and 1 x 2,000 = 2,000, together
    // 3,000, the total expected after the import.
    exec("INSERT INTO T_SEIKYU_SUB (S_SUB_ID, S_ID, S_LINK_ID, P_S_LINK_ID, NODE_LEVEL, CHILD_COUNT, KOMOKU_NAME, "
         "S_SU, S_TANKA, S_KEI) VALUES "
         "('0000070201', '0000070002', '0000072101', '0000000000', 0, 2, '本体', 1, NULL, 3000)");
    exec("INSERT INTO T_SEIKYU_SUB (S_SUB_ID, S_ID, S_LINK_ID, P_S_LINK_ID, NODE_LEVEL, CHILD_COUNT, KOMOKU_NAME, "
         "S_SU, S_TANKA, S_KEI) VALUES "
         "('0000070202', '0000070002', '0000072102', '0000072101', 1, 0, '材料', 2, 500, 1000)");
    exec("INSERT INTO T_SEIKYU_SUB (S_SUB_ID, S_ID, S_LINK_ID, P_S_LINK_ID, NODE_LEVEL, CHILD_COUNT, KOMOKU_NAME, "
         "S_SU, S_TANKA, S_KEI) VALUES "
         "('0000070203', '0000070002', '0000072103', '0000072101', 1, 0, '手間', 1, 2000, 2000)");
    const QString invoiceFile = home.filePath(QStringLiteral("請求No789.txt"));
    {
        // The first file comes from the editor's own text output of the second invoice, so this
        // case covers the way out and back in. The block closes the source window before the
        // import begins.
        TF_seikyu_sub source(dm, lookup);
        TF_seikyu_sub::OpenRequest r;
        r.OPEN_S_ID = QStringLiteral("0000070002");
        source.Apply(r);
        source.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&source));
        ASSERT_TRUE(source.Document().WriteDocumentText(invoiceFile, QStringLiteral("UTF8")));
    }
    // The second file is written by hand, with the column names of an estimate and in Shift_JIS.
    // It carries no invoice total, so the 4,000 expected later has to be summed from its lines, 4
    // x 1,000.
    const QString estimateFile = writeText(
        home.filePath(QStringLiteral("見積.txt")),
        {QStringLiteral("【表紙】"), QStringLiteral(R"("M_ID","M_DATE","M_BIKOU","KOJI_NAME")"),
         QStringLiteral(R"("0000000009","2024/06/01","見積の備考","見積工事")"), QStringLiteral("【内訳】"),
         QStringLiteral(R"("M_ID","M_SUB_ID","M_LINK_ID","P_M_LINK_ID","NODE_LEVEL","CHILD_COUNT","KOMOKU_NAME","M_SU","M_TANKA","M_KEI")"),
         QStringLiteral(R"("9","1","0000000501","0000000000","0","1","見積本体","1","","4000")"),
         QStringLiteral(R"("9","2","0000000502","0000000501","1","0","見積材料","4","1000","4000")")},
        "Shift_JIS");

    // One window takes both files in turn, so the second import also has to replace the first
    // one's tree completely.
    TF_seikyu_sub w(dm, lookup);
    open(w);
    const struct {
        QString file;
        const char *tree;
        const char *kojiName;
        int total;
    } cases[] = {{invoiceFile, "本体 >材料 >手間", "別の工事", 3000},
                 {estimateFile, "見積本体 >見積材料", "見積工事", 4000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.kojiName);
        clear();
        answers = {MessageBox::Result::Yes};
        promptAnswer = c.file;
        ASSERT_TRUE(seikyu_steps::choose(w, QStringLiteral("menu:ファイル"), QStringLiteral("インポート")));
        // The question first; the re-sum may then say that the file's own
        // totals were not those of its lines (the estimate file has none).
        ASSERT_FALSE(requests.isEmpty());
        EXPECT_EQ(requests[0].text, TOutputCommands::ImportQuestionText);
        for (const MessageBox::Request &r : requests)
            EXPECT_NE(r.icon, MessageBox::Icon::Error) << r.text.toStdString();
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_EQ(prompts[0].kind, FilePrompt::Kind::Open);
        EXPECT_EQ(treeText(w), QString::fromUtf8(c.tree));
        EXPECT_EQ(header(w, "KOJI_NAME"), QString::fromUtf8(c.kojiName));
        EXPECT_EQ(w.Document().Header().FieldByName(QStringLiteral("S_SUM_UCHIWAKE")).AsMoney(), Money::fromInt(c.total));
        // The content changes but the identity does not: the invoice keeps its own S_ID, so saving
        // does not turn it into the source invoice.
        EXPECT_EQ(header(w, "S_ID"), QStringLiteral("0000070001"));
        EXPECT_EQ(w.Document().SL_SV_LIST().size(), 1) << "undo starts at the imported state";
        // The import counts as an unsaved change until the user saves it.
        EXPECT_TRUE(w.Document().DATA_CHANGE_CHECK());
    }
    // The estimate's names under the invoice's.
    EXPECT_EQ(w.Document().Header().FieldByName(QStringLiteral("S_DATE")).AsTimestamp().toDateTime().date(),
              QDate(2024, 6, 1));
    EXPECT_EQ(header(w, "S_BIKOU"), QStringLiteral("見積の備考"));
    // A cloned cursor has a position of its own, so the lookup does not move the document's
    // current line.
    ds::ClientDataSet all;
    all.CloneCursor(w.Document().Lines(), true);
    EXPECT_EQ(all.Lookup(QStringLiteral("KOMOKU_NAME"), QStringLiteral("見積材料"), QStringLiteral("S_TANKA")).toDouble(),
              1000.0);
    EXPECT_EQ(QDir(rememberedFolder("ImportPath")), QDir(home.path()));
}

// A file the invoice cannot take changes nothing and says why.
TEST_F(SeikyuOutputCommandsTest, ABadImportFileLeavesTheInvoiceAsItWas)
{
    // The column names of the breakdown, shared by two of the cases below.
    const QString names = QStringLiteral(R"("M_LINK_ID","P_M_LINK_ID","NODE_LEVEL","KOMOKU_NAME","M_SU")");
    const struct {
        const char *name;
        // Left empty for the file that does not exist. The files that hold a project name call it
        // 変わる, so any part of a refused file that got through would show in the header.
        QStringList lines;
        // The whole message, compared exactly. The 7 in the bad quantity's text is the line in the
        // file, counted from 1: three lines for the cover, the section mark, the column names, the
        // good line and then the bad one. In the range case each line holds 900,000,000,000,000,
        // and only the sum of 1,800,000,000,000,000 is refused.
        QString text;
    } cases[] = {
        {"an order file",
         {QStringLiteral("【注文書・表紙】"), QStringLiteral(R"("T_NO")"), QStringLiteral(R"("1")")},
         doctext::NotReadableText},
        {"a quantity that is no number",
         {QStringLiteral("【表紙】"), QStringLiteral(R"("KOJI_NAME")"), QStringLiteral(R"("変わる")"),
          QStringLiteral("【内訳】"), names, QStringLiteral(R"("0000000001","","0","良い行","1")"),
          QStringLiteral(R"("0000000002","","0","悪い行","abc")")},
         doctext::BadValueText(7, QStringLiteral("見積数量"))},
        {"lines without a section mark",
         {QStringLiteral("【表紙】"), QStringLiteral(R"("KOJI_NAME")"), QStringLiteral(R"("変わる")"), names,
          QStringLiteral(R"("0000000001","","0","行","1")")},
         doctext::NotReadableText},
        // Each line fits, their sum does not: the rebuild after the reading
        // refuses it, and the invoice goes back as it stood.
        {"lines summing beyond the range",
         {QStringLiteral("【表紙】"), QStringLiteral(R"("KOJI_NAME")"), QStringLiteral(R"("変わる")"),
          QStringLiteral("【内訳】"), QStringLiteral(R"("M_LINK_ID","P_M_LINK_ID","NODE_LEVEL","KOMOKU_NAME","M_SU","M_TANKA","M_KEI")"),
          QStringLiteral(R"("0000000001","","0","一","1","900000000000000","900000000000000")"),
          QStringLiteral(R"("0000000002","","0","二","1","900000000000000","900000000000000")")},
         doctext::NotReadableText + QStringLiteral("\r\n\r\n金額が扱える範囲を超えています。")},
        {"no such file", {}, doctext::ReadBusyText(home.filePath(QStringLiteral("ない.txt")))},
    };
    {
    TF_seikyu_sub w(dm, lookup);
    open(w);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A case without lines gets a name that is never written to the folder.
        const QString file = home.filePath(c.lines.isEmpty() ? QStringLiteral("ない.txt") : QStringLiteral("bad.txt"));
        if (!c.lines.isEmpty())
            ASSERT_FALSE(writeText(file, c.lines).isEmpty());
        clear();
        answers = {MessageBox::Result::Yes};
        promptAnswer = file;
        ASSERT_TRUE(seikyu_steps::choose(w, QStringLiteral("menu:ファイル"), QStringLiteral("インポート")));
        // Exactly two messages: the question, answered Yes, and then the reason. The refusal
        // therefore comes after the user has agreed, when the file is read.
        ASSERT_EQ(requests.size(), 2);
        EXPECT_EQ(requests[1].text, c.text);
        EXPECT_EQ(requests[1].icon, MessageBox::Icon::Error);
        EXPECT_EQ(treeText(w), QStringLiteral("外壁塗装"));
        EXPECT_EQ(header(w, "KOJI_NAME"), QStringLiteral("外壁\"改修\""));
        // After a refusal the invoice must not count as changed either, or the user would be asked
        // to save something that never happened.
        EXPECT_FALSE(w.Document().DATA_CHANGE_CHECK());
    }
    }
    // A locked invoice is not replaced: the lock message, no question.
    exec("UPDATE T_LOCK SET USE_FLG = 1");
    lookup.CDS_T_LOCK->Refresh();
    exec("UPDATE T_SEIKYU SET LOCK_FLG = 'ロック'");
    TF_seikyu_sub locked(dm, lookup);
    open(locked);
    clear();
    // choose() may return false when the entry is not offered, and then there is no message to
    // look at. Either way is accepted, as long as no file dialog appears and the tree stays the
    // same.
    if (seikyu_steps::choose(locked, QStringLiteral("menu:ファイル"), QStringLiteral("インポート"))) {
        ASSERT_FALSE(requests.isEmpty());
        EXPECT_EQ(requests[0].text, QStringLiteral("この請求書はロックされています。"));
    }
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(treeText(locked), QStringLiteral("外壁塗装"));
}

}  // namespace
