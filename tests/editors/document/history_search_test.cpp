// The line history query: its text in field order for both matching modes,
// the bound full-/half-width triples, numbers only as converted values, and
// against a real database the typed quotes and LIKE wildcards searched for
// literally, the width variants found and printed-only lines left out.
#include "editors/document/history_search.h"
#include "editors/document/history_index.h"

#include "data/schema/search_indexes.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "tests/data/dm_fixture.h"

#include <algorithm>

namespace {

using history::BuildQuery;
using history::Match;
using history::SearchTexts;

SearchTexts texts(std::initializer_list<std::pair<int, const char *>> values)
{
    SearchTexts t;
    for (const auto &[i, v] : values)
        t[static_cast<size_t>(i)] = QString::fromUtf8(v);
    return t;
}
// Field positions.
enum { KOMOKU, SHIYO, M_SU, Y_SU, TANI, TEIKA, NEBIKI, SHIKIRI, M_TANKA, Y_TANKA, TEKIYO, HATTYUSAKI, MEMO };

const char *kHead =
    "SELECT  MS. *,  M. M_NO,  M. M_DATE,  M. KOJI_NAME,  M. CUST_NAME,  H. HATTYUSAKI_CD,  H. HATTYUSAKI_NAME "
    "FROM  T_MITSUMORI M, T_MITSUMORI_SUB MS  LEFT OUTER JOIN T_HATTYUSAKI H ON  MS. HATTYUSAKI_ID = "
    "H. HATTYUSAKI_ID WHERE  M. M_ID = MS. M_ID AND  MS. M_PRINT_FLG IS NULL ";
const char *kOrder = "ORDER BY  M. M_DATE,  M. M_NO,  MS. M_SUB_ID ";

TEST(HistoryQuery, TextInFieldOrderForBothModes)
{
    // Partial: only the typed text fields, numbers ignored; each pattern as
    // text as long as the longest of its three forms (ﾎﾞﾙﾄ half-width).
    auto q = BuildQuery(texts({{KOMOKU, "ボルト"}, {M_SU, "12.5"}, {MEMO, "x"}}), Match::Partial);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->sql.toStdString(),
              std::string(kHead) +
                  "AND  (MS. KOMOKU_NAME LIKE CAST(:KOMOKU_NAME AS VARCHAR(6)) ESCAPE '\\'   OR   "
                  "MS. KOMOKU_NAME LIKE CAST(:KOMOKU_NAME_F AS VARCHAR(6)) ESCAPE '\\'   OR   "
                  "MS. KOMOKU_NAME LIKE CAST(:KOMOKU_NAME_H AS VARCHAR(6)) ESCAPE '\\') "
                  "AND  (MS. MEMO LIKE CAST(:MEMO AS VARCHAR(3)) ESCAPE '\\'   OR   "
                  "MS. MEMO LIKE CAST(:MEMO_F AS VARCHAR(3)) ESCAPE '\\'   OR   "
                  "MS. MEMO LIKE CAST(:MEMO_H AS VARCHAR(3)) ESCAPE '\\') " +
                  kOrder);

    // Exact: blank text fields require an empty column, numbers that convert
    // are written from the converted value, others are left out.
    q = BuildQuery(texts({{SHIYO, "W240"}, {M_SU, " 12.50 "}, {TEIKA, "1;DROP TABLE T_MITSUMORI"},
                          {M_TANKA, "1,200"}, {TEKIYO, "  "}}),
                   Match::Exact);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->sql.toStdString(),
              std::string(kHead) +
                  "AND  (MS. KOMOKU_NAME = '' OR MS. KOMOKU_NAME IS NULL) "
                  "AND  (MS. SHIYO = :SHIYO   OR   MS. SHIYO = :SHIYO_F   OR   MS. SHIYO = :SHIYO_H) "
                  "AND  MS. M_SU = 12.5 "
                  "AND  (MS. TANI = '' OR MS. TANI IS NULL) "
                  "AND  (MS. TEKIYO = '' OR MS. TEKIYO IS NULL) "
                  "AND  (H. HATTYUSAKI_NAME = '' OR H. HATTYUSAKI_NAME IS NULL) "
                  "AND  (MS. MEMO = '' OR MS. MEMO IS NULL) " +
                  kOrder);
    EXPECT_EQ(q->params.size(), 3);
}

TEST(HistoryQuery, NoSearchWithoutItemNameOrSpecification)
{
    EXPECT_FALSE(BuildQuery(texts({{TANI, "m"}, {MEMO, "x"}, {M_SU, "1"}}), Match::Exact));
    EXPECT_FALSE(BuildQuery(texts({{KOMOKU, " 　"}, {SHIYO, " "}}), Match::Partial));
    EXPECT_TRUE(BuildQuery(texts({{SHIYO, "a"}}), Match::Partial));
}

TEST(HistoryQuery, BoundTriplesAsTypedWithWidthVariants)
{
    struct Case {
        Match match;
        const char *typed;
        const char *plain, *full, *half;
    } cases[] = {
        {Match::Partial, "M8", "%M8%", "%Ｍ８%", "%M8%"},
        {Match::Partial, "ｶﾞｽ ", "%ｶﾞｽ %", "%ガス　%", "%ｶﾞｽ %"},
        {Match::Exact, " Ｍ８", " Ｍ８", "　Ｍ８", " M8"},
        // Typed wildcards and the escape character are escaped; quotes stay.
        {Match::Partial, "50%_\\'", "%50\\%\\_\\\\'%", "%５０％＿＼＇%", "%50\\%\\_\\\\'%"},
        {Match::Exact, "50%_'", "50%_'", "５０％＿＇", "50%_'"},
    };
    for (const Case &c : cases) {
        const auto q = BuildQuery(texts({{KOMOKU, c.typed}}), c.match);
        ASSERT_TRUE(q) << c.typed;
        EXPECT_EQ(q->params.value("KOMOKU_NAME").toString().toStdString(), c.plain) << c.typed;
        EXPECT_EQ(q->params.value("KOMOKU_NAME_F").toString().toStdString(), c.full) << c.typed;
        EXPECT_EQ(q->params.value("KOMOKU_NAME_H").toString().toStdString(), c.half) << c.typed;
        EXPECT_FALSE(q->sql.contains(QString::fromUtf8(c.typed).trimmed())) << c.typed;
    }
}

TEST(HistoryQuery, NumbersConvertOrAreLeftOut)
{
    const std::pair<const char *, const char *> cases[] = {
        {"12.5", "12.5"}, {" 1200 ", "1200"}, {"-3", "-3"},     {"0.12345", "0.1234"}, {".5", "0.5"},
        {"abc", nullptr}, {"1e3", nullptr},   {"１２", nullptr}, {"1 OR 1=1", nullptr}, {"", nullptr},
        {"1,000", nullptr},
    };
    for (const auto &[typed, want] : cases) {
        const auto n = history::NumberText(QString::fromUtf8(typed));
        if (want) {
            ASSERT_TRUE(n) << typed;
            EXPECT_EQ(n->toStdString(), want) << typed;
        } else {
            EXPECT_FALSE(n) << typed;
        }
    }
}

TEST(HistoryQuery, SortByTitleThenEstimate)
{
    auto q = BuildQuery(texts({{KOMOKU, "a"}}), Match::Partial, QStringLiteral("CUST_NAME"));
    EXPECT_TRUE(q->sql.endsWith(QStringLiteral("ORDER BY  M. CUST_NAME,  MS. M_ID,  MS. M_SUB_ID ")));
    q = BuildQuery(texts({{KOMOKU, "a"}}), Match::Partial, QStringLiteral("M_SU; DELETE FROM T_MITSUMORI"));
    EXPECT_TRUE(q->sql.endsWith(QString::fromLatin1(kOrder)));
}

class HistorySearchDbTest : public ModulesFixture {
protected:
    void SetUp() override
    {
        ModulesFixture::SetUp();
        exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, M_DATE, KOJI_NAME) VALUES ('0000000001', 'E-1', "
             "'2024-01-10', '一')");
        exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, M_DATE, KOJI_NAME) VALUES ('0000000002', 'E-2', "
             "'2024-02-10', '二')");
        exec("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, HATTYUSAKI_NAME) VALUES ('0000000077', "
             "'H77', '山田商店')");
        int id = 0;
        const auto line = [&](const char *mId, const char *name, const char *tani, const char *su, bool print,
                              const char *hattyusaki) {
            ++id;
            exec(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, "
                                "KOMOKU_NAME, TANI, M_SU, M_PRINT_FLG, HATTYUSAKI_ID) VALUES ('%1', '%2', '%3', "
                                "'0000000000', 0, '%4', %5, %6, %7, %8)")
                     .arg(QStringLiteral("%1").arg(id, 10, 10, QLatin1Char('0')), QString::fromLatin1(mId),
                          QStringLiteral("%1").arg(id + 5000, 10, 10, QLatin1Char('0')),
                          QString::fromUtf8(name).replace(QStringLiteral("'"), QStringLiteral("''")),
                          tani ? QStringLiteral("'%1'").arg(QString::fromUtf8(tani)) : QStringLiteral("NULL"),
                          QString::fromLatin1(su), print ? QStringLiteral("'1'") : QStringLiteral("NULL"),
                          hattyusaki ? QStringLiteral("'%1'").arg(QString::fromLatin1(hattyusaki))
                                     : QStringLiteral("NULL"))
                     .toUtf8());
        };
        line("0000000002", "50%引き", "m", "12.5", false, "0000000077");
        line("0000000001", "50円引き", "", "12.5", false, nullptr);
        line("0000000001", "A_B", nullptr, "1", false, nullptr);
        line("0000000001", "AXB", "式", "1", false, nullptr);
        line("0000000001", "O'Neil", nullptr, "2", false, nullptr);
        line("0000000001", "Ｍ８ボルト", "本", "12.5", false, nullptr);
        line("0000000002", "M8ナット", nullptr, "3", false, nullptr);
        line("0000000002", "M8印刷しない", nullptr, "3", true, nullptr);
        line("0000000001", "x\\y", nullptr, "3", false, nullptr);
    }
    void exec(const QByteArray &sql) { dm.SQLC_DB.execute(QString::fromUtf8(sql)); }
    bool withIds = false;
    // The item names found, in the order of the result.
    QStringList found(const SearchTexts &t, Match m, bool viaNameList = false, const QString &sortField = {})
    {
        const auto q = BuildQuery(t, m, sortField, viaNameList);
        if (!q)
            return {QStringLiteral("<no search>")};
        ds::ClientDataSet &r = *list.CDS_RIREKI_LIST;
        r.Close();
        r.CommandText = q->sql;
        r.Params() = q->params;
        r.Open(dm.SQLC_DB);
        QStringList names;
        for (r.First(); !r.Eof(); r.Next())
            names << r.FieldByName(QStringLiteral("KOMOKU_NAME")).AsString();
        // With withIds the line ids follow, in the same order.
        if (withIds)
            for (r.First(); !r.Eof(); r.Next())
                names << r.FieldByName(QStringLiteral("M_SUB_ID")).AsString();
        return names;
    }
    static QStringList l(std::initializer_list<const char *> v)
    {
        QStringList out;
        for (const char *s : v)
            out << QString::fromUtf8(s);
        return out;
    }
};

TEST_F(HistorySearchDbTest, TypedQuotesAndWildcardsAreSearchedLiterally)
{
    EXPECT_EQ(found(texts({{KOMOKU, "%"}}), Match::Partial), l({"50%引き"}));
    EXPECT_EQ(found(texts({{KOMOKU, "A_B"}}), Match::Partial), l({"A_B"}));
    EXPECT_EQ(found(texts({{KOMOKU, "'"}}), Match::Partial), l({"O'Neil"}));
    EXPECT_EQ(found(texts({{KOMOKU, "\\"}}), Match::Partial), l({"x\\y"}));
    EXPECT_EQ(found(texts({{KOMOKU, "O'Neil"}}), Match::Exact), l({"O'Neil"}));
    EXPECT_EQ(found(texts({{KOMOKU, "' OR ''='"}}), Match::Partial), l({}));
    EXPECT_EQ(found(texts({{KOMOKU, "存在しない"}}), Match::Partial), l({}));
}

// A name as long as the item column (400), most of it "_", "%" and "\\":
// its escaped pattern is about twice as long, and it finds its own line,
// not the one that differs in the place of a "_", through the plain query
// and through the list of item names, and so does the same name exact.
TEST_F(HistorySearchDbTest, ANameAsLongAsItsColumnFullOfWildcardsFindsItsOwnLineOnly)
{
    QString name = QStringLiteral("長");
    while (name.size() < 400)
        name += QStringLiteral("_%\\").at(name.size() % 3);
    QString miss = name;
    miss[miss.lastIndexOf(u'_')] = u'x';
    for (const QString &each : {name, miss}) {
        fb::Statement s(dm.SQLC_DB, QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, KOMOKU_NAME) "
                                                   "VALUES (:ID, '0000000001', :NAME)"));
        s.set(QStringLiteral("ID"), each == name ? QStringLiteral("0000000951") : QStringLiteral("0000000952"));
        s.set(QStringLiteral("NAME"), each);
        s.execute();
    }
    const QByteArray typed = name.toUtf8();
    for (const bool viaNameList : {false, true}) {
        SCOPED_TRACE(viaNameList ? "through the name list" : "plain");
        QStringList got;
        EXPECT_NO_THROW(got = found(texts({{KOMOKU, typed.constData()}}), Match::Partial, viaNameList));
        EXPECT_EQ(got, QStringList{name});
    }
    EXPECT_EQ(found(texts({{KOMOKU, typed.constData()}}), Match::Exact), QStringList{name});
}

TEST_F(HistorySearchDbTest, WidthVariantsEmptyColumnsNumbersAndOrder)
{
    // Half-width M8 finds the full-width Ｍ８ too; the printed-only line never;
    // estimate 1 (older) before estimate 2.
    EXPECT_EQ(found(texts({{KOMOKU, "M8"}}), Match::Partial), l({"Ｍ８ボルト", "M8ナット"}));
    // Exact: an empty unit requires an empty or NULL unit.
    EXPECT_EQ(found(texts({{KOMOKU, "50円引き"}}), Match::Exact), l({"50円引き"}));
    EXPECT_EQ(found(texts({{KOMOKU, "AXB"}}), Match::Exact), l({}));
    EXPECT_EQ(found(texts({{KOMOKU, "AXB"}, {TANI, "式"}}), Match::Exact), l({"AXB"}));
    // Partial: an empty unit does not restrict, numbers are ignored.
    EXPECT_EQ(found(texts({{KOMOKU, "引き"}, {M_SU, "99"}}), Match::Partial), l({"50円引き", "50%引き"}));
    // Exact quantity 12.5 (the supplier name must then be empty).
    EXPECT_EQ(found(texts({{KOMOKU, "Ｍ８ボルト"}, {TANI, "本"}, {M_SU, "12.5"}}), Match::Exact), l({"Ｍ８ボルト"}));
    EXPECT_EQ(found(texts({{KOMOKU, "Ｍ８ボルト"}, {TANI, "本"}, {M_SU, "12.4"}}), Match::Exact), l({}));
    // The supplier's name searched through the join.
    EXPECT_EQ(found(texts({{KOMOKU, "引き"}, {HATTYUSAKI, "山田"}}), Match::Partial), l({"50%引き"}));
    EXPECT_EQ(list.CDS_RIREKI_LIST->FieldByName(QStringLiteral("HATTYUSAKI_CD")).AsString(), QStringLiteral("H77"));
    EXPECT_EQ(list.CDS_RIREKI_LIST->FieldByName(QStringLiteral("M_NO")).AsString(), QStringLiteral("E-2"));
}

// The search through the list of item names gives exactly the rows of the
// plain query, in its order: names kept by the trigger on inserts and on
// renames, names that differ in trailing blanks only, wildcards, width
// variants, other conditions and sort columns; and so after the list was
// refilled from the lines as the upgrade fills it.
TEST_F(HistorySearchDbTest, NameListGivesTheRowsOfThePlainQuery)
{
    ASSERT_TRUE(history::NameListAvailable(dm.SQLC_DB));
    exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, KOMOKU_NAME) VALUES ('0000000901', '0000000001', 'ab')");
    exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, KOMOKU_NAME) VALUES ('0000000902', '0000000002', 'ab ')");
    exec("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, KOMOKU_NAME) VALUES ('0000000903', '0000000002', 'old')");
    exec("UPDATE T_MITSUMORI_SUB SET KOMOKU_NAME = '改名ボルト' WHERE M_SUB_ID = '0000000903'");
    withIds = true;
    struct Case {
        SearchTexts texts;
        QString sort;
        Match match = Match::Partial;
    };
    const std::vector<Case> cases = {
        {texts({{KOMOKU, "M8"}}), {}},
        {texts({{KOMOKU, "ボルト"}}), {}},
        {texts({{KOMOKU, "ｂ"}}), {}},
        {texts({{KOMOKU, "b "}}), {}},
        {texts({{KOMOKU, "ab"}}), QStringLiteral("M_NO")},
        {texts({{KOMOKU, "%"}}), {}},
        {texts({{KOMOKU, "_"}}), {}},
        {texts({{KOMOKU, "\\"}}), {}},
        {texts({{KOMOKU, "引き"}, {HATTYUSAKI, "山田"}}), {}},
        {texts({{KOMOKU, "引き"}, {TANI, "m"}}), QStringLiteral("KOMOKU_NAME")},
        {texts({{KOMOKU, "8"}, {SHIYO, "x"}}), {}},
        {texts({{SHIYO, "x"}}), {}},
        {texts({{KOMOKU, "old"}}), {}},
        {texts({{KOMOKU, "存在しない"}}), {}},
        {texts({{KOMOKU, "50円引き"}}), {}, Match::Exact},
        {texts({{KOMOKU, "ab"}}), {}, Match::Exact},
        {texts({{KOMOKU, "AXB"}, {TANI, "式"}}), {}, Match::Exact},
        {texts({{KOMOKU, "Ｍ８ボルト"}, {TANI, "本"}, {M_SU, "12.5"}}), {}, Match::Exact},
    };
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1) {
            exec("DELETE FROM T_RIREKI_KOMOKU");
            dm.SQLC_DB.execute(rireki_names::kFillSql);
        }
        for (const Case &c : cases) {
            SCOPED_TRACE(c.texts[0].toStdString() + " pass " + std::to_string(pass));
            const QStringList plain = found(c.texts, c.match, false, c.sort);
            EXPECT_EQ(found(c.texts, c.match, true, c.sort), plain);
        }
    }
    withIds = false;
    EXPECT_EQ(found(texts({{KOMOKU, "ボルト"}}), Match::Partial, true), l({"Ｍ８ボルト", "改名ボルト"}));
}

}  // namespace

// ---------------------------------------------------------------- index in memory

namespace {

// Every data field of every row of the result dataset, in order.
std::vector<QStringList> historyRowsOf(ds::ClientDataSet &r)
{
    std::vector<QStringList> rows;
    for (r.First(); !r.Eof(); r.Next()) {
        QStringList row;
        for (ds::Field *f : r.Fields())
            if (f->Kind() == ds::FieldKind::Data)
                row << f->FieldName() + u'=' + (f->IsNull() ? QStringLiteral("<NULL>") : f->AsString());
        rows.push_back(row);
    }
    return rows;
}

}  // namespace

class HistoryIndexTest : public HistorySearchDbTest {
protected:
    void SetUp() override
    {
        HistorySearchDbTest::SetUp();
        // Two estimates with one date and number (the line ids decide), one
        // without a date (NULLs first), lines of an estimate that does not
        // exist, a supplier without a name and a supplier id of no supplier.
        exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, M_DATE, KOJI_NAME) VALUES ('0000000003', 'E-3', '2024-03-01', "
             "'三')");
        exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, M_DATE, KOJI_NAME, CUST_NAME) VALUES ('0000000004', 'E-3', "
             "'2024-03-01', '四', '顧客')");
        exec("INSERT INTO T_MITSUMORI (M_ID, M_NO, KOJI_NAME) VALUES ('0000000005', 'E-5', '日付なし')");
        exec("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, HATTYUSAKI_NAME) VALUES ('0000000078', "
             "'H78', NULL)");
        int id = 100;
        const auto line = [&](const char *mId, const QString &name, const QVariant &tani, const QVariant &su,
                              const char *shiyo = nullptr, const char *hattyusaki = nullptr) {
            fb::Statement s(dm.SQLC_DB, QStringLiteral(
                                            "INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, KOMOKU_NAME, TANI, M_SU, "
                                            "SHIYO, HATTYUSAKI_ID, NODE_LEVEL, CHILD_COUNT) VALUES (:ID, :M_ID, "
                                            ":NAME, :TANI, :SU, :SHIYO, :H, 0, 0)"));
            s.set(QStringLiteral("ID"), fb::formatId(++id));
            s.set(QStringLiteral("M_ID"), QString::fromLatin1(mId));
            s.set(QStringLiteral("NAME"), name);
            s.set(QStringLiteral("TANI"), tani);
            s.set(QStringLiteral("SU"), su);
            s.set(QStringLiteral("SHIYO"), shiyo ? QVariant(QString::fromUtf8(shiyo)) : QVariant());
            s.set(QStringLiteral("H"), hattyusaki ? QVariant(QString::fromLatin1(hattyusaki)) : QVariant());
            s.execute();
        };
        const QVariant null;
        line("0000000004", QStringLiteral("ab"), QStringLiteral("m"), 0.1, "x1", "0000000077");
        line("0000000003", QStringLiteral("ab "), QStringLiteral(""), 0.1, "x2", "0000000078");
        line("0000000004", QStringLiteral("AB"), QStringLiteral("  "), null, "X", "0000000099");
        line("0000000003", QStringLiteral("Ab\t"), null, 12.5);
        line("0000000005", QStringLiteral("ＡＢ"), QStringLiteral("ｍ"), 3);
        line("0000000005", QStringLiteral("ｱｲ"), QStringLiteral("式"), 3, "ab");
        line("0000000004", QStringLiteral("アイ"), QStringLiteral("式"), 3);
        line("0000000003", QStringLiteral("\U00020BB7野家ab"), null, 1);
        line("0000000003", QStringLiteral("ﾎab"), null, 1);
        line("0000000003", QStringLiteral("\uE000ab"), null, 1);
        line("0000000099", QStringLiteral("ab 見積なし"), null, 1);
        exec("UPDATE T_MITSUMORI_SUB SET M_PRINT_FLG = '' WHERE KOMOKU_NAME = 'AXB'");
    }
    // The result of the query and of the index for one search, row by row.
    void compare(const SearchTexts &t, Match m, const QString &sort)
    {
        ds::ClientDataSet &r = *list.CDS_RIREKI_LIST;
        const auto q = BuildQuery(t, m, sort);
        history::LineIndex &index = history::LineIndex::Of(dm.SQLC_DB);
        index.Refresh(dm.SQLC_DB);
        const auto found = index.Find(t, m, sort);
        ASSERT_EQ(q.has_value(), found.has_value());
        if (!q)
            return;
        r.Close();
        r.CommandText = q->sql;
        r.Params() = q->params;
        r.Open(dm.SQLC_DB);
        const std::vector<QStringList> want = historyRowsOf(r);
        r.Close();
        index.Fill(r, *found);
        EXPECT_EQ(historyRowsOf(r), want);
        compared += static_cast<int>(want.size());
        EXPECT_EQ(r.ChangeCount(), 0);
        EXPECT_TRUE(r.RecordFromDatabase() || r.IsEmpty());
    }
    int compared = 0;  // rows compared
    void compareAll(const std::vector<SearchTexts> &searches)
    {
        for (const SearchTexts &t : searches)
            for (const Match m : {Match::Partial, Match::Exact})
                for (const char *sort : {"", "KOMOKU_NAME", "M_SU", "TANI", "HATTYUSAKI_NAME", "HATTYUSAKI_CD",
                                         "M_DATE", "M_NO", "CUST_NAME"}) {
                    SCOPED_TRACE((t[0] + u'|' + t[1] + u'|' + t[4] + u'|' + t[2]).toStdString() + " sort " + sort +
                                 (m == Match::Exact ? " exact" : " partial"));
                    compare(t, m, QString::fromLatin1(sort));
                }
    }
    const std::vector<SearchTexts> searches = {
        texts({{KOMOKU, "ab"}}),          texts({{KOMOKU, "AB"}}),         texts({{KOMOKU, "ａｂ"}}),
        texts({{KOMOKU, "ab "}}),         texts({{KOMOKU, "b\t"}}),        texts({{KOMOKU, "ｱｲ"}}),
        texts({{KOMOKU, "アイ"}}),        texts({{KOMOKU, "%"}}),          texts({{KOMOKU, "_"}}),
        texts({{KOMOKU, "A_B"}}),         texts({{KOMOKU, "\\"}}),         texts({{KOMOKU, "'"}}),
        texts({{KOMOKU, "ab"}, {TANI, "m"}}), texts({{KOMOKU, "ab"}, {TANI, " "}}),
        texts({{KOMOKU, "ab"}, {M_SU, "0.1"}}), texts({{KOMOKU, "Ab\t"}, {M_SU, "12.50"}}),
        texts({{KOMOKU, "a"}, {HATTYUSAKI, "山田"}}), texts({{SHIYO, "x"}}), texts({{SHIYO, "X"}, {KOMOKU, "AB"}}),
        texts({{KOMOKU, "引き"}, {HATTYUSAKI, "山田"}}), texts({{KOMOKU, "見積なし"}}), texts({{KOMOKU, "印刷"}}),
        texts({{KOMOKU, "ﾎab"}}),         texts({{TANI, "m"}}),
    };
};

// The index gives the rows of the query, every field, in its order: case,
// width variants, trailing blanks (kept by LIKE, ignored by "="), typed
// wildcards, blank and NULL columns, numbers, a supplier of no name or none,
// lines of no estimate and print-only lines, ties and characters above U+FFFF.
TEST_F(HistoryIndexTest, GivesTheRowsOfTheQuery)
{
    ASSERT_TRUE(history::LineIndex::Available(dm.SQLC_DB));
    compareAll(searches);
    EXPECT_GT(compared, 300);  // the searches do find rows
    EXPECT_EQ(history::LineIndex::Of(dm.SQLC_DB).Builds(), 1);
}

// Changes of another workstation are seen at the next search: new, changed,
// moved, print-only and deleted lines, a deleted estimate, a renamed
// estimate and supplier; an uncommitted change is not seen until it is
// committed. Only the estimates that changed are read again.
TEST_F(HistoryIndexTest, FollowsTheChangesOfOtherWorkstations)
{
    history::LineIndex &index = history::LineIndex::Of(dm.SQLC_DB);
    index.Refresh(dm.SQLC_DB);
    fb::Connection other;
    other.connect(dm.DB_PARAMS);
    const auto run = [&](const char *sql) { other.execute(QString::fromUtf8(sql)); };

    run("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, KOMOKU_NAME) VALUES ('0000000900', '0000000001', 'ab 新')");
    run("UPDATE T_MITSUMORI_SUB SET KOMOKU_NAME = 'ab 改' WHERE KOMOKU_NAME = 'ｱｲ'");
    run("UPDATE T_MITSUMORI_SUB SET M_ID = '0000000003' WHERE KOMOKU_NAME = 'AB'");
    run("UPDATE T_MITSUMORI_SUB SET M_PRINT_FLG = '1' WHERE KOMOKU_NAME = 'ab '");
    run("DELETE FROM T_MITSUMORI_SUB WHERE KOMOKU_NAME = 'ﾎab'");
    run("DELETE FROM T_MITSUMORI WHERE M_ID = '0000000002'");
    run("UPDATE T_MITSUMORI SET M_NO = 'E-0', M_DATE = NULL WHERE M_ID = '0000000001'");
    run("UPDATE T_HATTYUSAKI SET HATTYUSAKI_NAME = '山田工業' WHERE HATTYUSAKI_ID = '0000000077'");
    run("INSERT INTO T_HATTYUSAKI (HATTYUSAKI_ID, HATTYUSAKI_CD, HATTYUSAKI_NAME) VALUES ('0000000099', 'H99', "
        "'後から')");
    compareAll({texts({{KOMOKU, "ab"}}), texts({{KOMOKU, "AB"}, {HATTYUSAKI, "後"}}), texts({{KOMOKU, "M8"}}),
                texts({{KOMOKU, "引き"}}), texts({{KOMOKU, "a"}, {HATTYUSAKI, "工業"}})});
    EXPECT_EQ(index.Builds(), 1);
    EXPECT_EQ(index.EstimateReads(), 5);  // each estimate changed once: one read each

    // Uncommitted: the query does not see it, nor does the index; committed: both.
    other.startTransaction();
    run("UPDATE T_MITSUMORI_SUB SET KOMOKU_NAME = 'ab 途中' WHERE KOMOKU_NAME = 'ab 新'");
    compareAll({texts({{KOMOKU, "ab"}})});
    EXPECT_EQ(index.EstimateReads(), 5);
    other.commit();
    compareAll({texts({{KOMOKU, "ab"}})});
    EXPECT_EQ(index.EstimateReads(), 6);
    EXPECT_EQ(index.Builds(), 1);
    EXPECT_EQ(index.LineCount(), scalar(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_MITSUMORI_SUB MS JOIN "
                                                                   "T_MITSUMORI M ON M.M_ID = MS.M_ID WHERE "
                                                                   "MS.M_PRINT_FLG IS NULL")));
    other.disconnect();
}

// Once many lines were read again, the columns are written anew without the
// dropped ones; the searches give the rows of the query as before.
TEST_F(HistoryIndexTest, RewritesItsColumnsWithoutDroppedLines)
{
    history::LineIndex &index = history::LineIndex::Of(dm.SQLC_DB);
    index.Refresh(dm.SQLC_DB);
    const int saved = history::LineIndex::CompactAfter;
    history::LineIndex::CompactAfter = 1;
    exec("UPDATE T_MITSUMORI_SUB SET SHIYO = 'y' WHERE M_ID IN ('0000000003', '0000000004', '0000000005')");
    exec("DELETE FROM T_MITSUMORI WHERE M_ID = '0000000001'");
    compareAll({texts({{KOMOKU, "ab"}}), texts({{KOMOKU, "a"}, {HATTYUSAKI, "山田"}}), texts({{SHIYO, "y"}}),
                texts({{KOMOKU, "M8"}})});
    exec("UPDATE T_MITSUMORI_SUB SET SHIYO = 'z' WHERE M_ID = '0000000003'");
    compareAll({texts({{KOMOKU, "ab"}}), texts({{SHIYO, "y"}}), texts({{SHIYO, "z"}})});
    history::LineIndex::CompactAfter = saved;
    EXPECT_EQ(index.Builds(), 1);
    EXPECT_EQ(index.LineCount(), scalar(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM T_MITSUMORI_SUB MS JOIN "
                                                                   "T_MITSUMORI M ON M.M_ID = MS.M_ID WHERE "
                                                                   "MS.M_PRINT_FLG IS NULL")));
}

// A save of many lines renews its estimate's stamp once.
TEST_F(HistoryIndexTest, OneStampPerEstimateAndTransaction)
{
    const auto gen = [&] {
        return scalar(dm.SQLC_DB, QStringLiteral("SELECT GEN_ID(GEN_RIREKI_STAMP, 0) FROM RDB$DATABASE"));
    };
    const int before = gen();
    dm.SQLC_DB.startTransaction();
    for (int i = 0; i < 5; ++i)
        dm.SQLC_DB.execute(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID) VALUES ('%1', '0000000001')")
                               .arg(fb::formatId(800 + i)));
    dm.SQLC_DB.execute(QStringLiteral("UPDATE T_MITSUMORI SET KOJI_NAME = 'x' WHERE M_ID = '0000000001'"));
    dm.SQLC_DB.commit();
    EXPECT_EQ(gen(), before + 1);
}
