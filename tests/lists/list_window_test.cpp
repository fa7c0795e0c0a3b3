// The estimate list window on a fresh database: the profit figures of its
// statement, the totals, sorting and relocation, the selection, the search
// word, the conditions and folder clauses (through small fakes), and its
// settings and layout file.

#include "lists/window/list_window.h"
#include "app/grid/fitting_line_edit.h"
#include "app/settings/main_settings.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/os/registry.h"
#include "tests/app/dialogs/dialog_fixture.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolTip>
#include <QTreeView>

using namespace lists;

namespace {

// Opens the list's statement as written, with its parameters bound.
void openPlain(fb::Statement &q, const ListStatement &plain)
{
    for (auto it = plain.params.cbegin(); it != plain.params.cend(); ++it)
        if (q.hasParam(it.key())) {
            if (it.value().isNull())
                q.setNull(it.key());
            else
                q.set(it.key(), it.value());
        }
    q.open();
}

struct FakeConditions : IListConditions {
    ConditionClauses clauses;
    QString summary;
    bool ShowModal(QWidget *) override { return true; }
    ConditionClauses Clauses() const override { return clauses; }
    QString Summary() const override { return summary; }
    bool ShowAtStart() const override { return false; }
};

struct FakeFolders : IFolderPane {
    QTreeView view;
    Clause clause;
    QWidget *Widget() override { return &view; }
    void Build() override {}
    Clause FolderClause() const override { return clause; }
    QString FocusedFolderId() const override { return clause.params.value("M_FOLDER_ID").toString(); }
};

class ListWindowTest : public DialogFixture {
protected:
    void SetUp() override
    {
        DialogFixture::SetUp();
        ASSERT_TRUE(gridDir.isValid());
        TMainSettings &s = settings::Current();
        s.GRIDPass = gridDir.path();
        s.GridSave = QStringLiteral("True");
        s.SortOrder = QString();
        s.MOKUHYO_RIEKI_RITSU = 45;
        s.RIEKI_RITSU_FORMAT = QStringLiteral(",0.0");
        s.RiekiUpColor = 0xFF0000;    // blue ($00BBGGRR)
        s.RiekiDownColor = 0x0000FF;  // red
        s.SEARCH_WORD_UCHIWAKE_FLG = QStringLiteral("False");
        exec("DELETE FROM T_MITSUMORI");
    }
    void exec(const QString &sql)
    {
        fb::Statement st(dm.SQLC_DB, sql);
        st.execute();
    }
    // An estimate with its amounts (tax-included the same); tKei < 0: no order.
    void estimate(int id, const QString &no, double mKei, double yKei, double tKei, const QString &cust = {})
    {
        fb::Statement st(dm.SQLC_DB,
                         QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, CUST_NAME, M_DATE, M_KEI, M_KEI_KOMI, "
                                        "Y_KEI, Y_KEI_KOMI, T_KEI, T_KEI_KOMI) VALUES (:I, :N, :C, :D, :M, :M, :Y, "
                                        ":Y, :T, :T)"));
        st.set(QStringLiteral("I"), fb::formatId(id));
        st.set(QStringLiteral("N"), no);
        st.set(QStringLiteral("C"), cust);
        st.set(QStringLiteral("D"), QStringLiteral("2026-04-%1").arg(30 - id, 2, 10, QLatin1Char('0')));
        st.set(QStringLiteral("M"), mKei);
        st.set(QStringLiteral("Y"), yKei);
        if (tKei < 0)
            st.setNull(QStringLiteral("T"));
        else
            st.set(QStringLiteral("T"), tKei);
        st.execute();
    }
    std::unique_ptr<TListWindow> window()
    {
        auto w = std::make_unique<TListWindow>(EstimateListDescriptor(), nullptr);
        w->resize(1000, 600);
        return w;
    }
    ds::ClientDataSet &list() { return *dm.CDS_Q_MITSUMORI; }
    QVariant value(int recNo, const char *field)
    {
        return list().VisibleValue(recNo - 1, list().FieldByName(QLatin1String(field)).Index());
    }
    QStringList ids(std::initializer_list<int> recNos)
    {
        QStringList r;
        for (int n : recNos)
            r << value(n, "M_ID").toString();
        return r;
    }
    static QStringList sorted(QStringList l)
    {
        l.sort();
        return l;
    }
    QLineEdit *total(TListWindow &w, const char *name) { return w.P_TOTAL->findChild<QLineEdit *>(QLatin1String(name)); }

    QTemporaryDir gridDir;
};

TEST_F(ListWindowTest, AnEmptyListOnFirstStart)
{
    auto w = window();
    EXPECT_EQ(w->ORDER_COLUMN, QStringLiteral("9"));
    EXPECT_EQ(w->SORT_DIRECTION, QStringLiteral("昇順"));
    EXPECT_FALSE(w->A_P_TOTAL->isChecked());
    EXPECT_EQ(w->CB_WORD->count(), 0);
    w->A_EXECSQLExecute();
    ASSERT_TRUE(list().Active());
    EXPECT_EQ(w->SB_SHITA[1]->text(), QStringLiteral("0 件"));
    EXPECT_TRUE(w->A_INSERT->isEnabled());
    for (const QString &n : EstimateListDescriptor().rowActions)
        EXPECT_FALSE(w->CommandAction(n)->isEnabled()) << n.toStdString();
    EXPECT_FALSE(w->A_ALL_SELECT->isEnabled());
    EXPECT_TRUE(w->SL_SELECT_LIST().isEmpty());
    // The totals of no rows are empty, rates included.
    w->A_P_TOTALExecute(true);
    EXPECT_TRUE(list().AggregatesActive);
    for (const char *t : {"SUM_M_KEI", "SUM_Y_RIEKI_RITSU", "SUM_T_RIEKI_RITSU"})
        EXPECT_EQ(total(*w, t)->text(), QString()) << t;
}

TEST_F(ListWindowTest, ProfitFiguresTotalsAndTheirColours)
{
    estimate(1, "M-1", 1000, 600, -1);  // no order
    estimate(2, "M-2", 0, 100, 50);     // no estimate amount
    estimate(3, "M-3", 2000, 1000, 1500);
    auto w = window();
    w->A_EXECSQLExecute();
    ASSERT_EQ(list().RecordCount(), 3);
    EXPECT_EQ(value(1, "T_KEI").toDouble(), 0);
    EXPECT_EQ(value(1, "T_RIEKI").toDouble(), 1000);  // = M_KEI
    EXPECT_EQ(value(1, "T_RIEKI_RITSU").toDouble(), 100);
    EXPECT_EQ(value(1, "Y_RIEKI_RITSU").toDouble(), 40);
    EXPECT_EQ(value(1, "Y_ZAN").toDouble(), 600);
    EXPECT_EQ(value(2, "Y_RIEKI_RITSU").toDouble(), 0);
    EXPECT_EQ(value(2, "T_RIEKI_RITSU").toDouble(), 0);
    EXPECT_EQ(value(3, "T_RIEKI_RITSU").toDouble(), 25);
    EXPECT_EQ(w->SB_SHITA[1]->text(), QStringLiteral("3 件"));

    // Aggregates only while the panel is shown.
    EXPECT_FALSE(list().AggregatesActive);
    EXPECT_EQ(total(*w, "SUM_M_KEI")->text(), QString());
    w->A_P_TOTALExecute(true);
    EXPECT_EQ(w->SB_SHITA[3]->text(), QStringLiteral("【税込】"));  // the shipped columns show _KOMI amounts
    EXPECT_EQ(total(*w, "SUM_M_KEI")->text(), QStringLiteral("3,000"));
    // (1000 + -50 + 500) / 3000 = 48.3 %: at or above the target of 45.
    EXPECT_EQ(total(*w, "SUM_T_RIEKI_RITSU")->text(), QStringLiteral("48.3"));
    EXPECT_EQ(total(*w, "SUM_T_RIEKI_RITSU")->palette().color(QPalette::Text), QColor(Qt::blue));
    // (400 - 100 + 1000) / 3000 = 43.3 %: below.
    EXPECT_EQ(total(*w, "SUM_Y_RIEKI_RITSU")->palette().color(QPalette::Text), QColor(Qt::red));

    // Hiding every tax-included column switches to the tax-excluded totals.
    for (int i = 0; i < w->RxDBGrid1->columnCount(); ++i)
        if (w->RxDBGrid1->column(i).fieldName.endsWith(QStringLiteral("_KOMI")))
            w->RxDBGrid1->setColumnVisible(i, false);
    w->A_KIN_CHANGEExecute();
    EXPECT_EQ(w->SB_SHITA[3]->text(), QStringLiteral("【税抜】"));
    EXPECT_EQ(total(*w, "SUM_M_KEI")->text(), QStringLiteral("3,000"));
}

// Rows that each fit but whose total is beyond the range of amounts: the
// footer shows no figure (a fill of "#", the reason as its tip), never a
// wrapped one; the rate over it neither. One row fewer shows the sum again.
TEST_F(ListWindowTest, AFooterTotalBeyondTheRangeShowsNoFigure)
{
    estimate(1, "M-1", 5e14, 0, -1);
    estimate(2, "M-2", 5e14, 0, -1);
    auto w = window();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->A_EXECSQLExecute();
    w->A_P_TOTALExecute(true);
    QCoreApplication::processEvents();
    ASSERT_EQ(list().RecordCount(), 2);
    // An amount's box and a rate's narrower one: each painted as a fill of
    // # however wide, and the reason is what a hover shows.
    for (const char *name : {"SUM_M_KEI", "SUM_T_RIEKI_RITSU"}) {
        SCOPED_TRACE(name);
        auto *box = dynamic_cast<grid::FittingLineEdit *>(total(*w, name));
        ASSERT_TRUE(box);
        EXPECT_EQ(box->text(), QStringLiteral("########"));
        EXPECT_EQ(box->toolTip(), QStringLiteral("金額が扱える範囲を超えています。"));
        box->grab();
        const QString painted = box->PaintedText();
        EXPECT_FALSE(painted.isEmpty());
        EXPECT_EQ(painted, QString(painted.size(), QLatin1Char('#')));
        QToolTip::hideText();
        QHelpEvent hover(QEvent::ToolTip, box->rect().center(), box->mapToGlobal(box->rect().center()));
        QApplication::sendEvent(box, &hover);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), QStringLiteral("金額が扱える範囲を超えています。"));
        QToolTip::hideText();
    }
    exec(QStringLiteral("DELETE FROM T_MITSUMORI WHERE M_NO = 'M-2'"));
    w->A_EXECSQLExecute();
    EXPECT_EQ(total(*w, "SUM_M_KEI")->text(), QStringLiteral("500,000,000,000,000"));
    EXPECT_EQ(total(*w, "SUM_M_KEI")->toolTip(), QString());
}

// A total wider than its box (an amount of 100 px, a rate of 60) is painted
// as a fill of "#", no digit of it shown, with the whole total on hover;
// one that fits is painted whole, and the box's text is the whole total.
TEST_F(ListWindowTest, ATotalWiderThanItsBoxIsPaintedAsHashesWholeOnHover)
{
    estimate(1, "M-1", 1, 98765432101.0, -1);
    auto w = window();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->A_EXECSQLExecute();
    w->A_P_TOTALExecute(true);
    QCoreApplication::processEvents();
    struct Case {
        const char *total;
        const char *whole;
        bool fits;
    };
    const Case cases[] = {
        {"SUM_M_KEI", "1", true},
        {"SUM_Y_KEI", "98,765,432,101", false},
        {"SUM_Y_RIEKI", "-98,765,432,100", false},
        {"SUM_Y_RIEKI_RITSU", "-9,876,543,210,000", false},
        {"SUM_T_KEI", "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.total);
        auto *box = dynamic_cast<grid::FittingLineEdit *>(total(*w, c.total));
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->text().startsWith(QString::fromUtf8(c.whole))) << box->text().toStdString();
        box->grab();
        const QString painted = box->PaintedText();
        if (c.fits) {
            EXPECT_EQ(painted, box->text());
        } else {
            EXPECT_FALSE(painted.isEmpty());
            EXPECT_EQ(painted, QString(painted.size(), QLatin1Char('#')));
        }
        QToolTip::hideText();
        QHelpEvent hover(QEvent::ToolTip, box->rect().center(), box->mapToGlobal(box->rect().center()));
        QApplication::sendEvent(box, &hover);
        EXPECT_EQ(QToolTip::isVisible() && QToolTip::text() == box->text(), !c.fits);
    }
}

TEST_F(ListWindowTest, SortByTitleAndTheCurrentRowKeptAcrossARefresh)
{
    for (int i = 1; i <= 5; ++i)
        estimate(i, QStringLiteral("M-%1").arg(i), 100, 0, -1);
    auto w = window();
    w->A_EXECSQLExecute();
    EXPECT_EQ(value(1, "M_NO").toString(), QStringLiteral("M-1"));
    const int mNo = w->RxDBGrid1->indexOfField(QStringLiteral("M_NO"));
    EXPECT_EQ(w->RxDBGrid1->column(mNo).title, QStringLiteral("見積No;△"));

    // Another workstation saves row 3 with a number that sorts last.
    list().SetRecNo(3);
    const QString id = w->CurrentId();
    exec(QStringLiteral("UPDATE T_MITSUMORI SET M_NO = 'M-9' WHERE M_ID = '%1'").arg(id));
    w->A_DATASET_REFRESHExecute();
    EXPECT_EQ(w->CurrentId(), id);
    EXPECT_EQ(list().RecNo(), 5);
    EXPECT_EQ(w->SL_SELECT_LIST(), QStringList{id});

    // A title click sorts by that column, flipping the direction, from the first row.
    w->TitleClick(QStringLiteral("M_DATE"));
    EXPECT_EQ(w->ORDER_COLUMN, QStringLiteral("10"));
    EXPECT_EQ(w->SORT_DIRECTION, QStringLiteral("降順"));
    EXPECT_EQ(list().RecNo(), 1);
    EXPECT_EQ(value(1, "M_ID").toString(), fb::formatId(1));  // the latest date
    const int mDate = w->RxDBGrid1->indexOfField(QStringLiteral("M_DATE"));
    EXPECT_EQ(w->RxDBGrid1->column(mDate).title, QStringLiteral("見積日;▽"));
    EXPECT_EQ(w->RxDBGrid1->column(mNo).title, QStringLiteral("見積No"));
    w->TitleClick(QStringLiteral("SYAIN_NAME"));  // sorted by its reading
    EXPECT_EQ(w->ORDER_COLUMN, QStringLiteral("53"));
    EXPECT_EQ(w->SORT_DIRECTION, QStringLiteral("昇順"));
    w->A_SORTExecute(false);
    EXPECT_EQ(w->ORDER_COLUMN, QStringLiteral("1"));
    EXPECT_EQ(value(1, "M_ID").toString(), fb::formatId(5));
}

TEST_F(ListWindowTest, ShiftRangesBothWaysCtrlTogglesAndCtrlASelectsAll)
{
    for (int i = 1; i <= 8; ++i)
        estimate(i, QStringLiteral("M-%1").arg(i), 100, 0, -1);
    auto w = window();
    w->A_EXECSQLExecute();
    w->ClickRow(5, Qt::NoModifier);
    EXPECT_EQ(w->SL_SELECT_LIST(), ids({5}));
    w->ClickRow(2, Qt::ShiftModifier);  // upwards
    EXPECT_EQ(sorted(w->SL_SELECT_LIST()), ids({2, 3, 4, 5}));
    EXPECT_EQ(w->LAST_REC_NO, 2);
    w->ClickRow(4, Qt::NoModifier);  // inside the selection: kept for a drag
    EXPECT_EQ(sorted(w->SL_SELECT_LIST()), ids({2, 3, 4, 5}));
    w->ClickRow(3, Qt::ControlModifier);
    EXPECT_EQ(sorted(w->SL_SELECT_LIST()), ids({2, 4, 5}));
    w->ClickRow(7, Qt::ShiftModifier);  // downwards from the new anchor 3
    EXPECT_EQ(sorted(w->SL_SELECT_LIST()), ids({2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(list().RecNo(), 7);
    w->ClickRow(1, Qt::NoModifier);
    EXPECT_EQ(w->SL_SELECT_LIST(), ids({1}));
    w->A_ALL_SELECTExecute();
    EXPECT_EQ(w->SL_SELECT_LIST().size(), 8);
    EXPECT_EQ(list().RecNo(), 1);
    EXPECT_TRUE(w->IsSelected(fb::formatId(8)));
}

TEST_F(ListWindowTest, TheSearchWordTakesWildcardsLiterally)
{
    estimate(1, "M-1", 100, 0, -1, QStringLiteral("50%引き工務店"));
    estimate(2, "M-2", 100, 0, -1, QStringLiteral("500円引き"));
    estimate(3, "M-3", 100, 0, -1, QStringLiteral("A_B建設"));
    estimate(4, "M-4", 100, 0, -1, QStringLiteral("AXB建設"));
    auto w = window();
    struct Case {
        const char *word;
        int rows;
    } cases[] = {{"50%", 1}, {"50", 2}, {"A_B", 1}, {"Ａ＿Ｂ", 1}, {"建設", 2}, {"", 4}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.word);
        w->CB_WORD->setEditText(QString::fromUtf8(c.word));
        w->A_EXECSQLExecute();
        EXPECT_EQ(list().RecordCount(), c.rows);
    }
}

TEST_F(ListWindowTest, ConditionsAndFolderAreBoundAndABadDateClosesTheList)
{
    estimate(1, "M-1", 100, 0, -1, QStringLiteral("甲"));
    estimate(2, "M-2", 100, 0, -1, QStringLiteral("乙"));
    estimate(3, "M-3", 100, 0, -1, QStringLiteral("甲"));
    exec("UPDATE T_MITSUMORI SET M_FOLDER_ID = '0000000007' WHERE M_ID <> '0000000003'");
    auto w = window();
    auto cond = std::make_unique<FakeConditions>();
    FakeConditions *c = cond.get();
    c->clauses.headerWhere = QStringLiteral("AND (M. CUST_NAME = :CUST_NAME) ");
    c->clauses.params = {{"CUST_NAME", QStringLiteral("甲")}};
    c->summary = QStringLiteral("顧客名： 甲 「である」　　");
    w->SetConditions(std::move(cond));
    auto folders = std::make_unique<FakeFolders>();
    folders->clause = {QStringLiteral("AND M. M_FOLDER_ID = :M_FOLDER_ID "),
                       {{"M_FOLDER_ID", QStringLiteral("0000000007")}}};
    w->SetFolderPane(std::move(folders));
    w->A_SQLExecute();
    ASSERT_EQ(list().RecordCount(), 1);
    EXPECT_EQ(value(1, "M_ID").toString(), fb::formatId(1));
    EXPECT_EQ(w->L_JOKEN->text(), c->summary);

    c->clauses.error = QStringLiteral("集計する期間が不正です。");
    w->A_EXECSQLExecute();
    EXPECT_EQ(shown.value(shown.size() - 1), QStringLiteral("集計する期間が不正です。"));
    EXPECT_FALSE(list().Active());
    EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(w->A_INSERT->isEnabled());
    EXPECT_FALSE(w->A_ALL_SELECT->isEnabled());
    EXPECT_EQ(w->SB_SHITA[1]->text(), QStringLiteral("0 件"));
}

TEST_F(ListWindowTest, StoredSettingsAreReadSafelyAndWrittenBack)
{
    {
        os::Registry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\F_mitsumori"), true));
        reg.WriteString(QStringLiteral("ORDER_COLUMN"), QStringLiteral("M_DATE"));
        reg.WriteInteger(QStringLiteral("SORT_DIRECTION"), 5);  // wrong type: the default
        reg.WriteString(QStringLiteral("P_TOTAL"), QStringLiteral("True"));
        reg.WriteString(QStringLiteral("WORD1"), QStringLiteral("前回"));
        reg.Flush();
    }
    QFile damaged(gridDir.filePath(QStringLiteral("F_mitsumori.grd")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("{\"gridLayout\": 1, \"columns\": [{\"field\": ");
    damaged.close();
    {
        auto w = window();
        EXPECT_EQ(w->ORDER_COLUMN, QStringLiteral("10"));
        EXPECT_EQ(w->SORT_DIRECTION, QStringLiteral("昇順"));
        EXPECT_TRUE(w->A_P_TOTAL->isChecked());
        EXPECT_EQ(w->CB_WORD->itemText(0), QStringLiteral("前回"));
        const QList<grid::GridColumn> cols = w->RxDBGrid1->columns();
        ASSERT_EQ(cols.size(), EstimateListDescriptor().columns.size());
        for (int i = 0; i < cols.size(); ++i) {
            EXPECT_EQ(cols[i].fieldName, EstimateListDescriptor().columns[i].fieldName);
            EXPECT_EQ(cols[i].visible, EstimateListDescriptor().columns[i].visible);
        }
        w->close();
    }
    {
        os::Registry reg;
        ASSERT_TRUE(reg.OpenKey(QStringLiteral("\\F_mitsumori"), false));
        EXPECT_EQ(reg.ReadStr(QStringLiteral("ORDER_COLUMN"), {}), QStringLiteral("10"));
        EXPECT_EQ(reg.ReadStr(QStringLiteral("SORT_DIRECTION"), {}), QStringLiteral("昇順"));
        reg.WriteString(QStringLiteral("ORDER_COLUMN"), QStringLiteral("9 DESC, (SELECT 1 FROM RDB$DATABASE)"));
        reg.Flush();
    }
    // The layout written at closing is read again; an unknown sort column gives the default.
    auto w = window();
    EXPECT_EQ(w->ORDER_COLUMN, QStringLiteral("9"));
    estimate(1, "M-1", 100, 0, -1);
    w->A_EXECSQLExecute();
    EXPECT_EQ(list().RecordCount(), 1);
}

}  // namespace

namespace {

TEST_F(ListWindowTest, FirstShowingQueriesAfterTheDelayAndKeysMoveTheSelection)
{
    for (int i = 1; i <= 3; ++i)
        estimate(i, QStringLiteral("M-%1").arg(i), 100, 0, -1);
    auto w = window();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    EXPECT_FALSE(list().Active());  // not before the delay
    QTRY_VERIFY_WITH_TIMEOUT(list().Active(), 3000);
    EXPECT_EQ(list().RecNo(), 3);  // ascending, nothing to return to: the last row
    EXPECT_EQ(w->SL_SELECT_LIST(), ids({3}));

    w->RxDBGrid1->setFocus();
    QTest::keyClick(w->RxDBGrid1, Qt::Key_Up);
    EXPECT_EQ(list().RecNo(), 2);
    EXPECT_EQ(w->SL_SELECT_LIST(), ids({2}));
    // Esc reads the rows again and keeps the current one.
    exec(QStringLiteral("UPDATE T_MITSUMORI SET M_NO = 'M-0' WHERE M_ID = '%1'").arg(fb::formatId(2)));
    QTest::keyClick(w->RxDBGrid1, Qt::Key_Escape);
    EXPECT_EQ(w->CurrentId(), fb::formatId(2));
    EXPECT_EQ(list().RecNo(), 1);
}

}  // namespace

namespace {

TEST_F(ListWindowTest, RegisteredPartsAddTheCommandsTheColumnDialogAndTheRowToReturnTo)
{
    for (int i = 1; i <= 4; ++i)
        estimate(i, QStringLiteral("M-%1").arg(i), 100, 0, -1);
    int loads = 0;
    std::optional<bool> presetKomi;
    ListWindowParts parts;
    parts.conditions = [](TListWindow &) { return std::make_unique<FakeConditions>(); };
    parts.commands = [&loads](TListWindow &w) {
        w.A_LOAD->setText(QStringLiteral("開く(&E)"));
        QObject::connect(w.A_LOAD, &QAction::triggered, [&loads] { ++loads; });
    };
    parts.columnDialog = [&presetKomi](TListWindow &w, bool komi) {
        presetKomi = komi;
        for (int i = 0; i < w.RxDBGrid1->columnCount(); ++i)
            if (w.RxDBGrid1->column(i).fieldName.endsWith(QStringLiteral("_KOMI")))
                w.RxDBGrid1->setColumnVisible(i, false);
        return true;
    };
    parts.committedId = [] { return std::optional<QString>(fb::formatId(2)); };
    TListWindow::RegisterParts(QStringLiteral("TF_mitsumori"), parts);
    auto w = window();
    TListWindow::RegisterParts(QStringLiteral("TF_mitsumori"), {});
    EXPECT_NE(w->Conditions(), nullptr);
    EXPECT_TRUE(w->A_SQL->isEnabled());

    w->A_EXECSQLExecute();
    EXPECT_EQ(w->CurrentId(), fb::formatId(2));  // the row the editor saved
    EXPECT_TRUE(w->A_LOAD->isEnabled());
    w->RxDBGrid1->setFocus();
    QTest::keyClick(w->RxDBGrid1, Qt::Key_Return);
    EXPECT_EQ(loads, 1);

    w->A_COLUMNExecute();
    EXPECT_EQ(presetKomi, std::optional<bool>(true));
    EXPECT_EQ(w->SB_SHITA[3]->text(), QStringLiteral("【税抜】"));
    EXPECT_LT(w->RIGHT_END_COL, w->RxDBGrid1->columnCount() - 1);
}

// More rows than the first packet: the first screen and the count come at
// once, the rest from the event loop, and every sort gives the rows of the
// list statement as written, in its order (rows equal in the sort column in
// any order among themselves, there the statement fixes none).
TEST_F(ListWindowTest, ALongListShowsItsFirstPacketAndReadsTheRestInTheStatementsOrder)
{
    constexpr int kRows = TListWindow::FirstPacketRows * 2 + 37;
    exec("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME, SYAIN_NAME_KANA) VALUES ('0000000001', '1', "
         "'担当', 'たんとう')");
    {
        fb::Statement st(dm.SQLC_DB, QStringLiteral(
                                         "INSERT INTO T_MITSUMORI (M_ID, M_NO, CUST_NAME, M_DATE, SYAIN_ID, M_KEI, "
                                         "M_KEI_KOMI, Y_KEI, Y_KEI_KOMI, T_KEI, M_BIKOU) VALUES (:I, :N, :C, :D, :S, "
                                         ":M, :M, :Y, :Y, :T, :B)"));
        for (int i = 1; i <= kRows; ++i) {
            st.set(QStringLiteral("I"), fb::formatId(i * 7919 % 100003));  // ids not in the order of rows
            st.set(QStringLiteral("N"), QString::number(i).rightJustified(4, u'0'));
            st.set(QStringLiteral("C"), QStringLiteral("顧客%1").arg(i % 13));  // ties
            st.set(QStringLiteral("D"), QStringLiteral("2026-%1-%2").arg(i % 12 + 1).arg(i % 28 + 1));
            if (i % 3)
                st.set(QStringLiteral("S"), QStringLiteral("0000000001"));
            else
                st.setNull(QStringLiteral("S"));
            st.set(QStringLiteral("M"), 1000.0 + i % 17);
            st.set(QStringLiteral("Y"), 500.0 + i % 5);
            if (i % 4)
                st.set(QStringLiteral("T"), 300.0 + i);
            else
                st.setNull(QStringLiteral("T"));
            st.set(QStringLiteral("B"), QStringLiteral("備考%1").arg(i));
            st.execute();
        }
    }
    auto w = window();
    w->A_EXECSQLExecute();
    EXPECT_EQ(list().RecordCount(), TListWindow::FirstPacketRows);
    EXPECT_TRUE(w->Reading());
    // The first screen comes before the count, which says so meanwhile.
    EXPECT_FALSE(w->CountKnown());
    EXPECT_EQ(w->SB_SHITA[1]->text(), QStringLiteral("%1 件以上").arg(TListWindow::FirstPacketRows));
    QTRY_VERIFY_WITH_TIMEOUT(w->CountKnown(), 10000);
    EXPECT_EQ(w->ListCount(), kRows);
    EXPECT_EQ(w->SB_SHITA[1]->text(), QStringLiteral("%1 件").arg(kRows));
    QTRY_VERIFY_WITH_TIMEOUT(!w->Reading(), 10000);
    EXPECT_EQ(list().RecordCount(), kRows);
    EXPECT_EQ(list().RecNo(), kRows);  // ascending: the last row, as before
    EXPECT_EQ(w->SL_SELECT_LIST(), QStringList{w->CurrentId()});

    // Each sort: the window's rows against the list statement as written.
    // Some with a search word (tested apart from the sort).
    const struct {
        const char *field;
        bool descending;
        const char *word = "";
    } sorts[] = {{"M_NO", false}, {"M_NO", true},    {"CUST_NAME", false},    {"M_DATE", true},
                 {"SYAIN_NAME_KANA", false}, {"SYAIN_NAME_KANA", true}, {"T_KEI", false},
                 {"Y_RIEKI_RITSU", true},    {"M_BIKOU", false},
                 {"M_NO", false, "顧客1"},   {"SYAIN_NAME_KANA", true, "備考1"}, {"CUST_NAME", false, "担当"},
                 {"M_NO", true, "担当"}};  // the staff's name searched beside the number's index
    for (const auto &sort : sorts) {
        SCOPED_TRACE(std::string(sort.field) + (sort.descending ? " desc " : " asc ") + sort.word);
        const QString field = QString::fromLatin1(sort.field);
        w->CB_WORD->setEditText(QString::fromUtf8(sort.word));
        w->ORDER_COLUMN = QString::number(FieldPosition(EstimateListDescriptor(), field));
        w->SORT_DIRECTION = sort.descending ? QStringLiteral("降順") : QStringLiteral("昇順");
        w->A_EXECSQLExecute();
        w->ReadAll();
        ASSERT_FALSE(w->Reading());

        const ListStatement plain = w->PlainStatement();
        fb::Statement q(dm.SQLC_DB, plain.sql);
        openPlain(q, plain);
        QStringList wantIds, wantValues;
        while (q.fetch()) {
            wantIds << q.asString(QStringLiteral("M_ID"));
            wantValues << (q.isNull(field) ? QStringLiteral("<null>") : q.asString(field));
        }
        QStringList gotIds;
        const int idIndex = list().FieldByName(QStringLiteral("M_ID")).Index();
        for (int r = 0; r < list().RecordCount(); ++r)
            gotIds << list().VisibleValue(r, idIndex).toString();
        ASSERT_EQ(gotIds.size(), wantIds.size());
        // The sort values in the same sequence (compared through the ids of
        // the statement's rows, so no display format is involved) ...
        QHash<QString, QString> valueOf;
        for (int i = 0; i < wantIds.size(); ++i)
            valueOf.insert(wantIds.at(i), wantValues.at(i));
        QStringList gotByValue;
        for (const QString &id : gotIds)
            gotByValue << valueOf.value(id, QStringLiteral("<missing>"));
        EXPECT_EQ(gotByValue, wantValues);
        // ... the same rows, and where the sort values differ the same order.
        EXPECT_EQ(sorted(gotIds), sorted(wantIds));
        if (QSet<QString>(wantValues.begin(), wantValues.end()).size() == wantValues.size())
            EXPECT_EQ(gotIds, wantIds);
    }
}

}  // namespace

namespace {

// A list longer than a few packets whose numbers tie in threes and are
// blank now and then, so ties and blanks fall on the packet boundaries.
class LongListTest : public ListWindowTest {
protected:
    static constexpr int kRows = TListWindow::FirstPacketRows * 3 + 29;
    void SetUp() override
    {
        ListWindowTest::SetUp();
        fb::Statement st(dm.SQLC_DB, QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, CUST_NAME, M_KEI, "
                                                    "M_KEI_KOMI) VALUES (:I, :N, :C, 100, 110)"));
        for (int i = 1; i <= kRows; ++i) {
            st.set(QStringLiteral("I"), fb::formatId(i * 7919 % 100003));  // ids not in the order of rows
            if (i % 31 == 0)
                st.setNull(QStringLiteral("N"));
            else
                st.set(QStringLiteral("N"), QString::number(i / 3).rightJustified(4, u'0'));
            st.set(QStringLiteral("C"), i % 2 ? QStringLiteral("山田%1").arg(i) : QStringLiteral("田中%1").arg(i));
            st.execute();
        }
    }
    QStringList shownIds()
    {
        QStringList r;
        const int idIndex = list().FieldByName(QStringLiteral("M_ID")).Index();
        for (int row = 0; row < list().RecordCount(); ++row)
            r << list().VisibleValue(row, idIndex).toString();
        return r;
    }
    // The rows of the list statement as written: ids grouped by number, in
    // the statement's order of numbers (ties in no fixed order).
    QList<QStringList> statementGroups(TListWindow &w)
    {
        const ListStatement plain = w.PlainStatement();
        fb::Statement q(dm.SQLC_DB, plain.sql);
        openPlain(q, plain);
        QList<QStringList> groups;
        QString last = QStringLiteral("<start>");
        while (q.fetch()) {
            const QString no = q.isNull(QStringLiteral("M_NO")) ? QStringLiteral("<null>") : q.asString(QStringLiteral("M_NO"));
            if (no != last)
                groups.append(QStringList());
            last = no;
            groups.last() << q.asString(QStringLiteral("M_ID"));
        }
        return groups;
    }
    // The shown ids cut as `groups` are: each group the same ids.
    void expectSameGroups(const QStringList &shown, const QList<QStringList> &groups)
    {
        int at = 0;
        for (const QStringList &g : groups) {
            ASSERT_LE(at + g.size(), shown.size());
            EXPECT_EQ(sorted(shown.mid(at, g.size())), sorted(g)) << "at row " << at + 1;
            at += static_cast<int>(g.size());
        }
        EXPECT_EQ(at, shown.size());
    }
};

// Read packet by packet in either direction, the rows are those of the
// statement as written, each once, in its order: ties and blank numbers
// across the packet boundaries included.
TEST_F(LongListTest, RowsReadInPacketsAreTheStatementsRowsInItsOrder)
{
    auto w = window();
    for (const char *direction : {"昇順", "降順"}) {
        SCOPED_TRACE(direction);
        w->SORT_DIRECTION = QString::fromUtf8(direction);
        w->A_EXECSQLExecute();
        EXPECT_EQ(list().RecordCount(), TListWindow::FirstPacketRows);
        QTRY_VERIFY_WITH_TIMEOUT(!w->Reading(), 10000);
        const QStringList shown = shownIds();
        ASSERT_EQ(shown.size(), kRows);
        EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), kRows);
        expectSameGroups(shown, statementGroups(*w));
        EXPECT_EQ(w->SB_SHITA[1]->text(), QStringLiteral("%1 件").arg(kRows));
    }
}

// While the rest is read the grid's keys work on the rows read so far:
// Page Down moves a page and selects the new row alone, and the rows read
// later leave the cursor there; Ctrl+End goes to the list's last row.
TEST_F(LongListTest, KeysWhileTheRestIsRead)
{
    auto w = window();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    w->A_EXECSQLExecute();
    ASSERT_TRUE(w->Reading());
    EXPECT_EQ(list().RecNo(), 1);  // the last row is not read yet
    w->RxDBGrid1->setFocus();
    QTest::keyClick(w->RxDBGrid1, Qt::Key_PageDown);
    const int paged = list().RecNo();
    EXPECT_GT(paged, 1);
    const QString pagedId = w->CurrentId();
    EXPECT_EQ(w->SL_SELECT_LIST(), QStringList{pagedId});
    QTRY_VERIFY_WITH_TIMEOUT(!w->Reading(), 10000);
    EXPECT_EQ(w->CurrentId(), pagedId);  // the user's row, not the last one
    EXPECT_EQ(list().RecNo(), paged);

    // Again, and Ctrl+End before the rest is in.
    w->A_EXECSQLExecute();
    ASSERT_TRUE(w->Reading());
    QTest::keyClick(w->RxDBGrid1, Qt::Key_End, Qt::ControlModifier);
    EXPECT_FALSE(w->Reading());
    EXPECT_EQ(list().RecordCount(), kRows);
    EXPECT_EQ(list().RecNo(), kRows);
    EXPECT_EQ(w->SB_SHITA[1]->text(), QStringLiteral("%1 件").arg(kRows));
    QTest::qWait(50);
    EXPECT_EQ(list().RecNo(), kRows);
}

// A new query while the last one is being read ends that reading: the rows,
// the count and the cursor are the new query's alone. A title click sorts
// and starts at the first row.
TEST_F(LongListTest, ANewQueryWhileReadingEndsTheReadingBeforeIt)
{
    auto w = window();
    w->A_EXECSQLExecute();
    ASSERT_TRUE(w->Reading());
    const QString held = w->CurrentId();  // the first row: a blank number of a 山田
    ASSERT_TRUE(value(1, "CUST_NAME").toString().startsWith(QStringLiteral("山田")));
    w->CB_WORD->setEditText(QStringLiteral("山田"));
    w->A_EXECSQLExecute();
    const int found = (kRows + 1) / 2;
    QTRY_VERIFY_WITH_TIMEOUT(!w->Reading(), 10000);
    QTest::qWait(20);  // a step of the first query would come now
    EXPECT_EQ(list().RecordCount(), found);
    EXPECT_EQ(w->SB_SHITA[1]->text(), QStringLiteral("%1 件").arg(found));
    for (int r = 1; r <= found; ++r)
        ASSERT_TRUE(value(r, "CUST_NAME").toString().startsWith(QStringLiteral("山田"))) << r;
    expectSameGroups(shownIds(), statementGroups(*w));
    EXPECT_EQ(w->CurrentId(), held);  // the row it was on

    w->CB_WORD->setEditText(QString());
    w->A_EXECSQLExecute();
    ASSERT_TRUE(w->Reading());
    w->TitleClick(QStringLiteral("M_NO"));  // ascending → descending
    EXPECT_EQ(w->SORT_DIRECTION, QStringLiteral("降順"));
    QTRY_VERIFY_WITH_TIMEOUT(!w->Reading(), 10000);
    EXPECT_EQ(list().RecordCount(), kRows);
    EXPECT_EQ(list().RecNo(), 1);
    expectSameGroups(shownIds(), statementGroups(*w));
}

// Closing the window while something is still to come on it — the first
// showing's query, the search word's query, the reading of the rest — leaves
// the list closed: the test waits until nothing is scheduled on the window any
// more (what was pending has run or was stopped). Destroying it while rows are
// read leaves nothing behind either.
TEST_F(LongListTest, ClosingWhileReading)
{
    enum class Pending { FirstQuery, Word, Reading };
    for (Pending pending : {Pending::FirstQuery, Pending::Word, Pending::Reading}) {
        SCOPED_TRACE(static_cast<int>(pending));
        auto w = window();
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        if (pending == Pending::Word) {
            w->A_EXECSQLExecute();
            w->ReadAll();
            QTest::keyClicks(w->CB_WORD, QStringLiteral("ab"));
        } else if (pending == Pending::Reading) {
            w->A_EXECSQLExecute();
            ASSERT_TRUE(w->Reading());
        }
        ASSERT_TRUE(w->WorkPending());
        w->close();
        EXPECT_FALSE(list().Active());
        QTRY_VERIFY_WITH_TIMEOUT(!w->WorkPending(), 10000);
        QCoreApplication::processEvents();
        EXPECT_FALSE(list().Active());
    }

    auto w = window();
    w->A_EXECSQLExecute();
    ASSERT_TRUE(w->Reading());
    w.reset();
    QCoreApplication::processEvents();
    EXPECT_FALSE(list().Active());
}

}  // namespace
