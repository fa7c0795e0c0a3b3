// The invoice editor's dialogs and the commands that open them, driven by
// keys and clicks: the expense dialog's refusals and kept values, the
// numbering of a page, the welfare cost by rounding mode, the find through
// a collapsed branch, the item titles, the shown columns and the
// properties, each reached where a user finds it.

#include "editors/invoice/f_seikyu_sub.h"
#include "editors/invoice/seikyu_dialog_commands.h"
#include "editors/window/find_commands.h"
#include "editors/window/line_commands.h"
#include "app/grid/multi_title_grid.h"
#include "app/settings/main_settings.h"
#include "data/modules/dm_db_lookup.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/os/registry.h"
#include "platform/ui/edit_widgets.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QInputMethodEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QTreeView>

#include "tests/editors/estimate/editor_fixture.h"
#include "tests/support/menu_walker.h"

using seikyu::TSeikyuDialogCommands;

namespace {

// Types into a field: ASCII as keys, anything else as the input method
// commits it.
void type(QWidget *field, const QString &text)
{
    // The events below are sent straight to the widget, but the focus is still set first, because
    // fields here commit or refuse their text when Return is pressed or the focus leaves them.
    field->setFocus();
    // With the old text selected, the first typed character replaces it. An empty `text` sends no
    // character at all, so the field then keeps what it held; a caller who wants it empty must
    // clear it.
    if (auto *e = qobject_cast<QLineEdit *>(field))
        e->selectAll();
    // One event per character lets the field's length limit and input checks see the text grow as
    // it would under a user's hands.
    for (const QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(field, c.toLatin1());
        } else {
            // A key click carries a Latin-1 character, so kana and kanji go in as a commit string.
            // sendEvent delivers it before returning, which keeps mixed text in order.
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(field, &commit);
        }
    }
}

// A click on a button; a check box or radio is hit on its indicator (the
// widget may be wider than its text).
void click(QAbstractButton *b)
{
    // A failed ASSERT in a void helper returns from the helper alone. The test is marked as failed
    // but the caller runs on, here without the click.
    ASSERT_NE(b, nullptr);
    if (qobject_cast<QRadioButton *>(b) || qobject_cast<QCheckBox *>(b))
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(6, b->height() / 2));
    else
        QTest::mouseClick(b, Qt::LeftButton);
}

// Uses show() rather than exec(), so the call returns once the window is exposed and the handler
// can go on to drive the dialog itself. No nested modal loop is started that something else would
// have to end.
void showUp(QDialog &dlg)
{
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
}

// Each test starts with one invoice, 0000070001, adds its lines, and opens it in a real editor
// window. Dialogs that would block are caught by a static ShowDialog hook: the test installs a
// handler, triggers the command, and the handler shows, fills and closes the dialog before the
// trigger returns.
class SeikyuDialogsTest : public EditorWindowFixture {
protected:
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        settings::Current().DELETE_KAKUNIN = QStringLiteral("False");
        // This is the header row that `line` and `open` refer to by its S_ID. Both rounding modes
        // start as 切捨て; a test that needs another mode updates the row before opening the window.
        exec("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME, TAX_HASU, KEI_HASU, TAX_PRINT) VALUES "
             "('0000070001', 'S-7', '三行', '切捨て', '切捨て', '消費税出力')");
    }
    void TearDown() override
    {
        // The hooks are static and the handlers capture locals of the test by reference. Left in
        // place, they would outlive those locals and be called by a later test.
        TSeikyuDialogCommands::ShowDialog = nullptr;
        window::TFindCommands::ShowDialog = nullptr;
        EditorWindowFixture::TearDown();
    }
    // A line: id, link, name, quantity, amount, parent link, level, children.
    void line(const char *id, const char *link, const char *name, const char *su, const char *kei,
              const char *parent = "0000000000", int level = 0, int children = 0, const char *kubun = nullptr,
              const char *no = nullptr, const char *tani = nullptr)
    {
        // A null pointer becomes SQL NULL and other text is put in quotes as it stands, with no
        // escaping, so a text passed here must not contain a single quote.
        auto text = [](const char *v) { return v ? QStringLiteral("'%1'").arg(QString::fromUtf8(v)) : QStringLiteral("NULL"); };
        // The order of the arg calls matters, since each fills the lowest placeholders still open:
        // the first call takes %1 to %6, then `level` takes %7, `children` %8, and the last call
        // %9 to %11. `su` and `kei` go in unquoted, as numbers.
        dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_SEIKYU_SUB (S_SUB_ID, S_LINK_ID, KOMOKU_NAME, S_SU, S_TANKA, "
                                          "S_KEI, P_S_LINK_ID, NODE_LEVEL, CHILD_COUNT, KUBUN_FLG, KOMOKU_NO, TANI, S_ID) "
                                          "VALUES ('%1', '%2', %3, %4, NULL, %5, '%6', %7, %8, %9, %10, %11, '0000070001')")
                               .arg(QString::fromLatin1(id), QString::fromLatin1(link), text(name),
                                    su ? QString::fromLatin1(su) : QStringLiteral("NULL"),
                                    kei ? QString::fromLatin1(kei) : QStringLiteral("NULL"),
                                    QString::fromLatin1(parent))
                               .arg(level)
                               .arg(children)
                               .arg(text(kubun), text(no), text(tani)));
    }
    void threeLines()
    {
        // The amounts differ so that a percentage shows which line it was taken from: 10 % gives
        // 10, 40 or 90.
        line("0000070101", "0000071101", "A", "1", "100");
        line("0000070102", "0000071102", "B", "2", "400");
        line("0000070103", "0000071103", "C", "3", "900");
    }
    void open(TF_seikyu_sub &w, const char *locate = "0000070101")
    {
        // The lines must already be in the database when Apply runs, so tests insert them and set
        // locks or rounding modes before calling this. `locate` names the line to be focused, by
        // default the first one of the usual sets.
        TF_seikyu_sub::OpenRequest r;
        r.OPEN_S_ID = QStringLiteral("0000070001");
        r.LOCATE_S_SUB_ID = QString::fromLatin1(locate);
        w.Apply(r);
        w.show();
        // Shortcuts and focus changes need an active window, so the wait below must succeed before
        // a test sends keys.
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        ASSERT_FALSE(w.IsCoverShown());
    }
    static TSeikyuDialogCommands &commands(TF_seikyu_sub &w)
    {
        // The command object is looked up by type among the window's children and dereferenced
        // unchecked, so the window has to own one.
        return *w.findChild<TSeikyuDialogCommands *>();
    }
    static void focusLine(TF_seikyu_sub &w, const QString &name)
    {
        TSeikyuTree &t = w.Document().VST();
        // Next also descends into children, so a line inside a branch is found too. The first
        // match wins, which means that names have to be unique within a test for the right line to
        // be focused.
        for (tree::NodeId n = t.First(); n != tree::NoNode; n = t.Next(n))
            if (t.Data(n).R_KOMOKU_NAME == name) {
                // The document's focus is set first, then showFocus brings the view in line with
                // it, and last the tree gets the keyboard focus so that shortcuts and the pop-up
                // apply to this line.
                w.Document().FocusLine(n);
                w.showFocus();
                w.VST->setFocus();
                return;
            }
        FAIL() << name.toStdString();
    }
    // name:number of every line of the top page in order.
    static QString numbers(TF_seikyu_sub &w)
    {
        TSeikyuTree &t = w.Document().VST();
        QStringList out;
        // NextSibling stays on the top level, unlike the Next used in `focusLine`, so children are
        // left out.
        for (tree::NodeId n = t.First(); n != tree::NoNode; n = t.NextSibling(n)) {
            const auto &d = t.Data(n);
            // A subtotal is inserted without a name, so its KUBUN_FLG stands in for it: "小計:S". A
            // line without a number ends in a bare colon, as in "A:".
            out << (d.R_KUBUN_FLG.isEmpty() ? d.R_KOMOKU_NAME : d.R_KUBUN_FLG) + u':' + d.R_KOMOKU_NO;
        }
        return out.join(u' ');
    }
    // Runs the entry found at `where` under `caption` in the menu bar, the
    // tool bar's drop-downs or the tree's pop-up; false when it is not
    // there or not offered.
    static bool choose(TF_seikyu_sub &w, const QString &where, const QString &caption)
    {
        QApplication::setActiveWindow(&w);
        if (!QTest::qWaitForWindowActive(&w))
            return false;
        menuwalk::MenuWalker walker(w);
        // `where` begins with the kind of place. For the tool bar, the eight characters of
        // "toolbar:" are cut off and the rest is the caption of the button whose drop-down is
        // walked.
        if (where.startsWith(u"toolbar:")) {
            if (!walker.WalkToolBar() || !walker.WalkDropDown(where.mid(8)))
                return false;
        } else if (where.startsWith(u"popup:PM_VST")) {
            // The pop-up is asked for at the centre of the current row, so a preceding `focusLine`
            // decides which line it acts on. With no valid row a point near the tree's corner is
            // used.
            const QRect at = w.VST->visualRect(w.VST->currentIndex());
            if (!walker.WalkPopup(w.VST, at.isValid() ? at.center() : QPoint(10, 5), QStringLiteral("PM_VST")))
                return false;
        } else if (!walker.WalkMenuBar()) {
            return false;
        }
        QApplication::setActiveWindow(&w);
        // The place has to match exactly, because the same caption can occur in several menus. The
        // action is triggered synchronously, so a dialog handler has finished by the time true is
        // returned.
        for (const menuwalk::Found &f : walker.Find(caption))
            if (f.where == where && f.enabled && f.action) {
                f.action->trigger();
                return true;
            }
        return false;
    }
    QString kept(const char *key, const char *name)
    {
        os::Registry reg;
        return reg.OpenKey(QString::fromLatin1(key), false) ? reg.ReadStr(QString::fromLatin1(name), QStringLiteral("<none>"))
                                                            : QStringLiteral("<none>");
    }
};

// ---------------------------------------------------------------- expense line

TEST_F(SeikyuDialogsTest, ExpenseDialogRefusesInOrderAndKeepsANewLinesValues)
{
    struct Case {
        const char *name, *su, *ritsu;
        QString message;  // empty: accepted
        const char *focus;
    };
    // The rows show the order of the checks: name, quantity, rate. In the first row all three
    // fields are bad, yet the name alone is reported; in the second the bad quantity hides the
    // empty rate. An empty quantity passes, and "0.00" is refused like "0", so zero is judged by
    // value and not by spelling.
    const Case cases[] = {
        {"", "x", "", TF_seikyu_keihi::KomokuNameText, "E_KOMOKU_NAME"},
        {"諸経費", "1.2.3", "", TF_seikyu_keihi::SuText, "E_SU"},
        {"諸経費", "", "", TF_seikyu_keihi::RitsuText, "E_RITSU"},
        {"諸経費", "1", "ABC", TF_seikyu_keihi::RitsuText, "E_RITSU"},
        {"諸経費", "1", "0", QStringLiteral("0%は設定できません。"), "E_RITSU"},
        {"諸経費", "", "0.00", QStringLiteral("0%は設定できません。"), "E_RITSU"},
        {"諸経費", "", "7.5", QString(), nullptr},
    };
    // A new dialog is made for each case because typing an empty text leaves a field unchanged, so
    // the fields have to start out empty. That works as long as the accepted case, which stores
    // its values, comes last.
    for (const Case &c : cases) {
        // `shown` collects the messages, so emptying it here lets the comparison below prove
        // exactly one message for this case.
        shown.clear();
        TF_seikyu_keihi dlg;
        EXPECT_EQ(dlg.objectName(), QStringLiteral("F_seikyu_keihi"));
        EXPECT_EQ(dlg.E_KEIHI_RIEKI_RITSU, nullptr) << "one price side: no cost rate";
        EXPECT_EQ(dlg.E_SYUKEI_NAME, nullptr);
        showUp(dlg);
        type(dlg.E_KOMOKU_NAME, QString::fromUtf8(c.name));
        type(dlg.E_SU, QString::fromUtf8(c.su));
        type(dlg.E_RITSU, QString::fromUtf8(c.ritsu));
        click(dlg.Button1);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(shown.isEmpty()) << c.ritsu;
            EXPECT_TRUE(dlg.OK_FLG);
            EXPECT_FALSE(dlg.isVisible());
            const doc::KeihiValues v = dlg.Values();
            EXPECT_TRUE(v.su.isNull()) << "an empty quantity stays empty";
            EXPECT_DOUBLE_EQ(v.ritsu, 7.5);
        } else {
            // A refusal must report the first fault, put the focus on the field to be corrected
            // and leave the dialog open, with OK_FLG still false.
            EXPECT_EQ(shown, QStringList{c.message}) << c.name << c.su << c.ritsu;
            EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
                      QString::fromLatin1(c.focus));
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_FALSE(dlg.OK_FLG);
        }
    }
    // The accepted new line's values are offered to the next new one.
    EXPECT_EQ(kept("\\F_seikyu_keihi", "KOMOKU_NAME"), QStringLiteral("諸経費"));
    EXPECT_EQ(kept("\\F_seikyu_keihi", "KEIHI_RITSU"), QStringLiteral("7.5"));
    // The dialog has no cost rate field, so nothing may be stored under that name either.
    EXPECT_EQ(kept("\\F_seikyu_keihi", "KEIHI_RIEKI_RITSU"), QStringLiteral("<none>"));
    TF_seikyu_keihi next;
    showUp(next);
    EXPECT_EQ(next.E_KOMOKU_NAME->text(), QStringLiteral("諸経費"));
    EXPECT_EQ(next.E_RITSU->text(), QStringLiteral("7.5"));
    // No more than ten typed characters.
    type(next.E_KOMOKU_NAME, QStringLiteral("あいうえおかきくけこさし"));
    // Twelve characters were sent, and the last two, さ and し, must have been dropped.
    EXPECT_EQ(next.E_KOMOKU_NAME->text(), QStringLiteral("あいうえおかきくけこ"));
    next.reject();

    // A change of an existing line leaves the kept values alone.
    TF_seikyu_keihi change;
    // INS_FLG tells the dialog whether it serves a new line or a change. It is cleared before the
    // values are set and the dialog is shown.
    change.INS_FLG = false;
    doc::KeihiValues line;
    line.komokuName = QStringLiteral("既存");
    line.ritsu = 3;
    change.SetValues(line);
    showUp(change);
    EXPECT_EQ(change.E_KOMOKU_NAME->text(), QStringLiteral("既存"));
    click(change.Button1);
    EXPECT_TRUE(change.OK_FLG);
    // The accepted name was 既存, so finding 諸経費 here proves that the change did not overwrite the
    // stored value.
    EXPECT_EQ(kept("\\F_seikyu_keihi", "KOMOKU_NAME"), QStringLiteral("諸経費"));
}

TEST_F(SeikyuDialogsTest, ExpenseLineFromTheKeiDropDownTheTreePopupAndTheEditMenu)
{
    threeLines();
    TF_seikyu_sub w(dm, lookup);
    open(w);
    int asked = 0;
    // One handler serves all three places. The counter becomes part of the name, so 経費1 to 経費3
    // later show which call made which line.
    TSeikyuDialogCommands::ShowDialog = [&](QDialog &d) {
        auto *k = qobject_cast<TF_seikyu_keihi *>(&d);
        ASSERT_NE(k, nullptr);
        ++asked;
        showUp(d);
        type(k->E_KOMOKU_NAME, QStringLiteral("経費%1").arg(asked));
        type(k->E_RITSU, QStringLiteral("10"));
        // This choice makes the rate apply to the line directly before the expense line, which is
        // what lets the amounts below identify the position.
        click(k->RB_TYOKUZEN);
        click(k->Button1);
    };
    // An estimate window open beside it has its own expense dialog: the
    // invoice asks only its own, once a line.
    int estimateAsked = 0;
    window::TLineCommands::AskKeihi = [&](QWidget *, const doc::KeihiValues &v, bool) {
        ++estimateAsked;
        return std::optional<doc::KeihiValues>(v);
    };
    // TearDown does not reset this hook, and its handler refers to a local counter. The guard
    // clears it even when an ASSERT leaves the test early.
    const auto forget = qScopeGuard([] { window::TLineCommands::AskKeihi = nullptr; });
    struct Place {
        const char *where, *after;
    };
    for (const Place &p : {Place{"toolbar:計 ［F5］", "A"}, Place{"popup:PM_VST/計の追加", "B"},
                           Place{"menu:編集/計の追加", "C"}}) {
        // The line that is focused when the command runs decides where the new line goes, so the
        // focus is moved before every call.
        focusLine(w, QString::fromLatin1(p.after));
        ASSERT_TRUE(choose(w, QString::fromUtf8(p.where), QStringLiteral("諸経費"))) << p.where;
    }
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(estimateAsked, 0);
    // Each expense line right after its line: 10 % of the line before it.
    TSeikyuTree &t = w.Document().VST();
    QStringList got;
    for (tree::NodeId n = t.First(); n != tree::NoNode; n = t.Next(n))
        got << t.Data(n).R_KOMOKU_NAME + u'=' + QString::number(t.Data(n).R_S_KEI.toDouble());
    // The line names prove the position and the amounts prove the base: 10 % of 100, 400 and 900
    // is 10, 40 and 90.
    EXPECT_EQ(got.join(u' '), "A=100 経費1=10 B=400 経費2=40 C=900 経費3=90");

    // "諸経費行の修正" shows the line's own values and rewrites it.
    focusLine(w, QStringLiteral("経費2"));
    // The handler is replaced before the trigger, since the command calls whichever one is
    // installed at that moment. This one expects change mode and the values entered earlier.
    TSeikyuDialogCommands::ShowDialog = [&](QDialog &d) {
        auto &k = static_cast<TF_seikyu_keihi &>(d);
        showUp(d);
        EXPECT_FALSE(k.INS_FLG);
        EXPECT_EQ(k.E_RITSU->text(), QStringLiteral("10"));
        EXPECT_TRUE(k.RB_TYOKUZEN->isChecked());
        type(k.E_RITSU, QStringLiteral("50"));
        click(k.Button1);
    };
    w.Action(QStringLiteral("A_SYOKEIHI_LOAD"))->trigger();
    // The line before 経費2 is B with 400, so 50 % gives 200. The focus must still be on the
    // rewritten line for this read to find it.
    EXPECT_EQ(t.Data(t.FocusedNode).R_S_KEI.toDouble(), 200);
}

TEST_F(SeikyuDialogsTest, ALockedInvoiceRefusesTheDialogsThatChangeIt)
{
    threeLines();
    // The lock setting and the invoice's own LOCK_FLG are both written before the window opens, so
    // the document is loaded as locked.
    exec("UPDATE T_LOCK SET USE_FLG = 1, UNLOCK_PASSWORD = NULL");
    exec("UPDATE T_SEIKYU SET LOCK_FLG = 'ロック'");
    TF_seikyu_sub w(dm, lookup);
    open(w);
    int asked = 0;
    TSeikyuDialogCommands::ShowDialog = [&](QDialog &) { ++asked; };
    // The commands are triggered directly as actions. Each must answer with one message and not
    // reach the dialog, which the unchanged counter and the still empty numbers confirm.
    for (const char *name : {"A_SYOKEIHI", "A_KOMOKU_NO", "A_S_STR_TITLE_EDIT"}) {
        shown.clear();
        w.Action(QString::fromLatin1(name))->trigger();
        EXPECT_EQ(shown, QStringList{QStringLiteral("この請求書はロックされています。")}) << name;
    }
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(numbers(w), "A: B: C:");
}

// ---------------------------------------------------------------- numbering

TEST_F(SeikyuDialogsTest, NumberingSkipsLinesWithoutQuantityAndLeavesSubtotalsAlone)
{
    // The lines are chosen to tell the row filters apart: B has an amount but no quantity, and the
    // subtotal has neither name nor quantity but already carries the number S.
    line("0000070101", "0000071101", "A", "1", "100");
    line("0000070102", "0000071102", "B", nullptr, "400");
    line("0000070103", "0000071103", nullptr, nullptr, "500", "0000000000", 0, 0, "小計", "S");
    line("0000070104", "0000071104", "C", "3", "900");
    TF_seikyu_sub w(dm, lookup);
    open(w);
    EXPECT_EQ(commands(w).F_seikyu_komoku_no->RB_M_SU->text(), QStringLiteral("請求数量のある行"));
    EXPECT_EQ(commands(w).F_seikyu_komoku_no->RB_M_KEI->text(), QStringLiteral("請求金額のある行"));
    struct Case {
        const char *style, *rows, *numbers;
    };
    // By quantity, B is passed over without using up a number, so C gets 2. By amount, B counts
    // and C gets the letter C. With no skipping all three are numbered, and RB_NONE wipes the
    // numbers. The subtotal keeps its S throughout. Every case runs on the result of the one
    // before, so old numbers must be replaced.
    const Case cases[] = {
        {"RB_SU", "RB_M_SU", "A:1 B: 小計:S C:2"},
        {"RB_A", "RB_M_KEI", "A:A B:B 小計:S C:C"},
        {"RB_SU_KAKKO", "RB_NO_SKIP", "A:(1) B:(2) 小計:S C:(3)"},
        {"RB_NONE", "RB_NO_SKIP", "A: B: 小計:S C:"},
    };
    for (const Case &c : cases) {
        // Capturing `c` by reference is fine because the handler runs inside `choose`, within the
        // same pass of the loop.
        TSeikyuDialogCommands::ShowDialog = [&](QDialog &d) {
            showUp(d);
            click(d.findChild<QRadioButton *>(QString::fromLatin1(c.style)));
            click(d.findChild<QRadioButton *>(QString::fromLatin1(c.rows)));
            click(d.findChild<QPushButton *>(QStringLiteral("Button1")));
        };
        focusLine(w, QStringLiteral("A"));
        ASSERT_TRUE(choose(w, QStringLiteral("toolbar:一括 ［F7］"), QStringLiteral("No"))) << c.style;
        EXPECT_EQ(numbers(w), c.numbers) << c.style;
    }
    // Each numbering is one step back (after the undo question).
    answers = {MessageBox::Result::Yes};
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // One undo takes back the whole RB_NONE run, not a single line, so the bracketed numbers of
    // the third case return together.
    QTest::keySequence(w.VST, QKeySequence(QStringLiteral("Ctrl+Z")));
    EXPECT_EQ(numbers(w), "A:(1) B:(2) 小計:S C:(3)");
    // Cancel changes nothing; the choice is kept for the next editor.
    TSeikyuDialogCommands::ShowDialog = [&](QDialog &d) {
        showUp(d);
        click(d.findChild<QPushButton *>(QStringLiteral("Button2")));
    };
    // The shortcut leads to the same dialog as the menu entry, and this time the handler presses
    // Button2, the cancel button.
    QTest::keySequence(w.VST, QKeySequence(QStringLiteral("Ctrl+N")));
    EXPECT_EQ(numbers(w), "A:(1) B:(2) 小計:S C:(3)");
    // The stored choice is read with the dialog gone, as a later editor would find it. It is that
    // of the last accepted case, RB_NONE with RB_NO_SKIP; neither the undo nor the cancel altered
    // it. The pointer is cleared after the delete and a new dialog is put in its place before the
    // window closes.
    delete commands(w).F_seikyu_komoku_no;
    commands(w).F_seikyu_komoku_no = nullptr;
    EXPECT_EQ(kept("\\F_seikyu_komoku_no", "RB"), QStringLiteral("RB_NONE"));
    EXPECT_EQ(kept("\\F_seikyu_komoku_no", "SKIP"), QStringLiteral("RB_NO_SKIP"));
    commands(w).F_seikyu_komoku_no = new TF_seikyu_komoku_no(&w);
}

TEST_F(SeikyuDialogsTest, UnreadableKeptChoicesKeepTheFormsDefaults)
{
    {
        // The inner block closes the registry object before the dialog is built and reads the key.
        os::Registry reg;
        ASSERT_TRUE(reg.OpenKey(TF_seikyu_komoku_no::RegistryKey(), true));
        // Two kinds of bad value are tried: a text that names no radio button, and a number where
        // the dialog otherwise keeps a text. Both must be passed over without an error, leaving
        // the defaults checked.
        reg.WriteString(QStringLiteral("RB"), QStringLiteral("RB_XX"));
        reg.WriteInteger(QStringLiteral("SKIP"), 3);
    }
    TF_seikyu_komoku_no dlg;
    EXPECT_EQ(dlg.objectName(), QStringLiteral("F_seikyu_komoku_no"));
    EXPECT_TRUE(dlg.RB_SU->isChecked());
    EXPECT_TRUE(dlg.RB_M_SU->isChecked());
}

// ---------------------------------------------------------------- welfare

TEST_F(SeikyuDialogsTest, WelfareCostByRoundingModeAndNoneWithoutTheFlag)
{
    threeLines();
    exec("UPDATE T_SEIKYU SET H_FUKURIHI_CALC_FLG = '1', ROUMUHI_HOU = '積算', KENPO_K_RITSU = 0, KENPO_RITSU = 0");
    // The inputs typed below give 333335 × 100 % × 10 % = 33333.5. The half separates 切捨て, 33333,
    // from the other two, which both reach 33334.
    const struct {
        const char *mode;
        int kenpo;
    } cases[] = {{"四捨五入", 33334}, {"切捨て", 33333}, {"切上げ", 33334}};
    for (const auto &c : cases) {
        // The mode is changed before the window is made, since the header is read on opening. Each
        // round thus starts again from the stored 積算, although the round before switched its own
        // window to 入力.
        exec(QStringLiteral("UPDATE T_SEIKYU SET KEI_HASU = '%1'").arg(QString::fromUtf8(c.mode)).toUtf8().constData());
        TF_seikyu_sub w(dm, lookup);
        open(w);
        ds::ClientDataSet &h = w.Document().Header();
        TSeikyuDialogCommands::ShowDialog = [&](QDialog &d) {
            auto &f = static_cast<TF_seikyu_h_fukurihi &>(d);
            showUp(d);
            EXPECT_EQ(f.ColumnEdit(1, QStringLiteral("ROUMUHI")), nullptr) << "one amount column";
            QLineEdit *roumuhi = f.ColumnEdit(0, QStringLiteral("ROUMUHI"));
            ASSERT_EQ(roumuhi->objectName(), QStringLiteral("DBE_S_ROUMUHI"));
            EXPECT_TRUE(roumuhi->isReadOnly()) << "積算: the labour cost is summed";
            // "入力": the amount takes typing at once.
            f.DBCB_ROUMUHI_HOU->setFocus();
            // End selects the last entry of the combo box, 入力. The header field must follow at
            // once, without the box being left, because the read-only state of the amount depends
            // on it.
            QTest::keyClick(f.DBCB_ROUMUHI_HOU, Qt::Key_End);
            EXPECT_EQ(h.FieldByName(QStringLiteral("ROUMUHI_HOU")).AsString(), QStringLiteral("入力"));
            EXPECT_FALSE(roumuhi->isReadOnly());
            EXPECT_TRUE(f.DBE_ROUMUHI_RITSU->isReadOnly());
            // Return commits a field to the header, so the cost and both rates are each entered
            // with one, and the welfare amount is calculated from all three.
            type(roumuhi, QStringLiteral("333335"));
            QTest::keyClick(roumuhi, Qt::Key_Return);
            type(f.Edit(QStringLiteral("KENPO_K_RITSU")), QStringLiteral("100"));
            QTest::keyClick(f.Edit(QStringLiteral("KENPO_K_RITSU")), Qt::Key_Return);
            type(f.Edit(QStringLiteral("KENPO_RITSU")), QStringLiteral("10"));
            QTest::keyClick(f.Edit(QStringLiteral("KENPO_RITSU")), Qt::Key_Return);
            EXPECT_EQ(h.FieldByName(QStringLiteral("S_H_FUKURIHI_KENPO")).AsInteger(), c.kenpo) << c.mode;
            // The other five welfare amounts add nothing here, so the sum has to equal this one.
            EXPECT_EQ(h.FieldByName(QStringLiteral("S_H_FUKURIHI")).AsInteger(), c.kenpo) << c.mode;
            // The flag off: the six amounts and their sum become NULL.
            click(f.CB_H_FUKURIHI_FLG);
            EXPECT_TRUE(h.FieldByName(QStringLiteral("H_FUKURIHI_CALC_FLG")).IsNull());
            for (const char *x : {"KENPO", "KAIGO", "KOSEI", "JIDO", "KOYO", "ROSAI"})
                EXPECT_TRUE(h.FieldByName(QStringLiteral("S_H_FUKURIHI_") + QLatin1String(x)).IsNull()) << x;
            EXPECT_TRUE(h.FieldByName(QStringLiteral("S_H_FUKURIHI")).IsNull());
            d.close();
        };
        ASSERT_TRUE(choose(w, QStringLiteral("menu:ファイル"), QStringLiteral("法定福利費の設定"))) << c.mode;
    }
}

// A labour cost typed with "入力" that is refused (no number, beyond the
// range, a welfare cost beyond it) leaves S_ROUMUHI as it stood, empty,
// in the welfare dialog and in the footer alike.
TEST_F(SeikyuDialogsTest, ARefusedLabourCostLeavesTheFieldEmpty)
{
    threeLines();
    // With both pairs of rates at 100 %, two welfare amounts each equal the labour cost and their
    // sum is twice that. This is how 900000000000000 can be refused for its welfare cost of
    // 1800000000000000 while the typed number itself is within range.
    exec("UPDATE T_SEIKYU SET H_FUKURIHI_CALC_FLG = '1', ROUMUHI_HOU = '入力', S_ROUMUHI = NULL, "
         "KENPO_K_RITSU = 100, KENPO_RITSU = 100, ROSAI_K_RITSU = 100, ROSAI_RITSU = 100");
    TF_seikyu_sub w(dm, lookup);
    open(w);
    ds::ClientDataSet &h = w.Document().Header();
    // Each refused text typed and left by `leave`, then given up with Esc.
    auto refuseAll = [&](QLineEdit *edit, Qt::Key leave) {
        ASSERT_FALSE(edit->isReadOnly());
        for (const char *t : {"abc", "99999999999999999", "900000000000000"}) {
            // Adds the current text to failure messages, as the same checks run for three texts
            // and two fields.
            SCOPED_TRACE(t);
            shown.clear();
            type(edit, QString::fromLatin1(t));
            QTest::keyClick(edit, leave);
            // The message may come only after the event loop has turned, so this waits for it
            // instead of checking once.
            QTRY_VERIFY(!shown.isEmpty());
            EXPECT_TRUE(h.FieldByName(QStringLiteral("S_ROUMUHI")).IsNull());
            // Escape goes to whichever widget now has the focus and drops the refused text, so
            // that the next text starts from a clean field and the focus can move on.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }
    };
    TSeikyuDialogCommands::ShowDialog = [&](QDialog &d) {
        auto &f = static_cast<TF_seikyu_h_fukurihi &>(d);
        showUp(d);
        refuseAll(f.ColumnEdit(0, QStringLiteral("ROUMUHI")), Qt::Key_Return);
        d.close();
    };
    ASSERT_TRUE(choose(w, QStringLiteral("menu:ファイル"), QStringLiteral("法定福利費の設定")));
    EXPECT_TRUE(h.FieldByName(QStringLiteral("S_ROUMUHI")).IsNull());
    auto *footer = w.findChild<QLineEdit *>(QStringLiteral("DBE_S_ROUMUHI"));
    ASSERT_NE(footer, nullptr);
    // The dialog had the activation, so the editor has to take it back before Tab can move the
    // focus out of the footer field.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    refuseAll(footer, Qt::Key_Tab);
}

TEST_F(SeikyuDialogsTest, WelfareDialogOfALockedInvoiceOnlyShows)
{
    threeLines();
    // 入力 would normally leave the labour cost open to typing, so what stays closed below is due to
    // the lock.
    exec("UPDATE T_SEIKYU SET H_FUKURIHI_CALC_FLG = '1', ROUMUHI_HOU = '入力', KENPO_STR = '健保'");
    exec("UPDATE T_LOCK SET USE_FLG = 1, UNLOCK_PASSWORD = NULL");
    exec("UPDATE T_SEIKYU SET LOCK_FLG = 'ロック'");
    TF_seikyu_sub w(dm, lookup);
    open(w);
    ds::ClientDataSet &h = w.Document().Header();
    // The checks sit inside the handler and would be skipped silently if the dialog never opened;
    // this flag catches that.
    bool ran = false;
    TSeikyuDialogCommands::ShowDialog = [&](QDialog &d) {
        ran = true;
        auto &f = static_cast<TF_seikyu_h_fukurihi &>(d);
        showUp(d);
        EXPECT_FALSE(f.CB_H_FUKURIHI_FLG->isEnabled());
        EXPECT_FALSE(f.B_INI->isEnabled());
        EXPECT_TRUE(f.CB_H_FUKURIHI_FLG->isChecked());
        QLineEdit *name = f.Edit(QStringLiteral("KENPO_STR"));
        name->setFocus();
        // Both typing and deleting are tried, since either one would change the text.
        QTest::keyClicks(name, QStringLiteral("xyz"));
        QTest::keyClick(name, Qt::Key_Backspace);
        EXPECT_EQ(name->text(), QStringLiteral("健保")) << "keys are swallowed";
        QTest::keyClick(name, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), name) << "Tab still moves";
        d.close();
    };
    w.Action(QStringLiteral("A_H_FUKURIHI"))->trigger();
    EXPECT_TRUE(ran);
    EXPECT_EQ(h.FieldByName(QStringLiteral("KENPO_STR")).AsString(), QStringLiteral("健保"));
    // Opening the dialog and pressing keys in it must not mark the document as changed.
    EXPECT_FALSE(w.Document().DATA_CHANGE_CHECK());
}

// ---------------------------------------------------------------- find

TEST_F(SeikyuDialogsTest, FindWalksIntoCollapsedBranchesAndShowsTheLinesPage)
{
    line("0000070101", "0000071101", "親", "1", "300", "0000000000", 0, 1);
    line("0000070102", "0000071102", "ボルト", "1", "100", "0000071101", 1, 0, nullptr, nullptr, "本");
    line("0000070103", "0000071103", "ネジ", "2", "200", "0000071101", 1, 0);
    line("0000070104", "0000071104", "ネジ締め", "1", "100");
    TF_seikyu_sub w(dm, lookup);
    open(w);
    // The branch is closed so that the first hit, a child of 親, can be reached only if the search
    // goes by the document's lines and not by the visible rows.
    w.VST->collapseAll();
    TSeikyuDocument &doc = w.Document();
    struct Step {
        const char *column, *text;
        bool fromTop;
        const char *found;   // the focused line after the step
        QString message;     // empty: none
    };
    // ネジ is found first as a child, then as a part of ネジ締め, and the third search reaches the end.
    // A search that fails, or is refused for want of a text, leaves the focus where the last hit
    // put it, so `found` repeats the earlier line in those rows.
    const Step steps[] = {
        {"項目", "ネジ", true, "ネジ", {}},
        {"項目", "ネジ", false, "ネジ締め", {}},
        {"項目", "ネジ", false, "ネジ締め", QStringLiteral("最後まで検索しました。")},
        {"単位", "ネジ", true, "ネジ締め", QStringLiteral("内訳にありません。")},
        {"単位", "本", true, "ボルト", {}},
        {"項目", "", true, "ボルト", QStringLiteral("検索文字列を入力して下さい。")},
    };
    std::vector<const Step *> queue;
    for (const Step &s : steps)
        queue.push_back(&s);
    // The find command has a hook of its own. All steps run in a single showing of the dialog,
    // because B_NEXT goes on from the line the step before has focused.
    window::TFindCommands::ShowDialog = [&](QDialog &d) {
        auto &f = static_cast<TF_seikyu_serch &>(d);
        showUp(d);
        EXPECT_EQ(QApplication::focusWidget(), f.E_NAME);
        for (const Step *s : queue) {
            shown.clear();
            f.CB_COLUMN->setCurrentIndex(f.CB_COLUMN->findText(QString::fromUtf8(s->column)));
            type(f.E_NAME, QString::fromUtf8(s->text));
            // Typing an empty text does not remove the 本 left by the previous step, so the field
            // is cleared by hand.
            if (QString::fromUtf8(s->text).isEmpty())
                f.E_NAME->clear();
            click(s->fromTop ? f.B_SERCH : f.B_NEXT);
            EXPECT_EQ(shown, s->message.isEmpty() ? QStringList() : QStringList{s->message}) << s->text;
            const tree::NodeId n = doc.VST().FocusedNode;
            EXPECT_EQ(doc.VST().Data(n).R_KOMOKU_NAME, QString::fromUtf8(s->found)) << s->text;
            // The line's page is shown and its row current.
            EXPECT_EQ(doc.Lines().FieldByName(QStringLiteral("KOMOKU_NAME")).AsString(), QString::fromUtf8(s->found));
        }
        click(f.B_CLOSE);
    };
    ASSERT_TRUE(choose(w, QStringLiteral("menu:編集"), QStringLiteral("検索")));
    // The dialog object outlives its closing and is merely hidden, so it can still be asked.
    EXPECT_FALSE(w.FindCommands->Dialog->isVisible());
}

// ---------------------------------------------------------------- titles, columns, properties

TEST_F(SeikyuDialogsTest, TitlesShownColumnsAndPropertiesFromTheirMenus)
{
    line("0000070101", "0000071101", "親", "1", "300", "0000000000", 0, 2);
    line("0000070102", "0000071102", "子1", "1", "100", "0000071101", 1, 0);
    line("0000070103", "0000071103", "子2", "2", "200", "0000071101", 1, 0);
    line("0000070104", "0000071104", "D", "1", "100");
    TF_seikyu_sub w(dm, lookup);
    open(w);
    ds::ClientDataSet &h = w.Document().Header();

    // Titles: typed into the header's fields, posted on closing.
    TSeikyuDialogCommands::ShowDialog = [&](QDialog &d) {
        auto &t = static_cast<TF_seikyu_str_title &>(d);
        showUp(d);
        EXPECT_EQ(t.Edit(8)->objectName(), QStringLiteral("DBE_S_KOMOKU8_STR"));
        type(t.Edit(1), QStringLiteral("工期"));
        // Return moves the typed title into the header field. The Escape that follows must close
        // the dialog without taking it back.
        QTest::keyClick(t.Edit(1), Qt::Key_Return);
        QTest::keyClick(&d, Qt::Key_Escape);
    };
    ASSERT_TRUE(choose(w, QStringLiteral("menu:編集"), QStringLiteral("項目タイトルの編集")));
    EXPECT_EQ(h.FieldByName(QStringLiteral("S_KOMOKU1_STR")).AsString(), QStringLiteral("工期"));
    // Browse means that no edit is left pending on the header, so the title was posted and not
    // just typed.
    EXPECT_EQ(h.State(), ds::DataSetState::Browse);

    // Shown columns: the list price on, two tree texts, kept for the next editor.
    TSeikyuDialogCommands::ShowDialog = [&](QDialog &d) {
        auto &v = static_cast<TF_seikyu_view_column &>(d);
        showUp(d);
        EXPECT_EQ(v.CB_V_M_SU_FLG->text(), QStringLiteral("請求数量(&C)"));
        EXPECT_EQ(v.CB_YOSAN, nullptr);
        // The amount column, always shown: ticked and out of reach.
        EXPECT_EQ(v.CB_AMOUNT->text(), QStringLiteral("請求金額(&E)"));
        EXPECT_TRUE(v.CB_AMOUNT->isChecked());
        EXPECT_FALSE(v.CB_AMOUNT->isEnabled());
        // A click toggles, so the checks below that expect both options to be on also rely on them
        // having been off before.
        click(v.CB_TEIKA);
        click(v.CB_V_M_SU_FLG);
        click(d.findChild<QPushButton *>(QStringLiteral("Button1")));
    };
    ASSERT_TRUE(choose(w, QStringLiteral("menu:表示/表示項目"), QStringLiteral("表示項目の設定")));
    // The choice has to arrive in three places that could drift apart: the window's flag, the tick
    // on the menu action and the column in the grid.
    EXPECT_TRUE(w.TEIKA_VISIBLE_FLG);
    EXPECT_TRUE(w.Action(QStringLiteral("A_TEIKA_VISIBLE"))->isChecked());
    EXPECT_GE(w.DBGrid2->indexOfField(QStringLiteral("TEIKA")), 0);
    EXPECT_TRUE(w.V_S_SU_FLG);
    EXPECT_EQ(kept("\\F_seikyu_sub", "V_S_SU_FLG"), QStringLiteral("True"));
    // The amount text was not clicked, yet it is stored as an explicit "False", so the flags are
    // written whether or not they were changed.
    EXPECT_EQ(kept("\\F_seikyu_sub", "V_S_KEI_FLG"), QStringLiteral("False"));
    // Cancel changes nothing.
    TSeikyuDialogCommands::ShowDialog = [&](QDialog &d) {
        auto &v = static_cast<TF_seikyu_view_column &>(d);
        showUp(d);
        // This unticks the list price, and Button2 then discards it, so the flag checked
        // afterwards must still be true.
        click(v.CB_TEIKA);
        click(d.findChild<QPushButton *>(QStringLiteral("Button2")));
    };
    ASSERT_TRUE(choose(w, QStringLiteral("popup:PM_VST"), QStringLiteral("表示項目の設定")));
    EXPECT_TRUE(w.TEIKA_VISIBLE_FLG);

    // Properties: every line of the invoice counted, not only the page.
    focusLine(w, QStringLiteral("子1"));
    // 子1 is focused, so the page shown has two lines. A count of 4 can come only from the whole
    // invoice.
    TSeikyuDialogCommands::ShowDialog = [&](QDialog &d) {
        auto &k = static_cast<TF_seikyu_kanri &>(d);
        showUp(d);
        EXPECT_EQ(k.objectName(), QStringLiteral("F_seikyu_kanri"));
        EXPECT_EQ(k.L_NO->text(), QStringLiteral("S-7"));
        EXPECT_EQ(k.L_REC_COUNT->text(), QStringLiteral("4"));
        d.close();
    };
    ASSERT_TRUE(choose(w, QStringLiteral("menu:ファイル"), QStringLiteral("プロパティ")));
}

}  // namespace
