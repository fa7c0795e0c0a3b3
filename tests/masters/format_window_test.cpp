// The report-format master window as a user reaches it: opened by the main
// window's "書式", its commands in the merged menu, the toolbar with its
// drop-downs and the grid's pop-up; the kind tabs and the title sort; the
// template folder change over the listed rows with the budget template;
// copies with their template books; deleting a mixed selection; the CSV
// export.

#include "app/export/encode_dialog.h"
#include "shell/main/f_main.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "masters/code_update.h"
#include "masters/format_dialogs.h"
#include "masters/format_sub.h"
#include "masters/format_window.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/text/cp932.h"
#include "platform/ui/edit_widgets.h"
#include "platform/ui/file_prompt.h"
#include "tests/masters/masters_fixture.h"
#include "tests/support/menu_walker.h"

#include "app/grid/multi_title_grid.h"

#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMenu>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolBar>

using namespace masters;

namespace {

using R = MessageBox::Result;
QString kCopyQuestion() { return QStringLiteral("テンプレートファイル（エクセル）もコピーしますか？"); }

// Each test gets a temporary folder and at most one format window of its own. The helpers that
// register a handler, onModalOf and saveEditor, must be called before the step that opens the
// dialog, because a modal dialog blocks its caller until it closes.
class FormatWindowTest : public MastersFixture {
protected:
    void SetUp() override
    {
        // The base goes first, since the lines below already use its database and its dm.
        MastersFixture::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
        // folder; TearDown still runs.
        ASSERT_TRUE(files.isValid());
        // With no sort order named, the window lists by kind and then code. The sort test sets 登録順
        // later to get the other order.
        settings::Current().SortOrder = QString();
        // The flag is held in two places and both start as True. The colour test later switches
        // off just the one in dm and sees the drawing change.
        settings::Current().TEMPLATE_PATH_CHK_FLG = QStringLiteral("True");
        dm.TEMPLATE_PATH_CHK_FLG = QStringLiteral("True");
        // The tests compare complete row lists, so rows left in the table would break them.
        exec(QStringLiteral("DELETE FROM T_FORMAT"));
    }
    void TearDown() override
    {
        // This hook and the answerer below are static and outlive the test, while the lambdas put
        // into them capture local variables of the test body by reference. Clearing them keeps a
        // later test from calling into a dead stack frame.
        TF_format::ChooseFolder = {};
        FilePrompt::setAnswerer({});
        // The window works on the fixture's data module, so it has to be gone before the base
        // takes that down.
        window.reset();
        MastersFixture::TearDown();
    }
    // A file in the fixture's folder (folders made as needed).
    QString file(const QString &rel, const QByteArray &bytes = "book")
    {
        // Opening with WriteOnly truncates, so a second call with the same name replaces the
        // content; the copy test uses this to mark a book as "kept". The file is flushed and
        // closed when f goes out of scope at the return.
        const QString p = files.filePath(rel);
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    }
    static QByteArray bytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    // Inserts one row and refreshes the shared lookup, so a window opened afterwards finds it in
    // both places. The name is made from the code, "101" giving "書式101", and RECORD_SU2 is fixed
    // at 30, the "30" that the export test expects in its rows.
    void format(const char *id, const char *cd, const char *kind, const QString &p1 = {}, const QString &p2 = {})
    {
        fb::Statement s(dm.SQLC_DB, QStringLiteral("INSERT INTO T_FORMAT (FORMAT_ID, FORMAT_CD, FORMAT_NAME, "
                                                   "FORMAT_KUBUN, RECORD_SU2, XLS_PATH1, XLS_PATH2) "
                                                   "VALUES (:I, :C, :N, :K, 30, :P1, :P2)"));
        s.set(QStringLiteral("I"), QString::fromLatin1(id));
        s.set(QStringLiteral("C"), QString::fromLatin1(cd));
        s.set(QStringLiteral("N"), QStringLiteral("書式") + QString::fromLatin1(cd));
        s.set(QStringLiteral("K"), QString::fromUtf8(kind));
        // An empty path is stored as NULL and not as an empty string; stored() then reports it as
        // "<null>".
        s.set(QStringLiteral("P1"), p1.isEmpty() ? QVariant() : QVariant(p1));
        s.set(QStringLiteral("P2"), p2.isEmpty() ? QVariant() : QVariant(p2));
        s.execute();
        lookup.CDS_T_FORMAT->Refresh();
    }
    QString stored(const QString &id, const char *column, const char *table = "T_FORMAT")
    {
        // Just T_FORMAT is searched by id. For another table, such as T_YOSAN_PRINT, the id is
        // ignored and the first row fetched is taken, so callers pass {}.
        const QString where = QLatin1String(table) == QLatin1String("T_FORMAT") ? QStringLiteral(" WHERE FORMAT_ID = :I")
                                                                               : QString();
        fb::Statement s(dm.SQLC_DB, QStringLiteral("SELECT %1 FROM %2%3").arg(QLatin1String(column), QLatin1String(table), where));
        if (!where.isEmpty())
            s.set(QStringLiteral("I"), id);
        s.open();
        // The order matters: fetch() has to succeed before the column may be tested for NULL or
        // read.
        return !s.fetch() ? QStringLiteral("<none>") : s.isNull(0) ? QStringLiteral("<null>") : s.asString(0);
    }
    TF_format &open()
    {
        // make_unique builds the new window before the assignment destroys the old one. Tests that
        // open a second window therefore call window.reset() first, so that two never exist
        // together.
        window = std::make_unique<TF_format>(nullptr);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // There is no main window around the form here, so Activated() is called directly. The
        // tests read the rows right after open() returns, without waiting.
        window->Activated();
        return *window;
    }
    // Lists the codes in the order shown, with the current filter and sort applied. Rows are read
    // by number and no cursor is moved here, because many tests check the current row afterwards.
    static QStringList codes(TF_format &w)
    {
        QStringList r;
        ds::ClientDataSet &d = *w.DataSet();
        const int i = d.FieldByName(QStringLiteral("FORMAT_CD")).Index();
        for (int row = 0; row < d.RecordCount(); ++row)
            r << d.VisibleValue(row, i).toString();
        return r;
    }
    // Runs `act` on the next modal window of class T once it shows.
    template <class T>
    static void onModalOf(std::function<void(T &)> act)
    {
        // 500 tries at 10 ms each give the window about 5 seconds to appear; after that the
        // polling stops and act is not run.
        auto tries = std::make_shared<int>(500);
        // Each timer shot gets a copy of the function, and the shared pointers keep the function
        // and its counter alive after onModalOf has returned. The timers fire inside the event
        // loop of the modal dialog, which is how act can run while the opening call is still
        // blocked.
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [act, tries, poll] {
            // If no modal window is up, or one of another class is in front, such as the outer
            // dialog of a nested pair, the cast gives null and the polling goes on.
            auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
            if (w && w->isVisible())
                act(*w);
            else if (--*tries > 0)
                QTimer::singleShot(10, *poll);
        };
        QTimer::singleShot(10, *poll);
    }
    // The command with that caption where the walker found it.
    static QAction *found(const menuwalk::MenuWalker &walk, const QString &caption, const QString &where)
    {
        // The place has to match as well as the caption, because the same caption can stand in
        // several places: コピー is both in the grid's pop-up and in the merged menu.
        for (const menuwalk::Found &f : walk.Find(caption))
            if (f.where == where && f.action)
                return f.action;
        // ASSERT macros need a void function, so the failure is recorded here and null is returned
        // for the caller to test.
        ADD_FAILURE() << "not found: " << where.toStdString() << " " << caption.toStdString();
        return nullptr;
    }
    // Triggers the command of the toolbar drop-down `button` with that caption.
    void dropDown(const QString &button, const QString &caption)
    {
        menuwalk::MenuWalker walk(*window);
        // A failing ASSERT leaves just this helper, not the test that called it, so the checks
        // after the call still run.
        ASSERT_TRUE(walk.WalkDropDown(button));
        if (QAction *a = found(walk, caption, QStringLiteral("toolbar:") + button)) {
            // trigger() does nothing on a disabled action. Without this check the test would fail
            // later, on a missing effect, instead of here.
            ASSERT_TRUE(a->isEnabled()) << caption.toStdString();
            a->trigger();
        }
    }
    void toolbar(const QString &caption)
    {
        menuwalk::MenuWalker walk(*window);
        ASSERT_TRUE(walk.WalkToolBar());
        if (QAction *a = found(walk, caption, QStringLiteral("toolbar")))
            a->trigger();
    }
    void popup(const QString &caption)
    {
        menuwalk::MenuWalker walk(*window);
        auto *g = window->RxDBGrid1;
        // The pop-up is asked for over the second column of the first row, so at least one row has
        // to be listed. The last argument is the label that comes back in the place "popup:grid".
        ASSERT_TRUE(walk.WalkPopup(g, g->visualRect(g->model()->index(0, 1)).center(), QStringLiteral("grid")));
        if (QAction *a = found(walk, caption, QStringLiteral("popup:grid")))
            a->trigger();
    }
    // The editor of the next format: code, then 登録.
    static void saveEditor(const QString &code, QStringList *seen = nullptr, const QString &book = {})
    {
        // The capture is by value because the handler runs after this function's parameters are
        // gone.
        onModalOf<TF_format_sub>([=](TF_format_sub &e) {
            // The editor may have no second path field; its part of the line is then left empty.
            if (seen)
                *seen << e.windowTitle() + u'|' + e.P_KUBUN->text() + u'|' + e.DBE_XLS_PATH1->text() + u'|' +
                             (e.DBE_XLS_PATH2 ? e.DBE_XLS_PATH2->text() : QString());
            type(e.DBE_CD, code);
            if (!book.isEmpty())
                type(e.DBE_XLS_PATH1, book);
            // A new format needs a name, while a copy that arrives with one keeps it.
            if (e.DBE_FORMAT_NAME->text().isEmpty())
                type(e.DBE_FORMAT_NAME, QStringLiteral("新しい書式"));
            QTest::mouseClick(e.BB_COMMIT, Qt::LeftButton);
            // If the editor is still open after 登録, the entry was refused. Closing it ends the
            // modal loop, so the test fails on its checks instead of hanging.
            if (e.isVisible())
                e.CANCEL_SUB();
        });
    }

    QTemporaryDir files;
    std::unique_ptr<TF_format> window;
};

TEST_F(FormatWindowTest, TheMainWindowOpensItAndItsCommandsStandInMenusToolbarAndPopup)
{
    format("0000000101", "101", "見積書");
    format("0000000201", "201", "請求書");
    RegisterFormatWindow();
    // DM_db_m is a global. The constructor of TF_main runs while it is null, and the fixture's
    // module is put back before the window is shown, so the format window opened below finds it.
    TDM_db_m *modules = DM_db_m;
    DM_db_m = nullptr;
    TF_main main(QStringList{});
    DM_db_m = modules;
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    main.A_ENABLED->trigger();  // the work actions, as after a good start
    {
        // This walker lives just long enough to open the window. The format window merges its
        // commands into the menu bar, so a second walker collects the entries again further down.
        menuwalk::MenuWalker walk(main);
        ASSERT_TRUE(walk.WalkMenuBar());
        QList<menuwalk::Found> entries = walk.Find(QStringLiteral("書式"));
        // The guard is needed because front() on an empty list is undefined.
        ASSERT_FALSE(entries.isEmpty());
        EXPECT_TRUE(entries.front().enabled);
        entries.front().action->trigger();

    }
    auto *w = qobject_cast<TF_format *>(main.ChildWindow(QStringLiteral("TF_format")));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(F_format, w);
    ds::ClientDataSet &d = *w->DataSet();
    // Opened this way, the window may load its rows after trigger() has returned, so the test
    // waits up to 2 seconds for both of them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return d.Active() && d.RecordCount() == 2; }, 2000));
    EXPECT_EQ(w->SB_SHITA1->text(), QStringLiteral("2 件"));
    EXPECT_EQ(w->P_TITLE->text(), QStringLiteral("【書式】"));

    using menuwalk::Expect;
    // An expected row carries its caption, its place and the enabled state. Rows with std::nullopt
    // make no statement about the state.
    const std::optional<bool> on = true;
    menuwalk::MenuWalker walk(*w);
    ASSERT_TRUE(walk.WalkToolBar());
    ASSERT_TRUE(walk.WalkDropDown(QStringLiteral("ファイル(&F)")));
    ASSERT_TRUE(walk.WalkDropDown(QStringLiteral("参照 ［F5］")));
    auto *g = w->RxDBGrid1;
    ASSERT_TRUE(walk.WalkPopup(g, g->visualRect(g->model()->index(0, 1)).center(), QStringLiteral("grid")));
    menuwalk::MenuWalker bar(main);
    ASSERT_TRUE(bar.WalkMenuBar());
    std::vector<Expect> table;
    for (const char *c : {"新規 ［F1］", "編集 ［F2］", "削除 ［F3］", "コピー ［F4］", "ファイル(&F)", "参照 ［F5］",
                          "Excel [F9]", "閉じる ［F12］"})
        table.push_back({QString::fromUtf8(c), QStringLiteral("toolbar"), on});
    for (const char *c : {"インポート", "エクスポート"})
        table.push_back({QString::fromUtf8(c), QStringLiteral("toolbar:ファイル(&F)"), std::nullopt});
    for (const char *c : {"選択", "入力"})
        table.push_back({QString::fromUtf8(c), QStringLiteral("toolbar:参照 ［F5］"), on});
    for (const char *c : {"新規", "編集", "削除", "コピー", "すべて選択"})
        table.push_back({QString::fromUtf8(c), QStringLiteral("popup:grid"), on});
    // Check returns the mismatches as text; comparing with an empty list makes gtest print them
    // when it fails.
    EXPECT_EQ(walk.Check(table), QStringList());
    table.clear();
    for (const char *c : {"新規", "編集", "削除", "コピー", "すべて選択", "Excel出力", "エクスポート", "インポート",
                          "コードNoの桁数変更", "閉じる"})
        table.push_back({QString::fromUtf8(c), QStringLiteral("menu:書式(&A)"), std::nullopt});
    for (const char *c : {"選択", "入力"})
        table.push_back({QString::fromUtf8(c), QStringLiteral("menu:書式(&A)/参照"), std::nullopt});
    EXPECT_EQ(bar.Check(table), QStringList());
    // the keys of the commands
    QStringList keys;
    // value(0) gives a default entry when a caption is missing. The result is then "新規=" without a
    // key, which fails the comparison instead of crashing.
    for (const char *c : {"新規", "編集", "削除", "コピー", "すべて選択", "Excel出力", "閉じる"})
        keys << QString::fromUtf8(c) + u'=' + bar.Find(QString::fromUtf8(c)).value(0).shortcut;
    EXPECT_EQ(keys, (QStringList{"新規=F1", "編集=F2", "削除=F3", "コピー=F4", "すべて選択=Ctrl+A", "Excel出力=F9",
                                 "閉じる=F12"}));
    // 参照 is a submenu in the merged menu and not a plain entry of the list above, so its key is
    // read from the action itself.
    EXPECT_EQ(w->A_CHANGE_PATH->shortcut(), QKeySequence(Qt::Key_F5));

    // コードNoの桁数変更 through the merged menu
    onModalOf<TF_code_update>([](TF_code_update &u) {
        u.E_KETA->setValue(5);
        u.OKExecute();
    });
    found(bar, QStringLiteral("コードNoの桁数変更"), QStringLiteral("menu:書式(&A)"))->trigger();
    // With five digits, "101" is padded with zeros to "00101". The table is checked here and the
    // window's own dataset on the next line, since the window has to read the changed codes again.
    EXPECT_EQ(stored(QStringLiteral("0000000101"), "FORMAT_CD"), QStringLiteral("00101"));
    EXPECT_EQ(w->DataSet()->FieldByName(QStringLiteral("FORMAT_CD")).AsString(), QStringLiteral("00101"));
    // The registration is static and would outlast this test; an empty function takes its place.
    TF_main::RegisterChildWindow(QStringLiteral("TF_format"), {});
}

TEST_F(FormatWindowTest, KindTabsListTheirKindAndTitlesSort)
{
    // The first two ids run against their codes, 0101 holding code 2 and 0102 code 1. Sorting by
    // code and sorting by id therefore give different lists, which the end of the test relies on.
    format("0000000101", "2", "見積書");
    format("0000000102", "1", "見積書");
    format("0000000201", "3", "請求書");
    format("0000000301", "4", "注文書");
    format("0000000401", "5", "注文請書");
    TF_format &w = open();
    EXPECT_EQ(codes(w), (QStringList{"4", "5", "1", "2", "3"}));  // by kind (in the collation), then code
    // The sort mark is part of the column title, after a semicolon: △ for ascending and ▽ for
    // descending.
    EXPECT_EQ(w.RxDBGrid1->column(0).title, QStringLiteral("書式分類;△"));
    struct Tab {
        int tab;
        QStringList codes;
    };
    // Tab 0 shows every kind. It comes last to prove that the filter is taken off again, and
    // because the title clicks below expect all five rows.
    for (const Tab &t : {Tab{1, {"1", "2"}}, Tab{2, {"3"}}, Tab{3, {"4"}}, Tab{4, {"5"}}, Tab{0, {"4", "5", "1", "2", "3"}}}) {
        QTest::mouseClick(w.PageControl1, Qt::LeftButton, {}, w.PageControl1->tabRect(t.tab).center());
        EXPECT_EQ(codes(w), t.codes) << t.tab;
        // Changing the tab drops the earlier selection; the current row alone is selected.
        EXPECT_EQ(w.SL_SELECT_LIST, QStringList{w.DataSet()->FieldByName(QStringLiteral("FORMAT_ID")).AsString()});
    }
    // title clicks: descending first, then ascending, one mark at a time
    struct Click {
        const char *field;
        QStringList codes;
        const char *title;
    };
    // The second click on コードNo turns the order round, and the click on another column starts at
    // descending again. The names are built from the codes, so both columns sort alike.
    const Click clicks[] = {{"FORMAT_CD", {"5", "4", "3", "2", "1"}, "コードNo;▽"},
                            {"FORMAT_CD", {"1", "2", "3", "4", "5"}, "コードNo;△"},
                            {"FORMAT_NAME", {"5", "4", "3", "2", "1"}, "書式名;▽"}};
    for (const Click &c : clicks) {
        w.TitleClick(QLatin1String(c.field));
        EXPECT_EQ(codes(w), c.codes) << c.field;
        QStringList titles;
        for (int i = 0; i < w.RxDBGrid1->columnCount(); ++i)
            titles << w.RxDBGrid1->column(i).title;
        // Just the marked titles contain a semicolon, so a mark left on the column clicked before
        // would show up as a second element.
        EXPECT_EQ(titles.filter(QStringLiteral(";")), QStringList{QString::fromUtf8(c.title)});
    }
    // The new order is set while no window exists and the window is then built afresh. The
    // reference w is dead from here on.
    window.reset();
    settings::Current().SortOrder = QStringLiteral("登録順");
    TF_format &r = open();
    EXPECT_EQ(codes(r), (QStringList{"4", "5", "2", "1", "3"}));  // by kind, then id
    EXPECT_EQ(r.RxDBGrid1->column(0).title, QStringLiteral("書式分類"));
}

TEST_F(FormatWindowTest, FolderChangeRepointsTheListedRowsAndOffersTheBudgetTemplate)
{
    const QString to = files.filePath(QStringLiteral("new"));
    for (const char *name : {"a.xlsx", "b.xlsx", "c.xlsx", "m.xlsx", "y.xlsx"})
        file(QStringLiteral("new/") + QLatin1String(name));
    const QString inNew = QDir(to).absolutePath() + u'/';
    format("0000000201", "1", "請求書", QStringLiteral("C:\\Users\\x\\Documents\\excel\\a.xlsx"),
           QStringLiteral("/old/place/b.xlsx"));                         // Windows and POSIX: both counted
    format("0000000202", "2", "請求書", QStringLiteral("/old/missing.xlsx"));  // not in the folder: kept
    format("0000000203", "3", "請求書");                                      // no paths
    format("0000000204", "4", "請求書", inNew + QStringLiteral("c.xlsx"));   // already there: counted
    format("0000000101", "5", "見積書", QStringLiteral("/old/m.xlsx"));      // another tab: untouched
    // There is no WHERE, so the path is set in whatever rows the table has; stored() reads the
    // first one.
    exec(QStringLiteral("UPDATE T_YOSAN_PRINT SET XLS_PATH = 'D:\\yosan\\y.xlsx'"));

    TF_format &w = open();
    QTest::mouseClick(w.PageControl1, Qt::LeftButton, {}, w.PageControl1->tabRect(2).center());
    // The second row is made current so that the check further down can tell a kept position from
    // a jump back to the first row.
    w.DataSet()->SetRecNo(2);
    // 入力 on the toolbar's drop-down: a folder that does not exist is refused in the dialog
    onModalOf<TF_format_path>([&](TF_format_path &p) {
        type(p.E_PATH, files.filePath(QStringLiteral("nowhere")));
        QTest::mouseClick(p.BB_OK, Qt::LeftButton);
        type(p.E_PATH, to);
        QTest::mouseClick(p.BB_OK, Qt::LeftButton);
    });
    answers = {R::No};
    dropDown(QStringLiteral("参照 ［F5］"), QStringLiteral("入力"));
    // The count is of paths and not of rows: a.xlsx and b.xlsx of the first format and c.xlsx of
    // the fourth make 3. The missing file and the empty paths add nothing.
    EXPECT_EQ(shown, (QStringList{kFolderNotFoundText,
                                  QStringLiteral("3 件更新しました。\r\n\r\n実行予算書テンプレートファイルのパスも更新してよろしいですか？")}));
    EXPECT_EQ(stored(QStringLiteral("0000000201"), "XLS_PATH1"), inNew + QStringLiteral("a.xlsx"));
    EXPECT_EQ(stored(QStringLiteral("0000000201"), "XLS_PATH2"), inNew + QStringLiteral("b.xlsx"));
    EXPECT_EQ(stored(QStringLiteral("0000000202"), "XLS_PATH1"), QStringLiteral("/old/missing.xlsx"));
    EXPECT_EQ(stored(QStringLiteral("0000000203"), "XLS_PATH1"), QStringLiteral("<null>"));
    // m.xlsx does exist in the new folder, so this path stayed as it was because its row is not on
    // the 請求書 tab.
    EXPECT_EQ(stored(QStringLiteral("0000000101"), "XLS_PATH1"), QStringLiteral("/old/m.xlsx"));
    EXPECT_EQ(stored({}, "XLS_PATH", "T_YOSAN_PRINT"), QStringLiteral("D:\\yosan\\y.xlsx"));  // No
    EXPECT_EQ(w.DataSet()->FieldByName(QStringLiteral("FORMAT_CD")).AsString(), QStringLiteral("2"));  // row kept
    // The shared lookup has to follow too, not just the table and the window's rows.
    EXPECT_EQ(lookup.CDS_T_FORMAT->Lookup(QStringLiteral("FORMAT_ID"), QStringLiteral("0000000201"),
                                          QStringLiteral("XLS_PATH1")).toString(),
              inNew + QStringLiteral("a.xlsx"));

    // 選択 through the merged menu's submenu; Yes moves the budget template
    QString asked;
    // Stands in for the system's folder dialog: it notes the title it was given and returns the
    // new folder at once.
    TF_format::ChooseFolder = [&](QWidget *, const QString &title, const QString &) {
        asked = title;
        return to;
    };
    shown.clear();
    answers = {R::Yes};
    w.A_PATH_SELECT->trigger();
    EXPECT_EQ(asked, QStringLiteral("テンプレートファイルの保存されているフォルダの選択"));
    // Entry 0 is the question with the count and entry 1 the confirmation. value(1) gives an empty
    // string if the second message never came.
    EXPECT_EQ(shown.value(1), QStringLiteral("実行予算書のパスを更新しました。"));
    EXPECT_EQ(stored({}, "XLS_PATH", "T_YOSAN_PRINT"), inNew + QStringLiteral("y.xlsx"));

    // the budget template is missing in the folder: Yes leaves it
    QFile::remove(inNew + QStringLiteral("y.xlsx"));
    exec(QStringLiteral("UPDATE T_YOSAN_PRINT SET XLS_PATH = '/elsewhere/y.xlsx'"));
    shown.clear();
    answers = {R::Yes};
    // Leaving the budget template alone is no failure: the call returns true, and the question is
    // the only message, with no confirmation after it.
    EXPECT_TRUE(w.TEMPLATE_FOLDER_CHANGE(to));
    EXPECT_EQ(shown.size(), 1);
    EXPECT_EQ(stored({}, "XLS_PATH", "T_YOSAN_PRINT"), QStringLiteral("/elsewhere/y.xlsx"));
}

TEST_F(FormatWindowTest, FolderChangeStoresAllRowsOrNone)
{
    const QString to = files.filePath(QStringLiteral("new"));
    file(QStringLiteral("new/a.xlsx"));
    format("0000000201", "1", "請求書", QStringLiteral("/old/a.xlsx"));
    format("0000000202", "2", "請求書", QStringLiteral("/old/a.xlsx"));
    TF_format &w = open();
    // another workstation changes the second row meanwhile
    exec(QStringLiteral("UPDATE T_FORMAT SET FORMAT_NAME = 'changed' WHERE FORMAT_ID = '0000000202'"));
    EXPECT_FALSE(w.TEMPLATE_FOLDER_CHANGE(to));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.front().startsWith(QStringLiteral("登録が競合しました。")));
    // The first row must have its old path as well, which proves that its update was taken back
    // with the second one.
    for (const char *id : {"0000000201", "0000000202"})
        EXPECT_EQ(stored(QLatin1String(id), "XLS_PATH1"), QStringLiteral("/old/a.xlsx")) << id;
    // No unsaved edit may remain in the dataset, or the next save would try the refused change
    // again.
    EXPECT_EQ(w.DataSet()->ChangeCount(), 0);
    // the list was read again: the next change goes through
    EXPECT_EQ(w.DataSet()->Lookup(QStringLiteral("FORMAT_ID"), QStringLiteral("0000000202"),
                                  QStringLiteral("FORMAT_NAME")).toString(),
              QStringLiteral("changed"));
    shown.clear();
    answers = {R::No};
    EXPECT_TRUE(w.TEMPLATE_FOLDER_CHANGE(to));
    EXPECT_EQ(stored(QStringLiteral("0000000202"), "XLS_PATH1"), QDir(to).absolutePath() + QStringLiteral("/a.xlsx"));

    // a folder that is not there: a message, nothing changed
    shown.clear();
    TF_format::ChooseFolder = [&](QWidget *, const QString &, const QString &) {
        return files.filePath(QStringLiteral("gone"));
    };
    w.A_PATH_SELECT->trigger();
    // This message stands alone: the question with the count is not reached when the folder is
    // missing.
    EXPECT_EQ(shown, QStringList{kFolderNotFoundText});
}

TEST_F(FormatWindowTest, CopyMakesTheTemplateBooksUnderTheChosenNames)
{
    // The two books differ in content, so a mix-up of the first and second copy would be noticed.
    const QString a = file(QStringLiteral("tpl/A.xlsx"), "A-book");
    const QString b = file(QStringLiteral("tpl/B.xlsx"), "B-book");
    format("0000000101", "101", "見積書", a, b);
    TF_format &w = open();
    // Yes: the names proposed, the second changed, the books copied
    QStringList proposed, seen;
    // The handlers are nested in the order in which the dialogs open. The one for the editor is
    // registered before OK is clicked, because the click leads on to the editor.
    onModalOf<TF_format_filename>([&](TF_format_filename &n) {
        proposed << n.E_OLD->text() << n.E_NEW->text() << n.E_OLD_B->text() << n.E_NEW_B->text();
        n.E_NEW_B->setText(QStringLiteral("B2"));
        saveEditor(QStringLiteral("102"), &seen);
        QTest::mouseClick(n.BB_OK, Qt::LeftButton);
    });
    answers = {R::Yes};
    toolbar(QStringLiteral("コピー ［F4］"));
    // The old names are shown with their extension and the proposed ones without it. The extension
    // is added on OK, so the typed "B2" becomes B2.xlsx.
    EXPECT_EQ(proposed, (QStringList{"A.xlsx", "A - コピー", "B.xlsx", "B - コピー"}));
    EXPECT_EQ(shown, QStringList{kCopyQuestion()});
    const QString newA = files.filePath(QStringLiteral("tpl/A - コピー.xlsx"));
    const QString newB = files.filePath(QStringLiteral("tpl/B2.xlsx"));
    EXPECT_EQ(bytes(newA), QByteArray("A-book"));
    EXPECT_EQ(bytes(newB), QByteArray("B-book"));
    ASSERT_EQ(seen.size(), 1);
    // The editor already shows the paths of the copied books when it opens, before anything is
    // typed.
    EXPECT_TRUE(seen.front().endsWith(u'|' + newA + u'|' + newB)) << seen.front().toStdString();
    ASSERT_EQ(codes(w), (QStringList{"101", "102"}));
    const QString copy = w.DataSet()->FieldByName(QStringLiteral("FORMAT_ID")).AsString();
    EXPECT_EQ(w.SL_SELECT_LIST, QStringList{copy});
    EXPECT_EQ(stored(copy, "XLS_PATH1"), newA);
    EXPECT_EQ(stored(copy, "XLS_PATH2"), newB);
    // Two sources and two copies make 4. Hidden files are counted too, so a temporary file left by
    // the copying would be found.
    EXPECT_EQ(QDir(files.filePath(QStringLiteral("tpl"))).entryList(QDir::Files | QDir::Hidden).size(), 4);

    // an existing target is asked about: No stays in the dialog, the file untouched
    w.DataSet()->Locate(QStringLiteral("FORMAT_ID"), QStringLiteral("0000000101"));
    file(QStringLiteral("tpl/A - コピー.xlsx"), "kept");
    QStringList asked;
    onModalOf<TF_format_filename>([&](TF_format_filename &n) {
        QTest::mouseClick(n.BB_OK, Qt::LeftButton);
        // The messages are saved while the dialog is still open. The handler runs when popup()
        // opens the dialog, so after shown.clear() and the new answers below, although it is
        // written before them.
        asked = shown;
        EXPECT_TRUE(n.isVisible());
        QTest::mouseClick(n.BB_CANCEL, Qt::LeftButton);
    });
    shown.clear();
    // Yes is for copying the books and No for using the existing file as it is.
    answers = {R::Yes, R::No};
    popup(QStringLiteral("コピー"));
    EXPECT_EQ(asked.value(1), QStringLiteral("A - コピー.xlsxは既に存在します。そのまま使用しますか？"));
    EXPECT_EQ(bytes(newA), QByteArray("kept"));
    EXPECT_EQ(codes(w).size(), 2);  // cancelled: no format

    // 中止 in the format editor: the books just copied are removed again,
    // a book that was there already and used as it is stays
    const auto tplFiles = [&] { return QDir(files.filePath(QStringLiteral("tpl"))).entryList(QDir::Files | QDir::Hidden); };
    const QStringList before = tplFiles();
    struct Cancelled {
        const char *name;
        const char *newA;  // the first book's new name; "A - コピー" is there already
        const char *newB;
    } cancelled[] = {{"both made", "A4", "B4"}, {"the first used as it is", "A - コピー", "B5"}};
    // In the first case both A4 and B4 are new and have to disappear. In the second the user
    // agrees to use the existing "A - コピー", so just B5 may be removed.
    for (const Cancelled &c : cancelled) {
        SCOPED_TRACE(c.name);
        w.DataSet()->Locate(QStringLiteral("FORMAT_ID"), QStringLiteral("0000000101"));
        bool made = false;
        onModalOf<TF_format_filename>([&](TF_format_filename &n) {
            n.E_NEW->setText(QString::fromUtf8(c.newA));
            n.E_NEW_B->setText(QString::fromUtf8(c.newB));
            onModalOf<TF_format_sub>([&](TF_format_sub &e) {
                // The book has to be on the disk while the editor is open. Otherwise an unchanged
                // folder at the end would prove nothing about the removal.
                made = QFileInfo::exists(files.filePath(QStringLiteral("tpl/%1.xlsx").arg(QString::fromUtf8(c.newB))));
                QTest::mouseClick(e.BB_CANCEL, Qt::LeftButton);
                if (e.isVisible())
                    e.CANCEL_SUB();
            });
            QTest::mouseClick(n.BB_OK, Qt::LeftButton);
        });
        shown.clear();
        // The second case asks one question more than the first, whether the existing book is to
        // be used as it is. Yes lets it go on to the editor.
        answers = {R::Yes, R::Yes, R::Yes};
        w.A_INS_COPY->trigger();
        EXPECT_TRUE(made) << shown.join(u'|').toStdString();
        EXPECT_EQ(codes(w).size(), 2);
        EXPECT_EQ(tplFiles(), before);
        EXPECT_EQ(bytes(newA), QByteArray("kept"));
    }

    // the source book is gone: the copy fails, says so, and creates nothing
    QFile::remove(b);
    w.DataSet()->Locate(QStringLiteral("FORMAT_ID"), QStringLiteral("0000000101"));
    onModalOf<TF_format_filename>([&](TF_format_filename &n) {
        n.E_NEW->setText(QStringLiteral("A3"));
        n.E_NEW_B->setText(QStringLiteral("B3"));
        QTest::mouseClick(n.BB_OK, Qt::LeftButton);
    });
    shown.clear();
    answers = {R::Yes};
    w.A_INS_COPY->trigger();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown.at(1).startsWith(QStringLiteral("テンプレートファイルのコピーに失敗しました。")));
    EXPECT_FALSE(QFileInfo::exists(files.filePath(QStringLiteral("tpl/B3.xlsx"))));
    EXPECT_EQ(codes(w).size(), 2);
    EXPECT_EQ(tplFiles(), (QStringList{"A - コピー.xlsx", "A.xlsx", "B2.xlsx"}));
}

TEST_F(FormatWindowTest, CopyWithoutBooksSharesTheSourcesAndAnEmptySourceIsNamed)
{
    const QString a = file(QStringLiteral("tpl/S.xlsx"));
    format("0000000201", "201", "請求書", a);
    format("0000000101", "101", "見積書", a);  // no second book
    TF_format &w = open();
    QTest::mouseClick(w.PageControl1, Qt::LeftButton, {}, w.PageControl1->tabRect(2).center());
    QStringList seen;
    // With No there is no dialog for file names and the editor comes next, so its handler is
    // registered directly.
    saveEditor(QStringLiteral("202"), &seen);
    answers = {R::No};
    toolbar(QStringLiteral("コピー ［F4］"));
    ASSERT_EQ(codes(w), (QStringList{"201", "202"}));
    EXPECT_EQ(stored(w.DataSet()->FieldByName(QStringLiteral("FORMAT_ID")).AsString(), "XLS_PATH1"), a);

    QTest::mouseClick(w.PageControl1, Qt::LeftButton, {}, w.PageControl1->tabRect(1).center());
    shown.clear();
    answers = {R::Yes};
    w.A_INS_COPY->trigger();
    // Format 101 has a first book but no second one. The copy stops with this message, before any
    // dialog for names or any new row.
    EXPECT_EQ(shown.value(1), kNoSourceTemplateText);
    EXPECT_EQ(codes(w), QStringList{"101"});
}

TEST_F(FormatWindowTest, NewAsksTheKindOnTheAllTabAndDeleteKeepsFormatsInUse)
{
    format("0000000101", "101", "見積書");
    format("0000000201", "201", "請求書");
    format("0000000301", "301", "注文書");
    // This invoice refers to format 201, which is why that format has to survive the deletion
    // below.
    exec(QStringLiteral("INSERT INTO T_SEIKYU (S_ID, FORMAT_ID) VALUES ('0000000001', '0000000201')"));
    const QString book = file(QStringLiteral("tpl/n.xlsx"));
    TF_format &w = open();
    QString kindTitle;
    onModalOf<TF_format_select>([&](TF_format_select &s) {
        kindTitle = s.windowTitle();
        // The fourth button starts a 注文請書, as the stored kind shows further down. The handler for
        // the editor has to be waiting before the button is clicked.
        saveEditor(QStringLiteral("401"), nullptr, book);
        QTest::mouseClick(s.BitBtn4, Qt::LeftButton);
    });
    toolbar(QStringLiteral("新規 ［F1］"));
    EXPECT_EQ(kindTitle, QStringLiteral("書式の選択"));
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    ASSERT_EQ(codes(w).size(), 4);
    const QString created = w.DataSet()->FieldByName(QStringLiteral("FORMAT_ID")).AsString();
    EXPECT_EQ(stored(created, "FORMAT_KUBUN"), QStringLiteral("注文請書"));
    EXPECT_EQ(w.SL_SELECT_LIST, QStringList{created});
    // closing the kind dialog creates nothing
    onModalOf<TF_format_select>([](TF_format_select &s) { s.reject(); });
    w.A_INSERT->trigger();
    EXPECT_EQ(codes(w).size(), 4);

    // all selected, one of them used by an invoice
    w.A_ALL_SELECTExecute();
    answers = {R::Yes};
    shown.clear();
    popup(QStringLiteral("削除"));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.front().endsWith(QStringLiteral("使用されている書式は削除されません。")));
    // No is the default button, so pressing Return without reading does not delete.
    EXPECT_EQ(requests.back().defaultButton, R::No);
    // Formats 101 and 301 and the new 401 are deleted. The one in use is skipped and does not stop
    // the others.
    EXPECT_EQ(codes(w), QStringList{"201"});
    EXPECT_FALSE(lookup.CDS_T_FORMAT->Locate(QStringLiteral("FORMAT_ID"), QStringLiteral("0000000101")));
}

TEST_F(FormatWindowTest, ExportWritesTheThirtyColumnsInEitherEncoding)
{
    format("0000000101", "101", "見積書", QStringLiteral("C:\\x\\見積.xlsx"), QStringLiteral("/y/b.xlsx"));
    format("0000000201", "201", "請求書");
    // These values test the formatting: a number with decimals comes out as "1.5", and '#,##0' has
    // a comma inside its quotes. BIKOU is filled although it is no export column, so "memo" must
    // not turn up.
    exec(QStringLiteral("UPDATE T_FORMAT SET KEI_FONT = 'ＭＳ 明朝', KEI_FLG = '○', SU_FORMAT = '#,##0', "
                        "IMAGE1_XOFF = 1.5, BIKOU = 'memo' WHERE FORMAT_ID = '0000000101'"));
    TF_format &w = open();
    const QByteArray header =
        "\"コードNo\",\"書式名\",\"書式分類\",\"xlsxファイル（消費税出力）\",\"xlsxファイル（消費税別途）\","
        "\"セルに数式を埋込む\",\"数量が1の単価を印刷\",\"表紙シートに内訳を印刷\",\"実行予算のみも印刷\","
        "\"印刷する階層\",\"改ページせず内訳を印刷\",\"法定福利費明細印刷\",\"見出し装飾（太字）\","
        "\"見出し装飾（斜体）\",\"見出し装飾（下線）\",\"見出し装飾（フォント）\",\"計装飾\",\"計装飾（太字）\","
        "\"計装飾（斜体）\",\"計装飾（下線）\",\"計装飾（フォント）\",\"内訳行数（表紙）\",\"内訳行数（内訳）\","
        "\"数量の表示書式（整数）\",\"数量の表示書式（小数）\",\"単価の表示書式（整数）\",\"単価の表示書式（小数）\","
        "\"印鑑画像（左余白）\",\"印鑑画像（上余白）\",\"印鑑画像（幅）\"\r\n";
    // Every field is quoted, numbers and NULLs included, and the last line ends with CR LF too. In
    // the first row ○ is field 17, under 計装飾, and "30" is field 23, under 内訳行数（内訳）.
    const QByteArray rows =
        "\"101\",\"書式101\",\"見積書\",\"C:\\x\\見積.xlsx\",\"/y/b.xlsx\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
        "\"\",\"\",\"○\",\"\",\"\",\"\",\"ＭＳ 明朝\",\"\",\"30\",\"#,##0\",\"\",\"\",\"\",\"1.5\",\"\",\"\"\r\n"
        "\"201\",\"書式201\",\"請求書\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\",\"\","
        "\"\",\"\",\"\",\"30\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"\r\n";
    const QString out = files.filePath(QStringLiteral("書式.csv"));
    QString proposed;
    // Answers the file prompt with a path in the test's folder and notes the name that was
    // proposed.
    FilePrompt::setAnswerer([&](const FilePrompt::Request &r) {
        proposed = r.fileName;
        return out;
    });
    // Both runs write to the same path, so the second one also shows that an existing file is
    // replaced completely.
    for (const bool utf8 : {true, false}) {
        onModalOf<TF_encode>([utf8](TF_encode &e) {
            (utf8 ? e.RB_UTF8 : e.RB_ANSI)->setChecked(true);
            e.B_OK->click();
        });
        dropDown(QStringLiteral("ファイル(&F)"), QStringLiteral("エクスポート"));
        EXPECT_EQ(proposed, QStringLiteral("書式.csv"));
        const QByteArray text = header + rows;
        // The UTF-8 file starts with the byte order mark EF BB BF. The other is the same text in
        // code page 932, without a mark.
        const QByteArray expected =
            utf8 ? QByteArray("\xEF\xBB\xBF") + text : text::ToCp932(QString::fromUtf8(text));
        EXPECT_EQ(bytes(out), expected) << utf8;
    }
}

TEST_F(FormatWindowTest, PathsFromEitherSystemAndTypedNamesStayInTheTemplateFolder)
{
    struct Case {
        const char *stored, *name, *folder;
    };
    // The cut is at the last separator of either kind, whichever system runs the test: in the
    // mixed path it is the backslash before C.xlsx. The separator itself is dropped, and a name
    // without one has an empty folder.
    const Case cases[] = {{"C:\\tpl\\A.xlsx", "A.xlsx", "C:\\tpl"},
                          {"/home/u/tpl/B.xlsx", "B.xlsx", "/home/u/tpl"},
                          {"\\\\server\\share/mixed\\C.xlsx", "C.xlsx", "\\\\server\\share/mixed"},
                          {"D.xlsx", "D.xlsx", ""},
                          {"", "", ""}};
    for (const Case &c : cases) {
        EXPECT_EQ(TemplateFileName(QString::fromUtf8(c.stored)), QString::fromUtf8(c.name)) << c.stored;
        EXPECT_EQ(TemplateFolderOf(QString::fromUtf8(c.stored)), QString::fromUtf8(c.folder)) << c.stored;
    }
    EXPECT_EQ(JoinTemplatePath(QStringLiteral("/new/"), QStringLiteral("A.xlsx")), QStringLiteral("/new/A.xlsx"));

    // typed separators and reserved characters disappear as they are typed
    const QString a = file(QStringLiteral("tpl/A.xlsx"));
    // The dialog is used without its modal loop, so the test can drive it directly and needs no
    // onModalOf.
    TF_format_filename invoice(QStringLiteral("請求書"), a, QString(), nullptr);
    invoice.show();
    EXPECT_FALSE(invoice.P_B->isVisible());  // one book only
    invoice.E_NEW->clear();
    invoice.E_NEW->setFocus();
    // Both separators and : * ? " < > | ; are dropped, while dots stay. What is left of the typed
    // text is "..xyz".
    QTest::keyClicks(invoice.E_NEW, QStringLiteral("..:/x\\y*?\"<>|;z"));
    EXPECT_EQ(invoice.E_NEW->text(), QStringLiteral("..xyz"));
    // Return in the name presses OK, the default button.
    EXPECT_TRUE(invoice.BB_OK->isDefault());
    QTest::keyClick(invoice.E_NEW, Qt::Key_Return);
    EXPECT_TRUE(invoice.OK_FLG);
    // Without a separator the leading dots are just part of a file name. The new path stays in the
    // folder of the source book and takes over its extension.
    EXPECT_EQ(invoice.NEW_PATH1, files.filePath(QStringLiteral("tpl/..xyz.xlsx")));
    EXPECT_TRUE(invoice.NEW_PATH2.isEmpty());
    // an empty name is refused
    TF_format_filename empty(QStringLiteral("注文書"), a, QString(), nullptr);
    empty.E_NEW->clear();
    QTest::mouseClick(empty.BB_OK, Qt::LeftButton);
    EXPECT_FALSE(empty.OK_FLG);
    EXPECT_EQ(shown, QStringList{kFileNameRequiredText});
}

TEST_F(FormatWindowTest, PathColumnsShowTheFileNameColouredByItsExistence)
{
    const QString there = file(QStringLiteral("tpl/there.xlsx"));
    format("0000000101", "101", "見積書", there, QStringLiteral("C:\\gone\\missing.xlsx"));
    TF_format &w = open();
    // Fills in a cell by hand for the first row and passes it to the window's draw handler, which
    // changes the text and colour in place. The text goes in as the full stored path.
    auto draw = [](TF_format &w, const char *field) {
        grid::CellDraw c;
        c.dataSet = w.DataSet();
        c.row = 0;
        const int col = w.RxDBGrid1->indexOfField(QLatin1String(field));
        c.column = col;
        const grid::GridColumn gc = w.RxDBGrid1->column(col);
        // The cell holds a pointer to the column, so the copy has to be a named local that lives
        // through the call.
        c.gridColumn = &gc;
        c.field = w.DataSet()->FindField(QLatin1String(field));
        c.text = c.field->AsString();
        w.RxDBGrid1->OnDrawColumnCell(c);
        return std::pair{c.text, c.textColor};
    };
    // A book that exists is drawn in the ordinary text colour, so the expected value is taken from
    // the palette and not fixed.
    const QColor plain = w.palette().color(QPalette::Text);
    EXPECT_EQ(draw(w, "XLS_PATH1"), std::pair(QStringLiteral("there.xlsx"), plain));
    EXPECT_EQ(draw(w, "XLS_PATH2"), std::pair(QStringLiteral("missing.xlsx"), QColor(Qt::red)));
    EXPECT_EQ(draw(w, "FORMAT_KUBUN").first, QString());  // an icon, no text
    // with the check switched off nothing is tested: blue
    window.reset();
    // Just the flag in dm is switched off; the one in the settings stays True from SetUp.
    dm.TEMPLATE_PATH_CHK_FLG = QStringLiteral("False");
    TF_format &off = open();
    EXPECT_EQ(draw(off, "XLS_PATH1"), std::pair(QStringLiteral("there.xlsx"), QColor(Qt::blue)));
}

TEST_F(FormatWindowTest, ImportRunsTheRegisteredImportOfFormatsAndShowsTheNewRows)
{
    format("0000000101", "101", "見積書");
    QString call;
    // Stands in for the real import: it adds a row behind the window's back and returns true to
    // report success. The window has to read its rows again to show it.
    TMasterWindow::RegisterImport([&](QWidget *, const ImportRequest &r) {
        call = r.CALL;
        format("0000000102", "102", "見積書");
        return true;
    });
    TF_format &w = open();
    dropDown(QStringLiteral("ファイル(&F)"), QStringLiteral("インポート"));
    // TearDown does not clear this registration, and the lambda refers to local variables, so it
    // is taken out as soon as the import has run.
    TMasterWindow::RegisterImport({});
    EXPECT_EQ(call, QStringLiteral("書式"));
    EXPECT_EQ(codes(w), (QStringList{"101", "102"}));
    EXPECT_EQ(w.SB_SHITA1->text(), QStringLiteral("2 件"));
}

}  // namespace
