// The report-format editors on a fresh database: the next code, a new
// format's defaults, marks written only where they change, the checks in
// their order, what each kind keeps of the columns it does not show, the
// close and cancel questions, a save that conflicts, the decoration dialog
// and the template pick.

#include "data/modules/dm_db_m.h"
#include "masters/code_update.h"
#include "masters/format_sub.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/ui/combo_widgets.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/file_prompt.h"
#include "tests/masters/masters_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

using namespace masters;

namespace {

using R = MessageBox::Result;

// Each test gets an empty T_FORMAT and a temporary folder with one existing template. The stored
// helper reads the table itself, while field reads the dataset the editors share, so a test can
// compare an edit in progress with what was really saved.
class FormatEditorsTest : public MastersFixture {
protected:
    void SetUp() override
    {
        MastersFixture::SetUp();
        ASSERT_TRUE(files.isValid());
        book = files.filePath(QStringLiteral("tpl.xlsx"));
        QFile f(book);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The content is no real workbook. These tests only need a file that exists under the
        // template's name.
        f.write("book");
        f.close();
        exec(QStringLiteral("DELETE FROM T_FORMAT"));
    }
    void TearDown() override
    {
        // These hooks are static and several tests give them lambdas that refer to local
        // variables. They are cleared here so that none is called after its test has ended.
        FilePrompt::setAnswerer({});
        TF_format_sub::OpenFile = nullptr;
        TF_format_sub::RunDecoration = nullptr;
        MastersFixture::TearDown();
    }
    // A stored format; `more` are further "COLUMN = value" assignments.
    void format(const QString &id, const QString &cd, const QString &kind, const QString &more = {})
    {
        // The row is made to pass the save checks as it stands: 30 rows per page and a template
        // that exists. RECORD_SU1 stays NULL, which the cover checks make use of.
        fb::Statement s(dm.SQLC_DB, QStringLiteral("INSERT INTO T_FORMAT (FORMAT_ID, FORMAT_CD, FORMAT_NAME, "
                                                   "FORMAT_KUBUN, RECORD_SU2, XLS_PATH1) VALUES (:I, :C, :N, :K, 30, :P)"));
        s.set(QStringLiteral("I"), id);
        s.set(QStringLiteral("C"), cd);
        s.set(QStringLiteral("N"), QStringLiteral("書式") + cd);
        s.set(QStringLiteral("K"), kind);
        s.set(QStringLiteral("P"), book);
        s.execute();
        // The assignments go into the SQL as written, so the caller does the quoting. They run
        // after the insert and can therefore replace one of its values.
        if (!more.isEmpty())
            exec(QStringLiteral("UPDATE T_FORMAT SET %1 WHERE FORMAT_ID = '%2'").arg(more, id));
    }
    QString stored(const QString &id, const char *column)
    {
        // A column name cannot be bound as a parameter, so it is placed in the text; the id is
        // bound. A missing row and a NULL get different markers, as a deleted format and a cleared
        // mark must not look alike.
        fb::Statement s(dm.SQLC_DB, QStringLiteral("SELECT %1 FROM T_FORMAT WHERE FORMAT_ID = :I").arg(QLatin1String(column)));
        s.set(QStringLiteral("I"), id);
        s.open();
        return !s.fetch() ? QStringLiteral("<none>") : s.isNull(0) ? QStringLiteral("<null>") : s.asString(0);
    }
    // The editor of `kind` on the stored row `id`, or a new format of that
    // kind when `id` is empty; shown.
    std::unique_ptr<TF_format_sub> editor(FormatEditorKind kind, const QString &id,
                                          const QString &newKind = QStringLiteral("見積書"))
    {
        std::unique_ptr<TF_format_sub> d;
        // Each kind has an editor class of its own. A kind added without a case here would leave d
        // null for the calls below.
        switch (kind) {
        case FormatEditorKind::Estimate:
            d = std::make_unique<TF_format_sub_m>(nullptr);
            break;
        case FormatEditorKind::Invoice:
            d = std::make_unique<TF_format_sub_s>(nullptr);
            break;
        case FormatEditorKind::Order:
            d = std::make_unique<TF_format_sub_t>(nullptr);
            break;
        }
        // Mode, id and kind are set before the window is shown. The kind passed for a new format
        // ends up in its title and in FORMAT_KUBUN.
        d->SetMode(id.isEmpty());
        d->OPEN_FORMAT_ID = id;
        d->INS_FORMAT_KUBUN = newKind;
        d->show();
        d->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(d.get()));
        return d;
    }
    // Gives the value in the editor's record, including changes not yet saved; use stored for what
    // is in the table.
    ds::Field &field(const char *name) { return dm.CDS_FORMAT->FieldByName(QLatin1String(name)); }

    // The test framework builds a new fixture object for each test, so each has its own folder,
    // which is removed together with the object.
    QTemporaryDir files;
    QString book;
};

TEST_F(FormatEditorsTest, NextCodeFollowsTheGreatestNumberOfTheOtherFormats)
{
    // The greatest code counts as a number, but its width comes from the greatest text. Of 9 and
    // 10 the number is 10 and the text is "9", so 11 needs no padding; 007 and 012 give 13 in
    // three digits, 013. The edited format's own 012 is left out, so 007 leads to 008.
    const struct {
        const char *name;
        QStringList others;  // codes of the other formats (of any kind)
        const char *own;     // the edited format's own code; null: a new format
        const char *expected;
        bool refused;
    } cases[] = {
        {"zero-padded", {"007", "012"}, nullptr, "013", false},
        {"width of the greatest text", {"9", "10"}, nullptr, "11", false},
        {"no other format", {}, nullptr, "1", false},
        {"its own code does not count", {"007"}, "012", "008", false},
        {"a code that is no number", {"A1", "5"}, nullptr, "", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM T_FORMAT"));
        int n = 0;
        // The kinds alternate between estimate and invoice. In the first case 012 belongs to an
        // invoice format, yet the estimate editor must count it, so the codes of all kinds form
        // one series.
        for (const QString &cd : c.others)
            format(QStringLiteral("00000001%1").arg(++n, 2, 10, QLatin1Char('0')), cd,
                   n % 2 ? QStringLiteral("見積書") : QStringLiteral("請求書"));
        if (c.own)
            format(QStringLiteral("0000000900"), QString::fromLatin1(c.own), QStringLiteral("見積書"));
        shown.clear();
        // Yes is the answer to the question asked before the code is replaced. In the refused case
        // no question comes, and the next pass overwrites the unused answer.
        answers = {R::Yes};
        auto d = editor(FormatEditorKind::Estimate, c.own ? QStringLiteral("0000000900") : QString());
        d->DBE_CD->setFocus();
        QTest::keyClick(d->DBE_CD, Qt::Key_F4);
        if (c.refused) {
            // Comparing the whole list also proves that the question is not asked when a code
            // cannot be read as a number.
            EXPECT_EQ(shown, QStringList{kNextCodeNotNumericText});
            EXPECT_TRUE(d->DBE_CD->text().isEmpty());
        } else {
            EXPECT_EQ(shown, QStringList{kNextCodeQuestion});
            EXPECT_EQ(d->DBE_CD->text(), QString::fromLatin1(c.expected));
        }
        // Gives up the unsaved edit before the editor is destroyed and the next case deletes its
        // rows.
        d->CANCEL_SUB();
    }
}

TEST_F(FormatEditorsTest, ANewFormatStartsWithItsDefaultsAndTheLevelRuleTiesTheCoverBox)
{
    auto d = editor(FormatEditorKind::Estimate, {});
    EXPECT_EQ(d->windowTitle(), QStringLiteral("書式の登録【見積書】"));
    EXPECT_TRUE(d->RB_HIDE_NOT->isChecked());
    EXPECT_TRUE(d->CB_FUNC->isChecked());
    EXPECT_FALSE(d->CB_HYOSHI->isChecked());
    EXPECT_FALSE(d->DBE_RECORD_SU1->isEnabled());
    // The cover's row count already holds its default although the field is disabled, so ticking
    // the box needs no typing to pass the row check.
    EXPECT_EQ(d->DBE_RECORD_SU1->text(), QStringLiteral("30"));
    EXPECT_EQ(d->DBE_RECORD_SU2->text(), QStringLiteral("30"));
    EXPECT_FALSE(d->B_KEI->isEnabled());
    EXPECT_FALSE(d->B_MIDASHI->isEnabled());
    // the presets first, in their order
    EXPECT_EQ(d->DBCB_TANKA_FORMAT->count(), 16);
    // T_FORMAT is empty here, so no stored format can add entries to these lists.
    EXPECT_EQ(d->DBCB_TANKA_FORMAT->itemText(0), QStringLiteral("#,###;-#,###"));
    EXPECT_EQ(d->DBCB_TANKA_FORMAT->itemText(1), QStringLiteral("#,###\" \";-#,###\" \""));
    EXPECT_EQ(d->DBCB_SU_FORMAT->count(), 8);
    EXPECT_EQ(d->DBCB_TANKA_DECIMAL_FORMAT->itemText(0), QStringLiteral("#,##0.##;-#,##0.##"));
    EXPECT_EQ(d->DBCB_SU_DECIMAL_FORMAT->count(), 12);

    // the cover box enables its row count; "隠し階層のみ" takes the box away
    QTest::mouseClick(d->CB_HYOSHI, Qt::LeftButton);
    EXPECT_TRUE(d->DBE_RECORD_SU1->isEnabled());
    QTest::mouseClick(d->RB_HIDE_ONLY, Qt::LeftButton);
    // Choosing RB_HIDE_ONLY both clears the tick and disables the box, and the row count follows
    // it. A disabled box left ticked would still ask for a cover.
    EXPECT_FALSE(d->CB_HYOSHI->isChecked());
    EXPECT_FALSE(d->CB_HYOSHI->isEnabled());
    EXPECT_FALSE(d->DBE_RECORD_SU1->isEnabled());
    // Only the box being enabled again is checked here; the tick was removed by the step before.
    QTest::mouseClick(d->RB_HIDE_NOT, Qt::LeftButton);
    EXPECT_TRUE(d->CB_HYOSHI->isEnabled());
    QTest::mouseClick(d->CB_KEI, Qt::LeftButton);
    EXPECT_TRUE(d->B_KEI->isEnabled());

    type(d->DBE_CD, QStringLiteral("a1"));
    type(d->DBE_FORMAT_NAME, QStringLiteral("新しい見積書"));
    QTest::mouseClick(d->BB_COMMIT, Qt::LeftButton);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    ASSERT_TRUE(d->COMMIT_FLG);
    // The id is generated by the editor, so the test has to read it from the record before it can
    // look up the stored row.
    const QString id = field("FORMAT_ID").AsString();
    EXPECT_EQ(id.size(), 10);
    EXPECT_EQ(stored(id, "FORMAT_CD"), QStringLiteral("A1"));  // letters as capitals
    EXPECT_EQ(stored(id, "FORMAT_KUBUN"), QStringLiteral("見積書"));
    // Showing the hidden levels as usual is stored as NULL, not as a mark of its own.
    EXPECT_EQ(stored(id, "HIDE_CHILD_PRINT_FLG"), QStringLiteral("<null>"));
    EXPECT_EQ(stored(id, "FUNC_FLG"), QStringLiteral("○"));
    EXPECT_EQ(stored(id, "KEI_FLG"), QStringLiteral("○"));
    EXPECT_EQ(stored(id, "TANKA_FLG"), QStringLiteral("<null>"));
    // The default is stored even though the cover box ended up unticked and its field disabled.
    EXPECT_EQ(stored(id, "RECORD_SU1"), QStringLiteral("30"));
    EXPECT_EQ(stored(id, "SU_FORMAT"), QStringLiteral("#,###\" \";[赤]-#,###\" \""));
    // an estimate format may be saved without templates
    EXPECT_EQ(stored(id, "XLS_PATH1"), QStringLiteral("<null>"));
}

// Another workstation writes the row while it is open: a save writes only
// the columns this editor changed.
TEST_F(FormatEditorsTest, SavingWritesOnlyTheMarksThatChanged)
{
    const QString id = QStringLiteral("0000000500");
    format(id, QStringLiteral("500"), QStringLiteral("見積書"), QStringLiteral("KEI_FLG = '○'"));
    {
        // The inner block destroys this editor before the second one opens the same row.
        auto d = editor(FormatEditorKind::Estimate, id);
        EXPECT_TRUE(d->CB_KEI->isChecked());
        // The editor was loaded before this update and still shows KEI_FLG ticked and TANKA_FLG
        // unticked. A save that wrote every mark would put the first back and clear the second, so
        // the checks below fail unless unchanged columns are left out.
        exec(QStringLiteral("UPDATE T_FORMAT SET FORMAT_NAME = '他', TANKA_FLG = '○', KEI_FLG = NULL"));
        QTest::mouseClick(d->BB_COMMIT, Qt::LeftButton);
        // A save with nothing to write still counts as a successful save.
        ASSERT_TRUE(d->COMMIT_FLG) << shown.join(u'|').toStdString();
        EXPECT_EQ(stored(id, "FORMAT_NAME"), QStringLiteral("他"));
        EXPECT_EQ(stored(id, "TANKA_FLG"), QStringLiteral("○"));
        EXPECT_EQ(stored(id, "KEI_FLG"), QStringLiteral("<null>"));
    }
    auto d = editor(FormatEditorKind::Estimate, id);
    // The second half adds a real change. The box for TANKA_FLG was loaded ticked from the value
    // written above, so unticking it must store NULL, while the name and the mark set here from
    // outside survive.
    exec(QStringLiteral("UPDATE T_FORMAT SET FORMAT_NAME = '三', H_FUKURIHI_DTL_FLG = '○'"));
    QTest::mouseClick(d->CB_TANKA, Qt::LeftButton);  // unticked
    QTest::mouseClick(d->BB_COMMIT, Qt::LeftButton);
    ASSERT_TRUE(d->COMMIT_FLG) << shown.join(u'|').toStdString();
    EXPECT_EQ(stored(id, "TANKA_FLG"), QStringLiteral("<null>"));
    EXPECT_EQ(stored(id, "FORMAT_NAME"), QStringLiteral("三"));
    EXPECT_EQ(stored(id, "H_FUKURIHI_DTL_FLG"), QStringLiteral("○"));
}

TEST_F(FormatEditorsTest, RowsPerPageBelowOneAreRefusedOnTheirField)
{
    const QString id = QStringLiteral("0000000500");
    // The breakdown count must always be at least 1. The cover count matters only when its box is
    // ticked: a NULL passes without the tick and is refused with it.
    const struct {
        const char *name;
        bool cover;        // the cover box ticked
        const char *su1;   // typed; null: left alone (NULL)
        const char *su2;
        bool refused;
        const char *focus;  // the field then focused
    } cases[] = {
        {"breakdown 0", false, nullptr, "0", true, "DBE_RECORD_SU2"},
        {"breakdown -1", false, nullptr, "-1", true, "DBE_RECORD_SU2"},
        {"breakdown empty", false, nullptr, "", true, "DBE_RECORD_SU2"},
        {"breakdown 1", false, nullptr, "1", false, ""},
        {"cover empty, box not ticked", false, nullptr, "5", false, ""},
        {"cover empty, box ticked", true, nullptr, "5", true, "DBE_RECORD_SU1"},
        {"cover 0, box ticked", true, "0", "5", true, "DBE_RECORD_SU1"},
        {"cover 1, box ticked", true, "1", "5", false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM T_FORMAT"));
        format(id, QStringLiteral("500"), QStringLiteral("見積書"));
        shown.clear();
        auto d = editor(FormatEditorKind::Estimate, id);
        // The tick has to come first, because the cover's row count cannot be typed into while the
        // box is off.
        if (c.cover)
            QTest::mouseClick(d->CB_HYOSHI, Qt::LeftButton);
        if (c.su1)
            type(d->DBE_RECORD_SU1, QString::fromLatin1(c.su1));
        // This field is typed into last, so the refused cover cases also show that the focus moves
        // to the field at fault.
        type(d->DBE_RECORD_SU2, QString::fromLatin1(c.su2));
        QTest::mouseClick(d->BB_COMMIT, Qt::LeftButton);
        if (c.refused) {
            EXPECT_EQ(shown, QStringList{kRowsPerPageText});
            EXPECT_FALSE(d->COMMIT_FLG);
            EXPECT_TRUE(d->isVisible());
            // Stops the test before a null pointer is used in the next check.
            ASSERT_NE(d->focusWidget(), nullptr);
            EXPECT_EQ(d->focusWidget()->objectName(), QLatin1String(c.focus));
            // The 30 given by the format helper must still be in the table, so the refused text
            // was not written.
            EXPECT_EQ(stored(id, "RECORD_SU2"), QStringLiteral("30"));
            d->CANCEL_SUB();
        } else {
            EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
            EXPECT_TRUE(d->COMMIT_FLG);
            EXPECT_EQ(stored(id, "RECORD_SU2"), QString::fromLatin1(c.su2));
        }
    }
}

TEST_F(FormatEditorsTest, ChecksRunInOrderAndOnlyTheEstimateTakesNoTemplate)
{
    const QString missing = files.filePath(QStringLiteral("gone.xlsx"));
    // Several cases break more than one rule to pin the order. The first has neither code nor
    // template but reports only the code; the one without a name also lacks a template but reports
    // only the name. Templates come last, and the second path is looked at once the first has
    // passed.
    const struct {
        const char *name;
        FormatEditorKind kind;
        const char *cd;
        const char *formatName;
        QString path1;
        QString path2;
        QString message;  // empty: saved
        const char *focus;
    } cases[] = {
        {"no code", FormatEditorKind::Invoice, "", "x", {}, {}, kFormatCodeRequiredText, "DBE_CD"},
        {"blank code", FormatEditorKind::Order, "  ", "x", {}, {}, kFormatCodeRequiredText, "DBE_CD"},
        {"no name", FormatEditorKind::Invoice, "1", " ", {}, {}, kFormatNameRequiredText, "DBE_FORMAT_NAME"},
        {"invoice without template", FormatEditorKind::Invoice, "1", "x", {}, {}, kTemplateMissingText, "DBE_XLS_PATH1"},
        {"order, template gone", FormatEditorKind::Order, "1", "x", missing, {}, kTemplateMissingText, "DBE_XLS_PATH1"},
        {"order with template", FormatEditorKind::Order, "1", "x", book, {}, {}, ""},
        {"estimate without templates", FormatEditorKind::Estimate, "1", "x", {}, {}, {}, ""},
        {"estimate, second gone", FormatEditorKind::Estimate, "1", "x", book, missing, kTemplateMissingText,
         "DBE_XLS_PATH2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        auto d = editor(c.kind, {}, c.kind == FormatEditorKind::Order ? QStringLiteral("注文書") : QStringLiteral("見積書"));
        type(d->DBE_CD, QString::fromLatin1(c.cd));
        type(d->DBE_FORMAT_NAME, QString::fromLatin1(c.formatName));
        type(d->DBE_XLS_PATH1, c.path1);
        // Not every editor has a second path field; where it is absent the pointer is null.
        if (d->DBE_XLS_PATH2)
            type(d->DBE_XLS_PATH2, c.path2);
        QTest::mouseClick(d->BB_COMMIT, Qt::LeftButton);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
            // The table is not emptied between cases. The order format saved as code 1 is still
            // there when the estimate is saved under the same code, and no message is expected.
            EXPECT_TRUE(d->COMMIT_FLG);
        } else {
            EXPECT_EQ(shown, QStringList{c.message});
            EXPECT_FALSE(d->COMMIT_FLG);
            ASSERT_NE(d->focusWidget(), nullptr);
            EXPECT_EQ(d->focusWidget()->objectName(), QLatin1String(c.focus));
            d->CANCEL_SUB();
        }
    }
}

// Saving an unchanged row in each editor: the invoice editor turns "●" into
// NULL; everything it and the order editor do not show stays as stored.
TEST_F(FormatEditorsTest, EachKindKeepsTheColumnsItDoesNotShow)
{
    // The columns an editor might lose on saving: marks, a font and the second path, some of which
    // have no control in the invoice or order editor.
    const char *columns[] = {"Y_FLG", "HIDE_CHILD_PRINT_FLG", "DTL_NOT_KAIPAGE_FLG", "H_FUKURIHI_DTL_FLG",
                             "MIDASHI_B_FLG", "MIDASHI_FONT", "XLS_PATH2"};
    const struct {
        FormatEditorKind kind;
        const char *formatKind;
        const char *hide;  // HIDE_CHILD_PRINT_FLG after the save
    } cases[] = {
        {FormatEditorKind::Estimate, "見積書", "●"},
        {FormatEditorKind::Invoice, "請求書", "<null>"},
        {FormatEditorKind::Order, "注文請書", "●"},
    };
    const QString id = QStringLiteral("0000000500");
    const QString other = files.filePath(QStringLiteral("other.xlsx"));
    // The second template must really exist, because the estimate editor refuses a second path
    // whose file is gone.
    ASSERT_TRUE(QFile::copy(book, other));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.formatKind);
        exec(QStringLiteral("DELETE FROM T_FORMAT"));
        format(id, QStringLiteral("500"), QString::fromUtf8(c.formatKind),
               QStringLiteral("Y_FLG = '○', HIDE_CHILD_PRINT_FLG = '●', DTL_NOT_KAIPAGE_FLG = '○', "
                              "H_FUKURIHI_DTL_FLG = '○', MIDASHI_B_FLG = '○', MIDASHI_FONT = 'ＭＳ 明朝', "
                              "XLS_PATH2 = '%1'").arg(other));
        shown.clear();
        auto d = editor(c.kind, id);
        if (c.kind == FormatEditorKind::Invoice)
            EXPECT_TRUE(d->RB_HIDE_NOT->isChecked());
        // Controls a kind does not have are null pointers. The order editor lacks the hidden-level
        // choice, and only the estimate editor has CB_NET.
        EXPECT_EQ(d->RB_HIDE_ALL == nullptr, c.kind == FormatEditorKind::Order);
        EXPECT_EQ(d->CB_NET == nullptr, c.kind != FormatEditorKind::Estimate);
        // Nothing was edited, so any difference found below comes from the save itself.
        QTest::mouseClick(d->BB_COMMIT, Qt::LeftButton);
        ASSERT_TRUE(d->COMMIT_FLG) << shown.join(u'|').toStdString();
        for (const char *col : columns) {
            SCOPED_TRACE(col);
            // Three columns have their own expected values; every other one in the list was stored
            // as ○ and must stay so.
            const QString expected = qstrcmp(col, "HIDE_CHILD_PRINT_FLG") == 0 ? QString::fromUtf8(c.hide)
                                     : qstrcmp(col, "MIDASHI_FONT") == 0       ? QStringLiteral("ＭＳ 明朝")
                                     : qstrcmp(col, "XLS_PATH2") == 0          ? other
                                                                               : QStringLiteral("○");
            EXPECT_EQ(stored(id, col), expected);
        }
    }
}

TEST_F(FormatEditorsTest, ACopyKeepsTheLayoutWithNoCodeAndAPrefixedName)
{
    format(QStringLiteral("0000000500"), QStringLiteral("500"), QStringLiteral("注文書"),
           QStringLiteral("MIDASHI_B_FLG = '○', HIDE_CHILD_PRINT_FLG = '●', KEI_FLG = '○', RECORD_SU1 = 12, "
                          "XLS_PATH2 = 'other.xlsx'"));
    ds::ClientDataSet &source = *list.CDS_FORMAT_LIST;
    // All columns are selected because the copy takes its values from this dataset, including
    // those the editor has no control for.
    source.CommandText = QStringLiteral("SELECT * FROM T_FORMAT");
    source.Open(dm.SQLC_DB);
    // The source is an order format in both passes. The estimate editor still keeps 注文書 as the
    // kind, so a copy takes its kind from the source row and not from the editor class.
    for (const auto kind : {FormatEditorKind::Estimate, FormatEditorKind::Order}) {
        SCOPED_TRACE(static_cast<int>(kind));
        // One branch is cast to the base class so that both sides of the conditional have the same
        // pointer type.
        auto d = std::unique_ptr<TF_format_sub>(kind == FormatEditorKind::Order
                                                    ? static_cast<TF_format_sub *>(new TF_format_sub_t(nullptr))
                                                    : new TF_format_sub_m(nullptr));
        d->SetMode(true);
        d->INS_COPY_MODE = true;
        // The editor is given only a pointer, so the source must be open before show and stay open
        // while the editor exists.
        d->COPY_DATASET = &source;
        // Both given paths are empty. The estimate editor puts them in place of the source's
        // paths, while the order editor uses the first alone.
        d->INS_XLS_PATH1 = QString();
        d->INS_XLS_PATH2 = QString();
        d->show();
        EXPECT_TRUE(d->DBE_CD->text().isEmpty());
        EXPECT_EQ(d->DBE_FORMAT_NAME->text(), QStringLiteral("（コピー） 書式500"));
        EXPECT_TRUE(d->CB_KEI->isChecked());
        // The copy must be a new record with an id of its own, or a save would touch the source
        // row.
        EXPECT_NE(field("FORMAT_ID").AsString(), QStringLiteral("0000000500"));
        EXPECT_EQ(field("FORMAT_KUBUN").AsString(), QStringLiteral("注文書"));
        EXPECT_EQ(field("MIDASHI_B_FLG").AsString(), QStringLiteral("○"));
        EXPECT_EQ(field("RECORD_SU1").AsInteger(), 12);
        EXPECT_TRUE(field("XLS_PATH1").AsString().isEmpty());
        // the order editor keeps the source's second path, the estimate editor takes the one given
        EXPECT_EQ(field("XLS_PATH2").AsString(),
                  kind == FormatEditorKind::Order ? QStringLiteral("other.xlsx") : QString());
        d->CANCEL_SUB();
    }
    // Closed only after both editors are gone, since each held a pointer to it.
    source.Close();
}

TEST_F(FormatEditorsTest, OnlyChangesOfTheRecordMakeTheCloseBoxAsk)
{
    const QString id = QStringLiteral("0000000500");
    format(id, QStringLiteral("500"), QStringLiteral("見積書"));
    {
        // check boxes only: the frame closes without a question and saves nothing
        auto d = editor(FormatEditorKind::Estimate, id);
        // A ticked box does not alter the record until the save, so the frame sees nothing to ask
        // about and close() succeeds. The cancel button in the next block does look at the boxes,
        // which is why the same click leads to a question there.
        QTest::mouseClick(d->CB_TANKA, Qt::LeftButton);
        EXPECT_TRUE(d->close());
        EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
        EXPECT_EQ(stored(id, "TANKA_FLG"), QStringLiteral("<null>"));
    }
    {
        // the same change and 中止: the cancel question, No keeps the editor
        auto d = editor(FormatEditorKind::Estimate, id);
        QTest::mouseClick(d->CB_TANKA, Qt::LeftButton);
        answers = {R::No};
        QTest::mouseClick(d->BB_CANCEL, Qt::LeftButton);
        EXPECT_EQ(shown, QStringList{kCancelQuestionText});
        ASSERT_FALSE(requests.empty());
        // No is the default, so pressing Enter by accident keeps the edits.
        EXPECT_EQ(requests.back().defaultButton, R::No);
        EXPECT_TRUE(d->isVisible());
        d->CANCEL_SUB();
    }
    {
        // a new format always asks
        shown.clear();
        auto d = editor(FormatEditorKind::Estimate, {});
        // Cancel keeps the window, so close() must return false. Nothing was typed; being new is
        // enough for the question.
        answers = {R::Cancel};
        EXPECT_FALSE(d->close());
        EXPECT_EQ(shown, QStringList{kSaveQuestionText});
        d->CANCEL_SUB();
    }
}

TEST_F(FormatEditorsTest, ARowDeletedMeanwhileIsAConflictAndTheEditsStay)
{
    const QString id = QStringLiteral("0000000500");
    format(id, QStringLiteral("500"), QStringLiteral("見積書"));
    auto d = editor(FormatEditorKind::Estimate, id);
    // A real change is needed here so that the save has something to write to the row that is
    // about to vanish.
    type(d->DBE_FORMAT_NAME, QStringLiteral("直した名前"));
    exec(QStringLiteral("DELETE FROM T_FORMAT"));
    QTest::mouseClick(d->BB_COMMIT, Qt::LeftButton);
    EXPECT_EQ(shown, QStringList{kRegisterConflictText});
    EXPECT_EQ(requests.back().icon, MessageBox::Icon::Error);
    EXPECT_FALSE(d->COMMIT_FLG);
    EXPECT_TRUE(d->isVisible());
    // The typed name must survive the refused save, so the user does not lose the work.
    EXPECT_EQ(d->DBE_FORMAT_NAME->text(), QStringLiteral("直した名前"));
    // The save must not bring the deleted row back by inserting it again.
    EXPECT_EQ(stored(id, "FORMAT_NAME"), QStringLiteral("<none>"));
    d->CANCEL_SUB();
}

TEST_F(FormatEditorsTest, DecorationStoresItsMarksAndTheFontAsChosen)
{
    const QString id = QStringLiteral("0000000500");
    format(id, QStringLiteral("500"), QStringLiteral("見積書"),
           QStringLiteral("KEI_FLG = '○', KEI_I_FLG = '○', DTL_NOT_KAIPAGE_FLG = '○', MIDASHI_FONT = 'ＭＳ 明朝'"));
    QStringList seen;
    // Takes the place of running the dialog modally. It receives the dialog already filled, notes
    // its state and then works it by mouse. For the total the note reads 010: bold off, italic on,
    // underline off.
    TF_format_sub::RunDecoration = [&](TF_format_sub_midashi &dlg) {
        seen << QStringLiteral("%1:%2%3%4:%5")
                    .arg(dlg.windowTitle())
                    .arg(int(dlg.CB_B->isChecked()))
                    .arg(int(dlg.CB_I->isChecked()))
                    .arg(int(dlg.CB_U->isChecked()))
                    .arg(dlg.CB_FONT->fontName());
        dlg.show();
        QTest::mouseClick(dlg.CB_B, Qt::LeftButton);
        QTest::mouseClick(dlg.BB_OK, Qt::LeftButton);
    };
    auto d = editor(FormatEditorKind::Estimate, id);
    // A mouse click on a disabled button does nothing, so without this check a failure would show
    // up only later as a missing entry in seen.
    ASSERT_TRUE(d->B_KEI->isEnabled());
    QTest::mouseClick(d->B_KEI, Qt::LeftButton);
    QTest::mouseClick(d->B_MIDASHI, Qt::LeftButton);
    // no font stored: "Meiryo UI", installed or not; a stored one kept as written
    EXPECT_EQ(seen, (QStringList{QStringLiteral("計の装飾:010:Meiryo UI"), QStringLiteral("見出しの装飾:000:ＭＳ 明朝")}));
    // OK in the dialog changes only the record being edited; the table gets the marks and fonts
    // with this save.
    QTest::mouseClick(d->BB_COMMIT, Qt::LeftButton);
    ASSERT_TRUE(d->COMMIT_FLG) << shown.join(u'|').toStdString();
    // The suggested font is stored although it was never picked, because the dialog was accepted
    // with it. Italic was on before and stays, bold was added, and underline was never set.
    EXPECT_EQ(stored(id, "KEI_FONT"), QStringLiteral("Meiryo UI"));
    EXPECT_EQ(stored(id, "KEI_B_FLG"), QStringLiteral("○"));
    EXPECT_EQ(stored(id, "KEI_I_FLG"), QStringLiteral("○"));
    EXPECT_EQ(stored(id, "KEI_U_FLG"), QStringLiteral("<null>"));
    EXPECT_EQ(stored(id, "MIDASHI_FONT"), QStringLiteral("ＭＳ 明朝"));
    EXPECT_EQ(stored(id, "MIDASHI_B_FLG"), QStringLiteral("○"));

    // キャンセル changes nothing
    TF_format_sub::RunDecoration = [&](TF_format_sub_midashi &dlg) {
        dlg.show();
        QTest::mouseClick(dlg.CB_U, Qt::LeftButton);
        QTest::mouseClick(dlg.BB_CANCEL, Qt::LeftButton);
    };
    auto again = editor(FormatEditorKind::Estimate, id);
    QTest::mouseClick(again->B_KEI, Qt::LeftButton);
    // The underline ticked in the cancelled dialog must not have reached the record, or the editor
    // would count it as a change.
    EXPECT_FALSE(again->HasChanges());
    again->CANCEL_SUB();
}

TEST_F(FormatEditorsTest, TemplatesArePickedAndOpenedFromTheirFields)
{
    const QString id = QStringLiteral("0000000500");
    format(id, QStringLiteral("500"), QStringLiteral("見積書"));
    // The helper always fills in the first path, so it is cleared here. With both paths NULL, each
    // pick can be seen to change its own field and no other.
    exec(QStringLiteral("UPDATE T_FORMAT SET XLS_PATH1 = NULL"));
    std::vector<FilePrompt::Request> asked;
    // The answerer reads this variable by reference, so changing it later changes what the next
    // prompt returns.
    QString answer = book;
    FilePrompt::setAnswerer([&](const FilePrompt::Request &r) {
        asked.push_back(r);
        return answer;
    });
    QStringList opened;
    // Records the path in place of opening the file, and reports success.
    TF_format_sub::OpenFile = [&](const QString &p) {
        opened << p;
        return true;
    };
    auto d = editor(FormatEditorKind::Estimate, id);
    // F4 in the second path's field picks the second book
    d->DBE_XLS_PATH2->setFocus();
    QTest::keyClick(d->DBE_XLS_PATH2, Qt::Key_F4);
    // Fatal on purpose: the checks below index into the list.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].filter, TF_format_sub::TemplateFilter);
    EXPECT_EQ(asked[0].folder, TF_format_sub::TemplateFolder());
    EXPECT_EQ(asked[0].defaultSuffix, QStringLiteral("xlsx"));
    EXPECT_EQ(field("XLS_PATH2").AsString(), book);
    EXPECT_TRUE(field("XLS_PATH1").IsNull());
    // the button of the first field; it starts on the chosen file's folder once there is one
    d->DBE_XLS_PATH1->clickButton();
    EXPECT_EQ(field("XLS_PATH1").AsString(), book);
    // Asked a second time because the first prompt for this field had no path to start from; now
    // folder and file name must come from the chosen book.
    d->DBE_XLS_PATH1->clickButton();
    ASSERT_EQ(asked.size(), 3u);
    EXPECT_EQ(asked[2].folder, files.path());
    EXPECT_EQ(asked[2].fileName, QStringLiteral("tpl.xlsx"));
    // cancelled: unchanged
    answer.clear();
    // An empty answer stands for a cancelled prompt, which must not clear the stored path.
    d->DBE_XLS_PATH1->clickButton();
    EXPECT_EQ(field("XLS_PATH1").AsString(), book);

    QTest::mouseClick(d->Button1, Qt::LeftButton);
    EXPECT_EQ(opened, QStringList{book});
    // The path is typed and does not exist. The second button must report that and never reach the
    // open hook, so opened keeps its single entry.
    type(d->DBE_XLS_PATH2, files.filePath(QStringLiteral("gone.xlsx")));
    QTest::mouseClick(d->Button2, Qt::LeftButton);
    EXPECT_EQ(shown, QStringList{kFileMissingText});
    EXPECT_EQ(opened.size(), 1);
    d->CANCEL_SUB();
}

}  // namespace
