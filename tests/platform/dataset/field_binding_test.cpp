// Edit widgets bound to dataset fields: showing the current record, writing
// typed text through the field's handler, check boxes with a NULL state,
// read-only fields and typed length.

#include "platform/dataset/field_binding.h"

#include "tests/platform/dataset/dataset_ui_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QValidator>

#include <gtest/gtest.h>

using namespace ds;
using dsui_test::S;
using dsui_test::Sheet;

namespace {

void leave(QWidget *w)
{
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &out);
}

void type(QLineEdit &e, const QString &text)
{
    e.selectAll();
    QTest::keyClicks(&e, text);
}

}  // namespace

TEST(FieldBinding, LineEditShowsTheRecordAndWritesTypedTextOnLeaving)
{
    Sheet t;
    QLineEdit name, price, total, kindName;
    FieldBinding bName(t.cds, S("NAME"), &name);
    FieldBinding bPrice(t.cds, S("PRICE"), &price);
    FieldBinding bTotal(t.cds, S("TOTAL"), &total);
    FieldBinding bKind(t.cds, S("KIND_NAME"), &kindName);
    EXPECT_EQ(name.text(), S("りんご"));
    EXPECT_EQ(price.text(), S("¥100"));
    EXPECT_EQ(kindName.text(), S("材料"));
    EXPECT_TRUE(total.isReadOnly());
    EXPECT_TRUE(kindName.isReadOnly());
    EXPECT_FALSE(name.isReadOnly());

    // Scrolling shows the other record.
    t.cds.Next();
    EXPECT_EQ(name.text(), S("みかん"));
    EXPECT_EQ(price.text(), S("¥200"));
    EXPECT_EQ(total.text(), S("400"));

    // Typing alone changes nothing; leaving writes through the handler (cut to five).
    type(price, S("250"));
    EXPECT_TRUE(bPrice.hasPendingText());
    EXPECT_EQ(t.cds.State(), DataSetState::Browse);
    leave(&price);
    EXPECT_EQ(t.cds.State(), DataSetState::Edit);
    EXPECT_EQ(t.f("PRICE").AsFloat(), 250);
    EXPECT_EQ(price.text(), S("¥250"));
    EXPECT_EQ(total.text(), S("500")) << "the calculated field follows";

    type(name, S("ABCDEFGH"));
    QTest::keyClick(&name, Qt::Key_Return);
    EXPECT_EQ(t.f("NAME").AsString(), S("ABCDE"));
    EXPECT_EQ(name.text(), S("ABCDE"));
    EXPECT_FALSE(bName.hasPendingText());

    // Cancel shows the stored values again.
    t.cds.Cancel();
    EXPECT_EQ(name.text(), S("みかん"));
    EXPECT_EQ(price.text(), S("¥200"));

    // Leaving without typing does not start an edit; Escape drops typed text.
    leave(&name);
    EXPECT_EQ(t.cds.State(), DataSetState::Browse);
    type(name, S("zz"));
    QTest::keyClick(&name, Qt::Key_Escape);
    EXPECT_EQ(name.text(), S("みかん"));
    leave(&name);
    EXPECT_EQ(t.cds.State(), DataSetState::Browse);

    // Values written elsewhere are shown at once.
    t.cds.Edit();
    t.f("NAME").SetAsString(S("かき"));
    EXPECT_EQ(name.text(), S("かき"));
    t.cds.Post();

    // A closed dataset leaves the widgets empty and read-only.
    t.cds.Close();
    EXPECT_EQ(name.text(), QString());
    EXPECT_TRUE(name.isReadOnly());
}

TEST(FieldBinding, AbortsAndErrorsKeepTheTypedTextForCorrection)
{
    Sheet t;
    QLineEdit name, price;
    FieldBinding bName(t.cds, S("NAME"), &name);
    FieldBinding bPrice(t.cds, S("PRICE"), &price);
    QStringList errors;
    QObject::connect(&bPrice, &FieldBinding::editError, [&](const QString &m) { errors << m; });
    QObject::connect(&bName, &FieldBinding::editError, [&](const QString &m) { errors << m; });
    // The refusals the application is told of (to put the focus back).
    QStringList refusals;
    const bool had = FieldBinding::HasRefusalHandler();
    if (!had)
        FieldBinding::SetRefusalHandler([&](FieldBinding &, const QString &m) { refusals << m; });

    // The rule said why itself (a silent abort): the text stays, the
    // refusal comes without a message of its own, nothing is stored.
    type(name, S("x"));
    EXPECT_FALSE(bName.commit());
    EXPECT_EQ(name.text(), S("x"));
    EXPECT_TRUE(bName.hasPendingText());
    EXPECT_EQ(t.f("NAME").AsString(), S("りんご"));
    EXPECT_TRUE(errors.isEmpty());
    if (!had) {
        EXPECT_EQ(refusals, QStringList{QString()});
        FieldBinding::SetRefusalHandler({});
    }
    // Escape gives the typed text up: the stored value shows again.
    QTest::keyClick(&name, Qt::Key_Escape);
    EXPECT_FALSE(bName.hasPendingText());
    EXPECT_EQ(name.text(), S("りんご"));

    type(price, S("abc"));
    leave(&price);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], S("'abc' は有効な浮動小数点数ではありません。"));
    EXPECT_EQ(price.text(), S("abc"));
    EXPECT_TRUE(bPrice.hasPendingText());
    EXPECT_EQ(t.f("PRICE").AsFloat(), 100);

    // A toolbar save commits what is still typed before it posts.
    type(price, S("120"));
    EXPECT_TRUE(FieldBinding::CommitPending(t.cds));
    t.cds.Post();
    EXPECT_EQ(t.f("PRICE").AsFloat(), 120);
    EXPECT_EQ(price.text(), S("¥120"));

    // Moving to another record drops typed text.
    type(price, S("999"));
    t.cds.Next();
    EXPECT_EQ(price.text(), S("¥200"));
    EXPECT_FALSE(bPrice.hasPendingText());
}

// A window's save first writes what is typed into any of its own fields; one
// refused stops it with its text kept, and fields of other windows are left
// alone. A refusal names the field by its caption, else by the label it
// stands beside on its window.
TEST(FieldBinding, AWindowsSaveTakesTheTextOfItsFieldsThroughTheirChecks)
{
    Sheet t;
    QWidget window;
    auto *grid = new QGridLayout(&window);
    auto *name = new QLineEdit(&window);
    auto *price = new QLineEdit(&window);
    grid->addWidget(new QLabel(S("品名"), &window), 0, 0);
    grid->addWidget(name, 0, 1);
    grid->addWidget(new QLabel(S("単価"), &window), 1, 0);
    grid->addWidget(price, 1, 1);
    Sheet other;
    QLineEdit elsewhere;
    FieldBinding bName(t.cds, S("NAME"), name);
    FieldBinding bPrice(t.cds, S("PRICE"), price);
    FieldBinding bElsewhere(other.cds, S("PRICE"), &elsewhere);
    QStringList errors;
    QObject::connect(&bPrice, &FieldBinding::editError, [&](const QString &m) { errors << m; });

    type(*price, S("12x"));
    type(elsewhere, S("1x"));
    EXPECT_FALSE(FieldBinding::CommitPendingIn(window));
    EXPECT_EQ(errors, QStringList{S("単価に数値を入力してください。")});
    EXPECT_EQ(price->text(), S("12x"));
    EXPECT_EQ(bPrice.enteredText(), S("12x"));
    EXPECT_EQ(t.f("PRICE").AsFloat(), 100);
    EXPECT_TRUE(bElsewhere.hasPendingText());

    errors.clear();
    bPrice.setCaption(S("見積単価"));
    EXPECT_FALSE(FieldBinding::CommitPendingIn(window));
    EXPECT_EQ(errors, QStringList{S("見積単価に数値を入力してください。")});

    type(*price, S("250"));
    type(*name, S("Kaki"));
    EXPECT_TRUE(FieldBinding::CommitPendingIn(window));
    EXPECT_EQ(t.f("PRICE").AsFloat(), 250);
    EXPECT_EQ(t.f("NAME").AsString(), S("Kaki"));
    EXPECT_TRUE(bElsewhere.hasPendingText());
    EXPECT_EQ(bPrice.enteredText(), t.f("PRICE").EditText());
}

TEST(FieldBinding, CheckBoxWritesItsValuesWithNullForUnchecked)
{
    struct Case {
        const char *what;
        QVariant checked, unchecked;
    } cases[] = {
        {"one or NULL", S("1"), QVariant()},
        {"a mark or NULL", S("○"), QVariant()},
        {"two texts", S("T"), S("F")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Sheet t;
        t.cds.Edit();
        t.f("FLG").SetValue(c.checked);
        t.cds.Post();
        QCheckBox box;
        FieldBinding b(t.cds, S("FLG"), &box);
        b.setCheckValues(c.checked, c.unchecked);
        EXPECT_TRUE(box.isChecked());

        box.click();
        EXPECT_EQ(t.cds.State(), DataSetState::Edit);
        EXPECT_EQ(t.f("FLG").Value(), c.unchecked);
        EXPECT_EQ(t.f("FLG").IsNull(), c.unchecked.isNull());
        EXPECT_FALSE(box.isChecked());
        box.click();
        EXPECT_EQ(t.f("FLG").AsString(), c.checked.toString());
        t.cds.Post();

        t.cds.Next();  // a NULL flag
        EXPECT_FALSE(box.isChecked());
        t.cds.Prior();
        EXPECT_TRUE(box.isChecked());

        // Read-only: a click changes nothing.
        b.setReadOnly(true);
        box.click();
        EXPECT_TRUE(box.isChecked());
        EXPECT_EQ(t.cds.State(), DataSetState::Browse);
    }
}

TEST(FieldBinding, MemoAndComboWidgetsRoundTrip)
{
    Sheet t;
    QPlainTextEdit memo;
    QTextEdit rich;
    QComboBox kind;
    kind.setEditable(true);
    kind.addItems({S("A"), S("B")});
    FieldBinding bMemo(t.cds, S("MEMO"), &memo);
    FieldBinding bRich(t.cds, S("NAME"), &rich);
    FieldBinding bKind(t.cds, S("KIND"), &kind);
    EXPECT_EQ(memo.toPlainText(), QString());
    EXPECT_EQ(rich.toPlainText(), S("りんご"));
    EXPECT_EQ(kind.currentText(), S("A"));

    memo.setPlainText(S("一行目\n二行目"));
    EXPECT_TRUE(bMemo.hasPendingText());
    leave(&memo);
    EXPECT_EQ(t.f("MEMO").AsString(), S("一行目\n二行目"));

    rich.setPlainText(S("ぶどうジュース"));
    leave(&rich);
    EXPECT_EQ(rich.toPlainText(), S("ぶどうジュ")) << "cut by the handler, shown back";

    // A picked item is written at once; typed text on leaving.
    kind.setCurrentIndex(1);
    emit kind.activated(1);
    EXPECT_EQ(t.f("KIND").AsString(), S("B"));
    EXPECT_FALSE(bKind.hasPendingText());
    kind.setEditText(S("A"));
    leave(&kind);
    EXPECT_EQ(t.f("KIND").AsString(), S("A"));
    t.cds.Post();

    t.cds.Next();
    EXPECT_EQ(memo.toPlainText(), QString());
    EXPECT_EQ(rich.toPlainText(), S("みかん"));
    EXPECT_EQ(kind.currentText(), S("B"));
    EXPECT_FALSE(bMemo.hasPendingText());
}

TEST(FieldBinding, TypedAndPastedTextIsCutToTheFieldWidthInCharacters)
{
    Sheet t;
    QLineEdit name, price;
    FieldBinding bName(t.cds, S("NAME"), &name);  // five characters
    FieldBinding bPrice(t.cds, S("PRICE"), &price);
    ASSERT_NE(name.validator(), nullptr);
    EXPECT_EQ(price.validator(), nullptr);

    type(name, S("123456789"));
    EXPECT_EQ(name.text(), S("12345"));

    // Pasted text keeps its beginning as far as there is room, wherever the
    // caret is, and characters outside the basic plane count once.
    struct Case {
        const char *before;
        int caret;
        const char *pasted;
        const char *after;
    };
    const Case cases[] = {
        {"", 0, "abcdefgh", "abcde"},
        {"ab", 1, "XYZW", "aXYZb"},
        {"abc", 3, "𠮷𠮷𠮷", "abc𠮷𠮷"},
        {"𠮷", 0, "xyzuvw", "xyzu𠮷"},
        {"abcde", 2, "Z", "abcde"},
    };
    for (const Case &c : cases) {
        name.setText(S(c.before));
        name.setCursorPosition(c.caret);  // in UTF-16 units
        QGuiApplication::clipboard()->setText(S(c.pasted));
        name.paste();
        EXPECT_EQ(name.text(), S(c.after)) << c.before << " + " << c.pasted;
    }
    // The cut text is written like typed text.
    name.setFocus();
    name.clear();
    QGuiApplication::clipboard()->setText(S("かきくけこさしす"));
    name.paste();
    EXPECT_TRUE(bName.hasPendingText());
    EXPECT_TRUE(bName.commit());
    EXPECT_EQ(t.f("NAME").AsString(), S("かきくけこ"));

    bName.setLimitLength(false);
    type(name, S("123456789"));
    EXPECT_EQ(name.text(), S("123456789"));
}

// A one-line edit of a text field turns the tabs and line breaks of a paste
// into spaces (one for CR LF), with or without the width limit; the caret
// stays after the pasted text.
TEST(FieldBinding, APasteTakesTabsAndLineBreaksAsSpaces)
{
    Sheet t;
    QLineEdit name, free;
    FieldBinding bName(t.cds, S("NAME"), &name);  // five characters
    FieldBinding bFree(t.cds, S("NAME"), &free);
    bFree.setLimitLength(false);
    struct Case {
        QLineEdit *edit;
        const char *before;
        int caret;
        const char *pasted;
        const char *after;
        int caretAfter;
    };
    const Case cases[] = {
        {&free, "", 0, "\tBoard\t\t95\r\n", " Board  95 ", 11},
        {&free, "ab", 1, "x\r\ny\nz\rw", "ax y z wb", 8},
        {&free, "", 0, "a\u2028b\u2029c\vd\fe", "a b c d e", 9},
        {&name, "", 0, "a\r\nbcdefg", "a bcd", 5},
        {&name, "a", 1, "\t\t", "a  ", 3},
    };
    for (const Case &c : cases) {
        c.edit->setText(S(c.before));
        c.edit->setCursorPosition(c.caret);
        QGuiApplication::clipboard()->setText(S(c.pasted));
        c.edit->paste();
        EXPECT_EQ(c.edit->text(), S(c.after)) << c.pasted;
        EXPECT_EQ(c.edit->cursorPosition(), c.caretAfter) << c.pasted;
    }
    free.setFocus();
    free.selectAll();
    QGuiApplication::clipboard()->setText(S("x\ty"));
    free.paste();
    EXPECT_TRUE(bFree.commit());
    EXPECT_EQ(t.f("NAME").AsString(), S("x y"));
}

// A paste that was cut says so once, naming the field and how much was
// dropped; keys typed into a full field and pastes that fit say nothing.
TEST(FieldBinding, APasteThatWasCutIsReportedOnce)
{
    Sheet t;
    QLineEdit name;
    FieldBinding bName(t.cds, S("NAME"), &name);  // five characters
    bName.setCaption(S("工事名"));
    QStringList told;
    FieldBinding::SetCutHandler([&](FieldBinding &b, const QString &text) {
        EXPECT_EQ(&b, &bName);
        told << text;
    });
    struct Case {
        const char *before;
        const char *pasted;
        int reports;
    };
    const Case cases[] = {{"", "abcdefgh", 1}, {"ab", "XYZW", 1}, {"", "abcde", 0}, {"abc", "𠮷𠮷", 0}};
    for (const Case &c : cases) {
        told.clear();
        name.setText(S(c.before));
        name.end(false);
        QGuiApplication::clipboard()->setText(S(c.pasted));
        name.paste();
        QCoreApplication::processEvents();
        EXPECT_EQ(told.size(), c.reports) << c.before << " + " << c.pasted;
    }
    told.clear();
    name.setText(S("ab"));
    name.end(false);
    QGuiApplication::clipboard()->setText(S("XYZW"));
    name.paste();
    QCoreApplication::processEvents();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0], S("工事名：文字数が多すぎるため、入りきらない1文字を切り捨てました。（5文字まで）"));
    EXPECT_EQ(name.text(), S("abXYZ"));

    // Typing on into the full field drops each key without a word.
    told.clear();
    name.end(false);
    QTest::keyClicks(&name, S("123"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(told.isEmpty());
    EXPECT_EQ(name.text(), S("abXYZ"));
    FieldBinding::SetCutHandler({});
}
