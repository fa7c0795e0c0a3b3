// The employees end to end on a fresh database: the editor's birth date,
// seal image, left mark and code checks, the pick list's code prefix and
// its refused deletes, and the master window's silent skips.

#include "app/common/calendar_dialog.h"
#include "data/modules/dm_db_m.h"
#include "masters/syain.h"
#include "masters/syain_sub.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/file_prompt.h"
#include "tests/masters/masters_fixture.h"

#include <QCoreApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>

using namespace masters;

namespace {

using R = MessageBox::Result;

// Each test starts with T_SYAIN empty, so expected lists, counts and next codes depend only on
// rows the test inserts. The helpers insert and read through SQL statements of their own, so a
// check sees what was stored and not what an editor's controls still show.
class EmployeesTest : public MastersFixture {
protected:
    void SetUp() override
    {
        MastersFixture::SetUp();
        exec(QStringLiteral("DELETE FROM T_SYAIN"));
    }
    void TearDown() override
    {
        // The answerer is static and outlives the test. The seal image test installs a lambda that
        // holds references to its locals, so it has to go before another test can ask for a file.
        FilePrompt::setAnswerer({});
        MastersFixture::TearDown();
    }
    // The values are bound as parameters, so a code with a quote such as O'1 can be passed as it
    // is, with no doubling.
    void employee(const QString &id, const QString &cd, const QString &name = QStringLiteral("社員"),
                  const QString &kana = {})
    {
        fb::Statement s(dm.SQLC_DB, QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME, "
                                                   "SYAIN_NAME_KANA) VALUES (:I, :C, :N, :K)"));
        s.set(QStringLiteral("I"), id);
        s.set(QStringLiteral("C"), cd);
        s.set(QStringLiteral("N"), name);
        s.set(QStringLiteral("K"), kana);
        s.execute();
    }
    QString text(const QString &sql)
    {
        fb::Statement s(dm.SQLC_DB, sql);
        s.open();
        return !s.fetch() ? QStringLiteral("<none>") : s.isNull(0) ? QStringLiteral("<null>") : s.asString(0);
    }
    // Reads by visible row number in the order the dataset presents, so the result shows sorting
    // and filtering as well as content.
    static QStringList column(ds::ClientDataSet &d, const QString &field)
    {
        QStringList r;
        const int i = d.FieldByName(field).Index();
        for (int row = 0; row < d.RecordCount(); ++row)
            r << d.VisibleValue(row, i).toString();
        return r;
    }
    // An empty id opens the editor for a new employee. Mode, id and old code are set before show.
    // The tests move the focus and press keys, so the window is activated and must be exposed
    // before it is handed back.
    std::unique_ptr<TF_syain_sub> editor(const QString &id, const QString &oldCode)
    {
        auto d = std::make_unique<TF_syain_sub>(nullptr);
        d->SetMode(id.isEmpty());
        d->OPEN_SYAIN_ID = id;
        d->OLD_CD = oldCode;
        d->show();
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        return d;
    }
    // There is no WHERE, so this suits tests with a single employee. The cast to text keeps the
    // time of day, which shows whether a stored 13:00 was dropped or left alone.
    QString birth() { return text(QStringLiteral("SELECT CAST(BIRTH AS VARCHAR(30)) FROM T_SYAIN")); }
};

// The row begins with a time of 13:00. An accepted date must come back as midnight, which proves
// both the write and the loss of the time; a refused one must leave 13:00 as it was.
TEST_F(EmployeesTest, BirthDatesAreStoredWithoutTimeClearedOrRefused)
{
    struct Case {
        const char *typed;
        const char *stored;  // after 登録; the earlier value when refused
        bool refused;
    };
    // 2024/2/30 has the form of a date but names no real day, so it is refused just like abc.
    // Empty text is accepted and clears the column to NULL.
    const Case cases[] = {
        {"2024/1/5", "2024-01-05 00:00:00.0000", false},
        {"2024/01/05", "2024-01-05 00:00:00.0000", false},
        {"", "<null>", false},
        {"2024/2/30", "1990-03-04 13:00:00.0000", true},
        {"abc", "1990-03-04 13:00:00.0000", true},
    };
    for (const Case &c : cases) {
        // An earlier case may have changed or cleared the birth date, so each case puts the row
        // back first.
        exec(QStringLiteral("DELETE FROM T_SYAIN"));
        exec(QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME, BIRTH) "
                            "VALUES ('9000000001', '1', '山田', '1990-03-04 13:00')"));
        shown.clear();
        auto d = editor(QStringLiteral("9000000001"), QStringLiteral("1"));
        type(d->DBE_BIRTH, QString::fromUtf8(c.typed));
        d->DBE_TEL->setFocus();  // leaving the field writes the text
        // Lets events queued by the focus change run before the message and the focus are checked.
        QCoreApplication::processEvents();
        // value(0) on an empty list gives an empty string, so for accepted text this same line
        // checks that no message came up.
        EXPECT_EQ(shown.value(0), c.refused ? TDM_db_m::DateErrorText : QString()) << c.typed;
        if (c.refused) {
            EXPECT_TRUE(d->DBE_BIRTH->hasFocus()) << c.typed;
            // Typed again and saved at once: refused, nothing written.
            type(d->DBE_BIRTH, QString::fromUtf8(c.typed));
            // The field is not left this time, so the save itself has to convert the pending text
            // and refuse it.
            EXPECT_FALSE(d->A_COMMITExecute()) << c.typed;
            EXPECT_TRUE(d->isVisible());
            d->CANCEL_SUB();
        } else {
            EXPECT_TRUE(d->A_COMMITExecute()) << c.typed << shown.join(u'|').toStdString();
        }
        EXPECT_EQ(birth(), QString::fromUtf8(c.stored)) << c.typed;
    }
}

TEST_F(EmployeesTest, CalendarStartsOnTheBirthDateAndWritesTheChosenDay)
{
    exec(QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME, BIRTH) "
                        "VALUES ('9000000001', '1', '山田', '1990-03-04 13:00')"));
    auto d = editor(QStringLiteral("9000000001"), QStringLiteral("1"));
    QString title;
    QDate start;
    // The handler must be in place before F4, because the key press does not return until the
    // modal calendar is closed. It copies title and start date out for checking afterwards. A
    // failed ASSERT in here leaves only the lambda, not the test.
    onModal([&](QWidget *w) {
        auto *cal = qobject_cast<TF_calendar *>(w);
        ASSERT_TRUE(cal);
        title = cal->windowTitle();
        start = cal->MonthCalendar->selectedDate();
        cal->MonthCalendar->setSelectedDate(QDate(2000, 2, 29));
        cal->B_OK->click();
    });
    d->DBE_BIRTH->setFocus();
    QTest::keyClick(d->DBE_BIRTH, Qt::Key_F4);  // the picker of the focused field
    EXPECT_EQ(title, QStringLiteral("生年月日"));
    EXPECT_EQ(start, QDate(1990, 3, 4));
    // The chosen day reaches the table only with this save. The old 13:00 goes with the old date,
    // so the result is midnight of the leap day 2000-02-29.
    ASSERT_TRUE(d->A_COMMITExecute());
    EXPECT_EQ(birth(), QStringLiteral("2000-02-29 00:00:00.0000"));
}

TEST_F(EmployeesTest, SealImagesAreShownOrLeaveTheCaption)
{
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("seal.png"));
    // All pixels are transparent except one in the middle, so the alpha of the corner tells
    // whether transparency survived the loading.
    QImage alpha(20, 20, QImage::Format_ARGB32);
    alpha.fill(Qt::transparent);
    alpha.setPixelColor(10, 10, Qt::red);
    ASSERT_TRUE(alpha.save(png));
    // The same bytes under another spelling of the extension. The cases expect this copy to come
    // back opaque, so the result depends on the file name and not on the content alone.
    ASSERT_TRUE(QFile::copy(png, dir.filePath(QStringLiteral("seal.pNg"))));
    // 400 x 300 must fit into 128 x 149. The width is the tighter limit: 128 / 400 = 0.32, and 300
    // * 0.32 = 96, hence the expected 128 x 96. The 20 x 20 seal already fits and is not enlarged.
    ASSERT_TRUE(QImage(400, 300, QImage::Format_RGB32).save(dir.filePath(QStringLiteral("big.png"))));
    // These files exist but hold no picture, unlike missing.png, which is never created. Each
    // QFile is closed at the end of its loop pass, so the text is on disk before SealImage reads
    // it.
    for (const char *junk : {"bad.png", "seal.emf"}) {
        QFile f(dir.filePath(QLatin1String(junk)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not an image at all");
    }
    struct Case {
        const char *file;
        QSize size;        // empty: nothing shown
        bool transparent;  // the corner keeps its transparency
    };
    const Case cases[] = {
        {"seal.png", {20, 20}, true}, {"seal.pNg", {20, 20}, false}, {"big.png", {128, 96}, false},
        {"missing.png", {}, false},   {"bad.png", {}, false},        {"seal.emf", {}, false},
    };
    for (const Case &c : cases) {
        const QImage img = SealImage(dir.filePath(QLatin1String(c.file)), {128, 149});
        // A null QImage reports a size of 0 x 0, while a default QSize is -1 x -1. The null image
        // is therefore mapped to QSize() to match the empty sizes in the table.
        EXPECT_EQ(img.isNull() ? QSize() : img.size(), c.size) << c.file;
        if (!img.isNull()) {
            EXPECT_EQ(img.pixelColor(0, 0).alpha() == 0, c.transparent) << c.file;
        }
    }

    // The dialog: a file chosen is shown at once; a missing one leaves the
    // caption and keeps its path.
    employee(QStringLiteral("9000000001"), QStringLiteral("1"));
    auto d = editor(QStringLiteral("9000000001"), QStringLiteral("1"));
    EXPECT_EQ(d->P_IMAGE1->text(), kSyainImageCaption);
    std::vector<FilePrompt::Request> asked;
    FilePrompt::setAnswerer([&](const FilePrompt::Request &r) {
        asked.push_back(r);
        return png;
    });
    d->A_IMAGE_OPENExecute();
    // The employee has no image path yet, so the prompt starts in the default folder.
    EXPECT_EQ(asked.at(0).folder, TF_syain_sub::ImageFolder());
    EXPECT_TRUE(d->P_IMAGE1->text().isEmpty());
    EXPECT_FALSE(d->P_IMAGE1->pixmap().isNull());
    d->A_IMAGE_OPENExecute();  // the next dialog starts on the chosen file
    EXPECT_EQ(asked.at(1).folder, dir.path());
    EXPECT_EQ(asked.at(1).fileName, QStringLiteral("seal.png"));
    // A picture is on display when the loop begins, so the first pass also checks that an
    // unreadable file removes the previous one.
    for (const char *file : {"bad.png", "gone.png"}) {
        type(d->DBE_IMAGE1, dir.filePath(QLatin1String(file)));
        d->DBE_TEL->setFocus();
        EXPECT_EQ(d->P_IMAGE1->text(), kSyainImageCaption) << file;
        EXPECT_TRUE(d->P_IMAGE1->pixmap().isNull()) << file;
    }
    // An image that cannot be shown does not stop the save. The path typed last, gone.png, is
    // stored as text with no message.
    ASSERT_TRUE(d->A_COMMITExecute());
    EXPECT_EQ(text(QStringLiteral("SELECT IMAGE1 FROM T_SYAIN")), dir.filePath(QStringLiteral("gone.png")));
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
}

TEST_F(EmployeesTest, TheLeftMarkAndTheCodeChecks)
{
    employee(QStringLiteral("9000000001"), QStringLiteral("0001"));
    employee(QStringLiteral("9000000002"), QStringLiteral("0002"));
    // Ticking alone is no change: 中止 asks nothing and saves nothing.
    auto d = editor(QStringLiteral("9000000001"), QStringLiteral("0001"));
    d->CB_TAISYOKU->click();
    d->A_CANCELExecute();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(text(QStringLiteral("SELECT TAISYOKU FROM T_SYAIN WHERE SYAIN_ID = '9000000001'")),
              QStringLiteral("<null>"));
    d.reset();  // one editor at a time: it closes the shared dataset
    d = editor(QStringLiteral("9000000001"), QStringLiteral("0001"));
    d->CB_TAISYOKU->click();
    ASSERT_TRUE(d->A_COMMITExecute());
    EXPECT_EQ(text(QStringLiteral("SELECT TAISYOKU FROM T_SYAIN WHERE SYAIN_ID = '9000000001'")), kSyainLeftMark);
    // The old editor has to go first. Assigning alone would build and open the new editor before
    // destroying the old one, which would then close the shared dataset under it.
    d.reset();
    d = editor(QStringLiteral("9000000001"), QStringLiteral("0001"));
    EXPECT_TRUE(d->CB_TAISYOKU->isChecked());
    // Unticking must bring the column back to NULL, not to an empty string; text() tells the two
    // apart.
    d->CB_TAISYOKU->click();
    ASSERT_TRUE(d->A_COMMITExecute());
    EXPECT_EQ(text(QStringLiteral("SELECT TAISYOKU FROM T_SYAIN WHERE SYAIN_ID = '9000000001'")),
              QStringLiteral("<null>"));

    // A new employee's window asks before closing even when nothing was typed.
    d.reset();
    d = editor({}, {});
    shown.clear();
    // Cancel answers the save question, so close() must leave the window open.
    answers = {R::Cancel};
    d->close();
    EXPECT_EQ(shown.value(0), kSaveQuestionText);
    EXPECT_TRUE(d->isVisible());

    // A new employee: the next code after the others', a used code is
    // refused, a quote is a value, blanks go.
    d.reset();
    d = editor({}, {});
    answers = {R::Yes};
    d->A_MAX_CODENOExecute();
    // The other codes are 0001 and 0002. The greatest plus one is 3, written in the same four
    // digits as 0003.
    EXPECT_EQ(d->DBE_SYAIN_CD->text(), QStringLiteral("0003")) << shown.join(u'|').toStdString();
    type(d->DBE_SYAIN_CD, QStringLiteral("0002"));
    type(d->DBE_SYAIN_NAME, QStringLiteral("  新人  "));
    shown.clear();
    EXPECT_FALSE(d->A_COMMITExecute());
    EXPECT_EQ(shown.value(0), QStringLiteral("No： 0002 はすでに登録されています。"));
    // The outer blanks are trimmed and the quote is kept, so the stored code is 0'3. The query
    // below has to double the quote because it writes the code inside an SQL literal.
    type(d->DBE_SYAIN_CD, QStringLiteral(" 0'3 "));
    ASSERT_TRUE(d->A_COMMITExecute()) << shown.join(u'|').toStdString();
    EXPECT_EQ(text(QStringLiteral("SELECT SYAIN_NAME FROM T_SYAIN WHERE SYAIN_CD = '0''3'")), QStringLiteral("新人"));
}

TEST_F(EmployeesTest, ACodePrefixIsAValueMatchedAtTheStart)
{
    int n = 0;
    // The counter is padded to two digits, giving ten-character ids from 9000000001 to 9000000006.
    for (const char *cd : {"1", "10", "123", "21", "O'1", "5%"})
        employee(QStringLiteral("90000000%1").arg(++n, 2, 10, QLatin1Char('0')), QString::fromUtf8(cd));
    TF_syain_list list(nullptr);
    ds::ClientDataSet &d = *list.MasterDataSet();
    struct Case {
        const char *prefix;
        QStringList codes;
    };
    // Codes are expected in text order, so 10 and 123 come before 21. The percent sign is no
    // wildcard: alone it finds nothing, and 5% finds just the code spelled so. The prefix with OR
    // in it would list every row if it became part of the SQL condition.
    const Case cases[] = {
        {"", {"1", "10", "123", "21", "5%", "O'1"}},
        {"1", {"1", "10", "123"}},
        {"O'", {"O'1"}},
        {"'", {}},
        {"%", {}},
        {"5%", {"5%"}},
        {"' OR ''='", {}},
        {"12345678901234567890", {}},  // longer than any code
    };
    for (const Case &c : cases) {
        list.LIST_DATASET_OPEN(QString::fromUtf8(c.prefix));
        EXPECT_EQ(column(d, QStringLiteral("SYAIN_CD")), c.codes) << c.prefix;
    }
}

TEST_F(EmployeesTest, PickListTakesTheDocumentsEmployeeOrTheTypedCode)
{
    employee(QStringLiteral("9000000001"), QStringLiteral("1"));
    employee(QStringLiteral("9000000002"), QStringLiteral("20"));
    employee(QStringLiteral("9000000003"), QStringLiteral("21"));
    struct Case {
        const char *locate;   // an editor's SYAIN_ID
        const char *filter;   // a condition dialog's typed code
        int rows;             // listed when shown
        const char *current;  // SYAIN_CD of the row it opens on
    };
    // A typed code that exists, such as 21, still lists all three employees and opens on its row.
    // The code 2 does not exist, so the list narrows to 20 and 21 and opens on the first.
    const Case cases[] = {
        {"9000000002", "", 3, "20"},
        {"", "", 3, "1"},
        {"", "21", 3, "21"},
        {"", "2", 2, "20"},  // no exact code: the codes starting with it
    };
    for (const Case &c : cases) {
        PickRequest request;
        request.locate = QLatin1String(c.locate);
        request.filter = QLatin1String(c.filter);
        // Stays -1 if the list never opens, so the row check below fails in that case too.
        int rows = -1;
        QString current;
        // Runs while PickEmployee is waiting on its modal list. Count and code are copied out here
        // because the list is gone once the call returns; Choose then accepts the current row and
        // ends the wait.
        onModal([&](QWidget *w) {
            auto *l = qobject_cast<TF_syain_list *>(w);
            ds::ClientDataSet &d = *l->MasterDataSet();
            rows = d.RecordCount();
            current = d.FieldByName(QStringLiteral("SYAIN_CD")).AsString();
            l->Choose(l->RxDBGrid1);
        });
        const std::optional<PickResult> r = PickEmployee(request, nullptr);
        EXPECT_EQ(rows, c.rows) << c.current;
        EXPECT_EQ(current, QLatin1String(c.current));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->row.value(QStringLiteral("SYAIN_CD")).toString(), QLatin1String(c.current));
        // The global pointer must be null again after each pick, with no window left behind for
        // the next case.
        EXPECT_EQ(F_syain_list, nullptr);
    }
}

// Five employees, of whom the first four are each named by one table: estimate, invoice, order and
// project. The fifth is named by none. Both delete tests rely on this layout.
class EmployeeDeleteTest : public EmployeesTest {
protected:
    void SetUp() override
    {
        EmployeesTest::SetUp();
        employee(QStringLiteral("9000000001"), QStringLiteral("1"));
        employee(QStringLiteral("9000000002"), QStringLiteral("2"));
        employee(QStringLiteral("9000000003"), QStringLiteral("3"));
        employee(QStringLiteral("9000000004"), QStringLiteral("4"));
        employee(QStringLiteral("9000000005"), QStringLiteral("5"));
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, SYAIN_ID) VALUES ('9000000001', '9000000001')"));
        exec(QStringLiteral("INSERT INTO T_SEIKYU (S_ID, SYAIN_ID) VALUES ('9000000001', '9000000002')"));
        exec(QStringLiteral("INSERT INTO T_TYUMON (T_ID, SYAIN_ID) VALUES ('9000000001', '9000000003')"));
        exec(QStringLiteral("INSERT INTO T_KOJI (KOJI_ID, SYAIN_ID) VALUES ('9000000001', '9000000004')"));
    }
    int count(const QString &id)
    {
        // The id is placed straight into the SQL text, which works for the digit-only ids used
        // here.
        return static_cast<int>(real(QStringLiteral("SELECT COUNT(*) FROM T_SYAIN WHERE SYAIN_ID = '%1'").arg(id)));
    }
};

TEST_F(EmployeeDeleteTest, PickListRefusesAnEmployeeADocumentNames)
{
    struct Case {
        const char *id;
        const char *refusal;  // empty: deleted after the question
    };
    const Case cases[] = {
        {"9000000001", "見積書で使用されているので削除できません。"},
        {"9000000002", "請求書で使用されているので削除できません。"},
        {"9000000003", "注文書で使用されているので削除できません。"},
        {"9000000004", ""},  // a project alone does not count
    };
    TF_syain_list list(nullptr);
    list.LIST_DATASET_OPEN(QString());
    ds::ClientDataSet &d = *list.MasterDataSet();
    for (const Case &c : cases) {
        shown.clear();
        // The delete acts on the current row, so the dataset is moved to the employee first.
        ASSERT_TRUE(d.Locate(QStringLiteral("SYAIN_ID"), QLatin1String(c.id)));
        // Yes is supplied for refused employees as well. They never reach the question, so the
        // unused answer is cleared at the end of the pass and cannot answer the next case.
        answers = {R::Yes};
        list.A_DELETE->trigger();
        const bool refused = *c.refusal != 0;
        EXPECT_EQ(shown.value(0),
                  refused ? QString::fromUtf8(c.refusal)
                          : QStringLiteral(
                                "選択している社員を削除してよろしいですか？\r\n\r\n注：一度削除すると元に戻せません。"))
            << c.id;
        EXPECT_EQ(count(QLatin1String(c.id)), refused ? 1 : 0) << c.id;
        answers.clear();
    }
    // One of the five was deleted, and the open list must already show that.
    EXPECT_EQ(d.RecordCount(), 4);
}

TEST_F(EmployeeDeleteTest, MasterWindowSkipsUsedEmployeesSilently)
{
    TF_syain w(nullptr);
    w.show();
    w.Activated();
    w.A_ALL_SELECTExecute();
    // Employees named by documents can be selected too; they are left out only when the delete
    // runs.
    ASSERT_EQ(w.SL_SELECT_LIST.size(), 5);
    answers = {R::Yes};
    w.A_DELETEExecute();
    EXPECT_EQ(shown.size(), 1);  // the question alone
    // 9000000005 is free and 9000000004 is named by a project alone, so both are deleted. The
    // three named by documents stay, with no message for them.
    EXPECT_EQ(column(*w.DataSet(), QStringLiteral("SYAIN_ID")),
              (QStringList{"9000000001", "9000000002", "9000000003"}));
}

TEST_F(EmployeesTest, MasterWindowSortsByKanaRowAndMarksThoseWhoLeft)
{
    employee(QStringLiteral("9000000001"), QStringLiteral("1"), QStringLiteral("加藤"), QStringLiteral("かとう"));
    employee(QStringLiteral("9000000002"), QStringLiteral("2"), QStringLiteral("後藤"), QStringLiteral("ごとう"));
    employee(QStringLiteral("9000000003"), QStringLiteral("3"), QStringLiteral("安藤"), QStringLiteral("あんどう"));
    exec(QStringLiteral("UPDATE T_SYAIN SET TAISYOKU = '退職' WHERE SYAIN_ID = '9000000002'"));
    TF_syain w(nullptr);
    w.show();
    w.Activated();
    ds::ClientDataSet &d = *w.DataSet();
    EXPECT_EQ(column(d, QStringLiteral("SYAIN_CD")), (QStringList{"1", "2", "3"}));
    // The first click sorts ascending, whichever column; the next flips it.
    w.TitleClick(QStringLiteral("SYAIN_NAME"));
    // The name column sorts by its reading: あんどう, かとう, ごとう, which gives codes 3, 1, 2. Sorting the
    // kanji by character code would give 1, 3, 2.
    EXPECT_EQ(column(d, QStringLiteral("SYAIN_CD")), (QStringList{"3", "1", "2"}));
    EXPECT_EQ(w.RxDBGrid1->column(1).title, QStringLiteral("氏名;△"));
    w.TitleClick(QStringLiteral("SYAIN_NAME"));
    EXPECT_EQ(column(d, QStringLiteral("SYAIN_CD")), (QStringList{"2", "1", "3"}));
    EXPECT_EQ(w.RxDBGrid1->column(1).title, QStringLiteral("氏名;▽"));
    // ごとう belongs to the か row because voiced sounds count with their base, while あんどう drops out.
    // The descending order chosen before stays in force, so 2 comes before 1.
    w.TC_KANA->setCurrentIndex(2);  // か: が too
    EXPECT_EQ(column(d, QStringLiteral("SYAIN_CD")), (QStringList{"2", "1"}));
    // 退職 in red, the other cells in the text colour.
    ASSERT_TRUE(d.Locate(QStringLiteral("SYAIN_ID"), QStringLiteral("9000000002")));
    for (const char *field : {"TAISYOKU", "SYAIN_NAME"}) {
        // The cell is filled in by hand as a grid would do before painting, and drawCell changes
        // textColor in place. A new one for each field keeps the red of TAISYOKU from carrying
        // over to the name.
        grid::CellDraw c;
        c.dataSet = &d;
        c.row = d.CurrentVisibleRow();
        c.field = &d.FieldByName(QLatin1String(field));
        c.textColor = Qt::black;
        w.Spec().drawCell(c);
        EXPECT_EQ(c.textColor, QLatin1String(field) == QLatin1String("TAISYOKU") ? QColor(Qt::red) : QColor(Qt::black));
    }
}

}  // namespace
