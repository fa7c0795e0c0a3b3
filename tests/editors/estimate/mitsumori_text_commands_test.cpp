// The estimate editor's export and import commands on the offscreen
// platform: the encoding and file questions, the remembered folders, the
// lock settings, the import question, the view after an import and a bad
// file that changes nothing.
#include "editors/estimate/f_mitsumori_sub.h"

#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "editors/document/document_text.h"
#include "editors/estimate/mitsumori_actions.h"
#include "platform/dataset/dataset.h"
#include "platform/text/cp932.h"
#include "platform/tree/tree_model.h"
#include "platform/ui/file_prompt.h"
#include "tests/editors/estimate/editor_fixture.h"

#include <QAction>
#include <QDir>
#include <QFile>

namespace {

class TextCommandsTest : public EditorWindowFixture {
protected:
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        oneLineEstimate();
        dm.SQLC_DB.execute(QStringLiteral("UPDATE T_MITSUMORI SET M_NO = '123', TAX_RITSU = 10"));
        FilePrompt::setAnswerer([this](const FilePrompt::Request &r) {
            prompts << r;
            return promptAnswer;
        });
    }
    void TearDown() override
    {
        FilePrompt::setAnswerer({});
        EditorWindowFixture::TearDown();
    }
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = home.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // An estimate file of a parent line with two children; `taxRate` goes
    // into the cover.
    QByteArray twoLevelFile(const QString &taxRate)
    {
        const QString text = QStringLiteral(
                                 "【表紙】\r\n"
                                 "\"M_ID\",\"M_NO\",\"KOJI_NAME\",\"TAX_RITSU\",\"LOCK_FLG\"\r\n"
                                 "\"0000000077\",\"900\",\"読込んだ工事\",\"%1\",\"ロック\"\r\n"
                                 "【内訳】\r\n"
                                 "\"M_SUB_ID\",\"M_LINK_ID\",\"P_M_LINK_ID\",\"NODE_LEVEL\",\"CHILD_COUNT\","
                                 "\"KOMOKU_NAME\",\"M_SU\",\"M_TANKA\",\"M_KEI\"\r\n"
                                 "\"0000000500\",\"0000000010\",\"0000000000\",\"0\",\"2\",\"親\",\"1\",\"3000\",\"3000\"\r\n"
                                 "\"0000000501\",\"0000000011\",\"0000000010\",\"1\",\"0\",\"子1\",\"1\",\"1000\",\"1000\"\r\n"
                                 "\"0000000502\",\"0000000012\",\"0000000010\",\"1\",\"0\",\"子2\",\"2\",\"1000\",\"2000\"\r\n")
                                 .arg(taxRate);
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    }
    QString header(TF_mitsumori_sub &w, const char *name)
    {
        return w.Document().Header().FieldByName(QString::fromLatin1(name)).AsString();
    }
    QString rememberedFolder(const QString &name)
    {
        os::Registry reg;
        return reg.OpenKey(TF_mitsumori_sub::RegistryKey(), false) ? reg.ReadStr(name, QString()) : QString();
    }

    QList<FilePrompt::Request> prompts;
    QString promptAnswer;
};

TEST_F(TextCommandsTest, ExportAsksTheEncodingAndTheFileAndRemembersTheFolder)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("out")));
    promptAnswer = home.filePath(QStringLiteral("out/見積.txt"));
    encodingAnswer = QStringLiteral("ANSI");
    trigger(w, "A_EXPORT");

    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].kind, FilePrompt::Kind::Save);
    EXPECT_EQ(prompts[0].title, QStringLiteral("ファイルの保存"));
    EXPECT_EQ(prompts[0].fileName, QStringLiteral("見積No123.txt"));
    EXPECT_TRUE(prompts[0].filter.contains(QStringLiteral("*.txt")));
    EXPECT_EQ(shown.value(0), TMitsumoriDocument::ExportDoneText);
    QFile f(promptAnswer);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // ANSI: CP932 without a byte-order mark.
    EXPECT_TRUE(f.readAll().startsWith(text::ToCp932(QStringLiteral("【表紙】\r\n"))));
    EXPECT_EQ(QDir(rememberedFolder(QStringLiteral("ExportPath"))), QDir(home.filePath(QStringLiteral("out"))));

    // The next export starts in that folder; a cancelled encoding question
    // asks nothing more.
    trigger(w, "A_EXPORT");
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_EQ(QDir(prompts[1].folder), QDir(home.filePath(QStringLiteral("out"))));
    encodingAnswer.reset();
    shown.clear();
    EXPECT_FALSE(w.A_EXPORT());
    EXPECT_EQ(prompts.size(), 2);
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(TextCommandsTest, ALockedEstimateRefusesImportAndExportWhenTheLockSettingsSaySo)
{
    dm.SQLC_DB.execute(QStringLiteral("UPDATE T_LOCK SET USE_FLG = 1, EXPORT_FLG = 1"));
    dm.SQLC_DB.execute(QStringLiteral("UPDATE T_MITSUMORI SET LOCK_FLG = '%1'").arg(TDM_db_m::LOCK_MARK));
    lookup.CDS_T_LOCK->Refresh();
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    promptAnswer = home.filePath(QStringLiteral("x.txt"));
    EXPECT_FALSE(w.A_EXPORT());
    EXPECT_FALSE(w.A_IMPORT());
    EXPECT_TRUE(prompts.isEmpty());
    EXPECT_EQ(shown, QStringList({TMitsumoriDocument::LockedText, TMitsumoriDocument::LockedText}));

    // Export is refused only by its own setting; import always on a locked estimate.
    dm.SQLC_DB.execute(QStringLiteral("UPDATE T_LOCK SET EXPORT_FLG = 0"));
    lookup.CDS_T_LOCK->Refresh();
    EXPECT_TRUE(w.A_EXPORT());
    EXPECT_EQ(prompts.size(), 1);
}

TEST_F(TextCommandsTest, ImportReplacesCoverAndLinesAfterTheQuestionAndCanBeUndone)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    TMitsumoriDocument &d = w.Document();
    promptAnswer = write(QStringLiteral("in.txt"), twoLevelFile(QStringLiteral("10")));

    answers = {MessageBox::Result::No};
    EXPECT_FALSE(w.A_IMPORT());
    EXPECT_TRUE(prompts.isEmpty());

    answers = {MessageBox::Result::Yes};
    shown.clear();
    trigger(w, "A_IMPORT");
    EXPECT_EQ(shown, QStringList({TMitsumoriDocument::ImportQuestionText}));
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0].kind, FilePrompt::Kind::Open);
    EXPECT_EQ(prompts[0].title, QStringLiteral("ファイルを開く"));
    EXPECT_EQ(QDir(rememberedFolder(QStringLiteral("ImportPath"))), QDir(home.path()));

    EXPECT_EQ(header(w, "KOJI_NAME"), QStringLiteral("読込んだ工事"));
    EXPECT_EQ(header(w, "M_NO"), QStringLiteral("900"));
    EXPECT_EQ(header(w, "M_ID"), QStringLiteral("0000090001"));
    // The file's lock mark is not taken over.
    EXPECT_TRUE(header(w, "LOCK_FLG").isEmpty());
    EXPECT_FALSE(d.LOCK_FLG);
    // The tree view shows the new lines: one top line with two children.
    ASSERT_EQ(w.VST_MODEL->rowCount(), 1);
    const QModelIndex top = w.VST_MODEL->index(0, 0);
    EXPECT_EQ(w.VST_MODEL->rowCount(top), 2);
    EXPECT_EQ(d.VST().ChildCount(tree::NoNode), 1);
    EXPECT_EQ(d.Header().FieldByName(QStringLiteral("M_SUM_UCHIWAKE")).AsFloat(), 3000);
    EXPECT_FALSE(d.ON_IMPORT_FLG);

    // One undo step goes back to before the import.
    answers = {MessageBox::Result::Yes};
    ASSERT_TRUE(d.A_UNDO());
    w.ShowLinesChanged();
    EXPECT_EQ(header(w, "KOJI_NAME"), QStringLiteral("元"));
    EXPECT_EQ(d.VST().ChildCount(tree::NoNode), 1);
    EXPECT_EQ(w.VST_MODEL->rowCount(w.VST_MODEL->index(0, 0)), 0);
    EXPECT_EQ(d.Lines().FieldByName(QStringLiteral("M_SUB_ID")).AsString(), QStringLiteral("0000090101"));
}

TEST_F(TextCommandsTest, ATaxRateOtherThanTheCompanysIsPointedOutAfterTheImport)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    promptAnswer = write(QStringLiteral("in.txt"), twoLevelFile(QStringLiteral("8")));
    answers = {MessageBox::Result::Yes};
    EXPECT_TRUE(w.A_IMPORT());
    EXPECT_EQ(shown.value(1), TF_mitsumori_sub::TaxRateWarningText);
}

TEST_F(TextCommandsTest, AFileThatCannotBeReadChangesNothing)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    TMitsumoriDocument &d = w.Document();
    const int undoPoints = static_cast<int>(d.SL_SV_LIST().size());
    QByteArray order = twoLevelFile(QStringLiteral("10"));
    order.replace(QStringLiteral("【表紙】").toUtf8(), QStringLiteral("【注文書・表紙】").toUtf8());
    promptAnswer = write(QStringLiteral("order.txt"), order);
    answers = {MessageBox::Result::Yes};
    EXPECT_FALSE(w.A_IMPORT());
    EXPECT_EQ(shown.value(1), doctext::NotReadableText);
    EXPECT_EQ(header(w, "KOJI_NAME"), QStringLiteral("元"));
    EXPECT_EQ(d.Lines().RecordCount(), 1);
    EXPECT_EQ(d.VST().ChildCount(tree::NoNode), 1);
    EXPECT_EQ(static_cast<int>(d.SL_SV_LIST().size()), undoPoints);
    EXPECT_FALSE(d.DATA_CHANGE_CHECK());
}

}  // namespace
