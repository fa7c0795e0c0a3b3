// Every window and dialog a user reaches fits a 1366×768 laptop screen and
// takes the keys at once: the windows and dialogs registered with the main
// window, the masters' record dialogs (opened by their window's 新規), the
// project editor and the order editor. A window fits when its size, as it
// opens, stands within the screen less a panel and a title bar; its focus
// is on a field of its own, and a line edit there takes a typed digit.

#include "app/main/f_main.h"
#include "app/start/windows.h"
#include "data/modules/data_modules.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "editors/project/f_koji_sub.h"
#include "app/grid/multi_title_grid.h"
#include "editors/purchasing/f_tyumon_sub.h"
#include "lists/commands/openers.h"
#include "platform/db/fbdb.h"
#include "platform/ui/message_box.h"
#include "tests/support/menu_walker.h"
#include "tests/support/program_home.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <iostream>

#include <gtest/gtest.h>

namespace {

// 1366×768 less a 40-pixel panel and a 30-pixel title bar.
constexpr QSize kRoom{1366, 768 - 40 - 30};

class ScreenFitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testprogram::PrepareStart(home, db);
        if (HasFatalFailure())
            return;
        MessageBox::setAnswerer([](const MessageBox::Request &r) {
            switch (r.buttons) {
            case MessageBox::Buttons::Ok:
                return MessageBox::Result::Ok;
            case MessageBox::Buttons::OkCancel:
                return MessageBox::Result::Cancel;
            default:
                return MessageBox::Result::No;
            }
        });
        CreateDataModules();
        start::RegisterWindows();
        main = std::make_unique<TF_main>(QStringList{});
        ASSERT_FALSE(main->CONNECT_NG_FLG);
        main->FormActivate();
        main->resize(1366, kRoom.height());
        main->show();
    }
    void TearDown() override
    {
        main.reset();
        FreeDataModules();
        MessageBox::setAnswerer({});
    }

    // The window fits, and its focus is on a field of its own that takes a
    // digit typed into it.
    void check(QWidget *top, const QString &name)
    {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(top);
        QCoreApplication::processEvents();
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

    // Runs `open`, which shows a modal window, checks that window while it is
    // up and rejects it.
    void checkModal(const QString &name, const std::function<void()> &open)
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
            check(modal, name);
            modal->QDialog::done(QDialog::Rejected);
        };
        QTimer::singleShot(0, hook);
        open();
        returned = true;
        EXPECT_TRUE(seen) << name.toStdString() << " showed no window";
    }

    void exec(const char *sql)
    {
        DM_db_m->SQLC_DB.execute(QString::fromUtf8(sql));
    }

    QTemporaryDir home;
    std::unique_ptr<testdb::Copy> db;
    std::unique_ptr<TF_main> main;
    QStringList sizes;
    int orderLinesHeight = 0;
};

}  // namespace

TEST_F(ScreenFitTest, EveryWindowAndDialogFitsALaptopScreenAndTakesTheKeys)
{
    const TF_main::Registered forms = TF_main::RegisteredForms();
    ASSERT_FALSE(forms.children.isEmpty());
    for (const QString &form : forms.children) {
        ASSERT_TRUE(main->OpenForm(form)) << form.toStdString();
        QWidget *w = main->ChildWindow(form);
        // A child window stands in the frame: the frame is what must fit.
        check(w ? w->window() : nullptr, form);
        // The masters' record dialogs, opened as the user does.
        for (const char *master : {"TF_custmor", "TF_hattyusaki", "TF_syain"})
            if (form == QLatin1String(master))
                checkModal(form + QStringLiteral(" 新規"),
                           [&] { EXPECT_TRUE(menuwalk::Choose(*w, QStringLiteral("toolbar"), QStringLiteral("新規 ［F1］"))); });
    }
    for (const QString &form : forms.windows) {
        ASSERT_TRUE(main->OpenForm(form)) << form.toStdString();
        check(main->OpenWindow(form), form);
    }
    for (const QString &form : forms.dialogs)
        if (form.startsWith(QLatin1String("TF_")))
            checkModal(form, [&] { main->OpenForm(form); });

    // The project editor on a new project.
    checkModal(QStringLiteral("TF_koji_sub"), [&] {
        project::ProjectOpen open;
        open.request.OPEN_KOJI_ID = QStringLiteral("0000000000");
        project::RunProjectEditor(main.get(), open);
    });
    // The order editor on an order of two lines.
    exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME) VALUES ('0000090002', 'A-12', '見積の工事')");
    exec("INSERT INTO T_TYUMON (T_ID, M_ID, M_ID_NO, T_NO, KOJI_NAME, TAX_RITSU, TAX_HASU, KEI_HASU, TANKA_KUBUN) "
         "VALUES ('0000060001', '0000090002', 1, 'A-12-001', '注文', 10, '切捨て', '切捨て', '税抜')");
    checkModal(QStringLiteral("TF_tyumon_sub"), [&] {
        TF_tyumon_sub::OpenRequest r;
        r.OPEN_T_ID = QStringLiteral("0000060001");
        TF_tyumon_sub::RunModal(main.get(), *DM_db_m, *DM_db_lookup, r);
    });
    // Below its header the order shows ten lines at least.
    EXPECT_GE(orderLinesHeight, 10 * 20) << "the order's lines have " << orderLinesHeight << " pixels";
    std::cout << sizes.join(QStringLiteral(", ")).toStdString() << std::endl;
}
