// The estimate editor driven as a user drives it: real key and mouse events
// on the real window, never an action started by its name. Walks over the
// lines with Up/Down, Shift+Down and the mouse before a quantity is changed
// and saved (the stored amounts are the arithmetic of what was typed and a
// full re-sum changes nothing), Escape in a cell, on the grids and in a
// cover field of a new and an existing estimate, and the number cells.
#include "editors/estimate/f_mitsumori_sub.h"
#include "editors/window/line_commands.h"

#include "app/grid/multi_title_grid.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/dataset_model.h"
#include "platform/tree/tree_model.h"
#include "platform/ui/message_box.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>
#include <QTreeView>

#include "tests/editors/estimate/editor_fixture.h"

namespace {

// Estimate 0000090001: two headings over three and two lines.
//   工事A (0101)  材料 2 × 15,000 (0102)  手間 3 × 1,000 (0103)  運搬 1 × 500 (0104)
//   工事B (0105)  部品 4 × 250 (0106)     設置 2 × 7,000 (0107)
struct Leaf {
    const char *id;
    const char *link;
    const char *parentLink;
    const char *name;
    int su;
    int tanka;
};
const Leaf kLeaves[] = {
    {"0000090102", "0000091102", "0000091101", "材料", 2, 15000},
    {"0000090103", "0000091103", "0000091101", "手間", 3, 1000},
    {"0000090104", "0000091104", "0000091101", "運搬", 1, 500},
    {"0000090106", "0000091106", "0000091105", "部品", 4, 250},
    {"0000090107", "0000091107", "0000091105", "設置", 2, 7000},
};

class UserDrivenEditorTest : public EditorWindowFixture {
protected:
    void SetUp() override
    {
        EditorWindowFixture::SetUp();
        exec("UPDATE T_KAISYA SET TAX_RITSU = 10");
        exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, TAX_HASU, KEI_HASU, TAX_RITSU, TANKA_KUBUN, M_KEI) "
             "VALUES ('0000090001', 'E-1', '元', '切捨て', '切捨て', 10, '税抜', 48500)");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, CHILD_COUNT, "
             "KOMOKU_NAME, M_SU, M_TANKA, M_KEI, TENKI_KUBUN) VALUES ('0000090101', '0000090001', '0000091101', "
             "'0000000000', 0, 3, '工事A', 1, 33500, 33500, '単価')");
        exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, CHILD_COUNT, "
             "KOMOKU_NAME, M_SU, M_TANKA, M_KEI, TENKI_KUBUN) VALUES ('0000090105', '0000090001', '0000091105', "
             "'0000000000', 0, 2, '工事B', 1, 15000, 15000, '単価')");
        for (const Leaf &l : kLeaves)
            exec(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, "
                                "KOMOKU_NAME, M_SU, M_TANKA, M_KEI) VALUES ('%1', '0000090001', '%2', '%3', 1, '%4', "
                                "%5, %6, %7)")
                     .arg(QLatin1String(l.id), QLatin1String(l.link), QLatin1String(l.parentLink),
                          QString::fromUtf8(l.name))
                     .arg(l.su)
                     .arg(l.tanka)
                     .arg(l.su * l.tanka)
                     .toUtf8()
                     .constData());
    }
    void TearDown() override
    {
        QApplication::clipboard()->clear();
        EditorWindowFixture::TearDown();
    }

    // Shows the editor active and wide enough for every column.
    void show(TF_mitsumori_sub &w, const QString &id, bool isNew = false)
    {
        w.SetOpenId(id);
        if (isNew)
            w.SetKubun(true);
        w.resize(1900, 900);
        w.show();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        QCoreApplication::processEvents();
    }
    // The cover's link "内訳", clicked.
    static void toBreakdown(TF_mitsumori_sub &w)
    {
        auto *link = w.findChild<QLabel *>(QStringLiteral("Label12"));
        ASSERT_NE(link, nullptr);
        const int x = link->contentsRect().left() + link->fontMetrics().horizontalAdvance(QStringLiteral("内"));
        QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(x, link->height() / 2));
        QCoreApplication::processEvents();
        ASSERT_FALSE(w.IsCoverShown());
    }
    static QWidget *focused(TF_mitsumori_sub &w)
    {
        QWidget *f = QApplication::focusWidget();
        return f && w.isAncestorOf(f) ? f : &w;
    }
    static void key(TF_mitsumori_sub &w, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(focused(w), k, mods);
        QCoreApplication::processEvents();  // as the event loop runs between two keys
    }
    // Each character to the widget that has the focus when it is typed (the
    // first one opens a cell's editor); what is not ASCII comes as the input
    // method commits it.
    static void type(TF_mitsumori_sub &w, const QString &text)
    {
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(focused(w), c.toLatin1());
            } else {
                // Composition first (a grid opens its cell for it), then the commit.
                QInputMethodEvent preedit(QString(c), {});
                QApplication::sendEvent(focused(w), &preedit);
                QCoreApplication::processEvents();
                QInputMethodEvent commit;
                commit.setCommitString(QString(c));
                QApplication::sendEvent(focused(w), &commit);
            }
            QCoreApplication::processEvents();
        }
    }
    static QRect cellRect(TMultiTitleJvDBGrid *g, int row, const char *field)
    {
        const int column = g->indexOfField(QLatin1String(field));
        const int logical = g->horizontalHeader()->logicalIndex(column);
        return g->visualRect(g->model()->index(row, logical));
    }
    static void click(TMultiTitleJvDBGrid *g, int row, const char *field)
    {
        const QRect r = cellRect(g, row, field);
        ASSERT_TRUE(r.isValid() && g->viewport()->rect().contains(r.center()))
            << field << " " << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << " in "
            << g->viewport()->width() << "x" << g->viewport()->height() << " col " << g->indexOfField(QLatin1String(field))
            << " grid " << g->width() << " window " << g->window()->width();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
        QCoreApplication::processEvents();
    }
    // A press and release, then the double-click event the platform sends
    // for the second press, and its release.
    static void doubleClick(TMultiTitleJvDBGrid *g, int row, const char *field)
    {
        const QPoint at = cellRect(g, row, field).center();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
        QMouseEvent dbl(QEvent::MouseButtonDblClick, at, g->viewport()->mapToGlobal(at), Qt::LeftButton,
                        Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(g->viewport(), &dbl);
        QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
    }
    // The line the document edits, the grids' current row, the tree's focus
    // and the status bar's place are one.
    static void expectInStep(TF_mitsumori_sub &w, const QString &id)
    {
        TMitsumoriDocument &d = w.Document();
        const PVirtualNode n = d.VST().FocusedNode;
        ASSERT_NE(n, tree::NoNode);
        EXPECT_EQ(d.VST().Data(n).R_M_SUB_ID, id);
        EXPECT_EQ(d.Lines().FieldByName(QStringLiteral("M_SUB_ID")).AsString(), id);
        EXPECT_EQ(w.VST_MODEL->NodeOf(w.VST->currentIndex()), n);
        EXPECT_EQ(w.DBGrid1->currentIndex().row(), d.Lines().CurrentVisibleRow());
        EXPECT_EQ(w.DBGrid2->currentIndex().row(), d.Lines().CurrentVisibleRow());
        EXPECT_EQ(w.SB_PANELS[2]->text(), d.Record_Count().row);
    }
    QString stored(const char *sql)
    {
        fb::Statement s(dm.SQLC_DB, QString::fromUtf8(sql));
        s.open();
        return s.fetch() ? s.asString(0) : QStringLiteral("<none>");
    }
    QString storedKei(const char *id)
    {
        fb::Statement s(dm.SQLC_DB, QStringLiteral("SELECT M_KEI FROM T_MITSUMORI_SUB WHERE M_SUB_ID = :ID"));
        s.set(QStringLiteral("ID"), QString::fromLatin1(id));
        s.open();
        return s.fetch() ? QString::number(s.asDouble(0), 'f', 0) : QStringLiteral("<none>");
    }
    int estimates(const QString &id)
    {
        fb::Statement s(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_MITSUMORI WHERE M_ID = :ID"));
        s.set(QStringLiteral("ID"), id);
        s.open();
        s.fetch();
        return s.asInt(0);
    }
};

// ---------------------------------------------------------------- walks

struct Move {
    enum Kind { Key, Click } kind = Key;
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    int row = -1;  // Click: the row of the page clicked (DBGrid1)
};
Move keyMove(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { return {Move::Key, k, m, -1}; }
Move clickMove(int row) { return {Move::Click, Qt::Key_unknown, Qt::NoModifier, row}; }

struct Walk {
    const char *name;
    QList<Move> moves;      // from the first line of 工事A's page
    const char *target;     // the line reached
    int targetRow;          // its row on its page
    const char *typed;      // the quantity typed there
    int newSu;
};

TEST_F(UserDrivenEditorTest, AnEditLandsOnTheLineTheUserSeesAndTheStoredTotalsAddUp)
{
    const QList<Walk> walks = {
        {"Down, Up back to the first line", {keyMove(Qt::Key_Down), keyMove(Qt::Key_Up)}, "0000090102", 0, "3", 3},
        {"Down twice", {keyMove(Qt::Key_Down), keyMove(Qt::Key_Down)}, "0000090104", 2, "3", 3},
        {"Down twice and Up", {keyMove(Qt::Key_Down), keyMove(Qt::Key_Down), keyMove(Qt::Key_Up)}, "0000090103", 1,
         "5", 5},
        {"Shift+Down to the next heading, Down", {keyMove(Qt::Key_Down, Qt::ShiftModifier), keyMove(Qt::Key_Down)},
         "0000090107", 1, "4", 4},
        {"mouse click on a line", {clickMove(1)}, "0000090103", 1, "2", 2},
        {"mouse click after keys", {keyMove(Qt::Key_Down), keyMove(Qt::Key_Down), clickMove(0)}, "0000090102", 0,
         "4", 4},
    };
    for (const Walk &walk : walks) {
        SCOPED_TRACE(walk.name);
        // Every walk starts from the estimate as stored.
        exec("UPDATE T_MITSUMORI SET M_KEI = 48500");
        for (const Leaf &l : kLeaves)
            exec(QStringLiteral("UPDATE T_MITSUMORI_SUB SET M_SU = %1, M_KEI = %2 WHERE M_SUB_ID = '%3'")
                     .arg(l.su)
                     .arg(l.su * l.tanka)
                     .arg(QLatin1String(l.id))
                     .toUtf8()
                     .constData());
        exec("UPDATE T_MITSUMORI_SUB SET M_TANKA = 33500, M_KEI = 33500 WHERE M_SUB_ID = '0000090101'");
        exec("UPDATE T_MITSUMORI_SUB SET M_TANKA = 15000, M_KEI = 15000 WHERE M_SUB_ID = '0000090105'");
        shown.clear();

        TF_mitsumori_sub w(dm, lookup);
        show(w, QStringLiteral("0000090001"));
        toBreakdown(w);
        key(w, Qt::Key_Right, Qt::ShiftModifier);  // into 工事A's lines
        expectInStep(w, QStringLiteral("0000090102"));
        for (const Move &m : walk.moves) {
            if (m.kind == Move::Key)
                key(w, m.key, m.mods);
            else
                click(w.DBGrid1, m.row, "KOMOKU_NAME");
        }
        expectInStep(w, QString::fromLatin1(walk.target));

        click(w.DBGrid2, walk.targetRow, "M_SU");
        expectInStep(w, QString::fromLatin1(walk.target));
        type(w, QString::fromLatin1(walk.typed));
        key(w, Qt::Key_Return);
        key(w, Qt::Key_S, Qt::ControlModifier);  // 保存
        EXPECT_EQ(w.KubunCaption(), QStringLiteral("修正"));

        // The arithmetic of what was typed.
        int heading[2] = {0, 0};
        for (const Leaf &l : kLeaves) {
            const int su = qstrcmp(l.id, walk.target) == 0 ? walk.newSu : l.su;
            heading[qstrcmp(l.parentLink, "0000091101") == 0 ? 0 : 1] += su * l.tanka;
            EXPECT_EQ(storedKei(l.id), QString::number(su * l.tanka)) << l.id;
        }
        EXPECT_EQ(storedKei("0000090101"), QString::number(heading[0]));
        EXPECT_EQ(storedKei("0000090105"), QString::number(heading[1]));
        EXPECT_EQ(stored("SELECT CAST(M_KEI AS INTEGER) FROM T_MITSUMORI"), QString::number(heading[0] + heading[1]));
        EXPECT_TRUE(w.close());  // nothing left to save: no question
        EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
        // A full re-sum of the estimate as stored finds nothing to change.
        TF_mitsumori_sub again(dm, lookup);
        show(again, QStringLiteral("0000090001"));
        EXPECT_FALSE(again.Document().A_ALL_RECALC());
        EXPECT_FALSE(shown.contains(TMitsumoriDocument::RecalcChangedText));
        answers = {MessageBox::Result::No};
        again.close();
    }
}

// ---------------------------------------------------------------- Escape

struct EscapeCase {
    const char *name;
    bool isNew;
    enum Where { Cell, CoverField, Grid } where;
    bool typeFirst;                 // something typed before Escape (committed unless in the cell)
    QList<MessageBox::Result> answers;
    bool asked;                     // the save question came
    bool open;                      // the window is still open after Escape
    bool stored;                    // the typed change reached the database
};

TEST_F(UserDrivenEditorTest, EscapeCancelsACellElseAsksAsTheCloseBoxAndLeavesNoReservedRow)
{
    using R = MessageBox::Result;
    const QList<EscapeCase> cases = {
        {"existing, grid, nothing changed", false, EscapeCase::Grid, false, {}, false, false, false},
        {"existing, grid after a typed quantity, No", false, EscapeCase::Grid, true, {R::No}, true, false, false},
        {"existing, grid after a typed quantity, Cancel", false, EscapeCase::Grid, true, {R::Cancel}, true, true,
         false},
        {"existing, grid after a typed quantity, Yes", false, EscapeCase::Grid, true, {R::Yes}, true, false, true},
        {"existing, in the cell editor", false, EscapeCase::Cell, true, {}, false, true, false},
        {"existing, cover field, Yes", false, EscapeCase::CoverField, true, {R::Yes}, true, false, true},
        {"existing, cover field untouched", false, EscapeCase::CoverField, false, {}, false, false, false},
        {"new, grid, No", true, EscapeCase::Grid, false, {R::No}, true, false, false},
        {"new, cover field, No", true, EscapeCase::CoverField, true, {R::No}, true, false, false},
        {"new, cover field, Yes", true, EscapeCase::CoverField, true, {R::Yes}, true, false, true},
        {"new, cover field, Cancel", true, EscapeCase::CoverField, true, {R::Cancel}, true, true, false},
    };
    for (const EscapeCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = c.isNew ? dm.INSERT_T_MITSUMORI() : QStringLiteral("0000090001");
        shown.clear();
        answers = c.answers;
        {
            TF_mitsumori_sub w(dm, lookup);
            show(w, id, c.isNew);
            if (c.where == EscapeCase::CoverField) {
                auto *name = w.findChild<QLineEdit *>(QStringLiteral("DBE_KOJI_NAME"));
                ASSERT_NE(name, nullptr);
                QTest::mouseClick(name, Qt::LeftButton);
                if (c.typeFirst)
                    type(w, QStringLiteral("新しい現場"));
            } else {
                toBreakdown(w);
                if (!c.isNew) {
                    key(w, Qt::Key_Right, Qt::ShiftModifier);  // 工事A's lines
                    click(w.DBGrid2, 0, "M_SU");
                }
                if (c.typeFirst) {
                    type(w, QStringLiteral("7"));
                    ASSERT_TRUE(w.DBGrid2->IsEditing());
                    if (c.where == EscapeCase::Grid)
                        key(w, Qt::Key_Return);  // the cell is written, the line stays in edit
                }
            }
            key(w, Qt::Key_Escape);
            EXPECT_EQ(shown.contains(TF_mitsumori_sub::ChangeQuestionText), c.asked)
                << shown.join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(w.isVisible(), c.open);
            if (c.where == EscapeCase::Cell) {
                EXPECT_FALSE(w.DBGrid2->IsEditing());
                EXPECT_EQ(w.Document().Lines().FieldByName(QStringLiteral("M_SU")).AsString(), QStringLiteral("2"));
                // The grid without an editor: Escape is the close request,
                // and the cancelled cell left nothing to ask about.
                key(w, Qt::Key_Escape);
                EXPECT_FALSE(shown.contains(TF_mitsumori_sub::ChangeQuestionText));
                EXPECT_FALSE(w.isVisible());
            }
            if (w.isVisible()) {
                answers = {R::No};
                EXPECT_TRUE(w.close());
            }
        }
        // Never a reserved row behind: a new estimate is there only when stored.
        EXPECT_EQ(estimates(id), c.isNew && !c.stored ? 0 : 1);
        if (c.where == EscapeCase::CoverField && c.typeFirst)
            EXPECT_EQ(c.stored, stored(QStringLiteral("SELECT KOJI_NAME FROM T_MITSUMORI WHERE M_ID = '%1'")
                                           .arg(id)
                                           .toUtf8()
                                           .constData()) ==
                                    (c.isNew ? QString() : QStringLiteral("元")) + QStringLiteral("新しい現場"));
        if (!c.isNew && c.where != EscapeCase::CoverField)
            EXPECT_EQ(storedKei("0000090102"), c.stored ? QStringLiteral("105000") : QStringLiteral("30000"));
        // Back to the stored estimate of the fixture for the next case.
        exec("UPDATE T_MITSUMORI_SUB SET M_SU = 2, M_KEI = 30000 WHERE M_SUB_ID = '0000090102'");
        exec("UPDATE T_MITSUMORI SET KOJI_NAME = '元', M_KEI = 48500 WHERE M_ID = '0000090001'");
        exec("UPDATE T_MITSUMORI_SUB SET M_TANKA = 33500, M_KEI = 33500 WHERE M_SUB_ID = '0000090101'");
    }
}

// The close question that Escape raises, shown as the real box: the user
// still typing "n" or "y" answers nothing; its default keeps the work
// (はい), Escape on it keeps the window open, Alt+Y answers.
TEST_F(UserDrivenEditorTest, TheQuestionOfEscapeTakesNoBareLetterAndDefaultsToKeepingTheWork)
{
    // The close question as the real box; anything else the save asks
    // takes its default.
    MessageBox::setAnswerer({});
    MessageBox::setPresenter([this](const MessageBox::Request &r, QWidget *parent) {
        if (r.text == TF_mitsumori_sub::ChangeQuestionText)
            return ui::ShowBox(r, parent);
        shown << r.text;
        return r.defaultButton;
    });
    TF_mitsumori_sub w(dm, lookup);
    show(w, QStringLiteral("0000090001"));
    toBreakdown(w);
    key(w, Qt::Key_Right, Qt::ShiftModifier);
    click(w.DBGrid2, 0, "M_SU");
    type(w, QStringLiteral("7"));
    key(w, Qt::Key_Return);

    QString defaultText;
    bool stillUpAfterLetters = false;
    auto onBox = [&](const std::function<void(QMessageBox &)> &keys) {
        QTimer::singleShot(0, [&, keys] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            defaultText = box->defaultButton() ? box->defaultButton()->text() : QString();
            for (const char *letter : {"n", "y", "N", "Y", "c"})
                QTest::keyClicks(box->focusWidget() ? box->focusWidget() : box, QString::fromLatin1(letter));
            QCoreApplication::processEvents();
            stillUpAfterLetters = box->isVisible();
            keys(*box);
        });
    };

    // Letters, then Escape on the box: キャンセル, the window stays.
    onBox([](QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Escape); });
    key(w, Qt::Key_Escape);
    EXPECT_TRUE(stillUpAfterLetters);
    EXPECT_EQ(defaultText, QStringLiteral("はい(&Y)"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(storedKei("0000090102"), QStringLiteral("30000"));

    // Letters, then Alt+Y: stored and closed.
    onBox([](QMessageBox &box) { QTest::keyClick(&box, Qt::Key_Y, Qt::AltModifier); });
    key(w, Qt::Key_Escape);
    EXPECT_TRUE(stillUpAfterLetters);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(storedKei("0000090102"), QStringLiteral("105000"));
    MessageBox::setPresenter({});
}

// ---------------------------------------------------------------- numbers

TEST_F(UserDrivenEditorTest, NumberCellsShowTheirValueConvertFullWidthAndRefuseWhatIsNoAmount)
{
    TF_mitsumori_sub w(dm, lookup);
    show(w, QStringLiteral("0000090001"));
    // Amounts with thousands separators, on the cover and in the grids.
    auto *kei = w.findChild<QLineEdit *>(QStringLiteral("DBE_M_KEI3"));
    ASSERT_NE(kei, nullptr);
    EXPECT_EQ(kei->text(), QStringLiteral("48,500"));
    toBreakdown(w);
    key(w, Qt::Key_Right, Qt::ShiftModifier);
    ds::DataSetModel *model = w.DBGrid2->dataSetModel();
    const int keiColumn = w.DBGrid2->horizontalHeader()->logicalIndex(w.DBGrid2->indexOfField(QStringLiteral("M_KEI")));
    EXPECT_EQ(model->index(0, keiColumn).data().toString(), QStringLiteral("30,000"));

    // The edited cell shows the value.
    doubleClick(w.DBGrid2, 0, "M_SU");
    ASSERT_TRUE(w.DBGrid2->IsEditing());
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), QStringLiteral("2"));
    key(w, Qt::Key_Escape);
    EXPECT_FALSE(w.DBGrid2->IsEditing());
    EXPECT_TRUE(w.isVisible());

    struct Refusal {
        const char *field;
        QString typed;
        bool paste;
        QString message;
        Qt::Key leave = Qt::Key_Return;  // the key that leaves the cell
    };
    const QList<Refusal> refusals = {
        {"M_SU", QStringLiteral("abc"), false, QStringLiteral("見積数量に数値を入力してください。")},
        {"M_SU", QStringLiteral("68万"), false, QStringLiteral("見積数量に数値を入力してください。")},
        {"M_TANKA", QStringLiteral("99999999999999999"), false,
         QStringLiteral("見積単価：金額が扱える範囲を超えています。")},
        // A quantity is no amount but has the same range: sixteen digits
        // are past it.
        {"M_SU", QStringLiteral("1000000000000000"), false, QStringLiteral("見積数量：金額が扱える範囲を超えています。")},
        {"M_SU", QStringLiteral("1\t2"), true, QStringLiteral("見積数量：タブや改行は入力できません。")},
        {"M_SU", QStringLiteral("abc"), false, QStringLiteral("見積数量に数値を入力してください。"), Qt::Key_Tab},
    };
    for (const Refusal &r : refusals) {
        SCOPED_TRACE(r.typed.toStdString());
        shown.clear();
        click(w.DBGrid2, 0, r.field);
        if (r.paste) {
            QApplication::clipboard()->setText(r.typed);
            doubleClick(w.DBGrid2, 0, r.field);
            key(w, Qt::Key_A, Qt::ControlModifier);
            key(w, Qt::Key_V, Qt::ControlModifier);
        } else {
            type(w, r.typed);
        }
        key(w, r.leave);
        QTRY_COMPARE(shown.size(), 1);
        EXPECT_EQ(shown.value(0), r.message);
        // Back in the cell with the refused text for correction.
        QTRY_VERIFY(w.DBGrid2->IsEditing());
        auto *again = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->text(), r.typed);
        // The highlight stays on the refused cell, not on the one Enter was
        // going to.
        auto highlighted = [&] {
            const QModelIndexList sel = w.DBGrid2->selectionModel()->selectedIndexes();
            return sel.size() == 1 ? w.DBGrid2->column(w.DBGrid2->horizontalHeader()->visualIndex(sel[0].column())).fieldName
                                   : QStringLiteral("<%1 cells>").arg(sel.size());
        };
        EXPECT_EQ(w.DBGrid2->SelectedFieldName(), QLatin1String(r.field));
        EXPECT_EQ(highlighted(), QLatin1String(r.field));
        key(w, Qt::Key_Escape);
        EXPECT_FALSE(w.DBGrid2->IsEditing());
        EXPECT_EQ(w.DBGrid2->SelectedFieldName(), QLatin1String(r.field));
        EXPECT_EQ(highlighted(), QLatin1String(r.field));
        EXPECT_EQ(w.Document().Lines().FieldByName(QStringLiteral("M_SU")).AsString(), QStringLiteral("2"));
        EXPECT_EQ(w.Document().Lines().FieldByName(QStringLiteral("M_TANKA")).AsString(), QStringLiteral("15000"));
    }

    // Full-width digits are taken as digits; the amount follows.
    shown.clear();
    click(w.DBGrid2, 0, "M_SU");
    type(w, QStringLiteral("１０"));
    key(w, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown.isEmpty()) << shown.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(w.Document().Lines().FieldByName(QStringLiteral("M_SU")).AsString(), QStringLiteral("10"));
    EXPECT_EQ(w.Document().Lines().FieldByName(QStringLiteral("M_KEI")).AsString(), QStringLiteral("150000"));
    answers = {MessageBox::Result::No};
    EXPECT_TRUE(w.close());
}

// Lines copied and inserted by keys: the whole estimate is re-summed (a
// wrong stored heading elsewhere is mended) and the re-sum says so.
TEST_F(UserDrivenEditorTest, InsertedCopiesAreFollowedByTheFullReSum)
{
    exec("UPDATE T_MITSUMORI_SUB SET M_TANKA = 99999, M_KEI = 99999 WHERE M_SUB_ID = '0000090105'");
    TF_mitsumori_sub w(dm, lookup);
    show(w, QStringLiteral("0000090001"));
    toBreakdown(w);
    key(w, Qt::Key_Right, Qt::ShiftModifier);
    key(w, Qt::Key_Down);
    key(w, Qt::Key_Down);
    expectInStep(w, QStringLiteral("0000090104"));
    key(w, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);  // 行のコピー
    key(w, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);  // コピーした行の挿入
    EXPECT_TRUE(shown.contains(TMitsumoriDocument::RecalcChangedText)) << shown.join(QLatin1Char('|')).toStdString();
    TMitsumoriDocument &d = w.Document();
    EXPECT_EQ(d.Lines().RecordCount(), 4);
    ds::ClientDataSet c;
    c.CloneCursor(d.Lines(), true);
    ASSERT_TRUE(c.Locate(QStringLiteral("M_SUB_ID"), QStringLiteral("0000090105")));
    EXPECT_EQ(c.FieldByName(QStringLiteral("M_KEI")).AsString(), QStringLiteral("15000"));
    ASSERT_TRUE(c.Locate(QStringLiteral("M_SUB_ID"), QStringLiteral("0000090101")));
    EXPECT_EQ(c.FieldByName(QStringLiteral("M_KEI")).AsString(), QStringLiteral("34000"));
    EXPECT_EQ(d.Header().FieldByName(QStringLiteral("M_KEI")).AsString(), QStringLiteral("49000"));
    answers = {MessageBox::Result::No};
    EXPECT_TRUE(w.close());
}

// A command stopped part way (the line to the server gone as it drew a new
// line's id) puts every line back and builds the tree again: the tree view
// stands on the tree as it is now, its current row on the focused line, and
// the branches the user had opened stay open.
TEST_F(UserDrivenEditorTest, AStoppedCommandLeavesTheTreeViewOnTheLinesAsTheyStand)
{
    TF_mitsumori_sub w(dm, lookup);
    show(w, QStringLiteral("0000090001"));
    toBreakdown(w);
    key(w, Qt::Key_Right, Qt::ShiftModifier);  // 工事A's lines
    key(w, Qt::Key_Down);
    expectInStep(w, QStringLiteral("0000090103"));
    key(w, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);  // 行のコピー
    key(w, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);  // a line made now, out of the build's order
    key(w, Qt::Key_Left, Qt::ShiftModifier);
    key(w, Qt::Key_Down);
    key(w, Qt::Key_Right, Qt::ShiftModifier);  // 工事B's lines: 工事B open as well
    expectInStep(w, QStringLiteral("0000090106"));
    TMitsumoriDocument &d = w.Document();
    ASSERT_EQ(d.Lines().RecordCount(), 2);  // 工事B's page

    testdm::cutLine(dm);
    shown.clear();
    key(w, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(shown, QStringList{TDM_db_m::ServerLostText + TDM_db_m::ReconnectHintText});
    const auto &t = d.VST();
    ASSERT_NE(t.FocusedNode, tree::NoNode);
    EXPECT_EQ(t.Data(t.FocusedNode).R_M_SUB_ID, QStringLiteral("0000090106"));
    EXPECT_EQ(w.VST_MODEL->NodeOf(w.VST->currentIndex()), t.FocusedNode);
    int open = 0;
    for (tree::NodeId n = t.First(); n != tree::NoNode; n = t.NextSibling(n)) {
        SCOPED_TRACE(t.Data(n).R_KOMOKU_NAME.toStdString());
        EXPECT_TRUE(t.Expanded(n));
        EXPECT_TRUE(w.VST->isExpanded(w.VST_MODEL->IndexOf(n)));
        EXPECT_EQ(w.VST_MODEL->rowCount(w.VST_MODEL->IndexOf(n)), t.ChildCount(n));
        ++open;
    }
    EXPECT_EQ(open, 2);
    answers = {MessageBox::Result::No};
    defaultAnswer = MessageBox::Result::No;
    w.close();
}

// A double-click on either grid of an expense line opens its editor; the
// tax-exclusive goal-seek follows the estimate's unit-price kind as it opens.
TEST_F(UserDrivenEditorTest, ExpenseLineByDoubleClickAndTheGoalSeekByPriceKind)
{
    exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, KUBUN_FLG, KOMOKU_NAME, "
         "KEIHI_RITSU, M_KEI) VALUES ('0000090108', '0000090001', '0000091108', '0000000000', 0, '経費(直前)', "
         "'諸経費', 10, 1500)");
    int asked = 0;
    window::TLineCommands::AskKeihi = [&](QWidget *, const TMitsumoriDocument::KeihiValues &v, bool) {
        ++asked;
        EXPECT_EQ(v.komokuName, QStringLiteral("諸経費"));
        return std::optional<TMitsumoriDocument::KeihiValues>();
    };
    {
        TF_mitsumori_sub w(dm, lookup);
        show(w, QStringLiteral("0000090001"));
        QAction *nuki = w.ACTIONS->Action(QStringLiteral("A_BE_NEBIKI_CALC_NUKI"));
        ASSERT_NE(nuki, nullptr);
        EXPECT_TRUE(nuki->isEnabled());
        EXPECT_EQ(nuki->text(), QStringLiteral("税抜合計"));
        EXPECT_EQ(w.ACTIONS->Action(QStringLiteral("A_BE_NEBIKI_CALC"))->text(), QStringLiteral("税込み合計"));
        EXPECT_EQ(w.ACTIONS->Action(QStringLiteral("A_ALL_RECALC"))->text(), QStringLiteral("再集計"));
        toBreakdown(w);
        doubleClick(w.DBGrid1, 2, "KOMOKU_NAME");
        EXPECT_EQ(asked, 1);
        expectInStep(w, QStringLiteral("0000090108"));
        doubleClick(w.DBGrid2, 2, "M_KEI");
        EXPECT_EQ(asked, 2);
        EXPECT_TRUE(w.close());
    }
    window::TLineCommands::AskKeihi = nullptr;
    exec("UPDATE T_MITSUMORI SET TANKA_KUBUN = '税込'");
    TF_mitsumori_sub w(dm, lookup);
    show(w, QStringLiteral("0000090001"));
    EXPECT_FALSE(w.ACTIONS->Action(QStringLiteral("A_BE_NEBIKI_CALC_NUKI"))->isEnabled());
    EXPECT_TRUE(w.close());
}

// The tree panel keeps the width it was given, opening after opening.
// The tree's node of the line being edited shows what is typed into the
// line before the line is posted, for an edited line and for a new one: its
// text and the tree told to draw it again.
TEST_F(UserDrivenEditorTest, TheNodeOfTheEditedLineShowsWhatIsTyped)
{
    TF_mitsumori_sub w(dm, lookup);
    show(w, QStringLiteral("0000090001"));
    toBreakdown(w);
    key(w, Qt::Key_Right, Qt::ShiftModifier);  // into 工事A's lines
    QList<QModelIndex> redrawn;
    QObject::connect(w.VST_MODEL, &QAbstractItemModel::dataChanged, &w,
            [&redrawn](const QModelIndex &from, const QModelIndex &) { redrawn << from; });
    auto nodeText = [&w, &redrawn] {
        EXPECT_TRUE(redrawn.contains(w.VST->currentIndex())) << "the node was not drawn again";
        redrawn.clear();
        return w.VST_MODEL->data(w.VST->currentIndex(), Qt::DisplayRole).toString();
    };
    click(w.DBGrid1, 0, "KOMOKU_NAME");
    type(w, QStringLiteral("Xa"));
    key(w, Qt::Key_Return);
    ASSERT_TRUE(w.Document().Lines().Editing());
    EXPECT_TRUE(nodeText().contains(QStringLiteral("Xa"))) << nodeText().toStdString();
    // A new line at the end of the page (行の追加).
    const int rows = w.DBGrid1->model()->rowCount();
    key(w, Qt::Key_F1, Qt::ShiftModifier);
    ASSERT_EQ(w.DBGrid1->model()->rowCount(), rows + 1);
    type(w, QStringLiteral("Yb"));
    key(w, Qt::Key_Return);
    ASSERT_TRUE(w.Document().Lines().Editing());
    EXPECT_TRUE(nodeText().contains(QStringLiteral("Yb"))) << nodeText().toStdString();
    answers = {MessageBox::Result::No};
    w.close();
}

TEST_F(UserDrivenEditorTest, TheTreePanelKeepsItsWidth)
{
    for (int i = 0; i < 3; ++i) {
        TF_mitsumori_sub w(dm, lookup);
        show(w, QStringLiteral("0000090001"));
        toBreakdown(w);
        EXPECT_EQ(w.P_VST->width(), 196) << "opening " << i;
        EXPECT_TRUE(w.close());
    }
}

}  // namespace

namespace {

// Enter moves through the cover's fields in reading order, row by row and
// left to right, over the check boxes at its end (契約, 単価見積) and on to
// the first;
// a memo takes Enter as a new line and is left by Tab. The window's title
// follows the project name once Enter leaves its field.
TEST_F(UserDrivenEditorTest, EnterWalksTheCoverInReadingOrderAndTheTitleFollows)
{
    exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, TAX_HASU, KEI_HASU, TAX_RITSU, TANKA_KUBUN) "
         "VALUES ('0000090009', '1', '切捨て', '切捨て', 10, '税抜')");
    TF_mitsumori_sub w(dm, lookup);
    show(w, QStringLiteral("0000090009"));
    ASSERT_EQ(focused(w)->objectName(), QStringLiteral("DBE_CUST_NAME"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("見積書 - [ 1　 ]"));
    struct Step {
        const char *field;
        const char *next;
    };
    const Step steps[] = {
        {"DBE_CUST_NAME", "DBE_KEISYO"},         {"DBE_KEISYO", "DBE_M_SAKI"},
        {"DBE_M_SAKI", "DBE_TEL"},               {"DBE_TEL", "DBE_FAX"},
        {"DBE_FAX", "DBE_KOJI_NAME"},            {"DBE_KOJI_NAME", "DBE_KOJI_BASYO"},
        {"DBE_KOJI_BASYO", "DBE_M_TITLE"},       {"DBE_M_TITLE", "DBE_JYOKYO_FLG"},
        {"DBE_JYOKYO_FLG", "DBE_SYAIN_ID"},      {"DBE_SYAIN_ID", "DBE_KOJI_ID"},
        {"DBE_KOJI_ID", "DBE_FORMAT_ID"},        {"DBE_FORMAT_ID", "DBE_M_KOMOKU1"},
        {"DBE_M_KOMOKU1", "DBE_M_KOMOKU2"},      {"DBE_M_KOMOKU2", "DBE_M_KOMOKU3"},
        {"DBE_M_KOMOKU3", "DBE_M_KOMOKU4"},      {"DBE_M_KOMOKU4", "DBE_M_KOMOKU5"},
        {"DBE_M_KOMOKU5", "DBE_M_KOMOKU6"},      {"DBE_M_KOMOKU6", "DBM_M_KOMOKU7"},
        {"DBM_M_KOMOKU7", "DBE_M_KOMOKU8"},      {"DBE_M_KOMOKU8", "DBE_M_KOMOKU9"},
        {"DBE_M_KOMOKU9", "DBE_M_KOMOKU10"},     {"DBE_M_KOMOKU10", "DBE_TAX_PRINT"},
        {"DBE_TAX_PRINT", "DBE_TAX_RITSU3"},     {"DBE_TAX_RITSU3", "DBE_M_KEI3"},
        {"DBE_M_KEI3", "DBE_M_TAX3"},            {"DBE_M_TAX3", "DBE_M_KEI_KOMI3"},
        {"DBE_M_KEI_KOMI3", "DBM_M_BIKOU"},      {"DBM_M_BIKOU", "CB_KEIYAKU_FLG"},
        {"CB_KEIYAKU_FLG", "CB_TANKA_M_FLG"},    {"CB_TANKA_M_FLG", "DBE_M_NO"},
        {"DBE_M_NO", "DBE_M_DATE"},
        {"DBE_M_DATE", "DBE_CUST_NAME"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.field);
        ASSERT_EQ(focused(w)->objectName(), QLatin1String(s.field));
        if (qstrcmp(s.field, "DBE_KOJI_NAME") == 0)
            type(w, QStringLiteral("koji"));
        const bool memo = qobject_cast<QPlainTextEdit *>(focused(w)) != nullptr;
        key(w, memo ? Qt::Key_Tab : Qt::Key_Return);
        EXPECT_EQ(focused(w)->objectName(), QLatin1String(s.next));
        if (qstrcmp(s.field, "DBE_KOJI_NAME") == 0)
            EXPECT_EQ(w.windowTitle(), QStringLiteral("見積書 - [ 1　koji ]"));
    }
    answers = {MessageBox::Result::No};
    w.close();
}

}  // namespace
