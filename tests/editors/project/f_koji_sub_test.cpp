// The project editor as a user meets it on the offscreen platform: its
// commands on the menu bar, the tool bar, the files' drop-down and the
// pop-ups; keys and clicks for the number, the save, the estimates'
// selection; the close question with a failing save; files and pictures
// that cannot be used; and the opening call of the estimate list.

#include "editors/project/f_koji_sub.h"

#include "app/grid/multi_title_grid.h"
#include "app/settings/main_settings.h"
#include "editors/project/koji_dialogs.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/file_prompt.h"
#include "tests/app/dialogs/dialog_fixture.h"
#include "tests/support/menu_walker.h"
#include "tests/support/named_inputs.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace project;
using menuwalk::Expect;
using menuwalk::MenuWalker;

namespace {

// Id of the project that storedProject() inserts and show() opens. Some SQL texts below spell the
// same digits out, so a change here has to be made there too.
const QString kProject = QStringLiteral("0000000901");

// Adds a temporary folder, a settings backup and SQL helpers to the dialog fixture. Tests queue
// message box replies in answers and read the displayed texts back from shown.
class KojiSubTest : public DialogFixture {
protected:
    // Order matters: the settings are copied before the first change, and the temporary folder is
    // checked before its path is used. TearDown() runs even if the assertion ends this method
    // early, so kept must already be filled by then.
    void SetUp() override
    {
        DialogFixture::SetUp();
        kept = settings::Current();
        settings::Current().SortOrder = QStringLiteral("登録順");
        ASSERT_TRUE(files.isValid());
        // Sends the grid layouts written on closing into the temporary folder. The last test looks
        // for them there, under names such as grids/F_koji_sub1.grd.
        settings::Current().GRIDPass = files.filePath(QStringLiteral("grids"));
        settings::Current().GridSave = QStringLiteral("True");
    }
    // The answerer and OnCreated are static and outlive a test, while the lambdas put into them
    // capture test locals by reference. They are emptied here so that no later test calls into a
    // dead stack frame.
    void TearDown() override
    {
        FilePrompt::setAnswerer({});
        TF_koji_sub::OnCreated = {};
        settings::Current() = kept;
        DialogFixture::TearDown();
    }
    // Runs one statement in its own transaction and commits at once, so rows are stored before a
    // window reads them. It must not be called while a test holds its own transaction open on this
    // connection.
    void exec(const QString &sql)
    {
        dm.SQLC_DB.startTransaction();
        dm.SQLC_DB.execute(sql);
        dm.SQLC_DB.commit();
    }
    // Gives the first column of the first row. A null value and a missing row both come back as an
    // empty string, so comparing with QString() proves "no project" only where the row is known to
    // exist.
    QString text(const QString &sql)
    {
        fb::Statement q(dm.SQLC_DB, sql);
        q.open();
        return q.fetch() && !q.isNull(0) ? q.asString(0) : QString();
    }
    // A stored project "8" with three estimates, one attached file.
    void storedProject()
    {
        // The first file has a path and a title, the second a title alone, which the menu test
        // needs for its missing entry. Nothing creates plan.pdf on disk. The two-argument arg()
        // fills both %2 in a single pass.
        exec(QStringLiteral("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD, KOJI_NAME, FILE_FOLDER, FILE1, FILE1_STR, "
                            "FILE2_STR) VALUES ('%1', '8', '改装', '%2', '%2/plan.pdf', '図面', '契約書')")
                 .arg(kProject, files.path()));
        // Yields ids 0000000501 to 0000000503, numbers 1 to 3 and amounts 1000, 2000 and 3000. The
        // first arg() fills both %1, so i = 2 gives '0000000502' and '2'.
        for (int i = 1; i <= 3; ++i)
            exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_ID, M_KEI_KOMI) VALUES "
                                "('000000050%1', '%1', '%2', %3)")
                     .arg(i)
                     .arg(kProject)
                     .arg(i * 1000));
    }
    // Opens the stored project for editing; storedProject() must have run. The id and the old
    // number are set before SetMode(false). A failed assertion leaves only this helper, and the
    // calling test goes on.
    void show(TF_koji_sub &w)
    {
        w.Project().OPEN_KOJI_ID = kProject;
        w.Project().OLD_CD = QStringLiteral("8");
        w.SetMode(false);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        // Keyboard focus needs an active window, and tests using this helper call setFocus()
        // before they type.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    // A new project made from the estimate 0000000501.
    void showNewFromEstimate(TF_koji_sub &w)
    {
        // The estimate must already be stored, and its id is set before SetMode(true). Callers
        // then find the new project's id in the estimate's row, although the project itself has
        // not been saved.
        w.Project().INS_M_ID = QStringLiteral("0000000501");
        w.SetMode(true);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    }
    // Centre of the row's cell in column 2, in viewport coordinates, which is why the mouse clicks
    // below are sent to the viewport.
    static QPoint rowPoint(grid::TMultiTitleJvDBGrid *g, int row)
    {
        return g->visualRect(g->model()->index(row, 2)).center();
    }

    // Copy of the global settings as they were before the test; TearDown() writes it back.
    TMainSettings kept;
    // Deleted with its contents when the fixture is destroyed, which is after TearDown() and after
    // the test's windows have gone.
    QTemporaryDir files;
};

// Collects the entries of both pop-ups, the tool bar, the drop-down and the menu bar into one
// walker, then checks them against one table. The walks must come before Check() and Find(), since
// those look at what was collected.
TEST_F(KojiSubTest, CommandsStandWhereTheUserFindsThem)
{
    storedProject();
    TF_koji_sub w(dm, &lookup);
    show(w);
    MenuWalker walk(w);
    const QPoint row = rowPoint(w.DBGrid1, 0);
    ASSERT_TRUE(walk.WalkPopup(w.DBGrid1, row, QStringLiteral("PM_MITSUMORI")));
    // The picture page is brought to the front before the pop-up is requested on its first image.
    w.Pages->setCurrentWidget(w.TS_IMAGE);
    ASSERT_TRUE(walk.WalkPopup(w.Image[0], QPoint(10, 10), QStringLiteral("PM_IMAGE1")));
    ASSERT_TRUE(walk.WalkToolBar());
    ASSERT_TRUE(walk.WalkDropDown(QStringLiteral("書類(&E)")));
    ASSERT_TRUE(walk.WalkMenuBar());
    const QString F = QStringLiteral("menu:ファイル");
    const QString D = QStringLiteral("toolbar:書類(&E)");
    const std::optional<bool> on = true;
    const std::vector<Expect> table = {
        {"保存", F, on},
        {"サーバ接続確認", F, on},
        {"住所ほかの編集", F, on},
        {"フォルダを開く", F + "/書類", on},
        {"タイトルの変更", F + "/書類", on},
        {"図面", F + "/書類", on},
        {"プロパティ", F, on},
        {"閉じる", F, on},
        {"マニュアル", QStringLiteral("menu:ヘルプ"), on},
        {"ホームページ", QStringLiteral("menu:ヘルプ"), on},
        {"保存(&S)", "toolbar", on},
        {"書類(&E)", "toolbar", on},
        {" 閉じる(&C) ", "toolbar", on},
        {"フォルダを開く", D, on},
        {"タイトルの変更", D, on},
        {"図面", D, on},
        {"すべて選択", "popup:PM_MITSUMORI", on},
        {"画像ファイルを選択", "popup:PM_IMAGE1", on},
        {"開く", "popup:PM_IMAGE1", on},
    };
    // Compares with an empty list rather than testing a flag, so a failure prints the entries that
    // do not match.
    EXPECT_EQ(walk.Check(table), QStringList());
    // A file without a path is in neither menu, whatever its title.
    EXPECT_TRUE(walk.Find(QStringLiteral("契約書")).isEmpty());
    // No contract command stands anywhere.
    EXPECT_TRUE(walk.Find(QStringLiteral("契約")).isEmpty());
    w.close();
}

// Money as the eye reads it: the totals panel's amounts and the amounts of
// the document grids, all with thousands separators.
TEST_F(KojiSubTest, MoneyShowsThousandsSeparators)
{
    // Seven digits give two separators, so 1234567 must read 1,234,567. The five totals and the
    // three estimates share this value, which lets one expected text serve for all.
    storedProject();
    exec(QStringLiteral("UPDATE T_KOJI SET M_KEI_KOMI = 1234567, Y_KEI_KOMI = 1234567, S_KEI_KOMI = 1234567, "
                        "N_KEI_KOMI = 1234567, T_KEI_KOMI = 1234567 WHERE KOJI_ID = '%1'")
             .arg(kProject));
    // Has no WHERE clause, so all three estimates get the amount; the expected list of three equal
    // texts below depends on it.
    exec(QStringLiteral("UPDATE T_MITSUMORI SET M_KEI_KOMI = 1234567"));
    TF_koji_sub w(dm, &lookup);
    show(w);
    for (const char *field : {"M_KEI_KOMI", "Y_KEI_KOMI", "S_KEI_KOMI", "T_KEI_KOMI", "N_KEI_KOMI"})
        EXPECT_EQ(w.TotalEdits.value(QLatin1String(field))->text(), u"1,234,567") << field;
    QStringList amounts;
    // A grid paints just the cells in view, so a narrow window could leave the amount column
    // undrawn and the list empty.
    w.resize(1600, w.height());  // the amount column in sight
    // The existing draw handler is kept and called first inside the wrapper, so the text recorded
    // is the one that remains after that handler has run.
    const auto drawn = w.DBGrid1->OnDrawColumnCell;
    w.DBGrid1->OnDrawColumnCell = [&](grid::CellDraw &c) {
        if (drawn)
            drawn(c);
        if (c.gridColumn && c.gridColumn->fieldName == QLatin1String("M_KEI_KOMI"))
            amounts << c.text;
    };
    // Paints the viewport immediately, without returning to the event loop, so the three rows are
    // recorded once each.
    w.DBGrid1->viewport()->grab();
    // The wrapper refers to local variables, so the former handler goes back before they leave
    // scope.
    w.DBGrid1->OnDrawColumnCell = drawn;
    EXPECT_EQ(amounts, QStringList(3, QStringLiteral("1,234,567")));
}

// Every input of the project's header is named by its caption.
TEST_F(KojiSubTest, TheHeadersInputsAreNamedByTheirCaptions)
{
    storedProject();
    TF_koji_sub w(dm, &lookup);
    show(w);
    testsupport::ExpectNamedInputs(*w.P_HEADER, {{"工事No", "DBE_KOJI_CD"},
                                                 {"顧客名", "DBE_CUST_NAME"},
                                                 {"工事名", "DBE_KOJI_NAME"},
                                                 {"見積・請求先", "DBE_K_SAKI"},
                                                 {"担当者", "DBE_SYAIN_ID"},
                                                 {"完成日", "DBE_KOKI_E"},
                                                 {"フォルダ", "DBE_FILE_FOLDER"},
                                                 {"備考", "DBE_BIKOU"}});
    // The totals are looked up by field name, not by object name, so this one is checked apart
    // from the header's inputs.
    EXPECT_EQ(w.TotalEdits.value(QStringLiteral("MISEIKYU_KOMI"))->accessibleName(), u"未請求金額");
}

// A customer's code typed into 顧客名 takes that customer, as the customer
// list would; a text that is no customer's code stays the name.
TEST_F(KojiSubTest, ACustomerCodeTypedAsTheNameTakesThatCustomer)
{
    storedProject();
    exec(QStringLiteral("INSERT INTO T_CUSTMOR (CUST_ID, CUST_CD, CUST_NAME, KEISYO, M_SAKI, TEL, ADDRESS1) VALUES "
                        "('0000000077', 'C77', '山田工務店', '御中', '山田工務店 本社', '03-1234-5678', '東京都')"));
    // Fixed before the window opens so that the result does not depend on the setting's previous
    // value; TearDown() restores it.
    settings::Current().KOJI_BASYO_TENKI_FLG = QStringLiteral("False");
    TF_koji_sub w(dm, &lookup);
    show(w);
    ds::ClientDataSet &k = w.Project().Koji();
    // Replaces the whole name and finishes with Return. The text arrives as an input method
    // commit, because Japanese characters have no key to click. The wait and processEvents() let
    // queued work finish before the row is read.
    auto typeName = [&](const QString &typed) {
        w.DBE_CUST_NAME->setFocus();
        w.DBE_CUST_NAME->selectAll();
        QInputMethodEvent commit;
        commit.setCommitString(typed);
        QApplication::sendEvent(w.DBE_CUST_NAME, &commit);
        QTest::keyClick(w.DBE_CUST_NAME, Qt::Key_Return);
        QTest::qWait(0);
        QCoreApplication::processEvents();
    };
    typeName(QStringLiteral("C77"));
    EXPECT_EQ(k.FieldByName(QStringLiteral("CUST_NAME")).AsString(), u"山田工務店");
    EXPECT_EQ(k.FieldByName(QStringLiteral("K_SAKI")).AsString(), u"山田工務店 本社");
    EXPECT_EQ(k.FieldByName(QStringLiteral("TEL")).AsString(), u"03-1234-5678");
    EXPECT_EQ(w.DBE_CUST_NAME->text(), u"山田工務店");
    // C78 matches no stored customer, so the text stays as typed. The billing name still holds the
    // value taken from C77, which shows that a plain name leaves the other customer fields alone.
    typeName(QStringLiteral("C78 新しいお客様"));
    EXPECT_EQ(k.FieldByName(QStringLiteral("CUST_NAME")).AsString(), u"C78 新しいお客様");
    EXPECT_EQ(k.FieldByName(QStringLiteral("K_SAKI")).AsString(), u"山田工務店 本社");
}

// One window goes through numbering, saving, selecting and sorting in turn. Later steps build on
// earlier ones, above all on the current row and the anchor left by the previous click.
TEST_F(KojiSubTest, KeysDrawTheNumberSaveAndSelectEstimates)
{
    storedProject();
    // Gives F4 a number to continue from: 0041 leads to 0042 with its leading zeros, although the
    // open project has the number 8.
    exec("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD) VALUES ('0000000902', '0041')");
    TF_koji_sub w(dm, &lookup);
    show(w);
    EXPECT_EQ(w.findChild<QLabel *>(QStringLiteral("L_TAX"))->text(), QStringLiteral("【税込】"));
    // F4 in the number: the question, then the next number.
    w.DBE_KOJI_CD->setFocus();
    // The reply has to be queued before the key press, because the question is answered while
    // keyClick() is still running.
    answers = {MessageBox::Result::Yes};
    QTest::keyClick(w.DBE_KOJI_CD, Qt::Key_F4);
    EXPECT_EQ(w.DBE_KOJI_CD->text(), QStringLiteral("0042"));
    QTest::keyClicks(w.DBE_KOJI_NAME, QStringLiteral("X"));
    QTest::keyClick(w.DBE_KOJI_NAME, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(w.COMMIT_FLG());
    EXPECT_EQ(text(QStringLiteral("SELECT KOJI_CD FROM T_KOJI WHERE KOJI_ID = '%1'").arg(kProject)),
              QStringLiteral("0042"));
    // After a save the remembered old number follows the stored one, so it moves from 8 to 0042.
    EXPECT_EQ(w.Project().OLD_CD, QStringLiteral("0042"));

    // The estimates: the first one selected at opening; Ctrl adds and
    // removes, Shift takes the range from the anchor, a plain click on a
    // selected row keeps the selection.
    EXPECT_EQ(w.SL_MITSUMORI_LIST, QStringList{QStringLiteral("0000000501")});
    w.DBGrid1->setFocus();
    auto click = [&](int row, Qt::KeyboardModifiers mods) {
        QTest::mouseClick(w.DBGrid1->viewport(), Qt::LeftButton, mods, rowPoint(w.DBGrid1, row));
    };
    // Row 2 is estimate 0000000503. The first Ctrl click adds it to 0000000501 and the second
    // takes it out again.
    click(2, Qt::ControlModifier);
    EXPECT_EQ(w.SL_MITSUMORI_LIST, (QStringList{QStringLiteral("0000000501"), QStringLiteral("0000000503")}));
    click(2, Qt::ControlModifier);
    EXPECT_EQ(w.SL_MITSUMORI_LIST, QStringList{QStringLiteral("0000000501")});
    // The plain click sets the anchor at row 0, so the Shift click on row 2 covers rows 0 to 2,
    // three estimates.
    click(0, Qt::NoModifier);
    click(2, Qt::ShiftModifier);
    EXPECT_EQ(w.SL_MITSUMORI_LIST.size(), 3);
    // Row 1 is already selected, so all three stay selected, but it becomes the current row. The
    // Down key that follows therefore lands on row 2, estimate 0000000503.
    click(1, Qt::NoModifier);
    EXPECT_EQ(w.SL_MITSUMORI_LIST.size(), 3);
    // A key move without Ctrl or Shift makes the current row the selection.
    QTest::keyClick(w.DBGrid1, Qt::Key_Down);
    EXPECT_EQ(w.SL_MITSUMORI_LIST, QStringList{QStringLiteral("0000000503")});
    QTest::keyClick(w.DBGrid1, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w.SL_MITSUMORI_LIST.size(), 3);
    // A title click sorts by the column, ties by id.
    w.Project().List(ListKind::Estimates).SetIndexFieldNames(QString());
    // Emits the grid's signal directly instead of clicking the header. The sort was cleared just
    // before, so the index read next can come only from this signal.
    emit w.DBGrid1->titleClicked(QStringLiteral("M_KEI_KOMI"));
    EXPECT_EQ(w.Project().List(ListKind::Estimates).IndexFieldNames(), QStringLiteral("M_KEI_KOMI;M_ID"));
    EXPECT_EQ(w.Project().SEIKYU_GOKEI_INSERT_ORDER_COLUMN, QStringLiteral("M_KEI_KOMI"));
    w.Project().List(ListKind::Estimates).SetIndexFieldNames(QString());
    w.close();
}

// The estimate starts without a project and has two orders. Opening the editor attaches it in the
// database at once, so closing without a save has to undo a change that is already stored.
TEST_F(KojiSubTest, CloseWithAFailingSaveStaysOpenAndNoDetachesTheEstimate)
{
    exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME) VALUES ('0000000501', '7', '外壁')");
    exec("INSERT INTO T_TYUMON (T_ID, T_NO, M_ID) VALUES ('0000000601', '7-001', '0000000501')");
    exec("INSERT INTO T_TYUMON (T_ID, T_NO, M_ID) VALUES ('0000000602', '7-002', '0000000501')");
    TF_koji_sub w(dm, &lookup);
    showNewFromEstimate(w);
    const QString id = w.Project().KojiId();
    EXPECT_EQ(w.DBE_KOJI_NAME->text(), QStringLiteral("外壁"));
    // Read from the database, not from the window: the link is stored before anything is saved.
    EXPECT_EQ(text("SELECT KOJI_ID FROM T_MITSUMORI WHERE M_ID = '0000000501'"), id);
    QTest::keyClicks(w.DBE_KOJI_CD, QStringLiteral("K1"));

    // Yes, and the save fails: the window stays with the edits.
    dm.SQLC_DB.startTransaction();
    answers = {MessageBox::Result::Yes};
    shown.clear();
    w.close();
    dm.SQLC_DB.rollback();
    EXPECT_TRUE(w.isVisible());
    // The order counts: first the close question, answered with Yes, then the error from the
    // failed save.
    EXPECT_EQ(shown, (QStringList{kCloseQuestionText, kRegisterErrorText}));
    EXPECT_EQ(w.DBE_KOJI_CD->text(), QStringLiteral("K1"));

    // No: nothing stays attached to the project that was never stored.
    answers = {MessageBox::Result::No};
    // The same window is closed a second time. The estimate and both orders lose their project,
    // giving counts of 1 and 2, and the project table stays empty.
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.COMMIT_FLG());
    EXPECT_EQ(text("SELECT COUNT(*) FROM T_MITSUMORI WHERE KOJI_ID IS NULL"), QStringLiteral("1"));
    EXPECT_EQ(text("SELECT COUNT(*) FROM T_TYUMON WHERE KOJI_ID IS NULL"), QStringLiteral("2"));
    EXPECT_EQ(text("SELECT COUNT(*) FROM T_KOJI"), QStringLiteral("0"));
}

// A new project made from an estimate of another project, closed with No:
// the estimate and its order lose their project (they do not go back to the
// one they had), unless the estimate was locked meanwhile, which stays as it
// is, without a word.
TEST_F(KojiSubTest, NoOnANewProjectDetachesWhatIsNotLocked)
{
    storedProject();
    exec("INSERT INTO T_TYUMON (T_ID, T_NO, M_ID, KOJI_ID) VALUES ('0000000601', '1-001', '0000000501', '0000000901')");
    // Switches the lock table on and reopens the lookup dataset, which would otherwise still hold
    // the rows read earlier.
    exec("UPDATE T_LOCK SET USE_FLG = 1");
    lookup.CDS_T_LOCK->Close();
    lookup.CDS_T_LOCK->Open(dm.SQLC_DB);
    // In the first round the estimate goes from 0000000901 to the new id and then to null. In the
    // second it is locked after the attachment and keeps the new id, although that project is
    // never stored.
    for (bool locked : {false, true}) {
        SCOPED_TRACE(locked ? "locked meanwhile" : "not locked");
        // Resets lock and project for both rounds, since the first one leaves the estimate and its
        // order without a project.
        exec("UPDATE T_MITSUMORI SET LOCK_FLG = NULL, KOJI_ID = '0000000901' WHERE M_ID = '0000000501'");
        exec("UPDATE T_TYUMON SET KOJI_ID = '0000000901'");
        TF_koji_sub w(dm, &lookup);
        showNewFromEstimate(w);
        const QString id = w.Project().KojiId();
        ASSERT_EQ(text("SELECT KOJI_ID FROM T_MITSUMORI WHERE M_ID = '0000000501'"), id);
        // The lock is set behind the open window's back, so the editor can notice it only by
        // looking at the database again on closing.
        if (locked)
            exec("UPDATE T_MITSUMORI SET LOCK_FLG = 'ロック' WHERE M_ID = '0000000501'");
        QTest::keyClicks(w.DBE_KOJI_CD, QStringLiteral("K1"));
        answers = {MessageBox::Result::No};
        shown.clear();
        // Closes through the tool bar entry; the caption includes its leading and trailing space.
        ASSERT_TRUE(menuwalk::Choose(w, QStringLiteral("toolbar"), QStringLiteral(" 閉じる(&C) ")));
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(shown, QStringList{kCloseQuestionText});
        // Null reads back as an empty string from text(), so QString() stands for a detached row.
        const QString now = locked ? id : QString();
        EXPECT_EQ(text("SELECT KOJI_ID FROM T_MITSUMORI WHERE M_ID = '0000000501'"), now);
        EXPECT_EQ(text("SELECT KOJI_ID FROM T_TYUMON WHERE T_ID = '0000000601'"), now);
        EXPECT_EQ(text("SELECT KOJI_ID FROM T_MITSUMORI WHERE M_ID = '0000000502'"), kProject);  // not touched
        // One row is the stored project 0000000901; the new one must not have been added.
        EXPECT_EQ(text("SELECT COUNT(*) FROM T_KOJI"), QStringLiteral("1"));
    }
}

// Replaces the file dialog with answerers that return a missing file, a broken picture and a good
// one in turn. The field arrays count from 0, so DBE_FILE[1] belongs to FILE2.
TEST_F(KojiSubTest, MissingFilesAndUnreadablePicturesAreReported)
{
    storedProject();
    TF_koji_sub w(dm, &lookup);
    show(w);
    // Also checks that the prompt starts in the project's own folder. The name returned belongs to
    // a file that is never created.
    FilePrompt::setAnswerer([&](const FilePrompt::Request &r) {
        EXPECT_EQ(r.folder, files.path());
        return files.filePath(QStringLiteral("gone.pdf"));
    });
    shown.clear();
    w.DBE_FILE[1]->clickButton();
    EXPECT_EQ(shown, QStringList{kFileMissingText});
    // A rejected file must leave the field null, not merely show the message.
    EXPECT_TRUE(w.Project().Koji().FieldByName(QStringLiteral("FILE2")).IsNull());

    // A file inside the project folder is shown relative to it.
    EXPECT_EQ(w.DBE_FILE[0]->text(), QStringLiteral("plan.pdf"));

    const QString bad = files.filePath(QStringLiteral("bad.png"));
    {
        // The inner block closes the file and so flushes it before the editor tries to load it.
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture at all");
    }
    FilePrompt::setAnswerer([&](const FilePrompt::Request &) { return bad; });
    shown.clear();
    w.DBE_IMAGE[2]->clickButton();
    EXPECT_EQ(w.Pages->currentWidget(), w.TS_IMAGE);
    ASSERT_EQ(shown.size(), 1);
    // Compares just the beginning, so whatever text follows the fixed sentence is not part of the
    // expectation.
    EXPECT_TRUE(shown.first().startsWith(QStringLiteral("画像を読み込めません。")));
    EXPECT_TRUE(w.Image[2]->pixmap().isNull());

    // A good picture is drawn; clearing its path by hand clears it at once.
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::blue);
    // The mixed-case ending shows that the picture is accepted whatever the case of its suffix.
    // Saving names the PNG format explicitly and so does not depend on that ending.
    const QString good = files.filePath(QStringLiteral("good.pNg"));
    ASSERT_TRUE(img.save(good, "PNG"));
    FilePrompt::setAnswerer([&](const FilePrompt::Request &) { return good; });
    w.DBE_IMAGE[2]->clickButton();
    EXPECT_FALSE(w.Image[2]->pixmap().isNull());
    w.DBE_IMAGE[2]->setFocus();
    w.DBE_IMAGE[2]->selectAll();
    QTest::keyClick(w.DBE_IMAGE[2], Qt::Key_Delete);
    // Tab leaves the field, which completes the edit; the picture must be gone without any save.
    QTest::keyClick(w.DBE_IMAGE[2], Qt::Key_Tab);
    EXPECT_TRUE(w.Image[2]->pixmap().isNull());

    // The chosen picture paths are unsaved edits, so the close question is answered with No.
    answers = {MessageBox::Result::No};
    w.close();
}

// Calls the editor through the opener that the estimate list uses. That call blocks while the
// window is open, so the typing and saving are scheduled beforehand from OnCreated.
TEST_F(KojiSubTest, EstimateListOpensTheEditorModally)
{
    exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME) VALUES ('0000000501', '7', '外壁')");
    RegisterProjectEditor();
    ASSERT_TRUE(bool(lists::EstimateOpeners().project));
    QString kubun;
    TF_koji_sub::OnCreated = [&](TF_koji_sub &w) {
        // A zero timer fires once the event loop runs, by which time the modal editor is up. An
        // assertion failing in here leaves only this lambda.
        QTimer::singleShot(0, &w, [&] {
            TF_koji_sub *open = F_koji_sub;
            ASSERT_NE(open, nullptr);
            kubun = open->KubunCaption();
            QTest::keyClicks(open->DBE_KOJI_CD, QStringLiteral("K7"));
            // The test never closes the window itself, so the save has to end the modal call.
            open->A_COMMITExecute();
        });
    };
    lists::ProjectOpenRequest r;
    r.OPEN_KOJI_ID = kNoId;
    r.INS_M_ID = QStringLiteral("0000000501");
    r.isNew = true;
    lists::EstimateOpeners().project(nullptr, r);
    // The openers are global and TearDown() does not reset them, so the registration is undone
    // here.
    lists::EstimateOpeners() = {};
    EXPECT_EQ(F_koji_sub, nullptr);
    EXPECT_EQ(kubun, kModeNew);
    // The editor chose the new id, so it is found through the typed number K7 and then compared
    // with the estimate's link.
    const QString id = text("SELECT KOJI_ID FROM T_KOJI WHERE KOJI_CD = 'K7'");
    EXPECT_FALSE(id.isEmpty());
    EXPECT_EQ(text("SELECT KOJI_ID FROM T_MITSUMORI WHERE M_ID = '0000000501'"), id);
    EXPECT_EQ(text(QStringLiteral("SELECT KOJI_NAME FROM T_KOJI WHERE KOJI_ID = '%1'").arg(id)),
              QStringLiteral("外壁"));
}

// The dialogs edit the project's row in memory. The values are read from the dataset after each
// dialog is gone, and the final query shows that answering No leaves the database as it was.
TEST_F(KojiSubTest, DialogsWriteIntoTheRow)
{
    storedProject();
    TF_koji_sub w(dm, &lookup);
    show(w);
    ds::ClientDataSet &k = w.Project().Koji();
    {
        window::TPropertiesDialog dlg(ProjectDialogKind(), k, lookup.CDS_T_K_FOLDER, &w);
        EXPECT_EQ(dlg.L_ID->objectName(), QStringLiteral("L_KOJI_ID"));
        EXPECT_EQ(dlg.L_ID->text(), kProject);
        EXPECT_EQ(dlg.L_NO->text(), QStringLiteral("8"));
        EXPECT_EQ(dlg.ShownFolder(), k.FieldByName(QStringLiteral("K_FOLDER_ID")).AsString());
        dlg.SelectFolder(QStringLiteral("0000000000"));
    }
    EXPECT_EQ(k.FieldByName(QStringLiteral("K_FOLDER_ID")).AsString(), QStringLiteral("0000000000"));
    // Stands in for the postcode search and returns a fixed code. The hook is static and
    // TearDown() does not clear it, so it is emptied after the block.
    window::TAddressDialog::ZipSearch = [](QWidget *) { return std::optional<QString>(QStringLiteral("9999999")); };
    {
        window::TAddressDialog dlg(ProjectDialogKind(), k, &w);
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("住所等の入力"));
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        QTest::keyClicks(dlg.DBE_AD4, QStringLiteral("1-2"));
        ASSERT_NE(dlg.DBE_KEISYO, nullptr);
        dlg.DBE_KEISYO->setFocus();
        // The form of address is an editable combo box, so the typing goes to its line edit,
        // replacing what was there.
        dlg.DBE_KEISYO->lineEdit()->selectAll();
        QTest::keyClicks(dlg.DBE_KEISYO->lineEdit(), QStringLiteral("Dono"));
        // Runs the stubbed search, whose 9999999 must end up in YUBIN.
        dlg.A_YUBINExecute();
        // It closes by its button, keeping what was typed, and by Escape,
        // which first drops the text still being typed in a field.
        ASSERT_NE(dlg.B_CLOSE, nullptr);
        EXPECT_EQ(dlg.B_CLOSE->text(), QStringLiteral("閉じる(&C)"));
        QTest::mouseClick(dlg.B_CLOSE, Qt::LeftButton);
        EXPECT_FALSE(dlg.isVisible());
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        dlg.DBE_AD5->setFocus();
        QTest::keyClicks(dlg.DBE_AD5, QStringLiteral("B2"));
        // The first Escape empties the field and leaves the dialog open; with nothing left being
        // typed, the second one closes it.
        QTest::keyClick(dlg.DBE_AD5, Qt::Key_Escape);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_TRUE(dlg.DBE_AD5->text().isEmpty());
        QTest::keyClick(dlg.DBE_AD5, Qt::Key_Escape);
        EXPECT_FALSE(dlg.isVisible());
    }
    window::TAddressDialog::ZipSearch = {};
    EXPECT_EQ(k.FieldByName(QStringLiteral("KEISYO")).AsString(), QStringLiteral("Dono"));
    EXPECT_EQ(k.FieldByName(QStringLiteral("YUBIN")).AsString(), QStringLiteral("9999999"));
    EXPECT_EQ(k.FieldByName(QStringLiteral("ADDRESS4")).AsString(), QStringLiteral("1-2"));
    {
        TF_koji_str_title dlg(k, &w);
        dlg.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
        dlg.DBE_FILE_STR[1]->selectAll();
        QTest::keyClicks(dlg.DBE_FILE_STR[1], QStringLiteral("ab"));
        // Ends the dialog with the rejected result, yet the typed title must still reach the row.
        dlg.done(0);
    }
    EXPECT_EQ(k.FieldByName(QStringLiteral("FILE2_STR")).AsString(), QStringLiteral("ab"));
    answers = {MessageBox::Result::No};
    w.close();
    // The row held "ab" a moment ago, but the stored title is still the one from storedProject().
    EXPECT_EQ(text(QStringLiteral("SELECT FILE2_STR FROM T_KOJI WHERE KOJI_ID = '%1'").arg(kProject)),
              QStringLiteral("契約書"));
    // Closing wrote the four grids' layouts.
    for (const char *n : {"1", "3", "4", "5"})
        EXPECT_TRUE(QFile::exists(files.filePath(QStringLiteral("grids/F_koji_sub%1.grd").arg(QLatin1String(n))))) << n;
}

}  // namespace
