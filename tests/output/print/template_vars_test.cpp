// The shared template variables: how the company, customer and supplier
// texts are composed, that every field a document profile names is a column
// of its table, how a list is written into a template that holds only some
// of the variables, and where the stamp image goes and how large.
#include "output/print/template_vars.h"

#include "platform/dataset/dataset.h"
#include "tests/data/dm_fixture.h"
#include "tests/output/print/recording_sink.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using tplprint_test::RecordingSink;

// A one-row dataset: text fields `texts` (null unless `values` names them),
// other fields typed by their value.
std::unique_ptr<ds::ClientDataSet> row(const QStringList &texts, const QVariantMap &values)
{
    auto d = std::make_unique<ds::ClientDataSet>();
    for (const QString &n : texts)
        d->AddDataField(n, ds::FieldType::WideString, 1600);
    for (auto it = values.begin(); it != values.end(); ++it)
        if (!texts.contains(it.key()))
            d->AddDataField(it.key(), it.value().typeId() == QMetaType::QDateTime ? ds::FieldType::Timestamp
                                                                                  : ds::FieldType::Float);
    d->CreateDataSet();
    d->Append();
    for (auto it = values.begin(); it != values.end(); ++it)
        d->FieldByName(it.key()).SetValue(it.value());
    d->Post();
    return d;
}

// The variables of a list with their values as text.
QMap<QString, QString> texts(const tplvars::VarList &vars)
{
    QMap<QString, QString> out;
    for (const tplvars::VarValue &v : vars) {
        EXPECT_FALSE(out.contains(v.var)) << v.var.toStdString() << " twice";
        out[v.var] = v.value.toString();
    }
    return out;
}

const QStringList kCompanyFields{"KAISYA_NAME", "DAIHYOSYA", "YUBIN", "ADDRESS", "TEL", "FAX", "MAIL", "URL"};
const QStringList kCustomerFields{"CUST_NAME", "KEISYO",   "M_SAKI",   "S_SAKI",   "YUBIN", "ADDRESS1",
                                  "ADDRESS2",  "ADDRESS3", "ADDRESS4", "ADDRESS5", "TEL",   "FAX"};

TEST(TemplateVars, CompanyTextsAreComposedAlsoFromEmptyFields)
{
    struct Case {
        const char *name;
        QVariantMap values;
        QMap<QString, QString> expected;
    };
    const std::vector<Case> cases{
        {"full",
         {{"KAISYA_NAME", "株式会社青葉建設"},
          {"DAIHYOSYA", "青葉太郎"},
          {"YUBIN", "100-0001"},
          {"ADDRESS", "東京都千代田区1-1"},
          {"TEL", "03-1111-2222"},
          {"FAX", "03-1111-3333"},
          {"MAIL", "info@example.jp"},
          {"URL", "https://example.jp"}},
         {{"**KAISYA", "株式会社青葉建設"},
          {"**DAIHYOSYA", "青葉太郎"},
          {"**ADDRESS", "〒100-0001 東京都千代田区1-1"},
          {"**YUBIN", "〒100-0001"},
          {"**YUBIN1", "100-0001"},
          {"**ADDRESS1", "東京都千代田区1-1"},
          {"**TELFAX", "TEL 03-1111-2222 FAX 03-1111-3333"},
          {"**TEL", "TEL 03-1111-2222"},
          {"**TEL1", "03-1111-2222"},
          {"**FAX", "FAX 03-1111-3333"},
          {"**FAX1", "03-1111-3333"},
          {"**MAIL", "E-mail info@example.jp"},
          {"**MAIL1", "info@example.jp"},
          {"**URL", "https://example.jp"}}},
        {"every field empty",
         {},
         {{"**KAISYA", ""},
          {"**DAIHYOSYA", ""},
          {"**ADDRESS", "〒 "},
          {"**YUBIN", "〒"},
          {"**YUBIN1", ""},
          {"**ADDRESS1", ""},
          {"**TELFAX", "TEL  FAX "},
          {"**TEL", "TEL "},
          {"**TEL1", ""},
          {"**FAX", "FAX "},
          {"**FAX1", ""},
          {"**MAIL", "E-mail "},
          {"**MAIL1", ""},
          {"**URL", ""}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto kaisya = row(kCompanyFields, c.values);
        const tplvars::VarList vars = tplvars::Company(*kaisya);
        EXPECT_EQ(texts(vars), c.expected);
        for (const tplvars::VarValue &v : vars)
            EXPECT_EQ(v.as, tplvars::As::Text) << v.var.toStdString();
    }
}

TEST(TemplateVars, CustomerAddressRunsPostalMarkAndName)
{
    struct Case {
        const char *name;
        QVariantMap values;
        const tplvars::DocumentProfile *profile;
        QMap<QString, QString> expected;  // a selection of the variables
    };
    const std::vector<Case> cases{
        {"two address lines",
         {{"ADDRESS1", "東京都"}, {"ADDRESS2", "港区芝1-2"}, {"CUST_NAME", "山田工務店"}, {"M_SAKI", "山田様"}},
         &tplvars::Estimate,
         {{"**K_YUBIN", "〒"},
          {"**K_ADDRESS1", "東京都"},
          {"**K_ADDRESS3", ""},
          {"**K_ADDRESS12", "東京都港区芝1-2"},
          {"**K_ADDRESS123", "東京都港区芝1-2"},
          {"**K_ADDRESS1234", "東京都港区芝1-2"},
          {"**K_ADDRESS12345", "東京都港区芝1-2"},
          {"**K_ADDRESS2345", "港区芝1-2"},
          {"**K_ADDRESS345", ""},
          {"**K_ADDRESS45", ""},
          {"**KOKYAKU", "山田工務店　"},
          {"**TANTOSYA", "山田様"}}},
        {"five address lines, invoice",
         {{"YUBIN", "105-0011"},
          {"ADDRESS1", "A"},
          {"ADDRESS2", "B"},
          {"ADDRESS3", "C"},
          {"ADDRESS4", "D"},
          {"ADDRESS5", "E"},
          {"TEL", "03-0000-0001"},
          {"FAX", "03-0000-0002"},
          {"CUST_NAME", "株式会社緑"},
          {"KEISYO", "御中"},
          {"M_SAKI", "見積の担当"},
          {"S_SAKI", "請求の担当"}},
         &tplvars::Invoice,
         {{"**K_YUBIN", "〒105-0011"},
          {"**K_ADDRESS5", "E"},
          {"**K_ADDRESS12", "AB"},
          {"**K_ADDRESS123", "ABC"},
          {"**K_ADDRESS1234", "ABCD"},
          {"**K_ADDRESS12345", "ABCDE"},
          {"**K_ADDRESS2345", "BCDE"},
          {"**K_ADDRESS345", "CDE"},
          {"**K_ADDRESS45", "DE"},
          {"**K_TEL", "03-0000-0001"},
          {"**K_FAX", "03-0000-0002"},
          {"**KOKYAKU", "株式会社緑　御中"},
          {"**TANTOSYA", "請求の担当"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto header = row(kCustomerFields, c.values);
        const QMap<QString, QString> got = texts(tplvars::Customer(*header, *c.profile));
        EXPECT_EQ(got.size(), 17);  // postal code, 12 address variables, tel, fax, name, person
        for (auto it = c.expected.begin(); it != c.expected.end(); ++it)
            EXPECT_EQ(got.value(it.key(), "<none>"), it.value()) << it.key().toStdString();
        EXPECT_EQ(tplvars::Kokyaku(*header), got.value("**KOKYAKU"));
    }
}

TEST(TemplateVars, SupplierOfAnOrder)
{
    const auto supplier = row({"HATTYUSAKI_NAME", "KEISYO", "YUBIN", "ADDRESS1", "ADDRESS2", "ADDRESS3", "ADDRESS4",
                               "ADDRESS5", "TEL", "FAX"},
                              {{"HATTYUSAKI_NAME", "丸山設備"}, {"ADDRESS1", "大阪府"}, {"ADDRESS2", "北区"}});
    const QMap<QString, QString> got = texts(tplvars::Supplier(*supplier));
    EXPECT_EQ(got.value("**H_YUBIN"), "〒");
    EXPECT_EQ(got.value("**H_ADDRESS1234"), "大阪府北区");
    EXPECT_EQ(got.value("**H_ADDRESS1234"), got.value("**H_ADDRESS12"));
    EXPECT_EQ(got.value("**HATTYUSAKI"), "丸山設備　");
    EXPECT_EQ(got.value("**H_TEL", "<none>"), "");
    EXPECT_FALSE(got.contains("**K_YUBIN"));
}

// The order's cover totals: an empty amount is 0, an empty rate stays empty.
TEST(TemplateVars, OrderAmountsReadEmptyAmountsAsZeroButKeepAnEmptyRate)
{
    struct Case {
        QVariantMap values;
        QVariant kei, tax, komi, ritsu;
    } cases[] = {
        {{{"T_KEI", 1000.5}, {"T_TAX", 100.0}, {"T_KEI_KOMI", 1100.5}, {"TAX_RITSU", 10.0}}, 1000.5, 100.0, 1100.5, 10.0},
        {{{"T_KEI", QVariant()}, {"T_TAX", QVariant()}, {"T_KEI_KOMI", 50.0}, {"TAX_RITSU", QVariant()}},
         0.0, 0.0, 50.0, QVariant()},
    };
    for (const Case &c : cases) {
        const auto header = row({}, c.values);
        const tplvars::VarList vars = tplvars::OrderAmounts(*header);
        ASSERT_EQ(vars.size(), 4u);
        const QVariant expected[] = {c.kei, c.tax, c.komi, c.ritsu};
        const char *names[] = {"**KEI", "**TAX", "**KEI_KOMI", "**TAX_RITSU"};
        for (size_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(names[i]);
            EXPECT_EQ(vars[i].var, QString::fromLatin1(names[i]));
            EXPECT_EQ(vars[i].as, tplvars::As::Value);
            EXPECT_EQ(vars[i].value.isNull(), expected[i].isNull());
            if (!expected[i].isNull()) {
                EXPECT_DOUBLE_EQ(vars[i].value.toDouble(), expected[i].toDouble());
            }
        }
    }
}

// The figure a cover lists before the tax, the after-tax discount and the
// earlier invoices, as the totals of each price mode leave the header: the
// total without tax itself for prices without tax; with tax, where the
// discount and the earlier invoices are inside S_KEI / M_KEI, the figure
// before them. Either way the cover's lines add up to the total with tax.
TEST(TemplateVars, TheFigureBeforeTheAfterTaxDiscountMakesTheCoverAddUp)
{
    struct Case {
        const char *name;
        bool invoice;
        QVariantMap values;
        double before;
    } cases[] = {
        {"invoice without tax", true,
         {{"S_KEI", 1030000.0}, {"S_KEI_TAX", 103000.0}, {"S_TAX", 103000.0}, {"S_AF_NEBIKI", -3000.0},
          {"S_KEI_KOMI", 1130000.0}},
         1030000},
        {"invoice without tax, invoiced before", true,
         {{"S_KEI", 90000.0}, {"S_KEI_TAX", 9000.0}, {"S_TAX", 6000.0}, {"S_KISEIKYU", -33000.0},
          {"S_KEI_KOMI", 66000.0}},
         90000},
        {"invoice with tax", true,
         {{"S_KEI", 1027273.0}, {"S_KEI_TAX", 102727.0}, {"S_TAX", 102727.0}, {"S_AF_NEBIKI", -3000.0},
          {"S_KEI_KOMI", 1130000.0}},
         1030273},
        {"invoice with tax, invoiced before", true,
         {{"S_KEI", 50000.0}, {"S_KEI_TAX", 10000.0}, {"S_TAX", 5000.0}, {"S_KISEIKYU", -55000.0},
          {"S_KEI_KOMI", 55000.0}},
         100000},
        {"estimate without tax", false,
         {{"M_KEI", 1030000.0}, {"M_TAX", 103000.0}, {"M_AF_NEBIKI", -3000.0}, {"M_KEI_KOMI", 1130000.0}}, 1030000},
        {"estimate with tax", false,
         {{"M_KEI", 1027273.0}, {"M_TAX", 102727.0}, {"M_AF_NEBIKI", -3000.0}, {"M_KEI_KOMI", 1130000.0}}, 1030273},
        {"estimate without figures", false, {{"M_KEI", QVariant()}, {"M_KEI_KOMI", QVariant()}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto header = row({}, c.values);
        const tplvars::VarList vars = c.invoice ? tplvars::InvoiceAmounts(*header) : tplvars::EstimateTax(*header);
        const QMap<QString, QString> written = texts(vars);
        const QString var = c.invoice ? QStringLiteral("**S_KEI_AF_NEBIKI_MAE") : QStringLiteral("**M_KEI_AF_NEBIKI_MAE");
        ASSERT_TRUE(written.contains(var));
        EXPECT_DOUBLE_EQ(written[var].toDouble(), c.before);
        // the cover's lines, read down: the figure, the tax, the discount,
        // the earlier invoices
        const QStringList lines = c.invoice ? QStringList{var, "**S_KEI_TAX", "**S_AF_NEBIKI", "**S_KISEIKYU"}
                                            : QStringList{var, "**M_TAX", "**M_AF_NEBIKI"};
        double sum = 0;
        for (const QString &line : lines)
            sum += written.value(line).toDouble();
        EXPECT_DOUBLE_EQ(sum, written.value(c.invoice ? "**S_KEI_KOMI" : "**M_KEI_KOMI").toDouble());
    }
}

TEST(TemplateVars, DocumentHeaderDatesFreeItemsAndParty)
{
    const QDateTime issued(QDate(2024, 5, 10), QTime(0, 0));
    const auto order = row({"T_NO", "JYOKYO_FLG", "KOJI_NAME", "KOJI_BASYO", "T_KOMOKU1_STR", "T_KOMOKU10_STR",
                            "T_KOMOKU10", "T_BIKOU", "HATTYUSAKI_NAME", "KEISYO"},
                           {{"T_NO", "T-5"},
                            {"HAKKO_DATE", issued},
                            {"KOKI_E", QDateTime(QDate(2024, 6, 30), QTime(0, 0))},
                            {"T_KOMOKU10_STR", "支払条件"},
                            {"T_KOMOKU10", "月末締め"}});
    // KOKI_S exists but is empty.
    const tplvars::VarList vars = tplvars::DocumentHeader(*order, tplvars::Order, QStringLiteral("K-9"));
    const QMap<QString, QString> got = texts(vars);
    EXPECT_EQ(got.value("**T_NO"), "T-5");
    EXPECT_EQ(got.value("**KOJI_CD"), "K-9");
    EXPECT_EQ(got.value("**TITLE10"), "支払条件");
    EXPECT_EQ(got.value("**KOMOKU10"), "月末締め");
    EXPECT_EQ(got.value("**TITLE1", "<none>"), "");
    EXPECT_TRUE(got.contains("**HATTYUSAKI"));
    EXPECT_FALSE(got.contains("**KOKYAKU"));
    EXPECT_FALSE(got.contains("**M_TITLE"));
    for (const tplvars::VarValue &v : vars) {
        if (v.var == u"**T_DATE") {
            EXPECT_EQ(v.as, tplvars::As::ValueUnlessNull);
            EXPECT_EQ(v.value.typeId(), QMetaType::QDateTime);
            EXPECT_EQ(v.value.toDateTime(), issued);
        }
        if (v.var == u"**KOKI_S") {
            EXPECT_EQ(v.as, tplvars::As::ValueUnlessNull);
            EXPECT_TRUE(v.value.isNull());
        }
    }

    const auto estimate = row(kCustomerFields + QStringList{"M_NO", "M_TITLE", "M_KOMOKU9", "M_KOMOKU10"},
                              {{"M_NO", "E-1"}, {"M_KOMOKU9", "九"}, {"M_KOMOKU10", "十"}});
    const QMap<QString, QString> est = texts(tplvars::DocumentHeader(*estimate, tplvars::Estimate, QString()));
    EXPECT_EQ(est.value("**KOMOKU9"), "九");
    EXPECT_FALSE(est.contains("**KOMOKU10"));  // the tenth item is not printed on an estimate
    EXPECT_EQ(est.value("**M_TITLE", "<none>"), "");
    EXPECT_TRUE(est.contains("**KOKYAKU"));
}

// Every field a profile names is a column of its document's table, so that
// a later writer that only calls the profile finds its values.
class TemplateVarsSchema : public DmFixture {};

TEST_F(TemplateVarsSchema, ProfilesNameColumnsOfTheirTables)
{
    connect();
    struct Case {
        const tplvars::DocumentProfile *profile;
        const char *table;
    };
    for (const Case &c : {Case{&tplvars::Estimate, "T_MITSUMORI"}, Case{&tplvars::Invoice, "T_SEIKYU"},
                          Case{&tplvars::Order, "T_TYUMON"}, Case{&tplvars::Budget, "T_MITSUMORI"}}) {
        SCOPED_TRACE(c.table);
        QStringList fields{c.profile->noField, c.profile->dateField, c.profile->bikouField};
        if (c.profile->titleField)
            fields << c.profile->titleField;
        if (c.profile->sakiField)
            fields << c.profile->sakiField;
        for (int n = 1; n <= c.profile->komokuCount; ++n)
            fields << QStringLiteral("%1%2_STR").arg(c.profile->komokuPrefix).arg(n)
                   << QStringLiteral("%1%2").arg(c.profile->komokuPrefix).arg(n);
        if (c.profile->period)
            fields << "KOKI_S"
                   << "KOKI_E";
        for (const QString &f : fields)
            EXPECT_EQ(scalar(dm.SQLC_DB, QStringLiteral("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE "
                                                        "RDB$RELATION_NAME = '%1' AND RDB$FIELD_NAME = '%2'")
                                             .arg(c.table, f)),
                      1)
                << f.toStdString();
    }
}

TEST(TemplateVars, WriteHonoursTheKindsAndSkipsMissingVariables)
{
    const tplvars::VarList vars{
        {"**A", QString(), tplvars::As::Text},
        {"**B", QVariant(), tplvars::As::Value},
        {"**C", QVariant(), tplvars::As::ValueUnlessNull},
        {"**D", 12.5, tplvars::As::ValueUnlessNull},
        {"**E", "absent", tplvars::As::Text},
        {"**F", 3.0, tplvars::As::Value},
    };
    RecordingSink sink;
    sink.vars = QSet<QString>{"**A", "**B", "**C", "**D", "**F"};
    sink.BeginPage("表紙", "1");
    tplvars::Write(sink, vars);

    ASSERT_EQ(sink.writes.size(), 4u);
    const QStringList order{"**A", "**B", "**D", "**F"};
    const QStringList ops{"str", "value", "value", "value"};
    for (int i = 0; i < 4; ++i) {
        const tplprint_test::Write &w = sink.writes[size_t(i)];
        EXPECT_EQ(w.var, order[i]);
        EXPECT_EQ(w.op, ops[i]);
        EXPECT_EQ(w.dCol, 0);
        EXPECT_EQ(w.dRow, 0);
    }
    EXPECT_EQ(sink.writes[0].value.toString(), "");
    EXPECT_TRUE(sink.writes[1].value.isNull());  // a null amount empties the cell
    EXPECT_EQ(sink.writes[2].value.toDouble(), 12.5);
}

TEST(TemplateVars, StampPlacementFromTheFormatAndThePicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString wide = dir.filePath("wide.png");  // 40 x 10 pixels
    const QString tall = dir.filePath("tall.png");  // 50 x 100 pixels
    const QString broken = dir.filePath("broken.png");
    ASSERT_TRUE(QImage(40, 10, QImage::Format_RGB32).save(wide));
    ASSERT_TRUE(QImage(50, 100, QImage::Format_RGB32).save(tall));
    {
        QFile f(broken);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }

    struct Case {
        const char *name;
        QString file;
        QVariantMap format;  // IMAGE1_XOFF, IMAGE1_YOFF, IMAGE1_WIDTH; absent: NULL
        std::optional<tplvars::Stamp> expected;
    };
    const std::vector<Case> cases{
        {"width 0 gives 20 mm",
         wide,
         {{"IMAGE1_XOFF", 3.5}, {"IMAGE1_YOFF", 2.25}, {"IMAGE1_WIDTH", 0.0}},
         tplvars::Stamp{wide, 3.5, 2.25, 20, 5}},
        {"empty width and offsets", tall, {}, tplvars::Stamp{tall, 0, 0, 20, 40}},
        {"width from the format", wide, {{"IMAGE1_WIDTH", 30.0}}, tplvars::Stamp{wide, 0, 0, 30, 7.5}},
        {"four decimals", wide, {{"IMAGE1_WIDTH", 12.00004}}, tplvars::Stamp{wide, 0, 0, 12, 3}},
        {"missing file", dir.filePath("none.png"), {}, std::nullopt},
        {"no file named", QString(), {}, std::nullopt},
        {"not a picture", broken, {}, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto format = std::make_unique<ds::ClientDataSet>();
        for (const char *f : {"IMAGE1_XOFF", "IMAGE1_YOFF", "IMAGE1_WIDTH"})
            format->AddDataField(f, ds::FieldType::Float);
        format->CreateDataSet();
        format->Append();
        for (auto it = c.format.begin(); it != c.format.end(); ++it)
            format->FieldByName(it.key()).SetValue(it.value());
        format->Post();

        const std::optional<tplvars::Stamp> got = tplvars::StampOf(c.file, *format);
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        RecordingSink sink;
        sink.BeginPage("表紙", "1");
        tplvars::WriteStamp(sink, c.file, *format);
        if (!got) {
            EXPECT_TRUE(sink.writes.empty());
            continue;
        }
        EXPECT_EQ(got->file, c.expected->file);
        EXPECT_DOUBLE_EQ(got->xMm, c.expected->xMm);
        EXPECT_DOUBLE_EQ(got->yMm, c.expected->yMm);
        EXPECT_DOUBLE_EQ(got->widthMm, c.expected->widthMm);
        EXPECT_DOUBLE_EQ(got->heightMm, c.expected->heightMm);
        ASSERT_EQ(sink.of("**IMAGE1", "image").size(), 1u);
        EXPECT_EQ(sink.of("**IMAGE1", "image")[0].value.toList(),
                  (QVariantList{c.file, got->xMm, got->yMm, got->widthMm, got->heightMm}));
    }
}

}  // namespace
