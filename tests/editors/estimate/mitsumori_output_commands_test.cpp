// The estimate editor's print, workbook and PDF commands: the tax-rate
// question, the proposed names and the hidden-level rule as plain decisions;
// on the offscreen window the lock flags, the format choice, a missing
// template, a format without a hidden level, a file in use, a PDF written
// and read back, a failed conversion and a print shown in the preview.
#include "editors/estimate/mitsumori_mobile_commands.h"
#include "editors/estimate/mitsumori_output_commands.h"

#include "app/print/ap_m.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "data/modules/pick_lists.h"
#include "output/workbook/xls_m.h"
#include "platform/ui/file_prompt.h"
#include "platform/xlsx/xlsx.h"
#include "tests/editors/window/output_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

using mitsumori::TMitsumoriOutputCommands;

#include <sys/stat.h>

namespace {

// ---- Decisions ----

TEST(OutputDecisions, TaxRateQuestionByDateRateAndSetting)
{
    const QString statutory8 =
        QStringLiteral("消費税率が10%ではありません。\r\n\r\n消費税率：8 %\r\n\r\nこのまま実行しますか？");
    const QString company10 =
        QStringLiteral("消費税率が初期設定と異なります。\r\n\r\n消費税率：10 %\r\n\r\nこのまま実行しますか？");
    const struct {
        const char *name;
        const char *taxPrint;
        bool statutory;
        QDate date;  // null: the estimate has no date
        double rate;
        double company;
        QString expected;
    } cases[] = {
        {"statutory, the day before", "消費税出力", true, QDate(2019, 9, 30), 8, 10, {}},
        {"statutory, from the day", "消費税出力", true, QDate(2019, 10, 1), 8, 8, statutory8},
        {"statutory, no date", "消費税出力", true, QDate(), 8, 10, {}},
        {"statutory, 10 % against another company rate", "消費税出力", true, QDate(2023, 4, 1), 10, 8, {}},
        {"statutory, a fraction shown short", "消費税出力", true, QDate(2023, 4, 1), 8.5, 10,
         QStringLiteral("消費税率が10%ではありません。\r\n\r\n消費税率：8.5 %\r\n\r\nこのまま実行しますか？")},
        {"company, differs", "消費税出力", false, QDate(2023, 4, 1), 10, 8, company10},
        {"company, equal even when old", "消費税出力", false, QDate(2015, 4, 1), 8, 8, {}},
        {"tax not printed", "消費税なし", true, QDate(2023, 4, 1), 8, 10, {}},
        {"tax not printed, company", "消費税なし", false, QDate(2023, 4, 1), 8, 10, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        mitsumori::TaxRateFacts f;
        f.TAX_PRINT = QString::fromUtf8(c.taxPrint);
        f.statutoryCheck = c.statutory;
        if (c.date.isValid())
            f.M_DATE = c.date;
        f.TAX_RITSU = *Money::parse(QString::number(c.rate));
        f.companyRate = *Money::parse(QString::number(c.company));
        EXPECT_EQ(mitsumori::TaxRateQuestion(f), c.expected);
    }
}

TEST(OutputDecisions, ProposedNames)
{
    const struct {
        const char *setting;
        const char *koji;
        const char *suffix;
        const char *expected;
    } cases[] = {
        {"No", "新築工事", ".xlsx", "見積書A No123.xlsx"},
        {"No", "新築工事", ".pdf", "見積書A No123.pdf"},
        {"工事名", "新築工事", ".xlsx", "見積書A 新築工事.xlsx"},
        {"", "新築工事", ".pdf", "見積書A 新築工事.pdf"},
        // a project name is no path
        {"工事名", "A/B:邸*", ".pdf", "見積書A AB邸.pdf"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(mitsumori::ProposedFileName(QString::fromUtf8(c.setting), QStringLiteral("見積書A"),
                                              QStringLiteral("123"), QString::fromUtf8(c.koji),
                                              QString::fromUtf8(c.suffix)),
                  QString::fromUtf8(c.expected));
    }
}

TEST(OutputDecisions, HiddenLevelNeedsAMarkedHeadingWithChildren)
{
    TMitsumoriTree t;
    EXPECT_FALSE(mitsumori::HiddenLevelExists(t));
    const PVirtualNode heading = t.AddChild(tree::NoNode);
    const PVirtualNode other = t.AddChild(tree::NoNode);
    t.AddChild(other);
    t.Data(heading).R_HIDE_CHILD_FLG = QStringLiteral("○");
    // marked, but nothing below it; the line with children is not marked
    EXPECT_FALSE(mitsumori::HiddenLevelExists(t));
    const PVirtualNode deep = t.AddChild(t.AddChild(t.AddChild(other)));
    (void)deep;
    t.Data(t.Parent(deep)).R_HIDE_CHILD_FLG = QStringLiteral("○");
    EXPECT_TRUE(mitsumori::HiddenLevelExists(t));
}

// ---- The window ----

class FakePreview : public TPrintPreview {
public:
    explicit FakePreview(QStringList &seen) : seen_(seen) {}
    void SetTITLE1(const QString &t) override { title_ = t; }
    QString TITLE1() const override { return title_; }
    void SetPAGE1(int p) override { pages_ = p; }
    int PAGE1() const override { return pages_; }
    bool ShowPdf(const QString &pdf) override
    {
        seen_ << title_ + u':' + QString::number(pages_) + u':' + QString::number(QFileInfo(pdf).size() > 0);
        return true;
    }
    void ShowModal() override { seen_ << QStringLiteral("modal"); }

private:
    QStringList &seen_;
    QString title_;
    int pages_ = 0;
};

bool officeInstalled()
{
    return !office::FindOfficeProgram().isEmpty() && !QStandardPaths::findExecutable("pdftotext").isEmpty();
}

QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                          pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class OutputCommandsTest : public OutputCommandsFixture {
protected:
    void SetUp() override
    {
        OutputCommandsFixture::SetUp();
        oneLineEstimate();
        exec("UPDATE T_MITSUMORI SET M_NO = '123', TAX_RITSU = 10, TANKA_KUBUN = '税抜', TAX_PRINT = '消費税出力', "
             "FORMAT_ID = '0000000001', M_DATE = '2024-05-01'");
        exec("UPDATE T_MITSUMORI_SUB SET KOMOKU_NAME = '外壁塗装', M_SU = 3, M_TANKA = 12345, M_KEI = 37035");
        setTemplate(QStringLiteral(QV_SAMPLE_DIR "/mitsumori.xlsx"));
        settings::SetPrintFolder(QStringLiteral(QV_PRINT_DIR) + QLatin1Char('/'));
        settings::Current().SAVE_FILE_NAME = QStringLiteral("No");
        // the header's totals are left empty: only the PDF test recalculates
        settings::Current().RECALC_FLG = QStringLiteral("False");
        TMitsumoriOutputCommands::MakePreview = [this](QWidget *) {
            return std::make_unique<FakePreview>(previewSeen);
        };
    }
    void TearDown() override
    {
        TMitsumoriOutputCommands::MakePreview = nullptr;
        settings::SetPrintFolder(QString());
        OutputCommandsFixture::TearDown();
    }
    void setTemplate(const QString &path, const char *hideChildPrint = nullptr)
    {
        fb::Statement q(dm.SQLC_DB, QStringLiteral("UPDATE T_FORMAT SET XLS_PATH1 = :P, XLS_PATH2 = :P, "
                                                   "HIDE_CHILD_PRINT_FLG = :H WHERE FORMAT_ID = '0000000001'"));
        q.set(QStringLiteral("P"), path);
        q.set(QStringLiteral("H"), hideChildPrint ? QVariant(QString::fromUtf8(hideChildPrint)) : QVariant());
        q.execute();
        lookup.CDS_T_FORMAT->Refresh();
    }
    QString header(TF_mitsumori_sub &w, const char *field)
    {
        return w.Document().Header().FieldByName(QString::fromLatin1(field)).AsString();
    }
    static QString rememberedFolder(const char *name)
    {
        return OutputCommandsFixture::rememberedFolder(TF_mitsumori_sub::RegistryKey(), name);
    }

    QStringList previewSeen;
};

TEST_F(OutputCommandsTest, EachCommandIsRefusedByItsOwnLockFlag)
{
    exec("UPDATE T_MITSUMORI SET LOCK_FLG = '●'");
    const struct {
        const char *action;
        const char *flag;
    } commands[] = {{"A_PRINT", "PRINT_FLG"}, {"A_EXCEL", "EXCEL_FLG"}, {"A_EXCEL_TO_PDF", "PDF_FLG"}};
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    ASSERT_TRUE(w.Document().LOCK_FLG);
    for (const auto &c : commands) {
        SCOPED_TRACE(c.action);
        for (const auto &other : commands)
            dm.SQLC_DB.execute(QStringLiteral("UPDATE T_LOCK SET USE_FLG = 1, %1 = %2")
                                   .arg(QString::fromLatin1(other.flag))
                                   .arg(qstrcmp(other.flag, c.flag) == 0 ? 1 : 0));
        lookup.CDS_T_LOCK->Refresh();
        shown.clear();
        prompts.clear();
        previewSeen.clear();
        trigger(w, c.action);
        EXPECT_EQ(shown, QStringList{TMitsumoriDocument::LockedText});
        EXPECT_TRUE(prompts.isEmpty());
        EXPECT_TRUE(previewSeen.isEmpty());
        // another command's flag does not stop this one: it gets as far as the file prompt
        const char *next = c.action == std::string("A_EXCEL") ? "A_EXCEL_TO_PDF" : "A_EXCEL";
        shown.clear();
        trigger(w, next);
        EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
        EXPECT_EQ(prompts.size(), 1);
    }
}

TEST_F(OutputCommandsTest, QuestionsStopTheOutputOnNo)
{
    exec("UPDATE T_MITSUMORI SET TAX_RITSU = 8, TANKA_KUBUN = '税込', M_DATE = '2019-10-01'");
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    // tax-inclusive prices: No
    answers = {MessageBox::Result::No};
    EXPECT_FALSE(w.OutputCommands->A_EXCELExecute());
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].text, TMitsumoriOutputCommands::TankaKubunQuestionText);
    EXPECT_EQ(requests[0].defaultButton, MessageBox::Result::No);
    // Yes to it, No to the rate
    requests.clear();
    answers = {MessageBox::Result::Yes, MessageBox::Result::No};
    EXPECT_FALSE(w.OutputCommands->A_EXCELExecute());
    ASSERT_EQ(requests.size(), 2);
    EXPECT_TRUE(requests[1].text.startsWith(QStringLiteral("消費税率が10%ではありません。")));
    EXPECT_EQ(requests[1].icon, MessageBox::Icon::Warning);
    EXPECT_EQ(requests[1].defaultButton, MessageBox::Result::No);
    EXPECT_TRUE(prompts.isEmpty());
}

// The text and the mobile export ask the same two questions first.
TEST_F(OutputCommandsTest, TheExportsAskTheSameQuestions)
{
    exec("UPDATE T_MITSUMORI SET TAX_RITSU = 8, TANKA_KUBUN = '税込', M_DATE = '2019-10-01'");
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    w.Document().A_ALL_RECALC();  // the totals up to date: no report of changed totals
    const struct {
        const char *name;
        std::function<bool()> run;
    } exports[] = {
        {"text", [&] { return w.A_EXPORT(); }},
        {"mobile workbook", [&] { return w.MobileCommands->A_EXCEL_EXPORT2Execute(); }},
    };
    for (const auto &e : exports) {
        SCOPED_TRACE(e.name);
        requests.clear();
        answers = {MessageBox::Result::Yes, MessageBox::Result::No};
        EXPECT_FALSE(e.run());
        ASSERT_EQ(requests.size(), 2);
        EXPECT_EQ(requests[0].text, TMitsumoriOutputCommands::TankaKubunQuestionText);
        EXPECT_TRUE(requests[1].text.startsWith(QStringLiteral("消費税率が10%ではありません。")));
        EXPECT_TRUE(prompts.isEmpty());
    }
}

TEST_F(OutputCommandsTest, WithoutAFormatTheListIsOfferedAndItsChoiceKept)
{
    exec("UPDATE T_MITSUMORI SET FORMAT_ID = NULL");
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    // cancelled: nothing chosen, nothing written
    EXPECT_FALSE(w.OutputCommands->A_EXCELExecute());
    EXPECT_EQ(picks.calls, QStringList{QStringLiteral("見積書")});
    EXPECT_TRUE(header(w, "FORMAT_ID").isEmpty());
    EXPECT_TRUE(prompts.isEmpty());
    // chosen: stored in the estimate, the book written on its template
    picks.answer = QStringLiteral("0000000001");
    promptAnswer = QDir(outDir).filePath(QStringLiteral("book.xlsx"));
    ASSERT_TRUE(w.OutputCommands->A_EXCELExecute()) << shown.join(u'|').toStdString();
    EXPECT_EQ(header(w, "FORMAT_ID"), QStringLiteral("0000000001"));
    EXPECT_TRUE(w.Document().DATA_CHANGE_CHECK());
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].fileName, QStringLiteral("見積書（標準） No123.xlsx"));
    EXPECT_EQ(opened, QStringList{promptAnswer});
    // the message says where the book went
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests.last().text, TMitsumoriOutputCommands::WrittenText(QStringLiteral("Excelファイル"), promptAnswer));
    EXPECT_EQ(requests.last().icon, MessageBox::Icon::Information);
    EXPECT_EQ(QDir(rememberedFolder("Mitsumori_XlsPath")), QDir(outDir));

    // a desktop that cannot open it: said so, with the file
    TMitsumoriOutputCommands::OpenFile = [](const QString &) { return false; };
    requests.clear();
    ASSERT_TRUE(w.OutputCommands->A_EXCELExecute()) << shown.join(u'|').toStdString();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].icon, MessageBox::Icon::Warning);
    EXPECT_EQ(requests[0].text, TMitsumoriOutputCommands::NotOpenedText(QStringLiteral("Excelファイル"), promptAnswer));
    xlsx::TXlsx b;
    b.ReadBook(promptAnswer);
    EXPECT_GE(b.SheetNo2(QStringLiteral("表紙")), 0);
}

TEST_F(OutputCommandsTest, MissingTemplateAndMissingHiddenLevelWriteNothing)
{
    const QString missing = home.filePath(QStringLiteral("gone/mitsumori.xlsx"));
    setTemplate(missing);
    QStringList edited;
    TMitsumoriOutputCommands::EditFormat = [&](QWidget *, const QString &id) {
        edited << id;
        return false;
    };
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    promptAnswer = QDir(outDir).filePath(QStringLiteral("x.pdf"));
    for (const char *action : {"A_PRINT", "A_EXCEL", "A_EXCEL_TO_PDF"}) {
        SCOPED_TRACE(action);
        requests.clear();
        trigger(w, action);
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].text, QStringLiteral("消費税出力 のテンプレートファイルが見つかりません。\r\n\r\n") + missing);
        EXPECT_EQ(requests[0].icon, MessageBox::Icon::Error);
    }
    EXPECT_EQ(edited, QStringList(3, QStringLiteral("0000000001")));
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_TRUE(previewSeen.isEmpty());
    EXPECT_TRUE(QDir(outDir).isEmpty());

    // the template there, the format printing only hidden levels: a heading
    // marked "○" without children is no hidden level
    setTemplate(QStringLiteral(QV_SAMPLE_DIR "/mitsumori.xlsx"), "●");
    TMitsumoriTree &t = w.Document().VST();
    t.Data(t.First()).R_HIDE_CHILD_FLG = QStringLiteral("○");
    requests.clear();
    EXPECT_FALSE(w.OutputCommands->A_EXCELExecute());
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].text, TMitsumoriOutputCommands::NoHiddenLevelText);
    EXPECT_TRUE(prompts.isEmpty());
}

// The print job, the workbook job and the editor's template check take the
// same book of the format for each tax mode.
TEST_F(OutputCommandsTest, PrintWorkbookAndTemplateCheckTakeTheSameBook)
{
    const QString with = home.filePath(QStringLiteral("with.xlsx"));
    const QString without = home.filePath(QStringLiteral("without.xlsx"));
    {
        fb::Statement q(dm.SQLC_DB, QStringLiteral("UPDATE T_FORMAT SET XLS_PATH1 = :A, XLS_PATH2 = :B "
                                                   "WHERE FORMAT_ID = '0000000001'"));
        q.set(QStringLiteral("A"), with);
        q.set(QStringLiteral("B"), without);
        q.execute();
        lookup.CDS_T_FORMAT->Refresh();
    }
    const struct {
        const char *taxPrint;
        QString expected;
        QString other;
    } cases[] = {{"消費税出力", with, without}, {"消費税別途", without, with}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.taxPrint);
        QFile::remove(c.other);
        ASSERT_TRUE(QFile::copy(QStringLiteral(QV_SAMPLE_DIR "/mitsumori.xlsx"), c.expected));
        dm.SQLC_DB.execute(QStringLiteral("UPDATE T_MITSUMORI SET TAX_PRINT = '%1'").arg(QString::fromUtf8(c.taxPrint)));
        TF_mitsumori_sub w(dm, lookup);
        open(w);
        ASSERT_TRUE(lookup.CDS_T_FORMAT->Locate(QStringLiteral("FORMAT_ID"), QStringLiteral("0000000001")));
        TF_ap_m print(nullptr);
        print.CALL = QStringLiteral("見積書");
        print.A_PRE_SYORI();
        EXPECT_EQ(print.PRINT_FILE, c.expected);
        TF_xls_m book;
        book.CALL = QStringLiteral("見積書");
        book.OUT_FILE = QDir(outDir).filePath(QStringLiteral("x.xlsx"));
        book.A_PRE_SYORI();
        EXPECT_EQ(book.FORMAT_FILE, c.expected);
        // the other book is gone, this one is there: no message
        requests.clear();
        EXPECT_TRUE(w.OutputCommands->TEMPLATE_EXIST_CHK());
        EXPECT_TRUE(requests.isEmpty());
        QFile::remove(c.expected);
        EXPECT_FALSE(w.OutputCommands->TEMPLATE_EXIST_CHK());
        ASSERT_EQ(requests.size(), 1);
        EXPECT_TRUE(requests[0].text.endsWith(c.expected)) << requests[0].text.toStdString();
    }
}

TEST_F(OutputCommandsTest, AFileOpenInTheOfficeProgramIsLeftAlone)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    for (const char *name : {"book.xlsx", "book.pdf"}) {
        SCOPED_TRACE(name);
        promptAnswer = QDir(outDir).filePath(QString::fromLatin1(name));
        QFile held(promptAnswer);
        ASSERT_TRUE(held.open(QIODevice::WriteOnly));
        held.write("kept");
        held.close();
        QFile lock(QDir(outDir).filePath(QStringLiteral(".~lock.%1#").arg(QString::fromLatin1(name))));
        ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
        lock.close();
        requests.clear();
        const bool done = QString::fromLatin1(name).endsWith(u".pdf") ? w.OutputCommands->A_EXCEL_TO_PDFExecute()
                                                                       : w.OutputCommands->A_EXCELExecute();
        EXPECT_FALSE(done);
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].text, promptAnswer + QStringLiteral("は使用されているので作成できません。"));
        ASSERT_TRUE(held.open(QIODevice::ReadOnly));
        EXPECT_EQ(held.readAll(), QByteArray("kept"));
    }
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(OutputCommandsTest, AFailedConversionLeavesNoPdfAndTheEstimateAsItWas)
{
    TMitsumoriOutputCommands::PdfOptions.program = home.filePath(QStringLiteral("no/soffice"));
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    const QString total = header(w, "M_KEI");
    const bool changed = w.Document().DATA_CHANGE_CHECK();
    promptAnswer = QDir(outDir).filePath(QStringLiteral("見積.pdf"));
    EXPECT_FALSE(w.OutputCommands->A_EXCEL_TO_PDFExecute());
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests[0].text.startsWith(QStringLiteral("PDFファイルの作成ができません。\r\n\r\n")))
        << requests[0].text.toStdString();
    EXPECT_EQ(requests[0].icon, MessageBox::Icon::Error);
    EXPECT_TRUE(QDir(outDir).isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(header(w, "M_KEI"), total);
    EXPECT_EQ(w.Document().DATA_CHANGE_CHECK(), changed);
    EXPECT_TRUE(w.isEnabled());
}

TEST_F(OutputCommandsTest, PdfOfTheEstimateShowsItsTotals)
{
    if (!officeInstalled())
        GTEST_SKIP() << "LibreOffice or pdftotext is not installed";
    // the totals come from the recalculation before the output
    settings::Current().RECALC_FLG = QStringLiteral("True");
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    promptAnswer = QDir(outDir).filePath(QStringLiteral("見積.pdf"));
    ASSERT_TRUE(w.OutputCommands->A_EXCEL_TO_PDFExecute()) << shown.join(u'|').toStdString();
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].title, QStringLiteral("PDFファイルの作成"));
    EXPECT_EQ(prompts[0].fileName, QStringLiteral("見積書（標準） No123.pdf"));
    EXPECT_EQ(opened, QStringList{promptAnswer});
    ASSERT_FALSE(requests.isEmpty());
    EXPECT_EQ(requests.last().text, TMitsumoriOutputCommands::WrittenText(QStringLiteral("PDFファイル"), promptAnswer));
    // the user's own file takes the user's normal mode
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(QFileInfo(promptAnswer).permissions() & (QFile::ReadGroup | QFile::ReadOther),
              ((mask & 040) ? QFile::Permissions() : QFile::ReadGroup) | ((mask & 04) ? QFile::Permissions() : QFile::ReadOther));
    EXPECT_EQ(QDir(rememberedFolder("Mitsumori_PDFPath")), QDir(outDir));
    // only the PDF is left: the book was a work file
    EXPECT_EQ(QDir(outDir).entryList(QDir::Files), QStringList{QStringLiteral("見積.pdf")});
    const QString text = pdfText(promptAnswer);
    // 3 x 12,345 = 37,035; 10 % tax rounded down 3,703; 40,738 in all
    for (const char *figure : {"37,035", "3,703", "40,738", "外壁塗装"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(figure))) << figure << "\n" << text.toStdString();
}

TEST_F(OutputCommandsTest, PrintShowsThePreviewAndGivesTheLinesBack)
{
    if (!officeInstalled())
        GTEST_SKIP() << "LibreOffice or pdftotext is not installed";
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    focus(w, "0000090101");
    const QString filter = w.Document().Lines().Filter();
    trigger(w, "A_PRINT");
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    ASSERT_EQ(previewSeen.size(), 2);
    EXPECT_TRUE(previewSeen[0].startsWith(QStringLiteral("見積書:"))) << previewSeen[0].toStdString();
    EXPECT_TRUE(previewSeen[0].endsWith(QStringLiteral(":1")));
    EXPECT_EQ(previewSeen[1], QStringLiteral("modal"));
    EXPECT_EQ(w.Document().Lines().Filter(), filter);
    EXPECT_EQ(w.Document().Lines().FieldByName(QStringLiteral("M_SUB_ID")).AsString(), QStringLiteral("0000090101"));
    EXPECT_TRUE(prompts.isEmpty());
}

}  // namespace
