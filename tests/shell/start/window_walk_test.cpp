// The registry walk's keys and places: every dialog the main window opens
// answers each access letter it shows (Alt with the letter reaches its
// control, no letter is shown twice) and Return pressed in its first field
// does something; every window opens within a 1366×768 screen, also from
// a stored place that no longer fits and on its second opening; a message
// box asked for the main window while an editor is up stands over that
// editor. Real key events on the offscreen display.

#include "app/settings/main_settings.h"
#include "data/modules/data_modules.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/invoice/f_seikyu_sub.h"
#include "editors/project/f_koji_sub.h"
#include "editors/purchasing/f_tyumon_sub.h"
#include "editors/purchasing/f_yosan_sub.h"
#include "app/grid/multi_title_grid.h"
#include "editors/window/editor_frame.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/dataset/field_binding.h"
#include "platform/db/fbdb.h"
#include "platform/os/registry.h"
#include "platform/ui/file_prompt.h"
#include "platform/ui/message_box.h"
#include "shell/main/f_main.h"
#include "shell/start/windows.h"
#include "tests/support/menu_walker.h"
#include "tests/support/laptop_screen.h"
#include "tests/support/program_home.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcutEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QAction>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

namespace {

// Takes the shortcut events that reach the watched control and keeps them
// from acting: a letter proves it reaches its control without running it.
class LetterProbe : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Shortcut)
            return false;
        reached << watched;
        ambiguous = ambiguous || static_cast<QShortcutEvent *>(event)->isAmbiguous();
        return true;
    }
    QList<QObject *> reached;
    bool ambiguous = false;
};

class WindowWalkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An editor closed unsaved is left without its save question.
        autoSaveSelect = window::TEditorFrame::AutoSaveSelect;
        window::TEditorFrame::AutoSaveSelect = [](QWidget *) { return false; };
        testprogram::PrepareStart(home, db);
        if (HasFatalFailure())
            return;
        beforeMain();
        MessageBox::setOwnerRule(&ui::BoxOwner);
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            boxes << r.text;
            owners << r.parent;
            switch (r.buttons) {
            case MessageBox::Buttons::Ok:
                return MessageBox::Result::Ok;
            case MessageBox::Buttons::OkCancel:
                return MessageBox::Result::Cancel;
            default:
                return MessageBox::Result::No;
            }
        });
        FilePrompt::setAnswerer([this](const FilePrompt::Request &r) {
            asked << r.title;
            return QString();
        });
        CreateDataModules();
        start::RegisterWindows();
        main = std::make_unique<TF_main>(QStringList{});
        ASSERT_FALSE(main->CONNECT_NG_FLG) << boxes.join('\n').toStdString();
        main->FormActivate();
        main->show();
        // The folders the settings name exist, so that the settings' own checks pass.
        QDir().mkpath(settings::Current().GRIDPass);
        QDir().mkpath(settings::Current().BACKUPPass);
    }
    void TearDown() override
    {
        main.reset();
        FreeDataModules();
        MessageBox::setAnswerer({});
        MessageBox::setOwnerRule({});
        FilePrompt::setAnswerer({});
        window::TEditorFrame::AutoSaveSelect = autoSaveSelect;
    }
    virtual void beforeMain() {}
    decltype(window::TEditorFrame::AutoSaveSelect) autoSaveSelect;

    // Runs `open`, which shows a modal window, runs `check` on it while it
    // is up and closes what is still up.
    void whileUp(const QString &name, const std::function<void()> &open, const std::function<void(QDialog *)> &check)
    {
        bool seen = false;
        bool returned = false;
        QPointer<QWidget> before = QApplication::activeModalWidget();
        std::function<void()> hook = [&] {
            auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!modal || modal == before || !modal->isVisible()) {
                if (!returned)
                    QTimer::singleShot(10, hook);
                return;
            }
            seen = true;
            QPointer<QDialog> m(modal);
            // What the window asks on opening (a new invoice's estimates) is
            // declined, as the user may.
            QTimer closer;
            QObject::connect(&closer, &QTimer::timeout, [&] {
                auto *other = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                if (other && other != m)
                    other->reject();
            });
            closer.start(50);
            auto *invoice = qobject_cast<TF_seikyu_sub *>(modal);
            (void)QTest::qWaitFor([&] { return !m || (m->isEnabled() && (!invoice || invoice->StartUpDone()) &&
                                                QApplication::focusWidget() &&
                                                m->isAncestorOf(QApplication::focusWidget())); },
                            5000);
            closer.stop();
            if (m)
                check(m);
            if (m && m->isVisible())
                m->QDialog::done(QDialog::Rejected);
        };
        QTimer::singleShot(0, hook);
        open();
        returned = true;
        QCoreApplication::processEvents();
        EXPECT_TRUE(seen) << name.toStdString() << " showed no window";
    }

    // Every access letter in sight on every page of the dialog: no letter
    // twice, a label's letter leads to its field, and Alt with the letter
    // reaches its control.
    void pressLetters(QDialog *dialog, const QString &name)
    {
        SCOPED_TRACE(name.toStdString());
        std::vector<std::pair<QTabWidget *, int>> pages{{nullptr, -1}};
        for (QTabWidget *tabs : dialog->findChildren<QTabWidget *>())
            if (tabs->isVisible())
                for (int i = 0; i < tabs->count(); ++i)
                    if (tabs->isTabEnabled(i))
                        pages.emplace_back(tabs, i);
        QSet<QObject *> done;
        int count = 0;
        for (const auto &[tabs, page] : pages) {
            if (tabs)
                tabs->setCurrentIndex(page);
            QCoreApplication::processEvents();
            struct Target {
                QWidget *control;
                QKeyCombination key;
                QString text;
                int tab = -1;  // a tab of the bar `control`
            };
            std::vector<Target> targets;
            QMap<int, QStringList> byKey;
            for (QWidget *w : dialog->findChildren<QWidget *>()) {
                if (!w->isVisible() || w->window() != dialog)
                    continue;
                if (auto *bar = qobject_cast<QTabBar *>(w)) {
                    for (int i = 0; i < bar->count(); ++i) {
                        const QKeySequence key = QKeySequence::mnemonic(bar->tabText(i));
                        if (!key.isEmpty() && bar->isTabEnabled(i)) {
                            targets.push_back({bar, key[0], bar->tabText(i), i});
                            byKey[key[0].toCombined()] << bar->tabText(i);
                        }
                    }
                    continue;
                }
                QString text;
                // A tool button made from an action shows the action's letter.
                if (auto *tb = qobject_cast<QToolButton *>(w); tb && tb->defaultAction())
                    text = tb->defaultAction()->text();
                else if (auto *b = qobject_cast<QAbstractButton *>(w))
                    text = b->text();
                else if (auto *l = qobject_cast<QLabel *>(w))
                    text = l->text();
                else if (auto *g = qobject_cast<QGroupBox *>(w))
                    text = g->title();
                const QKeySequence key = QKeySequence::mnemonic(text);
                if (key.isEmpty())
                    continue;
                if (auto *l = qobject_cast<QLabel *>(w); l && !l->buddy()) {
                    ADD_FAILURE() << "the label " << text.toStdString() << " shows a letter that leads nowhere";
                    continue;
                }
                if (!w->isEnabled())
                    continue;
                targets.push_back({w, key[0], text});
                byKey[key[0].toCombined()] << text;
            }
            // A letter two controls show (as their captions have it) goes to
            // one of them at each press, in turn.
            for (auto it = byKey.cbegin(); it != byKey.cend(); ++it) {
                if (it.value().size() < 2)
                    continue;
                shared << QStringLiteral("%1: %2").arg(name, it.value().join(u'|'));
                LetterProbe probe;
                QList<QObject *> group;
                for (const Target &t : targets)
                    if (t.key.toCombined() == it.key() && t.tab < 0) {
                        group << t.control;
                        t.control->installEventFilter(&probe);
                    }
                if (group.size() != it.value().size())
                    continue;  // a tab among them: its bar takes the key itself
                QWidget *at = QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
                const QKeyCombination key = QKeyCombination::fromCombined(it.key());
                QTest::keyClick(at, key.key(), key.keyboardModifiers());
                for (QObject *o : group)
                    o->removeEventFilter(&probe);
                EXPECT_EQ(probe.reached.size(), 1) << it.value().join(u'|').toStdString();
                EXPECT_TRUE(!probe.reached.isEmpty() && group.contains(probe.reached.first()));
            }
            for (const Target &t : targets) {
                if (byKey.value(t.key.toCombined()).size() != 1)
                    continue;
                QObject *id = t.tab < 0 ? static_cast<QObject *>(t.control) : nullptr;
                if (id && done.contains(id))
                    continue;
                if (id)
                    done << id;
                SCOPED_TRACE(t.text.toStdString());
                QWidget *at = QApplication::focusWidget() && dialog->isAncestorOf(QApplication::focusWidget())
                                  ? QApplication::focusWidget()
                                  : dialog;
                ++count;
                if (t.tab >= 0) {
                    auto *bar = static_cast<QTabBar *>(t.control);
                    QTest::keyClick(at, t.key.key(), t.key.keyboardModifiers());
                    EXPECT_EQ(bar->currentIndex(), t.tab);
                    if (tabs)
                        tabs->setCurrentIndex(page);
                    continue;
                }
                LetterProbe probe;
                t.control->installEventFilter(&probe);
                QTest::keyClick(at, t.key.key(), t.key.keyboardModifiers());
                t.control->removeEventFilter(&probe);
                EXPECT_EQ(probe.reached, QList<QObject *>{t.control}) << "Alt+letter did not reach it";
                EXPECT_FALSE(probe.ambiguous);
            }
        }
        letters << QStringLiteral("%1(%2)").arg(name).arg(count);
    }

    // Return in the first field moves the focus on, or confirms, or runs the
    // command the dialog is for: it does something.
    void pressReturn(QDialog *dialog, const QString &name)
    {
        SCOPED_TRACE(name.toStdString());
        QPointer<QDialog> d(dialog);
        QWidget *first = QApplication::focusWidget();
        ASSERT_TRUE(first && dialog->isAncestorOf(first));
        boxes.clear();
        asked.clear();
        bool confirmed = false;
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->isDefault())
                QObject::connect(b, &QPushButton::clicked, dialog, [&] { confirmed = true; });
        QTest::keyClick(first, Qt::Key_Return);
        QCoreApplication::processEvents();
        const bool moved = d && d->isVisible() && QApplication::focusWidget() != first;
        const bool closed = !d || !d->isVisible();
        EXPECT_TRUE(moved || closed || confirmed || !asked.isEmpty() || !boxes.isEmpty())
            << "Return on " << first->objectName().toStdString() << " did nothing";
    }

    QTemporaryDir home;
    std::unique_ptr<testdb::Copy> db;
    std::unique_ptr<TF_main> main;
    QStringList boxes;
    QList<QWidget *> owners;
    QStringList asked;
    QStringList letters;
    QStringList shared;
};

// Every registered dialog and the masters' record dialogs: their letters
// and Return from the first field.
TEST_F(WindowWalkTest, EveryDialogAnswersItsAccessLettersAndReturnFromItsFirstField)
{
    for (const QString &form : TF_main::RegisteredForms().dialogs) {
        if (!form.startsWith(QLatin1String("TF_")))
            continue;
        whileUp(form, [&] { main->OpenForm(form); }, [&](QDialog *d) { pressLetters(d, form); });
        whileUp(form, [&] { main->OpenForm(form); }, [&](QDialog *d) { pressReturn(d, form); });
    }
    for (const char *master : {"TF_custmor", "TF_hattyusaki", "TF_syain"}) {
        const QString form = QString::fromLatin1(master);
        ASSERT_TRUE(main->OpenForm(form));
        QWidget *w = main->ChildWindow(form);
        ASSERT_TRUE(w);
        const auto open = [&] { menuwalk::Choose(*w, QStringLiteral("toolbar"), QStringLiteral("新規 ［F1］")); };
        whileUp(form + QStringLiteral(" 新規"), open, [&](QDialog *d) { pressLetters(d, form + QStringLiteral(" 新規")); });
        whileUp(form + QStringLiteral(" 新規"), open, [&](QDialog *d) { pressReturn(d, form + QStringLiteral(" 新規")); });
    }
    std::cout << "letters: " << letters.join(QStringLiteral(", ")).toStdString() << std::endl;
    std::cout << "shared letters: " << shared.join(QStringLiteral(", ")).toStdString() << std::endl;
}

// A box asked for the main window, or for no window, while an editor is up
// stands over the editor; with nothing in front of it over the window named.
TEST_F(WindowWalkTest, AMessageStandsOverTheWindowThatAsks)
{
    main->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    owners.clear();
    MessageBox::information(QStringLiteral("main"), main.get());
    EXPECT_EQ(owners.value(0), main.get());

    whileUp(
        QStringLiteral("TF_mitsumori_sub"),
        [&] {
            TF_mitsumori_sub::OpenRequest r;
            r.isNew = true;
            TF_mitsumori_sub::RunModal(main.get(), *DM_db_m, *DM_db_lookup, r);
        },
        [&](QDialog *editor) {
            owners.clear();
            MessageBox::information(QStringLiteral("for the main window"), main.get());
            MessageBox::information(QStringLiteral("for no window"));
            MessageBox::information(QStringLiteral("for the editor"), editor);
            EXPECT_EQ(owners, (QList<QWidget *>{editor, editor, editor}));
            // The editor's own close question, asked by the document without a window.
            auto *field = qobject_cast<QLineEdit *>(QApplication::focusWidget());
            ASSERT_TRUE(field);
            QTest::keyClicks(field, QStringLiteral("7"));
            owners.clear();
            boxes.clear();
            editor->close();
            ASSERT_FALSE(owners.isEmpty()) << "no question";
            EXPECT_EQ(owners.value(0), editor) << boxes.join(u'|').toStdString();
        });
}

// ---- the laptop screen ----

// Runs on a 1366×768 screen: on another, runs itself again on one (the
// offscreen display configured so) and passes when that run passes.
class LaptopScreenTest : public WindowWalkTest {
protected:
    void SetUp() override
    {
        onLaptop = laptop::OnLaptopScreen();
        if (onLaptop)
            WindowWalkTest::SetUp();
    }
    void TearDown() override
    {
        if (onLaptop)
            WindowWalkTest::TearDown();
    }
    // Every window stored where it last stood on a larger screen: far right,
    // low, and taller and wider than this screen.
    void beforeMain() override
    {
        QStringList keys = {QStringLiteral("Fmain")};
        for (const char *f : {"F_mitsumori_sub", "F_seikyu_sub", "F_tyumon_sub", "F_koji_sub", "F_yosan_sub",
                              "F_import", "F_preview_vb", "F_buzai_list", "F_calendar", "F_zip"})
            keys << QString::fromLatin1(f);
        for (const QString &k : keys) {
            os::Registry reg;
            ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\") + k, true));
            reg.WriteBounds(300, 700, 1500, 900);
            reg.WriteInteger(QStringLiteral("P_WIDTH"), 300);
            reg.Flush();
        }
    }
    // The frame of `w` lies within the screen's available area.
    void within(QWidget *w, const QString &name)
    {
        ASSERT_TRUE(w) << name.toStdString();
        QCoreApplication::processEvents();
        const QRect area = w->screen()->availableGeometry();
        const QRect f = w->frameGeometry();
        EXPECT_TRUE(area.contains(f)) << name.toStdString() << " at " << f.x() << "," << f.y() << " " << f.width()
                                      << "x" << f.height() << " on " << area.width() << "x" << area.height();
        places << QStringLiteral("%1 %2,%3 %4x%5").arg(name).arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height());
    }
    // How each editor opens: the estimate and the invoice stored (a new one
    // when no id is given), order 0000060001 and the project `kojiId`.
    using Openers = std::vector<std::pair<const char *, std::function<void()>>>;
    Openers editorOpeners(const QString &mId, const QString &sId, const QString &kojiId)
    {
        return {
            {"TF_mitsumori_sub",
             [this, mId] {
                 TF_mitsumori_sub::OpenRequest r;
                 r.isNew = mId.isEmpty();
                 r.OPEN_M_ID = mId;
                 TF_mitsumori_sub::RunModal(main.get(), *DM_db_m, *DM_db_lookup, r);
             }},
            {"TF_seikyu_sub",
             [this, sId] {
                 TF_seikyu_sub::OpenRequest r;
                 r.isNew = sId.isEmpty();
                 r.OPEN_S_ID = sId;
                 TF_seikyu_sub::RunModal(main.get(), *DM_db_m, *DM_db_lookup, r);
             }},
            {"TF_tyumon_sub",
             [this] {
                 TF_tyumon_sub::OpenRequest r;
                 r.OPEN_T_ID = QStringLiteral("0000060001");
                 TF_tyumon_sub::RunModal(main.get(), *DM_db_m, *DM_db_lookup, r);
             }},
            {"TF_koji_sub",
             [this, kojiId] {
                 project::ProjectOpen open;
                 open.request.OPEN_KOJI_ID = kojiId;
                 project::RunProjectEditor(main.get(), open);
             }},
        };
    }
    bool onLaptop = false;
    QStringList places;
};

TEST_F(LaptopScreenTest, EveryWindowOpensWithinTheScreenFromItsStoredPlaceAndAgain)
{
    if (!onLaptop) {
        laptop::RunCurrentTestOnLaptop();
        return;
    }
    within(main.get(), QStringLiteral("TF_main"));
    const TF_main::Registered forms = TF_main::RegisteredForms();
    for (const QString &form : forms.windows) {
        ASSERT_TRUE(main->OpenForm(form)) << form.toStdString();
        within(main->OpenWindow(form), form);
    }
    for (const QString &form : forms.dialogs)
        if (form.startsWith(QLatin1String("TF_")))
            whileUp(form, [&] { main->OpenForm(form); }, [&](QDialog *d) { within(d, form); });

    DM_db_m->SQLC_DB.execute(
        QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME) VALUES ('0000090002', 'A-12', '見積の工事')"));
    DM_db_m->SQLC_DB.execute(QStringLiteral(
        "INSERT INTO T_TYUMON (T_ID, M_ID, M_ID_NO, T_NO, KOJI_NAME, TAX_RITSU, TAX_HASU, KEI_HASU, TANKA_KUBUN) "
        "VALUES ('0000060001', '0000090002', 1, 'A-12-001', '注文', 10, '切捨て', '切捨て', '税抜')"));
    const Openers editors = editorOpeners({}, {}, QStringLiteral("0000000000"));
    // Each editor from the place stored above, then from the place it was
    // closed at: the second opening stands where the first stood.
    for (const auto &[name, open] : editors) {
        QList<QRect> frames;
        for (const char *opening : {" first", " second"})
            whileUp(QLatin1String(name), open, [&](QDialog *d) {
                within(d, QLatin1String(name) + QLatin1String(opening));
                frames << d->frameGeometry();
                d->close();
            });
        ASSERT_EQ(frames.size(), 2) << name;
        EXPECT_EQ(frames[1], frames[0]) << name << ": the second opening moved";
    }
    std::cout << places.join(QStringLiteral(", ")).toStdString() << std::endl;
}

}  // namespace

// The bindings of `w` the user types text into (one-line and memo edits,
// editable combo boxes) over a stored text field of a table.
QList<ds::FieldBinding *> typedTextBindings(QWidget *w)
{
    QList<ds::FieldBinding *> out;
    for (ds::FieldBinding *b : w->findChildren<ds::FieldBinding *>()) {
        ds::Field *f = b->field();
        QWidget *edit = b->widget();
        auto *box = qobject_cast<QComboBox *>(edit);
        const bool typed = qobject_cast<QLineEdit *>(edit) || qobject_cast<QPlainTextEdit *>(edit) ||
                           (box && box->isEditable());
        if (f && typed && !b->isReadOnly() && f->Kind() == ds::FieldKind::Data &&
            f->DataType() == ds::FieldType::WideString && f->Size() > 0 && !f->DataSet().TableName.isEmpty())
            out << b;
    }
    return out;
}
// A field's text at its width, in wide characters.
QString brimFull(const ds::Field &f) { return QString(f.Size() / 4, QChar(0x5DE5)); }

// Those fields of `w` with the number of characters each takes, by the
// table row they are stored in.
struct TextFields {
    QString table;
    QString keyField;
    QVariant key;
    QMap<QString, int> chars;
};
QList<TextFields> textFieldsOf(QWidget *w)
{
    QMap<QString, TextFields> byRow;
    for (ds::FieldBinding *b : typedTextBindings(w)) {
        ds::Field *f = b->field();
        const ds::Field *key = nullptr;
        for (const ds::Field *k : f->DataSet().Fields())
            if (k->Flags.inKey)
                key = k;
        if (!key || key->IsNull() || key == f)
            continue;
        TextFields &t = byRow[f->DataSet().TableName + key->AsString()];
        t.table = f->DataSet().TableName;
        t.keyField = key->FieldName();
        t.key = key->Value();
        t.chars[f->FieldName()] = f->Size() / 4;
    }
    return byRow.values();
}
// Each of those fields filled to its width with wide characters.
void fillToTheBrim(fb::Connection &db, const QList<TextFields> &rows)
{
    for (const TextFields &t : rows) {
        QStringList sets;
        for (auto it = t.chars.cbegin(); it != t.chars.cend(); ++it)
            sets << QStringLiteral("%1 = '%2'").arg(it.key(), QString(it.value(), QChar(0x5DE5)));
        db.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = '%4'")
                       .arg(t.table, sets.join(QStringLiteral(", ")), t.keyField, t.key.toString()));
    }
}

// Every editor opened on a document whose every text field it lets the
// user type into holds as many wide characters as the field takes: the
// frame lies within the screen, and the window's least size, whatever the
// fields hold, is not larger than the screen, so the window can be made to
// fit it.
TEST_F(LaptopScreenTest, EveryEditorFitsTheScreenWhateverItsFieldsHold)
{
    if (!onLaptop) {
        laptop::RunCurrentTestOnLaptop();
        return;
    }
    fb::Connection &db = DM_db_m->SQLC_DB;
    db.execute(
        QStringLiteral("INSERT INTO T_KOJI (KOJI_ID, KOJI_NAME) VALUES ('0000000101', '工事')"));
    db.execute(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, KOJI_ID, TAX_HASU, KEI_HASU, "
                              "TANKA_KUBUN) VALUES ('0000090002', 'A-12', '見積の工事', '0000000101', '切捨て', "
                              "'切捨て', '税抜')"));
    db.execute(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, "
                              "KOMOKU_NAME) VALUES ('0000090101', '0000090002', '0000091101', '0000000000', 0, "
                              "'足場')"));
    db.execute(QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME, KOJI_ID, TAX_HASU, KEI_HASU) VALUES "
                              "('0000070001', 'S-7', '請求', '0000000101', '切捨て', '切捨て')"));
    db.execute(QStringLiteral("INSERT INTO T_SEIKYU_SUB (S_SUB_ID, S_ID, S_LINK_ID, P_S_LINK_ID, NODE_LEVEL, "
                              "KOMOKU_NAME) VALUES ('0000070101', '0000070001', '0000071101', '0000000000', 0, "
                              "'足場')"));
    db.execute(QStringLiteral(
        "INSERT INTO T_TYUMON (T_ID, M_ID, M_ID_NO, T_NO, KOJI_NAME, TAX_RITSU, TAX_HASU, KEI_HASU, TANKA_KUBUN) "
        "VALUES ('0000060001', '0000090002', 1, 'A-12-001', '注文', 10, '切捨て', '切捨て', '税抜')"));
    Openers editors =
        editorOpeners(QStringLiteral("0000090002"), QStringLiteral("0000070001"), QStringLiteral("0000000101"));
    editors.emplace_back("TF_yosan_sub", [&] { TF_yosan_sub::Open(main.get(), QStringLiteral("0000090002")); });
    // The least size of `d` and its frame fit the screen.
    auto fits = [&](QDialog *d, const QString &name) {
        within(d, name);
        const QSize area = d->screen()->availableGeometry().size();
        const QSize least = d->minimumSizeHint().expandedTo(d->minimumSize());
        EXPECT_LE(least.width(), area.width()) << name.toStdString();
        EXPECT_LE(least.height(), area.height()) << name.toStdString();
    };
    for (const auto &[name, open] : editors) {
        QList<TextFields> fields;
        whileUp(QLatin1String(name), open, [&](QDialog *d) {
            fields = textFieldsOf(d);
            d->close();
        });
        // The budget shows the estimate's texts, filled before it.
        fillToTheBrim(db, fields);
        whileUp(QLatin1String(name), open, [&](QDialog *d) {
            fits(d, QLatin1String(name));
            // The window shows what was stored.
            const QString run(40, QChar(0x5DE5));
            bool shown = d->windowTitle().contains(run);
            for (QLineEdit *e : d->findChildren<QLineEdit *>())
                shown = shown || e->text().contains(run);
            EXPECT_TRUE(shown) << name;
            d->close();
        });
    }
    // The master dialogs, each field filled to its width as it stands open.
    for (const char *master : {"TF_custmor", "TF_hattyusaki", "TF_syain", "TF_buzai", "TF_format"}) {
        const QString form = QString::fromLatin1(master);
        ASSERT_TRUE(main->OpenForm(form));
        QWidget *w = main->ChildWindow(form);
        ASSERT_TRUE(w);
        const auto open = [&] { menuwalk::Choose(*w, QStringLiteral("toolbar"), QStringLiteral("新規 ［F1］")); };
        whileUp(form, open, [&](QDialog *d) {
            for (ds::FieldBinding *b : typedTextBindings(d)) {
                if (auto *e = qobject_cast<QLineEdit *>(b->widget()))
                    e->setText(brimFull(*b->field()));
                else if (auto *m = qobject_cast<QPlainTextEdit *>(b->widget()))
                    m->setPlainText(brimFull(*b->field()));
                else if (auto *box = qobject_cast<QComboBox *>(b->widget()))
                    box->setEditText(brimFull(*b->field()));
            }
            QCoreApplication::processEvents();
            fits(d, form);
        });
    }
}

// The order editor maximised on the laptop: its total and tax stand under
// the lines, in sight while a line is typed, and follow what is typed as
// the header's boxes do.
TEST_F(LaptopScreenTest, TheOrderEditorMaximisedKeepsItsTotalsInSightWhileALineIsTyped)
{
    if (!onLaptop) {
        laptop::RunCurrentTestOnLaptop();
        return;
    }
    fb::Connection &db = DM_db_m->SQLC_DB;
    db.execute(QStringLiteral("UPDATE T_KAISYA SET TAX_RITSU = 10"));
    db.execute(
        QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME) VALUES ('0000090002', 'A-12', '見積の工事')"));
    db.execute(QStringLiteral(
        "INSERT INTO T_TYUMON (T_ID, M_ID, M_ID_NO, T_NO, KOJI_NAME, TAX_RITSU, TAX_HASU, KEI_HASU, TANKA_KUBUN, "
        "T_KEI_KOMI, T_TAX) VALUES ('0000060001', '0000090002', 1, 'A-12-001', '注文', 10, '切捨て', '切捨て', "
        "'税抜', 1100, 100)"));
    db.execute(QStringLiteral("INSERT INTO T_TYUMON_SUB (T_SUB_ID, T_ID, M_ID, KOMOKU_NAME, SU, T_TANKA, T_KEI) "
                              "VALUES ('0000061001', '0000060001', '0000090002', '足場', 2, 500, 1000)"));
    bool checked = false;
    whileUp(
        QStringLiteral("TF_tyumon_sub"),
        [&] {
            TF_tyumon_sub::OpenRequest r;
            r.OPEN_T_ID = QStringLiteral("0000060001");
            TF_tyumon_sub::RunModal(main.get(), *DM_db_m, *DM_db_lookup, r);
        },
        [&](QDialog *d) {
            auto *w = qobject_cast<TF_tyumon_sub *>(d);
            ASSERT_TRUE(w);
            w->showMaximized();
            ASSERT_TRUE(QTest::qWaitFor([&] { return w->isMaximized(); }, 2000));
            QCoreApplication::processEvents();
            within(w, QStringLiteral("TF_tyumon_sub maximised"));
            grid::TMultiTitleJvDBGrid *g = w->DBGrid1;
            const int column = g->horizontalHeader()->logicalIndex(g->indexOfField(QStringLiteral("SU")));
            const QRect cell = g->visualRect(g->model()->index(0, column));
            ASSERT_TRUE(cell.isValid());
            QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_3);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QCoreApplication::processEvents();
            ASSERT_TRUE(g->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == g);
            const QRect inWindow(QPoint(0, 0), w->size());
            const std::pair<const char *, const char *> totals[] = {{"DBE_T_KEI_KOMI2", "DBE_T_KEI_KOMI"},
                                                                    {"DBE_T_TAX2", "DBE_T_TAX"}};
            for (const auto &[shown, header] : totals) {
                auto *e = w->findChild<QLineEdit *>(QLatin1String(shown));
                auto *h = w->findChild<QLineEdit *>(QLatin1String(header));
                ASSERT_TRUE(e && h) << shown;
                EXPECT_FALSE(e->visibleRegion().isEmpty()) << shown << " is out of sight";
                EXPECT_TRUE(inWindow.contains(QRect(e->mapTo(w, QPoint(0, 0)), e->size()))) << shown;
                EXPECT_EQ(e->text(), h->text()) << shown;
            }
            // 3 × 500 and its tax, as typed.
            EXPECT_EQ(w->findChild<QLineEdit *>(QStringLiteral("DBE_T_KEI_KOMI2"))->text(), u"1,650");
            EXPECT_EQ(w->findChild<QLineEdit *>(QStringLiteral("DBE_T_TAX2"))->text(), u"150");
            checked = true;
        });
    EXPECT_TRUE(checked);
}
