// The grid layout file reader fed mutated files for a bounded time, each
// read layout applied to a grid over a dataset and to one without: a file
// may be refused, never crash, and the grid keeps each of its columns once.
#include "app/grid/grid_layout.h"
#include "app/grid/multi_title_grid.h"
#include "app/settings/main_settings.h"
#include "platform/dataset/dataset.h"
#include "tests/support/fuzz.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Both grids get these four columns in an order that differs from the data set's ID, NAME, NOTE,
// QTY, so a mix-up of position and field would show.
QList<grid::GridColumn> design()
{
    QList<grid::GridColumn> cols;
    for (const char *f : {"NOTE", "ID", "NAME", "QTY"}) {
        grid::GridColumn c;
        c.fieldName = QString::fromLatin1(f);
        c.title = QStringLiteral("明細;") + c.fieldName;
        c.width = 60;
        cols << c;
    }
    return cols;
}

// Sorted because a layout may reorder the columns. A lost column or one held twice still changes
// the list.
QStringList fieldsOf(const grid::TMultiTitleJvDBGrid &g)
{
    QStringList names;
    for (const grid::GridColumn &c : g.columns())
        names << c.fieldName;
    names.sort();
    return names;
}

}  // namespace

TEST(GridLayoutFuzz, LayoutFileReader)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TMainSettings st = settings::Defaults();
    st.GRIDPass = dir.path();
    // The settings are held by address, so `st` has to stay alive until the pointer is cleared at
    // the end of the test.
    settings::SetCurrent(&st);

    ds::ClientDataSet cds{QStringLiteral("CDS_LINES")};
    for (const char *f : {"ID", "NAME", "NOTE"})
        cds.AddDataField(QString::fromLatin1(f), ds::FieldType::WideString, 40);
    cds.AddDataField(QStringLiteral("QTY"), ds::FieldType::Float);
    cds.CreateDataSet();
    cds.Append();
    cds.FieldByName(QStringLiteral("ID")).SetAsString(QStringLiteral("1"));
    cds.Post();

    grid::TMultiTitleJvDBGrid bound;
    bound.setDataSet(&cds);
    bound.setColumns(design());
    bound.resize(400, 200);
    grid::TMultiTitleJvDBGrid unbound;
    unbound.setColumns(design());
    const QStringList expected = fieldsOf(bound);

    const QString path = dir.filePath(QStringLiteral("F_fuzz_GRID1.grd"));
    // The seeds start the mutations near the edge cases: a name in another case, a field no column
    // has, the largest accepted width, one field listed twice, and an empty list. The dictionary
    // adds 100001, one past that width.
    const QByteArrayList seeds = {
        grid::EncodeLayout({{QStringLiteral("ID"), 80, true},
                            {QStringLiteral("name"), 0, false},
                            {QStringLiteral("GONE"), 30, true},
                            {QStringLiteral("QTY"), 100000, true}}),
        grid::EncodeLayout({{QStringLiteral("NOTE"), 5, true}, {QStringLiteral("NOTE"), 7, false}}),
        R"({"gridLayout": 1, "columns": []})",
    };
    fuzz::Options options;
    options.maxLength = 1 << 14;
    options.dictionary = {"\"field\"", "\"width\"", "\"visible\"", "\"ID\"", "\"QTY\"", "\"NOTE\"", "true",
                          "false",     "null",      "-1",          "1e9",    "100001", "{",      "}",
                          "[",         "]",         ",",           ":"};
    fuzz::Run(
        seeds,
        [&](const QByteArray &bytes) {
            {
                // The inner scope closes the file, which flushes it, before the grids read the
                // same path.
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(bytes);
            }
            const auto decoded = grid::DecodeLayout(bytes);
            if (decoded) {
                for (const grid::LayoutEntry &e : *decoded) {
                    ASSERT_FALSE(e.fieldName.isEmpty());
                    ASSERT_TRUE(e.width >= 0 && e.width <= 100000);
                }
                // What was read writes back the same.
                ASSERT_EQ(grid::DecodeLayout(grid::EncodeLayout(*decoded)), decoded);
            }
            // The grids must accept exactly what the in-memory decoder accepts. They are not reset
            // between inputs, so each layout lands on whatever the earlier ones left, and the
            // column check covers whole sequences.
            ASSERT_EQ(bound.LoadLayoutFromFile(path), decoded.has_value());
            ASSERT_EQ(unbound.LoadLayoutFromFile(path), decoded.has_value());
            ASSERT_EQ(fieldsOf(bound), expected);
            ASSERT_EQ(fieldsOf(unbound), expected);
            // The header's count includes hidden sections, so a layout that hides columns must
            // still leave four.
            ASSERT_EQ(bound.horizontalHeader()->count(), expected.size());
        },
        options);
    settings::SetCurrent(nullptr);
}
