// A document made from another keeps the figures its source holds: an
// invoice read from an estimate, a copied invoice, a copied estimate and a
// combined invoice of one estimate, each opened, saved without "再集計",
// opened again and then changed in its header, compared with the source and
// with the arithmetic a user expects. The sources price with tax and carry a
// discount after tax, whose works total is the line sum plus the discount.
#include "editors/document/document_core.h"
#include "editors/document/seikyu_document.h"
#include "editors/document/seikyu_gokei.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "tests/data/dm_fixture.h"
#include "tests/support/qt_printers.h"

#include <functional>
#include <map>

namespace {

QString sid(int id) { return QStringLiteral("%1").arg(id, 10, 10, QLatin1Char('0')); }

struct Silent : doc::IPrompts {
    QStringList seen;
    doc::PromptReply Show(const doc::PromptRequest &r) override
    {
        seen << r.text;
        return doc::PromptReply::Yes;
    }
};

using Figures = std::map<QString, QString>;

// The header figures of the sources: one line of 11,000 (cost 8,000) and a
// subtotal under it, 10 % tax rounded half up, a discount after tax of
// −100, labour at 10 % of the works total.
const char *const kEstimateFigures[][2] = {
    {"M_SUM_UCHIWAKE", "11000"}, {"M_AF_NEBIKI", "-100"}, {"M_KOJI_KEI", "10900"}, {"M_ROUMUHI", "1090"},
    {"M_HIKAZEI", "0"},          {"M_KEI_KOMI", "10900"}, {"M_TAX", "991"},        {"M_KEI", "9909"},
    {"Y_SUM_UCHIWAKE", "8000"},  {"Y_KOJI_KEI", "8000"},  {"Y_ROUMUHI", "800"},    {"Y_HIKAZEI", "0"},
    {"Y_KEI_KOMI", "8000"},      {"Y_TAX", "727"},        {"Y_KEI", "7273"},
};
const char *const kInvoiceFigures[][2] = {
    {"S_SUM_UCHIWAKE", "11000"}, {"S_AF_NEBIKI", "-100"}, {"S_KOJI_KEI", "10900"}, {"S_ROUMUHI", "1090"},
    {"S_HIKAZEI", "0"},          {"S_KEI_KOMI", "10900"}, {"S_KEI_TAX", "991"},    {"S_TAX", "991"},
    {"S_KEI", "9909"},
};

class CopyFiguresTest : public ModulesFixture {
protected:
    void SetUp() override
    {
        ModulesFixture::SetUp();
        exec("DELETE FROM T_MITSUMORI");
        exec("DELETE FROM T_SEIKYU_SUB");
        exec("DELETE FROM T_SEIKYU");
        exec("UPDATE T_KAISYA SET TAX_RITSU = 10, TANKA_KUBUN = '税抜'");
        ASSERT_TRUE(lookup.Master_Open());
        MessageBox::setAnswerer([this](const MessageBox::Request &r) {
            boxes << r.text;
            return MessageBox::Result::Yes;
        });
        storedSources();
    }
    void TearDown() override
    {
        invoice.reset();
        estimate.reset();
        F_seikyu_sub = nullptr;
        F_mitsumori_sub = nullptr;
        ModulesFixture::TearDown();
    }
    void exec(const QString &sql) { dm.SQLC_DB.execute(sql); }
    void exec(const char *sql) { exec(QString::fromUtf8(sql)); }

    template <std::size_t N>
    static std::pair<QString, QString> columns(const char *const (&figures)[N][2])
    {
        QStringList names, values;
        for (const auto &f : figures) {
            names << QString::fromLatin1(f[0]);
            values << QString::fromLatin1(f[1]);
        }
        return {names.join(u','), values.join(u',')};
    }
    // Estimate sid(10) and invoice sid(20), both priced with tax.
    void storedSources()
    {
        const auto [mNames, mValues] = columns(kEstimateFigures);
        exec(QStringLiteral("INSERT INTO T_MITSUMORI (M_ID, M_NO, M_DATE, KOJI_NAME, CUST_NAME, TAX_RITSU, TAX_HASU, "
                            "KEI_HASU, TANKA_KUBUN, TAX_PRINT, ROUMUHI_HOU, ROUMUHI_RITSU, %1) VALUES ('%2', 'E-1', "
                            "TIMESTAMP '2024-04-01 00:00:00', '改修工事', '顧客', 10, '四捨五入', '切捨て', '税込', "
                            "'消費税出力', '労務費率', 10, %3)")
                 .arg(mNames, sid(10), mValues));
        exec(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, "
                            "CHILD_COUNT, KOMOKU_NAME, M_SU, M_TANKA, M_KEI, Y_SU, Y_TANKA, Y_KEI) VALUES "
                            "('%1', '%2', '%3', '0000000000', 0, 0, '内装', 1, 11000, 11000, 1, 8000, 8000)")
                 .arg(sid(101), sid(10), sid(1101)));
        exec(QStringLiteral("INSERT INTO T_MITSUMORI_SUB (M_SUB_ID, M_ID, M_LINK_ID, P_M_LINK_ID, NODE_LEVEL, "
                            "CHILD_COUNT, KOMOKU_NAME, KUBUN_FLG, M_SYOKEI, Y_SYOKEI) VALUES "
                            "('%1', '%2', '%3', '0000000000', 0, 0, '小計', '小計', 11000, 8000)")
                 .arg(sid(102), sid(10), sid(1102)));

        const auto [sNames, sValues] = columns(kInvoiceFigures);
        exec(QStringLiteral("INSERT INTO T_SEIKYU (S_ID, S_NO, S_DATE, KOJI_NAME, CUST_NAME, TAX_RITSU, TAX_HASU, "
                            "KEI_HASU, TANKA_KUBUN, TAX_PRINT, ROUMUHI_HOU, ROUMUHI_RITSU, %1) VALUES ('%2', 'S-1', "
                            "TIMESTAMP '2024-04-01 00:00:00', '改修工事', '顧客', 10, '四捨五入', '切捨て', '税込', "
                            "'消費税出力', '労務費率', 10, %3)")
                 .arg(sNames, sid(20), sValues));
        exec(QStringLiteral("INSERT INTO T_SEIKYU_SUB (S_SUB_ID, S_ID, S_LINK_ID, P_S_LINK_ID, NODE_LEVEL, "
                            "CHILD_COUNT, KOMOKU_NAME, S_SU, S_TANKA, S_KEI) VALUES "
                            "('%1', '%2', '%3', '0000000000', 0, 0, '内装', 1, 11000, 11000)")
                 .arg(sid(201), sid(20), sid(1201)));
    }

    // The new document's figures, read from the open header or from its row.
    static QString shown(ds::ClientDataSet &h, const QString &field)
    {
        return h.FieldByName(field).AsMoney().toShortString();
    }
    QString storedFigure(const char *table, const char *key, const QString &id, const QString &field)
    {
        fb::Statement s(dm.SQLC_DB, QStringLiteral("SELECT %1 FROM %2 WHERE %3 = :ID")
                                        .arg(field, QLatin1String(table), QLatin1String(key)));
        s.set(QStringLiteral("ID"), id);
        s.open();
        return s.fetch() ? Money::fromDouble(s.value(0).toDouble()).toShortString() : QStringLiteral("<none>");
    }

    // "FIELD=value" of every figure that differs from `expected`.
    static QStringList differences(const Figures &expected, const std::function<QString(const QString &)> &actual)
    {
        QStringList out;
        for (const auto &[field, value] : expected)
            if (const QString a = actual(field); a != value)
                out << QStringLiteral("%1=%2 (expected %3)").arg(field, a, value);
        return out;
    }

    TSeikyuDocument &openInvoice(const QString &id, const std::function<void(TSeikyuDocument &)> &mode = {})
    {
        estimate.reset();
        invoice.reset();
        F_seikyu_sub = nullptr;
        invoice = std::make_unique<TSeikyuDocument>(dm, lookup);
        invoice->SetPrompts(&prompts);
        invoice->OPEN_S_ID = id;
        invoice->IS_NEW = static_cast<bool>(mode);
        if (mode)
            mode(*invoice);
        EXPECT_TRUE(invoice->Open()) << invoice->ErrorText.toStdString();
        return *invoice;
    }
    TMitsumoriDocument &openEstimate(const QString &id, bool copy = false)
    {
        invoice.reset();
        estimate.reset();
        F_mitsumori_sub = nullptr;
        estimate = std::make_unique<TMitsumoriDocument>(dm, lookup);
        estimate->OPEN_M_ID = id;
        estimate->IS_NEW = copy;
        estimate->INS_COPY_MODE = copy;
        estimate->INS_COPY_M_ID = copy ? sid(10) : QString();
        EXPECT_TRUE(estimate->Open()) << estimate->ErrorText.toStdString();
        return *estimate;
    }

    // The profit fields of the open estimate's lines: "name RIEKI RIEKI_RITSU
    // SYOKEI_RIEKI SYOKEI_RIEKI_RITSU", rates to one decimal.
    QStringList lineProfits()
    {
        QStringList out;
        ds::ClientDataSet l;
        l.CloneCursor(*dm.CDS_MITSUMORI_SUB, true);
        auto m = [&l](const char *f) {
            const ds::Field &x = l.FieldByName(QString::fromLatin1(f));
            return x.IsNull() ? QStringLiteral("-") : QString::number(x.AsMoney().toDouble(), 'f', 1);
        };
        for (l.First(); !l.Eof(); l.Next())
            out << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(l.FieldByName(QStringLiteral("KOMOKU_NAME")).AsString(), m("RIEKI"), m("RIEKI_RITSU"),
                            m("SYOKEI_RIEKI"), m("SYOKEI_RIEKI_RITSU"));
        out.sort();
        return out;
    }

    Silent prompts;
    QStringList boxes;
    std::unique_ptr<TSeikyuDocument> invoice;
    std::unique_ptr<TMitsumoriDocument> estimate;
};

Figures figures(const char *const (*table)[2], std::size_t n)
{
    Figures f;
    for (std::size_t i = 0; i < n; ++i)
        f[QString::fromLatin1(table[i][0])] = QString::fromLatin1(table[i][1]);
    return f;
}
const Figures kEstimate = figures(kEstimateFigures, std::size(kEstimateFigures));
const Figures kInvoice = figures(kInvoiceFigures, std::size(kInvoiceFigures));

// The invoice a user expects from the estimate: its amounts under the
// invoice's names (the tax of the invoice's own work is the estimate's tax).
Figures invoiceFromEstimate()
{
    Figures f;
    for (const auto &[field, value] : kEstimate)
        if (field.startsWith(u"M_"))
            f[QStringLiteral("S_") + field.mid(2)] = value;
    f[QStringLiteral("S_KEI_TAX")] = f[QStringLiteral("S_TAX")];
    return f;
}

// Each way of making a document from another: the figures right after it
// opens, in its row once saved without "再集計", after opening it again,
// and that "再集計" then finds nothing to change.
TEST_F(CopyFiguresTest, EveryDocumentMadeFromAnotherKeepsTheSourcesFigures)
{
    enum class Kind { Invoice, Estimate };
    const struct {
        const char *name;
        Kind kind;
        Figures expected;
        std::function<QString()> make;  // opens the new document, returns its id
    } cases[] = {
        {"invoice from the estimate", Kind::Invoice, invoiceFromEstimate(),
         [this] {
             const QString id = dm.INSERT_T_SEIKYU();
             TSeikyuDocument &d = openInvoice(id, [](TSeikyuDocument &x) { x.INS_COPY_M_ID = sid(10); });
             EXPECT_TRUE(d.A_INS_MITSUMORI_READ());
             return id;
         }},
        {"copy of the invoice", Kind::Invoice, kInvoice,
         [this] {
             const QString id = dm.INSERT_T_SEIKYU();
             openInvoice(id, [](TSeikyuDocument &x) {
                 x.INS_COPY_MODE = true;
                 x.INS_COPY_S_ID = sid(20);
             });
             return id;
         }},
        {"copy of the estimate", Kind::Estimate, kEstimate,
         [this] {
             const QString id = dm.INSERT_T_MITSUMORI();
             openEstimate(id, true);
             return id;
         }},
    };
    const QStringList profits{QStringLiteral("内装 3000.0 27.3 - -"), QStringLiteral("小計 - - 3000.0 27.3")};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        prompts.seen.clear();
        const QString id = c.make();
        const bool inv = c.kind == Kind::Invoice;
        auto header = [&]() -> ds::ClientDataSet & { return inv ? *dm.CDS_SEIKYU : *dm.CDS_MITSUMORI; };
        EXPECT_EQ(differences(c.expected, [&](const QString &f) { return shown(header(), f); }), QStringList());
        if (!inv) {
            EXPECT_EQ(lineProfits(), profits);
            EXPECT_EQ(shown(header(), QStringLiteral("KOJI_KEI_RIEKI")), QStringLiteral("2900"));
        }
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
        EXPECT_TRUE(prompts.seen.isEmpty()) << prompts.seen.join(u'|').toStdString();

        // Saved as it opened.
        ASSERT_TRUE(inv ? invoice->A_SAVE() : estimate->A_SAVE())
            << (inv ? invoice->ErrorText : estimate->ErrorText).toStdString();
        const char *table = inv ? "T_SEIKYU" : "T_MITSUMORI";
        const char *key = inv ? "S_ID" : "M_ID";
        EXPECT_EQ(differences(c.expected, [&](const QString &f) { return storedFigure(table, key, id, f); }),
                  QStringList());

        // Opened again, and re-summed: still the source's figures.
        if (inv)
            openInvoice(id);
        else
            openEstimate(id);
        EXPECT_EQ(differences(c.expected, [&](const QString &f) { return shown(header(), f); }), QStringList());
        if (!inv) {
            EXPECT_EQ(lineProfits(), profits);
        }
        if (inv)
            invoice->A_ALL_RECALC();
        else
            estimate->A_ALL_RECALC();
        EXPECT_EQ(differences(c.expected, [&](const QString &f) { return shown(header(), f); }), QStringList());
    }
}

// An estimate stored without roundings shows the company's when opened
// (tax 切捨て: 990 in 10,900 where the stored half-up figure is 991). The
// invoice made from it takes the company's roundings and those figures, so
// that what it shows is what is saved and what opens again, with nothing
// left to save and nothing for "再集計" to change.
TEST_F(CopyFiguresTest, AnEstimateWithoutRoundingsGivesAnInvoiceSavedAsItOpensAgain)
{
    exec("UPDATE T_MITSUMORI SET TAX_HASU = NULL, KEI_HASU = NULL");
    openEstimate(sid(10));
    Figures expected;
    for (const auto &[field, value] : invoiceFromEstimate())
        expected[field] = shown(*dm.CDS_MITSUMORI, field == QLatin1String("S_KEI_TAX")
                                                       ? QStringLiteral("M_TAX")
                                                       : QStringLiteral("M_") + field.mid(2));
    ASSERT_EQ(expected[QStringLiteral("S_TAX")], QStringLiteral("990"));
    estimate.reset();
    F_mitsumori_sub = nullptr;
    boxes.clear();
    prompts.seen.clear();

    const QString id = dm.INSERT_T_SEIKYU();
    TSeikyuDocument &d = openInvoice(id, [](TSeikyuDocument &x) { x.INS_COPY_M_ID = sid(10); });
    ASSERT_TRUE(d.A_INS_MITSUMORI_READ());
    ds::ClientDataSet &h = *dm.CDS_SEIKYU;
    auto roundings = [](const std::function<QString(const char *)> &value) {
        return value("TAX_HASU") + u'/' + value("KEI_HASU");
    };
    const QString company = QStringLiteral("切捨て/四捨五入");
    EXPECT_EQ(roundings([&](const char *f) { return h.FieldByName(QString::fromLatin1(f)).AsString(); }), company);
    EXPECT_EQ(differences(expected, [&](const QString &f) { return shown(h, f); }), QStringList());

    ASSERT_TRUE(d.A_SAVE()) << d.ErrorText.toStdString();
    EXPECT_EQ(differences(expected, [&](const QString &f) { return storedFigure("T_SEIKYU", "S_ID", id, f); }),
              QStringList());
    EXPECT_EQ(roundings([&](const char *f) {
                  fb::Statement s(dm.SQLC_DB, QStringLiteral("SELECT %1 FROM T_SEIKYU WHERE S_ID = :ID")
                                                  .arg(QString::fromLatin1(f)));
                  s.set(QStringLiteral("ID"), id);
                  s.open();
                  return s.fetch() ? s.value(0).toString() : QStringLiteral("<none>");
              }),
              company);

    TSeikyuDocument &again = openInvoice(id);
    EXPECT_EQ(differences(expected, [&](const QString &f) { return shown(h, f); }), QStringList());
    EXPECT_FALSE(again.DATA_CHANGE_CHECK());
    again.A_ALL_RECALC();
    EXPECT_EQ(differences(expected, [&](const QString &f) { return shown(h, f); }), QStringList());
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
    EXPECT_TRUE(prompts.seen.isEmpty()) << prompts.seen.join(u'|').toStdString();
}

// A header change after the copy works on the source's works total: a
// previous billing and a new labour rate, typed into the copy as it opened
// and into the copy saved and opened again.
TEST_F(CopyFiguresTest, AHeaderChangeOnACopyWorksFromTheDiscountedTotal)
{
    const struct {
        const char *name;
        std::function<void()> make;
    } invoices[] = {
        {"invoice from the estimate",
         [this] {
             TSeikyuDocument &d = openInvoice(dm.INSERT_T_SEIKYU(), [](TSeikyuDocument &x) { x.INS_COPY_M_ID = sid(10); });
             EXPECT_TRUE(d.A_INS_MITSUMORI_READ());
         }},
        {"copy of the invoice",
         [this] {
             openInvoice(dm.INSERT_T_SEIKYU(), [](TSeikyuDocument &x) {
                 x.INS_COPY_MODE = true;
                 x.INS_COPY_S_ID = sid(20);
             });
         }},
    };
    for (const auto &c : invoices) {
        for (const bool reopened : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reopened ? ", saved and opened again" : ", as it opened"));
            c.make();
            if (reopened) {
                ASSERT_TRUE(invoice->A_SAVE()) << invoice->ErrorText.toStdString();
                const QString id = invoice->OPEN_S_ID;
                openInvoice(id);
            }
            ds::ClientDataSet &h = *dm.CDS_SEIKYU;
            h.Edit();
            h.FieldByName(QStringLiteral("S_KISEIKYU")).SetText(QStringLiteral("1000"));
            EXPECT_EQ(differences({{"S_KISEIKYU", "-1000"}, {"S_KEI_KOMI", "9900"}, {"S_KEI_TAX", "991"},
                                   {"S_TAX", "991"}, {"S_KEI", "8909"}},
                                  [&](const QString &f) { return shown(h, f); }),
                      QStringList());
            h.FieldByName(QStringLiteral("ROUMUHI_RITSU")).SetAsInteger(20);
            EXPECT_EQ(shown(h, QStringLiteral("S_ROUMUHI")), QStringLiteral("2180"));
        }
    }

    // The estimate's copy: the labour rate on both sides.
    for (const bool reopened : {false, true}) {
        SCOPED_TRACE(reopened ? "estimate copy, saved and opened again" : "estimate copy, as it opened");
        TMitsumoriDocument &d = openEstimate(dm.INSERT_T_MITSUMORI(), true);
        if (reopened) {
            ASSERT_TRUE(d.A_SAVE()) << d.ErrorText.toStdString();
            const QString id = d.OPEN_M_ID;
            openEstimate(id);
        }
        ds::ClientDataSet &h = *dm.CDS_MITSUMORI;
        h.Edit();
        h.FieldByName(QStringLiteral("ROUMUHI_RITSU")).SetAsInteger(20);
        EXPECT_EQ(differences({{"M_ROUMUHI", "2180"}, {"Y_ROUMUHI", "1600"}, {"M_KOJI_KEI", "10900"},
                               {"M_KEI_KOMI", "10900"}},
                              [&](const QString &f) { return shown(h, f); }),
                  QStringList());
    }
}

// A combined invoice of the one estimate bills what the estimate holds,
// with tax and without.
TEST_F(CopyFiguresTest, ACombinedInvoiceOfOneEstimateBillsItsTotals)
{
    for (const bool taxIncluded : {true, false}) {
        SCOPED_TRACE(taxIncluded ? "税込合計" : "税抜合計");
        gokei::OpenEstimates(*dm.CDS_MITSUMORI_GOKEI, dm.SQLC_DB, {sid(10)}, QStringLiteral("M_ID"), false);
        const std::vector<gokei::Estimate> rows = gokei::ReadEstimates(*dm.CDS_MITSUMORI_GOKEI);
        const QString id = dm.INSERT_T_SEIKYU();
        TSeikyuDocument &d = openInvoice(id, [](TSeikyuDocument &x) {
            x.GOKEI_SEIKYU_MODE = true;
            x.GOKEI_SEIKYU_ONLY_ONE_FLG = true;
        });
        gokei::Options o;
        o.taxIncluded = taxIncluded;
        ASSERT_TRUE(d.A_GOKEI_SEIKYU(o, rows));
        const Figures billed{{"S_KEI_KOMI", "10900"}, {"S_TAX", "991"}, {"S_KEI", "9909"}};
        EXPECT_EQ(differences(billed, [&](const QString &f) { return shown(*dm.CDS_SEIKYU, f); }), QStringList());
        ASSERT_TRUE(d.A_SAVE()) << d.ErrorText.toStdString();
        EXPECT_EQ(differences(billed, [&](const QString &f) { return storedFigure("T_SEIKYU", "S_ID", id, f); }),
                  QStringList());
    }
}

}  // namespace
