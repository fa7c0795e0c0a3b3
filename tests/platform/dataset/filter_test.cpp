/*
 * Checks filter texts that are parsed into an expression and then evaluated against rows of
 * QVariant values. Parsing turns field names into column numbers through resolve(), and evaluation
 * asks for cells by those same numbers. The order of kFields and the argument order of row()
 * therefore have to agree. The tests cover precedence, NULL logic, quoting, rejected texts and
 * which cells are read.
 */
#include "platform/dataset/filter.h"

#include "platform/dataset/errors.h"

#include <gtest/gtest.h>

#include <vector>

using ds::FilterExpr;

namespace {

// A name's position here is its field index, and the fieldIndexes() expectations below are written
// in these numbers: KUBUN_FLG is 2, M_PRINT_FLG is 3.
const QStringList kFields = {QStringLiteral("NODE_LEVEL"), QStringLiteral("P_M_LINK_ID"), QStringLiteral("KUBUN_FLG"),
                             QStringLiteral("M_PRINT_FLG"), QStringLiteral("備考_1")};

int resolve(const QString &name)
{
    // indexOf gives -1 for an unknown name, which the parser has to turn into a DataSetError. The
    // comparison is case-sensitive, unlike that of the keywords.
    return static_cast<int>(kFields.indexOf(name));
}

std::unique_ptr<FilterExpr> parse(const char *text)
{
    return FilterExpr::parse(QString::fromUtf8(text), resolve);
}

bool matches(const FilterExpr &f, const std::vector<QVariant> &row)
{
    // at() throws on an index outside the row, so a wrong field index shows up as a test failure
    // instead of an undefined read.
    return f.matches([&row](int i) { return row.at(static_cast<size_t>(i)); });
}

// A row: NODE_LEVEL, P_M_LINK_ID, KUBUN_FLG, M_PRINT_FLG, 備考_1.
std::vector<QVariant> row(QVariant level, QVariant link = {}, QVariant kubun = {}, QVariant print = {},
                          QVariant note = {})
{
    // Arguments left out are invalid QVariants, which the filter sees as NULL: row(0) is a level
    // of 0 followed by four NULLs.
    return {level, link, kubun, print, note};
}

}  // namespace

TEST(Filter, EmptyTextMatchesEverything)
{
    // Text made only of blanks counts as empty too, and even a row full of NULLs passes.
    for (const char *text : {"", "   "}) {
        const auto f = parse(text);
        EXPECT_TRUE(f->isEmpty());
        EXPECT_TRUE(matches(*f, row({})));
        EXPECT_TRUE(f->fieldIndexes().empty());
    }
}

TEST(Filter, DocumentFilters)
{
    // The IS NULL arm is what lets a NULL KUBUN_FLG through, since <> alone is not true for NULL.
    const auto lines = parse("(KUBUN_FLG IS NULL OR KUBUN_FLG <> '合計') AND M_PRINT_FLG IS NULL");
    EXPECT_TRUE(matches(*lines, row(0)));
    EXPECT_TRUE(matches(*lines, row(0, {}, QStringLiteral("小計"))));
    EXPECT_FALSE(matches(*lines, row(0, {}, QStringLiteral("合計"))));
    EXPECT_FALSE(matches(*lines, row(0, {}, {}, QStringLiteral("1"))));
    // KUBUN_FLG occurs twice in the text but is listed once.
    EXPECT_EQ(lines->fieldIndexes(), (std::vector<int>{2, 3}));

    const auto children = parse("P_M_LINK_ID = '0000000123'");
    EXPECT_TRUE(matches(*children, row(1, QStringLiteral("0000000123"))));
    EXPECT_FALSE(matches(*children, row(1, QStringLiteral("0000000124"))));
    EXPECT_FALSE(matches(*children, row(1, QStringLiteral("0000000123 "))));  // texts compare exactly

    const auto top = parse("NODE_LEVEL = 0");
    // An unquoted number compares by value whatever type the cell has, so the text "0" equals 0 as
    // well.
    for (const QVariant &zero : {QVariant(0), QVariant(qlonglong(0)), QVariant(0.0), QVariant(QStringLiteral("0"))})
        EXPECT_TRUE(matches(*top, row(zero))) << zero.typeName();
    // 0.5 guards against cutting the cell down to an integer before comparing.
    for (const QVariant &other : {QVariant(1), QVariant(0.5), QVariant(QStringLiteral("abc")), QVariant()})
        EXPECT_FALSE(matches(*top, row(other))) << other.typeName();
}

TEST(Filter, AndBindsTighterThanOr)
{
    // Only the first row tells the two groupings apart. With 1, 0, 0 the plain text is 1 OR (0 AND
    // 0), which is true, while the bracketed one is (1 OR 0) AND 0, which is false.
    struct Case {
        int level, link, kubun;
        bool plain, bracketed;
    } cases[] = {
        // NODE_LEVEL = 1 OR P_M_LINK_ID = 1 AND KUBUN_FLG = 1  vs  (… OR …) AND …
        {1, 0, 0, true, false},
        {0, 1, 0, false, false},
        {0, 1, 1, true, true},
        {1, 0, 1, true, true},
        {0, 0, 1, false, false},
    };
    const auto plain = parse("NODE_LEVEL = 1 OR P_M_LINK_ID = 1 AND KUBUN_FLG = 1");
    const auto bracketed = parse("(NODE_LEVEL = 1 OR P_M_LINK_ID = 1) AND KUBUN_FLG = 1");
    const auto lowerCase = parse("NODE_LEVEL = 1 or P_M_LINK_ID = 1 and KUBUN_FLG = 1");
    for (const Case &c : cases) {
        const auto r = row(c.level, c.link, c.kubun);
        EXPECT_EQ(matches(*plain, r), c.plain) << c.level << c.link << c.kubun;
        EXPECT_EQ(matches(*lowerCase, r), c.plain) << c.level << c.link << c.kubun;
        EXPECT_EQ(matches(*bracketed, r), c.bracketed) << c.level << c.link << c.kubun;
    }
}

TEST(Filter, NullSemantics)
{
    // A variant that has the QString type but holds no value, as opposed to the untyped
    // QVariant(). Both must count as NULL.
    const QVariant nullText{QMetaType(QMetaType::QString)};
    // A comparison with NULL on either side is unknown, and an unknown result rejects the row for
    // <> just as for =. Only IS NULL and IS NOT NULL give a definite answer. Text compared with a
    // number is converted first: "5.0" equals 5, while "abc" is neither equal nor unequal to it.
    struct Case {
        const char *text;
        QVariant value;  // of KUBUN_FLG
        bool result;
    } cases[] = {
        {"KUBUN_FLG = 'x'", QVariant(), false},
        {"KUBUN_FLG <> 'x'", QVariant(), false},
        {"KUBUN_FLG IS NULL", QVariant(), true},
        {"KUBUN_FLG is not null", QVariant(), false},
        {"KUBUN_FLG <> 'x'", nullText, false},
        {"KUBUN_FLG IS NULL", nullText, true},
        {"KUBUN_FLG IS NULL", QVariant(QString()), true},
        {"KUBUN_FLG IS NULL", QVariant(QStringLiteral("")), true},  // an empty text is NULL
        {"KUBUN_FLG = ''", QVariant(QStringLiteral("")), false},
        {"KUBUN_FLG <> ''", QVariant(QStringLiteral("x")), false},  // '' is NULL: unknown, not "unequal"
        {"KUBUN_FLG <> ''", QVariant(), false},
        {"KUBUN_FLG IS NOT NULL", QVariant(QStringLiteral("x")), true},
        {"KUBUN_FLG IS NULL", QVariant(0), false},
        {"KUBUN_FLG = NULL", QVariant(), false},
        {"KUBUN_FLG <> NULL", QVariant(QStringLiteral("x")), false},
        {"KUBUN_FLG = M_PRINT_FLG", QVariant(), false},  // the other field is NULL too
        {"KUBUN_FLG <> 5", QVariant(QStringLiteral("abc")), false},  // not a number: neither equal nor unequal
        {"KUBUN_FLG = 5", QVariant(QStringLiteral("abc")), false},
        {"KUBUN_FLG = 5", QVariant(QStringLiteral("5.0")), true},
        {"KUBUN_FLG = -1.5", QVariant(-1.5), true},
        {"KUBUN_FLG <> -1.5", QVariant(qlonglong(-1)), true},
    };
    // The value goes into column 2 and M_PRINT_FLG stays NULL, which the field-to-field case
    // relies on.
    for (const Case &c : cases)
        EXPECT_EQ(matches(*parse(c.text), row(0, {}, c.value)), c.result) << c.text << " with " << c.value.typeName();
}

TEST(Filter, QuotesAndFieldNames)
{
    // Inside quotes a doubled quote stands for one, so 'it''s' is it's and '''' is a single quote
    // character. AND, OR and brackets within quotes are plain text.
    const auto f = parse("KUBUN_FLG = 'it''s' AND 備考_1 = '''' AND M_PRINT_FLG = 'a AND b OR (c)'");
    EXPECT_TRUE(matches(*f, row(0, {}, QStringLiteral("it's"), QStringLiteral("a AND b OR (c)"), QStringLiteral("'"))));
    EXPECT_FALSE(matches(*f, row(0, {}, QStringLiteral("it''s"), QStringLiteral("a AND b OR (c)"), QStringLiteral("'"))));
    // Indexes come in the order of first mention, not sorted.
    EXPECT_EQ(f->fieldIndexes(), (std::vector<int>{2, 4, 3}));

    // Fields on both sides; no blanks around the operators.
    const auto same = parse("((KUBUN_FLG=M_PRINT_FLG))");
    EXPECT_TRUE(matches(*same, row(0, {}, QStringLiteral("○"), QStringLiteral("○"))));
    EXPECT_FALSE(matches(*same, row(0, {}, QStringLiteral("○"), QStringLiteral("●"))));
}

TEST(Filter, ErrorsThrowWithAMessage)
{
    try {
        parse("NODE_LEVEL = 0 AND 存在しない項目 IS NULL");
        FAIL() << "unknown field accepted";
    } catch (const ds::DataSetError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("存在しない項目"))) << e.text().toStdString();
    }
    // Among these are missing operands, unbalanced brackets, an open quote, operators outside the
    // grammar and malformed numbers. "NODE_LEVEL = 0 NODE_LEVEL = 1" shows that a valid beginning
    // is not enough: the whole text must be consumed.
    for (const char *bad : {"NODE_LEVEL", "NODE_LEVEL =", "= 1", "(NODE_LEVEL = 0", "NODE_LEVEL = 0)",
                            "NODE_LEVEL IS 0", "NODE_LEVEL IS NOT", "KUBUN_FLG = 'abc", "NODE_LEVEL = 0 AND",
                            "OR NODE_LEVEL = 0", "NODE_LEVEL == 0", "NODE_LEVEL = 0 NODE_LEVEL = 1",
                            "NODE_LEVEL < 1", "NODE_LEVEL = 1.2.3", "NODE_LEVEL = 12abc", "()", "NODE_LEVEL = \"a\""}) {
        try {
            parse(bad);
            // ADD_FAILURE lets the loop go on to the remaining texts, where FAIL would leave the
            // test.
            ADD_FAILURE() << "accepted: " << bad;
        } catch (const ds::DataSetError &e) {
            EXPECT_FALSE(e.text().isEmpty()) << bad;
        }
    }
}

TEST(Filter, ReadsOnlyTheFieldsItNeeds)
{
    // Short-circuit: a decided OR does not fetch its right side.
    const auto f = parse("NODE_LEVEL = 0 OR KUBUN_FLG = 'x'");
    // KUBUN_FLG would match as well, so the result alone cannot show whether it was read; the log
    // of fetched indexes can.
    std::vector<int> fetched;
    const auto r = row(0, {}, QStringLiteral("x"));
    EXPECT_TRUE(f->matches([&](int i) {
        fetched.push_back(i);
        return r.at(static_cast<size_t>(i));
    }));
    EXPECT_EQ(fetched, std::vector<int>{0});
}
