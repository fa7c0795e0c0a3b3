// The order editor driven as a user drives it: its menus and tool bar
// walked, opened through RunModal as every opener opens it, the close
// question of a new order, a locked order under the keyboard, typed codes.

#include "editors/purchasing/f_tyumon_sub.h"
#include "shell/main/f_main.h"
#include "editors/purchasing/tyumon_actions.h"

#include "app/dialogs/option_dialogs.h"
#include "app/grid/multi_title_grid.h"
#include "editors/estimate/serch_dialog.h"
#include "platform/ui/edit_widgets.h"
#include "data/modules/pick_lists.h"
#include "data/routines/reservation.h"
#include "lists/commands/estimate_commands.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"
#include "tests/support/named_inputs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QRadioButton>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "tests/editors/estimate/editor_fixture.h"
#include "tests/support/menu_walker.h"

namespace {

class StandInPicks : public IPickLists {
public:
    std::unique_ptr<IPickList> CreateCustList(QWidget *) override { return nullptr; }
    std::unique_ptr<IPickList> CreateHSyozokuList(QWidget *) override { return nullptr; }
    std::optional<PickResult> Pick(PickKind kind, const PickRequest &r, QWidget *) override
    {
        asked << kind;
        requests << r;
        PickResult p;
        p.value = answer;
        p.row = row;
        p.transfer = transfer;
        return p;
    }
    void RegisterMaterial(ds::ClientDataSet &, QWidget *) override
    {
        ++registered;
        if (onRegister)
            onRegister();
    }
    QString answer;
    QList<PickKind> asked;
    QList<PickRequest> requests;
    QVariantMap row;
    QSet<QString> transfer;
    int registered = 0;
    std::function<void()> onRegister;
};

class TyumonSubTest : public EditorWindowFixture {
protected:
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME) VALUES ('0000090001', 'A-12', '見積の工事')");
        exec("INSERT INTO T_TYUMON (T_ID, M_ID, M_ID_NO, T_NO, KOJI_NAME, TAX_RITSU, TAX_HASU, KEI_HASU, "
             "TANKA_KUBUN, UPDATE_DATE) VALUES ('0000060001', '0000090001', 1, 'A-12-001', '元の注文', 10, "
             "'切捨て', '切捨て', '税抜', '2024-03-02 11:00:00')");
        exec("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, M_ID, KOMOKU_NAME, SU, T_TANKA, T_KEI) VALUES "
             "('0000061001', '0000060001', '0000090001', '足場', 2, 500, 1000)");
        exec("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME) VALUES ('0000050001', 'S1', '佐藤')");
        exec("UPDATE T_KAISYA SET TAX_RITSU = 10");
        ASSERT_TRUE(lookup.Master_Open());
        defaultAnswer = MessageBox::Result::Ok;
    }
    void TearDown() override
    {
        TF_tyumon_sub::OnCreated = {};
        ReserveRetryWait = {};
        EditorWindowFixture::TearDown();
    }
    int orders()
    {
        fb::Statement q(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_TYUMON"));
        q.open();
        q.fetch();
        return q.asInt(0);
    }
    void show(TF_tyumon_sub &w, const char *id = "0000060001")
    {
        TF_tyumon_sub::OpenRequest r;
        r.OPEN_T_ID = QString::fromLatin1(id);
        w.Apply(r);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    template <class W = QLineEdit>
    static W *box(QWidget &w, const char *object)
    {
        auto *e = w.findChild<W *>(QString::fromLatin1(object));
        EXPECT_NE(e, nullptr) << object;
        return e;
    }
};

// Every command of the menus and the tool bar where a user looks for it,
// with its caption and key; commands of later work are there but disabled.
TEST_F(TyumonSubTest, MenusAndToolBarHoldEveryCommandWithItsKey)
{
    TF_tyumon_sub w(dm, lookup);
    show(w);
    // On a line of the grid, where the 計 button drops its menu down.
    w.DBGrid1->setFocus();
    w.A_ACTION_CONTROL();
    menuwalk::MenuWalker walker(w);
    ASSERT_TRUE(walker.WalkToolBar());
    EXPECT_TRUE(walker.WalkDropDown(QStringLiteral("計 ［F5］")));
    ASSERT_TRUE(walker.WalkMenuBar());
    const QString F = QStringLiteral("menu:ファイル(&F)");
    const QString E = QStringLiteral("menu:編集(&E)");
    const QString H = QStringLiteral("menu:ヘルプ(&H)");
    const QString T = QStringLiteral("toolbar");
    const std::optional<bool> on = true, off = false, either;
    const std::vector<menuwalk::Expect> places = {
        {"保存", F, on}, {"サーバ接続確認", F, on}, {"インポート", F, on}, {"エクスポート", F, on},
        {"注文書", F + "/PDFファイル", off}, {"注文請書", F + "/PDFファイル", off},
        {"注文書", F + "/Excelファイル", off}, {"注文請書", F + "/Excelファイル", off},
        {"注文書", F + "/印刷", off}, {"注文請書", F + "/印刷", off}, {"計算方法の設定", F, on},
        {"ロック", F + "/ロック", on}, {"解除", F + "/ロック", on}, {"閉じる", F, on},
        {"元に戻す(&U)", E, on}, {"項目タイトルの編集", E, on}, {"行の挿入", E, either}, {"行の削除", E, either},
        {"小計", E + "/計の追加", either}, {"合計", E + "/計の追加", either}, {"内訳読込", E, either},
        {"行のコピー", E, either}, {"コピーした行の貼り付け", E, off}, {"コピーした行の挿入", E, off},
        {"クリップボードへ行をコピー", E, on}, {"クリップボードから貼り付け", E, either},
        {"行を上へ移動", E, either}, {"行を下へ移動", E, either}, {"検索", E, on},
        {"マスタリスト・電卓", E, either}, {"部材リスト", E, either}, {"部材マスタへ登録", E, either}, {"複写", E, on},
        {"マニュアル", H, on}, {"ホームページ", H, on},
        {"保存(&S)", T, on}, {"元に戻す(&Z)", T, on}, {"挿入 ［F1］", T, on}, {"削除 ［F3］", T, on},
        {"計 ［F5］", T, either}, {"内訳読込(&R)", T, either}, {"PDF(&P)", T, off}, {"Excel ［F9］", T, off},
        {"印刷 ［F11］", T, off}, {"閉じる(&C)", T, on},
        {"小計", QStringLiteral("toolbar:計 ［F5］"), on}, {"合計", QStringLiteral("toolbar:計 ［F5］"), on},
    };
    const QStringList problems = walker.Check(places);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();

    // The keys shown beside the menu entries.
    const std::pair<const char *, const char *> keys[] = {
        {"保存", "Ctrl+S"},          {"元に戻す(&U)", "Ctrl+Z"},          {"行の挿入", "F1"},
        {"行の削除", "F3"},          {"行のコピー", "Ctrl+Shift+C"},      {"コピーした行の貼り付け", "Ctrl+Shift+V"},
        {"コピーした行の挿入", "Ctrl+Shift+B"}, {"行を上へ移動", "Ctrl+Shift+Up"}, {"行を下へ移動", "Ctrl+Shift+Down"},
        {"検索", "Ctrl+F"},          {"マスタリスト・電卓", "F4"},        {"部材リスト", "F6"},
        {"複写", "F8"},
    };
    for (const auto &[caption, key] : keys) {
        bool found = false;
        for (const menuwalk::Found &f : walker.Find(QString::fromUtf8(caption)))
            if (f.where.startsWith(QLatin1String("menu:")) &&
                QKeySequence(f.shortcut) == QKeySequence(QString::fromLatin1(key)))
                found = true;
        EXPECT_TRUE(found) << caption << " " << key;
    }
    EXPECT_EQ(w.Action(QStringLiteral("A_KEI_POPUP"))->shortcut(), QKeySequence(Qt::Key_F5));
    EXPECT_EQ(w.Action(QStringLiteral("A_EXCEL"))->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(w.Action(QStringLiteral("A_PRINT"))->shortcut(), QKeySequence(Qt::Key_F11));
    w.close();
}

// Every opener's one call: a new order on its reserved row, given up with
// No; a reservation that fails twice opens nothing.
TEST_F(TyumonSubTest, RunModalReservesAndANewOrderAnsweredNoLeavesNoRow)
{
    const int before = orders();
    QString caption, kojiName, number;
    int lines = -1;
    QStringList asked;
    TF_tyumon_sub::OnCreated = [&](TF_tyumon_sub &w) {
        QTimer::singleShot(50, &w, [&] {
            caption = w.KubunCaption();
            kojiName = w.Document().Header().FieldByName(QStringLiteral("KOJI_NAME")).AsString();
            number = w.Document().Header().FieldByName(QStringLiteral("T_NO")).AsString();
            lines = w.Document().Lines().RecordCount();
            shown.clear();
            answers = {MessageBox::Result::No};
            w.close();
            asked = shown;
        });
    };
    TF_tyumon_sub::OpenRequest r;
    r.isNew = true;
    r.M_ID = QStringLiteral("0000090001");
    r.M_NO = QStringLiteral("A-12");
    r.INS_KOJI_NAME = QStringLiteral("新しい工事");
    const std::optional<TF_tyumon_sub::Result> result = TF_tyumon_sub::RunModal(nullptr, dm, lookup, r);
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(result->COMMIT_FLG);
    EXPECT_EQ(caption, "新規");
    EXPECT_EQ(kojiName, "新しい工事");
    EXPECT_EQ(number, "A-12-002");
    EXPECT_EQ(lines, 1);
    // The blank line makes even an untouched new order ask.
    EXPECT_EQ(asked, QStringList{TF_tyumon_sub::CloseQuestionText});
    EXPECT_EQ(orders(), before);

    // The reservation refuses while a transaction is open: twice, then the
    // message and no editor.
    int waits = 0, created = 0;
    ReserveRetryWait = [&](int ms) {
        EXPECT_EQ(ms, 1000);
        ++waits;
    };
    TF_tyumon_sub::OnCreated = [&](TF_tyumon_sub &) { ++created; };
    shown.clear();
    dm.SQLC_DB.startTransaction(1);
    const std::optional<TF_tyumon_sub::Result> refused = TF_tyumon_sub::RunModal(nullptr, dm, lookup, r);
    dm.SQLC_DB.rollback();
    EXPECT_FALSE(refused.has_value());
    EXPECT_EQ(waits, 1);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(shown, QStringList{TF_tyumon_sub::ReserveFailText});
    EXPECT_EQ(orders(), before);
}

// Locked before its first save, a new order closes without a question and
// still leaves no reserved row behind.
TEST_F(TyumonSubTest, ALockedNewOrderClosedLeavesNoRow)
{
    exec("UPDATE T_LOCK SET USE_FLG = 1, UNLOCK_PASSWORD = NULL");
    ASSERT_TRUE(lookup.Master_Open());
    const int before = orders();
    QStringList asked;
    bool locked = false;
    TF_tyumon_sub::OnCreated = [&](TF_tyumon_sub &w) {
        QTimer::singleShot(50, &w, [&] {
            answers = {MessageBox::Result::Yes};
            w.Action(QStringLiteral("A_LOCK"))->trigger();
            locked = w.L_LOCK1->isVisibleTo(&w);
            shown.clear();
            w.close();
            asked = shown;
        });
    };
    TF_tyumon_sub::OpenRequest r;
    r.isNew = true;
    r.M_ID = QStringLiteral("0000090001");
    r.M_NO = QStringLiteral("A-12");
    const std::optional<TF_tyumon_sub::Result> result = TF_tyumon_sub::RunModal(nullptr, dm, lookup, r);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(locked);
    EXPECT_TRUE(asked.isEmpty()) << asked.join(u'|').toStdString();
    EXPECT_EQ(orders(), before);
}

// The estimate list's opener slot reaches the editor; Ctrl+S saves the
// order and the opener learns of it.
TEST_F(TyumonSubTest, TheOpenerSlotOpensTheEditorAndReportsTheSave)
{
    lists::EstimateOpeners() = {};
    tyumon::RegisterEditor();
    ASSERT_TRUE(lists::EstimateOpeners().order);
    TF_tyumon_sub::OnCreated = [&](TF_tyumon_sub &w) {
        QTimer::singleShot(50, &w, [&] {
            auto *name = box(w, "DBE_KOJI_NAME");
            name->setFocus();
            name->selectAll();
            QTest::keyClicks(name, QStringLiteral("Gaiheki"));
            QTest::keySequence(&w, QKeySequence(QStringLiteral("Ctrl+S")));
            w.close();
        });
    };
    lists::OrderOpenRequest r;
    r.OPEN_T_ID = QStringLiteral("0000060001");
    const std::optional<lists::OrderOpenResult> result = lists::EstimateOpeners().order(nullptr, r);
    lists::EstimateOpeners() = {};
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->COMMIT_FLG);
    EXPECT_EQ(result->T_ID, "0000060001");
    fb::Statement q(dm.SQLC_DB, QStringLiteral("SELECT KOJI_NAME FROM T_TYUMON WHERE T_ID = '0000060001'"));
    q.open();
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.asString(0), "Gaiheki");
}

// On a locked order no character reaches a box, the cursor keys still move
// between the boxes, the pickers refuse and the window closes unasked.
TEST_F(TyumonSubTest, ALockedOrderSwallowsCharactersButTheCursorKeysMove)
{
    exec("UPDATE T_LOCK SET USE_FLG = 1, UNLOCK_PASSWORD = NULL");
    exec("UPDATE T_TYUMON SET LOCK_FLG = 'ロック'");
    ASSERT_TRUE(lookup.Master_Open());
    TF_tyumon_sub w(dm, lookup);
    int calendars = 0;
    TF_tyumon_sub::PickDateHook = [&](QWidget *, const QString &, const QDate &) -> std::optional<QDate> {
        ++calendars;
        return QDate(2024, 1, 31);
    };
    show(w);
    EXPECT_TRUE(w.L_LOCK1->isVisibleTo(&w));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("注文書　【ロック】"));
    QLineEdit *name = box(w, "DBE_KOJI_NAME");
    name->setFocus();
    shown.clear();
    QTest::keyClicks(name, QStringLiteral("xyz"));
    EXPECT_EQ(name->text(), "元の注文");
    // The first refused key says why, once; the moves say nothing.
    EXPECT_EQ(shown, QStringList{TF_tyumon_sub::LockedText});
    w.DBGrid1->setFocus();
    QTest::keyClick(w.DBGrid1, Qt::Key_Right);
    QTest::keyClicks(w.DBGrid1, QStringLiteral("12"));
    EXPECT_FALSE(w.DBGrid1->IsEditing());
    EXPECT_EQ(shown.size(), 1);
    name->setFocus();
    QTest::keyClick(name, Qt::Key_Down);
    EXPECT_EQ(QApplication::focusWidget(), box(w, "DBE_KOJI_BASYO"));
    shown.clear();
    w.Action(QStringLiteral("A_HAKKO_DATE"))->trigger();
    w.Action(QStringLiteral("A_T_STR_TITLE_EDIT"))->trigger();
    EXPECT_EQ(shown, (QStringList{TF_tyumon_sub::LockedText, TF_tyumon_sub::LockedText}));
    EXPECT_EQ(calendars, 0);
    TF_tyumon_sub::PickDateHook = {};
    shown.clear();
    w.close();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    EXPECT_FALSE(w.isVisible());
}

// A name pasted from a spreadsheet or a mail takes its tabs and line breaks
// as spaces, and is stored so.
TEST_F(TyumonSubTest, APastedNameTakesItsTabsAndLineBreaksAsSpaces)
{
    TF_tyumon_sub w(dm, lookup);
    show(w);
    QLineEdit *name = box(w, "DBE_KOJI_NAME");
    name->setFocus();
    name->selectAll();
    QGuiApplication::clipboard()->setText(QStringLiteral("\tBoard\t\t95\r\n2F"));
    QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(name->text(), QStringLiteral(" Board  95 2F"));
    QTest::keyClick(name, Qt::Key_Tab);
    QTest::keyClick(w.DBGrid1, Qt::Key_S, Qt::ControlModifier);
    fb::Statement q(dm.SQLC_DB, QStringLiteral("SELECT KOJI_NAME FROM T_TYUMON WHERE T_ID = '0000060001'"));
    q.open();
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.asString(0), QStringLiteral(" Board  95 2F"));
    w.close();
}

TEST_F(TyumonSubTest, MinimisingTheOrderMinimisesTheProgram)
{
    TF_main main(QStringList{});
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    TF_tyumon_sub w(dm, lookup);
    EXPECT_FALSE(main.isMinimized());
    w.showMinimized();
    EXPECT_TRUE(main.isMinimized());
}

// Codes show with their names; a code that names nothing clears its box;
// a number another order carries shows "重複" at once.
TEST_F(TyumonSubTest, TypedCodesAndTheDuplicateNumber)
{
    exec("INSERT INTO T_TYUMON (T_ID, M_ID, M_ID_NO, T_NO) VALUES ('0000060002', '0000090001', 2, 'A-12-002')");
    TF_tyumon_sub w(dm, lookup);
    show(w);
    QLineEdit *code = box(w, "DBE_SYAIN_ID");
    struct Case {
        const char *typed;
        const char *shown;
        const char *name;
        const char *stored;
    } cases[] = {{"S1", "S1", "佐藤", "0000050001"}, {"ZZ", "", "", ""}};
    for (const Case &c : cases) {
        code->setFocus();
        code->selectAll();
        QTest::keyClicks(code, QString::fromLatin1(c.typed));
        QTest::keyClick(code, Qt::Key_Tab);
        EXPECT_EQ(code->text(), QString::fromLatin1(c.shown)) << c.typed;
        EXPECT_EQ(box(w, "DBE_SYAIN_NAME")->text(), QString::fromUtf8(c.name)) << c.typed;
        EXPECT_EQ(w.Document().Header().FieldByName(QStringLiteral("SYAIN_ID")).AsString(), QString::fromLatin1(c.stored));
    }
    EXPECT_FALSE(w.P_NO->isVisibleTo(&w));
    QLineEdit *no = box(w, "DBE_T_NO");
    no->setFocus();
    no->selectAll();
    QTest::keyClicks(no, QStringLiteral("A-12-002"));
    QTest::keyClick(no, Qt::Key_Tab);
    EXPECT_TRUE(w.P_NO->isVisibleTo(&w));
    EXPECT_EQ(w.P_NO->text(), TF_tyumon_sub::DuplicateText);
    answers = {MessageBox::Result::No};
    w.close();
}

// A supplier code typed into an order: a supplier without order items of
// its own leaves the terms shown; one with its own terms replaces them and
// the status bar says which.
TEST_F(TyumonSubTest, TypedSupplierCodeKeepsTheTermsShown)
{
    exec("UPDATE T_TYUMON SET T_KOMOKU2_STR = '支払条件', T_KOMOKU2 = '月末締め翌月末払い', "
         "T_KOMOKU3_STR = '支払方法', T_KOMOKU3 = '銀行振込' WHERE T_ID = '0000060001'");
    exec("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, HATTYUSAKI_NAME) VALUES "
         "('0000070001', 'H1', '山田工業')");
    exec("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, HATTYUSAKI_NAME, T_KOMOKU2_STR, T_KOMOKU2) "
         "VALUES ('0000070002', 'H2', '川村設備', '支払条件', '20日締め翌月10日払い')");
    ASSERT_TRUE(lookup.Master_Open());
    TF_tyumon_sub w(dm, lookup);
    show(w);
    QLineEdit *code = box(w, "DBE_HATTYUSAKI_ID");
    auto typeCode = [&](const char *typed) {
        code->setFocus();
        code->selectAll();
        QTest::keyClicks(code, QString::fromLatin1(typed));
        QTest::keyClick(code, Qt::Key_Tab);
        QCoreApplication::processEvents();
    };
    struct Case {
        const char *typed;
        const char *name;
        const char *terms;
        const char *method;
        const char *status;
    } cases[] = {{"H1", "山田工業", "月末締め翌月末払い", "銀行振込", ""},
                 {"H2", "川村設備", "20日締め翌月10日払い", "銀行振込", "支払条件"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        w.SB_SHITA->clearMessage();
        typeCode(c.typed);
        EXPECT_EQ(box(w, "DBE_HATTYUSAKI_NAME")->text(), QString::fromUtf8(c.name));
        EXPECT_EQ(box<QLabel>(w, "DBText2")->text(), u"支払条件");
        EXPECT_EQ(box(w, "DBE_T_KOMOKU2")->text(), QString::fromUtf8(c.terms));
        EXPECT_EQ(box<QLabel>(w, "DBText3")->text(), u"支払方法");
        EXPECT_EQ(box(w, "DBE_T_KOMOKU3")->text(), QString::fromUtf8(c.method));
        EXPECT_EQ(w.SB_SHITA->currentMessage(),
                  *c.status ? TF_tyumon_sub::ItemsReplacedText.arg(QString::fromUtf8(c.status)) : QString());
    }
    // What the window shows is what is saved.
    QTest::keySequence(&w, QKeySequence(QStringLiteral("Ctrl+S")));
    fb::Statement q(dm.SQLC_DB, QStringLiteral("SELECT T_KOMOKU2, T_KOMOKU3 FROM T_TYUMON WHERE T_ID = '0000060001'"));
    q.open();
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.asString(0), u"20日締め翌月10日払い");
    EXPECT_EQ(q.asString(1), u"銀行振込");
    w.close();
}

// Money as the eye reads it: the header's total and tax, a line's amount
// and a subtotal beside it, all with thousands separators.
TEST_F(TyumonSubTest, MoneyShowsThousandsSeparators)
{
    exec("UPDATE T_TYUMON SET T_KEI_KOMI = 1234567, T_TAX = 1234567 WHERE T_ID = '0000060001'");
    exec("UPDATE T_TYUMON_SUB SET SU = NULL, T_TANKA = NULL, T_KEI = 1234567 WHERE T_SUB_ID = '0000061001'");
    exec("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, M_ID, KUBUN_FLG, T_SYOKEI) VALUES "
         "('0000061002', '0000060001', '0000090001', '小計', 1234567)");
    TF_tyumon_sub w(dm, lookup);
    show(w);
    for (const char *object : {"DBE_T_KEI_KOMI", "DBE_T_TAX"})
        EXPECT_EQ(box(w, object)->text(), u"1,234,567") << object;
    // The texts the grid paints in the amount column.
    QStringList amounts;
    const auto drawn = w.DBGrid1->OnDrawColumnCell;
    w.DBGrid1->OnDrawColumnCell = [&](grid::CellDraw &c) {
        drawn(c);
        if (c.gridColumn && c.gridColumn->fieldName == QLatin1String("T_KEI"))
            amounts << c.text;
    };
    w.DBGrid1->viewport()->grab();
    w.DBGrid1->OnDrawColumnCell = drawn;
    EXPECT_EQ(amounts, QStringList({QStringLiteral("1,234,567"), QStringLiteral("1,234,567")}));
    answers = {MessageBox::Result::No};
    w.close();
}

// Every input of the order's header is named by its caption; an item's field
// by the item's title.
TEST_F(TyumonSubTest, TheHeadersInputsAreNamedByTheirCaptions)
{
    exec("UPDATE T_TYUMON SET T_KOMOKU1_STR = '支払条件' WHERE T_ID = '0000060001'");
    TF_tyumon_sub w(dm, lookup);
    show(w);
    testsupport::ExpectNamedInputs(*w.P_HYOSHI, {{"No.", "DBE_T_NO"},
                                                  {"注文日", "DBE_HAKKO_DATE"},
                                                  {"発注先", "DBE_HATTYUSAKI_ID"},
                                                  {"工事名", "DBE_KOJI_NAME"},
                                                  {"工期・納期", "DBE_KOKI_S"},
                                                  {"支払条件", "DBE_T_KOMOKU1"},
                                                  {"消費税率", "DBE_TAX_RITSU"},
                                                  {"担当者", "DBE_SYAIN_ID"},
                                                  {"備考", "DBM_T_BIKOU"}});
    answers = {MessageBox::Result::No};
    w.close();
}

// The enabling follows the grid: with the focus in the header the line
// commands are off; in the grid on an ordinary line F4's list is on.
TEST_F(TyumonSubTest, TheLineCommandsFollowTheGridsFocus)
{
    TF_tyumon_sub w(dm, lookup);
    show(w);
    box(w, "DBE_KOJI_NAME")->setFocus();
    w.A_ACTION_CONTROL();
    EXPECT_FALSE(w.Action(QStringLiteral("A_KEI_POPUP"))->isEnabled());
    w.DBGrid1->setFocus();
    w.A_ACTION_CONTROL();
    EXPECT_TRUE(w.Action(QStringLiteral("A_KEI_POPUP"))->isEnabled());
    EXPECT_TRUE(w.Action(QStringLiteral("A_LIST"))->isEnabled());
    EXPECT_TRUE(w.Action(QStringLiteral("A_INSERT"))->isEnabled());
    // Reading budget lines follows the grid too.
    EXPECT_TRUE(w.Action(QStringLiteral("A_MITSUMORI_READ"))->isEnabled());
    w.close();
}

// F4 in a header box opens its picker and the choice lands in the order;
// the format boxes have no picker to ask. The window keeps its size and its
// grid's columns.
TEST_F(TyumonSubTest, PickersByF4AndTheWindowsSettings)
{
    exec("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, HATTYUSAKI_NAME) VALUES "
         "('0000070001', 'H1', '山田工業')");
    ASSERT_TRUE(lookup.Master_Open());
    StandInPicks picks;
    picks.answer = QStringLiteral("0000070001");
    PickLists = &picks;
    QTemporaryDir grids;
    settings::Current().GRIDPass = grids.path();
    settings::Current().GridSave = QStringLiteral("True");
    QStringList captions;
    TF_tyumon_sub::PickDateHook = [&](QWidget *, const QString &caption, const QDate &) -> std::optional<QDate> {
        captions << caption;
        return QDate(2024, 1, 31);
    };
    {
        TF_tyumon_sub w(dm, lookup);
        show(w);
        QLineEdit *supplier = box(w, "DBE_HATTYUSAKI_ID");
        supplier->setFocus();
        QTest::keyClick(supplier, Qt::Key_F4);
        EXPECT_EQ(picks.asked, QList<PickKind>{PickKind::Hattyusaki});
        EXPECT_EQ(supplier->text(), "H1");
        EXPECT_EQ(box(w, "DBE_HATTYUSAKI_NAME")->text(), "山田工業");
        QLineEdit *date = box(w, "DBE_HAKKO_DATE");
        date->setFocus();
        QTest::keyClick(date, Qt::Key_F4);
        QLineEdit *end = box(w, "DBE_KOKI_E");
        end->setFocus();
        QTest::keyClick(end, Qt::Key_F4);
        EXPECT_EQ(captions, (QStringList{QStringLiteral("発注日"), QStringLiteral("工期")}));
        ds::ClientDataSet &h = w.Document().Header();
        EXPECT_EQ(h.FieldByName(QStringLiteral("HAKKO_DATE")).AsTimestamp().toDate(), QDate(2024, 1, 31));
        EXPECT_EQ(h.FieldByName(QStringLiteral("KOKI_E")).AsTimestamp().toDate(), QDate(2024, 1, 31));
        // F4 in a format box asks the format pick list.
        picks.asked.clear();
        QLineEdit *format = box(w, "DBE_H_FORMAT_ID");
        format->setFocus();
        QTest::keyClick(format, Qt::Key_F4);
        EXPECT_EQ(picks.asked, QList<PickKind>{PickKind::Format});
        EXPECT_TRUE(w.Action(QStringLiteral("A_H_FORMAT_LIST"))->isEnabled());
        w.resize(900, 640);
        answers = {MessageBox::Result::No};
        w.close();
    }
    PickLists = nullptr;
    TF_tyumon_sub::PickDateHook = {};
    EXPECT_TRUE(QFile::exists(grids.filePath(QStringLiteral("F_tyumon_sub.grd"))));
    os::Registry reg;
    ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\F_tyumon_sub"), false));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Width")), std::optional<int>(900));
    EXPECT_EQ(reg.ReadInteger(QStringLiteral("Height")), std::optional<int>(640));
}

// The grid's pop-up lists the line commands in their order; F1, F3, the
// 編集 menu, the 計 drop-down and the pop-up reach them; an open cell editor
// takes the pop-up and the function keys, which come back when it closes.
TEST_F(TyumonSubTest, LineCommandsFromTheMenusThePopUpAndTheKeys)
{
    TF_tyumon_sub w(dm, lookup);
    show(w);
    ds::ClientDataSet &lines = w.Document().Lines();
    auto names = [&lines] {
        ds::ClientDataSet c;
        c.CloneCursor(lines, true);
        QStringList out;
        for (c.First(); !c.Eof(); c.Next())
            out << c.FieldByName(QStringLiteral("KOMOKU_NAME")).AsString();
        return out;
    };
    w.DBGrid1->setFocus();
    w.A_ACTION_CONTROL();
    const QRect cell = w.DBGrid1->visualRect(w.DBGrid1->model()->index(0, 1));
    {
        menuwalk::MenuWalker pop(w);
        ASSERT_TRUE(pop.WalkPopup(w.DBGrid1->viewport(), cell.center(), QStringLiteral("PM_GRID")));
        QStringList order;
        for (const menuwalk::Found &f : pop.Commands())
            order << f.caption;
        EXPECT_EQ(order, (QStringList{"行の挿入", "行の削除", "小計", "合計", "内訳読込", "行のコピー",
                                      "コピーした行の挿入", "コピーした行の貼り付け", "クリップボードへ行をコピー",
                                      "クリップボードから貼り付け", "行を上へ移動", "行を下へ移動", "検索",
                                      "マスタリスト・電卓", "部材リスト", "部材マスタへ登録", "複写"}));
    }
    // With its separators, as the menu shows it.
    QStringList shape;
    for (QAction *a : w.COMMANDS->Popups.value(QStringLiteral("PM_GRID"))->actions())
        shape << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(shape.join(u','), QStringLiteral("行の挿入,行の削除,計の追加,-,内訳読込,-,行のコピー,コピーした行の挿入,"
                                               "コピーした行の貼り付け,-,クリップボードへ行をコピー,"
                                               "クリップボードから貼り付け,-,行を上へ移動,行を下へ移動,-,検索,-,"
                                               "マスタリスト・電卓,部材リスト,部材マスタへ登録,-,複写"));

    // F1 empties the current line and moves it down; F3 asks and deletes.
    w.DBGrid1->setFocus();
    QTest::keyClick(w.DBGrid1, Qt::Key_F1);
    if (lines.State() != ds::DataSetState::Browse)
        lines.Post();
    EXPECT_EQ(names(), (QStringList{"", "足場"}));
    answers = {MessageBox::Result::Yes};
    QTest::keyClick(w.DBGrid1, Qt::Key_F3);
    EXPECT_EQ(names(), (QStringList{"足場"}));
    EXPECT_TRUE(shown.contains(TTyumonDocument::DeleteQuestionText));

    // 小計 from the drop-down of 計 ［F5］, 合計 from the pop-up.
    w.DBGrid1->setFocus();
    w.A_ACTION_CONTROL();
    {
        menuwalk::MenuWalker drop(w);
        ASSERT_TRUE(drop.WalkDropDown(QStringLiteral("計 ［F5］")));
        const QList<menuwalk::Found> found = drop.Find(QStringLiteral("小計"));
        ASSERT_FALSE(found.isEmpty());
        ASSERT_TRUE(found.first().enabled);
        w.DBGrid1->setFocus();
        found.first().action->trigger();
    }
    EXPECT_EQ(names(), (QStringList{"足場", "[小　　　計]"}));
    EXPECT_EQ(lines.FieldByName(QStringLiteral("T_SYOKEI")).AsString(), "1000");
    // 行を上へ移動 from the 編集 menu.
    w.DBGrid1->setFocus();
    w.A_ACTION_CONTROL();
    {
        menuwalk::MenuWalker bar(w);
        ASSERT_TRUE(bar.WalkMenuBar());
        QAction *up = nullptr;
        for (const menuwalk::Found &f : bar.Find(QStringLiteral("行を上へ移動")))
            if (f.where == QStringLiteral("menu:編集(&E)"))
                up = f.action;
        ASSERT_NE(up, nullptr);
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        w.DBGrid1->setFocus();
        up->trigger();
    }
    EXPECT_EQ(names(), (QStringList{"[小　　　計]", "足場"}));
    EXPECT_EQ(lines.RecNo(), 1);

    // A cell editor on the ordinary line: no pop-up, no F1; closed, both back.
    lines.SetRecNo(2);
    w.DBGrid1->setFocus();
    w.DBGrid1->setCurrentIndex(w.DBGrid1->model()->index(1, w.DBGrid1->indexOfField(QStringLiteral("SHIYO"))));
    QTest::keyClick(w.DBGrid1, Qt::Key_F2);
    ASSERT_TRUE(w.DBGrid1->IsEditing());
    EXPECT_EQ(w.DBGrid1->popupMenu(), nullptr);
    EXPECT_TRUE(w.Action(QStringLiteral("A_INSERT"))->shortcut().isEmpty());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!w.DBGrid1->IsEditing());
    QTRY_VERIFY(w.DBGrid1->popupMenu() != nullptr);
    EXPECT_EQ(w.Action(QStringLiteral("A_INSERT"))->shortcut(), QKeySequence(Qt::Key_F1));
    // No editor on a subtotal line, nor on a computed amount.
    w.DBGrid1->setCurrentIndex(w.DBGrid1->model()->index(0, w.DBGrid1->indexOfField(QStringLiteral("SHIYO"))));
    QTest::keyClick(w.DBGrid1, Qt::Key_F2);
    EXPECT_FALSE(w.DBGrid1->IsEditing());
    w.DBGrid1->setCurrentIndex(w.DBGrid1->model()->index(1, w.DBGrid1->indexOfField(QStringLiteral("T_KEI"))));
    QTest::keyClick(w.DBGrid1, Qt::Key_F2);
    EXPECT_FALSE(w.DBGrid1->IsEditing());
    answers = {MessageBox::Result::No};
    w.close();
}

// The line to the clipboard and back from the pop-up: a copy pasted on the
// next line, in the grid's first column.
TEST_F(TyumonSubTest, ClipboardCopyAndPasteFromThePopUp)
{
    exec("UPDATE T_TYUMON_SUB SET KOMOKU_NO = '1', TANI = 'm2', SU = 100, T_TANKA = 900, T_KEI = 90000");
    TF_tyumon_sub w(dm, lookup);
    show(w);
    ds::ClientDataSet &lines = w.Document().Lines();
    w.DBGrid1->setFocus();
    w.DBGrid1->setCurrentIndex(w.DBGrid1->model()->index(0, 1));
    w.A_ACTION_CONTROL();
    auto popup = [&](const QString &caption) {
        menuwalk::MenuWalker pop(w);
        const QRect cell = w.DBGrid1->visualRect(w.DBGrid1->currentIndex());
        EXPECT_TRUE(pop.WalkPopup(w.DBGrid1->viewport(), cell.center(), QStringLiteral("PM_GRID")));
        for (const menuwalk::Found &f : pop.Find(caption))
            if (f.enabled) {
                w.DBGrid1->setFocus();
                f.action->trigger();
                return true;
            }
        return false;
    };
    QApplication::clipboard()->clear();
    ASSERT_TRUE(popup(QStringLiteral("クリップボードへ行をコピー")));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1\t足場\t\t100\tm2\t900\t90000\t\t\r"));
    // A trailing CR on the last line leaves a new empty line; paste there.
    QApplication::clipboard()->setText(QStringLiteral("2\t足場\t\t1,000\tm2\t90\t\t\t\r"));
    w.DBGrid1->setCurrentIndex(w.DBGrid1->model()->index(0, 0));
    ASSERT_TRUE(popup(QStringLiteral("クリップボードから貼り付け")));
    ASSERT_EQ(lines.RecordCount(), 2);
    lines.SetRecNo(1);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("KOMOKU_NO")).AsString(), "2");
    EXPECT_EQ(lines.FieldByName(QStringLiteral("T_KEI")).AsString(), "90000");
    EXPECT_EQ(w.Document().Header().FieldByName(QStringLiteral("T_SUM_UCHIWAKE")).AsString(), "90000");
    answers = {MessageBox::Result::No};
    w.close();
}

// Ctrl+F shows the order's find dialog, which searches the chosen column and
// stays open across searches.
TEST_F(TyumonSubTest, FindDialogOverTheOrderLines)
{
    exec("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, M_ID, KOMOKU_NAME, TANI) VALUES "
         "('0000061002', '0000060001', '0000090001', '塗装', 'm2')");
    exec("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, M_ID, KOMOKU_NAME, TANI) VALUES "
         "('0000061003', '0000060001', '0000090001', '足場解体', 'M2')");
    TF_tyumon_sub w(dm, lookup);
    show(w);
    ds::ClientDataSet &lines = w.Document().Lines();
    QList<int> found;
    TF_tyumon_sub::ExecDialog = [&](QDialog &dlg) {
        auto *f = qobject_cast<TF_serch_tyumon *>(&dlg);
        EXPECT_NE(f, nullptr);
        if (!f)
            return 0;
        EXPECT_EQ(f->windowTitle(), "検索");
        f->E_NAME->clear();
        shown.clear();
        f->B_SERCH->click();
        EXPECT_EQ(shown, QStringList{TF_serch::EmptyText});
        f->E_NAME->setText(QStringLiteral("足場"));
        f->B_SERCH->click();
        found << lines.RecNo();
        f->B_NEXT->click();
        found << lines.RecNo();
        shown.clear();
        f->B_NEXT->click();
        found << lines.RecNo();
        EXPECT_EQ(shown, QStringList{TF_serch::EndText});
        // In the unit column: case counts.
        f->CB_COLUMN->setCurrentIndex(2);
        f->E_NAME->setText(QStringLiteral("M2"));
        f->B_SERCH->click();
        found << lines.RecNo();
        EXPECT_EQ(w.DBGrid1->SelectedFieldName(), "TANI");
        return 0;
    };
    w.DBGrid1->setFocus();
    w.A_ACTION_CONTROL();
    QTest::keyClick(w.DBGrid1, Qt::Key_F, Qt::ControlModifier);
    TF_tyumon_sub::ExecDialog = {};
    EXPECT_EQ(found, (QList<int>{1, 3, 3, 3}));
    answers = {MessageBox::Result::No};
    w.close();
}

// "計算方法の設定" from the ファイル menu recomputes every amount by the
// chosen rounding; Space on the taxable-mark cell turns the mark on and off;
// a locked order opens no cell editor.
TEST_F(TyumonSubTest, CalcMethodFromTheFileMenuTheTaxMarkAndALockedGrid)
{
    exec("UPDATE T_TYUMON_SUB SET SU = 3, T_TANKA = 333.35, T_KEI = 0");
    TF_tyumon_sub w(dm, lookup);
    show(w);
    ds::ClientDataSet &lines = w.Document().Lines();
    TF_tyumon_sub::ExecDialog = [](QDialog &dlg) {
        auto *h = qobject_cast<TF_hasu_syori *>(&dlg);
        EXPECT_NE(h, nullptr);
        if (h) {
            h->RB_NUKI->setChecked(true);
            h->RB_CEIL1->setChecked(true);
            h->RB_TRUNC2->setChecked(true);
            h->okClick();
        }
        return 1;
    };
    {
        menuwalk::MenuWalker bar(w);
        ASSERT_TRUE(bar.WalkMenuBar());
        QAction *calc = nullptr;
        for (const menuwalk::Found &f : bar.Find(QStringLiteral("計算方法の設定")))
            if (f.where == QStringLiteral("menu:ファイル(&F)") && f.enabled)
                calc = f.action;
        ASSERT_NE(calc, nullptr);
        calc->trigger();
    }
    TF_tyumon_sub::ExecDialog = {};
    EXPECT_EQ(w.Document().Header().FieldByName(QStringLiteral("KEI_HASU")).AsString(), "切上げ");
    EXPECT_EQ(lines.FieldByName(QStringLiteral("T_KEI")).AsString(), "1001");
    EXPECT_EQ(w.Document().Header().FieldByName(QStringLiteral("T_SUM_UCHIWAKE")).AsString(), "1001");

    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.DBGrid1->setFocus();
    w.DBGrid1->setCurrentIndex(w.DBGrid1->model()->index(0, w.DBGrid1->indexOfField(QStringLiteral("TAX_FLG"))));
    QTest::keyClick(w.DBGrid1, Qt::Key_Space);
    EXPECT_EQ(lines.FieldByName(QStringLiteral("TAX_FLG")).AsString(), "※");
    QTest::keyClick(w.DBGrid1, Qt::Key_F2);
    EXPECT_FALSE(w.DBGrid1->IsEditing());
    QTest::keyClick(w.DBGrid1, Qt::Key_Space);
    EXPECT_TRUE(lines.FieldByName(QStringLiteral("TAX_FLG")).IsNull());

    // Locked: the lock message instead of a change, and no cell editor.
    exec("UPDATE T_LOCK SET USE_FLG = 1, UNLOCK_PASSWORD = NULL");
    ASSERT_TRUE(lookup.Master_Open());
    answers = {MessageBox::Result::Yes};
    ASSERT_TRUE(w.Document().A_LOCK());
    w.DBGrid1->setFocus();
    w.DBGrid1->setCurrentIndex(w.DBGrid1->model()->index(0, w.DBGrid1->indexOfField(QStringLiteral("SHIYO"))));
    QTest::keyClick(w.DBGrid1, Qt::Key_F2);
    EXPECT_FALSE(w.DBGrid1->IsEditing());
    shown.clear();
    w.A_INSERTExecute();
    EXPECT_EQ(shown, QStringList{TTyumonDocument::LockedText});
    EXPECT_EQ(lines.RecordCount(), 1);
    answers = {MessageBox::Result::No};
    w.close();
}

// F4 in a line cell asks the cell's pick list for the order; F6 takes a
// material's cost quantity and price; a second material dialog is refused;
// Up in a cell editor copies from the line above, F8 from the nearest
// ordinary line.
TEST_F(TyumonSubTest, GridPickersMaterialsAndCopiesFromAbove)
{
    exec("UPDATE T_TYUMON_SUB SET TANI = 'm2', SHIYO = '単管'");
    exec("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, M_ID, KOMOKU_NAME) VALUES "
         "('0000061002', '0000060001', '0000090001', '塗装')");
    StandInPicks picks;
    PickLists = &picks;
    const auto reset = qScopeGuard([] { PickLists = nullptr; });
    TF_tyumon_sub w(dm, lookup);
    show(w);
    ds::ClientDataSet &lines = w.Document().Lines();
    auto cell = [&](int row, const char *field) {
        w.DBGrid1->setFocus();
        w.DBGrid1->setCurrentIndex(
            w.DBGrid1->model()->index(row, w.DBGrid1->indexOfField(QString::fromLatin1(field))));
    };
    auto text = [&](const char *field) { return lines.FieldByName(QString::fromLatin1(field)).AsString(); };

    picks.answer = QStringLiteral("外壁");
    cell(1, "KOMOKU_NAME");
    QTest::keyClick(w.DBGrid1, Qt::Key_F4);
    ASSERT_EQ(picks.asked, QList<PickKind>{PickKind::Komoku});
    EXPECT_EQ(picks.requests.last().call, "注文");
    EXPECT_EQ(picks.requests.last().filter, "塗装");
    EXPECT_EQ(text("KOMOKU_NAME"), "外壁");
    picks.answer = QStringLiteral("式");
    cell(1, "TANI");
    QTest::keyClick(w.DBGrid1, Qt::Key_F4);
    EXPECT_EQ(picks.asked.last(), PickKind::Tani);
    EXPECT_EQ(text("TANI"), "式");
    EXPECT_EQ(w.DBGrid1->SelectedFieldName(), "T_TANKA");

    picks.row = {{"KOMOKU_NAME", QStringLiteral("鋼材")}, {"Y_SU", 4}, {"Y_TANKA", 250}, {"TEKIYO", "no"}};
    picks.transfer = {QStringLiteral("KOMOKU_NAME"), QStringLiteral("Y_SU"), QStringLiteral("Y_TANKA")};
    cell(1, "SHIYO");
    QTest::keyClick(w.DBGrid1, Qt::Key_F6);
    EXPECT_EQ(picks.asked.last(), PickKind::Buzai);
    if (lines.State() != ds::DataSetState::Browse)
        lines.Post();
    EXPECT_EQ(text("KOMOKU_NAME"), "鋼材");
    EXPECT_EQ(text("SU"), "4");
    EXPECT_EQ(text("T_TANKA"), "250");
    EXPECT_EQ(text("T_KEI"), "1000");
    EXPECT_TRUE(text("TEKIYO").isEmpty());

    // One material dialog at a time.
    picks.onRegister = [&] {
        shown.clear();
        w.A_BUZAI_APPENDExecute();
    };
    w.A_BUZAI_APPENDExecute();
    EXPECT_EQ(picks.registered, 1);
    EXPECT_EQ(shown, QStringList{TF_tyumon_sub::BuzaiSubOpenText});

    // Up in the cell editor shows the line above's value, Down the line's own.
    cell(1, "SHIYO");
    QTest::keyClick(w.DBGrid1, Qt::Key_F2);
    ASSERT_TRUE(w.DBGrid1->IsEditing());
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Up);
    EXPECT_EQ(editor->text(), "単管");
    EXPECT_EQ(w.COPY_RECNO, 1);
    QTest::keyClick(editor, Qt::Key_Up);
    EXPECT_EQ(w.COPY_LINE, 1);
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(editor->text(), "");
    EXPECT_EQ(w.COPY_RECNO, 0);
    QTest::keyClick(editor, Qt::Key_Escape);
    QTRY_VERIFY(!w.DBGrid1->IsEditing());
    EXPECT_EQ(w.Action(QStringLiteral("A_COPY"))->shortcut(), QKeySequence(Qt::Key_F8));
    // F8: the value of the line above.
    cell(1, "SHIYO");
    QTest::keyClick(w.DBGrid1, Qt::Key_F8);
    EXPECT_EQ(text("SHIYO"), "単管");
    answers = {MessageBox::Result::No};
    w.close();
}

}  // namespace

// Down on the last line adds one line (not a second under a line still
// empty), in the same column; Ctrl+Home and Ctrl+End go to the first and
// the last line, also from a subtotal line.
TEST_F(TyumonSubTest, DownOnTheLastLineAddsALineAndCtrlHomeEndJump)
{
    settings::Current().UPKEY_COPY = QStringLiteral("False");  // Down in a cell is no copy
    TF_tyumon_sub w(dm, lookup);
    show(w);
    ds::ClientDataSet &lines = w.Document().Lines();
    auto key = [](Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), k, mods);
        QCoreApplication::processEvents();
    };
    w.DBGrid1->setFocus();
    const int name = w.DBGrid1->indexOfField(QStringLiteral("KOMOKU_NAME"));
    w.DBGrid1->SetSelectedIndex(name);
    key(Qt::Key_Down);
    EXPECT_EQ(lines.RecordCount(), 2);
    EXPECT_EQ(w.DBGrid1->currentIndex().row(), 1);
    EXPECT_EQ(w.DBGrid1->SelectedFieldName(), QStringLiteral("KOMOKU_NAME"));
    key(Qt::Key_Down);
    EXPECT_EQ(lines.RecordCount(), 2) << "no second line under an empty one";
    // Typed into, then Down: written and one more line.
    for (const char ch : {'k', 'a', 'b', 'e'})
        QTest::keyClick(QApplication::focusWidget(), ch);
    key(Qt::Key_Down);
    EXPECT_EQ(lines.RecordCount(), 3);
    ds::ClientDataSet c;
    c.CloneCursor(lines, true);
    c.SetRecNo(2);
    EXPECT_EQ(c.FieldByName(QStringLiteral("KOMOKU_NAME")).AsString(), QStringLiteral("kabe"));

    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(w.DBGrid1->currentIndex().row(), 0);
    EXPECT_EQ(lines.RecNo(), 1);
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(w.DBGrid1->currentIndex().row(), 2);
    // On a subtotal line the jumps still work.
    ASSERT_TRUE(w.Document().A_KEI(false));
    QCoreApplication::processEvents();
    ASSERT_EQ(lines.FieldByName(QStringLiteral("KUBUN_FLG")).AsString(), QStringLiteral("小計"));
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(w.DBGrid1->currentIndex().row(), 0);
    answers = {MessageBox::Result::No};
    w.close();
}

// A date the order refuses keeps the focus in its box with the typed text
// selected, so the text typed next replaces it there and reaches no other
// box; the order keeps its date until a good one is typed.
TEST_F(TyumonSubTest, ARefusedDateKeepsTheFocusWithItsTextSelected)
{
    TF_tyumon_sub w(dm, lookup);
    show(w);
    auto *date = box(w, "DBE_HAKKO_DATE");
    auto *status = box(w, "DBE_JYOKYO_FLG");
    ASSERT_TRUE(date && status);
    date->setFocus();
    date->selectAll();
    QTest::keyClicks(date, QStringLiteral("2024/13/45"));
    QTest::keyClick(date, Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return date->hasFocus(); }));
    EXPECT_TRUE(shown.contains(TDM_db_m::DateErrorText));
    EXPECT_EQ(date->selectedText(), QStringLiteral("2024/13/45"));
    QTest::keyClicks(date, QStringLiteral("2024/4/5"));
    QTest::keyClick(date, Qt::Key_Tab);
    EXPECT_TRUE(QTest::qWaitFor([&] { return status->hasFocus(); }));
    EXPECT_TRUE(status->text().isEmpty());
    EXPECT_EQ(w.Document().Header().FieldByName(QStringLiteral("HAKKO_DATE")).AsTimestamp(), fb::Timestamp::fromDate(QDate(2024, 4, 5)));
    answers = {MessageBox::Result::No};
    w.close();
}

// The item titles: OK is the default button (Return from a title), Escape
// and キャンセル put the titles back as they were.
TEST_F(TyumonSubTest, ItemTitlesConfirmByReturnAndCancelByEscape)
{
    TF_tyumon_sub w(dm, lookup);
    show(w);
    ds::ClientDataSet &h = w.Document().Header();
    auto title = [&h] { return h.FieldByName(QStringLiteral("T_KOMOKU2_STR")).AsString(); };
    const QString before = title();
    struct Case {
        Qt::Key k;
        bool down;  // Down before the key: the key is pressed in the next title
    } cases[] = {{Qt::Key_Escape, true}, {Qt::Key_Escape, false}, {Qt::Key_Return, true}};
    for (const auto [k, down] : cases) {
        SCOPED_TRACE(testing::Message() << k << (down ? " after Down" : " in the typed title"));
        TF_tyumon_str_title dlg(h, &w);
        dlg.show();
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        auto *e = dlg.findChild<QLineEdit *>(QStringLiteral("DBE_T_KOMOKU2_STR"));
        ASSERT_NE(e, nullptr);
        auto *ok = dlg.findChild<QPushButton *>(QStringLiteral("BB_OK"));
        ASSERT_TRUE(ok && ok->isDefault());
        ASSERT_NE(dlg.findChild<QPushButton *>(QStringLiteral("BB_CANCEL")), nullptr);
        // (the editor's own start may still take the activation back once)
        ASSERT_TRUE(QTest::qWaitFor([&] {
            if (!dlg.isActiveWindow())
                dlg.activateWindow();
            e->setFocus();
            return e->hasFocus();
        }));
        e->selectAll();
        QTest::keyClicks(e, QStringLiteral("Titel"));
        if (down) {
            // Down writes the title and walks on; the key is pressed in the next one.
            QTest::keyClick(e, Qt::Key_Down);
            ASSERT_FALSE(e->hasFocus());
            EXPECT_EQ(title(), QStringLiteral("Titel"));
        }
        // One Escape closes, also with the typing not yet written.
        QTest::keyClick(QApplication::focusWidget(), k);
        EXPECT_FALSE(dlg.isVisible());
        EXPECT_EQ(dlg.result(), k == Qt::Key_Return ? QDialog::Accepted : QDialog::Rejected);
        EXPECT_EQ(title(), k == Qt::Key_Return ? QStringLiteral("Titel") : before);
    }
    answers = {MessageBox::Result::No};
    w.close();
}

// The 編集 menu, opened from the menu bar while the grid has the focus,
// offers the line commands exactly as the grid's pop-up on the same line.
TEST_F(TyumonSubTest, TheEditMenuAndThePopUpAgreeOnALine)
{
    TF_tyumon_sub w(dm, lookup);
    show(w);
    w.DBGrid1->setFocus();
    const QRect cell = w.DBGrid1->visualRect(w.DBGrid1->model()->index(0, 1));
    QMap<QString, bool> popup;
    {
        menuwalk::MenuWalker pop(w);
        ASSERT_TRUE(pop.WalkPopup(w.DBGrid1->viewport(), cell.center(), QStringLiteral("PM_GRID")));
        for (const menuwalk::Found &f : pop.Commands())
            popup.insert(f.caption, f.enabled);
    }
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    w.DBGrid1->setFocus();
    menuwalk::MenuWalker bar(w);
    ASSERT_TRUE(bar.WalkMenuBar());
    int compared = 0;
    for (const menuwalk::Found &f : bar.Commands()) {
        if (!f.where.startsWith(QStringLiteral("menu:編集(&E)")) || !popup.contains(f.caption))
            continue;
        EXPECT_EQ(f.enabled, popup.value(f.caption)) << f.caption.toStdString();
        ++compared;
    }
    EXPECT_GE(compared, 10);
    for (const char *c : {"行のコピー", "行を上へ移動", "行を下へ移動", "部材リスト", "部材マスタへ登録"})
        EXPECT_TRUE(popup.value(QString::fromUtf8(c))) << c;
    answers = {MessageBox::Result::No};
    w.close();
}

// The menus take their states from the line the grid is on, however they
// are opened: 編集 opened by Alt+E offers what the same menu opened by the
// mouse offers on the same line, and Alt alone (the menu bar taking the
// keys for a while) leaves the tool bar's line commands on.
TEST_F(TyumonSubTest, TheMenusOpenedByTheKeysAreThoseOpenedByTheMouse)
{
    TF_tyumon_sub w(dm, lookup);
    show(w);
    auto *bar = w.findChild<QMenuBar *>();
    ASSERT_NE(bar, nullptr);
    auto toGrid = [&] {
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        w.DBGrid1->setFocus();
        w.DBGrid1->setCurrentIndex(w.DBGrid1->model()->index(0, 1));
        QTest::qWait(20);
        ASSERT_EQ(QApplication::focusWidget(), w.DBGrid1);
    };

    // Alt+E from the grid: the menu as it drops down.
    toGrid();
    QMap<QString, bool> byKeys;
    QTest::keyClick(w.DBGrid1, Qt::Key_E, Qt::AltModifier);
    QMenu *edit = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        edit = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        return edit && edit->isVisible();
    }));
    EXPECT_EQ(edit->title(), QStringLiteral("編集(&E)"));
    QTest::qWait(20);
    for (QAction *a : edit->actions())
        if (!a->isSeparator() && a->isVisible() && !a->menu())
            byKeys.insert(a->text(), a->isEnabled());
    // 行の挿入 chosen there by the keys inserts a line.
    const int rows = w.DBGrid1->model()->rowCount();
    QAction *insert = w.Action(QStringLiteral("A_INSERT"));
    for (int i = 0; i < 30 && edit->activeAction() != insert; ++i)
        QTest::keyClick(edit, Qt::Key_Down);
    ASSERT_EQ(edit->activeAction(), insert);
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.DBGrid1->model()->rowCount(), rows + 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == w.DBGrid1; }, 1000));

    // Alt alone: the tool bar's 挿入, 削除 and 計 stay on.
    toGrid();
    QTest::keyClick(w.DBGrid1, Qt::Key_Alt);
    QTest::qWait(50);
    ASSERT_NE(bar->activeAction(), nullptr);
    for (const char *name : {"A_INSERT", "A_DELETE", "A_KEI_POPUP"})
        EXPECT_TRUE(w.Action(QString::fromLatin1(name))->isEnabled()) << name;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCoreApplication::processEvents();

    // The same menu opened by the mouse on the same line.
    toGrid();
    menuwalk::MenuWalker mouse(w);
    ASSERT_TRUE(mouse.WalkMenuBar());
    int compared = 0;
    for (const menuwalk::Found &f : mouse.Commands()) {
        if (f.where != QStringLiteral("menu:編集(&E)"))
            continue;
        ASSERT_TRUE(byKeys.contains(f.caption)) << f.caption.toStdString();
        EXPECT_EQ(byKeys.value(f.caption), f.enabled) << f.caption.toStdString();
        ++compared;
    }
    EXPECT_EQ(compared, byKeys.size());
    // The line commands of an ordinary line are on.
    for (const char *name : {"A_INSERT", "A_DELETE", "A_REC_COPY", "A_CLIPBRD_PASTE", "A_MOVE_UP", "A_MOVE_DOWN",
                             "A_BUZAI_LIST", "A_BUZAI_APPEND"}) {
        const QString caption = w.Action(QString::fromLatin1(name))->text();
        ASSERT_TRUE(byKeys.contains(caption)) << name;
        EXPECT_TRUE(byKeys.value(caption)) << name << " is off when opened by Alt+E";
    }
    answers = {MessageBox::Result::No};
    w.close();
}
