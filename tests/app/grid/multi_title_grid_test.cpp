// The two-line-title grid: title splitting and shared upper lines, title
// painting and height, the cell drawing hook, the editor veto and entry
// colour, ellipsis buttons, selection following, the pop-up flag and the
// layout files.

#include "app/grid/grid_layout.h"
#include "app/grid/multi_title_grid.h"
#include "app/settings/main_settings.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/dataset_model.h"
#include "tests/support/painted_texts.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QStandardItemModel>
#include <QTreeView>
#include <QHelpEvent>

#include <gtest/gtest.h>

using grid::GridColumn;
using grid::TMultiTitleJvDBGrid;

namespace {

// The literals hold Japanese text in UTF-8, which a Latin-1 conversion would turn into other
// characters.
QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Colour distance small enough for a gradient's end rows.
bool near(const QColor &a, const QColor &b, int tolerance = 12)
{
    // Each channel is compared by itself: with a tolerance of 12, a red of 240 matches 229 but not
    // 227, however close green and blue are.
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

const QColor kSilver(0xC0, 0xC0, 0xC0);

// Lines with fields ID, NAME, QTY, NOTE; the grid shows them in another
// order (NOTE, ID, NAME, QTY) so that display positions and field indexes differ.
class GridTest : public ::testing::Test {
protected:
    // The settings are registered by address, so a test can change a member of `st` later and the
    // grid sees the new value. The fields are added before CreateDataSet, and the rows after it.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        st = settings::Defaults();
        // This subfolder is not created here. A successful save has to create it, and a refused
        // save must leave it absent.
        st.GRIDPass = dir.filePath(QStringLiteral("grids"));
        st.GridSave = QStringLiteral("True");
        // Red sits in the low byte, green in the middle and blue in the high byte, so 0x0000F0 is
        // red and 0x00F000 is green.
        st.TitleFromColor = 0x0000F0;  // red at the top
        st.TitleColor = 0xF00000;      // blue at the bottom
        st.TitleFontColor = 0xFFFFFF;
        st.TitleSelectFromColor = 0x00F000;  // green
        st.TitleSelectColor = 0x00F000;
        st.EnterColor = 0xB5FDF8;
        st.ReadOnlyColor = 0xDFDFDF;
        settings::SetCurrent(&st);

        cds.AddDataField(QStringLiteral("ID"), ds::FieldType::WideString, 40);
        cds.AddDataField(QStringLiteral("NAME"), ds::FieldType::WideString, 80).DisplayLabel = S("品名");
        cds.AddDataField(QStringLiteral("QTY"), ds::FieldType::Float);
        cds.AddDataField(QStringLiteral("NOTE"), ds::FieldType::WideString, 80);
        cds.CreateDataSet();
        // The rows get the IDs "1" to "3" and the quantities 10, 20 and 30. NOTE is left unset.
        for (int i = 1; i <= 3; ++i) {
            cds.Append();
            cds.FieldByName(QStringLiteral("ID")).SetAsString(QString::number(i));
            cds.FieldByName(QStringLiteral("NAME")).SetAsString(S("品") + QString::number(i));
            cds.FieldByName(QStringLiteral("QTY")).SetAsFloat(i * 10);
            cds.Post();
        }
        cds.MergeChangeLog();
        // Appending left the last record current. Going back to the first gives the tests a known
        // start: RecNo 1, grid row 0.
        cds.First();
    }
    // The pointer is dropped while `st` still exists, since the fixture's members are destroyed
    // only after TearDown.
    void TearDown() override { settings::SetCurrent(nullptr); }

    // Each column brings a different feature: NOTE a button, ID a two-line title with an empty
    // lower line, NAME and QTY a shared upper line. QTY is also read-only. At display positions 0
    // to 3 stand the field indexes 3, 0, 1 and 2.
    static QList<GridColumn> design()
    {
        QList<GridColumn> cols;
        GridColumn note;
        note.fieldName = QStringLiteral("NOTE");
        note.title = S("備考");
        note.width = 90;
        note.buttonStyle = grid::ButtonStyle::Ellipsis;
        GridColumn id;
        id.fieldName = QStringLiteral("ID");
        id.title = QStringLiteral("No;");
        id.width = 50;
        id.imeMode = imClose;
        GridColumn name;
        name.fieldName = QStringLiteral("NAME");
        name.title = S("明細;品名");
        name.width = 100;
        name.imeMode = imOpen;
        GridColumn qty;
        qty.fieldName = QStringLiteral("QTY");
        qty.title = S("明細;数量");
        qty.width = 80;
        qty.readOnly = true;
        cols << note << id << name << qty;
        return cols;
    }

    // A grid on the lines, laid out as designed and shown.
    std::unique_ptr<TMultiTitleJvDBGrid> makeGrid(bool show = true)
    {
        auto g = std::make_unique<TMultiTitleJvDBGrid>();
        g->setDataSet(&cds);
        g->setColumns(design());
        g->resize(400, 200);
        if (show) {
            // EXPECT is used because the ASSERT macros return without a value and do not compile
            // in a function that returns one. If the window does not appear, the test is marked
            // failed but goes on.
            g->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(g.get()));
        }
        return g;
    }

    // The defaulted comparison lets whole lists be compared at once. As the lists are in display
    // order, a wrong position fails just as a wrong width does.
    struct Shape {
        QString field;
        int width;
        bool visible;
        bool operator==(const Shape &) const = default;
    };
    static QList<Shape> shape(const TMultiTitleJvDBGrid &g)
    {
        QList<Shape> r;
        // `columns()` follows the order on screen, so a section moved in the header changes the
        // order of the result. A hidden column stays in the list with the width it had.
        for (const GridColumn &c : g.columns())
            r.push_back(Shape{c.fieldName, c.width, c.visible});
        return r;
    }

    // The lines in `g` as a name column and a right-aligned quantity column
    // of `width` with a "..." button, shown.
    void showWithQuantityButton(TMultiTitleJvDBGrid &g, int width)
    {
        // Unlike in `design()`, QTY is not read-only here, so an editor can open on it. The
        // columns stay well inside the 400 pixels of the grid, and the quantity cell needs no
        // scrolling to be visible.
        GridColumn qty;
        qty.fieldName = QStringLiteral("QTY");
        qty.width = width;
        qty.alignment = Qt::AlignRight | Qt::AlignVCenter;
        qty.buttonStyle = grid::ButtonStyle::Ellipsis;
        GridColumn name;
        name.fieldName = QStringLiteral("NAME");
        name.width = 100;
        g.setDataSet(&cds);
        g.setColumns({name, qty});
        g.resize(400, 200);
        g.show();
    }

    QModelIndex cell(const TMultiTitleJvDBGrid &g, int row, const char *field) const
    {
        // An index needs the model's column, which stays with its field when sections are moved. A
        // display position would address another cell once the order has changed.
        const int logical = g.dataSetModel()->columnOf(QString::fromLatin1(field));
        return g.dataSetModel()->index(row, logical);
    }

    QTemporaryDir dir;
    TMainSettings st;
    ds::ClientDataSet cds{QStringLiteral("CDS_LINES")};
};

}  // namespace

// The test framework finds this overload through the namespace of QList, which is the global one,
// so it has to stand outside the unnamed namespace. A failed comparison then prints spans as
// "(0,0)(1,2)(1,2)".
void PrintTo(const QList<std::pair<int, int>> &v, std::ostream *os)
{
    for (const auto &[a, b] : v)
        *os << "(" << a << "," << b << ")";
}

TEST(GridTitles, SplitAtTheFirstSemicolon)
{
    // `twoLines` separates titles whose strings alone look alike: "No;" has an empty lower line,
    // while a title with no semicolon has no lower line at all. In "A;B;C" only the first
    // semicolon splits, so the second stays in the lower line "B;C".
    struct Case {
        const char *title, *upper, *lower;
        bool twoLines;
    } cases[] = {
        {"No;", "No", "", true},
        {"項目;", "項目", "", true},
        {"明細;数量", "明細", "数量", true},
        {"A;B;C", "A", "B;C", true},
        {";下", "", "下", true},
        {"品名", "品名", "", false},
        {"", "", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        const grid::TitleLines t = grid::SplitTitle(S(c.title));
        EXPECT_EQ(t.upper, S(c.upper));
        EXPECT_EQ(t.lower, S(c.lower));
        EXPECT_EQ(t.twoLines, c.twoLines);
    }
}

TEST(GridTitles, AdjacentTitlesWithTheSameUpperLineShareIt)
{
    using Spans = QList<std::pair<int, int>>;
    // Each title gets the first and last index of the run it belongs to. In the first case titles
    // 1 and 2 share an upper line, so both get (1,2). Title 4 has the same upper line, but title 3
    // stands between, so it gets (4,4).
    struct Case {
        QStringList titles;
        Spans spans;
    } cases[] = {
        {{S("No"), S("明細;品名"), S("明細;数量"), S("単位"), S("明細;金額")}, {{0, 0}, {1, 2}, {1, 2}, {3, 3}, {4, 4}}},
        {{S("A;x"), S("A;y"), S("A;z")}, {{0, 2}, {0, 2}, {0, 2}}},
        {{S("A;x"), S("A"), S("A;y")}, {{0, 0}, {1, 1}, {2, 2}}},  // a one-line title breaks the run
        {{S(";x"), S(";y")}, {{0, 0}, {1, 1}}},                    // an empty upper line is nobody's
        {{S("A;x"), S("B;x"), S("B;y;z")}, {{0, 0}, {1, 2}, {1, 2}}},
        {{}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.titles.join(u'|').toStdString());
        EXPECT_EQ(grid::UpperLineSpans(c.titles), c.spans);
    }
}

TEST_F(GridTest, TitlesArePaintedInTheirColoursInsideASilverFrame)
{
    auto g = makeGrid();
    // The height fixes the rows sampled below: the image has rows 0 to 39, the bottom frame takes
    // 38 and 39, and the gradient ends at 37.
    g->SetTitleHeight(40);
    QHeaderView *h = g->horizontalHeader();
    const QColor top = settings::ToQColor(st.TitleFromColor), bottom = settings::ToQColor(st.TitleColor);

    // NOTE: one line, left aligned; sample its right part, free of text.
    const int x0 = h->sectionViewportPosition(0), w0 = h->sectionSize(0);
    QImage img = h->grab().toImage();
    ASSERT_EQ(img.height(), 40);
    EXPECT_TRUE(near(img.pixelColor(x0 + w0 - 6, 1), top)) << img.pixelColor(x0 + w0 - 6, 1).name().toStdString();
    EXPECT_TRUE(near(img.pixelColor(x0 + w0 - 6, 37), bottom)) << img.pixelColor(x0 + w0 - 6, 37).name().toStdString();
    // Frame: one pixel at left and top, two at right and bottom.
    EXPECT_EQ(img.pixelColor(x0 + 10, 0), kSilver);
    EXPECT_EQ(img.pixelColor(x0 + w0 - 1, 20), kSilver);
    EXPECT_EQ(img.pixelColor(x0 + w0 - 2, 20), kSilver);
    EXPECT_NE(img.pixelColor(x0 + w0 - 3, 20), kSilver);
    EXPECT_EQ(img.pixelColor(x0 + w0 - 6, 38), kSilver);

    // The flag thins the right frame from two pixels to one: the last column stays silver and the
    // one before it now shows the gradient.
    g->BorderLineFlg = true;
    g->Invalidate();
    img = h->grab().toImage();
    EXPECT_EQ(img.pixelColor(x0 + w0 - 1, 20), kSilver);
    EXPECT_NE(img.pixelColor(x0 + w0 - 2, 20), kSilver);

    // The selected column's title in the active colours, only with the flag.
    g->SetSelectedIndex(0);
    // Both ends of the active gradient are set to the same green, so a sample at half height must
    // match it without working out a blend.
    const QColor active = settings::ToQColor(st.TitleSelectFromColor);
    EXPECT_FALSE(near(h->grab().toImage().pixelColor(x0 + w0 - 6, 20), active));
    g->TitleHighlightFlg = true;
    g->Invalidate();
    img = h->grab().toImage();
    EXPECT_TRUE(near(img.pixelColor(x0 + w0 - 6, 20), active));
    // The neighbour must keep its normal colours, which shows that the flag marks the selected
    // column and not the whole header.
    const int x1 = h->sectionViewportPosition(1), w1 = h->sectionSize(1);
    EXPECT_FALSE(near(img.pixelColor(x1 + w1 - 6, 20), active));

    // A run sharing its upper line: no frame between the two upper halves,
    // the frame between the lower halves stays.
    const int xq = h->sectionViewportPosition(3);
    EXPECT_NE(img.pixelColor(xq, 3), kSilver);
    EXPECT_NE(img.pixelColor(xq - 1, 3), kSilver);
    EXPECT_EQ(img.pixelColor(xq - 1, 30), kSilver);
}

TEST_F(GridTest, TitleHeightDefaultsToTheRowHeightAndIsNeverNegative)
{
    auto fresh = std::make_unique<TMultiTitleJvDBGrid>();
    // -1 stands for a height not chosen yet. By the time the grid is shown it has been replaced by
    // the row height, here 22, so the row height is set first.
    EXPECT_EQ(fresh->TitleHeight(), -1);
    fresh->setDefaultRowHeight(22);
    fresh->setDataSet(&cds);
    fresh->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(fresh.get()));
    EXPECT_EQ(fresh->TitleHeight(), 22);
    EXPECT_EQ(fresh->horizontalHeader()->height(), 22);

    // A negative height is cut to 0, which hides the titles. It does not return to -1, so the row
    // height is not taken again.
    fresh->SetTitleHeight(-5);
    EXPECT_EQ(fresh->TitleHeight(), 0);
    EXPECT_EQ(fresh->horizontalHeader()->height(), 0);
    fresh->SetTitleHeight(36);
    EXPECT_EQ(fresh->horizontalHeader()->height(), 36);
}

TEST_F(GridTest, DrawingHookChoosesTheCellStyle)
{
    auto g = makeGrid();
    QList<std::pair<int, QString>> asked;
    const QColor marked(0x12, 0x80, 0x34), own(0x90, 0x10, 0x90);
    // The hook can act in two ways: change the style and let the grid paint, or paint the cell
    // itself and set `skipDefault`, without which the grid's own painting would follow over the
    // fill.
    g->OnDrawColumnCell = [&](grid::CellDraw &c) {
        asked.push_back({c.row, c.gridColumn->fieldName});
        // `value` reads another field of the row being drawn, not of the current record. The
        // record with ID "2" is row 1, so only the NAME cell there is marked although record 1 is
        // current.
        if (c.gridColumn->fieldName == QLatin1String("NAME") && c.value(QStringLiteral("ID")).toString() == "2")
            c.background = marked;
        if (c.gridColumn->fieldName == QLatin1String("ID") && c.row == 2) {
            c.painter->fillRect(c.rect, own);
            c.skipDefault = true;
        }
    };
    g->Invalidate();
    // Grabbing paints at once, so `asked` is filled and the image complete when the call returns.
    const QImage img = g->viewport()->grab().toImage();

    // Sampled away from the text: numbers are right aligned, texts left.
    auto pixel = [&](int row, const char *field) {
        // The rectangle comes from the model index, so the sample finds the right cell although
        // the columns are shown in another order than the fields.
        const QRect r = g->visualRect(cell(*g, row, field));
        return img.pixelColor(qstrcmp(field, "QTY") == 0 ? r.left() + 3 : r.right() - 4, r.center().y());
    };
    EXPECT_EQ(pixel(1, "NAME"), marked);
    EXPECT_NE(pixel(2, "NAME"), marked);
    EXPECT_EQ(pixel(2, "ID"), own);
    EXPECT_EQ(pixel(2, "QTY"), settings::ToQColor(st.ReadOnlyColor)) << "read-only column";
    EXPECT_NE(pixel(2, "NOTE"), settings::ToQColor(st.ReadOnlyColor));
    // Only the presence of each of the twelve cells is checked, because showing the window and
    // grabbing it may both paint and so ask about a cell more than once.
    for (int row = 0; row < 3; ++row)
        for (const char *f : {"NOTE", "ID", "NAME", "QTY"})
            EXPECT_TRUE(asked.contains(std::pair{row, QString::fromLatin1(f)})) << row << f;
}

TEST_F(GridTest, EditorOpensOnlyWhenAllowedAndTakesTheEntryColour)
{
    auto g = makeGrid();
    QStringList asked;
    // NAME is refused in each row and ID only in row 0, so the later success on ID in row 1 shows
    // that the row reaches the hook as well as the field.
    g->CanEditShow = [&](int row, const QString &field) {
        asked << QString::number(row) + u':' + field;
        return field != QLatin1String("NAME") && !(field == QLatin1String("ID") && row == 0);
    };

    g->setCurrentIndex(cell(*g, 0, "NAME"));
    g->edit(g->currentIndex());
    EXPECT_FALSE(g->EditorMode());
    // Comparing the whole list also shows that making the cell current does not ask the hook. Only
    // the attempt to edit does.
    EXPECT_EQ(asked, QStringList{QStringLiteral("0:NAME")});

    g->setCurrentIndex(cell(*g, 0, "QTY"));  // read-only: not even asked
    g->edit(g->currentIndex());
    EXPECT_FALSE(g->EditorMode());
    EXPECT_EQ(asked.size(), 1);

    // A key typed into a refused cell neither edits nor moves the row.
    g->setFocus();
    g->setCurrentIndex(cell(*g, 0, "ID"));
    // An item view hands a key that opens no editor to its keyboard search, and "3" is the ID in
    // row 2. Staying on row 0 and record 1 shows that the search did not run.
    QTest::keyClick(g.get(), Qt::Key_3);
    EXPECT_FALSE(g->EditorMode());
    EXPECT_EQ(asked.last(), QStringLiteral("0:ID"));
    EXPECT_EQ(g->currentIndex().row(), 0);
    EXPECT_EQ(cds.RecNo(), 1);

    g->setCurrentIndex(cell(*g, 1, "ID"));
    // Making a cell current moves the data set too: row 1 is record 2. The editor's text goes to
    // the current record, so this must hold before anything is typed.
    ASSERT_EQ(cds.RecNo(), 2);
    g->edit(g->currentIndex());
    ASSERT_TRUE(g->EditorMode());
    EXPECT_EQ(asked.last(), QStringLiteral("1:ID"));
    // The open editor has the keyboard focus, so it can be reached through the application without
    // the grid giving it out.
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->palette().color(QPalette::Base), settings::ToQColor(st.EnterColor));
    editor->setText(QStringLiteral("X2"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();  // the delegate commits through a queued call
    EXPECT_FALSE(g->EditorMode());
    // The data set is still on record 2, so reading the field shows that the text reached the data
    // and not just the cell.
    EXPECT_EQ(cds.FieldByName(QStringLiteral("ID")).AsString(), QStringLiteral("X2"));
}

TEST_F(GridTest, EllipsisButtonCommitsTypedTextThenReportsItsField)
{
    auto g = makeGrid();
    QSignalSpy clicked(g.get(), &TMultiTitleJvDBGrid::editButtonClicked);
    g->setCurrentIndex(cell(*g, 0, "NOTE"));

    // On the current cell, outside the editor.
    const QRect r = g->visualRect(g->currentIndex());
    // The point lies four pixels inside the right edge, where the button of the current cell is
    // painted. No editor is open, so the grid has to recognise the click there itself.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, QPoint(r.right() - 4, r.center().y()));
    ASSERT_EQ(clicked.size(), 1);
    // Taking the entry out empties the spy, so the count of one further down belongs to the click
    // inside the editor alone. The ASSERT before it keeps `takeFirst` from running on an empty
    // list.
    EXPECT_EQ(clicked.takeFirst().at(0).toString(), QStringLiteral("NOTE"));
    EXPECT_FALSE(g->EditorMode());

    // In the editor.
    g->edit(g->currentIndex());
    ASSERT_TRUE(g->EditorMode());
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("typed"));
    auto *button = editor->findChild<QToolButton *>(QStringLiteral("ellipsisButton"));
    ASSERT_NE(button, nullptr);
    // The field is read inside the signal handler because the order is what matters: a listener
    // must already find the typed text in the data set. Read after the click, a commit that came
    // too late would look the same.
    QString noteSeen;
    QObject::connect(g.get(), &TMultiTitleJvDBGrid::editButtonClicked, g.get(),
            [&] { noteSeen = cds.FieldByName(QStringLiteral("NOTE")).AsString(); });
    button->click();
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(noteSeen, QStringLiteral("typed"));
    EXPECT_FALSE(g->EditorMode());
}

TEST_F(GridTest, SelectedColumnIsFollowedByKeysAndClicksWhileTheDataSetIsOpen)
{
    auto g = makeGrid();
    g->setFocus();
    // Two numberings meet here: SetSelectedIndex and SelectedIndex count display positions, while
    // Old_SelectedIndex holds a field index. One step right from NOTE therefore gives
    // SelectedIndex 1 but Old_SelectedIndex 0, the field index of ID.
    g->SetSelectedIndex(0);  // NOTE: field index 3
    EXPECT_EQ(g->Old_SelectedIndex, -1) << "set only by keys and clicks";

    QTest::keyClick(g.get(), Qt::Key_Right);  // ID
    EXPECT_EQ(g->SelectedIndex(), 1);
    EXPECT_EQ(g->SelectedFieldName(), QStringLiteral("ID"));
    EXPECT_EQ(g->Old_SelectedIndex, 0);
    QTest::keyClick(g.get(), Qt::Key_Right);  // NAME
    EXPECT_EQ(g->Old_SelectedIndex, 1);
    // The input mode follows the selected column: NAME was designed with `imOpen`.
    EXPECT_EQ(g->CurrentImeMode(), imOpen);
    // Moving down changes the record and not the column, so RecNo goes from 1 to 2 and
    // Old_SelectedIndex stays at 1.
    QTest::keyClick(g.get(), Qt::Key_Down);
    EXPECT_EQ(g->Old_SelectedIndex, 1);
    EXPECT_EQ(cds.RecNo(), 2);

    const QRect note = g->visualRect(cell(*g, 0, "NOTE"));
    // The click lands 20 pixels left of the middle, clear of the button at the right end of NOTE
    // cells.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, note.center() - QPoint(20, 0));
    EXPECT_EQ(g->Old_SelectedIndex, 3);

    cds.Close();
    // The marker is reset after closing, so any update by the key or the click would replace -1
    // and be noticed.
    g->Old_SelectedIndex = -1;
    QTest::keyClick(g.get(), Qt::Key_Right);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(g->Old_SelectedIndex, -1);
}

TEST_F(GridTest, PopUpFlagIsRaisedExactlyWhileTheMenuIsOpen)
{
    auto g = makeGrid();
    QMenu menu;
    menu.addAction(QStringLiteral("copy"));
    g->setPopupMenu(&menu);
    bool seen = false;
    QObject::connect(&menu, &QMenu::aboutToShow, &menu, [&] {
        // The flag is read while the menu is about to appear, the one moment at which the test can
        // see it raised.
        seen = g->OnPopUpFlg();
        // The close is queued because the menu is not visible yet. It runs from the event loop
        // once the menu is open. Without it nothing would dismiss the menu.
        QTimer::singleShot(0, &menu, &QMenu::close);
    });
    EXPECT_FALSE(g->OnPopUpFlg());
    QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(10, 10), g->viewport()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(g->viewport(), &ev);
    EXPECT_TRUE(seen);
    EXPECT_FALSE(g->OnPopUpFlg());
}

TEST_F(GridTest, TitleClicksNameTheFieldAndTitlesFollowTheFields)
{
    auto g = makeGrid();
    QSignalSpy clicked(g.get(), &TMultiTitleJvDBGrid::titleClicked);
    QHeaderView *h = g->horizontalHeader();
    // The display position 2 is turned into a logical index first, since `sectionViewportPosition`
    // expects the latter. The click goes 10 pixels into the section, away from the border where a
    // header starts resizing.
    const int logical = h->logicalIndex(2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(logical) + 10, h->height() / 2));
    ASSERT_EQ(clicked.size(), 1);
    EXPECT_EQ(clicked.at(0).at(0).toString(), QStringLiteral("NAME"));

    // Titles replaced by the field labels (the name where there is none).
    g->TitlesFromFields();
    // NAME has a display label, so its two-line title becomes the label alone and the upper line
    // shared with QTY is gone. ID has no label and falls back to its field name.
    EXPECT_EQ(g->column(2).title, S("品名"));
    EXPECT_EQ(g->column(1).title, QStringLiteral("ID"));
    // The header paints from the model, so the new title has to arrive there as well as in the
    // grid's column list.
    EXPECT_EQ(h->model()->headerData(logical, Qt::Horizontal).toString(), S("品名"));
}

TEST_F(GridTest, LayoutRoundTripsThroughTheGridFolder)
{
    auto g = makeGrid();
    const QList<Shape> designed = shape(*g);
    // These calls take display positions, so their order matters: 1 is ID and 2 is NAME only until
    // the move. Afterwards QTY stands first and the other three are each one place further right.
    g->setColumnWidthAt(1, 77);
    g->setColumnVisible(2, false);
    g->horizontalHeader()->moveSection(3, 0);  // QTY first, as a drag would
    const QList<Shape> changed = shape(*g);
    EXPECT_EQ(changed, (QList<Shape>{{"QTY", 80, true}, {"NOTE", 90, true}, {"ID", 77, true}, {"NAME", 100, false}}));

    ASSERT_TRUE(g->SaveLayout(QStringLiteral("F_test_GRID1")));
    // The name passed to SaveLayout becomes the file name with ".grd" added, in the settings'
    // folder, which this first save had to create.
    EXPECT_TRUE(QFile::exists(st.GRIDPass + QStringLiteral("/F_test_GRID1.grd")));

    // A grid of the same window opened later.
    auto later = makeGrid();
    // A new grid starts from the design although a saved file exists: a layout is applied only by
    // an explicit load.
    EXPECT_EQ(shape(*later), designed);
    ASSERT_TRUE(later->LoadLayout(QStringLiteral("F_test_GRID1")));
    EXPECT_EQ(shape(*later), changed);
    // The loaded layout must reach the view too, not just the column list: the section is hidden
    // and the width of 77 is set.
    EXPECT_TRUE(later->isColumnHidden(later->dataSetModel()->columnOf(QStringLiteral("NAME"))));
    EXPECT_EQ(later->columnWidth(later->dataSetModel()->columnOf(QStringLiteral("ID"))), 77);

    // Shown again, a hidden column gets its width back.
    later->setColumnVisible(3, true);
    // Position 3 is NAME in the loaded order. A hidden section has no width on screen, so the 100
    // must come from the column's own record, which the file carried along with the hidden state.
    EXPECT_EQ(later->column(3).width, 100);
    EXPECT_EQ(later->columnWidth(later->dataSetModel()->columnOf(QStringLiteral("NAME"))), 100);

    // Rebuilding the columns brings back the designed layout.
    later->setColumns(design());
    EXPECT_EQ(shape(*later), designed);
}

TEST_F(GridTest, LayoutIsWrittenOnlyWhenGridSaveIsOn)
{
    auto g = makeGrid();
    // The grid exists already, so the switch has to be read at the time of saving and not when the
    // grid is built.
    st.GridSave = QStringLiteral("False");
    EXPECT_FALSE(g->SaveLayout(QStringLiteral("F_off")));
    // A refused save does not even create the folder.
    EXPECT_FALSE(QDir(st.GRIDPass).exists());
    EXPECT_FALSE(g->LoadLayout(QStringLiteral("F_off")));  // no file: the design stays
    EXPECT_EQ(shape(*g).size(), 4);
}

TEST_F(GridTest, DamagedLayoutFilesLeaveTheDesignedLayout)
{
    auto g = makeGrid();
    const QList<Shape> designed = shape(*g);
    ASSERT_TRUE(g->SaveLayoutToFile(dir.filePath(QStringLiteral("good.grd"))));
    QFile good(dir.filePath(QStringLiteral("good.grd")));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray whole = good.readAll();

    // The cases go from no content over broken JSON to well-formed JSON with a wrong version, type
    // or range. In the one ending in `3`, the first entry is valid and would hide NAME. It must
    // have no effect, because one bad entry rejects the whole file.
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("not a layout"),
        whole.left(whole.size() / 2),
        QByteArray("{}"),
        QByteArray(R"({"gridLayout": 2, "columns": []})"),
        QByteArray(R"({"gridLayout": 1, "columns": {}})"),
        QByteArray(R"({"gridLayout": 1, "columns": [{"field": "ID", "width": -3, "visible": true}]})"),
        QByteArray(R"({"gridLayout": 1, "columns": [{"field": "ID", "width": "wide", "visible": true}]})"),
        QByteArray(R"({"gridLayout": 1, "columns": [{"field": "ID", "width": 7.5, "visible": true}]})"),
        QByteArray(R"({"gridLayout": 1, "columns": [{"field": "NAME", "width": 5, "visible": false}, 3]})"),
        QByteArray(R"({"gridLayout": 1, "columns": [{"width": 5, "visible": true}]})"),
    };
    const QString path = dir.filePath(QStringLiteral("bad.grd"));
    for (const QByteArray &content : cases) {
        SCOPED_TRACE(content.toStdString());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        // Closing writes out the buffered bytes. Left open, the file could still look empty to the
        // load.
        f.close();
        EXPECT_FALSE(g->LoadLayoutFromFile(path));
        // The same grid goes through all cases, so a change let in by one of them would also fail
        // the cases after it.
        EXPECT_EQ(shape(*g), designed);
    }
    EXPECT_FALSE(g->LoadLayoutFromFile(dir.filePath(QStringLiteral("missing.grd"))));
}

TEST_F(GridTest, LayoutOfOtherColumnsAppliesToTheColumnsItNames)
{
    auto g = makeGrid();
    const QString path = dir.filePath(QStringLiteral("old.grd"));
    // "GONE" matches no column and is skipped, and "name" finds NAME in spite of its case. The
    // columns the file names come first in the file's order. NOTE and QTY, which it does not name,
    // follow in their old order with their widths kept.
    ASSERT_TRUE(grid::WriteLayoutFile(path, {{QStringLiteral("GONE"), 30, true},
                                             {QStringLiteral("name"), 120, true},
                                             {QStringLiteral("ID"), 40, false}}));
    ASSERT_TRUE(g->LoadLayoutFromFile(path));
    EXPECT_EQ(shape(*g), (QList<Shape>{{"NAME", 120, true}, {"ID", 40, false}, {"NOTE", 90, true}, {"QTY", 80, true}}));
}

// A number typed into a narrow cell with a "..." button stays readable
// while it is typed: every digit lies left of the button and inside the
// editor, whatever the column's width.
TEST_F(GridTest, DigitsTypedBesideTheEllipsisButtonStayReadable)
{
    struct Case {
        int width;
        const char *typed;
    };
    const Case cases[] = {{65, "900"}, {50, "6000"}, {50, "900"}, {40, "123456"}, {65, "12345678.25"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + c.typed);
        TMultiTitleJvDBGrid g;
        showWithQuantityButton(g, c.width);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
        // The keys go to the widget with the focus, so the window has to be active and the grid
        // focused before the first one.
        g.activateWindow();
        g.setFocus();
        g.setCurrentIndex(cell(g, 0, "QTY"));
        // The first key opens the editor; the rest go where the focus is.
        for (const char *k = c.typed; *k; ++k)
            QTest::keyClicks(QApplication::focusWidget(), QString(QLatin1Char(*k)));
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        // The cell held 10 before. Text equal to the typed digits shows that the opening key was
        // not lost and that it replaced the old value instead of adding to it.
        ASSERT_EQ(editor->text(), QString::fromLatin1(c.typed));
        auto *button = editor->findChild<QToolButton *>(QStringLiteral("ellipsisButton"));
        ASSERT_NE(button, nullptr);
        // The caret's position stands for the edge of the text: at 0 the left edge of the first
        // digit, at the text's length the right edge of the last.
        const auto caretAt = [&](int pos) {
            editor->setCursorPosition(pos);
            editor->grab();  // the edit places its text when it paints
            return editor->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        };
        const int first = caretAt(0).center().x(), last = caretAt(int(editor->text().size())).center().x();
        EXPECT_GE(first, 1);
        EXPECT_LT(last, button->x());
        // A line edit scrolls to keep its caret visible, so each end could pass the checks above
        // while the other was out of sight. The distance between both ends must therefore be the
        // full width of the text, less one pixel for rounding.
        EXPECT_GE(last - first, editor->fontMetrics().horizontalAdvance(editor->text()) - 1);
        // Right-aligned as the cell shows it: the digits end at the button.
        EXPECT_GE(last, button->x() - 6);
    }
}

// A number in the current cell with no editor open is painted whole, left
// of the "..." button; a number that fits the cell but not beside the button
// shows without it. The digits' ink is looked for left of the button only.
TEST_F(GridTest, ANumberInTheCurrentCellIsNotHiddenByTheEllipsisButton)
{
    struct Case {
        int width;
        double value;
        const char *shown;
    };
    const Case cases[] = {{40, 900, "900"}, {40, 10, "10"}, {30, 900, "900"}, {28, 10, "10"}, {65, 12345, "12345"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " " + c.shown);
        // The cases share one data set, so each writes its value into the first record, which is
        // row 0 of the new grid. The record has to be in edit mode before the field is set.
        cds.First();
        cds.Edit();
        cds.FieldByName(QStringLiteral("QTY")).SetAsFloat(c.value);
        cds.Post();
        TMultiTitleJvDBGrid g;
        showWithQuantityButton(g, c.width);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
        const QModelIndex at = cell(g, 0, "QTY");
        g.setCurrentIndex(at);
        // With no editor open, the grid's own painting is what gets measured.
        ASSERT_FALSE(g.EditorMode());
        ASSERT_EQ(at.data(Qt::DisplayRole).toString(), QString::fromLatin1(c.shown));

        const QRect rect = g.visualRect(at);
        const QRect button = g.EllipsisButtonRect(at);
        const QFontMetrics metrics(g.font());
        // The button takes 17 pixels and the text needs 4 more. In a cell 40 pixels wide that
        // leaves 19: a number 19 wide keeps the button, one of 20 makes its rectangle empty.
        const int advance = metrics.horizontalAdvance(QString::fromLatin1(c.shown));
        // The button stays wherever the number fits beside it.
        EXPECT_EQ(button.isEmpty(), advance > rect.width() - 17 - 4);

        const QImage img = g.viewport()->grab().toImage();
        // Without a button the search runs to the cell's right edge. With one it stops just before
        // it, so the dots on the button are not taken for digits.
        const int right = button.isEmpty() ? rect.right() - 1 : button.left() - 1;
        // The background is taken at the left edge, the far end from the right-aligned digits.
        const QColor background = img.pixelColor(rect.left() + 2, rect.center().y());
        int first = -1, last = -1;
        // The scan goes column by column, and one differing pixel is enough to count a column as
        // ink. `first` and `last` then span the painted digits, and both stay -1 if nothing was
        // painted.
        for (int x = rect.left() + 1; x <= right; ++x)
            for (int y = rect.top() + 2; y <= rect.bottom() - 2; ++y)
                if (!near(img.pixelColor(x, y), background, 30)) {
                    if (first < 0)
                        first = x;
                    last = x;
                    break;
                }
        ASSERT_GE(first, 0) << "no digit left of the button";
        // A cut number would leave a narrower span of ink than its glyphs need. Two pixels are
        // allowed for faint edges.
        EXPECT_GE(last - first + 1, metrics.tightBoundingRect(QString::fromLatin1(c.shown)).width() - 2);
    }
}

// The delegate of the plain item views (the trees of lines and figures):
// a number at the right wider than its column is painted as a fill of "#"
// and shows its whole value on hover; one that fits, and a text at the left,
// are painted as they are.
TEST(GridCells, TreeViewsPaintANumberTooWideAsAFillAndShowItWholeOnHover)
{
    QStandardItemModel model(3, 2);
    const QString big = QStringLiteral("879,999,991,200");
    const struct {
        const char *name;
        QString amount;
        bool fits;
    } rows[] = {{"wide", big, false}, {"small", QStringLiteral("1,200"), true}, {"negative", "-" + big, false}};
    for (int r = 0; r < 3; ++r) {
        model.setItem(r, 0, new QStandardItem(QString::fromLatin1(rows[r].name)));
        auto *amount = new QStandardItem(rows[r].amount);
        // The alignment on the right is part of what makes the delegate treat the text as a number
        // to be filled.
        amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        model.setItem(r, 1, amount);
    }
    QTreeView view;
    view.setModel(&model);
    // The view's own shortening is off, so a changed text can only come from the delegate.
    view.setTextElideMode(Qt::ElideNone);
    // A view does not take ownership of its delegate, so the view is given as parent to have it
    // deleted.
    view.setItemDelegate(new grid::FittingItemDelegate(&view));
    // A stretched last section would take the rest of the 300 pixels, about 180 instead of 60, and
    // the long number could fit.
    view.header()->setStretchLastSection(false);
    view.header()->resizeSection(0, 120);
    view.header()->resizeSection(1, 60);
    view.resize(300, 200);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(rows[r].name);
        const QRect name = view.visualRect(model.index(r, 0));
        EXPECT_EQ(painted::TextsIn(*view.viewport(), name), QStringList{QString::fromLatin1(rows[r].name)});
        const QRect cell = view.visualRect(model.index(r, 1));
        const QStringList texts = painted::TextsIn(*view.viewport(), cell);
        // The ASSERT guards `texts[0]` below and also rules out the number being painted beneath
        // the fill.
        ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('|')).toStdString();
        if (rows[r].fits)
            EXPECT_EQ(texts[0], rows[r].amount);
        else
            EXPECT_EQ(texts[0], QString(std::max<qsizetype>(1, texts[0].size()), QLatin1Char('#')));
        // A tooltip left from the row before could otherwise be mistaken for this one's.
        QToolTip::hideText();
        QHelpEvent hover(QEvent::ToolTip, cell.center(), view.viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(view.viewport(), &hover);
        // Both directions are checked at once: the full value must appear for a filled cell and
        // must not appear for one that fits.
        EXPECT_EQ(QToolTip::isVisible() && QToolTip::text() == rows[r].amount, !rows[r].fits);
        QToolTip::hideText();
    }
}

// A cell shows the head of a text too long for it (a telephone number its
// area code, cut with "…"); at the right a number too long for it is a fill
// of "#" with none of its digits, another text its tail after "…"; a text
// that fits stands as its column says.
TEST(GridCells, ATextTooLongShowsItsHeadANumberAFill)
{
    const QFontMetrics m(QApplication::font());
    const QString tel = QStringLiteral("03-1234-5678 (代表) 内線 1234");
    enum Shown { Whole, Head, Tail, Fill };
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    struct Case {
        QString text;
        Qt::Alignment alignment;
        Shown shown;
    } cases[] = {{tel, Qt::AlignCenter, Head},
                 {tel, Qt::AlignLeft | Qt::AlignVCenter, Head},
                 {QStringLiteral("1,234,567,890,123"), right, Fill},
                 {QStringLiteral("-879,999,991,200"), right, Fill},
                 {QStringLiteral("12.5 %"), right, Whole},
                 {tel, right, Tail},
                 {QStringLiteral("03-1234"), Qt::AlignCenter, Whole},
                 {QStringLiteral("1,234"), right, Whole}};
    // The width is exactly that of the plain number "03-1234-5678", so the telephone text with its
    // extension is too long, while "03-1234" and "1,234" fit.
    const int width = m.horizontalAdvance(QStringLiteral("03-1234-5678"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const grid::FittedText shown = grid::FitCellText(m, width, c.text, c.alignment);
        // Fitting may change the horizontal alignment but has to keep the vertical one in each
        // case.
        EXPECT_EQ(shown.alignment & Qt::AlignVertical_Mask, c.alignment & Qt::AlignVertical_Mask);
        switch (c.shown) {
        case Whole:
            EXPECT_EQ(shown.text, c.text);
            EXPECT_EQ(shown.alignment, c.alignment);
            break;
        case Head:
            EXPECT_TRUE(shown.text.startsWith(QStringLiteral("03-1"))) << shown.text.toStdString();
            EXPECT_TRUE(shown.text.endsWith(QChar(0x2026))) << shown.text.toStdString();
            // A shortened head is set to the left even if the column is centred, so that the text
            // starts at the cell's edge.
            EXPECT_EQ(shown.alignment & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
            break;
        // The text is aligned right but holds more than a number, so it is cut at the front and
        // keeps the extension at its end.
        case Tail:
            EXPECT_TRUE(shown.text.startsWith(QChar(0x2026))) << shown.text.toStdString();
            EXPECT_TRUE(shown.text.endsWith(QStringLiteral("1234"))) << shown.text.toStdString();
            EXPECT_EQ(shown.alignment, c.alignment);
            break;
        case Fill:
            // The comparison after this one builds its expected string from the length found, so
            // an empty text would match itself.
            EXPECT_FALSE(shown.text.isEmpty());
            EXPECT_EQ(shown.text, QString(shown.text.size(), QLatin1Char('#')));
            EXPECT_GT(m.horizontalAdvance(shown.text + QLatin1Char('#')), width);  // as many as fit
            EXPECT_EQ(shown.alignment, c.alignment);
            break;
        }
        EXPECT_LE(m.horizontalAdvance(shown.text), width);
    }
}

// A number wider than its cell is painted as a fill of "#" and shows its
// whole value on hover; one that fits is painted whole and has no tooltip
// of its own.
TEST_F(GridTest, ANumberWiderThanItsCellIsPaintedAsAFillAndShownWholeOnHover)
{
    // The format groups thousands and drops decimals, so 1200 shows as "1,200". This sets the
    // text's length, and with it which cases fit.
    cds.FieldByName(QStringLiteral("QTY")).DisplayFormat = QStringLiteral(",0");
    struct Case {
        double value;
        int width;
        const char *shown;
        bool fits;
    } cases[] = {{879999991200.0, 60, "879,999,991,200", false},
                 {-879999991200.0, 90, "-879,999,991,200", false},
                 {879999991200.0, 160, "879,999,991,200", true},
                 {1200, 60, "1,200", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.shown) + " in " + std::to_string(c.width));
        cds.First();
        cds.Edit();
        cds.FieldByName(QStringLiteral("QTY")).SetAsFloat(c.value);
        cds.Post();
        GridColumn name;
        name.fieldName = QStringLiteral("NAME");
        name.width = 100;
        GridColumn qty;
        qty.fieldName = QStringLiteral("QTY");
        qty.width = c.width;
        qty.alignment = Qt::AlignRight | Qt::AlignVCenter;
        TMultiTitleJvDBGrid g;
        g.setDataSet(&cds);
        g.setColumns({name, qty});
        g.resize(400, 200);
        g.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
        const QModelIndex at = cell(g, 0, "QTY");
        // The model still gives the whole number when the cell is too narrow. Only the painting
        // replaces it, which leaves the full value for the tooltip.
        ASSERT_EQ(at.data(Qt::DisplayRole).toString(), QString::fromLatin1(c.shown));
        const QRect rect = g.visualRect(at);

        const QStringList texts = painted::TextsIn(*g.viewport(), rect);
        ASSERT_EQ(texts.size(), 1) << texts.join(QLatin1Char('|')).toStdString();
        if (c.fits) {
            EXPECT_EQ(texts[0], QString::fromLatin1(c.shown));
        } else {
            EXPECT_FALSE(texts[0].isEmpty());
            EXPECT_EQ(texts[0], QString(texts[0].size(), QLatin1Char('#')));
            // The fill itself has to fit, or it would be cut at the cell's edge.
            EXPECT_LE(g.fontMetrics().horizontalAdvance(texts[0]), rect.width());
        }

        QToolTip::hideText();
        // The event is sent directly to the viewport, so the test neither moves the mouse nor
        // waits for the hover delay.
        QHelpEvent hover(QEvent::ToolTip, rect.center(), g.viewport()->mapToGlobal(rect.center()));
        QApplication::sendEvent(g.viewport(), &hover);
        // For a number that fits, only a tooltip repeating it is ruled out. Another text would be
        // accepted.
        if (c.fits)
            EXPECT_FALSE(QToolTip::isVisible() && QToolTip::text() == QString::fromLatin1(c.shown));
        else {
            EXPECT_TRUE(QToolTip::isVisible());
            EXPECT_EQ(QToolTip::text(), QString::fromLatin1(c.shown));
        }
        QToolTip::hideText();
    }
}
