// The estimate editor window on the offscreen platform: the close request
// with and without changes, a save refused on close, cancel of a new
// estimate, the opening protocol, the first activation and the view
// settings.
#include "editors/estimate/f_mitsumori_sub.h"

#include "app/settings/main_settings.h"
#include "platform/dataset/dataset.h"
#include "platform/os/registry.h"
#include "platform/ui/file_prompt.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include "platform/tree/tree_model.h"
#include "tests/editors/estimate/editor_fixture.h"

namespace {

class MitsumoriSubTest : public EditorWindowFixture {
protected:
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        oneLineEstimate();
    }
    void TearDown() override
    {
        TF_mitsumori_sub::OnCreated = {};
        FilePrompt::setAnswerer({});
        EditorWindowFixture::TearDown();
    }
    int count(const QString &sql)
    {
        fb::Statement s(dm.SQLC_DB, sql);
        s.open();
        s.fetch();
        return s.asInt(0);
    }
    // Shows the editor on the fixture's estimate.
    void rename(TF_mitsumori_sub &w, const QString &name)
    {
        w.Document().Header().Edit();
        w.Document().Header().FieldByName(QStringLiteral("KOJI_NAME")).SetAsString(name);
    }
    QString storedName()
    {
        fb::Statement s(dm.SQLC_DB, QStringLiteral("SELECT KOJI_NAME FROM T_MITSUMORI"));
        s.open();
        return s.fetch() ? s.asString(0) : QStringLiteral("<none>");
    }
};

TEST_F(MitsumoriSubTest, CloseRequestWithChangesAsksAndSavesOnYes)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    ASSERT_TRUE(w.isVisible());
    EXPECT_EQ(F_mitsumori_sub, &w.Document());
    EXPECT_EQ(w.KubunCaption(), QStringLiteral("修正"));
    EXPECT_EQ(w.VST->model()->rowCount(), 1);

    rename(w, QStringLiteral("新しい名前"));
    answers = {MessageBox::Result::Cancel};
    EXPECT_FALSE(w.close());
    EXPECT_EQ(shown.value(0), TF_mitsumori_sub::ChangeQuestionText);

    answers = {MessageBox::Result::Yes};
    EXPECT_TRUE(w.close());
    EXPECT_TRUE(w.COMMIT_FLG);
    EXPECT_EQ(storedName(), QStringLiteral("新しい名前"));
}

TEST_F(MitsumoriSubTest, AFailingSaveOnCloseKeepsTheWindowAndTheEdits)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    rename(w, QStringLiteral("消えない名前"));
    dm.SQLC_DB.execute(QStringLiteral("DELETE FROM T_MITSUMORI"));
    answers = {MessageBox::Result::Yes};
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    ASSERT_GE(shown.size(), 3);
    const QString error = shown[shown.size() - 2];
    EXPECT_TRUE(error.startsWith(TMitsumoriDocument::SaveErrorText)) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("削除されました")));
    // The typed content is offered as a text file.
    EXPECT_EQ(shown.last(), TF_mitsumori_sub::ExportQuestionText);
    EXPECT_EQ(w.Document().Header().FieldByName(QStringLiteral("KOJI_NAME")).AsString(), QStringLiteral("消えない名前"));
    EXPECT_FALSE(w.COMMIT_FLG);

    // No on the question drops the edits and closes.
    answers = {MessageBox::Result::No};
    EXPECT_TRUE(w.close());
}

// Another workstation locks the estimate from its list while it is open here
// with changes: Ctrl+S is refused with the lock message, nothing is stored,
// and the typed content is offered as a text file.
TEST_F(MitsumoriSubTest, AnEstimateLockedElsewhereIsNotSavedAndItsEditsAreOffered)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    rename(w, QStringLiteral("ロック後の名前"));
    w.Document().Header().Post();
    dm.SQLC_DB.execute(QStringLiteral("UPDATE T_MITSUMORI SET LOCK_FLG = 'ロック'"));
    answers = {MessageBox::Result::No};
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_S, Qt::ControlModifier);
    ASSERT_GE(shown.size(), 2);
    const QString error = shown[shown.size() - 2];
    EXPECT_TRUE(error.startsWith(TMitsumoriDocument::SaveErrorText)) << error.toStdString();
    EXPECT_TRUE(error.contains(QStringLiteral("この見積書はロックされています。"))) << error.toStdString();
    EXPECT_EQ(shown.last(), TF_mitsumori_sub::ExportQuestionText);
    EXPECT_NE(storedName(), QStringLiteral("ロック後の名前"));
    EXPECT_EQ(w.Document().Header().FieldByName(QStringLiteral("KOJI_NAME")).AsString(), QStringLiteral("ロック後の名前"));
    EXPECT_TRUE(w.isVisible());
    answers = {MessageBox::Result::No};
    w.close();
}

TEST_F(MitsumoriSubTest, CancellingANewEstimateDeletesItsReservedRow)
{
    const QString id = dm.INSERT_T_MITSUMORI();
    TF_mitsumori_sub w(dm, lookup);
    w.SetOpenId(id);
    w.SetKubun(true);
    w.show();
    EXPECT_EQ(w.KubunCaption(), QStringLiteral("新規"));
    answers = {MessageBox::Result::No};
    w.A_CANCEL();  // asked even for a new estimate; No keeps it open
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(shown.last(), TF_mitsumori_sub::CancelQuestionText);
    answers = {MessageBox::Result::Yes};
    w.A_CANCEL();
    EXPECT_FALSE(w.isVisible());
    fb::Statement s(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_MITSUMORI WHERE M_ID = :ID"));
    s.set(QStringLiteral("ID"), id);
    s.open();
    s.fetch();
    EXPECT_EQ(s.asInt(0), 0);
}

TEST_F(MitsumoriSubTest, AFailedRegisterWritesTheTextFileOnYes)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    rename(w, QStringLiteral("控えの名前"));
    dm.SQLC_DB.execute(QStringLiteral("DELETE FROM T_MITSUMORI"));
    const QString path = home.filePath(QStringLiteral("控え.txt"));
    FilePrompt::setAnswerer([&](const FilePrompt::Request &r) {
        EXPECT_EQ(r.kind, FilePrompt::Kind::Save);
        return path;
    });
    answers = {MessageBox::Result::Ok, MessageBox::Result::Yes};
    EXPECT_FALSE(w.A_COMMIT());
    EXPECT_TRUE(w.isVisible());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("控えの名前")));
}

// Another workstation saved while this editor had changes: the question of
// a close offers Cancel and stands on it, and Cancel keeps the window.
TEST_F(MitsumoriSubTest, SaveTimeQuestionWhileClosingDefaultsToCancel)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    rename(w, QStringLiteral("こちらの名前"));
    dm.SQLC_DB.execute(QStringLiteral("UPDATE T_MITSUMORI SET KOJI_NAME = '他所の名前', "
                                      "UPDATE_DATE = TIMESTAMP '2026-12-01 10:00:00'"));
    answers = {MessageBox::Result::Yes, MessageBox::Result::Cancel};
    EXPECT_FALSE(w.close());
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].text, TMitsumoriDocument::SaveTimeText(QStringLiteral("2026/12/01 10:00:00")));
    EXPECT_EQ(requests[1].buttons, MessageBox::Buttons::YesNoCancel);
    EXPECT_EQ(requests[1].defaultButton, MessageBox::Result::Cancel);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(storedName(), QStringLiteral("他所の名前"));

    // No closes without saving: the other workstation's data stays.
    answers = {MessageBox::Result::Yes, MessageBox::Result::No};
    EXPECT_TRUE(w.close());
    EXPECT_EQ(storedName(), QStringLiteral("他所の名前"));
}

// Every caller goes through RunModal: a new estimate's row is reserved
// first and deleted again when the editor is cancelled; an existing one
// reports whether it was saved.
TEST_F(MitsumoriSubTest, RunModalReservesOpensAndReportsTheResult)
{
    const int before = count(QStringLiteral("SELECT COUNT(*) FROM T_MITSUMORI"));
    QString caption;
    TF_mitsumori_sub::OnCreated = [&](TF_mitsumori_sub &w) {
        QTimer::singleShot(0, &w, [&] {
            caption = w.KubunCaption();
            EXPECT_EQ(F_mitsumori_sub, &w.Document());
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM T_MITSUMORI")), before + 1);
            answers = {MessageBox::Result::Yes};
            w.A_CANCEL();
        });
    };
    TF_mitsumori_sub::OpenRequest req;
    req.isNew = true;
    EXPECT_EQ(TF_mitsumori_sub::RunModal(nullptr, dm, lookup, req), std::optional<bool>(false)) << shown.join("|").toStdString();
    EXPECT_EQ(caption, QStringLiteral("新規"));
    EXPECT_EQ(F_mitsumori_sub, nullptr);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM T_MITSUMORI")), before);

    TF_mitsumori_sub::OnCreated = [&](TF_mitsumori_sub &w) {
        QTimer::singleShot(0, &w, [&] {
            caption = w.KubunCaption();
            rename(w, QStringLiteral("登録した名前"));
            w.A_COMMIT();
        });
    };
    req = {};
    req.OPEN_M_ID = QStringLiteral("0000090001");
    EXPECT_EQ(TF_mitsumori_sub::RunModal(nullptr, dm, lookup, req), std::optional<bool>(true));
    EXPECT_EQ(caption, QStringLiteral("修正"));
    EXPECT_EQ(storedName(), QStringLiteral("登録した名前"));
}

// The first activation: "毎回確認" disables the window until the start-up
// step asks the question; a new estimate at another tax rate is warned about.
TEST_F(MitsumoriSubTest, FirstActivationAsksAboutAutoSaveAndWarnsOfTheTaxRate)
{
    settings::Current().AUTO_SAVE_FLG = QStringLiteral("毎回確認");
    settings::Current().AUTO_SAVE_INTERVAL = 1200;
    dm.SQLC_DB.execute(QStringLiteral("UPDATE T_KAISYA SET TAX_RITSU = 10"));
    ASSERT_TRUE(lookup.Master_Open());
    dm.SQLC_DB.execute(QStringLiteral("UPDATE T_MITSUMORI SET TAX_RITSU = 8"));
    TF_mitsumori_sub w(dm, lookup);
    const QString copyId = dm.INSERT_T_MITSUMORI();
    w.SetOpenId(copyId);
    w.Document().INS_COPY_MODE = true;
    w.Document().INS_COPY_M_ID = QStringLiteral("0000090001");
    w.SetKubun(true);
    w.show();
    w.FormActivate();
    EXPECT_FALSE(w.OPEN_FLG);
    EXPECT_FALSE(w.isEnabled());
    EXPECT_TRUE(w.T_ON_SHOW->isActive());

    answers = {MessageBox::Result::Yes};
    w.T_ON_SHOWTimer();
    EXPECT_TRUE(w.isEnabled());
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], TF_mitsumori_sub::AutoSaveQuestionText(1200));
    EXPECT_EQ(shown[0], QStringLiteral("自動保存を行いますか？\r\n\r\n自動保存の間隔　1,200 秒"));
    EXPECT_EQ(shown[1], TF_mitsumori_sub::TaxRateWarningText);
    EXPECT_TRUE(w.A_AUTO_SAVE->isChecked());
    EXPECT_TRUE(w.T_AUTO_SAVE->isActive());
    EXPECT_EQ(w.SB_PANELS[4]->text(), QStringLiteral("自動保存モード"));

    // "する" switches auto-save on at once and leaves it on.
    answers = {MessageBox::Result::Yes};
    w.CANCEL_SUB();
    settings::Current().AUTO_SAVE_FLG = QStringLiteral("する");
    TF_mitsumori_sub w2(dm, lookup);
    w2.SetOpenId(QStringLiteral("0000090001"));
    w2.show();
    w2.FormActivate();
    w2.FormActivate();
    EXPECT_TRUE(w2.A_AUTO_SAVE->isChecked());
    EXPECT_TRUE(w2.isEnabled());
}

// The view settings: defaults without a stored key, written when the
// window goes and read by the next one.
TEST_F(MitsumoriSubTest, ViewSettingsHaveTheirDefaultsAndSurviveTheWindow)
{
    {
        TF_mitsumori_sub w(dm, lookup);
        EXPECT_TRUE(w.A_TREE_VISIBLE->isChecked());
        EXPECT_TRUE(w.A_TOTAL_VISIBLE->isChecked());
        EXPECT_EQ(w.P_VST_WIDTH, 196);
        EXPECT_EQ(w.COLOR_MODE, QStringLiteral("標準"));
        EXPECT_FALSE(w.TEIKA_VISIBLE_FLG);
        EXPECT_TRUE(w.Y_VISIBLE_FLG);
        EXPECT_TRUE(w.HATTYUSAKI_VISIBLE_FLG);
        EXPECT_FALSE(w.SYUKEI_NAME_VISIBLE_FLG);
        EXPECT_TRUE(w.V_KOMOKU_NAME_FLG);
        EXPECT_FALSE(w.V_SHIYO_FLG);
        EXPECT_EQ(w.Document().M_Y_INPUT_ORDER(), QStringLiteral("見積→実行"));
        w.A_TREE_VISIBLE->setChecked(false);
        w.Y_VISIBLE_FLG = false;
        w.V_SHIYO_FLG = true;
        w.COLOR_MODE = QStringLiteral("印刷");
        w.Document().SetInputOrder(QStringLiteral("実行→見積"));
        w.resize(900, 700);
    }
    os::Registry reg;
    ASSERT_TRUE(reg.OpenKey(TF_mitsumori_sub::RegistryKey(), false));
    EXPECT_EQ(reg.ReadStr(QStringLiteral("Tree"), {}), QStringLiteral("False"));
    EXPECT_EQ(reg.ReadStr(QStringLiteral("Total"), {}), QStringLiteral("True"));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Width")), std::optional<int>(900));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("P_VST_WIDTH")), std::optional<int>(196));
    reg.CloseKey();

    TF_mitsumori_sub w(dm, lookup);
    EXPECT_FALSE(w.A_TREE_VISIBLE->isChecked());
    EXPECT_FALSE(w.Y_VISIBLE_FLG);
    EXPECT_TRUE(w.V_SHIYO_FLG);
    EXPECT_EQ(w.COLOR_MODE, QStringLiteral("印刷"));
    EXPECT_EQ(w.Document().M_Y_INPUT_ORDER(), QStringLiteral("実行→見積"));
    EXPECT_EQ(w.width(), 900);
}

TEST_F(MitsumoriSubTest, AStandAloneEditorWritesNoViewSettings)
{
    {
        TF_mitsumori_sub w(dm, lookup);
        w.STAND_ALONE = true;
    }
    os::Registry reg;
    EXPECT_FALSE(reg.OpenKey(TF_mitsumori_sub::RegistryKey(), false));
}

// Auto-save saves on its tick only when nothing else is under way and a
// change reached the change log.
TEST_F(MitsumoriSubTest, AutoSaveTickSavesOnlyUnderItsConditions)
{
    struct Case {
        const char *name;
        std::function<void(TF_mitsumori_sub &)> arrange;
        bool saves;
    };
    const std::vector<Case> cases = {
        {"logged header change", [](TF_mitsumori_sub &w) { w.Document().Header().Post(); }, true},
        {"field still being typed", [](TF_mitsumori_sub &) {}, false},
        {"import running",
         [](TF_mitsumori_sub &w) {
             w.Document().Header().Post();
             w.Document().ON_IMPORT_FLG = true;
         },
         false},
        {"recording off (a command runs)",
         [](TF_mitsumori_sub &w) {
             w.Document().Header().Post();
             w.Document().Module().MITSUMORI_SV_POINT_WRITE_FLG = false;
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dm.SQLC_DB.execute(QStringLiteral("UPDATE T_MITSUMORI SET KOJI_NAME = '元'"));
        TF_mitsumori_sub w(dm, lookup);
        open(w);
        rename(w, QStringLiteral("自動"));
        c.arrange(w);
        w.T_AUTO_SAVETimer();
        EXPECT_EQ(storedName(), c.saves ? QStringLiteral("自動") : QStringLiteral("元"));
        EXPECT_EQ(w.SB_PANELS[6]->text().startsWith(QStringLiteral("保存時刻：　")), c.saves);
        EXPECT_EQ(w.A_RE_OPEN->isEnabled(), c.saves);
        EXPECT_TRUE(w.SB_PANELS[5]->text().isEmpty());
        dm.MITSUMORI_SV_POINT_WRITE_FLG = true;
        w.Document().ON_IMPORT_FLG = false;
        answers = {MessageBox::Result::No};
        w.close();
    }
}

TEST_F(MitsumoriSubTest, AFailingAutoSaveSaysSoOnce)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    rename(w, QStringLiteral("保存できない"));
    w.Document().Header().Post();
    dm.SQLC_DB.execute(QStringLiteral("DELETE FROM T_MITSUMORI"));
    w.T_AUTO_SAVETimer();
    const int afterFirst = shown.size();
    EXPECT_EQ(afterFirst, 2);  // the error and the text-file offer
    w.T_AUTO_SAVETimer();
    EXPECT_EQ(shown.size(), afterFirst);
    EXPECT_EQ(w.Document().Header().FieldByName(QStringLiteral("KOJI_NAME")).AsString(), QStringLiteral("保存できない"));
    // A save the user asks for still reports.
    w.A_SAVE();
    EXPECT_GT(shown.size(), afterFirst);
    answers = {MessageBox::Result::No, MessageBox::Result::No};
    w.close();
}

TEST_F(MitsumoriSubTest, LockShowsTheMarkAndMakesTheCoverReadOnly)
{
    dm.SQLC_DB.execute(QStringLiteral("UPDATE T_LOCK SET USE_FLG = 1, UNLOCK_PASSWORD = NULL"));
    ASSERT_TRUE(lookup.Master_Open());
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    EXPECT_FALSE(w.L_LOCK->isVisibleTo(&w));
    answers = {MessageBox::Result::Yes};
    w.A_LOCK->trigger();
    EXPECT_TRUE(w.L_LOCK->isVisibleTo(&w));
    EXPECT_TRUE(w.DBE_CUST_NAME->isReadOnly());
    EXPECT_TRUE(w.COMMIT_FLG);
    answers = {MessageBox::Result::Yes};
    w.A_UNLOCK->trigger();
    EXPECT_FALSE(w.L_LOCK->isVisibleTo(&w));
    EXPECT_FALSE(w.DBE_CUST_NAME->isReadOnly());
}

// "起動時のデータに戻す" comes after the first save and brings back the
// estimate as it was opened, for the next save to store.
TEST_F(MitsumoriSubTest, BackToTheOpeningStateAfterASave)
{
    TF_mitsumori_sub w(dm, lookup);
    open(w);
    EXPECT_FALSE(w.A_RE_OPEN->isEnabled());
    rename(w, QStringLiteral("一度目"));
    ASSERT_TRUE(w.A_SAVE());
    EXPECT_TRUE(w.A_RE_OPEN->isEnabled());
    rename(w, QStringLiteral("二度目"));

    answers = {MessageBox::Result::No};
    w.A_RE_OPEN->trigger();
    EXPECT_EQ(w.Document().Header().FieldByName(QStringLiteral("KOJI_NAME")).AsString(), QStringLiteral("二度目"));
    EXPECT_EQ(requests.last().defaultButton, MessageBox::Result::No);

    shown.clear();
    answers = {MessageBox::Result::Yes};
    w.A_RE_OPEN->trigger();
    EXPECT_EQ(shown.value(0), TF_mitsumori_sub::ReOpenQuestionText);
    EXPECT_EQ(shown.value(1), TF_mitsumori_sub::ReOpenDoneText);
    EXPECT_EQ(w.Document().Header().FieldByName(QStringLiteral("KOJI_NAME")).AsString(), QStringLiteral("元"));
    EXPECT_EQ(w.Document().SL_SV_LIST().size(), 1);
    ASSERT_TRUE(w.A_SAVE());
    EXPECT_EQ(storedName(), QStringLiteral("元"));
}

}  // namespace
