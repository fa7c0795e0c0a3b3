// The list outputs reached as a user reaches them: the customer window's
// labels from its menu, the employee window's "印刷" button, the estimate
// list's "印刷" button and "一覧表（Excel）" menu entry, the materials list's
// "Excel" button; each to a stand-in preview or a written workbook.
#include "shell/start/list_outputs.h"

#include "app/dialogs/label_dialog.h"
#include "app/export/list_export.h"
#include "app/settings/main_settings.h"
#include "lists/commands/estimate_commands.h"
#include "lists/window/list_descriptor.h"
#include "lists/window/list_window.h"
#include "masters/buzai_list.h"
#include "masters/customers.h"
#include "masters/syain.h"
#include "platform/dataset/dataset.h"
#include "platform/text/csv_reader.h"
#include "platform/ui/file_prompt.h"
#include "platform/xlsx/xlsx.h"
#include "tests/app/dialogs/dialog_fixture.h"
#include "tests/support/counting_preview.h"
#include "tests/support/menu_walker.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cmath>

namespace {

// Gives the materials list an owner with an empty line set. Its lock check, append and insert all
// answer false, so the list can be opened and exported but adds nothing to a document.
class NoLines : public IBuzaiListOwner {
public:
    QString BuzaiKind() const override { return QStringLiteral("見積"); }
    ds::ClientDataSet &BuzaiLines() override { return lines; }
    bool LockCheck(bool) override { return false; }
    bool A_APPEND() override { return false; }
    bool A_INSERT() override { return false; }
    ds::ClientDataSet lines;
};

// A window in a main window whose menu bar holds the window's menu, as the
// program's main window merges it.
struct Host {
    // The main window takes ownership of its central widget, so a window made with a bare new in a
    // test is deleted together with its Host. A null menu is allowed and leaves the menu bar
    // empty.
    explicit Host(QWidget *window, QMenu *menu)
    {
        main.setCentralWidget(window);
        if (menu)
            main.menuBar()->addMenu(menu);
        main.resize(1000, 700);
        main.show();
    }
    // Clicks the tool button with that caption.
    bool click(const QString &caption)
    {
        // The search goes through nested children, so tool bars inside the hosted window count
        // too. The caption must match in full, mnemonic included: "印刷(&P)" is not found as "印刷".
        // The first match decides, and a disabled button ends the search with false.
        for (QToolBar *bar : main.findChildren<QToolBar *>())
            for (QAction *a : bar->actions())
                if (auto *b = qobject_cast<QToolButton *>(bar->widgetForAction(a)); b && b->text() == caption) {
                    if (!b->isEnabled())
                        return false;
                    QTest::mouseClick(b, Qt::LeftButton);
                    return true;
                }
        return false;
    }
    // Chooses the enabled menu-bar entry with that caption.
    bool choose(const QString &caption)
    {
        // The entry is looked up by walking the menu bar, so one that the window does not offer
        // there, or offers disabled, gives false and fails the calling assertion.
        menuwalk::MenuWalker walk(main);
        if (!walk.WalkMenuBar())
            return false;
        for (const menuwalk::Found &f : walk.Find(caption))
            if (f.where.startsWith(QStringLiteral("menu:")) && f.enabled && f.action) {
                // The command runs inside this call. One that opens a modal dialog does not return
                // until the dialog closes, so whatever answers the dialog has to be queued
                // beforehand.
                f.action->trigger();
                return true;
            }
        return false;
    }
    QMainWindow main;
};

class ListOutputsTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        settings::SetPrintFolder(QStringLiteral(QV_PRINT_DIR) + QLatin1Char('/'));
        // The hooks capture this fixture, so they must not outlive it; TearDown replaces them with
        // empty ones. Each preview made here notes its print in previews instead of showing a
        // window.
        list_outputs::TestHooks().preview = [this](QWidget *) { return std::make_unique<CountingPreview>(previews); };
        list_outputs::TestHooks().openBook = [this](const QString &book, QWidget *) {
            books << book;
            return true;
        };
        // Accepts the suggested file name but places it in the temporary folder, so asked shows
        // what the program proposed and the written workbook disappears with the folder.
        FilePrompt::setAnswerer([this](const FilePrompt::Request &r) {
            asked << r.fileName;
            return dir.filePath(r.fileName);
        });
        list_outputs::Register();
        // The tests count on these rows: two customers, so that a second row can be current, one
        // employee, and two estimates that differ in number.
        sql("INSERT INTO T_CUSTMOR (CUST_ID, CUST_CD, CUST_NAME, YUBIN) VALUES ('0000000001', 'C1', '甲社', '100-0001')");
        sql("INSERT INTO T_CUSTMOR (CUST_ID, CUST_CD, CUST_NAME, YUBIN) VALUES ('0000000002', 'C2', '乙社', '100-0002')");
        sql("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME) VALUES ('0000000001', 'S1', '山田')");
        sql("INSERT INTO T_MITSUMORI (M_ID, M_NO, CUST_NAME) VALUES ('0000000001', 'M-1', '甲社')");
        sql("INSERT INTO T_MITSUMORI (M_ID, M_NO, CUST_NAME) VALUES ('0000000002', 'M-2', '乙社')");
    }
    // The registrations and hooks are shared by the whole process. They are emptied here so that a
    // later test does not call handlers left over from this one.
    void TearDown() override
    {
        masters::TMasterWindow::RegisterListPrint({});
        masters::TMasterWindow::RegisterListBook({});
        masters::TMasterWindow::RegisterLabels({});
        masters::TF_buzai_list::RegisterBook({});
        lists::EstimateOpeners() = {};
        list_outputs::TestHooks() = {};
        FilePrompt::setAnswerer({});
        settings::SetPrintFolder(QString());
        DialogFixture::TearDown();
    }
    void sql(const QString &text)
    {
        fb::Statement s(dm.SQLC_DB, text);
        s.execute();
    }
    QTemporaryDir dir;
    // Each list grows in the order of events, so a test can tell the first output from the second
    // by index.
    QStringList previews, books, asked;
};

TEST_F(ListOutputsTest, CustomerLabelsFromTheMenuAndTheEmployeeListFromItsButton)
{
    auto *customers = new masters::TF_custmor(nullptr);
    Host host(customers, customers->MainMenu);
    customers->Activated();
    customers->A_ALL_SELECTExecute();
    ds::ClientDataSet &list = *customers->DataSet();
    // Stands on the last row before printing. Had the print moved through the list without
    // restoring the position, the CUST_ID check below would find another customer.
    list.SetRecNo(2);
    // the dialog opens with every selected row chosen; OK prints
    QTimer::singleShot(0, [] {
        // The menu command blocks in the dialog's event loop, so the click is queued first. The
        // function reschedules itself every 10 ms until the dialog is visible, then presses its
        // button once.
        auto poll = std::make_shared<std::function<void()>>();
        *poll = [poll] {
            if (F_label && F_label->isVisible()) {
                EXPECT_TRUE(F_label->RB_ALL->isChecked());
                QTest::mouseClick(F_label->Button1, Qt::LeftButton);
            } else {
                QTimer::singleShot(10, *poll);
            }
        };
        (*poll)();
    });
    ASSERT_TRUE(host.choose(QStringLiteral("宛名ラベル")));
    // Comparing the whole list also proves that both selected customers went into a single
    // preview, not one each.
    EXPECT_EQ(previews, QStringList{QStringLiteral("宛名ラベル:1")}) << shown.join('\n').toStdString();
    EXPECT_EQ(list.FieldByName(QStringLiteral("CUST_ID")).AsString(), QStringLiteral("0000000002"));
    EXPECT_EQ(F_label, nullptr);

    // the customer list print from the tool bar, the current row kept
    ASSERT_TRUE(host.click(QStringLiteral("一覧表")));
    // value() yields an empty string when no second preview was made, so a missing print fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(previews.value(1), QStringLiteral("顧客一覧表:1"));
    EXPECT_EQ(list.FieldByName(QStringLiteral("CUST_ID")).AsString(), QStringLiteral("0000000002"));

    auto *employees = new masters::TF_syain(nullptr);
    Host second(employees, employees->MainMenu);
    employees->Activated();
    ASSERT_TRUE(second.click(QStringLiteral("印刷")));
    EXPECT_EQ(previews.value(2), QStringLiteral("社員一覧表:1"));
    ASSERT_TRUE(second.choose(QStringLiteral("一覧表（Excel）")));
    ASSERT_EQ(books.size(), 1);
    xlsx::TXlsx b;
    b.ReadBook(books[0]);
    EXPECT_EQ(b.Pos(1, 1).GetStr(), QStringLiteral("山田"));
}

// The estimate list's CSV holds each amount before and after tax: every
// heading is its own, the two kinds marked, each over its own values.
TEST_F(ListOutputsTest, EstimateListCsvHeadingsTellTheTaxKindsApart)
{
    // Without a WHERE clause both estimates get the same amounts, so the first CSV row can be
    // checked whatever the sort order. The profit before tax is 1000 - 600 = 400, a rate of 400 /
    // 1000 = 40 percent; after tax it is 1100 - 660 = 440.
    sql("UPDATE T_MITSUMORI SET M_KEI = 1000, M_KEI_KOMI = 1100, Y_KEI = 600, Y_KEI_KOMI = 660");
    auto *w = new lists::TListWindow(lists::EstimateListDescriptor(), nullptr);
    Host host(w, w->MainMenu);
    w->A_EXECSQLExecute();
    const QStringList lines = ListExport::CsvLines(*w->DataSet());
    // One heading line and two estimates.
    ASSERT_EQ(lines.size(), 3);
    const text::CsvTable csv(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"), {});
    const QStringList headings = csv.Header();
    // A set drops repeats, so equal sizes mean that no heading occurs twice.
    EXPECT_EQ(QSet<QString>(headings.begin(), headings.end()).size(), headings.size()) << headings.join(u',').toStdString();
    struct Case {
        const char *heading;
        double value;  // NaN: the heading alone
    };
    const double none = std::nan("");
    const Case cases[] = {
        {"見積金額（税抜）", 1000}, {"見積金額（税込）", 1100}, {"実行予算（税抜）", 600},
        {"実行予算（税込）", 660},  {"実行利益（税抜）", 400}, {"実行利益（税込）", 440},
        {"実行利益率（税抜）", 40}, {"注文利益率（税込）", 100}, {"消費税", none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.heading);
        const int column = static_cast<int>(headings.indexOf(QString::fromUtf8(c.heading)));
        // indexOf gives -1 for a missing heading; stopping here keeps that from being used as a
        // column.
        ASSERT_GE(column, 0) << headings.join(u',').toStdString();
        if (!std::isnan(c.value)) {
            EXPECT_DOUBLE_EQ(csv.RawValue(0, column).remove(u',').toDouble(), c.value);
        }
    }
}

TEST_F(ListOutputsTest, EstimateListPrintsAndWritesItsListAndTheMaterialsListItsBook)
{
    lists::ListWindowParts parts;
    parts.commands = &lists::AddEstimateListCommands;
    // Registered before the window is built, so the commands are in place when it is constructed.
    lists::TListWindow::RegisterParts(QStringLiteral("TF_mitsumori"), parts);
    auto *w = new lists::TListWindow(lists::EstimateListDescriptor(), nullptr);
    Host host(w, w->MainMenu);
    w->A_EXECSQLExecute();
    ds::ClientDataSet &list = *w->DataSet();
    ASSERT_EQ(list.RecordCount(), 2);
    list.SetRecNo(2);
    // The id is remembered rather than written out, as the test does not assume which estimate
    // comes second.
    const QString current = w->CurrentId();
    ASSERT_TRUE(host.click(QStringLiteral("印刷(&P)")));
    EXPECT_EQ(previews, QStringList{QStringLiteral("見積一覧表:1")}) << shown.join('\n').toStdString();
    EXPECT_EQ(w->CurrentId(), current);
    ASSERT_TRUE(host.choose(QStringLiteral("一覧表（Excel）")));
    // Exactly one name was asked for, so the print before it did not prompt for a file.
    EXPECT_EQ(asked, QStringList{QStringLiteral("見積一覧表.xlsx")});
    ASSERT_EQ(books.size(), 1);
    {
        xlsx::TXlsx b;
        b.ReadBook(books[0]);
        QStringList numbers{b.Pos(1, 1).GetStr(), b.Pos(1, 2).GetStr()};
        // Sorted because only the presence of both estimates matters, not their order in the
        // workbook.
        numbers.sort();
        EXPECT_EQ(numbers, (QStringList{QStringLiteral("M-1"), QStringLiteral("M-2")}));
    }
    EXPECT_EQ(w->CurrentId(), current);
    // TearDown does not clear this registration, so the test empties it itself.
    lists::TListWindow::RegisterParts(QStringLiteral("TF_mitsumori"), {});

    sql("INSERT INTO T_BUZAI (BUZAI_ID, BUZAI_CD, KOMOKU_NAME) VALUES ('0000000001', 'B1', '合板')");
    // Declared before the Host, so it is destroyed after the window that was handed a reference to
    // it.
    NoLines owner;
    auto *materials = new masters::TF_buzai_list(owner, nullptr);
    Host third(materials, nullptr);
    materials->A_DATA_OPENExecute();
    ASSERT_TRUE(third.click(QStringLiteral("Excel")));
    EXPECT_EQ(asked.value(1), QStringLiteral("部材リスト.xlsx"));
    ASSERT_EQ(books.size(), 2);
    xlsx::TXlsx b;
    b.ReadBook(books[1]);
    EXPECT_EQ(b.Pos(1, 1).GetStr(), QStringLiteral("合板"));
}

}  // namespace
