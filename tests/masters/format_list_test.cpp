// The format picker as a user reaches it: its commands in the toolbar and
// the grid's pop-up menu, new, edit, copy and delete through them, the saved
// format current at once, formats in use kept, Esc and Enter through the
// program's pick call, and the company dialog's format buttons.

#include "app/dialogs/kaisya_dialog.h"
#include "data/modules/dm_db_lookup.h"
#include "masters/format_list.h"
#include "masters/format_sub.h"
#include "masters/master_pick_lists.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/os/registry.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/file_prompt.h"
#include "tests/masters/masters_fixture.h"
#include "tests/support/menu_walker.h"

#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include "app/grid/multi_title_grid.h"

using namespace masters;

namespace {

using R = MessageBox::Result;

// Fixture that gives each test an empty T_FORMAT, a temporary template file and helpers that click
// the real widgets. An editor or picker opened by a command runs modally, so a test arms
// onModalOf() first and clicks afterwards. The armed step runs while the click is still blocked,
// and the checks after the click see the finished result.
class FormatListTest : public MastersFixture {
protected:
    void SetUp() override
    {
        MastersFixture::SetUp();
        ASSERT_TRUE(files.isValid());
        // An empty file is enough as a template here: the tests store and compare its path and do
        // not read it as a workbook.
        book = files.filePath(QStringLiteral("tpl.xlsx"));
        QFile f(book);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        // Clears the formats left by the base setup, so the row lists and counts compared below
        // hold just what a test inserts.
        exec(QStringLiteral("DELETE FROM T_FORMAT"));
    }
    void TearDown() override
    {
        // The answerer can capture the fixture and PickLists can point at a test's local object.
        // Both are reset here because they would otherwise carry over into the next test.
        FilePrompt::setAnswerer({});
        PickLists = nullptr;
        MastersFixture::TearDown();
    }
    // Inserts one format and rereads the lookup. The name is derived from the code, so code 001
    // gets the name 書式001, which the expected row lists rely on.
    void format(const char *id, const char *cd, const char *kind, const QString &more = {})
    {
        fb::Statement s(dm.SQLC_DB, QStringLiteral("INSERT INTO T_FORMAT (FORMAT_ID, FORMAT_CD, FORMAT_NAME, "
                                                   "FORMAT_KUBUN, RECORD_SU2, XLS_PATH1) VALUES (:I, :C, :N, :K, 30, :P)"));
        s.set(QStringLiteral("I"), QString::fromLatin1(id));
        s.set(QStringLiteral("C"), QString::fromLatin1(cd));
        s.set(QStringLiteral("N"), QStringLiteral("書式") + QString::fromLatin1(cd));
        s.set(QStringLiteral("K"), QString::fromUtf8(kind));
        s.set(QStringLiteral("P"), book);
        s.execute();
        // `more` is pasted into the SET clause unescaped, so it has to be a valid list of SQL
        // assignments with its own quotes.
        if (!more.isEmpty())
            exec(QStringLiteral("UPDATE T_FORMAT SET %1 WHERE FORMAT_ID = '%2'").arg(more, QString::fromLatin1(id)));
        // The row went in by SQL, past the lookup dataset, which would not know it without a
        // reread.
        lookup.CDS_T_FORMAT->Refresh();
    }
    QString stored(const QString &id, const char *column)
    {
        fb::Statement s(dm.SQLC_DB, QStringLiteral("SELECT %1 FROM T_FORMAT WHERE FORMAT_ID = :I").arg(QLatin1String(column)));
        s.set(QStringLiteral("I"), id);
        s.open();
        return !s.fetch() ? QStringLiteral("<none>") : s.isNull(0) ? QStringLiteral("<null>") : s.asString(0);
    }
    // Opens a picker without the program's pick call. CALL is set before the dataset is opened
    // because it decides which kind is listed. The window is shown non-modally, so control returns
    // to the test, which owns the window and may destroy it early.
    std::unique_ptr<TF_format_list> picker(const char *kind)
    {
        auto l = std::make_unique<TF_format_list>(nullptr);
        l->CALL = QString::fromUtf8(kind);
        l->A_DATASET_OPENExecute();
        l->show();
        l->activateWindow();
        // EXPECT rather than ASSERT, since googletest's ASSERT macros return without a value and
        // so do not compile in a function that returns one.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(l.get()));
        return l;
    }
    // The codes and names listed, in order; the current row's code.
    static QStringList rows(TF_format_list &l)
    {
        QStringList r;
        ds::ClientDataSet &d = *l.List();
        // The field positions are looked up once, then the values are taken by row number instead
        // of stepping through the dataset. A row comes out as code, space, name, for example "001
        // 書式001".
        const int cd = d.FieldByName(QStringLiteral("FORMAT_CD")).Index();
        const int name = d.FieldByName(QStringLiteral("FORMAT_NAME")).Index();
        for (int i = 0; i < d.RecordCount(); ++i)
            r << d.VisibleValue(i, cd).toString() + u' ' + d.VisibleValue(i, name).toString();
        return r;
    }
    static QString current(TF_format_list &l, const char *field = "FORMAT_CD")
    {
        return l.List()->FieldByName(QLatin1String(field)).AsString();
    }
    // Clicks the toolbar button with that caption.
    static void toolbar(TF_format_list &l, const QString &caption)
    {
        // The toolbar makes a button widget for an action, so the search goes from action to
        // widget. Widgets of another class give null in the cast and are passed over.
        for (QAction *a : l.ToolBar->actions())
            if (auto *b = qobject_cast<QToolButton *>(l.ToolBar->widgetForAction(a)); b && b->text() == caption) {
                // When the command opens a modal window, this call returns after that window has
                // closed. Anything that has to happen in the window must therefore be armed before
                // toolbar() is called.
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no button " << caption.toStdString();
    }
    // A right click on row `row` of the grid and a click on the pop-up
    // menu's entry with that caption.
    static void popup(TF_format_list &l, int row, const QString &caption)
    {
        // The state is shared rather than local because the timer callback can still fire after
        // popup() has returned.
        auto clicked = std::make_shared<bool>(false);
        auto tries = std::make_shared<int>(300);
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [caption, clicked, tries, poll] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu) {
                // 300 tries at 10 ms give the menu about three seconds to appear, after which the
                // polling stops.
                if (--*tries > 0)
                    QTimer::singleShot(10, *poll);
                return;
            }
            for (QAction *a : menu->actions())
                if (a->text() == caption && a->isEnabled()) {
                    *clicked = true;
                    // Clicks the entry where it is drawn, so the menu handles it as a user's
                    // click. The flag is set beforehand because this click may run a whole modal
                    // editor before it returns.
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                    return;
                }
            // The caption is absent or disabled. The menu is closed so it does not stay open over
            // the rest of the test, and the flag stays false, which fails the check at the end.
            menu->close();
        };
        // Armed before the right click, because the menu may hold control in its own event loop
        // until it is closed.
        QTimer::singleShot(10, *poll);
        QWidget *vp = l.RxDBGrid1->viewport();
        const QPoint at = l.RxDBGrid1->visualRect(l.RxDBGrid1->model()->index(row, 0)).center();
        QTest::mouseClick(vp, Qt::RightButton, {}, at);
        // A simulated right click does not necessarily produce a context menu event. If no entry
        // was clicked and no menu is up, the event is sent by hand with both local and global
        // position; testing both conditions avoids opening the menu twice.
        if (!*clicked && !QApplication::activePopupWidget()) {
            QContextMenuEvent ev(QContextMenuEvent::Mouse, at, vp->mapToGlobal(at));
            QApplication::sendEvent(vp, &ev);
        }
        EXPECT_TRUE(*clicked) << caption.toStdString();
    }
    // Runs `act` on the next modal window of class T once it shows.
    template <class T>
    static void onModalOf(std::function<void(T &)> act)
    {
        // 500 tries at 10 ms allow about five seconds, counted from the arming. If no such window
        // shows, the polling ends silently and the test fails later, on the results that `act`
        // should have left.
        auto tries = std::make_shared<int>(500);
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [act, tries, poll] {
            // A modal window of another class gives null here and the polling goes on. Once `act`
            // has run no timer is set again, so one call serves one window.
            auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
            if (w && w->isVisible())
                act(*w);
            else if (--*tries > 0)
                QTimer::singleShot(10, *poll);
        };
        // This merely starts the timer and returns. Whatever `act` captures by reference must live
        // until the modal window has been handled.
        QTimer::singleShot(10, *poll);
    }
    // In a modal editor: code, name and optionally a template, then 登録.
    static std::function<void(TF_format_sub &)> fillAndSave(const QString &cd, const QString &name,
                                                              QStringList *seen = nullptr, const QString &path = {})
    {
        // The strings are copied into the closure, but `seen` is copied as a pointer, so the list
        // has to outlive the editor.
        return [=](TF_format_sub &e) {
            // Taken before anything is typed, so it shows the editor as it opened. A new estimate
            // format gives "書式の登録【見積書】:新規::", with code and name still empty.
            if (seen)
                *seen << e.windowTitle() + u':' + e.P_KUBUN->text() + u':' + e.DBE_CD->text() + u':' +
                             e.DBE_FORMAT_NAME->text();
            // The test is for null, not for empty: a default {} leaves the field as the editor
            // filled it, while an empty but non-null string would still be typed.
            if (!cd.isNull())
                type(e.DBE_CD, cd);
            if (!name.isNull())
                type(e.DBE_FORMAT_NAME, name);
            if (!path.isNull())
                type(e.DBE_XLS_PATH1, path);
            QTest::mouseClick(e.BB_COMMIT, Qt::LeftButton);
            // A refused save leaves the editor open. Cancelling it lets the blocked click return,
            // so the test fails on its checks instead of hanging.
            if (e.isVisible())
                e.CANCEL_SUB();
        };
    }

    QTemporaryDir files;
    QString book;
};

TEST_F(FormatListTest, CommandsStandInTheToolbarAndThePopupAndFollowTheRows)
{
    using menuwalk::Expect;
    format("0000000101", "001", "見積書");
    const std::optional<bool> on = true, off = false;
    {
        auto l = picker("見積書");
        EXPECT_EQ(l->windowTitle(), QStringLiteral("書式リスト"));
        menuwalk::MenuWalker walk(*l);
        ASSERT_TRUE(walk.WalkToolBar());
        // The pop-up is asked for on row 0, so this part needs the one format inserted above.
        ASSERT_TRUE(walk.WalkPopup(l->RxDBGrid1, l->RxDBGrid1->visualRect(l->RxDBGrid1->model()->index(0, 0)).center(),
                                   QStringLiteral("PopupMenu1")));
        std::vector<Expect> table;
        for (const char *where : {"toolbar", "popup:PopupMenu1"})
            for (const char *caption : {"新規", "編集", "削除", "コピー"})
                table.push_back({QString::fromUtf8(caption), QString::fromLatin1(where), on});
        // Two places times four captions make eight expected entries, and Check returns an empty
        // list when they match.
        EXPECT_EQ(walk.Check(table), QStringList());
        EXPECT_EQ(walk.Find(QStringLiteral("コピー")).value(0).shortcut, QStringLiteral("F4"));
        l->setGeometry(40, 50, 420, 330);
        // The geometry is read back instead of repeating the numbers, in case the window did not
        // take the requested size exactly.
        const QRect kept = l->geometry();
        // The bounds are expected in the registry once the picker is destroyed, so it has to go
        // before the key is read. A value not stored becomes -1 below and cannot match.
        l.reset();
        os::Registry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\F_format_list"), false));
        const os::Registry::Bounds b = reg.ReadBounds();
        EXPECT_EQ(QRect(b.left.value_or(-1), b.top.value_or(-1), b.width.value_or(-1), b.height.value_or(-1)), kept);
    }
    // no format of the kind: only 新規
    auto l = picker("請求書");
    menuwalk::MenuWalker walk(*l);
    ASSERT_TRUE(walk.WalkToolBar());
    EXPECT_EQ(walk.Check({{"新規", "toolbar", on}, {"編集", "toolbar", off}, {"削除", "toolbar", off},
                          {"コピー", "toolbar", off}}),
              QStringList());
}

TEST_F(FormatListTest, NewAndEditedFormatsAreCurrentSoThatEnterChoosesThem)
{
    format("0000000101", "001", "見積書");
    format("0000000103", "003", "見積書");
    format("0000000102", "002", "請求書");  // another kind: not listed
    auto l = picker("見積書");
    EXPECT_EQ(rows(*l), (QStringList{QStringLiteral("001 書式001"), QStringLiteral("003 書式003")}));

    QStringList seen;
    // Code 002 belongs between 001 and 003, so the list shows sorting by code and not appending.
    // The same code already exists under 請求書, so the save also shows that another kind's code does
    // not block it.
    onModalOf<TF_format_sub>(fillAndSave(QStringLiteral("002"), QStringLiteral("新しい書式"), &seen));
    toolbar(*l, QStringLiteral("新規"));
    EXPECT_EQ(seen, QStringList{QStringLiteral("書式の登録【見積書】:新規::")});
    EXPECT_EQ(rows(*l), (QStringList{QStringLiteral("001 書式001"), QStringLiteral("002 新しい書式"),
                                     QStringLiteral("003 書式003")}));
    // The ID is given during the save, so it is kept here to find the row again after another one
    // has become current.
    const QString created = current(*l, "FORMAT_ID");
    EXPECT_EQ(current(*l), QStringLiteral("002"));
    // the lookup knows it already
    EXPECT_EQ(lookup.CDS_T_FORMAT->Lookup(QStringLiteral("FORMAT_ID"), created, QStringLiteral("FORMAT_NAME")).toString(),
              QStringLiteral("新しい書式"));

    // edit the last row from the pop-up menu
    seen.clear();
    // The null code leaves 003 in place and just the name is changed.
    onModalOf<TF_format_sub>(fillAndSave({}, QStringLiteral("直した書式"), &seen));
    // Row 002 is current at this point. Editing 003 from a right click on row 2 shows that the
    // click moves the current row before the command runs.
    popup(*l, 2, QStringLiteral("編集"));
    EXPECT_EQ(seen, QStringList{QStringLiteral("書式の登録【見積書】:修正:003:書式003")});
    EXPECT_EQ(current(*l), QStringLiteral("003"));
    EXPECT_EQ(current(*l, "FORMAT_NAME"), QStringLiteral("直した書式"));
    EXPECT_EQ(stored(QStringLiteral("0000000103"), "FORMAT_NAME"), QStringLiteral("直した書式"));

    // Enter in the grid chooses the current row
    l->List()->Locate(QStringLiteral("FORMAT_ID"), created);
    // The edited 003 was current, so moving back to the created row shows that Enter takes the
    // current row and not the last one edited.
    l->RxDBGrid1->setFocus();
    QTest::keyClick(l->RxDBGrid1, Qt::Key_Return);
    EXPECT_TRUE(l->SELECT_FLG);
    EXPECT_EQ(l->FORMAT_ID, created);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
}

TEST_F(FormatListTest, AnEditorOfTheKindAlreadyOpenIsNotOpenedTwice)
{
    format("0000000101", "001", "見積書");
    auto l = picker("見積書");
    TF_format_sub_m open(nullptr);
    // Stands in for an editor already open: the window is created but not shown, and the global
    // pointer refers to it. It is cleared again before `open` goes out of scope.
    F_format_sub_m = &open;
    toolbar(*l, QStringLiteral("新規"));
    popup(*l, 0, QStringLiteral("編集"));
    F_format_sub_m = nullptr;
    // One message for each of the two commands. No modal step was armed, since no second editor
    // should appear.
    EXPECT_EQ(shown, QStringList(2, kFormatEditorBusyText));
}

TEST_F(FormatListTest, CopiesStartWithoutTemplateAndOrderCopiesMustChooseOne)
{
    // The flags and XLS_PATH2 are filled so that the copy can be seen to carry them over while
    // XLS_PATH1 starts empty.
    format("0000000301", "301", "注文書",
           QStringLiteral("MIDASHI_B_FLG = '○', HIDE_CHILD_PRINT_FLG = '●', KEI_FLG = '○', XLS_PATH2 = 'x2.xlsx'"));
    auto l = picker("注文書");
    QStringList seen;
    onModalOf<TF_format_sub>([&](TF_format_sub &e) {
        seen << e.windowTitle() + u':' + e.DBE_CD->text() + u':' + e.DBE_FORMAT_NAME->text() + u':' +
                    e.DBE_XLS_PATH1->text();
        type(e.DBE_CD, QStringLiteral("302"));
        QTest::mouseClick(e.BB_COMMIT, Qt::LeftButton);  // no template yet: refused
        // The refusal is noted while the editor is still open, because the second commit below
        // succeeds and closes it.
        seen << shown.join(u'|');
        // Installed after the refused save, so the template can come from nothing but the button
        // click that follows.
        FilePrompt::setAnswerer([this](const FilePrompt::Request &) { return book; });
        e.DBE_XLS_PATH1->clickButton();
        QTest::mouseClick(e.BB_COMMIT, Qt::LeftButton);
        if (e.isVisible())
            e.CANCEL_SUB();
    });
    popup(*l, 0, QStringLiteral("コピー"));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("書式の登録【注文書・注文請書】::（コピー） 書式301:"),
                                 kTemplateMissingText}));
    // ASSERT, because the checks on the current row below make sense only if the copy was added.
    ASSERT_EQ(rows(*l).size(), 2);
    const QString copy = current(*l, "FORMAT_ID");
    EXPECT_EQ(current(*l), QStringLiteral("302"));
    EXPECT_EQ(stored(copy, "FORMAT_KUBUN"), QStringLiteral("注文書"));
    EXPECT_EQ(stored(copy, "XLS_PATH1"), book);
    EXPECT_EQ(stored(copy, "XLS_PATH2"), QStringLiteral("x2.xlsx"));
    EXPECT_EQ(stored(copy, "MIDASHI_B_FLG"), QStringLiteral("○"));
    EXPECT_EQ(stored(copy, "HIDE_CHILD_PRINT_FLG"), QStringLiteral("●"));
    EXPECT_EQ(stored(copy, "KEI_FLG"), QStringLiteral("○"));

    // an estimate copy from the toolbar saves without a template
    format("0000000101", "101", "見積書");
    auto m = picker("見積書");
    // The null name keeps the one proposed for the copy; only the code is typed.
    onModalOf<TF_format_sub>(fillAndSave(QStringLiteral("102"), {}));
    toolbar(*m, QStringLiteral("コピー"));
    EXPECT_EQ(current(*m), QStringLiteral("102"));
    // The empty template is stored as NULL, not as an empty string.
    EXPECT_EQ(stored(current(*m, "FORMAT_ID"), "XLS_PATH1"), QStringLiteral("<null>"));
}

TEST_F(FormatListTest, AFormatInUseIsNotDeleted)
{
    format("0000000401", "401", "注文請書");
    format("0000000402", "402", "注文請書");
    // 401 is used by an order and 402 is merely a company default, which separates the refused
    // case from the one that asks first.
    exec(QStringLiteral("INSERT INTO T_TYUMON (T_ID, U_FORMAT_ID) VALUES ('0000000001', '0000000401')"));
    exec(QStringLiteral("UPDATE T_KAISYA SET U_FORMAT_ID = '0000000402'"));
    auto l = picker("注文請書");
    // used by an acknowledgement: refused with the order's message, nothing asked
    toolbar(*l, QStringLiteral("削除"));
    // Comparing the whole list also proves that the delete question was not shown after the
    // refusal.
    EXPECT_EQ(shown, QStringList{QStringLiteral("注文書で使用されているので削除できません。")});
    EXPECT_EQ(rows(*l).size(), 2);
    // a company default only: asked, No keeps it, Yes deletes it
    shown.clear();
    // Set before the click, because the question is put and answered while the click is still
    // running.
    answers = {R::No};
    popup(*l, 1, QStringLiteral("削除"));
    EXPECT_EQ(shown, QStringList{kFormatDeleteQuestion});
    // No is the default button, so a stray Enter keeps the format.
    EXPECT_EQ(requests.back().defaultButton, R::No);
    EXPECT_EQ(rows(*l).size(), 2);
    answers = {R::Yes};
    popup(*l, 1, QStringLiteral("削除"));
    EXPECT_EQ(rows(*l), QStringList{QStringLiteral("401 書式401")});
    EXPECT_EQ(stored(QStringLiteral("0000000402"), "FORMAT_CD"), QStringLiteral("<none>"));
    // The row must leave the lookup as well as the table, and the test does not refresh the lookup
    // itself.
    EXPECT_FALSE(lookup.CDS_T_FORMAT->Locate(QStringLiteral("FORMAT_ID"), QStringLiteral("0000000402")));
}

TEST_F(FormatListTest, AnAcknowledgementListMakesAcknowledgementFormats)
{
    // An order format is present to show that it is not listed under 注文請書, although one editor
    // title serves both kinds.
    format("0000000301", "301", "注文書");
    auto l = picker("注文請書");
    EXPECT_TRUE(rows(*l).isEmpty());
    QStringList seen;
    // The template path is passed along because this editor refuses to save an order format
    // without one, as the copy test shows.
    onModalOf<TF_format_sub>(fillAndSave(QStringLiteral("1"), QStringLiteral("請書"), &seen, book));
    toolbar(*l, QStringLiteral("新規"));
    EXPECT_EQ(seen, QStringList{QStringLiteral("書式の登録【注文書・注文請書】:新規::")});
    ASSERT_EQ(rows(*l), QStringList{QStringLiteral("1 請書")});
    // The title names both kinds, so the stored kind has to follow the picker that opened the
    // editor.
    EXPECT_EQ(stored(current(*l, "FORMAT_ID"), "FORMAT_KUBUN"), QStringLiteral("注文請書"));
}

// Through the program's pick call, as the editors and the company dialog reach it.
TEST_F(FormatListTest, ThePickCallLocatesTheCurrentFormatAndEscChoosesNothing)
{
    format("0000000101", "101", "見積書");
    format("0000000102", "102", "見積書");
    TMasterPickLists picks;
    PickRequest rq;
    rq.call = QStringLiteral("見積書");
    // The request names the format by ID, while the picker shows its code, here 102.
    rq.locate = QStringLiteral("0000000102");
    QString located;
    onModalOf<TF_format_list>([&](TF_format_list &l) {
        located = current(l);
        QTest::keyClick(l.RxDBGrid1, Qt::Key_Escape);
    });
    // Pick blocks until the picker closes. After Esc it returns an empty optional, which counts as
    // false.
    EXPECT_FALSE(picks.Pick(PickKind::Format, rq, nullptr));
    EXPECT_EQ(located, QStringLiteral("102"));
    onModalOf<TF_format_list>([&](TF_format_list &l) {
        l.RxDBGrid1->setFocus();
        // The same request starts on 102 again, so one Up reaches 101. The result then differs
        // from the located row, which proves that Enter returns the row moved to.
        QTest::keyClick(l.RxDBGrid1, Qt::Key_Up);
        QTest::keyClick(l.RxDBGrid1, Qt::Key_Return);
    });
    const std::optional<PickResult> picked = picks.Pick(PickKind::Format, rq, nullptr);
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->value, QStringLiteral("0000000101"));
    // The global pointer must be null again after the call, so that nothing refers to the closed
    // picker.
    EXPECT_EQ(F_format_list, nullptr);
}

TEST_F(FormatListTest, TheCompanyDialogsFormatButtonOpensThePickerOfItsKind)
{
    format("0000000301", "301", "注文書");
    format("0000000302", "302", "注文書");
    format("0000000401", "401", "注文請書");
    TMasterPickLists picks;
    // The dialog's button reaches the picker through this global, so it has to be set before the
    // click.
    PickLists = &picks;
    TF_kaisya d;
    d.show();
    auto *code = qobject_cast<ui::ButtonEdit *>(d.FieldWidget(QStringLiteral("T_FORMAT_ID")));
    ASSERT_NE(code, nullptr);
    QString call;
    QStringList listed;
    onModalOf<TF_format_list>([&](TF_format_list &l) {
        // Kind and rows are copied out here because the picker has closed by the time
        // clickButton() returns.
        call = l.CALL;
        listed = rows(l);
        l.List()->Locate(QStringLiteral("FORMAT_ID"), QStringLiteral("0000000302"));
        l.RxDBGrid1->setFocus();
        QTest::keyClick(l.RxDBGrid1, Qt::Key_Return);
    });
    code->clickButton();
    EXPECT_EQ(call, QStringLiteral("注文書"));
    EXPECT_EQ(listed, (QStringList{QStringLiteral("301 書式301"), QStringLiteral("302 書式302")}));
    // The record keeps the ID 0000000302, while the field on screen shows the code 302.
    EXPECT_EQ(dm.CDS_KAISYA->FieldByName(QStringLiteral("T_FORMAT_ID")).AsString(), QStringLiteral("0000000302"));
    EXPECT_EQ(code->text(), QStringLiteral("302"));
}

}  // namespace
