// The invoice editor driven as a user drives it: typing on the cover, Ctrl+S,
// Ctrl+Z, Escape with changes, a locked invoice; and every way of opening it
// through RunModal, with a stand-in for the estimate pick list.

#include "editors/invoice/f_seikyu_sub.h"
#include "editors/invoice/seikyu_actions.h"
#include "data/modules/pick_lists.h"
#include "lists/commands/estimate_commands.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/field_binding.h"
#include "platform/db/fbdb.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QTreeView>
#include <QLineEdit>
#include <QTest>
#include <QSignalSpy>
#include <QTimer>

#include "tests/editors/estimate/editor_fixture.h"
#include "tests/editors/invoice/seikyu_places.h"
#include "tests/support/menu_walker.h"

namespace {

class StandInPicks : public IPickLists {
public:
    std::unique_ptr<IPickList> CreateCustList(QWidget *) override { return nullptr; }
    std::unique_ptr<IPickList> CreateHSyozokuList(QWidget *) override { return nullptr; }
    std::optional<PickResult> Pick(PickKind kind, const PickRequest &r, QWidget *) override
    {
        asked << std::make_pair(kind, r.call);
        if (answer.isEmpty())
            return std::nullopt;
        PickResult p;
        p.value = answer;
        return p;
    }
    void RegisterMaterial(ds::ClientDataSet &, QWidget *) override {}
    QString answer;
    QList<std::pair<PickKind, QString>> asked;
};

class SeikyuSubTest : public EditorWindowFixture {
protected:
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        PickLists = &picks;
        exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, TAX_HASU, KEI_HASU, M_KEI) VALUES "
             "('0000090001', 'M-1', '見積元', '切捨て', '切捨て', 3000)");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, KOMOKU_NAME, M_SU, "
             "M_TANKA, M_KEI) VALUES ('0000090101', '0000090001', '0000091101', NULL, 0, '足場', 1, 1000, 1000)");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, KOMOKU_NAME, M_SU, "
             "M_TANKA, M_KEI) VALUES ('0000090102', '0000090001', '0000091102', NULL, 0, '塗装', 1, 2000, 2000)");
        exec("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME, TAX_HASU, KEI_HASU, S_TITLE) VALUES "
             "('0000080001', 'S-1', '請求元', '切捨て', '切捨て', '御請求書')");
        exec("INSERT INTO T_SEIKYU_SUB (S_SUB_ID, S_ID, S_LINK_ID, P_S_LINK_ID, NODE_LEVEL, KOMOKU_NAME) VALUES "
             "('0000080101', '0000080001', '0000081101', NULL, 0, '元の行')");
    }
    void TearDown() override
    {
        TF_seikyu_sub::OnCreated = {};
        TF_seikyu_sub::BuildCombined = {};
        PickLists = nullptr;
        EditorWindowFixture::TearDown();
    }
    QString stored(const char *column, const char *id = "0000080001")
    {
        fb::Statement q(dm.SQLC_DB, QStringLiteral("SELECT %1 FROM T_SEIKYU WHERE S_ID = '%2'")
                                        .arg(QString::fromLatin1(column), QString::fromLatin1(id)));
        q.open();
        return q.fetch() ? q.asString(0) : QStringLiteral("<none>");
    }
    int invoices()
    {
        fb::Statement q(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_SEIKYU"));
        q.open();
        q.fetch();
        return q.asInt(0);
    }
    void show(TF_seikyu_sub &w)
    {
        TF_seikyu_sub::OpenRequest r;
        r.OPEN_S_ID = QStringLiteral("0000080001");
        w.Apply(r);
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    static void type(QWidget &w, const char *object, const QString &text)
    {
        auto *e = w.findChild<QLineEdit *>(QString::fromLatin1(object));
        ASSERT_NE(e, nullptr) << object;
        QTest::mouseClick(e, Qt::LeftButton);
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    StandInPicks picks;
};

TEST_F(SeikyuSubTest, TypedOnTheCoverCtrlSSavesAndEscapeAsksWhenChanged)
{
    TF_seikyu_sub w(dm, lookup);
    show(w);
    EXPECT_EQ(w.KubunCaption(), "修正");
    type(w, "DBE_S_TITLE", QStringLiteral("Invoice No.2"));
    QTest::keySequence(&w, QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(stored("S_TITLE"), "Invoice No.2");
    EXPECT_TRUE(w.COMMIT_FLG);
    EXPECT_FALSE(stored("UPDATE_DATE").isEmpty());

    // Changed again: Escape asks, Cancel keeps the window and the text.
    type(w, "DBE_KOJI_BASYO", QStringLiteral("Ekimae"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    shown.clear();
    answers = {MessageBox::Result::Cancel};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(shown, QStringList{TF_seikyu_sub::ChangeQuestionText});
    EXPECT_TRUE(w.isVisible());
    // No: closes without saving.
    answers = {MessageBox::Result::No};
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(stored("KOJI_BASYO"), "");
}

// The page links: "内訳" on the cover and "表紙" above the tree, each with
// its hint, red while the mouse is over it; a click switches the page.
TEST_F(SeikyuSubTest, ThePageLinksSwitchBetweenCoverAndBreakdown)
{
    TF_seikyu_sub w(dm, lookup);
    show(w);
    ASSERT_TRUE(w.IsCoverShown());
    auto click = [&](const char *name, const QString &hint) {
        auto *link = w.findChild<QLabel *>(QLatin1String(name));
        ASSERT_NE(link, nullptr) << name;
        ASSERT_TRUE(link->isVisible()) << name;
        EXPECT_EQ(link->toolTip(), hint);
        EXPECT_EQ(link->palette().color(QPalette::Link), QColor(Qt::blue));
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), link->mapToGlobal(QPointF(2, 2)));
        QApplication::sendEvent(link, &enter);
        EXPECT_EQ(link->palette().color(QPalette::Link), QColor(Qt::red));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(link, &leave);
        EXPECT_EQ(link->palette().color(QPalette::Link), QColor(Qt::blue));
        const int x = link->contentsRect().left() + link->fontMetrics().horizontalAdvance(QStringLiteral("表"));
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(x, link->height() / 2));
        QCoreApplication::processEvents();
    };
    click("Label12", QStringLiteral("請求書の内訳を表示します。"));
    EXPECT_FALSE(w.IsCoverShown());
    click("Label20", QStringLiteral("請求書の表紙を表示します。"));
    EXPECT_TRUE(w.IsCoverShown());
}

// Money as the eye reads it: every amount of the footer that holds
// 1234567 shows "1,234,567", on both tabs.
TEST_F(SeikyuSubTest, FooterMoneyShowsThousandsSeparators)
{
    exec("UPDATE T_SEIKYU SET S_KOJI_KEI = 1234567, S_KEI = 1234567, S_TAX = 1234567, S_KEI_TAX = 1234567, "
         "S_KEI_KOMI = 1234567, S_BE_NEBIKI = 1234567, S_AF_NEBIKI = 1234567, S_KISEIKYU = 1234567, "
         "S_HIKAZEI = 1234567, S_H_FUKURIHI = 1234567, S_ROUMUHI = 1234567");
    TF_seikyu_sub w(dm, lookup);
    show(w);
    int checked = 0;
    for (ds::FieldBinding *b : w.P_FOOTER->findChildren<ds::FieldBinding *>()) {
        auto *edit = qobject_cast<QLineEdit *>(b->parent());
        const ds::Field *f = w.Document().Header().FindField(b->fieldName());
        if (!edit || !f || f->IsNull() || f->AsFloat() != 1234567)
            continue;
        EXPECT_EQ(edit->text(), u"1,234,567") << edit->objectName().toStdString();
        ++checked;
    }
    EXPECT_GE(checked, 10);
}

// Ctrl+Z reaches the undo of the document; right after opening there is
// only the present state, so nothing is asked and nothing changes.
TEST_F(SeikyuSubTest, CtrlZRightAfterOpeningAsksNothing)
{
    TF_seikyu_sub w(dm, lookup);
    show(w);
    // On the breakdown, the tree has the keys.
    w.A_PAGE_CHANGEExecute();
    w.VST->setFocus();
    QSignalSpy undo(w.Action(QStringLiteral("A_UNDO")), &QAction::triggered);
    shown.clear();
    QTest::keySequence(&w, QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_EQ(undo.count(), 1);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    EXPECT_EQ(w.Document().Lines().FieldByName(QStringLiteral("KOMOKU_NAME")).AsString(), "元の行");
    w.close();
}

// A save that fails (the invoice deleted by another workstation) says so
// once and offers the export once; the window and the edit stay.
TEST_F(SeikyuSubTest, AFailedSaveSaysSoOnce)
{
    TF_seikyu_sub w(dm, lookup);
    show(w);
    type(w, "DBE_S_TITLE", QStringLiteral("Changed"));
    exec("DELETE FROM T_SEIKYU_SUB");
    exec("DELETE FROM T_SEIKYU");
    shown.clear();
    answers = {MessageBox::Result::Ok, MessageBox::Result::No};
    QTest::keySequence(&w, QKeySequence(QStringLiteral("Ctrl+S")));
    ASSERT_EQ(shown.size(), 2) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("登録エラーが発生しました。")));
    EXPECT_EQ(shown[1], QStringLiteral("入力した内容をテキストファイルにエクスポートしますか？"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.COMMIT_FLG);
    EXPECT_EQ(w.findChild<QLineEdit *>(QStringLiteral("DBE_S_TITLE"))->text(), QStringLiteral("Changed"));
    answers = {MessageBox::Result::No};
    w.close();
}

TEST_F(SeikyuSubTest, ALockedInvoiceRefusesSavingAndTheDateWithItsMessage)
{
    exec("UPDATE T_LOCK SET USE_FLG = 1, UNLOCK_PASSWORD = NULL");
    exec("UPDATE T_SEIKYU SET LOCK_FLG = 'ロック'");
    ASSERT_TRUE(lookup.Master_Open());
    TF_seikyu_sub w(dm, lookup);
    int picked = 0;
    TF_seikyu_sub::PickDate = [&](QWidget *, const QDate &) -> std::optional<QDate> {
        ++picked;
        return QDate(2024, 1, 31);
    };
    show(w);
    EXPECT_TRUE(w.L_LOCK->isVisibleTo(&w));
    auto *title = w.findChild<QLineEdit *>(QStringLiteral("DBE_S_TITLE"));
    EXPECT_TRUE(title->isReadOnly());
    shown.clear();
    QTest::keySequence(&w, QKeySequence(QStringLiteral("Ctrl+S")));
    w.Action(QStringLiteral("A_S_DATE"))->trigger();
    EXPECT_EQ(shown, (QStringList{TF_seikyu_sub::LockedText, TF_seikyu_sub::LockedText}));
    EXPECT_EQ(picked, 0);
    EXPECT_EQ(stored("UPDATE_DATE"), "");
    TF_seikyu_sub::PickDate = {};
    // A locked invoice closes without a question.
    shown.clear();
    w.close();
    EXPECT_TRUE(shown.isEmpty());
}

// The open window offers every command where the user looks for it: the
// menu bar, the tool bar and the menus its buttons drop down.
TEST_F(SeikyuSubTest, TheWindowsMenusToolBarAndDropDownsHoldEveryCommand)
{
    TF_seikyu_sub w(dm, lookup);
    show(w);
    // On the breakdown, where the line commands are offered.
    QTest::keySequence(&w, QKeySequence(QStringLiteral("Shift+Right")));
    ASSERT_FALSE(w.IsCoverShown());
    menuwalk::MenuWalker walker(w);
    ASSERT_TRUE(walker.WalkToolBar());
    for (const char *b : {"計 ［F5］", "内訳読込(&R)", "一括 ［F7］", "書出し(&E)"})
        EXPECT_TRUE(walker.WalkDropDown(QString::fromUtf8(b))) << b;
    ASSERT_TRUE(walker.WalkMenuBar());
    const QStringList problems = walker.Check(placesTable());
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    answers = {MessageBox::Result::No};
    w.close();
}

// Every way of opening, through RunModal; the window is looked at once its
// first-show steps are over, then closed (a new invoice cancelled).
TEST_F(SeikyuSubTest, OpeningModes)
{
    struct Case {
        const char *name;
        TF_seikyu_sub::OpenRequest request;
        const char *pickAnswer;  // nullptr: no pick expected
        const char *kojiName;
        int topLines;
        int combined;
    };
    auto req = [](auto fill) {
        TF_seikyu_sub::OpenRequest r;
        fill(r);
        return r;
    };
    const Case cases[] = {
        {"edit", req([](auto &r) { r.OPEN_S_ID = QStringLiteral("0000080001"); }), nullptr, "請求元", 1, 0},
        {"new, estimate picked", req([](auto &r) { r.isNew = true; }), "0000090001", "見積元", 2, 0},
        {"new, pick cancelled", req([](auto &r) { r.isNew = true; }), "", "", 1, 0},
        {"new of a project", req([](auto &r) {
             r.isNew = true;
             r.KOJI_INS_MODE = true;
         }),
         "", "", 1, 0},
        {"copy", req([](auto &r) {
             r.isNew = true;
             r.INS_COPY_MODE = true;
             r.INS_COPY_S_ID = QStringLiteral("0000080001");
         }),
         nullptr, "（コピー） 請求元", 1, 0},
        {"from one estimate", req([](auto &r) {
             r.isNew = true;
             r.INS_COPY_M_ID = QStringLiteral("0000090001");
         }),
         nullptr, "見積元", 2, 0},
        {"combined", req([](auto &r) {
             r.isNew = true;
             r.GOKEI_SEIKYU_MODE = true;
         }),
         nullptr, "", 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const int before = invoices();
        picks.asked.clear();
        picks.answer = QString::fromLatin1(c.pickAnswer ? c.pickAnswer : "");
        int combined = 0;
        TF_seikyu_sub::BuildCombined = [&](TF_seikyu_sub &) { ++combined; };
        QString kojiName, caption;
        int topLines = -1;
        TF_seikyu_sub::OnCreated = [&](TF_seikyu_sub &w) {
            auto *poll = new QTimer(&w);
            poll->setInterval(20);
            QObject::connect(poll, &QTimer::timeout, &w, [&, poll] {
                if (!w.StartUpDone())
                    return;
                poll->stop();
                caption = w.KubunCaption();
                kojiName = w.Document().Header().FieldByName(QStringLiteral("KOJI_NAME")).AsString();
                topLines = w.Document().Lines().RecordCount();
                answers = {MessageBox::Result::Yes, MessageBox::Result::No};
                if (c.request.isNew)
                    w.A_CANCEL();
                else
                    w.close();
            });
            poll->start();
        };
        const std::optional<bool> committed = TF_seikyu_sub::RunModal(nullptr, dm, lookup, c.request);
        EXPECT_EQ(committed, std::optional<bool>(false));
        EXPECT_EQ(caption, c.request.isNew ? "新規" : "修正");
        EXPECT_EQ(kojiName, QString::fromUtf8(c.kojiName));
        EXPECT_EQ(topLines, c.topLines);
        EXPECT_EQ(combined, c.combined);
        if (c.pickAnswer) {
            ASSERT_EQ(picks.asked.size(), 1);
            EXPECT_EQ(picks.asked.first().first, PickKind::Mitsumori);
            EXPECT_EQ(picks.asked.first().second, "請求書");
        } else {
            EXPECT_TRUE(picks.asked.isEmpty());
        }
        // A cancelled new invoice leaves no row behind.
        EXPECT_EQ(invoices(), before);
    }
}

TEST_F(SeikyuSubTest, TheEstimateListOpensTheInvoiceEditorOnItsReservedRow)
{
    lists::EstimateOpeners() = {};
    seikyu::RegisterEditor();
    ASSERT_TRUE(lists::EstimateOpeners().invoice);
    const QString reserved = dm.INSERT_T_SEIKYU();
    QString kojiName;
    TF_seikyu_sub::OnCreated = [&](TF_seikyu_sub &w) {
        auto *poll = new QTimer(&w);
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, &w, [&, poll] {
            if (!w.StartUpDone())
                return;
            poll->stop();
            kojiName = w.Document().Header().FieldByName(QStringLiteral("KOJI_NAME")).AsString();
            w.Action(QStringLiteral("A_SAVE"))->trigger();
            w.close();
        });
        poll->start();
    };
    lists::InvoiceOpenRequest r;
    r.OPEN_S_ID = reserved;
    r.INS_COPY_M_ID = QStringLiteral("0000090001");
    lists::EstimateOpeners().invoice(nullptr, r);
    lists::EstimateOpeners() = {};
    EXPECT_EQ(kojiName, "見積元");
    EXPECT_EQ(stored("KOJI_NAME", reserved.toLatin1().constData()), "見積元");
    EXPECT_TRUE(picks.asked.isEmpty());
}

}  // namespace
