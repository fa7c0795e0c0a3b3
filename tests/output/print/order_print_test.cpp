// The order printed into a template, recorded: where the flat lines go
// (cover, "内訳" pages and their header), the page-full check, the closing
// lines of either price kind, the unit-price and number-format rules, the
// decorated total lines, and a template that lacks some variables.
#include "output/print/order_print.h"

#include "platform/dataset/dataset.h"
#include "tests/output/print/recording_sink.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <tuple>

namespace {

using tplprint_test::RecordingSink;

const QStringList kLineTexts{"KUBUN_FLG", "KOMOKU_NO", "KOMOKU_NAME", "SHIYO", "TAX_FLG", "TANI", "TEKIYO"};
const QStringList kLineNumbers{"SU", "T_TANKA", "T_KEI", "T_SYOKEI"};

// One line of the order: fields not named stay empty.
using Line = std::map<QString, QVariant>;

// A dataset of text and number fields with the given rows.
std::unique_ptr<ds::ClientDataSet> table(const QStringList &texts, const QStringList &numbers,
                                         const std::vector<std::map<QString, QVariant>> &rows)
{
    auto d = std::make_unique<ds::ClientDataSet>();
    for (const QString &n : texts)
        d->AddDataField(n, ds::FieldType::WideString, 400);
    for (const QString &n : numbers)
        d->AddDataField(n, ds::FieldType::Float);
    d->CreateDataSet();
    for (const auto &r : rows) {
        d->Append();
        for (const auto &[name, v] : r)
            d->FieldByName(name).SetValue(v);
        d->Post();
    }
    return d;
}

class OrderPrintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        header = table({"T_NO", "KOJI_NAME", "KOJI_ID", "TANKA_KUBUN", "HATTYUSAKI_NAME", "KEISYO", "IMAGE1"},
                       {"T_KEI", "T_TAX", "T_KEI_KOMI", "TAX_RITSU"},
                       {{{"T_NO", "T-12"},
                         {"KOJI_NAME", "外壁改修"},
                         {"TANKA_KUBUN", "税抜"},
                         {"HATTYUSAKI_NAME", "丸山設備"},
                         {"T_KEI", 1000.0},
                         {"T_TAX", 100.0},
                         {"T_KEI_KOMI", 1100.0},
                         {"TAX_RITSU", 10.0}}});
        kaisya = table({"KAISYA_NAME"}, {}, {{{"KAISYA_NAME", "高橋建設"}}});
        format = table({"DTL_ON_HYOSHI_FLG", "TANKA_FLG", "SU_FORMAT", "SU_DECIMAL_FORMAT", "TANKA_FORMAT",
                        "TANKA_DECIMAL_FORMAT", "KEI_FLG", "KEI_B_FLG", "KEI_I_FLG", "KEI_U_FLG", "KEI_FONT"},
                       {"RECORD_SU1", "RECORD_SU2", "IMAGE1_XOFF", "IMAGE1_YOFF", "IMAGE1_WIDTH"},
                       {{{"SU_FORMAT", "su"},
                         {"SU_DECIMAL_FORMAT", "su.0"},
                         {"TANKA_FORMAT", "tanka"},
                         {"TANKA_DECIMAL_FORMAT", "tanka.0"},
                         {"RECORD_SU1", 30},
                         {"RECORD_SU2", 30}}});
    }
    // `n` ordinary lines named 明細1.. with a quantity of 2.
    static std::vector<Line> plainLines(int n)
    {
        std::vector<Line> out;
        for (int i = 1; i <= n; ++i)
            out.push_back({{"KOMOKU_NAME", QStringLiteral("明細%1").arg(i)},
                           {"SU", 2},
                           {"T_TANKA", 50},
                           {"T_KEI", 100}});
        return out;
    }
    void set(ds::ClientDataSet &d, const std::map<QString, QVariant> &values)
    {
        d.Edit();
        for (const auto &[name, v] : values)
            d.FieldByName(name).SetValue(v);
        d.Post();
    }
    void print(const std::vector<Line> &rows)
    {
        lines = table(kLineTexts, kLineNumbers, rows);
        Y = 0;
        sheet.clear();
        tplprint::OrderPrint p(sink, *header, *lines, *format, *kaisya,
                               [](const QString &id) { return QStringLiteral("K-") + id; }, Y, sheet, 1);
        p.Run();
    }
    // Page and row of each line name and closing label, in writing order.
    std::vector<std::tuple<int, int, QString>> komoku() const
    {
        std::vector<std::tuple<int, int, QString>> out;
        for (const auto &w : sink.of("**KOMOKU"))
            out.emplace_back(w.page, w.dRow, w.value.toString());
        return out;
    }

    std::unique_ptr<ds::ClientDataSet> header, kaisya, format, lines;
    RecordingSink sink;
    int Y = 0;
    QString sheet;
};

// Lines on the cover (3 a page) move on to "内訳" pages of 5, each with its
// header; the closing lines follow the last line, opening a page when full.
TEST_F(OrderPrintTest, LinesStartOnTheCoverAndGoOnFiveAPageOnBreakdownPages)
{
    set(*format, {{"DTL_ON_HYOSHI_FLG", "○"}, {"RECORD_SU1", 3}, {"RECORD_SU2", 5}});
    print(plainLines(10));
    EXPECT_EQ(sink.pages, QStringList({"表紙", "内訳", "内訳"}));
    EXPECT_FALSE(sink.open);
    EXPECT_EQ(sink.ended, 3);
    const auto got = komoku();
    ASSERT_EQ(got.size(), 13u);
    // lines 1-3 on the cover, 4-8 on the first breakdown page, 9-10 and the
    // three closing lines filling the second
    const std::vector<std::pair<int, int>> where{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {1, 3},
                                                 {1, 4}, {2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}};
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::get<0>(got[i]), where[i].first);
        EXPECT_EQ(std::get<1>(got[i]), where[i].second);
    }
    EXPECT_EQ(std::get<2>(got[3]), "明細4");
    EXPECT_EQ(std::get<2>(got[10]), "[税抜き合計]");
    EXPECT_EQ(std::get<2>(got[11]), "[消　費　税]");
    EXPECT_EQ(std::get<2>(got[12]), "[税込み合計]");
    // the header of every breakdown page, never on the cover's lines
    for (const char *var : {"**KAISYA", "**T_NO", "**KOJI"}) {
        std::vector<int> pages;
        for (const auto &w : sink.of(var))
            pages.push_back(w.page);
        EXPECT_EQ(pages, (std::vector<int>{0, 1, 2})) << var;  // the cover's own and two page headers
    }
    EXPECT_EQ(sink.at("**T_NO", 1, 0, "str").toString(), "T-12");
    EXPECT_EQ(sink.at("**KAISYA", 2, 0, "str").toString(), "高橋建設");
    // one more closing line than fits: a page of its own
    sink = RecordingSink();
    print(plainLines(11));
    EXPECT_EQ(sink.pages.size(), 4);
    EXPECT_EQ(std::get<0>(komoku().back()), 3);
}

// Page breaks and the closing table, case by case.
TEST_F(OrderPrintTest, PagesAndClosingLinesByFormatAndPriceKind)
{
    struct Case {
        const char *name;
        QVariant onCover;    // DTL_ON_HYOSHI_FLG
        QVariant su2;        // RECORD_SU2
        const char *kubun;   // TANKA_KUBUN
        QVariant tax;        // T_TAX
        int lines;
        QStringList pages;
        QStringList closing;  // labels after the lines
        std::vector<std::pair<int, int>> closingAt;
    } cases[] = {
        {"a page for each line and closing line", QVariant(), 0, "税抜", 100.0, 2,
         {"表紙", "内訳", "内訳", "内訳", "内訳", "内訳"},
         {"[税抜き合計]", "[消　費　税]", "[税込み合計]"},
         {{3, 0}, {4, 0}, {5, 0}}},
        {"prices with tax", QVariant(), 30, "税込", 100.0, 2, {"表紙", "内訳"},
         {"[税込み合計]", "[消　費　税]"}, {{1, 2}, {1, 3}}},
        {"no tax amount", QVariant(), 30, "税抜", QVariant(), 1, {"表紙", "内訳"},
         {"[税抜き合計]", "[税込み合計]"}, {{1, 1}, {1, 2}}},
        {"no lines, details on the cover", "○", 30, "税抜", 100.0, 0, {"表紙"},
         {"[税抜き合計]", "[消　費　税]", "[税込み合計]"}, {{0, 0}, {0, 1}, {0, 2}}},
        {"no lines, details on breakdown pages", QVariant(), 30, "税込", 100.0, 0, {"表紙", "内訳"},
         {"[税込み合計]", "[消　費　税]"}, {{1, 0}, {1, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        set(*format, {{"DTL_ON_HYOSHI_FLG", c.onCover}, {"RECORD_SU2", c.su2}});
        set(*header, {{"TANKA_KUBUN", QString::fromUtf8(c.kubun)}, {"T_TAX", c.tax}});
        sink = RecordingSink();
        print(plainLines(c.lines));
        EXPECT_EQ(sink.pages, c.pages);
        EXPECT_EQ(sink.ended, int(c.pages.size()));
        const auto got = komoku();
        ASSERT_EQ(got.size(), size_t(c.lines) + size_t(c.closing.size()));
        for (qsizetype i = 0; i < c.closing.size(); ++i) {
            const auto &[page, row, label] = got[size_t(c.lines + i)];
            EXPECT_EQ(label, c.closing[i]);
            EXPECT_EQ(page, c.closingAt[size_t(i)].first);
            EXPECT_EQ(row, c.closingAt[size_t(i)].second);
            EXPECT_EQ(sink.at("**KOMOKU", page, row, "indent").toInt(), 22);
            EXPECT_TRUE(sink.at("**KINGAKU", page, row).isValid());
        }
    }
    // the amounts of the closing lines are the header's
    EXPECT_DOUBLE_EQ(sink.at("**KINGAKU", 1, 0).toDouble(), 1100.0);
    EXPECT_DOUBLE_EQ(sink.at("**KINGAKU", 1, 1).toDouble(), 100.0);
}

// The unit price of a quantity of 1 (at four decimals) shows only when the
// format asks; quantities and prices take the whole or fractional format.
TEST_F(OrderPrintTest, UnitPriceAndNumberFormatsByQuantity)
{
    struct Case {
        QVariant su;
        QVariant tankaFlg;
        double tanka;
        bool tankaShown;
        const char *suFormat;  // nullptr: no quantity written
        const char *tankaFormat;
    } cases[] = {
        {1.0, QVariant(), 500, false, "su", nullptr},
        {1.00004, QVariant(), 500, false, "su", nullptr},
        {1.0, "○", 500, true, "su", "tanka"},
        {-1.0, QVariant(), 500, true, "su", "tanka"},
        {2.0, QVariant(), 1200.5, true, "su", "tanka.0"},
        {2.5, QVariant(), 500, true, "su.0", "tanka"},
        {QVariant(), QVariant(), 500, true, nullptr, "tanka"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.su.toString().toStdString() + " " + c.tankaFlg.toString().toStdString());
        set(*format, {{"TANKA_FLG", c.tankaFlg}});
        sink = RecordingSink();
        print({{{"KOMOKU_NAME", "材料"}, {"SU", c.su}, {"T_TANKA", c.tanka}, {"T_KEI", 500}}});
        EXPECT_EQ(sink.at("**TANKA", 1, 0).isValid(), c.tankaShown);
        if (c.tankaShown) {
            EXPECT_DOUBLE_EQ(sink.at("**TANKA", 1, 0).toDouble(), c.tanka);
            EXPECT_EQ(sink.at("**TANKA", 1, 0, "format").toString(), c.tankaFormat);
        }
        EXPECT_EQ(sink.at("**SU", 1, 0).isValid(), c.suFormat != nullptr);
        if (c.suFormat) {
            EXPECT_EQ(sink.at("**SU", 1, 0, "format").toString(), c.suFormat);
        }
        EXPECT_DOUBLE_EQ(sink.at("**KINGAKU", 1, 0).toDouble(), 500);
    }
}

// Subtotal and total lines show their sum, the label indent, and the
// total-line font only when the format decorates total lines.
TEST_F(OrderPrintTest, SubtotalLinesShowTheirSumAndTheTotalLineFont)
{
    const std::vector<Line> rows{
        {{"KOMOKU_NAME", "足場"}, {"SU", 2}, {"T_TANKA", 50}, {"T_KEI", 100}, {"TEKIYO", "別途"}},
        {{"KUBUN_FLG", "小計"}, {"KOMOKU_NAME", "[小　　　計]"}, {"T_KEI", 7}, {"T_SYOKEI", 100}},
        {{"KUBUN_FLG", "合計"}, {"KOMOKU_NAME", "[合　　　計]"}, {"T_SYOKEI", 100}},
    };
    struct Case {
        QVariant kei, bold, italic, underline, font;
        int style;  // -1: no font written
        int uline;
    } cases[] = {
        {"○", "○", QVariant(), "○", "游明朝", 1, 1},
        {"○", QVariant(), QVariant(), QVariant(), QVariant(), 0, 0},
        {"○", "○", "○", QVariant(), QVariant(), 3, 0},
        {QVariant(), "○", "○", "○", "游明朝", -1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        set(*format, {{"KEI_FLG", c.kei}, {"KEI_B_FLG", c.bold}, {"KEI_I_FLG", c.italic}, {"KEI_U_FLG", c.underline},
                      {"KEI_FONT", c.font}});
        sink = RecordingSink();
        print(rows);
        EXPECT_DOUBLE_EQ(sink.at("**KINGAKU", 1, 1).toDouble(), 100);  // the sum, not the line amount
        EXPECT_DOUBLE_EQ(sink.at("**KINGAKU", 1, 2).toDouble(), 100);
        for (int row : {1, 2}) {
            EXPECT_EQ(sink.at("**KOMOKU", 1, row, "indent").toInt(), 22);
            for (const char *var : {"**KOMOKU", "**KINGAKU", "**BIKOU"}) {
                const QVariant style = sink.at(var, 1, row, "style");
                EXPECT_EQ(style.isValid() ? style.toInt() : -1, c.style) << var;
                if (c.style >= 0) {
                    EXPECT_EQ(sink.at(var, 1, row, "uline").toInt(), c.uline) << var;
                }
                EXPECT_EQ(sink.at(var, 1, row, "font").toString(),
                          c.style >= 0 && !c.font.isNull() ? c.font.toString() : QString())
                    << var;
            }
        }
        // an ordinary line has neither indent nor font
        EXPECT_FALSE(sink.at("**KOMOKU", 1, 0, "indent").isValid());
        EXPECT_FALSE(sink.at("**KOMOKU", 1, 0, "style").isValid());
    }
}

// A template without some variables still gets everything else; the cover
// takes the order's own variables.
TEST_F(OrderPrintTest, CoverVariablesAndATemplateLackingSomeVariables)
{
    set(*header, {{"KOJI_ID", "0000000007"}});
    sink.vars = QSet<QString>{"**T_NO", "**KOJI_CD", "**HATTYUSAKI", "**KEI", "**TAX_RITSU", "**KAISYA", "**NO",
                              "**KOMOKU", "**SU", "**KINGAKU", "**BIKOU"};
    print({{{"KOMOKU_NO", "1"}, {"KOMOKU_NAME", "足場"}, {"SU", 2}, {"T_TANKA", 50}, {"T_KEI", 100},
            {"TEKIYO", "別途"}}});
    EXPECT_EQ(sink.at("**KOJI_CD", 0, 0, "str").toString(), "K-0000000007");
    EXPECT_EQ(sink.at("**HATTYUSAKI", 0, 0, "str").toString(), "丸山設備　");
    EXPECT_DOUBLE_EQ(sink.at("**KEI", 0, 0).toDouble(), 1000);
    EXPECT_DOUBLE_EQ(sink.at("**TAX_RITSU", 0, 0).toDouble(), 10);
    EXPECT_EQ(sink.at("**KOMOKU", 1, 0, "str").toString(), "足場");
    EXPECT_EQ(sink.at("**BIKOU", 1, 0, "str").toString(), "別途");
    EXPECT_DOUBLE_EQ(sink.at("**KINGAKU", 1, 0).toDouble(), 100);
    EXPECT_EQ(sink.at("**NO", 1, 0, "str").toString(), "1");
    EXPECT_TRUE(sink.of("**TANKA", "value").empty());
    EXPECT_EQ(sink.texts("**KOMOKU").size(), 4);  // the line and three closing lines
    EXPECT_EQ(sink.pages, QStringList({"表紙", "内訳"}));
}

}  // namespace
