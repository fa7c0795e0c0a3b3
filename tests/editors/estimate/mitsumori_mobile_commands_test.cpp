// The estimate editor's mobile workbook commands on the offscreen platform:
// the proposed file and the remembered folder, the columns hidden as the
// editor hides them, the lock, the import question, a book read back and a
// book that is no mobile estimate.
#include "editors/estimate/mitsumori_mobile_commands.h"

#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "editors/document/mobile_import.h"
#include "platform/ui/file_prompt.h"
#include "platform/xlsx/xlsx.h"
#include "tests/editors/estimate/editor_fixture.h"
#include "tests/platform/xlsx/xlsx_books.h"

#include <QDir>
#include <QRegularExpression>

namespace {

class MobileCommandsTest : public EditorWindowFixture {
protected:
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        oneLineEstimate();
        dm.SQLC_DB.execute(QStringLiteral("UPDATE T_MITSUMORI SET M_NO = '123', TAX_RITSU = 10, TANKA_KUBUN = '税抜'"));
        dm.SQLC_DB.execute(QStringLiteral("UPDATE T_MITSUMORI_SUB SET KOMOKU_NAME = '元の行', M_SU = 2, M_TANKA = 500, "
                                          "M_KEI = 1000"));
        settings::SetPrintFolder(QStringLiteral(QV_PRINT_DIR) + QLatin1Char('/'));
        settings::Current().SAVE_FILE_NAME = QStringLiteral("No");
        FilePrompt::setAnswerer([this](const FilePrompt::Request &r) {
            prompts << r;
            return promptAnswer;
        });
        mitsumori::TMitsumoriMobileCommands::OpenBook = [this](const QString &path) {
            opened << path;
            return true;
        };
    }
    void TearDown() override
    {
        mitsumori::TMitsumoriMobileCommands::OpenBook = nullptr;
        FilePrompt::setAnswerer({});
        settings::SetPrintFolder(QString());
        EditorWindowFixture::TearDown();
    }
    QString rememberedFolder()
    {
        os::Registry reg;
        return reg.OpenKey(TF_mitsumori_sub::RegistryKey(), false) ? reg.ReadStr(QStringLiteral("ExcelImportPath"), QString())
                                                                    : QString();
    }
    // The 1-based columns a sheet (1-based) of a written book hides.
    static QList<int> hiddenColumns(const QString &book, int sheet)
    {
        const std::string xml = xlsx_books::readEntry(book, "xl/worksheets/sheet" + std::to_string(sheet) + ".xml");
        QList<int> out;
        const QRegularExpression col(QStringLiteral(R"re(<col [^>]*min="(\d+)"[^>]*max="(\d+)"[^>]*hidden="1")re"));
        for (auto it = col.globalMatch(QString::fromStdString(xml)); it.hasNext();) {
            const auto m = it.next();
            for (int c = m.captured(1).toInt(); c <= m.captured(2).toInt(); ++c)
                out << c;
        }
        return out;
    }

    QList<FilePrompt::Request> prompts;
    QString promptAnswer;
    QStringList opened;
};

TEST_F(MobileCommandsTest, ExportProposesTheNumberRemembersTheFolderAndHidesTheEditorsHiddenColumns)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    w.Y_VISIBLE_FLG = false;
    w.TEIKA_VISIBLE_FLG = true;
    w.HATTYUSAKI_VISIBLE_FLG = true;
    w.SYUKEI_NAME_VISIBLE_FLG = true;
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("out")));
    promptAnswer = home.filePath(QStringLiteral("out/見積書_No123.xlsx"));
    trigger(w, "A_EXCEL_EXPORT2");

    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].kind, FilePrompt::Kind::Save);
    EXPECT_EQ(prompts[0].fileName, QStringLiteral("見積書_No123.xlsx"));
    EXPECT_EQ(opened, QStringList{promptAnswer});
    EXPECT_EQ(QDir(rememberedFolder()), QDir(home.filePath(QStringLiteral("out"))));
    // the cost side hidden on the breakdown and on the materials
    EXPECT_EQ(hiddenColumns(promptAnswer, 3), (QList<int>{5, 9, 11, 13, 14, 15}));
    EXPECT_EQ(hiddenColumns(promptAnswer, 4), (QList<int>{6, 10, 12}));
    xlsx::TXlsx b;
    b.ReadBook(promptAnswer);
    b.SetSheetNo(b.SheetNo2(QStringLiteral("内訳")));
    EXPECT_EQ(b.Pos(1, 1).GetStr(), QStringLiteral("元の行"));

    // the next export starts in that folder; a cancelled prompt writes nothing
    promptAnswer.clear();
    EXPECT_FALSE(w.MobileCommands->A_EXCEL_EXPORT2Execute());
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_EQ(QDir(prompts[1].folder), QDir(home.filePath(QStringLiteral("out"))));
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(MobileCommandsTest, ImportAsksThenReadsTheBookAndALockedEstimateRefuses)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    promptAnswer = home.filePath(QStringLiteral("book.xlsx"));
    ASSERT_TRUE(w.MobileCommands->A_EXCEL_EXPORT2Execute());
    requests.clear();
    // the workbook edited: a second line typed into a spare row
    {
        xlsx::TXlsx b;
        b.OpenBook(home.filePath(QStringLiteral("edited.xlsx")), promptAnswer);
        b.SetSheetNo(b.SheetNo2(QStringLiteral("内訳")));
        b.Pos(1, 2).PutStr(QStringLiteral("追加の行"));
        b.Pos(3, 2).PutDouble(3);
        b.Pos(9, 2).PutDouble(200);
        b.CloseBook();
    }
    promptAnswer = home.filePath(QStringLiteral("edited.xlsx"));
    TMitsumoriDocument &d = w.Document();

    answers = {MessageBox::Result::No};
    EXPECT_FALSE(w.MobileCommands->A_EXCEL_IMPORT2Execute());
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].text, mitsumori::TMitsumoriMobileCommands::ImportQuestionText);
    EXPECT_EQ(requests[0].defaultButton, MessageBox::Result::No);
    EXPECT_EQ(d.VST().Count(), 1);

    answers = {MessageBox::Result::Yes};
    ASSERT_TRUE(w.MobileCommands->A_EXCEL_IMPORT2Execute()) << shown.join(u'|').toStdString();
    EXPECT_EQ(d.VST().Count(), 2);
    EXPECT_EQ(d.Header().FieldByName(QStringLiteral("M_KEI")).AsMoney(), Money::fromInt(1600));
    EXPECT_TRUE(w.isEnabled());

    // a locked estimate: the lock message, no question
    dm.SQLC_DB.execute(QStringLiteral("UPDATE T_LOCK SET USE_FLG = 1"));
    lookup.CDS_T_LOCK->Refresh();
    d.LOCK_FLG = true;
    requests.clear();
    EXPECT_FALSE(w.MobileCommands->A_EXCEL_IMPORT2Execute());
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].text, TMitsumoriDocument::LockedText);
}

// A cell longer than its field is cut to it, and the import says so once:
// the first cut cell's row and field and how many were cut.
TEST_F(MobileCommandsTest, AnImportThatCutsTextsSaysSoOnce)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    promptAnswer = home.filePath(QStringLiteral("book.xlsx"));
    ASSERT_TRUE(w.MobileCommands->A_EXCEL_EXPORT2Execute());
    const QString longText = QString(450, QChar(u'長'));
    {
        xlsx::TXlsx b;
        b.OpenBook(home.filePath(QStringLiteral("long.xlsx")), promptAnswer);
        b.SetSheetNo(b.SheetNo2(QStringLiteral("内訳")));
        b.Pos(1, 2).PutStr(longText);
        b.Pos(2, 2).PutStr(longText);
        b.CloseBook();
    }
    promptAnswer = home.filePath(QStringLiteral("long.xlsx"));
    shown.clear();
    answers = {MessageBox::Result::Yes};
    ASSERT_TRUE(w.MobileCommands->A_EXCEL_IMPORT2Execute()) << shown.join(u'|').toStdString();
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), QStringLiteral("文字数が多すぎる値を2件、入る長さまで切り詰めました。\r\n\r\n最初の値：3行　項目"));
    EXPECT_EQ(shown.count(shown.last()), 1);
}

// Lines that each fit but whose sum is beyond the range of amounts: the
// import is refused, the estimate stands as it was and the window takes
// input again.
TEST_F(MobileCommandsTest, ABookWhoseLinesSumBeyondTheRangeLeavesTheEstimateAndTheWindow)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    promptAnswer = home.filePath(QStringLiteral("book.xlsx"));
    ASSERT_TRUE(w.MobileCommands->A_EXCEL_EXPORT2Execute());
    {
        xlsx::TXlsx b;
        b.OpenBook(home.filePath(QStringLiteral("wide.xlsx")), promptAnswer);
        b.SetSheetNo(b.SheetNo2(QStringLiteral("内訳")));
        for (int row : {1, 2}) {
            b.Pos(1, row).PutStr(QStringLiteral("広い行"));
            b.Pos(3, row).PutDouble(1);
            b.Pos(9, row).PutDouble(9e14);
        }
        b.CloseBook();
    }
    promptAnswer = home.filePath(QStringLiteral("wide.xlsx"));
    const int lines = w.Document().VST().Count();
    const int undoSteps = w.Document().SL_SV_LIST().size();
    const QString total = w.Document().Header().FieldByName(QStringLiteral("M_KEI")).AsString();
    const bool changed = w.Document().DATA_CHANGE_CHECK();
    shown.clear();
    answers = {MessageBox::Result::Yes};
    EXPECT_FALSE(w.MobileCommands->A_EXCEL_IMPORT2Execute());
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(shown.last().endsWith(QStringLiteral("金額が扱える範囲を超えています。"))) << shown.last().toStdString();
    EXPECT_TRUE(w.isEnabled());
    EXPECT_EQ(w.Document().VST().Count(), lines);
    EXPECT_EQ(w.Document().SL_SV_LIST().size(), undoSteps);
    EXPECT_EQ(w.Document().Header().FieldByName(QStringLiteral("M_KEI")).AsString(), total);
    EXPECT_EQ(w.Document().DATA_CHANGE_CHECK(), changed);
}

TEST_F(MobileCommandsTest, ABookWithoutACoverChangesNothing)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    {
        xlsx::TXlsx b;
        b.NewBook(home.filePath(QStringLiteral("other.xlsx")));
        b.Pos(1, 1).PutStr(QStringLiteral("別の表"));
        b.CloseBook();
    }
    promptAnswer = home.filePath(QStringLiteral("other.xlsx"));
    answers = {MessageBox::Result::Yes};
    const int undoSteps = w.Document().SL_SV_LIST().size();
    EXPECT_FALSE(w.MobileCommands->A_EXCEL_IMPORT2Execute());
    EXPECT_EQ(shown.last(), mobileimport::NoCoverText);
    EXPECT_EQ(w.Document().VST().Count(), 1);
    EXPECT_EQ(w.Document().SL_SV_LIST().size(), undoSteps);
    EXPECT_EQ(QDir(rememberedFolder()), QDir(home.path()));
}

}  // namespace
