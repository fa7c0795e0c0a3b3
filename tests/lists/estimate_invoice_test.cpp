// The estimate list's invoice and project commands with the real windows on
// the offscreen platform, reached as a user reaches them: the toolbar's
// "請求書(&S)" drop-down, the grid's pop-up menu and its keys. An invoice
// made from one estimate, a combined invoice of three, a combined invoice
// given up in the dialog or in the editor, and the project of an estimate
// with and without one.

#include "lists/commands/estimate_commands.h"

#include "app/settings/main_settings.h"
#include "editors/invoice/f_seikyu_gokei_insert.h"
#include "editors/invoice/f_seikyu_sub.h"
#include "editors/project/f_koji_sub.h"
#include "lists/window/list_window.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "tests/app/dialogs/dialog_fixture.h"
#include "tests/support/menu_walker.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

using namespace lists;
using project::F_koji_sub;
using project::TF_koji_sub;


namespace {

// Commands run inside the simulated click, and modal windows hold that click until they close. So
// a test first queues its `answers`, onDialog and onInvoice hooks, then clicks, and checks the
// results the hooks left in its locals once the click has returned.
class EstimateInvoiceTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        ASSERT_TRUE(gridDir.isValid());
        // Copied before the changes below, which go through a reference into the live settings;
        // TearDown puts the copy back.
        kept = settings::Current();
        TMainSettings &s = settings::Current();
        s.GRIDPass = gridDir.path();
        s.SortOrder = QString();
        s.AUTO_SAVE_FLG = QStringLiteral("しない");
        {
            // The inner block ends the registry object's life before the list window is built.
            os::Registry reg;
            ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\Kankyo"), true));
            reg.WriteString(QStringLiteral("AUTO_SAVE_INI"), QStringLiteral("True"));
            reg.WriteString(QStringLiteral("VIEW_COLUMN_INI"), QStringLiteral("True"));
        }
        exec("DELETE FROM T_MITSUMORI");
        exec("DELETE FROM T_SEIKYU_SUB");
        exec("DELETE FROM T_SEIKYU");
        exec("UPDATE T_KAISYA SET TAX_RITSU = 10");
        ASSERT_TRUE(lookup.Master_Open());
        // Openers, editors and the list's command parts are all registered before the window is
        // constructed; TearDown clears the openers again.
        Openers().Clear();
        seikyu::RegisterEditor();
        seikyu::RegisterCombinedInvoice();
        project::RegisterProjectEditor();
        ListWindowParts parts;
        parts.commands = &AddEstimateListCommands;
        TListWindow::RegisterParts(QStringLiteral("TF_mitsumori"), parts);
        w = std::make_unique<TListWindow>(EstimateListDescriptor(), nullptr);
        w->resize(1100, 600);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        w->A_EXECSQLExecute();
    }
    void TearDown() override
    {
        // The window goes first, while the settings, the openers and the database of the base
        // fixture are still there. The two OnCreated hooks are static and capture locals of the
        // finished test by reference, so they must not outlive it.
        w.reset();
        TF_seikyu_sub::OnCreated = {};
        TF_koji_sub::OnCreated = {};
        Openers().Clear();
        settings::Current() = kept;
        DialogFixture::TearDown();
    }
    void exec(const QString &sql) { dm.SQLC_DB.execute(sql); }
    void exec(const char *sql) { exec(QString::fromUtf8(sql)); }
    // The result of fetch() is not looked at, so this is for queries that always give a row, such
    // as SELECT COUNT(*).
    int count(const QString &sql)
    {
        fb::Statement s(dm.SQLC_DB, sql);
        s.open();
        s.fetch();
        return s.asInt(0);
    }
    // First column of the first row. No row gives an empty string too, so an empty result alone
    // does not tell a missing row from an empty column.
    QString text(const QString &sql)
    {
        fb::Statement s(dm.SQLC_DB, sql);
        s.open();
        return s.fetch() ? s.asString(0) : QString();
    }
    static QString id(int n) { return fb::formatId(91000 + n); }
    // Estimate n of `kei` without tax with one line of that amount.
    void estimate(int n, int kei)
    {
        // With n = 2 and kei = 2000 this gives M-2, 工事2 and 顧客2, tax 200 and 2200 with tax. The
        // integer division drops fractions, in line with the 切捨て stored in the row.
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, CUST_NAME, TAX_RITSU, TAX_HASU, KEI_HASU, "
                            "TANKA_KUBUN, M_SUM_UCHIWAKE, M_KOJI_KEI, M_KEI, M_TAX, M_KEI_KOMI, M_HIKAZEI) VALUES "
                            "('%1', 'M-%2', '工事%2', '顧客%2', 10, '切捨て', '切捨て', '税抜', %3, %3, %3, %4, %5, 0)")
                 .arg(id(n))
                 .arg(n)
                 .arg(kei)
                 .arg(kei / 10)
                 .arg(kei + kei / 10));
        // The three-string arg() fills %1 to %3 at once; n then goes to %4 and kei to each %5.
        // Level 0 makes this a top line.
        exec(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, "
                            "CHILD_COUNT, KOMOKU_NAME, M_SU, M_TANKA, M_KEI, M_SYOKEI, Y_KEI) VALUES "
                            "('%1', '%2', '%3', '0000000000', 0, 0, '明細%4', 1, %5, %5, %5, 1)")
                 .arg(fb::formatId(92000 + n), id(n), fb::formatId(93000 + n))
                 .arg(n)
                 .arg(kei));
    }
    // The number is one-based and 0 means the estimate is not listed. select() turns it into a
    // zero-based row, so the list must have been refreshed after the inserts.
    int recNoOf(int n)
    {
        ds::ClientDataSet &d = *dm.CDS_Q_MITSUMORI;
        const int idx = d.FieldByName(QStringLiteral("M_ID")).Index();
        for (int r = 0; r < d.RecordCount(); ++r)
            if (d.VisibleValue(r, idx).toString() == id(n))
                return r + 1;
        return 0;
    }
    // Clicks the rows of these estimates, Ctrl held after the first.
    void select(const std::vector<int> &ns)
    {
        for (size_t i = 0; i < ns.size(); ++i) {
            const int row = recNoOf(ns[i]) - 1;
            const QRect r = w->RxDBGrid1->visualRect(w->RxDBGrid1->model()->index(row, 3));
            // The plain first click starts a new selection, and the Ctrl clicks add to it.
            QTest::mouseClick(w->RxDBGrid1->viewport(), Qt::LeftButton, i ? Qt::ControlModifier : Qt::NoModifier,
                              r.center());
        }
    }
    // The caption is compared as written, with its "&" mnemonic. The result is null when no tool
    // button carries it, which callers assert.
    QToolButton *button(const QString &caption)
    {
        for (QAction *a : w->ToolBar->actions())
            if (auto *b = qobject_cast<QToolButton *>(w->ToolBar->widgetForAction(a)); b && b->text() == caption)
                return b;
        return nullptr;
    }
    // Clicks the entry of the pop-up menu that `open` opens; the click runs
    // the command (and the modal windows it shows) before this returns.
    void clickMenuEntry(const std::function<void()> &open, const QString &caption)
    {
        bool clicked = false;
        // Queued before open(), because open() may not return until the menu is closed; the timer
        // then fires from the event loop that runs meanwhile. It captures locals by reference,
        // which the wait at the end keeps alive until the entry is clicked.
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            for (QAction *a : menu->actions())
                if (a->text() == caption) {
                    // Set before the click, since the click returns only after the command and its
                    // modal windows are finished.
                    clicked = true;
                    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                    return;
                }
            // Without a matching entry the menu is closed so that open() can return; `clicked`
            // stays false and the check below reports it.
            menu->close();
        });
        open();
        QTRY_VERIFY(clicked);
    }
    void fromToolbar(const QString &caption)
    {
        QToolButton *b = button(QStringLiteral("請求書(&S)"));
        ASSERT_NE(b, nullptr);
        clickMenuEntry([b] { QTest::mouseClick(b, Qt::LeftButton); }, caption);
    }
    void fromPopup(const QString &caption)
    {
        // The menu is opened on the current cell, so a test calls select() before this.
        const QRect r = w->RxDBGrid1->visualRect(w->RxDBGrid1->currentIndex());
        clickMenuEntry(
            [&] {
                QContextMenuEvent e(QContextMenuEvent::Mouse, r.center(),
                                    w->RxDBGrid1->viewport()->mapToGlobal(r.center()));
                QApplication::sendEvent(w->RxDBGrid1->viewport(), &e);
            },
            caption);
    }
    // The combined-invoice dialog, when it shows, gets `act`.
    void onDialog(const std::function<void(TF_seikyu_gokei_insert &)> &act)
    {
        // Owned by the list window, so a poll whose dialog never appears goes with the window in
        // TearDown.
        auto *poll = new QTimer(w.get());
        poll->setInterval(20);
        QObject::connect(poll, &QTimer::timeout, [poll, act] {
            auto *d = qobject_cast<TF_seikyu_gokei_insert *>(QApplication::activeModalWidget());
            if (!d || !d->isVisible())
                return;
            poll->deleteLater();
            // Stopped before `act`, because an event loop run inside `act` would otherwise tick
            // again and run it a second time on the same dialog.
            poll->stop();
            act(*d);
        });
        poll->start();
    }
    // The invoice editor, once its opening is over, gets `act`.
    void onInvoice(const std::function<void(TF_seikyu_sub &)> &act)
    {
        // The hook is static and stays in place until it is replaced or TearDown clears it, so it
        // also fires for any later editor of the same test.
        TF_seikyu_sub::OnCreated = [act](TF_seikyu_sub &e) {
            auto *poll = new QTimer(&e);
            poll->setInterval(20);
            // Creation comes before the estimate has been read in, so the timer waits for
            // StartUpDone(). Both the timer and the connection belong to the editor and end with
            // it.
            QObject::connect(poll, &QTimer::timeout, &e, [&e, poll, act] {
                if (!e.StartUpDone())
                    return;
                poll->stop();
                act(e);
            });
            poll->start();
        };
    }
    static int topLines(TF_seikyu_sub &e)
    {
        int n = 0;
        TSeikyuTree &t = e.Document().VST();
        // First and Next visit nodes of all levels; only those of level 0 add one.
        for (PVirtualNode p = t.First(); p != tree::NoNode; p = t.Next(p))
            n += t.Level(p) == 0;
        return n;
    }

    QTemporaryDir gridDir;
    TMainSettings kept;
    // Reset by hand in TearDown, as the member's own destruction would come only after the base
    // fixture has been torn down.
    std::unique_ptr<TListWindow> w;
};

// Where the commands stand, enabled now that their windows are registered.
TEST_F(EstimateInvoiceTest, TheCommandsStandWhereTheUserLooks)
{
    // The pop-up menu is opened over row 0, so the list needs at least one estimate.
    estimate(1, 1000);
    w->A_DATASET_REFRESHExecute();
    menuwalk::MenuWalker walk(*w);
    ASSERT_TRUE(walk.WalkToolBar());
    ASSERT_TRUE(walk.WalkDropDown(QStringLiteral("請求書(&S)")));
    ASSERT_TRUE(walk.WalkPopup(w->RxDBGrid1, w->RxDBGrid1->visualRect(w->RxDBGrid1->model()->index(0, 3)).center(),
                               QStringLiteral("PM_EDIT")));
    std::vector<menuwalk::Expect> table{
        {QStringLiteral("請求書(&S)"), QStringLiteral("toolbar"), true},
        {QStringLiteral("工事(&K)"), QStringLiteral("toolbar"), true},
        // The budget view is not there yet.
        {QStringLiteral("実行予算(&Y)"), QStringLiteral("toolbar"), false},
        {QStringLiteral("請求書を作成"), QStringLiteral("toolbar:請求書(&S)"), true},
        {QStringLiteral("合計請求書を作成"), QStringLiteral("toolbar:請求書(&S)"), true},
        {QStringLiteral("請求書を作成"), QStringLiteral("popup:PM_EDIT"), true},
        {QStringLiteral("合計請求書を作成"), QStringLiteral("popup:PM_EDIT"), true},
        {QStringLiteral("工事"), QStringLiteral("popup:PM_EDIT"), true},
    };
    // Check returns the expectations that were not met, and these become the failure text.
    const QStringList missing = walk.Check(table);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u'\n').toStdString();
}

// 請求書を作成: the estimate is read into the new invoice, which is saved
// with its line.
TEST_F(EstimateInvoiceTest, AnInvoiceFromTheCurrentEstimate)
{
    // Two estimates, so that taking the first row instead of the current one would show up as 工事1.
    estimate(1, 1000);
    estimate(2, 2000);
    w->A_DATASET_REFRESHExecute();
    select({2});
    QString sId;
    onInvoice([&](TF_seikyu_sub &e) {
        // The id is known only while the editor is open. If the hook never ran it stays empty,
        // which the assertion after the click catches before the queries use it.
        sId = e.Document().OPEN_S_ID;
        e.Action(QStringLiteral("A_SAVE"))->trigger();
        e.close();
    });
    fromToolbar(QStringLiteral("請求書を作成"));
    ASSERT_FALSE(sId.isEmpty());
    EXPECT_EQ(text(QStringLiteral("SELECT KOJI_NAME FROM T_SEIKYU WHERE S_ID = '%1'").arg(sId)),
              QStringLiteral("工事2"));
    EXPECT_EQ(text(QStringLiteral("SELECT KOMOKU_NAME FROM T_SEIKYU_SUB WHERE S_ID = '%1'").arg(sId)),
              QStringLiteral("明細2"));
}

// 請求書を作成 on an estimate priced with tax and a discount after tax: the
// invoice the editor shows and saves (no "再集計") bills the estimate's
// figures, and a previous billing typed into it works from them.
TEST_F(EstimateInvoiceTest, AnInvoiceOfATaxIncludedEstimateKeepsItsDiscount)
{
    estimate(1, 11000);
    // Worked through: 11000 - 100 = 10900 with tax; the tax in it is 10900 × 10 / 110 = 990.9,
    // rounded to 991; 10900 - 991 = 9909 without tax.
    exec(QStringLiteral("UPDATE T_MITSUMORI SET TANKA_KUBUN = '税込', TAX_HASU = '四捨五入', M_AF_NEBIKI = -100, "
                        "M_KOJI_KEI = 10900, M_KEI_KOMI = 10900, M_TAX = 991, M_KEI = 9909 WHERE M_ID = '%1'")
             .arg(id(1)));
    w->A_DATASET_REFRESHExecute();
    select({1});
    QString sId;
    QStringList opened, typed;
    auto figures = [](const char *const names[], int n) {
        QStringList out;
        for (int i = 0; i < n; ++i)
            out << DM_db_m->CDS_SEIKYU->FieldByName(QString::fromLatin1(names[i])).AsMoney().toShortString();
        return out;
    };
    static const char *const kShown[] = {"S_SUM_UCHIWAKE", "S_AF_NEBIKI", "S_KOJI_KEI", "S_KEI_KOMI", "S_TAX", "S_KEI"};
    onInvoice([&](TF_seikyu_sub &e) {
        sId = e.Document().OPEN_S_ID;
        // Read before anything is triggered, so these are the figures the editor opened with.
        opened = figures(kShown, 6);
        e.Action(QStringLiteral("A_SAVE"))->trigger();
        ds::ClientDataSet &h = *DM_db_m->CDS_SEIKYU;
        // Typed after the save, so the record is changed again and closing asks a question; No
        // keeps the typed 1000 out of the saved row.
        h.Edit();
        h.FieldByName(QStringLiteral("S_KISEIKYU")).SetText(QStringLiteral("1000"));
        typed = figures(kShown, 6);
        answers = {MessageBox::Result::No};
        e.close();
    });
    fromToolbar(QStringLiteral("請求書を作成"));
    ASSERT_FALSE(sId.isEmpty());
    EXPECT_EQ(opened, (QStringList{"11000", "-100", "10900", "10900", "991", "9909"}));
    EXPECT_EQ(text(QStringLiteral("SELECT S_KOJI_KEI FROM T_SEIKYU WHERE S_ID = '%1'").arg(sId)).toDouble(), 10900);
    // The previous billing comes off the total with tax, 10900 - 1000 = 9900, while the tax stays
    // 991, leaving 9900 - 991 = 8909.
    EXPECT_EQ(typed, (QStringList{"11000", "-100", "10900", "9900", "991", "8909"}));
}

// 合計請求書を作成 on three estimates: the dialog lists them, 作成 makes an
// invoice of three top lines; given up in the dialog or in the editor, no
// invoice row stays.
TEST_F(EstimateInvoiceTest, ACombinedInvoiceOfThreeEstimates)
{
    for (int n = 1; n <= 3; ++n)
        estimate(n, 1000 * n);
    w->A_DATASET_REFRESHExecute();
    select({1, 2, 3});
    int listed = 0;
    onDialog([&](TF_seikyu_gokei_insert &d) {
        listed = d.L_SU->text().toInt();
        QTest::mouseClick(d.BitBtn2, Qt::LeftButton);
    });
    // -1 is no possible count, so it shows when the editor hook did not run.
    int tops = -1;
    QString sId;
    onInvoice([&](TF_seikyu_sub &e) {
        sId = e.Document().OPEN_S_ID;
        tops = topLines(e);
        e.Action(QStringLiteral("A_SAVE"))->trigger();
        e.close();
    });
    fromPopup(QStringLiteral("合計請求書を作成"));
    EXPECT_EQ(listed, 3);
    EXPECT_EQ(tops, 3);
    EXPECT_EQ(F_seikyu_gokei_insert, nullptr);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM T_SEIKYU_SUB WHERE S_ID = '%1' AND NODE_LEVEL = 0").arg(sId)),
              3);
    // Three rows for each estimate: its top line and two rows below it.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM T_SEIKYU_SUB WHERE S_ID = '%1'").arg(sId)), 9);
    // The sum of the estimates without tax: 1000 + 2000 + 3000.
    EXPECT_EQ(text(QStringLiteral("SELECT S_SUM_UCHIWAKE FROM T_SEIKYU WHERE S_ID = '%1'").arg(sId)).toDouble(), 6000);

    // Esc in the dialog: nothing reserved.
    const int invoices = count(QStringLiteral("SELECT COUNT(*) FROM T_SEIKYU"));
    onDialog([](TF_seikyu_gokei_insert &d) { QTest::keyClick(&d, Qt::Key_Escape); });
    // Replaces the hook of the first run, which would otherwise save and close an editor opened by
    // mistake without a failure.
    TF_seikyu_sub::OnCreated = [](TF_seikyu_sub &) { ADD_FAILURE() << "no editor after Esc"; };
    fromPopup(QStringLiteral("合計請求書を作成"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM T_SEIKYU")), invoices);

    // The editor closed without saving: the reserved row goes.
    onDialog([](TF_seikyu_gokei_insert &d) { QTest::mouseClick(d.BitBtn2, Qt::LeftButton); });
    // Set back so that the 3 of the first run cannot pass for this one.
    tops = -1;
    onInvoice([&](TF_seikyu_sub &e) {
        tops = topLines(e);
        // Closing this unsaved invoice takes two answers, used in this order.
        answers = {MessageBox::Result::No, MessageBox::Result::Yes};
        e.close();
    });
    fromToolbar(QStringLiteral("合計請求書を作成"));
    EXPECT_EQ(tops, 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM T_SEIKYU")), invoices);
}

// Estimates of different tax rates: the message, the dialog stays open.
TEST_F(EstimateInvoiceTest, MixedTaxRatesKeepTheDialogOpen)
{
    estimate(1, 1000);
    estimate(2, 1000);
    exec(QStringLiteral("UPDATE T_MITSUMORI SET TAX_RITSU = 8 WHERE M_ID = '%1'").arg(id(2)));
    w->A_DATASET_REFRESHExecute();
    select({1, 2});
    const int invoices = count(QStringLiteral("SELECT COUNT(*) FROM T_SEIKYU"));
    bool stillOpen = false;
    onDialog([&](TF_seikyu_gokei_insert &d) {
        QTest::mouseClick(d.BitBtn2, Qt::LeftButton);
        // Read between the two clicks: 作成 has been refused by now, and the next button closes the
        // dialog so that the command can return.
        stillOpen = d.isVisible() && !d.OK_FLG;
        QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
    });
    // The messages pile up in `shown`, and the check below compares the whole list.
    shown.clear();
    fromPopup(QStringLiteral("合計請求書を作成"));
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(shown, QStringList{QStringLiteral("消費税率が異なる見積書は集計できません。")});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM T_SEIKYU")), invoices);
}

// 工事 on an estimate without a project: Yes opens a new project, closed
// unsaved the estimate stays without one; with a project its editor opens
// and the list is read again.
TEST_F(EstimateInvoiceTest, TheProjectOfAnEstimate)
{
    estimate(1, 1000);
    w->A_DATASET_REFRESHExecute();
    select({1});
    QStringList kubun;
    TF_koji_sub::OnCreated = [&](TF_koji_sub &k) {
        // OnCreated runs while the editor is still being set up; the zero timer puts the work off
        // until the event loop runs.
        QTimer::singleShot(0, &k, [&] {
            kubun << F_koji_sub->KubunCaption();
            answers = {MessageBox::Result::No};
            F_koji_sub->close();
        });
    };
    // Yes accepts the new project; the hook then queues No for the editor's own question on
    // closing.
    answers = {MessageBox::Result::Yes};
    fromPopup(QStringLiteral("工事"));
    EXPECT_EQ(kubun, QStringList{QStringLiteral("新規")});
    EXPECT_TRUE(text(QStringLiteral("SELECT KOJI_ID FROM T_MITSUMORI WHERE M_ID = '%1'").arg(id(1))).isEmpty());

    exec("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD, KOJI_NAME) VALUES ('0000000077', 'K-77', '現場')");
    exec(QStringLiteral("UPDATE T_MITSUMORI SET KOJI_ID = '0000000077' WHERE M_ID = '%1'").arg(id(1)));
    w->A_DATASET_REFRESHExecute();
    ASSERT_EQ(dm.CDS_Q_MITSUMORI->FieldByName(QStringLiteral("KOJI_CD")).AsString(), QStringLiteral("K-77"));
    // The code changed meanwhile shows once the list is read again.
    kubun.clear();
    TF_koji_sub::OnCreated = [&](TF_koji_sub &k) {
        QTimer::singleShot(0, &k, [&] {
            kubun << F_koji_sub->KubunCaption();
            // Written straight to the table behind the open editor, which is closed with No. K-78
            // can therefore reach the list only by reading it again.
            exec("UPDATE T_KOJI SET KOJI_CD = 'K-78' WHERE KOJI_ID = '0000000077'");
            answers = {MessageBox::Result::No};
            F_koji_sub->close();
        });
    };
    QToolButton *project = button(QStringLiteral("工事(&K)"));
    ASSERT_NE(project, nullptr);
    QTest::mouseClick(project, Qt::LeftButton);
    EXPECT_EQ(kubun, QStringList{QStringLiteral("修正")});
    EXPECT_EQ(dm.CDS_Q_MITSUMORI->FieldByName(QStringLiteral("KOJI_CD")).AsString(), QStringLiteral("K-78"));
}

}  // namespace
