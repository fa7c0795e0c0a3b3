#include "output/print/template_vars.h"

#include "output/print/template_document.h"
#include "output/print/template_sink.h"
#include "platform/dataset/dataset.h"
#include "platform/xlsx/xlsx.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>

#include <iterator>

namespace tplvars {

using tplprint::FieldMoney;
using tplprint::FieldText;
using tplprint::FieldValue;

const DocumentProfile Estimate{.noVar = "**M_NO",
                               .noField = "M_NO",
                               .dateVar = "**M_DATE",
                               .dateField = "M_DATE",
                               .titleVar = "**M_TITLE",
                               .titleField = "M_TITLE",
                               .sakiField = "M_SAKI",
                               .komokuPrefix = "M_KOMOKU",
                               .komokuCount = 9,
                               .bikouField = "M_BIKOU",
                               .party = Party::Customer,
                               .period = false};
const DocumentProfile Invoice{.noVar = "**S_NO",
                              .noField = "S_NO",
                              .dateVar = "**S_DATE",
                              .dateField = "S_DATE",
                              .titleVar = "**S_TITLE",
                              .titleField = "S_TITLE",
                              .sakiField = "S_SAKI",
                              .komokuPrefix = "S_KOMOKU",
                              .komokuCount = 9,
                              .bikouField = "S_BIKOU",
                              .party = Party::Customer,
                              .period = false};
const DocumentProfile Order{.noVar = "**T_NO",
                            .noField = "T_NO",
                            .dateVar = "**T_DATE",
                            .dateField = "HAKKO_DATE",
                            .titleVar = nullptr,
                            .titleField = nullptr,
                            .sakiField = nullptr,
                            .komokuPrefix = "T_KOMOKU",
                            .komokuCount = 10,
                            .bikouField = "T_BIKOU",
                            .party = Party::Supplier,
                            .period = true};
// The budget is the estimate's header row: the same fields.
const DocumentProfile Budget = Estimate;

namespace {

// A variable and the field that feeds it.
struct Binding {
    const char *var;
    const char *field;
};

const QString kFullWidthSpace = QStringLiteral("\u3000");
const QString kPostMark = QStringLiteral("〒");

QString var(const char *name)
{
    return QString::fromLatin1(name);
}

void text(VarList &out, const QString &v, const QString &value)
{
    out.push_back({v, value, As::Text});
}
void text(VarList &out, const char *v, const ds::ClientDataSet &set, const char *field)
{
    text(out, var(v), FieldText(set, field));
}

template <std::size_t N> void values(VarList &out, const ds::ClientDataSet &set, const Binding (&table)[N])
{
    for (const Binding &b : table)
        out.push_back({var(b.var), FieldValue(set, b.field), As::Value});
}

// A date field as a date-time value that the cell takes as a date; null
// when empty.
void date(VarList &out, const char *v, const ds::ClientDataSet &set, const char *field)
{
    const ds::Field *f = set.FindField(var(field));
    QVariant value;
    if (f && !f->IsNull())
        value = f->DataType() == ds::FieldType::Timestamp ? QVariant(f->AsTimestamp().toDateTime()) : f->Value();
    out.push_back({var(v), value, As::ValueUnlessNull});
}

// The address lines of a customer or supplier with their joins: prefix "K_"
// gives "**K_ADDRESS1" .. "**K_ADDRESS5", "**K_ADDRESS12" (lines 1 and 2
// joined without separator) and the other runs of consecutive lines.
void addressLines(VarList &out, const ds::ClientDataSet &set, const QString &prefix)
{
    static const char *const kRuns[] = {"1", "2", "3", "4", "5", "12", "123", "1234", "12345", "2345", "345", "45"};
    for (const char *run : kRuns) {
        QString joined;
        for (const char *d = run; *d; ++d)
            joined += FieldText(set, ("ADDRESS" + QByteArray(1, *d)).constData());
        text(out, QStringLiteral("**%1ADDRESS%2").arg(prefix, var(run)), joined);
    }
}

// "**K_YUBIN" .. "**K_FAX" or "**H_YUBIN" .. "**H_FAX".
void partyAddress(VarList &out, const ds::ClientDataSet &set, const QString &prefix)
{
    text(out, QStringLiteral("**%1YUBIN").arg(prefix), kPostMark + FieldText(set, "YUBIN"));
    addressLines(out, set, prefix);
    text(out, QStringLiteral("**%1TEL").arg(prefix), FieldText(set, "TEL"));
    text(out, QStringLiteral("**%1FAX").arg(prefix), FieldText(set, "FAX"));
}

QByteArray numbered(const char *prefix, int n, const char *suffix = "")
{
    return QByteArray(prefix) + QByteArray::number(n) + suffix;
}

void append(VarList &out, VarList more)
{
    out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
}

const Binding kWelfareRates[] = {
    {"**KENPO_K_RITSU", "KENPO_K_RITSU"}, {"**KAIGO_K_RITSU", "KAIGO_K_RITSU"}, {"**KOSEI_K_RITSU", "KOSEI_K_RITSU"},
    {"**JIDO_K_RITSU", "JIDO_K_RITSU"},   {"**KOYO_K_RITSU", "KOYO_K_RITSU"},   {"**ROSAI_K_RITSU", "ROSAI_K_RITSU"},
    {"**KENPO_RITSU", "KENPO_RITSU"},     {"**KAIGO_RITSU", "KAIGO_RITSU"},     {"**KOSEI_RITSU", "KOSEI_RITSU"},
    {"**JIDO_RITSU", "JIDO_RITSU"},       {"**KOYO_RITSU", "KOYO_RITSU"},       {"**ROSAI_RITSU", "ROSAI_RITSU"},
};

const Binding kEstimateTotals[] = {
    {"**M_KOJI_KEI", "M_KOJI_KEI"},         {"**Y_KOJI_KEI", "Y_KOJI_KEI"},
    {"**KOJI_KEI_RIEKI", "KOJI_KEI_RIEKI"}, {"**KOJI_KEI_RIEKI_RITSU", "KOJI_KEI_RIEKI_RITSU"},
    {"**ROUMUHI_RITSU", "ROUMUHI_RITSU"},   {"**M_ROUMUHI", "M_ROUMUHI"},
    {"**Y_ROUMUHI", "Y_ROUMUHI"},
};

const Binding kEstimateWelfareCosts[] = {
    {"**M_H_FUKURIHI_KENPO", "M_H_FUKURIHI_KENPO"},
    {"**M_H_FUKURIHI_KAIGO", "M_H_FUKURIHI_KAIGO"},
    {"**M_H_FUKURIHI_KOSEI", "M_H_FUKURIHI_KOSEI"},
    {"**M_H_FUKURIHI_JIDO", "M_H_FUKURIHI_JIDO"},
    {"**M_H_FUKURIHI_KOYO", "M_H_FUKURIHI_KOYO"},
    {"**M_H_FUKURIHI_ROSAI", "M_H_FUKURIHI_ROSAI"},
    {"**M_H_FUKURIHI", "M_H_FUKURIHI"},
    {"**Y_H_FUKURIHI_KENPO", "Y_H_FUKURIHI_KENPO"},
    {"**Y_H_FUKURIHI_KAIGO", "Y_H_FUKURIHI_KAIGO"},
    {"**Y_H_FUKURIHI_KOSEI", "Y_H_FUKURIHI_KOSEI"},
    {"**Y_H_FUKURIHI_JIDO", "Y_H_FUKURIHI_JIDO"},
    {"**Y_H_FUKURIHI_KOYO", "Y_H_FUKURIHI_KOYO"},
    {"**Y_H_FUKURIHI_ROSAI", "Y_H_FUKURIHI_ROSAI"},
    {"**Y_H_FUKURIHI", "Y_H_FUKURIHI"},
    {"**M_KEI", "M_KEI"},
    {"**Y_KEI", "Y_KEI"},
    {"**KEI_RIEKI", "KEI_RIEKI"},
    {"**KEI_RIEKI_RITSU", "KEI_RIEKI_RITSU"},
};

const Binding kEstimateTax[] = {
    {"**M_TAX", "M_TAX"},
    {"**Y_TAX", "Y_TAX"},
    {"**M_AF_NEBIKI", "M_AF_NEBIKI"},
    {"**M_KEI_KOMI", "M_KEI_KOMI"},
    {"**Y_KEI_KOMI", "Y_KEI_KOMI"},
    {"**KEI_KOMI_RIEKI", "KEI_KOMI_RIEKI"},
    {"**KEI_KOMI_RIEKI_RITSU", "KEI_KOMI_RIEKI_RITSU"},
    {"**TAX_RITSU", "TAX_RITSU"},
};

const Binding kInvoiceTotals[] = {
    {"**S_KOJI_KEI", "S_KOJI_KEI"},
    {"**ROUMUHI_RITSU", "ROUMUHI_RITSU"},
    {"**S_ROUMUHI", "S_ROUMUHI"},
};

const Binding kInvoiceWelfareCosts[] = {
    {"**S_H_FUKURIHI_KENPO", "S_H_FUKURIHI_KENPO"}, {"**S_H_FUKURIHI_KAIGO", "S_H_FUKURIHI_KAIGO"},
    {"**S_H_FUKURIHI_KOSEI", "S_H_FUKURIHI_KOSEI"}, {"**S_H_FUKURIHI_JIDO", "S_H_FUKURIHI_JIDO"},
    {"**S_H_FUKURIHI_KOYO", "S_H_FUKURIHI_KOYO"},   {"**S_H_FUKURIHI_ROSAI", "S_H_FUKURIHI_ROSAI"},
    {"**S_H_FUKURIHI", "S_H_FUKURIHI"},
};

// An amount: NULL reads as 0.
void amount(VarList &out, const char *v, const ds::ClientDataSet &set, const char *field)
{
    out.push_back({var(v), FieldMoney(set, field).toDouble(), As::Value});
}

const Binding kBudgetTotals[] = {
    {"**M_AF_NEBIKI", "M_AF_NEBIKI"},
    {"**M_KOJI_KEI", "M_KOJI_KEI"},
    {"**Y_KOJI_KEI", "Y_KOJI_KEI"},
    {"**T_KOJI_KEI", "T_KOJI_KEI_KIKAN"},
    {"**Z_KOJI_KEI", "KOJI_KEI_ZAN"},
    {"**KOJI_KEI_RIEKI", "KOJI_KEI_RIEKI"},
    {"**KOJI_KEI_RIEKI_RITSU", "KOJI_KEI_RIEKI_RITSU"},
    {"**T_KOJI_KEI_RIEKI", "T_KOJI_KEI_RIEKI"},
    {"**T_KOJI_KEI_RIEKI_RITSU", "T_KOJI_KEI_RIEKI_RITSU"},
    {"**M_H_FUKURIHI", "M_H_FUKURIHI"},
    {"**Y_H_FUKURIHI", "Y_H_FUKURIHI"},
    {"**M_KEI", "M_KEI"},
    {"**Y_KEI", "Y_KEI"},
    {"**T_KEI", "T_KEI_KIKAN"},
    {"**Z_KEI", "ZAN"},
    {"**KEI_RIEKI", "KEI_RIEKI"},
    {"**KEI_RIEKI_RITSU", "KEI_RIEKI_RITSU"},
    {"**T_KEI_RIEKI", "T_KEI_RIEKI"},
    {"**T_KEI_RIEKI_RITSU", "T_KEI_RIEKI_RITSU"},
    {"**M_TAX", "M_TAX"},
    {"**Y_TAX", "Y_TAX"},
    {"**T_TAX", "T_TAX_KIKAN"},
    {"**TAX_RITSU", "TAX_RITSU"},
    {"**M_KEI_KOMI", "M_KEI_KOMI"},
    {"**Y_KEI_KOMI", "Y_KEI_KOMI"},
    {"**T_KEI_KOMI", "T_KEI_KOMI_KIKAN"},
    {"**Z_KEI_KOMI", "ZAN_KOMI"},
    {"**KEI_KOMI_RIEKI", "KEI_KOMI_RIEKI"},
    {"**KEI_KOMI_RIEKI_RITSU", "KEI_KOMI_RIEKI_RITSU"},
    {"**T_KEI_KOMI_RIEKI", "T_KEI_KOMI_RIEKI"},
    {"**T_KEI_KOMI_RIEKI_RITSU", "T_KEI_KOMI_RIEKI_RITSU"},
};

}  // namespace

QString BudgetRateFormat(const QString &riekiRitsuFormat)
{
    QString f = riekiRitsuFormat;
    f.replace(QStringLiteral(","), QStringLiteral("###,##"));
    return f + QStringLiteral("\" \"");
}

VarList BudgetCover(const ds::ClientDataSet &header, const ds::ClientDataSet &kaisya, const QString &summaryDate,
                    const QString &kojiCd, const QString &rateFormat)
{
    VarList out;
    out.push_back({var("**SYUKEI_DATE"), QStringLiteral("集計日：") + summaryDate, As::Value});
    text(out, "**M_NO", header, "M_NO");
    date(out, "**M_DATE", header, "M_DATE");
    text(out, "**M_TITLE", header, "M_TITLE");
    text(out, var("**KOJI_CD"), kojiCd);
    append(out, Customer(header, Budget));
    text(out, "**KOJI", header, "KOJI_NAME");
    text(out, "**KOJI_BASYO", header, "KOJI_BASYO");
    for (int n = 1; n <= 9; ++n)
        text(out, numbered("**TITLE", n).constData(), header, numbered("M_KOMOKU", n, "_STR").constData());
    for (int n = 1; n <= 9; ++n)
        text(out, numbered("**KOMOKU", n).constData(), header, numbered("M_KOMOKU", n).constData());
    const QString yubin = FieldText(kaisya, "YUBIN");
    text(out, "**KAISYA", kaisya, "KAISYA_NAME");
    text(out, "**DAIHYOSYA", kaisya, "DAIHYOSYA");
    text(out, var("**ADDRESS"), kPostMark + yubin + QStringLiteral(" ") + FieldText(kaisya, "ADDRESS"));
    text(out, var("**TELFAX"),
         QStringLiteral("TEL ") + FieldText(kaisya, "TEL") + QStringLiteral(" FAX ") + FieldText(kaisya, "FAX"));
    text(out, var("**MAIL"), QStringLiteral("E-mail ") + FieldText(kaisya, "MAIL"));
    text(out, "**URL", kaisya, "URL");
    for (const Binding &b : kBudgetTotals) {
        amount(out, b.var, header, b.field);
        if (QByteArray(b.var).endsWith("_RITSU") && qstrcmp(b.var, "**TAX_RITSU") != 0)
            out.back().format = rateFormat;
    }
    text(out, "**SYAIN", header, "SYAIN_NAME");
    text(out, "**MEMO", header, "M_BIKOU");
    return out;
}

VarList BudgetCoverTexts(const ds::ClientDataSet &budgetTexts, const ds::ClientDataSet &header)
{
    VarList out;
    for (int n = 1; n <= 9; ++n)
        text(out, numbered("**Y_TITLE", n).constData(), budgetTexts, numbered("Y_KOMOKU", n, "_STR").constData());
    for (int n = 1; n <= 9; ++n)
        text(out, numbered("**Y_KOMOKU", n).constData(), budgetTexts, numbered("Y_KOMOKU", n).constData());
    text(out, "**Y_BIKOU", budgetTexts, "Y_BIKOU");
    text(out, "**JYOKYO", header, "JYOKYO_FLG");
    return out;
}

VarList Company(const ds::ClientDataSet &kaisya)
{
    const QString yubin = FieldText(kaisya, "YUBIN");
    const QString address = FieldText(kaisya, "ADDRESS");
    const QString tel = FieldText(kaisya, "TEL");
    const QString fax = FieldText(kaisya, "FAX");
    const QString mail = FieldText(kaisya, "MAIL");
    VarList out;
    text(out, "**KAISYA", kaisya, "KAISYA_NAME");
    text(out, "**DAIHYOSYA", kaisya, "DAIHYOSYA");
    text(out, var("**ADDRESS"), kPostMark + yubin + QStringLiteral(" ") + address);
    text(out, var("**YUBIN"), kPostMark + yubin);
    text(out, var("**YUBIN1"), yubin);
    text(out, var("**ADDRESS1"), address);
    text(out, var("**TELFAX"), QStringLiteral("TEL ") + tel + QStringLiteral(" FAX ") + fax);
    text(out, var("**TEL"), QStringLiteral("TEL ") + tel);
    text(out, var("**TEL1"), tel);
    text(out, var("**FAX"), QStringLiteral("FAX ") + fax);
    text(out, var("**FAX1"), fax);
    text(out, var("**MAIL"), QStringLiteral("E-mail ") + mail);
    text(out, var("**MAIL1"), mail);
    text(out, "**URL", kaisya, "URL");
    return out;
}

QString Kokyaku(const ds::ClientDataSet &header)
{
    return FieldText(header, "CUST_NAME") + kFullWidthSpace + FieldText(header, "KEISYO");
}

VarList Customer(const ds::ClientDataSet &header, const DocumentProfile &profile)
{
    VarList out;
    partyAddress(out, header, QStringLiteral("K_"));
    text(out, var("**KOKYAKU"), Kokyaku(header));
    if (profile.sakiField)
        text(out, "**TANTOSYA", header, profile.sakiField);
    return out;
}

VarList Supplier(const ds::ClientDataSet &supplier)
{
    VarList out;
    partyAddress(out, supplier, QStringLiteral("H_"));
    text(out, var("**HATTYUSAKI"),
         FieldText(supplier, "HATTYUSAKI_NAME") + kFullWidthSpace + FieldText(supplier, "KEISYO"));
    return out;
}

VarList DocumentHeader(const ds::ClientDataSet &header, const DocumentProfile &profile, const QString &kojiCd)
{
    VarList out;
    text(out, profile.noVar, header, profile.noField);
    date(out, profile.dateVar, header, profile.dateField);
    if (profile.titleVar)
        text(out, profile.titleVar, header, profile.titleField);
    text(out, "**JYOKYO", header, "JYOKYO_FLG");
    text(out, var("**KOJI_CD"), kojiCd);
    append(out, profile.party == Party::Customer ? Customer(header, profile) : Supplier(header));
    text(out, "**KOJI", header, "KOJI_NAME");
    text(out, "**KOJI_BASYO", header, "KOJI_BASYO");
    if (profile.period) {
        date(out, "**KOKI_S", header, "KOKI_S");
        date(out, "**KOKI_E", header, "KOKI_E");
    }
    for (int n = 1; n <= profile.komokuCount; ++n)
        text(out, numbered("**TITLE", n).constData(), header, numbered(profile.komokuPrefix, n, "_STR").constData());
    for (int n = 1; n <= profile.komokuCount; ++n)
        text(out, numbered("**KOMOKU", n).constData(), header, numbered(profile.komokuPrefix, n).constData());
    return out;
}

VarList WelfareRates(const ds::ClientDataSet &header)
{
    VarList out;
    values(out, header, kWelfareRates);
    return out;
}

VarList EstimateAmounts(const ds::ClientDataSet &header)
{
    VarList out;
    values(out, header, kEstimateTotals);
    append(out, WelfareRates(header));
    values(out, header, kEstimateWelfareCosts);
    return out;
}

VarList EstimateTax(const ds::ClientDataSet &header)
{
    VarList out;
    values(out, header, kEstimateTax);
    // Without tax this is M_KEI; with tax the discount is inside M_KEI, and
    // a cover that lists it apart needs the figure before it.
    const Money before = FieldMoney(header, "M_KEI_KOMI") - FieldMoney(header, "M_TAX") -
                         FieldMoney(header, "M_AF_NEBIKI");
    out.push_back({var("**M_KEI_AF_NEBIKI_MAE"), before.toDouble(), As::Value});
    return out;
}

VarList InvoiceAmounts(const ds::ClientDataSet &header, bool zeroAdvances)
{
    VarList out;
    values(out, header, kInvoiceTotals);
    append(out, WelfareRates(header));
    values(out, header, kInvoiceWelfareCosts);
    amount(out, "**S_KEI", header, "S_KEI");
    // Without tax this is S_KEI; with tax the after-tax discount and the
    // amounts invoiced before are inside S_KEI, and a cover that lists them
    // apart needs the figure before them.
    const Money before = FieldMoney(header, "S_KEI_KOMI") - FieldMoney(header, "S_KEI_TAX") -
                         FieldMoney(header, "S_AF_NEBIKI") - FieldMoney(header, "S_KISEIKYU");
    out.push_back({var("**S_KEI_AF_NEBIKI_MAE"), before.toDouble(), As::Value});
    amount(out, "**S_KEI_TAX", header, "S_KEI_TAX");
    out.push_back({var("**S_AF_NEBIKI"), FieldValue(header, "S_AF_NEBIKI"), As::Value});
    amount(out, "**S_TAX", header, "S_TAX");
    amount(out, "**S_KEI_KOMI", header, "S_KEI_KOMI");
    out.push_back({var("**TAX_RITSU"), FieldValue(header, "TAX_RITSU"), As::Value});
    out.push_back({var("**S_KISEIKYU"), FieldValue(header, "S_KISEIKYU"), As::Value});
    if (zeroAdvances || !FieldMoney(header, "UCHIKIN").isZero())
        amount(out, "**UCHIKIN", header, "UCHIKIN");
    amount(out, "**S_TOTAL", header, "SASHIHIKI");
    return out;
}

VarList OrderAmounts(const ds::ClientDataSet &header)
{
    VarList out;
    amount(out, "**KEI", header, "T_KEI");
    amount(out, "**TAX", header, "T_TAX");
    amount(out, "**KEI_KOMI", header, "T_KEI_KOMI");
    out.push_back({var("**TAX_RITSU"), FieldValue(header, "TAX_RITSU"), As::Value});
    return out;
}

VarList Staff(const ds::ClientDataSet &header, const DocumentProfile &profile)
{
    VarList out;
    text(out, "**SYAIN", header, "SYAIN_NAME");
    text(out, "**SYAIN_TEL", header, "SYAIN_TEL");
    text(out, "**SYAIN_MAIL", header, "SYAIN_MAIL");
    text(out, "**MEMO", header, profile.bikouField);
    return out;
}

std::optional<Stamp> StampOf(const QString &file, const ds::ClientDataSet &format)
{
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return std::nullopt;
    // The header of the file tells the size; the picture is not decoded.
    const QSize px = QImageReader(file).size();
    if (!px.isValid() || px.width() <= 0)
        return std::nullopt;
    Stamp s;
    s.file = file;
    s.xMm = FieldMoney(format, "IMAGE1_XOFF").toDouble();
    s.yMm = FieldMoney(format, "IMAGE1_YOFF").toDouble();
    const Money width = FieldMoney(format, "IMAGE1_WIDTH");
    s.widthMm = width.isZero() ? 20.0 : width.toDouble();
    s.heightMm = s.widthMm * px.height() / px.width();
    return s;
}

void Write(tplprint::TemplateSink &sink, const VarList &vars)
{
    for (const VarValue &v : vars) {
        const tplprint::CellRef cell{v.var, 0, 0};
        switch (v.as) {
        case As::Text:
            tplprint::Guarded([&] { sink.PutStr(cell, v.value.toString()); });
            break;
        case As::ValueUnlessNull:
            if (v.value.isNull())
                break;
            [[fallthrough]];
        case As::Value:
            // a cell's format and value go together
            tplprint::Guarded([&] {
                if (!v.format.isEmpty())
                    sink.PutFormat(cell, v.format);
                sink.PutValue(cell, v.value);
            });
            break;
        }
    }
}

void WriteStamp(tplprint::TemplateSink &sink, const QString &file, const ds::ClientDataSet &format)
{
    tplprint::Guarded([&] {
        if (const std::optional<Stamp> s = StampOf(file, format))
            sink.AddImage({QStringLiteral("**IMAGE1"), 0, 0}, s->file, s->xMm, s->yMm, s->widthMm, s->heightMm);
    });
}

void Write(xlsx::TXlsx &book, const VarList &vars)
{
    static const QDate epoch(1899, 12, 30);
    for (const VarValue &v : vars) {
        if (v.as == As::ValueUnlessNull && v.value.isNull())
            continue;
        // every cell of the template that holds the variable
        std::vector<xlsx::XlsCell> cells;
        tplprint::Guarded([&] { cells = book.Cells(v.var); });
        for (xlsx::XlsCell &cell : cells)
            tplprint::Guarded([&] {
                if (!v.format.isEmpty())
                    cell.Attr().PutFormat(v.format);
                if (v.as == As::Text) {
                    cell.PutStr(v.value.toString());
                } else if (v.value.typeId() == QMetaType::QDateTime) {
                    const QDateTime dt = v.value.toDateTime();
                    cell.PutDouble(double(epoch.daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0);
                } else if (v.value.isNull() || v.value.typeId() == QMetaType::Double) {
                    cell.PutDouble(v.value.toDouble());
                } else {
                    cell.PutValue(v.value);
                }
            });
    }
}

void WriteStamp(xlsx::TXlsx &book, const QString &file, const ds::ClientDataSet &format)
{
    tplprint::Guarded([&] {
        if (const std::optional<Stamp> s = StampOf(file, format))
            for (const xlsx::XlsCell &cell : book.Cells(QStringLiteral("**IMAGE1")))
                cell.Picture().AddImage(s->file, s->xMm, s->yMm, s->widthMm, s->heightMm);
    });
}

}  // namespace tplvars
