// The postal-code dictionary refill (embedded engine) and its window.
#include "platform/ui/progress_window.h"
#include "app/maintenance/zip_refill.h"
#include "app/maintenance/zip_update_dialog.h"
#include "data/modules/dm_db_m.h"
#include "platform/text/cp932.h"
#include "tests/app/maintenance/maintenance_fixture.h"
#include "tests/support/test_db.h"

#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QWindow>
#include <QTimer>

namespace {

TEST(ZipText, LinesCodesAndLineCount)
{
    QStringList lines;
    // CRLF counts as one break, and a lone LF or CR as one each. The break at the very end does
    // not add an empty fifth line.
    zip::LineReader r(u"a\r\nb\nc\rd\r\n");
    QStringView l;
    while (r.next(l))
        lines << l.toString();
    EXPECT_EQ(lines, QStringList({"a", "b", "c", "d"}));

    EXPECT_EQ(zip::FormatZipCode(u"1000001"), QStringLiteral("100-0001"));
    // The length is not checked here: the hyphen follows the first three characters, and a text of
    // two characters simply gets it at the end.
    EXPECT_EQ(zip::FormatZipCode(u"12"), QStringLiteral("12-"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.csv"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Nine bytes repeated 1000 times make 9000. As 2048 = 3 * 682 + 2, the first block ends
    // between a CR and its LF, which a count by blocks must not take for two lines.
    f.write(QByteArray("a\r\nb\r\nc\r\n").repeated(1000));  // 3000 lines, across 2048-byte blocks
    f.close();
    // The second argument selects the way of counting. Here 0, 1 and 2 give the 3000 breaks plus
    // one and 3 gives the breaks alone; the unknown value 9 and a file that does not exist both
    // give 0.
    EXPECT_EQ(zip::GetLineCount(path, 1), 3001);
    EXPECT_EQ(zip::GetLineCount(path, 0), 3001);
    EXPECT_EQ(zip::GetLineCount(path, 2), 3001);
    EXPECT_EQ(zip::GetLineCount(path, 3), 3000);
    EXPECT_EQ(zip::GetLineCount(path, 9), 0);
    EXPECT_EQ(zip::GetLineCount(dir.filePath(QStringLiteral("none.csv")), 1), 0);
}

// Lines in the national file's format: 15 values, the code in column 2 and
// the names in 6, 7 and 8.
QString nationalLine(const QString &code, const QString &pref, const QString &city, const QString &town)
{
    // Columns count from 0. Column 1 is the first three digits padded with two spaces, so 1000001
    // gives "100  ". The arg call with several texts replaces all places at once, so a percent
    // sign in a name would not be taken for a place.
    return QStringLiteral("13101,\"%1\",\"%2\",\"ﾄｳｷｮｳﾄ\",\"ﾁﾖﾀﾞｸ\",\"ﾏﾙﾉｳﾁ\",\"%3\",\"%4\",\"%5\",0,0,1,0,0,0")
        .arg(code.left(3) + QStringLiteral("  "), code, pref, city, town);
}

// Each test starts from a dictionary of exactly one old row. A refused or aborted refill must
// leave that row and nothing else, which the tests check through rows().
class ZipUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db = testdb::freshCopy();
        dm.DB_PARAMS = testdb::embedded(db->data);
        dm.ZIP_PARAMS = testdb::embedded(db->zip);
        dm.ConnectDatabases();
        DM_db_m = &dm;
        prompts.install();
        // The dictionary as it was before the update.
        dm.SQLC_ZIP.execute(QStringLiteral("DELETE FROM T_ZIP"));
        dm.SQLC_ZIP.execute(
            QStringLiteral("INSERT INTO T_ZIP VALUES ('999-9999', '旧県', '旧市', '旧町')"));
    }
    void TearDown() override
    {
        Prompts::uninstall();
        DM_db_m = nullptr;
        dm.DisconnectDatabases();
    }
    QString writeFile(const QStringList &lines)
    {
        // Returns the path for E_CSV. The helper uses EXPECT because ASSERT leaves the function
        // without a value and so works only in void functions.
        const QString path = work.filePath(QStringLiteral("KEN_ALL.CSV"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Starts as false, so the check below passes only if the conversion reports that each
        // character could be written in CP932.
        bool lossless = false;
        f.write(text::ToCp932(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), &lossless));
        EXPECT_TRUE(lossless);
        return path;
    }
    QStringList rows()
    {
        // Sorted by code and then by town, so expected lists follow the codes and not the file:
        // 060-0042 comes first although its line is the second of the fixture.
        fb::Statement s(dm.SQLC_ZIP, QStringLiteral("SELECT ZIPCODE, TODOUHUKEN, SIKUTYOUSON, TYOUIKI FROM T_ZIP "
                                                    "ORDER BY ZIPCODE, TYOUIKI"));
        s.open();
        QStringList out;
        while (s.fetch())
            out << QStringList({s.asString(0), s.asString(1), s.asString(2), s.asString(3)}).join(u'|');
        return out;
    }
    QStringList fixture()
    {
        return {nationalLine("1000001", "東京都", "千代田区", "千代田"),
                nationalLine("0600042", "北海道", "札幌市中央区", "大通西（１～１９丁目）"),
                nationalLine("4520961", "愛知県", "清須市", "春日振形, 春日立作"),  // a comma inside quotes
                nationalLine("9071801", "沖縄県", "八重山郡与那国町", "与那国")};
    }

    PrivateSettings store;
    Prompts prompts;
    QTemporaryDir work;
    std::unique_ptr<testdb::Copy> db;
    TDM_db_m dm;
};

TEST_F(ZipUpdateTest, WindowReplacesTheDictionaryWithTheFile)
{
    TF_zip_update w;
    w.E_CSV->setText(writeFile(fixture()));
    EXPECT_TRUE(w.UpdateExecute());
    EXPECT_EQ(prompts.shown, QStringList{QStringLiteral("データ読み込みが完了しました。")});
    // The old 999-9999 row is gone, codes are stored with their hyphen, and the comma inside
    // quotes has not split the town name.
    EXPECT_EQ(rows(), QStringList({"060-0042|北海道|札幌市中央区|大通西（１～１９丁目）",
                                   "100-0001|東京都|千代田区|千代田",
                                   "452-0961|愛知県|清須市|春日振形, 春日立作",
                                   "907-1801|沖縄県|八重山郡与那国町|与那国"}));
    EXPECT_FALSE(dm.SQLC_ZIP.inTransaction());
    EXPECT_TRUE(dm.ZIP_FIND(QStringLiteral("452-0961")).has_value());
}

TEST_F(ZipUpdateTest, AbortHalfWayLeavesTheOldRows)
{
    QStringList lines;
    // The number is padded to two digits, so the codes run from 1000000 to 1000049 and each has
    // the seven digits the reader asks for.
    for (int i = 0; i < 50; ++i)
        lines << nationalLine(QStringLiteral("10000%1").arg(i, 2, 10, QLatin1Char('0')), "東京都", "千代田区", "町");
    TF_zip_update w;
    w.E_CSV->setText(writeFile(lines));
    // The user presses "中止" once a few rows are in.
    int seenMax = 0;
    // UpdateExecute does not return until the refill ends, so the click has to come from inside
    // it. A timer with interval 0 fires whenever events are processed during the refill.
    QTimer clicker;
    clicker.setInterval(0);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        // F_progress is null while no progress window exists. Waiting for a count of 10 out of 50
        // lines puts the abort in the middle of the refill.
        if (F_progress && F_progress->P_COUNT >= 10) {
            seenMax = F_progress->PB_NOW->maximum();
            F_progress->B_ABORT->click();
        }
    });
    clicker.start();
    EXPECT_FALSE(w.UpdateExecute());
    clicker.stop();
    // 50 lines, each ended by CRLF, hold 50 CRs. The value also proves that the timer found the
    // window, since seenMax would otherwise still be 0.
    EXPECT_EQ(seenMax, 51);  // CR count + 1
    EXPECT_TRUE(prompts.shown.isEmpty());
    // The old row is back and none of the new ones remain, so the abort undid the whole refill.
    EXPECT_EQ(rows(), QStringList{"999-9999|旧県|旧市|旧町"});
    EXPECT_FALSE(dm.SQLC_ZIP.inTransaction());
    EXPECT_EQ(F_progress, nullptr);
}

TEST_F(ZipUpdateTest, FaultyFilesAreRefusedNamingTheLineAndKeepTheOldRows)
{
    struct Case {
        const char *what;
        QByteArray bytes;
        QString message;
    };
    // Ends the last line with CRLF too, as writeFile does, so line numbers in the messages match
    // list positions plus one.
    const auto lines = [](QStringList l) { return text::ToCp932(l.join(QStringLiteral("\r\n")) + "\r\n"); };
    const auto lineError = [](int line, const QString &why) {
        return QStringLiteral("郵便番号データの %1 行目が読めません：").arg(line) + why;
    };
    QStringList shortLine = fixture();
    shortLine.insert(2, QStringLiteral("13101,\"100  \",\"1000002\",\"a\",\"b\",\"c\",\"東京都\",\"千代田区\""));
    QStringList tooLong = fixture();
    tooLong << nationalLine("1000003", "東京都", "千代田区", QString(201, u'長'));
    QStringList badCode = fixture();
    badCode[1] = nationalLine("060004", "北海道", "札幌市中央区", "大通西");
    QStringList blankLine = fixture();
    blankLine << QString();
    QByteArray notCp932 = lines(fixture());
    notCp932 += "13101,\"100  \",\"1000001\",\"\x82\",\"b\",\"c\",\"d\",\"e\",\"f\"\r\n";
    const Case cases[] = {
        {"an empty file", QByteArray(), zip::NoRowsText()},
        {"a line of eight values", lines(shortLine), lineError(3, QStringLiteral("列が足りません。"))},
        {"a name longer than its column", lines(tooLong), lineError(5, QStringLiteral("町域名が200文字を超えています。"))},
        {"a postal code of six digits", lines(badCode), lineError(2, QStringLiteral("郵便番号が7桁の数字ではありません。"))},
        {"a blank line", lines(blankLine), lineError(5, QStringLiteral("列が足りません。"))},
        {"not CP932", notCp932, lineError(5, QStringLiteral("Shift_JIS (CP932) の文字として読めないバイトがあります。"))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = work.filePath(QStringLiteral("bad.csv"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        prompts.shown.clear();
        TF_zip_update w;
        w.E_CSV->setText(path);
        EXPECT_FALSE(w.UpdateExecute());
        EXPECT_EQ(prompts.shown, QStringList{c.message});
        EXPECT_EQ(rows(), QStringList{"999-9999|旧県|旧市|旧町"});
        EXPECT_FALSE(dm.SQLC_ZIP.inTransaction());
    }
    // The refill on its own refuses a text without rows the same way.
    QString why;
    // Called without the window, to show that the refusal and its reason come from the refill
    // itself.
    EXPECT_EQ(zip::RefillZipTable(dm.SQLC_ZIP, u"", {}, &why), zip::RefillResult::Failed);
    EXPECT_EQ(why, zip::NoRowsText());
    EXPECT_EQ(rows(), QStringList{"999-9999|旧県|旧市|旧町"});
}

TEST_F(ZipUpdateTest, RefusalsBeforeAnythingIsTouched)
{
    TF_zip_update w;
    w.E_CSV->setText(QString());
    EXPECT_FALSE(w.UpdateExecute());
    w.E_CSV->setText(work.filePath(QStringLiteral("missing.csv")));
    EXPECT_FALSE(w.UpdateExecute());
    w.E_CSV->setText(writeFile(fixture()));
    // The test holds a transaction open itself, and the update must refuse instead of working
    // inside it. The file is valid here, so nothing else can cause the refusal.
    dm.SQLC_ZIP.startTransaction(1);
    EXPECT_FALSE(w.UpdateExecute());
    dm.SQLC_ZIP.rollback();
    EXPECT_EQ(prompts.shown, QStringList({QStringLiteral("読込むCSVファイルを指定してください。"),
                                          QStringLiteral("CSVファイルを読込むことができません。"),
                                          QStringLiteral("トランザクションエラーが発生しました。")}));
    EXPECT_EQ(rows(), QStringList{"999-9999|旧県|旧市|旧町"});
}

TEST_F(ZipUpdateTest, AddressIsStoredAndAnEmptyOneShowsTheDefaultAgain)
{
    {
        TF_zip_update w;
        EXPECT_EQ(w.E_URL->text(), TF_zip_update::DefaultUrl);
        w.E_URL->setText(QStringLiteral("https://example.invalid/zip"));
        w.SaveUrl();
    }
    {
        // A new window each time, so the text it shows must come from the stored setting and not
        // from the control of the earlier window.
        TF_zip_update w;
        EXPECT_EQ(w.E_URL->text(), QStringLiteral("https://example.invalid/zip"));
        // Saving an empty address is accepted and gives the same message as any other; the default
        // returns when the next window is created.
        w.E_URL->clear();
        w.SaveUrl();
    }
    TF_zip_update w;
    EXPECT_EQ(w.E_URL->text(), TF_zip_update::DefaultUrl);
    EXPECT_EQ(prompts.shown, QStringList({QStringLiteral("URLを保存しました。"), QStringLiteral("URLを保存しました。")}));
}

// The window stands over the main window it belongs to (a dialog-type
// window, which the window manager keeps above its owner), without
// modality; Escape closes it from any of its controls.
TEST_F(ZipUpdateTest, StaysOverTheMainWindowAndEscapeClosesIt)
{
    QWidget mainWindow;
    mainWindow.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&mainWindow));
    for (const char *control : {"E_URL", "E_CSV", "B_UPDATE"}) {
        SCOPED_TRACE(control);
        // Created on the heap because closing is expected to delete the window. The QPointer turns
        // null at that moment, which is what the wait below looks for.
        QPointer<TF_zip_update> w = new TF_zip_update(&mainWindow);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.data()));
        EXPECT_EQ(w->windowType(), Qt::Dialog);
        // The native handle exists only once the window has been created on the platform, so owner
        // and handle are compared after the window is exposed.
        ASSERT_NE(w->windowHandle(), nullptr);
        EXPECT_EQ(w->windowHandle()->transientParent(), mainWindow.windowHandle());
        EXPECT_EQ(w->windowModality(), Qt::NonModal);
        auto *at = w->findChild<QWidget *>(QLatin1String(control));
        ASSERT_NE(at, nullptr);
        at->setFocus();
        QTest::keyClick(at, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 2000));
        // Does nothing when Escape has already deleted the window; if the wait failed, it frees
        // the window before the next round.
        delete w.data();
    }
    EXPECT_TRUE(prompts.shown.isEmpty());
}

}  // namespace
