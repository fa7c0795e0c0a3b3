// The company record with its welfare-cost and rounding dialogs, against a
// real database: the five rows saved together or not at all, the price-mode
// and tax-rate confirmations, the required lists, the cancel and close
// questions, the transfer views, the pickers, the start-up password kept as
// a hash, and the two small dialogs' values.
#include "app/dialogs/kaisya_dialog.h"
#include "app/dialogs/welfare_dialogs.h"

#include "data/modules/pick_lists.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/os/password_hash.h"
#include "platform/os/registry.h"
#include "tests/app/dialogs/dialog_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include <deque>

namespace {

using MessageBox::Result;

// The widget helpers work on dlg, the dialog opened last, while exec, ddl and stored go straight
// to the database in transactions of their own. What stored returns is therefore what the save
// wrote to the tables, not what the dialog or its datasets hold in memory.
class KaisyaTest : public DialogFixture {
protected:
    void TearDown() override
    {
        // Runners capture locals of the test body by reference, and those are gone by now. The
        // dialog is destroyed before the base fixture takes down the data modules it works on.
        SetModalRunner({});
        dlg.reset();
        DialogFixture::TearDown();
    }

    // Runs one statement in its own transaction. The value is bound only if the statement has a
    // parameter V, so plain SQL can use the same helper. A null QVariant stores NULL, which the
    // rounding test relies on.
    void exec(const QString &sql, const QVariant &value = {})
    {
        dm.SQLC_DB.startTransaction(1);
        fb::Statement s(dm.SQLC_DB, sql);
        if (s.hasParam(QStringLiteral("V")))
            s.set(QStringLiteral("V"), value);
        s.execute();
        dm.SQLC_DB.commit();
    }
    // Firebird carries out schema changes at commit, so each object gets its own transaction and a
    // later one can refer to it.
    void ddl(const QString &sql)
    {
        dm.SQLC_DB.startTransaction(1);
        dm.SQLC_DB.executeImmediate(sql);
        dm.SQLC_DB.commit();
    }
    // Returns the column from the first row fetched. There is no WHERE, so it suits tables with a
    // single row, as the company tables are here and the supplier table is after one insert. Table
    // and column are put into the text because SQL parameters can stand only for values. The value
    // is taken before the statement is closed.
    QVariant stored(const QString &table, const QString &column)
    {
        dm.SQLC_DB.startTransaction(1);
        fb::Statement s(dm.SQLC_DB, QStringLiteral("SELECT %1 FROM %2").arg(column, table));
        s.open();
        EXPECT_TRUE(s.fetch());
        const QVariant v = s.value(0);
        s.close();
        dm.SQLC_DB.commit();
        return v;
    }
    // NULL and an empty text look the same here, so tests that expect NULL call stored() and
    // isNull() instead.
    QString storedText(const QString &table, const QString &column)
    {
        return stored(table, column).toString();
    }
    // A column of the company row as text; numbers without trailing zeros.
    QString storedShown(const QString &column)
    {
        const QVariant v = stored(QStringLiteral("T_KAISYA"), column);
        // A stored 10.00 becomes "10" and 8.5 becomes "8.5", the form in which the cases write
        // their before and after values.
        return v.typeId() == QMetaType::Double ? QString::number(v.toDouble()) : v.toString();
    }

    // The new dialog is constructed while the previous one still exists, and the assignment then
    // destroys the old one. References and widget pointers taken from an earlier open() must not
    // be used afterwards.
    TF_kaisya &open()
    {
        dlg = std::make_unique<TF_kaisya>();
        dlg->show();
        return *dlg;
    }
    template <class W>
    W *widget(const QString &field)
    {
        // The result is null if the field has no widget or one of another class. ASSERT cannot be
        // used in a function that returns a value, so pick and click, which go on to use the
        // pointer, check it again themselves.
        auto *w = qobject_cast<W *>(dlg->FieldWidget(field));
        EXPECT_NE(w, nullptr) << field.toStdString();
        return w;
    }
    // Types into an edit or memo as a user would (the text is written when
    // the save collects pending input).
    void type(const QString &field, const QString &text)
    {
        QWidget *w = dlg->FieldWidget(field);
        ASSERT_NE(w, nullptr) << field.toStdString();
        w->setFocus();
        // Only edits and memos have a selection to replace, and the old content must go first:
        // typing 8 over 10 has to give "8", not "108". Widgets of other classes just receive the
        // key and the text.
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->selectAll();
        else if (auto *m = qobject_cast<QPlainTextEdit *>(w))
            m->selectAll();
        QTest::keyClick(w, Qt::Key_Delete);
        commitText(w, text);
    }
    // Text as an input method commits it (also Japanese).
    static void commitText(QWidget *w, const QString &text)
    {
        // sendEvent delivers at once, so the text is in the widget when this returns. It does not
        // move the focus, which leaves the entry pending like that of a user still in the field.
        QInputMethodEvent ev;
        ev.setCommitString(text);
        QApplication::sendEvent(w, &ev);
    }
    void pick(const QString &field, const QString &item)
    {
        auto *cb = widget<QComboBox>(field);
        ASSERT_NE(cb, nullptr);
        // findText gives -1 for an unknown item, and setCurrentIndex(-1) would silently clear the
        // selection, hence the check.
        const int i = cb->findText(item);
        ASSERT_GE(i, 0) << item.toStdString();
        cb->setCurrentIndex(i);
        // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so the
        // signal is sent by hand to reach code that listens to it.
        emit cb->activated(i);
    }
    void click(const QString &field)
    {
        auto *chk = widget<QCheckBox>(field);
        ASSERT_NE(chk, nullptr);
        // click() toggles the box and emits clicked as a mouse would, whereas setChecked would
        // emit only toggled.
        chk->click();
    }
    ds::Field &field(ds::ClientDataSet *d, const char *name) { return d->FieldByName(QLatin1String(name)); }

    std::unique_ptr<TF_kaisya> dlg;
};

// ---------------------------------------------------------------- round trip

TEST_F(KaisyaTest, SavesEveryTabTogetherAndShowsItAgain)
{
    TF_kaisya &d = open();
    EXPECT_EQ(d.windowTitle(), QStringLiteral("自社情報"));
    ASSERT_EQ(d.PageControl->count(), 5);
    EXPECT_EQ(widget<QLineEdit>("KAISYA_NAME")->text(), QString());
    EXPECT_EQ(widget<QComboBox>("KEI_HASU")->currentText(), QStringLiteral("四捨五入"));

    type("KAISYA_NAME", QStringLiteral("鷺沼工務店"));
    type("ADDRESS", QStringLiteral("東京都千代田区1-1"));
    type("M_KOMOKU1", QStringLiteral("三か月"));
    // The memo text has a line break, which must survive the way into the database and back.
    type("M_KOMOKU7", QStringLiteral("一行目\n二行目"));
    type("S_KOMOKU2_STR", QStringLiteral("振込先"));
    type("Y_KOMOKU9", QStringLiteral("予算備考"));
    type("T_KOMOKU5", QStringLiteral("現場渡し"));
    type("FILE1_STR", QStringLiteral("契約書類"));
    pick("KEI_HASU", QStringLiteral("切上げ"));
    click("S_M_NO_TENKI_FLG");
    click("K_FOLDER_FLG");

    // The last edit typed into has not been left by a click elsewhere, so the save itself must
    // collect pending input before it writes.
    d.A_COMMITExecute();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    EXPECT_TRUE(d.OK_FLG);
    EXPECT_FALSE(d.isVisible());
    // CLOSE_FLG is false after a save that went through, and the test with the refused row expects
    // true after one that failed.
    EXPECT_FALSE(d.CLOSE_FLG);

    EXPECT_EQ(storedText("T_KAISYA", "KAISYA_NAME"), QStringLiteral("鷺沼工務店"));
    EXPECT_EQ(storedText("T_KAISYA", "KEI_HASU"), QStringLiteral("切上げ"));
    EXPECT_EQ(storedText("T_KAISYA", "S_M_NO_TENKI_FLG"), QStringLiteral("1"));
    EXPECT_EQ(storedText("T_KAISYA", "K_FOLDER_FLG"), QStringLiteral("1"));
    EXPECT_EQ(storedText("T_KAISYA", "FILE1_STR"), QStringLiteral("契約書類"));
    EXPECT_EQ(storedText("T_KAISYA_M", "M_KOMOKU1"), QStringLiteral("三か月"));
    EXPECT_EQ(storedText("T_KAISYA_M", "M_KOMOKU7"), QStringLiteral("一行目\n二行目"));
    EXPECT_EQ(storedText("T_KAISYA_S", "S_KOMOKU2_STR"), QStringLiteral("振込先"));
    EXPECT_EQ(storedText("T_KAISYA_Y", "Y_KOMOKU9"), QStringLiteral("予算備考"));
    EXPECT_EQ(storedText("T_KAISYA_T", "T_KOMOKU5"), QStringLiteral("現場渡し"));
    // The lookup copies every other window reads follow the save.
    EXPECT_EQ(field(lookup.CDS_T_KAISYA, "KAISYA_NAME").AsString(), QStringLiteral("鷺沼工務店"));
    EXPECT_EQ(field(lookup.CDS_T_KAISYA_T, "T_KOMOKU5").AsString(), QStringLiteral("現場渡し"));
    EXPECT_FALSE(dm.CDS_KAISYA->Active());  // closed with the window

    TF_kaisya &again = open();
    EXPECT_EQ(widget<QLineEdit>("KAISYA_NAME")->text(), QStringLiteral("鷺沼工務店"));
    EXPECT_EQ(widget<QPlainTextEdit>("M_KOMOKU7")->toPlainText(), QStringLiteral("一行目\n二行目"));
    EXPECT_EQ(widget<QComboBox>("KEI_HASU")->currentText(), QStringLiteral("切上げ"));
    EXPECT_TRUE(widget<QCheckBox>("S_M_NO_TENKI_FLG")->isChecked());
    // The folder field follows its flag: K_FOLDER_FLG was ticked and saved, so K_FOLDER_ID is open
    // for input, while M_FOLDER_ID was left alone and stays disabled.
    EXPECT_TRUE(widget<QWidget>("K_FOLDER_ID")->isEnabled());
    EXPECT_FALSE(widget<QWidget>("M_FOLDER_ID")->isEnabled());
    EXPECT_FALSE(again.HasChanges());
    // Opening and closing without a change asks nothing.
    again.close();
    EXPECT_FALSE(again.isVisible());
    EXPECT_TRUE(shown.isEmpty());
}

// One edit is made in each of the five tables and the database refuses just one of them, so any of
// the other four found changed would show a save that was not a single transaction.
TEST_F(KaisyaTest, AFailingRowKeepsAllFiveRowsAsTheyWere)
{
    // The exception must be committed before the trigger, whose body names it.
    ddl(QStringLiteral("CREATE EXCEPTION E_KAISYA_TEST 'refused'"));
    // The trigger raises only for the text NG, so the same dialog can save later once the field
    // says OK.
    ddl(QStringLiteral("CREATE TRIGGER TR_KAISYA_T_TEST FOR T_KAISYA_T BEFORE UPDATE AS "
                       "BEGIN IF (NEW.T_KOMOKU6 = 'NG') THEN EXCEPTION E_KAISYA_TEST; END"));
    TF_kaisya &d = open();
    type("KAISYA_NAME", QStringLiteral("新社名"));
    type("M_KOMOKU2", QStringLiteral("見積変更"));
    type("S_KOMOKU1", QStringLiteral("請求変更"));
    type("Y_KOMOKU1", QStringLiteral("予算変更"));
    type("T_KOMOKU6", QStringLiteral("NG"));

    d.A_COMMITExecute();
    EXPECT_EQ(shown, QStringList{TF_kaisya::SaveErrorText});
    EXPECT_EQ(requests.at(0).icon, MessageBox::Icon::Error);
    EXPECT_TRUE(d.isVisible());
    EXPECT_TRUE(d.CLOSE_FLG);
    EXPECT_TRUE(stored("T_KAISYA", "KAISYA_NAME").isNull());
    // A fresh database already holds a text in this column, so the check is for that text. The
    // columns tested for NULL start out empty.
    EXPECT_EQ(storedText("T_KAISYA_M", "M_KOMOKU2"), QStringLiteral("別途御打合せ"));
    EXPECT_TRUE(stored("T_KAISYA_S", "S_KOMOKU1").isNull());
    EXPECT_TRUE(stored("T_KAISYA_Y", "Y_KOMOKU1").isNull());
    // The edits stay for another try.
    EXPECT_EQ(widget<QLineEdit>("KAISYA_NAME")->text(), QStringLiteral("新社名"));

    // Only the refused field is corrected. The other four edits must still be pending in the
    // datasets and go out with this second save.
    type("T_KOMOKU6", QStringLiteral("OK"));
    shown.clear();
    d.A_COMMITExecute();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_EQ(storedText("T_KAISYA", "KAISYA_NAME"), QStringLiteral("新社名"));
    EXPECT_EQ(storedText("T_KAISYA_Y", "Y_KOMOKU1"), QStringLiteral("予算変更"));
}

// ---------------------------------------------------------------- checks

TEST_F(KaisyaTest, PriceModeAndTaxRateChangesAreConfirmedWithNoAsDefault)
{
    struct Case {
        const char *field;
        // The change is kept as a function because it acts on the open dialog and can run only
        // after open() in the loop.
        std::function<void()> change;
        QString question;
        const char *column;
        // The values as storedShown returns them, before the save is confirmed and after it.
        QString before, after;
    };
    const std::vector<Case> cases{
        {"TANKA_KUBUN", [this] { pick("TANKA_KUBUN", QStringLiteral("税込")); },
         TF_kaisya::TankaChangedText(QStringLiteral("税抜"), QStringLiteral("税込")), "TANKA_KUBUN",
         QStringLiteral("税抜"), QStringLiteral("税込")},
        {"TAX_RITSU", [this] { type("TAX_RITSU", QStringLiteral("8")); },
         TF_kaisya::TaxChangedText(QStringLiteral("10"), QStringLiteral("8")), "TAX_RITSU", QStringLiteral("10"),
         QStringLiteral("8")},
    };
    // The cases build their questions with the dialog's own text functions, so the wording itself
    // is checked once here against a literal.
    EXPECT_EQ(cases[1].question,
              QStringLiteral("消費税率が変更されました。このまま登録しますか？\r\n\r\n旧：10\r\n新：8\r\n\r\n"
                             "※新規に作成するデータすべてに影響します。\r\n　意図した変更かご確認ください。"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.field);
        shown.clear();
        requests.clear();
        // Each round opens on the row the last one saved. The price mode is thus no longer a
        // change when the tax rate is tested, and a single question is expected.
        TF_kaisya &d = open();
        c.change();

        // Assigning replaces the whole queue, so no answer left over from an earlier round can be
        // used. An empty queue would answer Ok, which is not the No wanted here.
        answers = {Result::No};
        d.A_COMMITExecute();
        ASSERT_EQ(shown, QStringList{c.question});
        EXPECT_EQ(requests[0].icon, MessageBox::Icon::Warning);
        EXPECT_EQ(requests[0].buttons, MessageBox::Buttons::YesNo);
        EXPECT_EQ(requests[0].defaultButton, Result::No);
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(storedShown(c.column), c.before);

        // The declined change is still pending, so the same question comes up again, and this time
        // Yes lets the save through.
        answers = {Result::Yes};
        d.A_COMMITExecute();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(storedShown(c.column), c.after);
    }
}

TEST_F(KaisyaTest, EmptyRequiredListsStopTheSave)
{
    // The two rounding lists share one message, while the price mode has its own.
    const std::vector<std::pair<const char *, QString>> cases{{"KEI_HASU", TF_kaisya::HasuRequiredText},
                                                              {"TAX_HASU", TF_kaisya::HasuRequiredText},
                                                              {"TANKA_KUBUN", TF_kaisya::TankaRequiredText}};
    for (const auto &[name, text] : cases) {
        SCOPED_TRACE(name);
        shown.clear();
        requests.clear();
        TF_kaisya &d = open();
        // This valid edit shows whether anything was written: the name must still be NULL after
        // the stopped save.
        type("KAISYA_NAME", QStringLiteral("保存されない"));
        // The value is cleared in the dataset directly, which has to be in edit mode before a
        // field can change.
        dm.CDS_KAISYA->Edit();
        dm.CDS_KAISYA->FieldByName(QLatin1String(name)).Clear();
        d.A_COMMITExecute();
        EXPECT_EQ(shown, QStringList{text});
        EXPECT_EQ(requests[0].icon, MessageBox::Icon::Warning);
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(stored("T_KAISYA", "KAISYA_NAME").isNull());
        // The dialog still has changes, so cancelling asks its question. Yes discards them, and
        // the next round starts from the stored row.
        answers = {Result::Yes};
        d.A_CANCELExecute();
    }
}

// Two dialogs are used: an untouched one closes without a question, and an edited one stays open
// on No and drops its edit on Yes.
TEST_F(KaisyaTest, CancelAsksOnlyWhenSomethingChanged)
{
    TF_kaisya &d = open();
    d.A_CANCELExecute();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(d.isVisible());

    TF_kaisya &e = open();
    type("Y_KOMOKU3", QStringLiteral("破棄する"));
    answers = {Result::No};
    e.A_CANCELExecute();
    ASSERT_EQ(shown, QStringList{TF_kaisya::CancelQuestionText});
    EXPECT_EQ(requests[0].icon, MessageBox::Icon::Warning);
    EXPECT_EQ(requests[0].defaultButton, Result::No);
    EXPECT_TRUE(e.isVisible());

    answers = {Result::Yes};
    e.A_CANCELExecute();
    EXPECT_FALSE(e.isVisible());
    EXPECT_TRUE(stored("T_KAISYA_Y", "Y_KOMOKU3").isNull());
    // The list was not cleared in between, so two entries mean one question for each of the two
    // cancels.
    EXPECT_EQ(shown.size(), 2);
}

// Goes through the three answers: Cancel keeps the window open, No closes it and writes nothing,
// Yes saves and then closes. The edit is still pending when close() is called, so typed text
// counts as a change before it reaches the dataset.
TEST_F(KaisyaTest, ClosingWithChangesAsksToSave)
{
    const QString question = QStringLiteral("変更を保存しますか？");
    TF_kaisya &d = open();
    type("DAIHYOSYA", QStringLiteral("代表一郎"));
    answers = {Result::Cancel};
    d.close();
    EXPECT_EQ(shown, QStringList{question});
    EXPECT_TRUE(d.isVisible());

    answers = {Result::No};
    // The edit survived the earlier Cancel, so this second close asks again.
    d.close();
    EXPECT_FALSE(d.isVisible());
    EXPECT_TRUE(stored("T_KAISYA", "DAIHYOSYA").isNull());

    TF_kaisya &e = open();
    type("DAIHYOSYA", QStringLiteral("代表二郎"));
    // Yes has to run the real save: the new name is then read from the table, not from the dialog.
    answers = {Result::Yes};
    e.close();
    EXPECT_FALSE(e.isVisible());
    EXPECT_EQ(storedText("T_KAISYA", "DAIHYOSYA"), QStringLiteral("代表二郎"));
}

// ---------------------------------------------------------------- views and pickers

TEST_F(KaisyaTest, TransferShowsTheEstimateItemReadOnly)
{
    TF_kaisya &d = open();
    (void)d;
    auto *title = widget<QLineEdit>("S_KOMOKU3_STR");
    auto *text = widget<QLineEdit>("S_KOMOKU3");
    type("S_KOMOKU3", QStringLiteral("請求の三"));  // still being typed

    // click() does not take the focus from the edit, so the text just typed has not been written
    // yet when the view switches. It must be stored first or it would be lost when the flag is
    // taken off again.
    click("S_TENKI_FLG3");
    EXPECT_EQ(title->text(), QStringLiteral("有効期限"));
    EXPECT_EQ(text->text(), QStringLiteral("御見積後30日"));
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_TRUE(title->isReadOnly());

    click("S_TENKI_FLG3");
    EXPECT_EQ(text->text(), QStringLiteral("請求の三"));
    EXPECT_FALSE(text->isReadOnly());
    // The transfer changes only what is shown. Each dataset keeps its own value, so the billing
    // text comes back and the estimate text is not overwritten.
    EXPECT_EQ(field(dm.CDS_KAISYA_S, "S_KOMOKU3").AsString(), QStringLiteral("請求の三"));
    EXPECT_EQ(field(dm.CDS_KAISYA_M, "M_KOMOKU3").AsString(), QStringLiteral("御見積後30日"));
}

TEST_F(KaisyaTest, PickersStoreTheChosenItemAndFormat)
{
    // FIELD_NAME ties the entry to the field Y_KOMOKU2, and the picker opened from that field must
    // list it.
    exec(QStringLiteral("INSERT INTO T_MIDASHI_KOMOKU (MIDASHI_KOMOKU_ID, FIELD_NAME, MIDASHI_KOMOKU_NAME) "
                        "VALUES ('0000000900', 'Y_KOMOKU2', :V)"),
         QStringLiteral("現場代理人 鷺沼"));
    exec(QStringLiteral("INSERT INTO T_FORMAT (FORMAT_ID, FORMAT_CD, FORMAT_NAME, FORMAT_KUBUN) "
                        "VALUES ('0000000099', '099', :V, '見積書')"),
         QStringLiteral("見積書（簡易）"));
    // The lookup data was opened in SetUp, before these rows were inserted, and has to be read
    // again to contain them.
    lookup.Master_Refresh();
    TF_kaisya &d = open();

    QStringList listed;
    // The runner takes the place of the modal loop: it gets the dialog that would be shown, works
    // it directly, and its return value is the dialog result, 1 for accepted and 0 for cancelled.
    SetModalRunner([&](QDialog &w) {
        auto *pick = qobject_cast<TF_kaisya_pick *>(&w);
        EXPECT_NE(pick, nullptr);
        if (!pick)
            return 0;
        // The picker may come without this control, so the pointer is tested first.
        if (pick->CB_FILTER)
            pick->CB_FILTER->clear();
        listed.clear();
        for (int i = 0; i < pick->LB_LIST->count(); ++i)
            listed << pick->LB_LIST->item(i)->text();
        pick->LB_LIST->setCurrentRow(pick->LB_LIST->count() - 1);
        pick->PickCurrent();
        return 1;
    });

    // A_LISTExecute takes no argument, so the field it serves is given by the focus.
    widget<QWidget>("Y_KOMOKU2")->setFocus();
    d.A_LISTExecute();  // F4
    EXPECT_EQ(listed, QStringList{QStringLiteral("現場代理人 鷺沼")});
    EXPECT_EQ(widget<QLineEdit>("Y_KOMOKU2")->text(), QStringLiteral("現場代理人 鷺沼"));

    // The format edit asks the program's format list of its kind, on the
    // present default.
    struct Formats : IPickLists {
        std::unique_ptr<IPickList> CreateCustList(QWidget *) override { return nullptr; }
        std::unique_ptr<IPickList> CreateHSyozokuList(QWidget *) override { return nullptr; }
        std::optional<PickResult> Pick(PickKind kind, const PickRequest &rq, QWidget *) override
        {
            // The comparison is a bool and prints as 1 for the format kind, which gives "1:見積書:"
            // followed by the id that was current.
            asked << QStringLiteral("%1:%2:%3").arg(kind == PickKind::Format).arg(rq.call, rq.locate);
            return PickResult{QStringLiteral("0000000099"), {}, {}};
        }
        QStringList asked;
    } formats;
    PickLists = &formats;
    // Read before the pick, which replaces this value.
    const QString before = field(dm.CDS_KAISYA, "M_FORMAT_ID").AsString();
    d.FormatPick(widget<QWidget>("M_FORMAT_ID"));
    // PickLists points to a local object, so it is reset before that object goes out of scope.
    PickLists = nullptr;
    EXPECT_EQ(formats.asked, QStringList{QStringLiteral("1:見積書:") + before});
    // The edits show the code 099 and the name looked up for the chosen format, while the id
    // 0000000099 is what the save stores further down.
    EXPECT_EQ(widget<QLineEdit>("M_FORMAT_ID")->text(), QStringLiteral("099"));
    EXPECT_EQ(widget<QLineEdit>("M_FORMAT_NAME")->text(), QStringLiteral("見積書（簡易）"));

    // A transferred (read-only) item opens no picker.
    click("S_TENKI_FLG1");
    // The runner set above is still active and would fill this list again, so an empty list
    // afterwards shows that no picker was opened.
    listed.clear();
    d.MidashiPick(widget<QWidget>("S_KOMOKU1"));
    EXPECT_TRUE(listed.isEmpty());

    d.A_COMMITExecute();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    EXPECT_EQ(storedText("T_KAISYA_Y", "Y_KOMOKU2"), QStringLiteral("現場代理人 鷺沼"));
    EXPECT_EQ(storedText("T_KAISYA", "M_FORMAT_ID"), QStringLiteral("0000000099"));
}

// The button copies the order items of the open dialog, including ones not saved yet, into the
// supplier table. No A_COMMITExecute is needed for that.
TEST_F(KaisyaTest, ApplyToSuppliersCopiesTheOrderItems)
{
    // This is the row that stored() reads below.
    exec(QStringLiteral("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, HATTYUSAKI_NAME) "
                         "VALUES ('0000000900', '900', :V)"),
         QStringLiteral("鷺沼電設"));
    TF_kaisya &d = open();
    type("T_KOMOKU1", QStringLiteral("来月末"));
    answers = {Result::No};
    d.B_HATTYUSAKI_UPDATEClick();
    EXPECT_EQ(shown, QStringList{QStringLiteral("上記の注文書情報をすべての発注先に適用します。よろしいですか？")});
    EXPECT_TRUE(stored("T_HATTYUSAKI", "T_KOMOKU1").isNull());

    answers = {Result::Yes};
    d.B_HATTYUSAKI_UPDATEClick();
    EXPECT_EQ(storedText("T_HATTYUSAKI", "T_KOMOKU1"), QStringLiteral("来月末"));
    // The test did not type this title, so it comes from the defaults of the company row: the copy
    // takes all the order items shown, not only edited ones.
    EXPECT_EQ(storedText("T_HATTYUSAKI", "T_KOMOKU2_STR"), QStringLiteral("支払条件"));
    EXPECT_EQ(shown.size(), 2);
}

// ---------------------------------------------------------------- password

TEST_F(KaisyaTest, StartUpPasswordIsStoredAsAHash)
{
    TF_kaisya &d = open();
    EXPECT_EQ(d.E_L_PASSWORD->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(d.CHK_NO_PASSWORD->isChecked());  // none set
    // The password is typed key by key, and the first entry must untick the box for no password
    // without a click on it.
    d.E_L_PASSWORD->setFocus();
    QTest::keyClicks(d.E_L_PASSWORD, QStringLiteral("Kagi-123"));
    EXPECT_FALSE(d.CHK_NO_PASSWORD->isChecked());
    EXPECT_TRUE(d.HasChanges());
    d.A_COMMITExecute();
    EXPECT_TRUE(shown.isEmpty());
    const QString hash = storedText("T_KAISYA", "L_PASSWORD");
    EXPECT_TRUE(os::IsPasswordHash(hash));
    EXPECT_TRUE(os::VerifyPassword(QStringLiteral("Kagi-123"), hash));
    // Differs from the right password only in the case of the first letter.
    EXPECT_FALSE(os::VerifyPassword(QStringLiteral("kagi-123"), hash));

    // Shown as set, never as the hash; an empty field keeps it.
    TF_kaisya &e = open();
    EXPECT_TRUE(e.E_L_PASSWORD->text().isEmpty());
    EXPECT_EQ(e.E_L_PASSWORD->placeholderText(), TF_kaisya::PasswordSetText);
    EXPECT_FALSE(e.CHK_NO_PASSWORD->isChecked());
    EXPECT_FALSE(e.HasChanges());
    // Another field is changed so that the save really writes the row. The hash must then be the
    // very same string, since an empty password field means keep and not remove.
    type("TEL", QStringLiteral("03-0000-0000"));
    e.A_COMMITExecute();
    EXPECT_EQ(storedText("T_KAISYA", "L_PASSWORD"), hash);

    // The box removes it.
    TF_kaisya &f = open();
    // Ticking the box counts as a change by itself and stores NULL. That differs from leaving the
    // field empty, which keeps the hash.
    f.CHK_NO_PASSWORD->click();
    EXPECT_TRUE(f.HasChanges());
    f.A_COMMITExecute();
    EXPECT_TRUE(stored("T_KAISYA", "L_PASSWORD").isNull());
}

// The old plain value is put straight into the table. The dialog reports no changes, yet the
// commit replaces the value by its hash, so the conversion does not depend on an edit.
TEST_F(KaisyaTest, APlainPasswordOfAnEarlierReleaseBecomesAHashOnSave)
{
    exec(QStringLiteral("UPDATE T_KAISYA SET L_PASSWORD = :V"), QStringLiteral("aikotoba"));
    TF_kaisya &d = open();
    EXPECT_TRUE(d.E_L_PASSWORD->text().isEmpty());
    EXPECT_EQ(d.E_L_PASSWORD->placeholderText(), TF_kaisya::PasswordSetText);
    EXPECT_FALSE(d.HasChanges());
    d.A_COMMITExecute();
    const QString now = storedText("T_KAISYA", "L_PASSWORD");
    EXPECT_TRUE(os::IsPasswordHash(now));
    EXPECT_TRUE(os::VerifyPassword(QStringLiteral("aikotoba"), now));
    // The lookup copy must follow too, or other windows would still read the plain text.
    EXPECT_TRUE(os::IsPasswordHash(field(lookup.CDS_T_KAISYA, "L_PASSWORD").AsString()));
}

// Another workstation saves the company row while this dialog is open: the
// row is matched by all its columns, so the save is refused as a whole, with
// the error shown, nothing written and the edits kept for a retry.
TEST_F(KaisyaTest, PasswordSaveOverARowChangedByAnotherWorkstationFailsCleanly)
{
    TF_kaisya &d = open();
    // A second connection to the same database plays the other workstation. It commits after the
    // dialog has read the row, so the dialog still holds the old TEL when it saves.
    fb::Connection other;
    other.connect(dm.DB_PARAMS);
    other.startTransaction(1);
    other.execute(QStringLiteral("UPDATE T_KAISYA SET TEL = '06-1111-2222'"));
    other.commit();

    d.E_L_PASSWORD->setFocus();
    QTest::keyClicks(d.E_L_PASSWORD, QStringLiteral("Kagi-456"));
    d.A_COMMITExecute();
    EXPECT_EQ(shown, QStringList{TF_kaisya::SaveErrorText});
    EXPECT_TRUE(d.isVisible());
    // The failed save must have ended its transaction, because the next read starts a new one on
    // the same connection.
    EXPECT_FALSE(dm.SQLC_DB.inTransaction());
    EXPECT_TRUE(stored("T_KAISYA", "L_PASSWORD").isNull());
    EXPECT_EQ(storedText("T_KAISYA", "TEL"), QStringLiteral("06-1111-2222"));
    // The change is still counted as pending in the dataset, so the password entry is not lost
    // with the refused save.
    EXPECT_GT(dm.CDS_KAISYA->ChangeCount(), 0);

    // The failed dialog goes away still open; opened again, the row as
    // stored is shown and saved.
    TF_kaisya &e = open();
    e.E_L_PASSWORD->setFocus();
    QTest::keyClicks(e.E_L_PASSWORD, QStringLiteral("Kagi-456"));
    // Cleared right before the save, so that only messages of this save count.
    shown.clear();
    e.A_COMMITExecute();
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_TRUE(os::VerifyPassword(QStringLiteral("Kagi-456"), storedText("T_KAISYA", "L_PASSWORD")));
    EXPECT_EQ(storedText("T_KAISYA", "TEL"), QStringLiteral("06-1111-2222"));
    other.disconnect();
}

// ---------------------------------------------------------------- welfare cost and rounding

TEST_F(KaisyaTest, WelfareDefaultsAreEditedInTheCompanyRow)
{
    // The flag starts as set, so the one click in the dialog switches it off, and the save must
    // write NULL for it, not 0.
    exec(QStringLiteral("UPDATE T_KAISYA SET H_FUKURIHI_CALC_FLG = '1'"));
    TF_kaisya &d = open();
    // The welfare dialog belongs to the company dialog and is a single object, which is why the
    // runner can compare addresses and the test can prepare it in advance.
    TF_kaisya_h_fukurihi &w = *d.F_kaisya_h_fukurihi;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("法定福利費の初期設定"));
    SetModalRunner([&](QDialog &shownDialog) {
        EXPECT_EQ(&shownDialog, &w);
        // The runner replaces the modal loop that would have shown the window, so the test shows
        // it itself.
        w.show();
        EXPECT_TRUE(w.CHK_H_FUKURIHI_CALC_FLG->isChecked());
        EXPECT_EQ(w.Edit("KENPO_STR")->text(), QStringLiteral("健康保険"));
        w.CHK_H_FUKURIHI_CALC_FLG->click();
        const int i = w.CB_ROUMUHI_HOU->findText(QStringLiteral("労務費率"));
        w.CB_ROUMUHI_HOU->setCurrentIndex(i);
        emit w.CB_ROUMUHI_HOU->activated(i);
        for (const auto &[name, text] : {std::pair{"E_ROUMUHI_RITSU", "35"}, {"DBE_KOYO_RITSU", "1.55"},
                                         {"DBE_ROSAI_K_RITSU", "80"}, {"DBE_JIDO_STR", "拠出金"}}) {
            // Edits are found by object name here, because the list mixes names starting with E_
            // and DBE_.
            auto *e = w.findChild<QLineEdit *>(QLatin1String(name));
            EXPECT_NE(e, nullptr) << name;
            e->setFocus();
            e->selectAll();
            QTest::keyClick(e, Qt::Key_Delete);
            commitText(e, QString::fromUtf8(text));
        }
        // Closing hands the edits on to the company row whatever the runner returns. They reach
        // the database only with the A_COMMITExecute below.
        w.close();
        return 0;
    });
    d.B_H_FUKURIHIClick();
    d.A_COMMITExecute();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
    EXPECT_TRUE(stored("T_KAISYA", "H_FUKURIHI_CALC_FLG").isNull());
    EXPECT_EQ(storedText("T_KAISYA", "ROUMUHI_HOU"), QStringLiteral("労務費率"));
    EXPECT_DOUBLE_EQ(stored("T_KAISYA", "ROUMUHI_RITSU").toDouble(), 35.0);
    EXPECT_DOUBLE_EQ(stored("T_KAISYA", "KOYO_RITSU").toDouble(), 1.55);
    EXPECT_DOUBLE_EQ(stored("T_KAISYA", "ROSAI_K_RITSU").toDouble(), 80.0);
    EXPECT_EQ(storedText("T_KAISYA", "JIDO_STR"), QStringLiteral("拠出金"));

    // Shown again from the saved row.
    TF_kaisya &again = open();
    SetModalRunner([&](QDialog &) {
        again.F_kaisya_h_fukurihi->show();
        EXPECT_FALSE(again.F_kaisya_h_fukurihi->CHK_H_FUKURIHI_CALC_FLG->isChecked());
        EXPECT_EQ(again.F_kaisya_h_fukurihi->E_ROUMUHI_RITSU->text(), QStringLiteral("35"));
        again.F_kaisya_h_fukurihi->close();
        return 0;
    });
    again.B_H_FUKURIHIClick();
}

// Each round checks what the rounding dialog proposes for a stored row, then accepts one choice,
// cancels another and saves. The label must show the accepted choice throughout.
TEST_F(KaisyaTest, RoundingDefaultsGoThroughTheRoundingDialog)
{
    struct Case {
        QVariant keta;
        QVariant hasu;
        QVariant keiHasu;
        const char *radio;
        QString mode;
    };
    // 5 is not one of the steps offered, so the dialog falls back to 1. The rounding mode comes
    // from the stored value, if that is NULL from KEI_HASU, and if both are NULL it is 四捨五入.
    const std::vector<Case> cases{
        {5, QStringLiteral("切捨て"), QStringLiteral("四捨五入"), "RB_1", QStringLiteral("切捨て")},
        {1000, QVariant(), QStringLiteral("切上げ"), "RB_1000", QStringLiteral("切上げ")},
        {10, QVariant(), QVariant(), "RB_10", QStringLiteral("四捨五入")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.radio);
        exec(QStringLiteral("UPDATE T_KAISYA SET INI_MARUME_KETA = :V"), c.keta);
        exec(QStringLiteral("UPDATE T_KAISYA SET INI_MARUME_HASU = :V"), c.hasu);
        exec(QStringLiteral("UPDATE T_KAISYA SET KEI_HASU = :V"), c.keiHasu);
        TF_kaisya &d = open();
        SetModalRunner([&](QDialog &w) {
            auto *m = qobject_cast<TF_m_tanka_marume *>(&w);
            EXPECT_NE(m, nullptr);
            if (!m)
                return 0;
            EXPECT_TRUE(m->findChild<QRadioButton *>(QLatin1String(c.radio))->isChecked());
            EXPECT_EQ(m->CB_TAX_KUBUN->currentText(), c.mode);
            m->show();
            // Step and mode differ from what each case starts with, so the label below can come
            // only from this choice.
            m->RB_10000->setChecked(true);
            m->CB_TAX_KUBUN->setCurrentText(QStringLiteral("切捨て"));
            m->B_OKClick();
            return 1;
        });
        d.L_MARUMEClick();
        EXPECT_EQ(d.L_MARUME->text(), QStringLiteral("10,000円未満切捨て"));
        // Cancelled: nothing changes.
        SetModalRunner([](QDialog &w) {
            auto *m = qobject_cast<TF_m_tanka_marume *>(&w);
            m->show();
            // A different step is selected before cancelling, so a dialog that applied it all the
            // same would change the label.
            m->RB_10->setChecked(true);
            m->B_CANCELClick();
            return 0;
        });
        d.L_MARUMEClick();
        EXPECT_EQ(d.L_MARUME->text(), QStringLiteral("10,000円未満切捨て"));
        SetModalRunner({});
        // KEI_HASU is a required list and the third case left it NULL, which would stop the save
        // with a message. It is filled in the dataset only after the fallback has been tested.
        dm.CDS_KAISYA->Edit();
        dm.CDS_KAISYA->FieldByName(QStringLiteral("KEI_HASU")).SetAsString(QStringLiteral("四捨五入"));
        d.A_COMMITExecute();
        EXPECT_EQ(stored("T_KAISYA", "INI_MARUME_KETA").toInt(), 10000);
        EXPECT_EQ(storedText("T_KAISYA", "INI_MARUME_HASU"), QStringLiteral("切捨て"));
    }
}

// Needs no database: the dialog works on its own values, so a plain TEST without the fixture is
// enough.
TEST(TankaMarumeTest, DefaultsAndEscape)
{
    TF_m_tanka_marume m;
    EXPECT_EQ(m.windowTitle(), QStringLiteral("見積単価の丸め処理"));
    m.show();
    EXPECT_TRUE(m.RB_1->isChecked());
    EXPECT_EQ(m.CB_TAX_KUBUN->currentText(), QStringLiteral("切上げ"));
    m.B_OKClick();
    EXPECT_TRUE(m.OK_FLG);
    EXPECT_EQ(m.MARUME_KETA, 1);

    // Pairs of the step passed in and the step selected afterwards. 7 matches no button and
    // selects 1.
    const std::vector<std::pair<int, int>> keta{{10000, 10000}, {1000, 1000}, {100, 100}, {10, 10}, {1, 1}, {7, 1}};
    for (const auto &[in, out] : keta) {
        m.SelectKeta(in);
        EXPECT_EQ(m.SelectedKeta(), out) << in;
    }

    TF_m_tanka_marume e;
    e.show();
    // Escape must act as a cancel: the window closes and OK_FLG stays false.
    QTest::keyClick(&e, Qt::Key_Escape);
    EXPECT_FALSE(e.isVisible());
    EXPECT_FALSE(e.OK_FLG);
}

}  // namespace

// ---------------------------------------------------------------- refused values

TEST_F(KaisyaTest, RefusedValuesAreNamedAndFocusedAndTheCorrectedRecordSaves)
{
    // Messages of refusals come once the event that caused them is over.
    auto settle = [] {
        // Handling one event may post another, so several passes are made to let a delayed message
        // come up.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    TF_kaisya &d = open();
    TF_kaisya_h_fukurihi &w = *d.F_kaisya_h_fukurihi;
    // The counterpart of type() for the welfare dialog, whose edits are found through Edit() and
    // not through FieldWidget().
    auto typeIn = [&](const QString &field, const QString &text) {
        QLineEdit *e = w.Edit(field);
        ASSERT_NE(e, nullptr);
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
        commitText(e, text);
    };

    // A rate that is no number, in the welfare dialog: named by its row,
    // the focus back on it, and the dialog does not close with it.
    SetModalRunner([&](QDialog &) {
        w.show();
        typeIn(QStringLiteral("KOYO_RITSU"), QStringLiteral("abc"));
        // Leaving the field is what gets the bad text checked. Its message comes only later, so
        // close() must refuse by itself while nothing has been shown yet.
        w.E_ROUMUHI_RITSU->setFocus();
        w.close();
        EXPECT_TRUE(w.isVisible());
        settle();
        EXPECT_EQ(shown.value(0), QStringLiteral("雇用保険の料率に数値を入力してください。"));
        EXPECT_EQ(requests.at(0).icon, MessageBox::Icon::Warning);
        EXPECT_EQ(w.focusWidget(), w.Edit(QStringLiteral("KOYO_RITSU")));
        shown.clear();
        // With a proper number in place, the same close() must go through.
        typeIn(QStringLiteral("KOYO_RITSU"), QStringLiteral("1.5"));
        w.close();
        EXPECT_FALSE(w.isVisible());
        return 0;
    });
    d.B_H_FUKURIHIClick();
    // Processes the remaining events, so a late message about the corrected rate would be caught
    // here.
    settle();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();

    // A tax rate that is no number stops the save with its message, on the
    // tab page and in the field.
    d.PageControl->setCurrentIndex(3);
    type("TAX_RITSU", QStringLiteral("8x.5"));
    // A valid edit after the bad one: its column must still be NULL once the save has been
    // stopped.
    type("KAISYA_NAME", QStringLiteral("鷺沼工務店"));
    d.A_COMMITExecute();
    settle();
    // Exactly one message is expected: neither the tax-rate confirmation nor the general save
    // error may follow a value that could not be read.
    EXPECT_EQ(shown, QStringList{QStringLiteral("消費税率に数値を入力してください。")});
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.OK_FLG);
    EXPECT_EQ(d.focusWidget(), d.FieldWidget(QStringLiteral("TAX_RITSU")));
    EXPECT_TRUE(stored("T_KAISYA", "KAISYA_NAME").isNull());

    // Corrected, the record saves with everything typed before.
    shown.clear();
    type("TAX_RITSU", QStringLiteral("8.5"));
    answers = {Result::Yes};  // the changed tax rate is confirmed
    d.A_COMMITExecute();
    settle();
    // The count is asserted before shown[0] is read. One message means that only the tax-rate
    // question was asked.
    ASSERT_EQ(shown.size(), 1) << shown.join(u'|').toStdString();
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("消費税率が変更されました。")));
    EXPECT_TRUE(d.OK_FLG);
    EXPECT_DOUBLE_EQ(stored("T_KAISYA", "TAX_RITSU").toDouble(), 8.5);
    // The rate corrected in the welfare dialog was waiting in the company row and is saved
    // together with the fields of the main dialog.
    EXPECT_DOUBLE_EQ(stored("T_KAISYA", "KOYO_RITSU").toDouble(), 1.5);
    EXPECT_EQ(storedText("T_KAISYA", "KAISYA_NAME"), QStringLiteral("鷺沼工務店"));
}
