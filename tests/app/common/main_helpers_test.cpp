// The helpers every window uses.
#include "app/common/main_helpers.h"

#include "app/settings/main_settings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace MainHelpers;

TEST(DateText, TypedDatesBecomeFullDatesAndOtherTextStays)
{
    const QString year = QString::number(QDate::currentDate().year());
    const struct {
        QString in, out;
    } cases[] = {
        {"2024/1/5", "2024/01/05"},
        {"2024/01/05", "2024/01/05"},
        {"2024/1/5 13:45", "2024/01/05"},
        {"2024/1/5 13:45:10", "2024/01/05"},
        {"24/1/5", "2024/01/05"},
        {"3/7", year + "/03/07"},
        {"abc", "abc"},
        {"", ""},
        {"2024/2/30", "2024/2/30"},
        {"2024/1/5 25:00", "2024/1/5 25:00"},
        {"2024-01-05", "2024-01-05"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(GetDateStr(c.in), c.out) << c.in.toStdString();
}

TEST(WidthConversion, FullAndHalfWidthBothWays)
{
    EXPECT_EQ(ZENKAKU_TO_HANKAKU(QStringLiteral("ＡＢｃ１２３")), QStringLiteral("ABc123"));
    EXPECT_EQ(ZENKAKU_TO_HANKAKU(QStringLiteral("カタカナ")), QStringLiteral("ｶﾀｶﾅ"));
    EXPECT_EQ(HANKAKU_TO_ZENKAKU(QStringLiteral("ABc123")), QStringLiteral("ＡＢｃ１２３"));
    EXPECT_EQ(HANKAKU_TO_ZENKAKU(QStringLiteral("ｶﾀｶﾅ")), QStringLiteral("カタカナ"));
    EXPECT_EQ(ZENKAKU_TO_HANKAKU(QString()), QString());
}

TEST(FormPosition, WindowsOffTheDesktopComeBack)
{
    const QRect desk(0, 0, 1920, 1080);
    const struct {
        QRect frame;
        QPoint expected;
    } cases[] = {
        {{-50, 10, 400, 300}, {-50, 10}},     // partly visible stays
        {{-500, 10, 400, 300}, {0, 10}},      // right edge left of the desktop
        {{2000, 10, 400, 300}, {0, 10}},      // left edge right of it
        {{100, -1, 400, 300}, {100, 0}},      // top above it
        {{100, 1100, 400, 300}, {100, 0}},    // top below it
        {{100, 1000, 400, 300}, {100, 1000}}, // top inside: stays
        {{-900, 5000, 400, 300}, {0, 0}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(CheckedFormPosition(c.frame, desk), c.expected) << c.frame.x() << "," << c.frame.y();
}

TEST(FormPosition, ARealWindowIsMovedBack)
{
    QWidget w;
    w.resize(200, 100);
    const QRect desk = QGuiApplication::primaryScreen()->virtualGeometry();
    w.move(desk.right() + 500, desk.bottom() + 500);
    w.show();
    FORM_POSITION_CHK(&w);
    EXPECT_EQ(w.frameGeometry().topLeft(), desk.topLeft());

    w.move(desk.x() + 30, desk.y() + 40);
    FORM_POSITION_CHK(&w);
    EXPECT_EQ(w.frameGeometry().topLeft(), QPoint(desk.x() + 30, desk.y() + 40));
}

TEST(WindowPlacement, FramesAreCappedToTheAreaAndMovedInside)
{
    const QRect area(0, 0, 800, 600);
    const struct {
        QRect frame;
        QSize minimum;
        QRect expected;
    } cases[] = {
        {{100, 100, 300, 200}, {}, {100, 100, 300, 200}},        // inside: unchanged
        {{100, 500, 300, 200}, {}, {100, 400, 300, 200}},        // partly below
        {{700, -30, 300, 200}, {}, {500, 0, 300, 200}},          // right and above
        {{-50, 200, 300, 200}, {}, {0, 200, 300, 200}},          // left of it
        {{20, 50, 417, 900}, {417, 416}, {20, 0, 417, 600}},     // taller than the area
        {{20, 50, 900, 700}, {850, 650}, {0, 0, 850, 650}},      // even its minimum is too big
    };
    for (const auto &c : cases)
        EXPECT_EQ(FittedFrame(c.frame, area, c.minimum), c.expected) << c.frame.x() << "," << c.frame.y();
}

// The inside of a window placed so that its frame (a 30-pixel title bar and
// 4-pixel borders) lies within a 1366×728 area: a window restored to the
// area's full height with the frame added on top comes up by the title bar.
TEST(WindowPlacement, FittedClientKeepsTheFrameWithinTheArea)
{
    const QRect area(0, 0, 1366, 728);
    const QMargins frame(4, 30, 4, 4);
    const struct {
        const char *name;
        QRect client;
        QSize minimum;
        QRect expected;
    } cases[] = {
        {"inside", {100, 100, 800, 500}, {}, {100, 100, 800, 500}},
        {"the area's height inside the frame", {0, 30, 1358, 694}, {}, {4, 30, 1358, 694}},
        {"stored a title bar too low", {4, 60, 1358, 694}, {}, {4, 30, 1358, 694}},
        {"taller than the area", {4, 30, 800, 900}, {}, {4, 30, 800, 694}},
        {"its minimum too tall: the title bar stays in sight", {4, 30, 800, 900}, {400, 800}, {4, 30, 800, 800}},
        {"left of the area", {-300, 100, 400, 300}, {}, {4, 100, 400, 300}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QRect fitted = FittedClient(c.client, frame, area, c.minimum);
        EXPECT_EQ(fitted, c.expected);
        if (c.minimum.isEmpty())
            EXPECT_TRUE(area.contains(fitted.marginsAdded(frame)));
    }
}

TEST(WindowPlacement, EveryShownWindowLiesOnTheScreenAndDialogsShowTheirTitles)
{
    InstallWindowPlacement();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    auto inside = [&](const QWidget &w) { return area.contains(w.frameGeometry()); };

    // A window placed partly below the screen, and one taller than it.
    QWidget low(nullptr, Qt::Window);
    low.resize(300, 200);
    low.move(area.x() + 40, area.bottom() - 50);
    low.show();
    EXPECT_TRUE(inside(low)) << low.frameGeometry().y();
    EXPECT_EQ(low.size(), QSize(300, 200));
    QWidget tall(nullptr, Qt::Window);
    tall.setMinimumSize(200, 150);
    tall.resize(300, area.height() + 300);
    tall.show();
    EXPECT_TRUE(inside(tall)) << tall.frameGeometry().height();

    // Small dialogs, however their layouts size them, are wide enough for
    // their titles.
    const QString title = QStringLiteral("旧バージョンデータのインポート");
    QDialog fixedColumn, fixedRow, plain;
    (new QVBoxLayout(&fixedColumn))->addWidget(new QLineEdit(&fixedColumn));
    fixedColumn.layout()->setSizeConstraint(QLayout::SetFixedSize);
    (new QHBoxLayout(&fixedRow))->addWidget(new QLineEdit(&fixedRow));
    fixedRow.layout()->setSizeConstraint(QLayout::SetFixedSize);
    (new QVBoxLayout(&plain))->addWidget(new QLineEdit(&plain));
    for (QDialog *d : {&fixedColumn, &fixedRow, &plain}) {
        d->setWindowTitle(title);
        d->show();
        QCoreApplication::processEvents();
        EXPECT_GE(d->frameGeometry().width(), TitleBarWidth(title, d->font()));
        EXPECT_TRUE(inside(*d));
        const int width = d->width();
        d->hide();
        d->show();  // once widened, it stays as it is
        QCoreApplication::processEvents();
        EXPECT_EQ(d->width(), width);
    }
}

// A title longer than the screen is wide (a document's name in an editor's
// title): the dialog opens no wider than the screen, and its least width
// stays its own, so the user can make it narrower.
TEST(WindowPlacement, ALongTitleNeitherPushesADialogOffTheScreenNorSetsItsLeastWidth)
{
    InstallWindowPlacement();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QString title = QStringLiteral("見積書 - [ E-1　%1 ]").arg(QString(area.width() / 4, QChar(0x5DE5)));
    QDialog resizable, fixed;
    (new QVBoxLayout(&resizable))->addWidget(new QLineEdit(&resizable));
    (new QHBoxLayout(&fixed))->addWidget(new QLineEdit(&fixed));
    fixed.layout()->setSizeConstraint(QLayout::SetFixedSize);
    for (QDialog *d : {&resizable, &fixed}) {
        SCOPED_TRACE(d == &fixed ? "fixed" : "resizable");
        d->setWindowTitle(title);
        d->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(area.contains(d->frameGeometry())) << d->frameGeometry().width() << " on " << area.width();
        if (d == &resizable) {
            EXPECT_LT(d->minimumWidth(), area.width() / 2);
            EXPECT_LT(d->minimumSizeHint().width(), area.width() / 2);
            d->resize(300, d->height());
            EXPECT_EQ(d->width(), 300);
        }
        d->hide();
    }
}

TEST(GridColumnFit, OnlyNarrowsTheLastColumnOfTheField)
{
    const std::vector<GridColumnWidth> cols = {
        {"CODE", 50, true}, {"NAME", 300, true}, {"MEMO", 80, false}, {"PRICE", 60, true}};
    // 400 - 20 - (50+1) - (60+1) - 1 = 267 < 300
    auto fit = FitColumnWidth(cols, "NAME", 400, 20, 1);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->column, 1);
    EXPECT_EQ(fit->width, 267);

    EXPECT_FALSE(FitColumnWidth(cols, "NAME", 1000, 20, 1)) << "never widened";
    EXPECT_FALSE(FitColumnWidth(cols, "NAME", 120, 20, 1)) << "others already fill the grid";
    EXPECT_FALSE(FitColumnWidth(cols, "NONE", 400, 20, 1));

    const std::vector<GridColumnWidth> twice = {{"NAME", 300, true}, {"CODE", 50, true}, {"NAME", 200, true}};
    // The last NAME is the target; columns bound to the field are not summed.
    fit = FitColumnWidth(twice, "NAME", 250, 20, 0);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->column, 2);
    EXPECT_EQ(fit->width, 180);
}

TEST(GridColumnFit, AppliedToATableView)
{
    QStandardItemModel model(1, 3);
    QTableView view;
    view.setModel(&model);
    view.resize(300, 200);
    view.horizontalHeader()->setStretchLastSection(false);
    view.horizontalHeader()->resizeSection(0, 40);
    view.horizontalHeader()->resizeSection(1, 500);
    view.horizontalHeader()->resizeSection(2, 40);
    const QStringList fields = {"A", "B", "C"};
    GRID_COLWIDTH_CONTROL(&view, "B", 1, [&](int c) { return fields[c]; });
    const int scroll = view.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &view);
    EXPECT_EQ(view.horizontalHeader()->sectionSize(1), 300 - scroll - 82 - 1);
}

namespace {

struct FileInUse : ::testing::Test {
    QTemporaryDir dir;
    QString file;
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("見積書.xlsx"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("workbook");
    }
    void TearDown() override
    {
        // The file is never renamed, moved or changed by the check.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("workbook"));
        EXPECT_FALSE(QFileInfo::exists(file + u'_'));
    }
};

}  // namespace

TEST_F(FileInUse, FreeFileIsNotInUseAndMissingFileNeither)
{
    EXPECT_FALSE(XLS_OPENED_CHK(file));
    EXPECT_FALSE(XLS_OPENED_CHK(dir.filePath(QStringLiteral("none.xlsx"))));
}

TEST_F(FileInUse, OfficeLockFileBesideItMeansInUse)
{
    const QString lock = dir.filePath(QStringLiteral(".~lock.見積書.xlsx#"));
    QFile l(lock);
    ASSERT_TRUE(l.open(QIODevice::WriteOnly));
    l.close();
    EXPECT_TRUE(XLS_OPENED_CHK(file));
    QFile::remove(lock);
    EXPECT_FALSE(XLS_OPENED_CHK(file));

    // Another file's lock does not count.
    QFile other(dir.filePath(QStringLiteral(".~lock.other.xlsx#")));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    EXPECT_FALSE(XLS_OPENED_CHK(file));
}

TEST_F(FileInUse, ReadOnlyFileIsInUse)
{
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadUser));
    EXPECT_TRUE(XLS_OPENED_CHK(file));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_FALSE(XLS_OPENED_CHK(file));
}

TEST(Folders, TmpFolderIsPrivateAndEndsWithSeparator)
{
    const QString tmp = GetTmpFolderPath();
    ASSERT_FALSE(tmp.isEmpty());
    EXPECT_TRUE(tmp.endsWith(u'/'));
    const QFileInfo fi(tmp);
    EXPECT_TRUE(fi.isDir());
    EXPECT_EQ(fi.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                  | QFile::WriteOther | QFile::ExeOther),
              QFile::Permissions());
    EXPECT_FALSE(GetMyDocFolderPath().endsWith(u'/'));
}

TEST(ProductVersion, ThreeNumbersOrNothing)
{
    const QString saved = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("3.2.14.7"));
    EXPECT_EQ(GetProductVersion(), QStringLiteral("3.2.14"));
    QCoreApplication::setApplicationVersion(QStringLiteral("4"));
    EXPECT_EQ(GetProductVersion(), QStringLiteral("4.0.0"));
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_EQ(GetProductVersion(), QString());
    QCoreApplication::setApplicationVersion(saved);
}

TEST(CanEdit, IdsInTheMembersRange)
{
    EXPECT_TRUE(CAN_EDIT("", "123"));
    EXPECT_FALSE(CAN_EDIT("2", "200000"));
    EXPECT_TRUE(CAN_EDIT("2", "200001"));
    EXPECT_TRUE(CAN_EDIT("2", "300000"));
    EXPECT_FALSE(CAN_EDIT("2", "300001"));
    EXPECT_FALSE(CAN_EDIT("2", "abc"));
}

TEST(LayoutFiles, NamedAfterFormAndSuffixInTheGridFolder)
{
    TMainSettings &s = settings::Current();
    const QString saved = s.GRIDPass;
    s.GRIDPass = QStringLiteral("/data/grids/");
    EXPECT_EQ(GridLayoutFile("F_mitsumori_sub", "_GRID1"), QStringLiteral("/data/grids/F_mitsumori_sub_GRID1.grd"));
    EXPECT_EQ(GridLayoutFile("F_koji"), QStringLiteral("/data/grids/F_koji.grd"));
    s.GRIDPass = saved;
}

namespace {

class GridLike : public QWidget, public ImeModeSource {
public:
    TImeMode mode = imOpen;
    TImeMode CurrentImeMode() const override { return mode; }
};

struct FieldWindow : ::testing::Test {
    QWidget window;
    QLineEdit *name = new QLineEdit(&window);
    QLineEdit *code = new QLineEdit(&window);
    QLineEdit *fixed = new QLineEdit(&window);
    QSpinBox *count = new QSpinBox(&window);

    void SetUp() override
    {
        auto *l = new QVBoxLayout(&window);
        for (QWidget *w : std::initializer_list<QWidget *>{name, code, fixed, count})
            l->addWidget(w);
        fixed->setReadOnly(true);
        SetImeMode(name, imOpen);
        SetImeMode(code, imClose);
        InstallFieldBehaviours(&window);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    static QColor base(QWidget *w) { return w->palette().color(QPalette::Base); }
};

}  // namespace

TEST_F(FieldWindow, EnterColourWhileFocusedWindowColourAfter)
{
    const QColor enter = settings::ToQColor(settings::Current().EnterColor);
    const QColor readOnly = settings::ToQColor(settings::Current().ReadOnlyColor);
    const QColor plain = QApplication::palette(name).color(QPalette::Base);
    ASSERT_NE(enter, plain);

    name->setFocus();
    EXPECT_EQ(base(name), enter);
    EXPECT_EQ(base(code), plain);

    code->setFocus();
    EXPECT_EQ(base(name), plain);
    EXPECT_EQ(base(code), enter);

    count->setFocus();
    EXPECT_EQ(base(count), enter);
    EXPECT_EQ(base(code), plain);

    // A read-only field keeps its own colour, focused or not, and follows
    // changes of its state.
    EXPECT_EQ(base(fixed), readOnly);
    fixed->setFocus();
    EXPECT_EQ(base(fixed), readOnly);
    fixed->setReadOnly(false);
    EXPECT_EQ(base(fixed), enter);
    name->setFocus();
    EXPECT_EQ(base(fixed), plain);
}

TEST_F(FieldWindow, EnteringAFieldSwitchesTheInputMethodToItsMode)
{
    code->setFocus();
    EXPECT_FALSE(code->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_TRUE(code->inputMethodHints() & Qt::ImhLatinOnly);

    name->setFocus();
    EXPECT_TRUE(name->testAttribute(Qt::WA_InputMethodEnabled));
    EXPECT_FALSE(name->inputMethodHints() & (Qt::ImhLatinOnly | Qt::ImhPreferLatin));

    EXPECT_EQ(GetImeMode(name), imOpen);
    EXPECT_EQ(GetImeMode(count), imDontCare);
    EXPECT_EQ(GetImeMode(nullptr), imDontCare);
    QWidget plainWidget;
    SetImeMode(&plainWidget, imOpen);
    EXPECT_EQ(GetImeMode(&plainWidget), imDontCare) << "not an input field";
    GridLike grid;
    grid.mode = imClose;
    EXPECT_EQ(GetImeMode(&grid), imClose);
}

#include "app/common/dialog_keys.h"

#include <QComboBox>
#include <QHelpEvent>
#include <QPlainTextEdit>

TEST(DialogKeys, EnterAndArrowsMoveBetweenControls)
{
    QDialog dlg;
    auto *layout = new QVBoxLayout(&dlg);
    auto *a = new QLineEdit(&dlg);
    auto *b = new QComboBox(&dlg);
    b->addItems({"1", "2", "3"});
    auto *c = new QLineEdit(&dlg);
    auto *memo = new QPlainTextEdit(&dlg);
    for (QWidget *w : {static_cast<QWidget *>(a), static_cast<QWidget *>(b), static_cast<QWidget *>(c),
                       static_cast<QWidget *>(memo)})
        layout->addWidget(w);
    MainHelpers::InstallDialogKeys(&dlg);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    a->setFocus();
    QTest::keyClick(a, Qt::Key_Return);
    EXPECT_TRUE(b->hasFocus());
    QTest::keyClick(b, Qt::Key_Down);  // a combo keeps its arrows
    EXPECT_TRUE(b->hasFocus());
    EXPECT_EQ(b->currentIndex(), 1);
    QTest::keyClick(b, Qt::Key_Return);
    EXPECT_TRUE(c->hasFocus());
    QTest::keyClick(c, Qt::Key_Up);
    EXPECT_TRUE(b->hasFocus());
    c->setFocus();
    QTest::keyClick(c, Qt::Key_Down);
    EXPECT_TRUE(memo->hasFocus());
    QTest::keyClick(memo, Qt::Key_Return);  // a new line in a memo
    EXPECT_TRUE(memo->hasFocus());
    EXPECT_EQ(memo->toPlainText(), "\n");
}

TEST(HintSwitch, TooltipsOfTheWholeWindowFollowTheSetting)
{
    TMainSettings &st = settings::Current();
    const QString before = st.Show_Hint;
    QWidget window;
    auto *child = new QLineEdit(&window);
    child->setToolTip(QStringLiteral("ヒント"));
    QWidget other;
    // The switch filters on the application, ahead of the widgets' own
    // filters: count what reaches them.
    struct Counter : QObject {
        int seen = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::ToolTip)
                ++seen;
            return false;
        }
    } counter;
    child->installEventFilter(&counter);
    other.installEventFilter(&counter);
    auto send = [](QWidget *w) {
        QHelpEvent e(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
        QApplication::sendEvent(w, &e);
    };

    st.Show_Hint = QStringLiteral("False");
    MainHelpers::ApplyHintSwitch(&window);
    send(child);
    send(&other);
    EXPECT_EQ(counter.seen, 1);  // only the other window's

    st.Show_Hint = QStringLiteral("True");
    MainHelpers::ApplyHintSwitch(&window);  // switched back on at run time
    send(child);
    EXPECT_EQ(counter.seen, 2);
    st.Show_Hint = before;
}
