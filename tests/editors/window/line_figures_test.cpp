// Every figure of a line grid stays with its own line through the line
// commands given by their keys — insert (F1), delete (F3), move
// (Ctrl+Shift+Up and Down), paste (Ctrl+Shift+V), copy-insert
// (Ctrl+Shift+B) and undo (Ctrl+Z) — in the estimate (net and gross
// prices), the invoice and the order. The figures are read as the grids
// show them: the text each row's cell has for its view.

#include "app/grid/multi_title_grid.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/dataset_model.h"

#include <QApplication>
#include <QTest>

#include <functional>
#include <vector>

#include "tests/editors/window/line_grid_editors_fixture.h"

namespace {

// Stores a document of three named lines for each editor, opens it, replays one list of key
// commands and compares the rows after each step with what they showed at opening. The helpers
// insert the rows by SQL and leave the opening to the base fixture; click() picks a line by its
// name and rows() reads the texts back from the grid models. The line's name is the key that ties
// a row to its figures, so the stored names must differ. The steps run in one window and each
// starts from the rows the step before it left.
class LineFiguresTest : public LineGridEditorsFixture {
protected:
    // Three lines "足場", "廃材処分", "解体" with figures of their own.
    // `n` tells the estimates of one test apart.
    OpenEditor threeLineEstimate(const char *tankaKubun, int n)
    {
        // With n = 3 the estimate is 0000090003. The numbers 3 and 4 stay clear of 0000090002, the
        // estimate that threeLineOrder inserts during the same test.
        const QString id = QStringLiteral("000009000%1").arg(n);
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME, TAX_HASU, KEI_HASU, TAX_RITSU, "
                            "TANKA_KUBUN) VALUES ('%1', 'E-1', '元', '切捨て', '切捨て', 10, '%2')")
                 .arg(id, QString::fromUtf8(tankaKubun)));
        // Here %1 is filled by replace and not by arg, which would read %11 as marker eleven. For
        // n = 3 the first line gets the ID 0000090131.
        const char *lines[] = {"'00000901%11', '00000911%11', '足場', 2, 500, 1000, 2, 400, 800",
                               "'00000901%12', '00000911%12', '廃材処分', 1, 88000, 88000, NULL, NULL, NULL",
                               "'00000901%13', '00000911%13', '解体', 3, 55000, 165000, 3, 33000, 99000"};
        for (const char *l : lines)
            exec(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_LINK_ID, KOMOKU_NAME, M_SU, M_TANKA, M_KEI, "
                                "Y_SU, Y_TANKA, Y_KEI, M_ID, P_M_LINK_ID, NODE_LEVEL) VALUES (%1, '%2', "
                                "'0000000000', 0)")
                     .arg(QString::fromUtf8(l).replace(QStringLiteral("%1"), QString::number(n)), id));
        return openEstimate(id, QStringLiteral("00000901%11").arg(n).toLatin1().constData());
    }
    // The three lines' names and figures: quantity, unit price, amount.
    static constexpr const char *kLines[] = {"'足場', 2, 500, 1000", "'廃材処分', 1, 88000, 88000",
                                             "'解体', 3, 55000, 165000"};
    OpenEditor threeLineInvoice()
    {
        exec("INSERT INTO T_SEIKYU (S_ID, S_NO, KOJI_NAME, TAX_HASU, KEI_HASU) VALUES ('0000070001', 'S-7', '請求', "
             "'切捨て', '切捨て')");
        for (int i = 0; i < 3; ++i)
            exec(QStringLiteral("INSERT INTO T_SEIKYU_SUB (S_SUB_ID, S_LINK_ID, KOMOKU_NAME, S_SU, S_TANKA, S_KEI, "
                                "P_S_LINK_ID, NODE_LEVEL, CHILD_COUNT, S_ID) VALUES ('000007010%1', '000007110%1', "
                                "%2, '0000000000', 0, 0, '0000070001')")
                     .arg(i + 1)
                     .arg(QString::fromUtf8(kLines[i])));
        return openInvoice();
    }
    // The order refers to an estimate by M_ID, so that row goes in first. The order's ID has to be
    // 0000060001, the one openOrder asks for.
    OpenEditor threeLineOrder()
    {
        exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME) VALUES ('0000090002', 'A-12', '見積の工事')");
        exec("INSERT INTO T_TYUMON (T_ID, M_ID, M_ID_NO, T_NO, KOJI_NAME, TAX_RITSU, TAX_HASU, KEI_HASU, "
             "TANKA_KUBUN) VALUES ('0000060001', '0000090002', 1, 'A-12-001', '注文', 10, '切捨て', '切捨て', '税抜')");
        for (int i = 0; i < 3; ++i)
            exec(QStringLiteral("INSERT INTO T_TYUMON_SUB (T_SUB_ID, KOMOKU_NAME, SU, T_TANKA, T_KEI, T_ID, M_ID) "
                                "VALUES ('000006100%1', %2, '0000060001', '0000090002')")
                     .arg(i + 1)
                     .arg(QString::fromUtf8(kLines[i])));
        return openOrder();
    }
    // Declaring exec here hides the base class's functions of that name; the using declaration
    // that follows brings them back for the calls with plain literals.
    void exec(const QString &sql) { dm.SQLC_DB.execute(sql); }
    using LineGridEditorsFixture::exec;

    // What one row shows: its name and its figures, field by field.
    struct Shown {
        QString name;
        // A QMap iterates in key order, so two rows with equal figures give equal strings in
        // text().
        QMap<QString, QString> figures;
    };
    // Every row as the grids show it.
    static std::vector<Shown> rows(const OpenEditor &e, const QStringList &figures)
    {
        // Lets pending events run first, so the models are read after the last command has been
        // worked off.
        QApplication::processEvents();
        auto text = [&](int row, const QString &field) {
            // A document's columns may be spread over two grids, so the first grid whose model has
            // the field supplies the text. A row number is taken to mean the same line in both.
            for (grid::TMultiTitleJvDBGrid *g : e.grids) {
                const ds::DataSetModel *m = g->dataSetModel();
                if (const int c = m ? m->columnOf(field) : -1; c >= 0)
                    return m->data(m->index(row, c), Qt::DisplayRole).toString();
            }
            // Not fatal, as a lambda that returns a value cannot use FAIL; the empty string lets
            // the remaining cells be read.
            ADD_FAILURE() << "no column " << field.toStdString();
            return QString();
        };
        std::vector<Shown> out;
        const int n = e.grids.first()->dataSetModel()->rowCount();
        for (int r = 0; r < n; ++r) {
            Shown s{text(r, QStringLiteral("KOMOKU_NAME")), {}};
            for (const QString &f : figures)
                s.figures[f] = text(r, f);
            out.push_back(s);
        }
        return out;
    }
    // "FIELD=text; ..." for the messages.
    static std::string text(const QMap<QString, QString> &figures)
    {
        QStringList parts;
        for (auto it = figures.cbegin(); it != figures.cend(); ++it)
            parts << it.key() + QLatin1Char('=') + it.value();
        return parts.join(QStringLiteral("; ")).toStdString();
    }
    // Clicks the name cell of the row showing `name`.
    static void click(const OpenEditor &e, const QString &name)
    {
        grid::TMultiTitleJvDBGrid *g = e.grids.first();
        const ds::DataSetModel *m = g->dataSetModel();
        const int c = m->columnOf(QStringLiteral("KOMOKU_NAME"));
        // Takes the topmost row of that name. The steps click only while the names are distinct,
        // so a copied line is never a candidate.
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->data(m->index(r, c)).toString() == name) {
                // visualRect answers in viewport coordinates, which is why the click goes to the
                // viewport and not to the grid.
                const QRect cell = g->visualRect(m->index(r, c));
                QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
                QCoreApplication::processEvents();
                ASSERT_EQ(g->currentIndex().row(), r) << name.toStdString();
                return;
            }
        FAIL() << "no line " << name.toStdString();
    }
};

TEST_F(LineFiguresTest, EveryFigureStaysWithItsLineThroughTheLineCommands)
{
    struct EditorCase {
        const char *editor;
        std::function<OpenEditor()> open;
        QStringList figures;
    };
    const QStringList estimateFigures{"M_SU", "M_KEI", "Y_KEI", "RIEKI_RITSU", "RIEKI"};
    const std::vector<EditorCase> editors = {
        {"estimate, net prices", [this] { return threeLineEstimate("税抜", 3); }, estimateFigures},
        {"estimate, gross prices", [this] { return threeLineEstimate("税込", 4); }, estimateFigures},
        {"invoice", [this] { return threeLineInvoice(); }, {"S_SU", "S_KEI"}},
        {"order", [this] { return threeLineOrder(); }, {"SU", "T_KEI"}},
    };
    // One step: the line clicked (none: stay), the keys, and the names the
    // rows show afterwards ("" a new empty line).
    struct Step {
        const char *what;
        const char *click;
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
        QStringList names;
    };
    const Qt::KeyboardModifiers cs = Qt::ControlModifier | Qt::ShiftModifier;
    const QStringList abc{"足場", "廃材処分", "解体"};
    // The order matters: the copied 解体 serves both the copy-insert and the later paste, with an
    // undo between them. The copy-insert adds a row before the clicked line, giving four, while
    // the paste replaces the clicked line and leaves three. The undo after "move up again" must
    // take back that one move only, which gives the opening order again.
    const std::vector<Step> steps = {
        {"insert before the second line", "廃材処分", {{Qt::Key_F1, {}}}, {"足場", "", "廃材処分", "解体"}},
        {"undo the insert", nullptr, {{Qt::Key_Z, Qt::ControlModifier}}, abc},
        {"insert before the first line", "足場", {{Qt::Key_F1, {}}}, {"", "足場", "廃材処分", "解体"}},
        {"undo", nullptr, {{Qt::Key_Z, Qt::ControlModifier}}, abc},
        {"move down", "廃材処分", {{Qt::Key_Down, cs}}, {"足場", "解体", "廃材処分"}},
        {"move up", "廃材処分", {{Qt::Key_Up, cs}}, abc},
        {"move up again", "廃材処分", {{Qt::Key_Up, cs}}, {"廃材処分", "足場", "解体"}},
        {"undo the move", nullptr, {{Qt::Key_Z, Qt::ControlModifier}}, abc},
        {"copy the third line", "解体",
         {{Qt::Key_C, cs}},
         abc},
        {"insert the copy", "廃材処分", {{Qt::Key_B, cs}}, {"足場", "解体", "廃材処分", "解体"}},
        {"undo the copy-insert", nullptr, {{Qt::Key_Z, Qt::ControlModifier}}, abc},
        {"paste the copy onto the first line", "足場", {{Qt::Key_V, cs}}, {"解体", "廃材処分", "解体"}},
        {"undo the paste", nullptr, {{Qt::Key_Z, Qt::ControlModifier}}, abc},
        {"delete the second line", "廃材処分", {{Qt::Key_F3, {}}}, {"足場", "解体"}},
        {"undo the delete", nullptr, {{Qt::Key_Z, Qt::ControlModifier}}, abc},
    };
    for (const EditorCase &ec : editors) {
        SCOPED_TRACE(ec.editor);
        // Declared inside the loop, so this editor's window is destroyed before the next editor
        // opens.
        OpenEditor e = ec.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(e.window.get()));
        // The figures of each line as they stand when the document opens.
        QMap<QString, QMap<QString, QString>> own;
        for (const Shown &s : rows(e, ec.figures))
            own[s.name] = s.figures;
        // Three keys mean three different names, which the lookups by name below depend on.
        ASSERT_EQ(own.keys().size(), 3);
        // Only the estimates show RIEKI, which is M_KEI less Y_KEI: 1,000 - 800 = 200 for 足場 and
        // 165,000 - 99,000 = 66,000 for 解体. 廃材処分 has no Y_KEI, so its whole 88,000 remains.
        if (ec.figures.contains(QStringLiteral("RIEKI"))) {
            EXPECT_EQ(own[QStringLiteral("廃材処分")][QStringLiteral("RIEKI")], QStringLiteral("88,000"));
            EXPECT_EQ(own[QStringLiteral("解体")][QStringLiteral("RIEKI")], QStringLiteral("66,000"));
            EXPECT_EQ(own[QStringLiteral("足場")][QStringLiteral("RIEKI")], QStringLiteral("200"));
        }
        for (const Step &s : steps) {
            SCOPED_TRACE(s.what);
            // Without a click the keys go to whatever has the focus after the previous step, as
            // the undo steps intend.
            if (s.click)
                click(e, QString::fromUtf8(s.click));
            defaultAnswer = MessageBox::Result::Yes;
            for (const auto &[k, mods] : s.keys)
                key(k, mods);
            const std::vector<Shown> now = rows(e, ec.figures);
            QStringList names;
            for (const Shown &r : now)
                names << r.name;
            // Fatal, because the figures are looked up by name and the next step counts on this
            // order of rows.
            ASSERT_EQ(names, s.names);
            for (const Shown &r : now) {
                SCOPED_TRACE(r.name.toStdString());
                // A new line must show blank cells, not zeros.
                if (r.name.isEmpty()) {
                    for (const QString &f : ec.figures)
                        EXPECT_EQ(r.figures[f].toStdString(), "") << f.toStdString();
                } else {
                    // After the copy-insert both rows named 解体 are compared with the same opening
                    // figures, so the copy has to carry the amount 165,000 just as the original
                    // does.
                    EXPECT_EQ(text(r.figures), text(own[r.name]));
                }
            }
        }
    }
}

}  // namespace
