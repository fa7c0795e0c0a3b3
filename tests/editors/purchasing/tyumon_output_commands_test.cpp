// The order editor's outputs and text file on the offscreen platform: the
// two documents under the tool bar's drop-downs and the "ファイル" submenus,
// the checks in their order (each refusal before any file or job), when the
// amounts are recomputed, the names, formats and folders of the files, and
// the text file written from one order and read into an order of another
// estimate, which keeps its own estimate, number and sequence.

#include "editors/purchasing/f_tyumon_sub.h"
#include "editors/purchasing/tyumon_output_commands.h"

#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/pick_lists.h"
#include "editors/document/document_text.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"
#include "platform/db/fbdb.h"
#include "platform/os/registry.h"
#include "platform/report/report.h"
#include "platform/ui/file_prompt.h"
#include "platform/xlsx/xlsx.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include "tests/editors/window/output_fixture.h"
#include "tests/support/menu_walker.h"

using tyumon::TTyumonOutputCommands;
using window::TOutputCommands;

namespace {

// Root of the paths given to choose() and the walker for the menu bar. A submenu is appended with
// a slash, so kFile + "/印刷" addresses the entries below that submenu; paths into the tool bar
// begin with "toolbar:" instead.
const QString kFile = QStringLiteral("menu:ファイル(&F)");

// A preview without a window: ShowPdf reports success and ShowModal returns at once, so no test
// waits for someone to close it. Title and page count are dropped, since no test here reads them.
class NoPreview : public TPrintPreview {
public:
    void SetTITLE1(const QString &) override {}
    QString TITLE1() const override { return {}; }
    void SetPAGE1(int) override {}
    int PAGE1() const override { return 0; }
    bool ShowPdf(const QString &) override { return true; }
    void ShowModal() override {}
};

class TyumonOutputCommandsTest : public OutputCommandsFixture {
protected:
    // The base fixture comes first because exec, dm and lookup are used straight after it. The
    // rows go in before Master_Open, so the lookup finds them when it opens, and setTemplates
    // comes after it because it refreshes a lookup dataset.
    void SetUp() override
    {
        OutputCommandsFixture::SetUp();
        // Each estimate's T_KEI equals the total of its one order: 1000 = 2 × 500 for A, 2100 = 3
        // × 700 for B. The import test relies on both starting out consistent.
        exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, T_KEI) VALUES ('0000090001', 'A-12', '見積A', 1000)");
        exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, T_KEI) VALUES ('0000090002', 'B-34', '見積B', 2100)");
        // Only estimate B has a line. Its M_LINK_ID, 0000092001, is the one order B's line carries
        // below, which gives the import a link that means nothing in estimate A.
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, KOMOKU_NAME) VALUES "
             "('0000091001', '0000090002', '0000092001', '配管')");
        exec("INSERT INTO T_TYUMON (T_ID, M_ID, M_ID_NO, T_NO, KOJI_NAME, TAX_RITSU, TAX_HASU, KEI_HASU, TANKA_KUBUN, "
             "H_FORMAT_ID, U_FORMAT_ID, HAKKO_DATE, T_KEI, UPDATE_DATE) VALUES ('0000060001', '0000090001', 1, "
             "'A-12-001', '注文A', 10, '切捨て', '切捨て', '税抜', '0000000003', '0000000004', '2024-05-01', 1000, "
             "'2024-05-01 10:00:00')");
        exec("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, M_ID, KOMOKU_NAME, SU, T_TANKA, T_KEI) VALUES "
             "('0000061001', '0000060001', '0000090001', '足場', 2, 500, 1000)");
        exec("INSERT INTO T_TYUMON (T_ID, M_ID, M_ID_NO, T_NO, KOJI_NAME, TAX_RITSU, TAX_HASU, KEI_HASU, TANKA_KUBUN, "
             "H_FORMAT_ID, U_FORMAT_ID, HAKKO_DATE, T_KEI, UPDATE_DATE) VALUES ('0000060002', '0000090002', 1, "
             "'B-34-001', '注文B', 10, '切捨て', '切捨て', '税抜', '0000000003', '0000000004', '2024-06-01', 2100, "
             "'2024-06-01 10:00:00')");
        exec("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, M_ID, KOMOKU_NAME, SU, T_TANKA, T_KEI, M_LINK_ID) VALUES "
             "('0000062001', '0000060002', '0000090002', '配管', 3, 700, 2100, '0000092001')");
        // The same rate as both orders, so the question about a rate that differs from the
        // company's stays away until a test sets an order to 8.
        exec("UPDATE T_KAISYA SET TAX_RITSU = 10");
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // lookup that did not open.
        ASSERT_TRUE(lookup.Master_Open());
        setTemplates(templateFile("tyumon.xlsx"), templateFile("tyumon_uke.xlsx"));
        settings::Current().RECALC_FLG = QStringLiteral("False");
        settings::Current().PRINT_BEFORE_SAVE_FLG = QStringLiteral("False");
        // Answers the encoding question without a dialog. UTF8 also matches the import file that
        // the bad-file test writes by hand.
        TOutputCommands::AskEncoding = [](QWidget *) { return std::optional<QString>(QStringLiteral("UTF8")); };
        tyumon::SetOrderOutputs(standIns());
        TTyumonOutputCommands::MakePreview = [](QWidget *) { return std::make_unique<NoPreview>(); };
    }
    void TearDown() override
    {
        tyumon::SetOrderOutputs({});
        TTyumonOutputCommands::MakePreview = nullptr;
        OutputCommandsFixture::TearDown();
    }
    // Stand-ins for the order's print and workbook: each notes the job's
    // CALL and the format row it was given. The print stops there (a print
    // without a report shows no preview); the book writes one sheet.
    tyumon::OrderOutputs standIns()
    {
        tyumon::OrderOutputs o;
        o.print = [this](TF_ap_m &job, TTyumonDocument &, bool) {
            jobs << QStringLiteral("print ") + job.CALL + u' ' + formatId();
            // The command turns this error into a message: the format test finds the text in shown
            // exactly once. The job is noted before the throw, so a print that got this far still
            // leaves its entry in jobs.
            throw report::ReportError(QStringLiteral("試験の印刷"));
        };
        o.book = [this](TF_xls_m &job, TTyumonDocument &d, bool) {
            jobs << QStringLiteral("book ") + job.CALL + u' ' + formatId();
            job.Xls1.NewBook(job.OUT_FILE);
            // The order number in the first cell lets a test read the file back and see that it
            // was made from the open order.
            job.Xls1.Pos(0, 0).PutStr(d.Header().FieldByName(QStringLiteral("T_NO")).AsString());
            job.Xls1.CloseBook();
        };
        return o;
    }
    QString formatId() const { return lookup.CDS_T_FORMAT->FieldByName(QStringLiteral("FORMAT_ID")).AsString(); }
    // The two ids are the ones the fixture's orders hold in H_FORMAT_ID and U_FORMAT_ID, so
    // changing a path here changes the template those orders use.
    void setTemplates(const QString &order, const QString &acknowledgement)
    {
        for (const auto &[id, path] : {std::pair{"0000000003", order}, std::pair{"0000000004", acknowledgement}}) {
            fb::Statement q(dm.SQLC_DB, QStringLiteral("UPDATE T_FORMAT SET XLS_PATH1 = :P WHERE FORMAT_ID = :ID"));
            q.set(QStringLiteral("P"), path);
            q.set(QStringLiteral("ID"), QString::fromLatin1(id));
            q.execute();
        }
        // The updates go straight to the database, past the dataset, so it has to be refreshed to
        // see the new paths. That also means the lookup must already be open.
        lookup.CDS_T_FORMAT->Refresh();
    }
    // Returns only once the window is exposed and active, so menu clicks that follow go to a
    // window that can take them.
    void open(TF_tyumon_sub &w, const char *id = "0000060001")
    {
        TF_tyumon_sub::OpenRequest r;
        r.OPEN_T_ID = QString::fromLatin1(id);
        w.Apply(r);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // The result tells whether the entry was reached, not whether its command succeeded: the
    // refusal tests expect true here and look for the outcome in shown, prompts and jobs.
    static bool choose(TF_tyumon_sub &w, const QString &where, const QString &caption)
    {
        return menuwalk::Choose(w, where, caption);
    }
    // Reads the document in the open editor, unsaved changes included; scalar() is the counterpart
    // for what has reached the database.
    QString header(TF_tyumon_sub &w, const char *field)
    {
        return w.Document().Header().FieldByName(QString::fromLatin1(field)).AsString();
    }
    QStringList lineNames(TF_tyumon_sub &w)
    {
        QStringList out;
        ds::ClientDataSet clone;
        // Walking a clone leaves the document's own line cursor where it is; the import test reads
        // Lines() at its current row after calling this.
        clone.CloneCursor(w.Document().Lines(), false);
        for (clone.First(); !clone.Eof(); clone.Next())
            out << clone.FieldByName(QStringLiteral("KOMOKU_NAME")).AsString();
        return out;
    }
    QString scalar(const QString &sql)
    {
        fb::Statement q(dm.SQLC_DB, sql);
        q.open();
        return q.fetch() ? q.asString(0) : QString();
    }
    // Folders are looked up under this editor's own key, with a separate name for each kind of
    // file: XlsPath, ExportPath and ImportPath.
    static QString remembered(const char *name) { return rememberedFolder(QStringLiteral("\\F_tyumon_sub"), name); }
    // Called after the window is open, so that the records cover only the command that follows.
    // The prepared replies, answers and promptAnswer, are left alone: a test that wants another
    // reply has to set it itself.
    void clear()
    {
        shown.clear();
        requests.clear();
        prompts.clear();
        opened.clear();
        jobs.clear();
        picks.calls.clear();
    }

    QStringList jobs;
};

// The two documents under each output button and in "ファイル"; with no
// writers the outputs are there but not offered, the file commands are.
TEST_F(TyumonOutputCommandsTest, EveryOutputWhereAUserLooksForIt)
{
    using E = menuwalk::Expect;
    // off still expects the entry to be present, only disabled; an output without a writer does
    // not vanish from the menu.
    const std::optional<bool> on = true, off = false;
    for (const bool writers : {true, false}) {
        SCOPED_TRACE(writers ? "with writers" : "without writers");
        // Set before the editor is built, so the window is in this state from its first display.
        tyumon::SetOrderOutputs(writers ? standIns() : tyumon::OrderOutputs{});
        TF_tyumon_sub w(dm, lookup);
        open(w);
        menuwalk::MenuWalker walker(w);
        ASSERT_TRUE(walker.WalkToolBar());
        // A disabled button drops nothing down: only the offered ones are opened.
        if (writers) {
            for (const char *button : {"印刷 ［F11］", "Excel ［F9］", "PDF(&P)"})
                EXPECT_TRUE(walker.WalkDropDown(QString::fromUtf8(button))) << button;
        }
        ASSERT_TRUE(walker.WalkMenuBar());
        const std::optional<bool> out = writers ? on : off;
        // The same two captions occur in three submenus, so each expectation pairs a caption with
        // its place. This list holds 11 places, whether or not there are writers.
        std::vector<E> places = {
            {"インポート", kFile, on},           {"エクスポート", kFile, on},
            {"注文書", kFile + "/印刷", out},      {"注文請書", kFile + "/印刷", out},
            {"注文書", kFile + "/Excelファイル", out}, {"注文請書", kFile + "/Excelファイル", out},
            {"注文書", kFile + "/PDFファイル", out}, {"注文請書", kFile + "/PDFファイル", out},
            {"印刷 ［F11］", "toolbar", out},       {"Excel ［F9］", "toolbar", out},
            {"PDF(&P)", "toolbar", out},
        };
        // Adds 3 × 2 = 6 entries, 17 in all. Without writers the drop-downs were not opened, so
        // nothing can be expected in them.
        if (writers)
            for (const char *button : {"印刷 ［F11］", "Excel ［F9］", "PDF(&P)"})
                for (const char *item : {"注文書", "注文請書"})
                    places.push_back({QString::fromUtf8(item), QStringLiteral("toolbar:") + QString::fromUtf8(button), on});
        const QStringList problems = walker.Check(places);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
        // Opening the submenus ran nothing else: no file, no job.
        EXPECT_TRUE(jobs.isEmpty());
        EXPECT_TRUE(prompts.isEmpty());
        w.close();
    }
}

// Each refusal comes before the file dialog and the job, for the three
// outputs of the acknowledgement.
TEST_F(TyumonOutputCommandsTest, EachCheckStopsBeforeAnyFileOrJob)
{
    // A path where no file is ever created, for the case that needs a template that cannot be
    // found.
    const QString missing = home.filePath(QStringLiteral("none.xlsx"));
    const struct {
        const char *name;
        std::function<void()> arrange;
        QList<MessageBox::Result> answers;
        QStringList texts;  // what the user is told or asked, in order
    } cases[] = {
        {"locked, each output forbidden",
         [this] {
             // All three output flags are set because each case runs through print, workbook and
             // PDF. The lock has two halves, the rules in T_LOCK and the mark on the order; the
             // rules are read through a lookup dataset, hence the refresh.
             exec("UPDATE T_LOCK SET USE_FLG = 1, PRINT_FLG = 1, EXCEL_FLG = 1, PDF_FLG = 1");
             lookup.CDS_T_LOCK->Refresh();
             exec("UPDATE T_TYUMON SET LOCK_FLG = 'ロック'");
         },
         {},
         {QStringLiteral("この注文書はロックされています。")}},
        {"prices with tax: No",
         [this] {
             exec("UPDATE T_TYUMON SET TANKA_KUBUN = '税込'");
             // The reset before each case turns this check off, so it is turned on together with
             // the prices it looks for.
             settings::Current().TANKA_KUBUN_CHECK_FLG = QStringLiteral("True");
         },
         {MessageBox::Result::No},
         {TOutputCommands::TankaKubunQuestionText}},
        {"8 % ordered on 2019/10/01: No",
         [this] {
             // 8 also differs from the company's 10, yet only one question is expected: the No to
             // this one ends the command before the company's rate is asked about.
             exec("UPDATE T_TYUMON SET TAX_RITSU = 8, HAKKO_DATE = '2019-10-01'");
             settings::Current().HOUTEI_TAX_RITSU_CHECK_FLG = QStringLiteral("True");
         },
         {MessageBox::Result::No},
         {QStringLiteral("消費税率が10%ではありません。\r\n\r\n消費税率：8 %\r\n\r\nこのまま実行しますか？")}},
        {"a rate not the company's: No",
         [this] { exec("UPDATE T_TYUMON SET TAX_RITSU = 8"); },
         {MessageBox::Result::No},
         {QStringLiteral("消費税率が初期設定と異なります。\r\n\r\n消費税率：8 %\r\n\r\nこのまま実行しますか？")}},
        {"no format, the list cancelled", [this] { exec("UPDATE T_TYUMON SET U_FORMAT_ID = NULL"); }, {}, {}},
        {"the template still missing after the format was saved",
         [this, missing] {
             setTemplates(templateFile("tyumon.xlsx"), missing);
             // Stands for a user who saved the format without mending its path. The template is
             // then looked for again, which is why the same text is expected twice.
             TOutputCommands::EditFormat = [](QWidget *, const QString &) { return true; };
         },
         {},
         {QStringLiteral("テンプレートファイルが見つかりません。\r\n\r\n") + missing,
          QStringLiteral("テンプレートファイルが見つかりません。\r\n\r\n") + missing}},
    };
    for (const auto &c : cases) {
        // the order, the settings and the formats as the fixture left them
        exec("UPDATE T_LOCK SET USE_FLG = 0, PRINT_FLG = 0, EXCEL_FLG = 0, PDF_FLG = 0");
        lookup.CDS_T_LOCK->Refresh();
        // Undoes the order changes of every case above, so the cases do not depend on their order
        // in the table. A new case that alters another column needs that column restored here too.
        exec("UPDATE T_TYUMON SET LOCK_FLG = NULL, TANKA_KUBUN = '税抜', TAX_RITSU = 10, HAKKO_DATE = '2024-05-01', "
             "U_FORMAT_ID = '0000000004'");
        settings::Current().TANKA_KUBUN_CHECK_FLG = QStringLiteral("False");
        settings::Current().HOUTEI_TAX_RITSU_CHECK_FLG = QStringLiteral("False");
        setTemplates(templateFile("tyumon.xlsx"), templateFile("tyumon_uke.xlsx"));
        TOutputCommands::EditFormat = nullptr;
        // Runs after the reset and before the editor is opened, so the window loads an order that
        // differs from the fixture's only in what this case arranged.
        c.arrange();
        for (const char *menu : {"/印刷", "/Excelファイル", "/PDFファイル"}) {
            SCOPED_TRACE(std::string(c.name) + " " + menu);
            TF_tyumon_sub w(dm, lookup);
            open(w);
            clear();
            answers = c.answers;
            // A usable path is ready although no prompt is expected: a command that slipped past
            // its check would write into outDir and be caught by the last expectation.
            promptAnswer = QDir(outDir).filePath(QStringLiteral("x.pdf"));
            ASSERT_TRUE(choose(w, kFile + QString::fromUtf8(menu), QStringLiteral("注文請書")));
            EXPECT_TRUE(prompts.isEmpty());
            EXPECT_TRUE(jobs.isEmpty());
            EXPECT_EQ(shown, c.texts);
            if (c.texts.isEmpty()) {
                // This refusal shows no message, so the call to the pick list is the evidence that
                // the check ran. No answer was prepared for the list, which counts as cancelling
                // it.
                EXPECT_EQ(picks.calls, QStringList{QStringLiteral("注文請書")});
            }
            EXPECT_TRUE(QDir(outDir).isEmpty());
            w.close();
        }
    }
}

// The print recomputes the line amounts before its checks; the workbook
// and the PDF only after them, so a No leaves their amounts as they were.
TEST_F(TyumonOutputCommandsTest, ThePrintRecomputesBeforeItsChecksTheFilesAfter)
{
    const struct {
        const char *menu;
        const char *recomputed;
    } cases[] = {{"/印刷", "1000"}, {"/Excelファイル", "999"}, {"/PDFファイル", "999"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.menu);
        // A deliberately wrong amount: the line is 2 × 500, so 1000 afterwards means the lines
        // were recomputed and 999 means they were not touched.
        exec("UPDATE T_TYUMON_SUB SET T_KEI = 999 WHERE T_SUB_ID = '0000061001'");
        // 8 against the company's 10 raises the rate question, whose No stops each command right
        // at its checks, between the two possible moments of recomputing.
        exec("UPDATE T_TYUMON SET TAX_RITSU = 8");
        TF_tyumon_sub w(dm, lookup);
        open(w);
        clear();
        answers = {MessageBox::Result::No};
        ASSERT_TRUE(choose(w, kFile + QString::fromUtf8(c.menu), QStringLiteral("注文書")));
        // Exactly the rate question. Without it the No would not have been given, and the amount
        // below would prove nothing about the order of the steps.
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(jobs.isEmpty());
        EXPECT_EQ(w.Document().Lines().FieldByName(QStringLiteral("T_KEI")).AsString(), QString::fromLatin1(c.recomputed));
    }
}

// A document without a format asks for one of its kind and keeps it; the
// file is named by the format and the order number, its folder remembered;
// both documents hand the jobs the order's CALL with their own format.
TEST_F(TyumonOutputCommandsTest, FormatsNamesAndFoldersOfTheFiles)
{
    // Only the acknowledgement loses its format; the order form keeps 0000000003, which the later
    // parts of this test use.
    exec("UPDATE T_TYUMON SET U_FORMAT_ID = NULL WHERE T_ID = '0000060001'");
    picks.answer = QStringLiteral("0000000004");
    TF_tyumon_sub w(dm, lookup);
    open(w);
    clear();
    promptAnswer = QDir(outDir).filePath(QStringLiteral("請書.xlsx"));
    ASSERT_TRUE(choose(w, QStringLiteral("toolbar:Excel ［F9］"), QStringLiteral("注文請書")));
    EXPECT_EQ(picks.calls, QStringList{QStringLiteral("注文請書")});
    // The picked format is stored in the order itself, so the acknowledgement printed at the end
    // uses it without asking again.
    EXPECT_EQ(header(w, "U_FORMAT_ID"), QStringLiteral("0000000004"));
    ASSERT_EQ(prompts.size(), 1) << shown.join(u'|').toStdString();
    EXPECT_EQ(prompts[0].fileName, QStringLiteral("注文請書（標準） NoA-12-001.xlsx"));
    // No workbook folder has been remembered yet, so the dialog starts in the user's documents.
    // Comparing as QDir rather than as text ignores differences such as a trailing slash.
    EXPECT_EQ(QDir(prompts[0].folder), QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
    EXPECT_EQ(jobs, QStringList{QStringLiteral("book 注文書 0000000004")});
    EXPECT_EQ(opened, QStringList{promptAnswer});
    EXPECT_EQ(QDir(remembered("XlsPath")), QDir(outDir));
    xlsx::TXlsx b;
    b.ReadBook(promptAnswer);
    EXPECT_EQ(b.Pos(0, 0).GetStr(), QStringLiteral("A-12-001"));
    b.CloseBook();

    // The order form's workbook starts in the remembered folder; its PDF
    // in its own, and a cancelled dialog makes nothing.
    clear();
    // An empty answer is a cancelled dialog. The request is still recorded, so its name and folder
    // can be checked although no job follows.
    promptAnswer.clear();
    ASSERT_TRUE(choose(w, kFile + QStringLiteral("/Excelファイル"), QStringLiteral("注文書")));
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].fileName, QStringLiteral("注文書（標準） NoA-12-001.xlsx"));
    // The folder was remembered from the acknowledgement's workbook and is offered for the order
    // form's: the two documents share it.
    EXPECT_EQ(QDir(prompts[0].folder), QDir(outDir));
    clear();
    ASSERT_TRUE(choose(w, QStringLiteral("toolbar:PDF(&P)"), QStringLiteral("注文書")));
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].fileName, QStringLiteral("注文書（標準） NoA-12-001.pdf"));
    EXPECT_TRUE(jobs.isEmpty());

    // The print of either document is the order's print with its format.
    for (const auto &[caption, id] : {std::pair{"注文書", "0000000003"}, std::pair{"注文請書", "0000000004"}}) {
        clear();
        ASSERT_TRUE(choose(w, QStringLiteral("toolbar:印刷 ［F11］"), QString::fromUtf8(caption)));
        EXPECT_EQ(jobs, QStringList{QStringLiteral("print 注文書 ") + QString::fromLatin1(id)});
        EXPECT_EQ(shown, QStringList{QStringLiteral("試験の印刷")}) << "the job's failure shown once";
    }
}

// An order of another estimate exported and imported: the open order keeps
// its estimate, number and sequence, drops the foreign estimate's line
// links, and after the save both estimates' ordered totals are right.
TEST_F(TyumonOutputCommandsTest, ImportKeepsTheOrdersIdentityAndBothEstimatesTotals)
{
    // The export of order B writes this file and the import into order A reads it, so the test
    // covers both directions of the format.
    const QString file = QDir(outDir).filePath(QStringLiteral("注文B.txt"));
    {
        TF_tyumon_sub b(dm, lookup);
        open(b, "0000060002");
        clear();
        promptAnswer = file;
        ASSERT_TRUE(choose(b, kFile, QStringLiteral("エクスポート")));
        ASSERT_EQ(prompts.size(), 1);
        EXPECT_EQ(prompts[0].fileName, QStringLiteral("注文NoB-34-001.txt"));
        EXPECT_EQ(shown, QStringList{TOutputCommands::ExportDoneText});
        EXPECT_EQ(QDir(remembered("ExportPath")), QDir(outDir));
        // Order B's editor is closed and gone before order A's opens, so the import can only draw
        // on the file.
        b.close();
    }
    TF_tyumon_sub w(dm, lookup);
    open(w);
    clear();
    answers = {MessageBox::Result::Yes};
    promptAnswer = file;
    ASSERT_TRUE(choose(w, kFile, QStringLiteral("インポート")));
    // Fatal, because the next line takes the first request and must not index an empty list.
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests[0].text, TOutputCommands::ImportQuestionText);
    // The import replaces the lines rather than adding to them: order A's own 足場 is gone.
    EXPECT_EQ(lineNames(w), QStringList{QStringLiteral("配管")});
    EXPECT_EQ(header(w, "KOJI_NAME"), QStringLiteral("注文B"));
    // From here on the header must still be order A's, although the file came from B-34-001; only
    // descriptive fields such as KOJI_NAME are taken over.
    EXPECT_EQ(header(w, "T_ID"), QStringLiteral("0000060001"));
    EXPECT_EQ(header(w, "M_ID"), QStringLiteral("0000090001"));
    EXPECT_EQ(header(w, "M_ID_NO"), QStringLiteral("1"));
    EXPECT_EQ(header(w, "T_NO"), QStringLiteral("A-12-001"));
    EXPECT_EQ(header(w, "M_NO"), QStringLiteral("A-12"));
    // The line arrived with link 0000092001, a line of estimate B. Kept, it would tie an order of
    // estimate A to a line that is not in A.
    EXPECT_TRUE(w.Document().Lines().FieldByName(QStringLiteral("M_LINK_ID")).AsString().isEmpty());
    EXPECT_EQ(w.Document().Lines().FieldByName(QStringLiteral("M_ID")).AsString(), QStringLiteral("0000090001"));
    EXPECT_EQ(w.Document().SL_SV_LIST().size(), 1) << "undo starts at the imported state";
    EXPECT_EQ(QDir(remembered("ImportPath")), QDir(outDir));

    clear();
    ASSERT_TRUE(choose(w, kFile, QStringLiteral("保存"))) << shown.join(u'|').toStdString();
    // Estimate B still has just its own order; the import did not move order A over to it.
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM T_TYUMON WHERE M_ID = '0000090002'")), QStringLiteral("1"));
    // Estimate A goes from 1000 to 2100, since its order now holds 3 × 700 in place of 2 × 500.
    // Estimate B keeps 2100 from its own unchanged order.
    EXPECT_EQ(scalar(QStringLiteral("SELECT T_KEI FROM T_MITSUMORI WHERE M_ID = '0000090001'")).toDouble(), 2100.0);
    EXPECT_EQ(scalar(QStringLiteral("SELECT T_KEI FROM T_MITSUMORI WHERE M_ID = '0000090002'")).toDouble(), 2100.0);
    // Checks the line as saved: it belongs to the estimate of the order that received it, not to
    // the one it was exported from.
    EXPECT_EQ(scalar(QStringLiteral("SELECT M_ID FROM T_TYUMON_SUB WHERE T_ID = '0000060001'")),
              QStringLiteral("0000090001"));
}

// A file the order cannot take changes nothing and says why.
TEST_F(TyumonOutputCommandsTest, ABadImportFileLeavesTheOrderAsItWas)
{
    // Writes the lines with CRLF endings in UTF-8 and returns the path. Every call uses the same
    // bad.txt and overwrites the one before, so a file has to be imported before the next is
    // written.
    auto write = [this](const QStringList &lines) {
        const QString path = home.filePath(QStringLiteral("bad.txt"));
        QFile f(path);
        // EXPECT rather than ASSERT, because the lambda returns a path and a fatal assertion may
        // only be used where nothing is returned.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write((lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8());
        return path;
    };
    const QString gone = home.filePath(QStringLiteral("ない.txt"));
    const struct {
        const char *name;
        QString file;
        QString text;
    } cases[] = {
        {"an estimate file",
         write({QStringLiteral("【表紙】"), QStringLiteral(R"("KOJI_NAME")"), QStringLiteral(R"("見積")")}),
         doctext::NotOrderText},
        {"a quantity that is no number", QString(), doctext::BadValueText(7, QStringLiteral("数量"))},
        {"no such file", gone, doctext::ReadBusyText(gone)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A case without a path gets its file here, not in the table, where it would have
        // overwritten the estimate file. "abc" stands on the seventh line, the number the message
        // must give. The header and the row before it are valid, so the test also shows that
        // nothing is applied from the good part of a bad file.
        const QString file =
            !c.file.isEmpty() ? c.file
                              : write({QStringLiteral("【注文書・表紙】"), QStringLiteral(R"("KOJI_NAME")"),
                                       QStringLiteral(R"("変わる")"), QStringLiteral("【内訳】"),
                                       QStringLiteral(R"("KOMOKU_NAME","SU")"), QStringLiteral(R"("良い行","1")"),
                                       QStringLiteral(R"("悪い行","abc")")});
        TF_tyumon_sub w(dm, lookup);
        open(w);
        clear();
        answers = {MessageBox::Result::Yes};
        promptAnswer = file;
        ASSERT_TRUE(choose(w, kFile, QStringLiteral("インポート")));
        // The import question comes first and the reason second; the count is fatal because
        // shown[1] is read next.
        ASSERT_EQ(shown.size(), 2);
        EXPECT_EQ(shown[1], c.text);
        EXPECT_EQ(lineNames(w), QStringList{QStringLiteral("足場")});
        EXPECT_EQ(header(w, "KOJI_NAME"), QStringLiteral("注文A"));
        // A refused import must not even mark the order as changed, in addition to leaving its
        // name and lines alone.
        EXPECT_FALSE(w.Document().DATA_CHANGE_CHECK());
        w.close();
    }
}

}  // namespace
