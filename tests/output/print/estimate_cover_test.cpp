// The estimate's cover page over an estimate opened in the document core:
// which groups of variables are written for which estimate and format, the
// composed texts, the typed date and amounts, the stamp image and a template
// that holds only some of the variables.
#include "output/print/estimate_print.h"
#include "output/print/template_document.h"

#include "tests/editors/document/open_document_fixture.h"
#include "tests/output/print/recording_sink.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

namespace {

using tplprint_test::RecordingSink;

// Variables of the amount group and of the tax group (a selection of each).
const QStringList kAmountVars{"**M_KOJI_KEI",   "**Y_KOJI_KEI",    "**KOJI_KEI_RIEKI", "**ROUMUHI_RITSU",
                              "**M_ROUMUHI",    "**KENPO_K_RITSU", "**ROSAI_RITSU",    "**M_H_FUKURIHI_KENPO",
                              "**M_H_FUKURIHI", "**Y_H_FUKURIHI",  "**M_KEI",          "**KEI_RIEKI_RITSU"};
// Each name without its two leading asterisks is also a header field name; the Full case relies on
// this when it compares the written values, so a variable named differently from its field cannot
// be added here.
const QStringList kTaxVars{"**M_TAX",      "**Y_TAX",          "**M_AF_NEBIKI",          "**M_KEI_KOMI",
                           "**Y_KEI_KOMI", "**KEI_KOMI_RIEKI", "**KEI_KOMI_RIEKI_RITSU", "**TAX_RITSU"};

// Seeds one estimate with its project, person and company, then lets a test alter header or format
// before cover() prints into the recording sink. The helpers are public because the case table's
// lambdas are not members and reach them through a reference.
class EstimateCoverTest : public OpenDocumentFixture {
protected:
    void SetUpLines() override
    {
        ASSERT_TRUE(dir.isValid());
        stamp = dir.filePath("stamp.png");
        // The ratio matters, not the size: a stamp 20 mm wide must come out 20 / (40 / 10) = 5 mm
        // high.
        ASSERT_TRUE(QImage(40, 10, QImage::Format_RGB32).save(stamp));  // 4 : 1
        exec("INSERT INTO T_KOJI (KOJI_ID, KOJI_CD, KOJI_NAME) VALUES ('0000000077', 'K-077', '青葉邸')");
        // IMAGE1 holds the path of the picture, not its data; the same path is expected back as
        // the first element of the image write.
        exec(QStringLiteral("INSERT INTO T_SYAIN (SYAIN_ID, SYAIN_CD, SYAIN_NAME, TEL, MAIL, IMAGE1) VALUES "
                            "('0000000055', 'S55', '佐藤一郎', '090-1111-2222', 'sato@example.jp', '%1')")
                 .arg(stamp));
        // Columns left out here stay NULL, and the Full case needs some of them so: M_AF_NEBIKI
        // for a null amount, the second item's title for an empty text. M_KOMOKU10_STR is filled
        // on purpose, to show that a tenth title is not written even when there is one.
        exec(QStringLiteral(
                 "INSERT INTO T_MITSUMORI (M_ID, M_NO, M_DATE, M_TITLE, JYOKYO_FLG, KOJI_ID, SYAIN_ID, CUST_NAME, "
                 "KEISYO, M_SAKI, YUBIN, ADDRESS1, ADDRESS2, TEL, KOJI_NAME, KOJI_BASYO, M_KOMOKU1_STR, M_KOMOKU1, "
                 "M_KOMOKU10_STR, M_BIKOU, M_KOJI_KEI, M_KEI, M_TAX, TAX_PRINT, TAX_HASU, KEI_HASU, TAX_RITSU, "
                 "TANKA_KUBUN) VALUES ('%1', "
                 "'E-7', '2024-05-01', '御見積書', '提出済', '0000000077', '0000000055', '山田工務店', '御中', "
                 "'山田花子', '150-0001', '東京都', '渋谷区神宮前1-1', '03-5555-6666', '青葉邸改修工事', "
                 "'渋谷区', '工期', '契約後30日', '第十項目', '備考です', 1000, 1000, 100, '消費税出力', '切捨て', "
                 "'四捨五入', 10, "
                 "'税抜')")
                 .arg(sid(1)));
        // A single top line of 1000, so the header's M_KOJI_KEI and M_KEI of 1000 agree with the
        // lines.
        line(2, 0, 0, "基礎工事", 1000);
        // The person was inserted by plain SQL, so the lookup data set has to be read again to
        // hold the new row.
        lookup.CDS_T_SYAIN->Refresh();
    }
    void SetUp() override
    {
        OpenDocumentFixture::SetUp();
        // The print gets the data set itself, not a row, so the cursor must stand on the wanted
        // format. setFormat() edits that same current row.
        ASSERT_TRUE(lookup.CDS_T_FORMAT->Locate("FORMAT_ID", "0000000001"));
        ds::ClientDataSet &k = *lookup.CDS_T_KAISYA;
        k.Edit();
        k.FieldByName("KAISYA_NAME").SetValue("株式会社青葉建設");
        k.FieldByName("YUBIN").SetValue("100-0001");
        k.FieldByName("ADDRESS").SetValue("東京都千代田区1-1");
        k.FieldByName("TEL").SetValue("03-1111-2222");
        // A null fax number, to show that the composed TELFAX text keeps its label.
        k.FieldByName("FAX").SetValue(QVariant());
        k.Post();
    }

public:
    ds::ClientDataSet &header() const { return d->Header(); }
    // The fields' change handlers stay attached here, so an edit may alter other header figures
    // too. The cases that use this check which variables are written and the texts, not the
    // amounts.
    void setHeader(const char *field, const QVariant &value)
    {
        ds::ClientDataSet &h = d->Header();
        h.Edit();
        h.FieldByName(field).SetValue(value);
        h.Post();
    }
    void setFormat(const char *field, const QVariant &value)
    {
        ds::ClientDataSet &f = *lookup.CDS_T_FORMAT;
        f.Edit();
        f.FieldByName(field).SetValue(value);
        f.Post();
    }
    void cover()
    {
        // Stays an empty function when projectCodes is off, which is how the print is told that
        // there is no lookup.
        std::function<QString(const QString &)> kojiCd;
        if (projectCodes)
            kojiCd = [this](const QString &id) { return dm.GET_KOJI_CD(id); };
        tplprint::EstimatePrint print(sink, *d, *lookup.CDS_T_FORMAT, *lookup.CDS_T_KAISYA, kojiCd, Y, sheet, 2);
        print.Cover();
    }
    // Any write of any kind to the variable.
    bool written(const QString &var) const
    {
        return std::any_of(sink.writes.begin(), sink.writes.end(), [&](const auto &w) { return w.var == var; });
    }
    // Position of the first write to the variable, or -1 without one. In the order check of the
    // Full case a -1 fails for every name after the first, as it cannot be greater than its
    // predecessor's index.
    int indexOf(const QString &var) const
    {
        for (size_t i = 0; i < sink.writes.size(); ++i)
            if (sink.writes[i].var == var)
                return int(i);
        return -1;
    }
    // Demands exactly one text write. None gives "<0 writes>" and two give "<2 writes>", so a
    // comparison with "" passes only if an empty text was really written, not if the variable was
    // skipped.
    QString text(const QString &var) const
    {
        const QStringList t = sink.texts(var);
        return t.size() == 1 ? t.front() : QStringLiteral("<%1 writes>").arg(t.size());
    }

    QTemporaryDir dir;
    QString stamp;
    bool projectCodes = true;  // off: the print is given no project-code lookup
    RecordingSink sink;
    int Y = 0;
    QString sheet = QStringLiteral("内訳");
};

struct CoverCase {
    const char *name;
    std::function<void(EstimateCoverTest &)> arrange;
    std::function<void(EstimateCoverTest &)> check;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// CoverCase; without it a failing case would be shown as raw bytes.
void PrintTo(const CoverCase &c, std::ostream *os)
{
    *os << c.name;
}

// Kept apart from the plain fixture so that TEST_F can still use that one without a parameter.
class EstimateCoverCases : public EstimateCoverTest, public ::testing::WithParamInterface<CoverCase> {};

TEST_P(EstimateCoverCases, Cover)
{
    // A failed ASSERT inside a case's lambda leaves only the lambda: the cover is still printed
    // and the check still runs.
    GetParam().arrange(*this);
    cover();
    GetParam().check(*this);
    EXPECT_EQ(Y, 0);
    for (const auto &w : sink.writes) {
        EXPECT_EQ(w.dCol, 0) << w.var.toStdString();
        EXPECT_EQ(w.dRow, 0) << w.var.toStdString();
    }
}

// Goes by written(), so even a stray format or font write to one of the variables fails.
void expectNone(const EstimateCoverTest &t, const QStringList &vars)
{
    for (const QString &v : vars)
        EXPECT_FALSE(t.written(v)) << v.toStdString();
}

const CoverCase kCases[] = {
    {"Full", [](EstimateCoverTest &) {},
     [](EstimateCoverTest &t) {
         EXPECT_EQ(t.sink.pages, QStringList{"表紙"});
         EXPECT_TRUE(t.sink.open);  // left open for the breakdown
         EXPECT_EQ(t.sink.ended, 0);
         EXPECT_EQ(t.text("**M_NO"), "E-7");
         EXPECT_EQ(t.text("**M_TITLE"), "御見積書");
         EXPECT_EQ(t.text("**JYOKYO"), "提出済");
         EXPECT_EQ(t.text("**KOJI_CD"), "K-077");
         EXPECT_EQ(t.text("**K_YUBIN"), "〒150-0001");
         EXPECT_EQ(t.text("**K_ADDRESS1234"), "東京都渋谷区神宮前1-1");
         EXPECT_EQ(t.text("**K_TEL"), "03-5555-6666");
         // Name and honorific are joined by a full-width space, which stays when the honorific is
         // empty, as EmptyCustomerFields shows.
         EXPECT_EQ(t.text("**KOKYAKU"), "山田工務店　御中");
         EXPECT_EQ(t.text("**TANTOSYA"), "山田花子");
         EXPECT_EQ(t.text("**KOJI"), "青葉邸改修工事");
         EXPECT_EQ(t.text("**TITLE1"), "工期");
         EXPECT_EQ(t.text("**KOMOKU1"), "契約後30日");
         EXPECT_EQ(t.text("**TITLE2"), "");
         EXPECT_FALSE(t.written("**TITLE10"));
         EXPECT_EQ(t.text("**KAISYA"), "株式会社青葉建設");
         EXPECT_EQ(t.text("**ADDRESS"), "〒100-0001 東京都千代田区1-1");
         EXPECT_EQ(t.text("**TELFAX"), "TEL 03-1111-2222 FAX ");
         EXPECT_EQ(t.text("**SYAIN"), "佐藤一郎");
         EXPECT_EQ(t.text("**SYAIN_TEL"), "090-1111-2222");
         EXPECT_EQ(t.text("**SYAIN_MAIL"), "sato@example.jp");
         EXPECT_EQ(t.text("**MEMO"), "備考です");

         // The date as a date value.
         const auto date = t.sink.of("**M_DATE", "value");
         ASSERT_EQ(date.size(), 1u);
         // The type is checked on its own because a QVariant holding the text "2024-05-01" would
         // also convert to the right date and time below.
         EXPECT_EQ(date[0].value.typeId(), QMetaType::QDateTime);
         EXPECT_EQ(date[0].value.toDateTime(), QDateTime(QDate(2024, 5, 1), QTime(0, 0)));

         // The amounts as values, as the header holds them (nulls included).
         const ds::ClientDataSet &h = t.header();
         for (const QString &var : kAmountVars + kTaxVars) {
             const auto w = t.sink.of(var, "value");
             ASSERT_EQ(w.size(), 1u) << var.toStdString();
             // Cuts the asterisks off to get the field, "**M_TAX" to "M_TAX", and compares with
             // what the header holds now.
             EXPECT_EQ(w[0].value, tplprint::FieldValue(h, var.mid(2).toLatin1().constData())) << var.toStdString();
         }
         // Fixed figures besides the comparison above, which alone would also pass if the header
         // itself held wrong values.
         EXPECT_EQ(t.sink.of("**M_KOJI_KEI", "value")[0].value.toDouble(), 1000.0);
         EXPECT_EQ(t.sink.of("**TAX_RITSU", "value")[0].value.toDouble(), 10.0);
         // A null amount is still written, as a null value, whereas a null date is not written at
         // all.
         EXPECT_TRUE(t.sink.of("**M_AF_NEBIKI", "value")[0].value.isNull());

         // The tables' order: header, company, amounts, tax, person, image.
         const QStringList order{"**M_NO",  "**KOMOKU9", "**KAISYA", "**URL",  "**M_KOJI_KEI",
                                 "**M_KEI", "**M_TAX",   "**SYAIN",  "**MEMO", "**IMAGE1"};
         for (int i = 1; i < order.size(); ++i)
             EXPECT_LT(t.indexOf(order[i - 1]), t.indexOf(order[i])) << order[i].toStdString();

         // The stamp: no width in the format gives 20 mm, the height by the
         // picture's 4 : 1.
         const auto image = t.sink.of("**IMAGE1", "image");
         ASSERT_EQ(image.size(), 1u);
         // Path, horizontal and vertical offset, width, height; the offsets are 0 as the format
         // sets none.
         EXPECT_EQ(image[0].value.toList(), (QVariantList{t.stamp, 0.0, 0.0, 20.0, 5.0}));
     }},
    {"OnlyHiddenLevelsPrintsNoCover", [](EstimateCoverTest &t) { t.setFormat("HIDE_CHILD_PRINT_FLG", "●"); },
     [](EstimateCoverTest &t) {
         // Not even a page is begun, so in this mode the breakdown cannot count on an open one.
         EXPECT_TRUE(t.sink.pages.isEmpty());
         EXPECT_TRUE(t.sink.writes.empty());
     }},
    {"AllLevelsPrintsTheCover", [](EstimateCoverTest &t) { t.setFormat("HIDE_CHILD_PRINT_FLG", "○"); },
     [](EstimateCoverTest &t) {
         EXPECT_EQ(t.sink.pages, QStringList{"表紙"});
         EXPECT_EQ(t.text("**M_NO"), "E-7");
     }},
    {"UnitPriceEstimateShowsNoAmounts", [](EstimateCoverTest &t) { t.setHeader("TANKA_M_FLG", "単価見積"); },
     [](EstimateCoverTest &t) {
         expectNone(t, kAmountVars + kTaxVars);
         EXPECT_EQ(t.text("**M_NO"), "E-7");
         EXPECT_EQ(t.text("**KOKYAKU"), "山田工務店　御中");
         EXPECT_EQ(t.text("**KAISYA"), "株式会社青葉建設");
         EXPECT_EQ(t.text("**SYAIN"), "佐藤一郎");
         EXPECT_EQ(t.text("**MEMO"), "備考です");
         EXPECT_EQ(t.sink.of("**IMAGE1", "image").size(), 1u);
     }},
    {"TaxSeparateLeavesTheTaxGroupOut", [](EstimateCoverTest &t) { t.setHeader("TAX_PRINT", "消費税別途"); },
     [](EstimateCoverTest &t) {
         // Only the tax group goes; the amount group must still be written once each.
         expectNone(t, kTaxVars);
         for (const QString &var : kAmountVars)
             EXPECT_EQ(t.sink.of(var, "value").size(), 1u) << var.toStdString();
         EXPECT_EQ(t.text("**SYAIN"), "佐藤一郎");
     }},
    {"EmptyCustomerFields",
     [](EstimateCoverTest &t) {
         for (const char *f : {"YUBIN", "KEISYO", "M_DATE", "KOJI_ID", "M_TITLE", "ADDRESS2"})
             t.setHeader(f, QVariant());
     },
     [](EstimateCoverTest &t) {
         EXPECT_EQ(t.text("**K_YUBIN"), "〒");
         EXPECT_EQ(t.text("**KOKYAKU"), "山田工務店　");
         EXPECT_FALSE(t.written("**M_DATE"));
         EXPECT_EQ(t.text("**KOJI_CD"), "");
         EXPECT_EQ(t.text("**M_TITLE"), "");
         EXPECT_EQ(t.text("**K_ADDRESS12345"), "東京都");
     }},
    // as the invoice's print: no project code without a lookup
    {"WithoutAProjectCodeLookup", [](EstimateCoverTest &t) { t.projectCodes = false; },
     [](EstimateCoverTest &t) {
         // The variable is still written, once and with an empty text.
         EXPECT_EQ(t.text("**KOJI_CD"), "");
         EXPECT_EQ(t.text("**M_NO"), "E-7");
     }},
    {"StampWidthZeroIsTwentyMillimetres",
     [](EstimateCoverTest &t) {
         // A stored zero must act like the missing width of the Full case, while the offsets pass
         // through unchanged.
         t.setFormat("IMAGE1_WIDTH", 0.0);
         t.setFormat("IMAGE1_XOFF", 5.0);
         t.setFormat("IMAGE1_YOFF", 1.5);
     },
     [](EstimateCoverTest &t) {
         const auto image = t.sink.of("**IMAGE1", "image");
         ASSERT_EQ(image.size(), 1u);
         EXPECT_EQ(image[0].value.toList(), (QVariantList{t.stamp, 5.0, 1.5, 20.0, 5.0}));
     }},
    {"MissingStampPlacesNothing", [](EstimateCoverTest &t) { ASSERT_TRUE(QFile::remove(t.stamp)); },
     [](EstimateCoverTest &t) {
         // The person's record still names the file, but without the file there is no image write.
         EXPECT_FALSE(t.written("**IMAGE1"));
         EXPECT_EQ(t.text("**MEMO"), "備考です");
     }},
};

// The case names become test names, so they must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, EstimateCoverCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CoverCase> &i) { return std::string(i.param.name); });

TEST_F(EstimateCoverTest, TemplateWithSomeVariablesGetsExactlyThose)
{
    // Takes in a plain text, the date, a composed text, an amount, a person's field and the image,
    // so each kind of write meets a template that lacks its neighbours.
    const QSet<QString> held{"**M_NO", "**M_DATE", "**KOKYAKU", "**M_KEI", "**SYAIN", "**IMAGE1"};
    sink.vars = held;
    ASSERT_NO_THROW(cover());
    QSet<QString> got;
    for (const auto &w : sink.writes)
        got.insert(w.var);
    EXPECT_EQ(got, held);
    // The sets being equal does not rule out a repeated write; six writes for six names does.
    EXPECT_EQ(sink.writes.size(), size_t(held.size()));
    EXPECT_TRUE(sink.open);
}

}  // namespace
