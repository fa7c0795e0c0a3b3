// Hostile typing into every window the program can open: each window and
// dialog registered with the main window, each pick list of the masters'
// registry and the materials list. Into every line edit and editable combo
// box goes a text at the field's limit, one past it, one full of LIKE and
// quoting characters with a character outside the basic plane, and 2,000
// characters; the window's delayed search or filter is fired at once. No
// exception may come out of a window (the application object's safety net
// fails the test when one reaches it) and no window may close.
// The same windows are the table of the Escape test: each dialog closes on
// Escape and has its button to close; and of the screen test: every window
// and dialog a user reaches (with the masters' record dialogs, the project
// editor and the order editor) fits a 1366×768 laptop screen and takes the
// keys at once.

#include "app/grid/multi_title_grid.h"
#include "app/dialogs/kaisya_dialog.h"
#include "app/settings/main_settings.h"
#include "shell/main/f_main.h"
#include "shell/start/windows.h"
#include "data/modules/buzai_list_owner.h"
#include "data/modules/data_modules.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/invoice/f_seikyu_sub.h"
#include "editors/project/f_koji_sub.h"
#include "editors/purchasing/f_tyumon_sub.h"
#include "editors/purchasing/f_yosan_sub.h"
#include "editors/purchasing/syukei_name_syukei.h"
#include "lists/commands/openers.h"
#include "platform/db/fbdb.h"
#include "data/modules/pick_lists.h"
#include "editors/payment/open_nyukin.h"
#include "editors/window/calc_dialogs.h"
#include "masters/buzai_sub.h"
#include "masters/buzai.h"
#include "platform/dataset/field_binding.h"
#include "platform/dataset/dataset.h"
#include "platform/os/registry.h"
#include "platform/ui/file_prompt.h"
#include "platform/ui/message_box.h"
#include "platform/ui/safe_application.h"
#include "tests/support/menu_walker.h"
#include "tests/support/program_home.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDialog>
#include <QLabel>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QStyleOptionComboBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTimerEvent>

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include <iostream>

namespace {

// 1366×768 less a 40-pixel panel and a 30-pixel title bar.
constexpr QSize kRoom{1366, 768 - 40 - 30};

// The texts typed into a field whose limit is `limit` characters (QLineEdit's
// unit: UTF-16 code units).
QStringList hostileTexts(int limit)
{
    const QString nasty = QStringLiteral("%_\\'\"") + QString::fromUtf16(u"\U0002000B") +
                          QStringLiteral("' OR 1=1 --%_\\");
    auto sized = [](int n) {
        QString s;
        while (s.size() < n)
            s += QStringLiteral("9%_\\'");
        return s.left(n);
    };
    QStringList texts;
    if (limit > 0 && limit < 2000) {
        texts << sized(limit) << sized(limit + 1);
        // The limit filled with escapes and a 4-byte character at its end.
        texts << sized(limit - 2) + QString::fromUtf16(u"\U0002000B");
    }
    texts << nasty << sized(2000) << QString(2000, QChar(0x6F22));
    return texts;
}

// A document editor stand-in for the materials list.
class NoEditor : public IBuzaiListOwner {
public:
    NoEditor()
    {
        for (const char *f : {"KOMOKU_NAME", "SHIYO", "TANI", "TEKIYO", "SYUKEI_NAME", "HATTYUSAKI_ID", "KUBUN_FLG"})
            lines.AddDataField(QLatin1String(f), ds::FieldType::WideString, 400);
        for (const char *f : {"M_SU", "Y_SU", "TEIKA", "NEBIKI_RITSU", "SHIKIRI_RITSU", "M_TANKA", "Y_TANKA"})
            lines.AddDataField(QLatin1String(f), ds::FieldType::Float);
        lines.AddDataField(QStringLiteral("CHILD_COUNT"), ds::FieldType::Integer);
        lines.CreateDataSet();
    }
    QString BuzaiKind() const override { return QStringLiteral("見積"); }
    ds::ClientDataSet &BuzaiLines() override { return lines; }
    bool LockCheck(bool) override { return false; }
    bool A_APPEND() override { return false; }
    bool A_INSERT() override { return false; }
    ds::ClientDataSet lines;
};

// While `closer` runs, a modal dialog in front of `keep` is declined.
void DeclineOtherDialogs(QTimer &closer, const QPointer<QWidget> &keep)
{
    QObject::connect(&closer, &QTimer::timeout, [keep] {
        auto *other = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (other && other != keep)
            other->reject();
    });
    closer.start(50);
}

// Runs `open`, which shows a modal window, hands that window to `body` while
// it is up and puts it away without saving. A dialog the window itself
// shows meanwhile (an editor's first-start questions) is declined.
void WithModal(const std::function<void()> &open, const std::function<void(QWidget *)> &body,
               const QString &name = {})
{
    bool seen = false, returned = false;
    std::function<void()> hook = [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal) {
            if (!returned)
                QTimer::singleShot(0, hook);
            return;
        }
        seen = true;
        QPointer<QWidget> m(modal);
        QTimer closer;
        DeclineOtherDialogs(closer, m);
        body(modal);
        closer.stop();
        if (auto *d = qobject_cast<QDialog *>(m.data())) {
            d->reject();
            if (m && m->isVisible())
                d->QDialog::done(QDialog::Rejected);
        } else if (m) {
            m->close();
        }
    };
    QTimer::singleShot(0, hook);
    try {
        open();
    } catch (const std::exception &x) {
        ADD_FAILURE() << name.toStdString() << ": " << x.what();
    }
    returned = true;
    QCoreApplication::processEvents();
    EXPECT_TRUE(seen) << name.toStdString() << " showed no window";
}

class HostileTypingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testprogram::PrepareStart(home, db);
        if (HasFatalFailure())
            return;
        // Every box answered with its default (or Cancel/No): nothing waits.
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            boxes << r.text;
            // No to every question: nothing is saved, deleted or started.
            switch (r.buttons) {
            case MessageBox::Buttons::Ok:
                return MessageBox::Result::Ok;
            case MessageBox::Buttons::OkCancel:
                return MessageBox::Result::Cancel;
            default:
                return MessageBox::Result::No;
            }
        });
        // What reaches the safety net is named with the window being typed into.
        ui::TSafeApplication::SetReporter([this](const QString &context, const QString &what) {
            ADD_FAILURE() << "exception left an event handler in " << current.toStdString() << " (" << context.toStdString()
                          << "): " << what.toStdString();
        });
        CreateDataModules();
        start::RegisterWindows();
        main = std::make_unique<TF_main>(QStringList{});
        ASSERT_FALSE(main->CONNECT_NG_FLG) << boxes.join('\n').toStdString();
        main->FormActivate();
        main->show();
    }
    void TearDown() override
    {
        main.reset();
        FreeDataModules();
        MessageBox::setAnswerer({});
        ui::TSafeApplication::SetReporter([](const QString &context, const QString &what) {
            ADD_FAILURE() << "exception left an event handler: " << context.toStdString() << ": " << what.toStdString();
        });
    }

    // Fires every running timer of the window now: the delayed searches.
    static void fireTimers(QWidget *top)
    {
        for (QTimer *t : top->findChildren<QTimer *>()) {
            if (!t->isActive())
                continue;
            QTimerEvent ev(t->timerId());
            QCoreApplication::sendEvent(t, &ev);
        }
        QCoreApplication::processEvents();
    }

    // Types the hostile texts into every editable box of `top`.
    void hammer(QWidget *top, const QString &name)
    {
        current = name;
        QPointer<QWidget> guard(top);
        ASSERT_TRUE(top) << name.toStdString();
        int typed = 0;
        for (QLineEdit *edit : top->findChildren<QLineEdit *>()) {
            if (!guard)
                break;
            if (edit->isReadOnly() || !edit->isEnabled() || edit->echoMode() != QLineEdit::Normal)
                continue;
            auto *combo = qobject_cast<QComboBox *>(edit->parentWidget());
            const QString field = (combo ? combo->objectName() : edit->objectName());
            QPointer<QLineEdit> e(edit);
            for (const QString &text : hostileTexts(edit->maxLength() < 32767 ? edit->maxLength() : 0)) {
                if (!e || !guard)
                    break;
                try {
                    if (combo)
                        combo->setEditText(text);
                    else
                        e->setText(text);
                    emit e->textEdited(e->text());
                    fireTimers(top);
                    if (e) {
                        emit e->returnPressed();
                        emit e->editingFinished();
                    }
                    fireTimers(top);
                } catch (const std::exception &x) {
                    ADD_FAILURE() << name.toStdString() << " " << field.toStdString() << ": " << x.what();
                }
                ++typed;
            }
            // Leave the box empty again, so that the next box searches alone.
            if (e) {
                if (combo)
                    combo->setEditText(QString());
                else
                    e->clear();
                fireTimers(top);
            }
        }
        EXPECT_TRUE(guard) << name.toStdString() << " was destroyed";
        if (guard) {
            EXPECT_TRUE(guard->isVisible()) << name.toStdString() << " closed";
        }
        walked << QStringLiteral("%1(%2)").arg(name).arg(typed);
    }

    // Runs `open`, which shows a modal window, and types into that window
    // while it is up; then closes it by Cancel.
    void hammerModal(const QString &name, const std::function<void()> &open)
    {
        WithModal(open, [&](QWidget *modal) { hammer(modal, name); }, name);
    }

    // The window fits, and its focus is on a field of its own that takes a
    // digit typed into it.
    void checkFit(QWidget *top, const QString &name)
    {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(top);
        QCoreApplication::processEvents();
        // An editor stays disabled for its first second (its questions on
        // showing); the user types once it is enabled. A new invoice first
        // offers the estimates to copy: the user takes none.
        QTimer closer;
        DeclineOtherDialogs(closer, top);
        auto *invoice = qobject_cast<TF_seikyu_sub *>(top);
        const auto focusedIn = [&] {
            QWidget *f = QApplication::focusWidget();
            return f && top->isAncestorOf(f);
        };
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // With no window manager, the activation of the window closed
                // just before can arrive after this one's and take the keys
                // back: the user would click on the window in front.
                if (top->isEnabled() && QApplication::activeWindow() != top->window())
                    top->activateWindow();
                return top->isEnabled() && (!invoice || invoice->StartUpDone()) && focusedIn();
            },
            5000));
        closer.stop();
        const QSize s = top->size();
        EXPECT_LE(s.width(), kRoom.width()) << "width " << s.width();
        EXPECT_LE(s.height(), kRoom.height()) << "height " << s.height();
        const QSize least = top->minimumSize().expandedTo(top->minimumSizeHint());
        EXPECT_LE(least.height(), kRoom.height()) << "least height " << least.height();
        QWidget *f = QApplication::focusWidget();
        ASSERT_TRUE(f && top->isAncestorOf(f)) << "focus on " << (f ? f->objectName().toStdString() : "nothing");
        if (auto *e = qobject_cast<QLineEdit *>(f); e && !e->isReadOnly()) {
            const QString before = e->text();
            e->end(false);
            QTest::keyClick(e, Qt::Key_7);
            EXPECT_NE(e->text(), before) << f->objectName().toStdString() << " took no key";
        }
        if (auto *e = qobject_cast<TF_tyumon_sub *>(top))
            orderLinesHeight = e->DBGrid1->viewport()->height();
        sizes << QStringLiteral("%1 %2x%3").arg(name).arg(s.width()).arg(s.height());
    }

    // A real mouse press on every combo box of the window, on every page of
    // its tabs: the popup of a box with items opens and closes again on
    // Escape, and the window lives on.
    void clickEveryCombo(QWidget *top, const QString &name)
    {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(top);
        QPointer<QWidget> guard(top);
        QList<QComboBox *> clicked;
        const auto clickVisible = [&] {
            for (QComboBox *box : top->findChildren<QComboBox *>()) {
                if (!guard)
                    return;
                if (clicked.contains(box) || !box->isVisible() || !box->isEnabled())
                    continue;
                clicked << box;
                SCOPED_TRACE(box->objectName().toStdString());
                top->window()->activateWindow();
                (void)QTest::qWaitForWindowActive(top->window());
                // An editable box opens on its arrow.
                QStyleOptionComboBox opt;
                opt.initFrom(box);
                opt.editable = box->isEditable();
                opt.subControls = QStyle::SC_All;
                const QRect arrow = box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxArrow, box);
                QPointer<QComboBox> b(box);
                QTest::mouseClick(box, Qt::LeftButton, {}, box->isEditable() && arrow.isValid() ? arrow.center()
                                                                                                  : box->rect().center());
                ASSERT_TRUE(guard && b) << "gone after the click";
                // An empty box (a search word box before any search) has no list to show.
                if (b->count() == 0) {
                    QCoreApplication::processEvents();
                    ASSERT_TRUE(guard && b);
                    EXPECT_FALSE(b->view()->isVisible());
                    continue;
                }
                EXPECT_TRUE(QTest::qWaitFor([&] { return b && b->view()->isVisible(); }, 2000)) << "no popup";
                if (b && b->view()->isVisible())
                    QTest::keyClick(b->view(), Qt::Key_Escape);
                EXPECT_TRUE(QTest::qWaitFor([&] { return !b || !b->view()->isVisible(); }, 2000)) << "the popup stays";
                ASSERT_TRUE(guard && b) << "gone after Escape";
                EXPECT_TRUE(top->isVisible());
            }
        };
        clickVisible();
        for (QTabWidget *tabs : top->findChildren<QTabWidget *>()) {
            if (!guard || !tabs->isVisible())
                continue;
            const int was = tabs->currentIndex();
            for (int i = 0; i < tabs->count() && guard; ++i)
                if (tabs->isTabEnabled(i)) {
                    tabs->setCurrentIndex(i);
                    clickVisible();
                }
            if (guard)
                tabs->setCurrentIndex(was);
        }
        // The window active again, as before the first popup.
        if (guard && !clicked.isEmpty()) {
            top->window()->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(top->window()));
        }
        comboClicks << QStringLiteral("%1(%2)").arg(name).arg(clicked.size());
    }

    // The budget view of the estimate `mId` and the category summary opened
    // from its tool bar: every combo box of both clicked.
    void clickBudgetCombos(const QString &mId)
    {
        bool budgetSeen = false, summarySeen = false;
        std::function<void()> summaryHook = [&] {
            auto *summary = qobject_cast<TF_syukei_name_syukei *>(QApplication::activeModalWidget());
            if (!summary || !summary->isVisible()) {
                QTimer::singleShot(10, summaryHook);
                return;
            }
            summarySeen = true;
            clickEveryCombo(summary, TF_syukei_name_syukei::FormName);
            summary->QDialog::done(QDialog::Rejected);
        };
        std::function<void()> budgetHook = [&] {
            auto *budget = qobject_cast<TF_yosan_sub *>(QApplication::activeModalWidget());
            if (!budget || !budget->isVisible()) {
                QTimer::singleShot(10, budgetHook);
                return;
            }
            budgetSeen = true;
            QPointer<TF_yosan_sub> b(budget);
            clickEveryCombo(budget, TF_yosan_sub::FormName);
            if (!b)
                return;
            QTimer::singleShot(0, summaryHook);
            EXPECT_TRUE(menuwalk::Choose(*budget, QStringLiteral("toolbar"), QStringLiteral("分類別(&A)")));
            if (b)
                b->QDialog::done(QDialog::Rejected);
        };
        QTimer::singleShot(0, budgetHook);
        TF_yosan_sub::Open(main.get(), mId);
        EXPECT_TRUE(budgetSeen) << "no budget view";
        EXPECT_TRUE(summarySeen) << "no category summary";
    }

    // Runs `open`, which shows a modal window, checks that window while it is
    // up and rejects it.
    void checkModalFit(const QString &name, const std::function<void()> &open)
    {
        bool seen = false;
        bool returned = false;
        std::function<void()> hook = [&] {
            auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!modal || !modal->isVisible()) {
                if (!returned)
                    QTimer::singleShot(10, hook);
                return;
            }
            seen = true;
            checkFit(modal, name);
            clickEveryCombo(modal, name);
            modal->QDialog::done(QDialog::Rejected);
        };
        QTimer::singleShot(0, hook);
        open();
        returned = true;
        EXPECT_TRUE(seen) << name.toStdString() << " showed no window";
    }

    QTemporaryDir home;
    std::unique_ptr<testdb::Copy> db;
    std::unique_ptr<TF_main> main;
    QStringList sizes;
    QStringList comboClicks;
    int orderLinesHeight = 0;
    QStringList boxes;
    QStringList walked;
    QString current;
};

}  // namespace

TEST_F(HostileTypingTest, EveryRegisteredWindowTakesHostileTextWithoutFailingOrClosing)
{
    const TF_main::Registered forms = TF_main::RegisteredForms();
    ASSERT_FALSE(forms.children.isEmpty());

    // The child windows of the frame (lists and masters).
    for (const QString &form : forms.children) {
        ASSERT_TRUE(main->OpenForm(form)) << form.toStdString();
        hammer(main->ChildWindow(form), form);
    }
    // The windows without modality.
    for (const QString &form : forms.windows) {
        ASSERT_TRUE(main->OpenForm(form)) << form.toStdString();
        hammer(main->OpenWindow(form), form);
    }
    // The dialogs. Names that are no window (the automatic backup runs a
    // program) are commands, not windows.
    for (const QString &form : forms.dialogs) {
        if (!form.startsWith(QLatin1String("TF_")))
            continue;
        hammerModal(form, [&] { main->OpenForm(form); });
    }

    // The pick lists of the masters' registry: every kind the masters and
    // the document lists serve (the print formats have no pick list yet).
    ASSERT_NE(PickLists, nullptr);
    const PickKind kinds[] = {PickKind::Komoku,     PickKind::Shiyo,      PickKind::Tekiyo,
                              PickKind::Tani,       PickKind::SyukeiName, PickKind::Hattyusaki,
                              PickKind::MidashiKomoku, PickKind::JyokyoFlg, PickKind::Syain,
                              PickKind::Koji,       PickKind::Cust,       PickKind::Mitsumori,
                              PickKind::Seikyu};
    for (const PickKind kind : kinds) {
        PickRequest rq;
        rq.call = QStringLiteral("見積");
        rq.fieldName = QStringLiteral("M_KOMOKU1");
        const QString name = QStringLiteral("pick list %1").arg(static_cast<int>(kind));
        hammerModal(name, [&] { PickLists->Pick(kind, rq, main.get()); });
    }

    // The materials list of a document editor.
    NoEditor editor;
    std::unique_ptr<IBuzaiList> materials = PickLists->CreateBuzaiList(editor, main.get());
    hammerModal(QStringLiteral("TF_buzai_list"), [&] { materials->ShowModal(); });

    EXPECT_EQ(ui::TSafeApplication::CaughtCount(), 0);
    std::cout << "walked: " << walked.join(QStringLiteral(", ")).toStdString() << std::endl;
}

// Every dialog the main window opens closes on Escape (its cancel), past
// whatever its cancel asks, and has a button that closes it: "OK",
// "閉じる", "キャンセル", or a record dialog's "登録" and "中止". An "OK" is
// the dialog's default button, which Return presses.
TEST_F(HostileTypingTest, EveryRegisteredDialogClosesOnEscapeAndHasItsCloseButton)
{
    for (const QString &form : TF_main::RegisteredForms().dialogs) {
        if (!form.startsWith(QLatin1String("TF_")))
            continue;
        SCOPED_TRACE(form.toStdString());
        QPointer<QWidget> shown;
        bool seen = false;
        bool closedByEscape = false;
        bool hasButton = false;
        QStringList buttons;
        QStringList okNotDefault;  // an "OK" that Return in a field would not press
        std::function<void()> hook = [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal == shown.data()) {
                QTimer::singleShot(10, hook);  // not up yet
                return;
            }
            shown = modal;
            seen = true;
            for (QAbstractButton *b : modal->findChildren<QAbstractButton *>()) {
                const QString t = b->text();
                buttons << t;
                if (auto *pb = qobject_cast<QPushButton *>(b); pb && pb->isVisible() && t.startsWith(QLatin1String("OK")) &&
                                                                !pb->isDefault())
                    okNotDefault << t;
                hasButton = hasButton || (b->isVisible() && (t.startsWith(QLatin1String("OK")) ||
                                                             t.startsWith(QStringLiteral("閉じる")) ||
                                                             t.startsWith(QStringLiteral("キャンセル")) ||
                                                             t.startsWith(QStringLiteral("中止"))));
            }
            QWidget *target = modal->focusWidget() ? modal->focusWidget() : modal;
            QTest::keyClick(target, Qt::Key_Escape);
            QCoreApplication::processEvents();
            closedByEscape = !shown || !shown->isVisible();
            if (!closedByEscape)
                if (auto *d = qobject_cast<QDialog *>(shown.data()))
                    d->QDialog::done(QDialog::Rejected);  // not to hang the run
        };
        QTimer::singleShot(0, hook);
        main->OpenForm(form);
        EXPECT_TRUE(seen) << "no window";
        EXPECT_TRUE(closedByEscape);
        EXPECT_TRUE(hasButton) << buttons.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(okNotDefault.isEmpty()) << "OK is not the default button";
    }
}

// Return confirms every dialog the main window opens, and Escape cancels
// it. Where Enter moves on through the fields, Return pressed again and
// again from the first field reaches the last one and confirms there (a
// memo is left by Tab, as it takes Return as a new line; other buttons than
// the default are passed by Tab); a dialog whose control is its command
// button runs the command. Escape, after Down moved into the next control,
// closes the dialog as cancelled.
TEST_F(HostileTypingTest, EveryRegisteredDialogConfirmsOnReturnAndCancelsOnEscape)
{
    QStringList asked;
    FilePrompt::setAnswerer([&](const FilePrompt::Request &r) {
        asked << r.title;
        return QString();
    });
    struct Case {
        const char *form;
        const char *asks;  // the file prompt its command opens; else it closes as accepted
    };
    const Case cases[] = {
        {"TF_backup", "バックアップ"},
        {"TF_kaisya", nullptr},
        {"TF_kankyo", nullptr},
        {"TF_lock_password", nullptr},
        {"TF_lock_sub", nullptr},
        {"TF_password", nullptr},
        {"TF_restore", "データベースの復元"},
    };
    // The folders the settings name exist, so that the settings' own checks pass.
    QDir().mkpath(settings::Current().GRIDPass);
    QDir().mkpath(settings::Current().BACKUPPass);
    QStringList tabled;
    for (const Case &c : cases)
        tabled << QString::fromLatin1(c.form);
    QStringList registered;
    for (const QString &form : TF_main::RegisteredForms().dialogs)
        if (form.startsWith(QLatin1String("TF_")))
            registered << form;
    EXPECT_EQ(registered, tabled) << "a dialog without its row";

    // Opens the form and runs `keys` on it while it is up; how it ended:
    // whether its default button (OK, 登録) was pressed, whether it closed,
    // and its result.
    struct Outcome {
        bool confirmed = false;
        bool closed = false;
        int result = -1;
    };
    auto run = [&](const QString &form, const std::function<void(QWidget *)> &keys) {
        QPointer<QWidget> shown;
        Outcome o;
        std::function<void()> hook = [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal) {
                QTimer::singleShot(10, hook);
                return;
            }
            shown = modal;
            if (auto *d = qobject_cast<QDialog *>(modal))
                QObject::connect(d, &QDialog::finished, d, [&](int r) { o.result = r; });
            for (QPushButton *b : modal->findChildren<QPushButton *>())
                if (b->isDefault())
                    QObject::connect(b, &QPushButton::clicked, modal, [&] { o.confirmed = true; });
            keys(modal);
            o.closed = !shown || !shown->isVisible();
            if (!o.closed)
                if (auto *d = qobject_cast<QDialog *>(shown.data()))
                    d->QDialog::done(100);  // not to hang the run
        };
        QTimer::singleShot(0, hook);
        main->OpenForm(form);
        return o;
    };
    for (const Case &c : cases) {
        const QString form = QString::fromLatin1(c.form);
        SCOPED_TRACE(c.form);
        boxes.clear();
        asked.clear();
        QStringList path;
        const Outcome returned = run(form, [&](QWidget *dialog) {
            QPointer<QWidget> d(dialog);
            for (int step = 0; step < 80 && d && d->isVisible() && boxes.isEmpty() && asked.isEmpty(); ++step) {
                QWidget *at = QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
                path << at->objectName();
                const bool memo = qobject_cast<QPlainTextEdit *>(at) || qobject_cast<QTextEdit *>(at) ||
                                  qobject_cast<QPlainTextEdit *>(at->parentWidget());
                auto *button = qobject_cast<QPushButton *>(at);
                QTest::keyClick(at, memo || (button && !button->isDefault()) ? Qt::Key_Tab : Qt::Key_Return);
                QCoreApplication::processEvents();
            }
        });
        const std::string walked = path.join(QLatin1Char(' ')).toStdString();
        if (c.asks) {
            EXPECT_EQ(asked, QStringList{QString::fromUtf8(c.asks)}) << walked;
        } else {
            EXPECT_TRUE(returned.confirmed) << walked;
            EXPECT_TRUE(returned.closed) << walked;
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
        }

        // Escape from the second control cancels.
        const Outcome escaped = run(form, [&](QWidget *dialog) {
            QWidget *at = QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
            QTest::keyClick(at, Qt::Key_Down);
            QCoreApplication::processEvents();
            at = QApplication::focusWidget() ? QApplication::focusWidget() : dialog;
            QTest::keyClick(at, Qt::Key_Escape);
            QCoreApplication::processEvents();
        });
        EXPECT_TRUE(escaped.closed);
        EXPECT_FALSE(escaped.confirmed);
        EXPECT_EQ(escaped.result, QDialog::Rejected);
    }
    FilePrompt::setAnswerer({});
}

TEST_F(HostileTypingTest, EveryWindowAndDialogFitsALaptopScreenAndTakesTheKeys)
{
    // The editors' first question (whether to save automatically) is a
    // dialog of its own, answered here as the user did once before.
    const auto autoSaveSelect = window::TEditorFrame::AutoSaveSelect;
    window::TEditorFrame::AutoSaveSelect = [](QWidget *) { return false; };
    const auto restore = qScopeGuard([&] { window::TEditorFrame::AutoSaveSelect = autoSaveSelect; });
    main->resize(kRoom);
    const TF_main::Registered forms = TF_main::RegisteredForms();
    ASSERT_FALSE(forms.children.isEmpty());
    for (const QString &form : forms.children) {
        ASSERT_TRUE(main->OpenForm(form)) << form.toStdString();
        QWidget *w = main->ChildWindow(form);
        // A child window stands in the frame: the frame is what must fit.
        checkFit(w ? w->window() : nullptr, form);
        clickEveryCombo(w, form);
        // The masters' record dialogs, opened as the user does.
        for (const char *master : {"TF_custmor", "TF_hattyusaki", "TF_syain"})
            if (form == QLatin1String(master))
                checkModalFit(form + QStringLiteral(" 新規"), [&] {
                    EXPECT_TRUE(menuwalk::Choose(*w, QStringLiteral("toolbar"), QStringLiteral("新規 ［F1］")));
                });
    }
    for (const QString &form : forms.windows) {
        ASSERT_TRUE(main->OpenForm(form)) << form.toStdString();
        checkFit(main->OpenWindow(form), form);
        clickEveryCombo(main->OpenWindow(form), form);
    }
    for (const QString &form : forms.dialogs)
        if (form.startsWith(QLatin1String("TF_")))
            checkModalFit(form, [&] { main->OpenForm(form); });

    // The pick lists and the materials list.
    for (const PickKind kind : {PickKind::Komoku, PickKind::Tani, PickKind::Hattyusaki, PickKind::Syain,
                                PickKind::Koji, PickKind::Cust, PickKind::Mitsumori, PickKind::Seikyu}) {
        PickRequest rq;
        rq.call = QStringLiteral("見積");
        rq.fieldName = QStringLiteral("M_KOMOKU1");
        checkModalFit(QStringLiteral("pick list %1").arg(static_cast<int>(kind)),
                      [&] { PickLists->Pick(kind, rq, main.get()); });
    }
    NoEditor editor;
    std::unique_ptr<IBuzaiList> materials = PickLists->CreateBuzaiList(editor, main.get());
    checkModalFit(QStringLiteral("TF_buzai_list"), [&] { materials->ShowModal(); });

    // The project editor on a new project.
    checkModalFit(QStringLiteral("TF_koji_sub"), [&] {
        project::ProjectOpen open;
        open.request.OPEN_KOJI_ID = QStringLiteral("0000000000");
        project::RunProjectEditor(main.get(), open);
    });
    // The order editor on a stored order.
    DM_db_m->SQLC_DB.execute(
        QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME) VALUES ('0000090002', 'A-12', '見積の工事')"));
    DM_db_m->SQLC_DB.execute(QStringLiteral(
        "INSERT INTO T_TYUMON (T_ID, M_ID, M_ID_NO, T_NO, KOJI_NAME, TAX_RITSU, TAX_HASU, KEI_HASU, TANKA_KUBUN) "
        "VALUES ('0000060001', '0000090002', 1, 'A-12-001', '注文', 10, '切捨て', '切捨て', '税抜')"));
    checkModalFit(QStringLiteral("TF_tyumon_sub"), [&] {
        TF_tyumon_sub::OpenRequest r;
        r.OPEN_T_ID = QStringLiteral("0000060001");
        TF_tyumon_sub::RunModal(main.get(), *DM_db_m, *DM_db_lookup, r);
    });
    // A new estimate and a new invoice, as 新規 of their lists opens them:
    // the focus on the cover's first field.
    checkModalFit(QStringLiteral("TF_mitsumori_sub"), [&] {
        TF_mitsumori_sub::OpenRequest r;
        r.isNew = true;
        TF_mitsumori_sub::RunModal(main.get(), *DM_db_m, *DM_db_lookup, r);
    });
    checkModalFit(QStringLiteral("TF_seikyu_sub"), [&] {
        TF_seikyu_sub::OpenRequest r;
        r.isNew = true;
        TF_seikyu_sub::RunModal(main.get(), *DM_db_m, *DM_db_lookup, r);
    });
    // The budget view of the stored estimate and its category summary, as
    // 実行予算書 and 分類別(A) open them.
    clickBudgetCombos(QStringLiteral("0000090002"));
    // Below its header the order shows ten lines at least.
    EXPECT_GE(orderLinesHeight, 10 * 20) << "the order's lines have " << orderLinesHeight << " pixels";
    std::cout << sizes.join(QStringLiteral(", ")).toStdString() << std::endl;
    std::cout << "combo boxes clicked: " << comboClicks.join(QStringLiteral(", ")).toStdString() << std::endl;
}

namespace {

// The visible and enabled line edit of the widget named `name` in `top`
// (the edit of a combo box); null when there is none.
QLineEdit *EntryOf(QWidget *top, const char *name)
{
    for (QWidget *w : top->findChildren<QWidget *>(QString::fromLatin1(name))) {
        if (!w->isVisible() || !w->isEnabled())
            continue;
        if (auto *box = qobject_cast<QComboBox *>(w))
            return box->lineEdit();
        if (auto *e = qobject_cast<QLineEdit *>(w))
            return e;
    }
    return nullptr;
}

// Clicks into `edit` of the active `top` and types `text` over what it holds.
void TypeOver(QWidget *top, QLineEdit *edit, const QString &text)
{
    top->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(top));
    QTest::mouseClick(edit, Qt::LeftButton);
    QCoreApplication::processEvents();
    QWidget *keys = QApplication::focusWidget();
    if (!keys)
        keys = edit;
    // What it holds selected (Ctrl+A is a command of some windows).
    QTest::keyClick(keys, Qt::Key_End);
    QTest::keyClick(keys, Qt::Key_Home, Qt::ShiftModifier);
    const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        QTest::keyClicks(keys, text);
    } else {
        // Japanese text arrives committed by the input method.
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(keys, &commit);
    }
}

// A number beyond the range of amounts, typed with the keys into a money or
// number entry of each kind of window and left by Tab (Enter in the
// calculators): the entry's message says so, the typed text stays there for
// correction, the window stays up and the record never holds the value.
TEST_F(HostileTypingTest, ANumberBeyondTheRangeIsRefusedByEveryEntry)
{
    const auto autoSaveSelect = window::TEditorFrame::AutoSaveSelect;
    window::TEditorFrame::AutoSaveSelect = [](QWidget *) { return false; };
    const auto restore = qScopeGuard([&] { window::TEditorFrame::AutoSaveSelect = autoSaveSelect; });
    for (const char *sql :
         {"INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME) VALUES ('0000090002', 'A-12', '見積の工事')",
          "INSERT INTO T_TYUMON (T_ID, M_ID, M_ID_NO, T_NO, KOJI_NAME, TAX_RITSU, TAX_HASU, KEI_HASU, TANKA_KUBUN) "
          "VALUES ('0000060001', '0000090002', 1, 'A-12-001', '注文', 10, '切捨て', '切捨て', '税抜')"})
        DM_db_m->SQLC_DB.execute(QString::fromUtf8(sql));
    const QString beyond = QStringLiteral("99999999999999999");
    const QString range = QStringLiteral("金額が扱える範囲を超えています。");
    struct Case {
        const char *window;
        const char *entry;  // object name of the entry
        const char *caption;  // before "：" in the message; empty: the message alone
        std::function<void(QWidget *)> open;
        Qt::Key leave = Qt::Key_Tab;
    };
    const QList<Case> cases = {
        {"入金", "DBE_N_KEI_KOMI", "入金額",
         [](QWidget *owner) { payment::OpenNyukin(owner, payment::NyukinOpenRequest{}); }},
        {"注文", "DBE_TAX_RITSU", "消費税率",
         [](QWidget *owner) {
             TF_tyumon_sub::OpenRequest r;
             r.OPEN_T_ID = QStringLiteral("0000060001");
             TF_tyumon_sub::RunModal(owner, *DM_db_m, *DM_db_lookup, r);
         }},
        {"部材", "DBE_TEIKA", "定価", [](QWidget *owner) { masters::RunBuzaiEditor(owner, masters::BuzaiOpen{}); }},
        {"電卓", "E_VALUE", "", [](QWidget *owner) { calc::AskCalculatorValue(owner, std::nullopt); },
         Qt::Key_Return},
        {"計算ツール", "E_SHIKI", "",
         [](QWidget *owner) {
             TF_math m(owner);
             m.exec();
         },
         Qt::Key_Return},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        current = QString::fromUtf8(c.window);
        boxes.clear();
        WithModal([&] { c.open(main.get()); }, [&](QWidget *modal) {
            QPointer<QWidget> m(modal);
            QLineEdit *edit = EntryOf(modal, c.entry);
            ASSERT_NE(edit, nullptr) << "no entry " << c.entry;
            TypeOver(modal, edit, beyond);
            QTest::keyClick(QApplication::focusWidget(), c.leave);
            QTest::qWaitFor([&] { return !boxes.isEmpty(); }, 2000);
            QCoreApplication::processEvents();
            const QString caption = QString::fromUtf8(c.caption);
            EXPECT_EQ(boxes.join(u'|').toStdString(),
                      (caption.isEmpty() ? range : caption + QStringLiteral("：") + range).toStdString());
            EXPECT_TRUE(m && m->isVisible());
            EXPECT_EQ(edit->text().remove(u',').toStdString(), beyond.toStdString());
            const ds::FieldBinding *binding = ds::FieldBinding::Of(edit);
            if (!binding)
                binding = ds::FieldBinding::Of(edit->parentWidget());  // a combo box's edit
            if (binding) {
                const ds::Field *f = binding->field();
                ASSERT_NE(f, nullptr);
                EXPECT_TRUE(f->IsNull() || std::fabs(f->AsFloat()) < 1e15) << f->AsString().toStdString();
            }
            boxes.clear();
        });
    }
}

}  // namespace

namespace {

// The save of every window with a save, by its key, while the focus is still
// in a money or number entry: once after the entry refused a number beyond
// the range on Tab (and the user said OK), once at once after a typo that is
// no number. The save stops with the field's message, the window stays up
// with the typed text, and the database keeps what it held.
TEST_F(HostileTypingTest, ASaveKeyRightAfterARefusedEntryStoresNothing)
{
    const auto autoSaveSelect = window::TEditorFrame::AutoSaveSelect;
    window::TEditorFrame::AutoSaveSelect = [](QWidget *) { return false; };
    const auto restore = qScopeGuard([&] { window::TEditorFrame::AutoSaveSelect = autoSaveSelect; });
    for (const char *sql :
         {"INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, TAX_HASU, KEI_HASU, TAX_RITSU, TANKA_KUBUN, M_BE_NEBIKI) "
          "VALUES ('0000090002', 'A-12', '見積の工事', '切捨て', '切捨て', 10, '税抜', -5000)",
          "INSERT INTO T_TYUMON (T_ID, M_ID, M_ID_NO, T_NO, KOJI_NAME, TAX_RITSU, TAX_HASU, KEI_HASU, TANKA_KUBUN) "
          "VALUES ('0000060001', '0000090002', 1, 'A-12-001', '注文', 10, '切捨て', '切捨て', '税抜')",
          "INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME, TAX_HASU, KEI_HASU, TAX_RITSU, TANKA_KUBUN, S_KEI_KOMI, "
          "S_BE_NEBIKI) VALUES ('0000080001', 'S-1', '外壁', '切捨て', '切捨て', 10, '税抜', 1100000, -3000)",
          "INSERT INTO T_NYUKIN (NYUKIN_ID, S_ID, NYUKIN_DATE, N_KEI_KOMI) VALUES "
          "('0000000301', '0000080001', '2026-06-01', 480000)"})
        DM_db_m->SQLC_DB.execute(QString::fromUtf8(sql));
    auto stored = [](const char *sql) {
        fb::Statement q(DM_db_m->SQLC_DB, QString::fromUtf8(sql));
        q.open();
        const QString v = q.fetch() && !q.isNull(0) ? q.asString(0) : QStringLiteral("<null>");
        q.close();
        return v;
    };
    // An editor's footer shows under the lines: the cover's link "内訳"
    // clicked once the editor has started.
    const auto toBreakdown = [](QWidget *top) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return top->isEnabled(); }, 5000));
        auto *link = top->findChild<QLabel *>(QStringLiteral("Label12"));
        ASSERT_NE(link, nullptr);
        const int x = link->contentsRect().left() + link->fontMetrics().horizontalAdvance(QStringLiteral("内"));
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(x, link->height() / 2));
        QCoreApplication::processEvents();
    };
    struct Case {
        const char *window;
        const char *entry;
        const char *caption;  // in the message
        std::function<void()> open;
        QKeyCombination save;
        const char *sql;  // what the database holds
        std::function<void(QWidget *)> prepare = {};  // before the entry is typed into
        const char *typo = "12x";  // what the entry lets be typed that is no number
    };
    const QList<Case> cases = {
        {"入金", "DBE_N_KEI_KOMI", "入金額",
         [this] {
             payment::NyukinOpenRequest r;
             r.OPEN_NYUKIN_ID = QStringLiteral("0000000301");
             r.isNew = false;
             payment::OpenNyukin(main.get(), r);
         },
         Qt::Key_F11, "SELECT CAST(N_KEI_KOMI AS INTEGER) FROM T_NYUKIN"},
        {"部材", "DBE_TEIKA", "定価", [this] { masters::RunBuzaiEditor(main.get(), masters::BuzaiOpen{}); },
         Qt::Key_F11, "SELECT COUNT(*) FROM T_BUZAI",
         [](QWidget *top) {
             QLineEdit *name = EntryOf(top, "DBE_KOMOKU_NAME");
             ASSERT_NE(name, nullptr);
             TypeOver(top, name, QStringLiteral("瓦"));
         },
         "-."},
        {"注文", "DBE_TAX_RITSU", "消費税率",
         [this] {
             TF_tyumon_sub::OpenRequest r;
             r.OPEN_T_ID = QStringLiteral("0000060001");
             TF_tyumon_sub::RunModal(main.get(), *DM_db_m, *DM_db_lookup, r);
         },
         Qt::ControlModifier | Qt::Key_S, "SELECT CAST(TAX_RITSU AS INTEGER) FROM T_TYUMON"},
        {"見積", "DBE_M_BE_NEBIKI", "値引",
         [this] {
             TF_mitsumori_sub::OpenRequest r;
             r.OPEN_M_ID = QStringLiteral("0000090002");
             TF_mitsumori_sub::RunModal(main.get(), *DM_db_m, *DM_db_lookup, r);
         },
         Qt::ControlModifier | Qt::Key_S, "SELECT CAST(M_BE_NEBIKI AS INTEGER) FROM T_MITSUMORI", toBreakdown},
        {"請求", "DBE_S_BE_NEBIKI", "値引",
         [this] {
             TF_seikyu_sub::OpenRequest r;
             r.OPEN_S_ID = QStringLiteral("0000080001");
             TF_seikyu_sub::RunModal(main.get(), *DM_db_m, *DM_db_lookup, r);
         },
         Qt::ControlModifier | Qt::Key_S, "SELECT CAST(S_BE_NEBIKI AS INTEGER) FROM T_SEIKYU", toBreakdown},
        {"自社情報", "DBE_TAX_RITSU", "消費税率", [this] { TF_kaisya::Run(*main); }, Qt::Key_F11,
         "SELECT CAST(MAX(TAX_RITSU) * 100 AS INTEGER) FROM T_KAISYA",
         [](QWidget *top) {
             auto *k = qobject_cast<TF_kaisya *>(top);
             ASSERT_NE(k, nullptr);
             for (QWidget *w = k->FieldWidget(QStringLiteral("TAX_RITSU")); w; w = w->parentWidget())
                 if (k->PageControl->indexOf(w) >= 0)
                     k->PageControl->setCurrentWidget(w);
         }},
    };
    const QString range = QStringLiteral("：金額が扱える範囲を超えています。");
    const QString noNumber = QStringLiteral("に数値を入力してください。");
    struct Typing {
        const char *what;
        QString text;
        bool tabFirst;
        QString message;  // after the caption
    };
    const Typing typings[] = {
        {"beyond the range, refused on Tab, then the key", QStringLiteral("99999999999999999"), true, range},
        {"a typo, the key at once", QString(), false, noNumber},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.window);
        current = QString::fromUtf8(c.window);
        const QString before = stored(c.sql);
        for (const Typing &t : typings) {
            SCOPED_TRACE(t.what);
            boxes.clear();
            WithModal(c.open, [&](QWidget *top) {
                QPointer<QWidget> m(top);
                if (c.prepare)
                    c.prepare(top);
                // An editor takes input once its start is over.
                QLineEdit *edit = nullptr;
                EXPECT_TRUE(QTest::qWaitFor([&] { return (edit = EntryOf(top, c.entry)) != nullptr; }, 5000));
                ASSERT_NE(edit, nullptr) << "no entry " << c.entry;
                const QString text = t.text.isEmpty() ? QString::fromLatin1(c.typo) : t.text;
                TypeOver(top, edit, text);
                const QString message = QString::fromUtf8(c.caption) + t.message;
                if (t.tabFirst) {
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                    EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.isEmpty(); }, 2000));
                    EXPECT_EQ(boxes.join(u'|').toStdString(), message.toStdString());
                    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == edit; }, 2000));
                    // The user reads the message before the next key.
                    for (int i = 0; i < 3; ++i)
                        QCoreApplication::processEvents();
                    boxes.clear();
                }
                QTest::keyClick(QApplication::focusWidget(), c.save.key(), c.save.keyboardModifiers());
                EXPECT_TRUE(QTest::qWaitFor([&] { return !boxes.isEmpty(); }, 2000));
                QCoreApplication::processEvents();
                EXPECT_EQ(boxes.join(u'|').toStdString(), message.toStdString());
                ASSERT_TRUE(m && m->isVisible()) << "the window closed";
                EXPECT_EQ(edit->text().remove(u',').toStdString(), text.toStdString());
                EXPECT_EQ(QApplication::focusWidget(), edit);
                EXPECT_EQ(stored(c.sql), before);
                boxes.clear();
            });
            EXPECT_EQ(stored(c.sql), before);
        }
    }
}

}  // namespace
