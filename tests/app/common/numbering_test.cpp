// Running numbers of line numbering and the column widths of trees.
#include "app/common/main_helpers.h"

#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace MainHelpers;

namespace {

// Each row carries a plain function pointer, so one loop can run the converters side by side. An
// empty expected text means that the converter returns an empty string for that number.
struct NumberCase {
    QString (*fn)(int);
    const char *name;
    int n;
    const char *expected;  // UTF-8
};

// Letters count in base 26 with no zero digit: 27 = 1*26+1 is "AA", and 52 leaves remainder 0,
// which gives "AZ" and not a carried "B". Two places end one short of the square, so 675 =
// 25*26+25 is "YY" and 676 is empty. Kana follow the same scheme with base 46 (92 is "アン", 2116 =
// 46*46 is empty). The Roman styles work by tens but do not lower the first digit on remainder 0:
// 20 is "ⅡⅩ". Exact multiples such as 0 and -26 give the last sign, and other negatives give
// nothing.
const NumberCase kCases[] = {
    {ToA, "ToA", 1, "A"},           {ToA, "ToA", 25, "Y"},          {ToA, "ToA", 26, "Z"},
    {ToA, "ToA", 27, "AA"},         {ToA, "ToA", 52, "AZ"},         {ToA, "ToA", 53, "BA"},
    {ToA, "ToA", 675, "YY"},        {ToA, "ToA", 676, ""},          {ToA, "ToA", 0, "Z"},
    {ToA, "ToA", -3, ""},           {ToA, "ToA", -26, "Z"},
    {ToAs, "ToAs", 1, "a"},         {ToAs, "ToAs", 26, "z"},        {ToAs, "ToAs", 53, "ba"},
    {ToAs, "ToAs", 675, "yy"},      {ToAs, "ToAs", 676, ""},
    {ToKANA, "ToKANA", 1, "ア"},     {ToKANA, "ToKANA", 45, "ヲ"},    {ToKANA, "ToKANA", 46, "ン"},
    {ToKANA, "ToKANA", 47, "アア"},   {ToKANA, "ToKANA", 92, "アン"},   {ToKANA, "ToKANA", 93, "イア"},
    {ToKANA, "ToKANA", 2115, "ヲヲ"}, {ToKANA, "ToKANA", 2116, ""},    {ToKANA, "ToKANA", 0, "ン"},
    {ToKANAs, "ToKANAs", 1, "ｱ"},   {ToKANAs, "ToKANAs", 45, "ｦ"},  {ToKANAs, "ToKANAs", 46, "ﾝ"},
    {ToKANAs, "ToKANAs", 47, "ｱｱ"}, {ToKANAs, "ToKANAs", 2115, "ｦｦ"}, {ToKANAs, "ToKANAs", 2116, ""},
    {ToRoma, "ToRoma", 1, "Ⅰ"},      {ToRoma, "ToRoma", 9, "Ⅸ"},      {ToRoma, "ToRoma", 10, "Ⅹ"},
    {ToRoma, "ToRoma", 11, "ⅠⅠ"},    {ToRoma, "ToRoma", 19, "ⅠⅨ"},    {ToRoma, "ToRoma", 20, "ⅡⅩ"},
    {ToRoma, "ToRoma", 99, "ⅨⅨ"},    {ToRoma, "ToRoma", 100, ""},     {ToRoma, "ToRoma", 0, "Ⅹ"},
    {ToRoma, "ToRoma", -5, ""},
    {ToRomas, "ToRomas", 1, "ⅰ"},    {ToRomas, "ToRomas", 10, "ⅹ"},   {ToRomas, "ToRomas", 20, "ⅱⅹ"},
    {ToRomas, "ToRomas", 99, "ⅸⅸ"},  {ToRomas, "ToRomas", 100, ""},
    {ToSuKakko, "ToSuKakko", 3, "(3)"},     {ToSuKakko, "ToSuKakko", 12, "(12)"},
    {ToSuKakko, "ToSuKakko", -4, "(-4)"},   {ToSuKakko2, "ToSuKakko2", 12, "[12]"},
    {ToSuKakko2, "ToSuKakko2", -4, "[-4]"},
};

}  // namespace

TEST(Numbering, EveryStyleAsTabled)
{
    // EXPECT lets the loop go on after a mismatch, so one run reports all wrong rows by name and
    // number.
    for (const NumberCase &c : kCases)
        EXPECT_EQ(c.fn(c.n), QString::fromUtf8(c.expected)) << c.name << "(" << c.n << ")";
}

TEST(Numbering, LettersAreABijectiveBase26)
{
    // Every number from 1 to 675 gets its own text, and the texts run in order.
    QString prev;
    // The loop stops before 676, the first number without a text.
    for (int n = 1; n < 676; ++n) {
        const QString s = ToA(n);
        ASSERT_FALSE(s.isEmpty()) << n;
        if (!prev.isEmpty()) {
            // Length is compared before content, because plain string order would put "AA" (27)
            // ahead of "Z" (26). A strictly rising sequence also rules out duplicates, so no set
            // of seen texts is needed.
            ASSERT_TRUE(prev.size() < s.size() || (prev.size() == s.size() && prev < s)) << n;
        }
        prev = s;
    }
}

namespace {

// The model is declared before the view, so the view is destroyed first and does not outlive the
// model it shows. Each test starts from widths 50, 60, 70, 80, which makes an untouched column
// recognisable.
struct TreeFixture : ::testing::Test {
    QTemporaryDir dir;
    QStandardItemModel model{0, 4};
    QTreeView view;
    QString file;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.filePath(QStringLiteral("F_mitsumori_read.grd"));
        view.setModel(&model);
        // A stretched last section takes the free width of the view, and column 3 would then not
        // report the 80 set for it.
        view.header()->setStretchLastSection(false);
        setWidths({50, 60, 70, 80});
    }
    void setWidths(std::initializer_list<int> widths)
    {
        int i = 0;
        for (int w : widths)
            view.header()->resizeSection(i++, w);
    }
    std::vector<int> widths() const
    {
        std::vector<int> out;
        for (int i = 0; i < view.header()->count(); ++i)
            out.push_back(view.header()->sectionSize(i));
        return out;
    }
    void writeFile(const QByteArray &content)
    {
        // The file is opened without the Text flag, so the bytes land as given. It is closed when
        // f goes out of scope, before a test calls the load.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
};

}  // namespace

TEST_F(TreeFixture, SavedWidthsComeBackAndTheFileIsOneLinePerColumn)
{
    setWidths({101, 52, 233, 44});
    VST_GRID_SAVE(file, &view);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The line end follows the last width too.
    EXPECT_EQ(f.readAll(), QByteArray("101\r\n52\r\n233\r\n44\r\n"));

    // Other widths are set first, so the match below can come only from the load.
    setWidths({10, 10, 10, 10});
    VST_GRID_LOAD(file, &view);
    EXPECT_EQ(widths(), (std::vector<int>{101, 52, 233, 44}));
}

TEST_F(TreeFixture, ShortOrBadLinesLeaveTheirColumns)
{
    // "x9" is no number, so column 1 keeps 60, and columns 2 and 3 have no line at all.
    writeFile("120\r\nx9\r\n");
    VST_GRID_LOAD(file, &view);
    EXPECT_EQ(widths(), (std::vector<int>{120, 60, 70, 80}));

    // Lines are matched to columns by position: the empty one still uses up column 1, so 133 goes
    // to column 2, and 155 has no column left.
    writeFile("111\r\n\r\n133\r\n144\r\n155\r\n");  // an empty line, one line too many
    VST_GRID_LOAD(file, &view);
    EXPECT_EQ(widths(), (std::vector<int>{111, 60, 133, 144}));
}

TEST_F(TreeFixture, MissingOrUnwritableFilesChangeNothing)
{
    VST_GRID_LOAD(dir.filePath(QStringLiteral("none.grd")), &view);
    EXPECT_EQ(widths(), (std::vector<int>{50, 60, 70, 80}));

    // The parent folder does not exist, so the file cannot be created, and the save must return
    // without making it.
    const QString unwritable = dir.filePath(QStringLiteral("no-such-folder/F.grd"));
    VST_GRID_SAVE(unwritable, &view);
    EXPECT_FALSE(QFileInfo::exists(unwritable));
}
