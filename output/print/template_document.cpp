#include "output/print/template_document.h"

#include "platform/dataset/dataset.h"
#include "platform/report/report.h"

#include <algorithm>

namespace tplprint {

QString FieldText(const ds::ClientDataSet &set, const char *field)
{
    const ds::Field *f = set.FindField(QString::fromLatin1(field));
    return f && !f->IsNull() ? f->AsString() : QString();
}

Money FieldMoney(const ds::ClientDataSet &set, const char *field)
{
    const ds::Field *f = set.FindField(QString::fromLatin1(field));
    return f && !f->IsNull() ? f->AsMoney() : Money();
}

bool FieldIsNull(const ds::ClientDataSet &set, const char *field)
{
    const ds::Field *f = set.FindField(QString::fromLatin1(field));
    return !f || f->IsNull();
}

QVariant FieldValue(const ds::ClientDataSet &set, const char *field)
{
    const ds::Field *f = set.FindField(QString::fromLatin1(field));
    if (!f || f->IsNull())
        return QVariant();
    switch (f->DataType()) {
    case ds::FieldType::Float:
    case ds::FieldType::Currency:
        return f->AsMoney().toDouble();
    case ds::FieldType::Timestamp:
        return f->AsTimestamp().toDateTime();
    default:
        return f->Value();
    }
}

TemplateDocument::TemplateDocument(TemplateSink &sink, ds::ClientDataSet &format, int &y, QString &printSheet,
                                   int incY)
    : sink_(sink), format_(format), Y(y), PRINT_SHEET(printSheet), INC_Y(incY)
{
}

TemplateDocument::~TemplateDocument() = default;

QString TemplateDocument::FormatText(const char *field) const
{
    return FieldText(format_, field);
}

namespace {

int countOf(const ds::ClientDataSet &format, const char *field)
{
    const ds::Field *f = format.FindField(QString::fromLatin1(field));
    const int n = f && !f->IsNull() ? f->AsInteger() : 0;
    return std::max(1, n);
}

}  // namespace

QString NoCoverLinesText()
{
    return QStringLiteral(
        "表紙ワークシートに内訳の項目が存在しません。\r\n\r\n書式の登録画面を呼び出して\r\n「表紙シートにも内訳を印刷する」\r\n"
        "のチェックを外してください。");
}

void TemplateDocument::HYOSHI_SET()
{
    // The variables a line row writes, whatever the document: a cover
    // holding none of them would swallow the lines meant for it.
    static const char *const lineVars[] = {"**NO",      "**KOMOKU",   "**KIKAKU",   "**SU",       "**M_SU",
                                           "**Y_SU",    "**S_SU",     "**T_SU",     "**TANI",     "**TANKA",
                                           "**M_TANKA", "**Y_TANKA",  "**S_TANKA",  "**T_TANKA",  "**KINGAKU",
                                           "**M_KINGAKU", "**Y_KINGAKU", "**S_KINGAKU", "**T_KINGAKU", "**BIKOU"};
    const QString cover = QStringLiteral("表紙");
    if (std::none_of(std::begin(lineVars), std::end(lineVars),
                     [&](const char *v) { return sink_.SheetHolds(cover, QString::fromLatin1(v)); }))
        throw report::ReportError(NoCoverLinesText());
    PRINT_SHEET = QStringLiteral("表紙");
    linesPerPage_ = countOf(format_, "RECORD_SU1");
}

void TemplateDocument::FixedLayout(const QString &sheet, int lines)
{
    fixedSheet_ = sheet;
    fixedLines_ = std::max(1, lines);
}

void TemplateDocument::UCHIWAKE_SET()
{
    if (!fixedSheet_.isEmpty()) {
        PRINT_SHEET = fixedSheet_;
        linesPerPage_ = fixedLines_;
        return;
    }
    PRINT_SHEET = QStringLiteral("内訳");
    linesPerPage_ = countOf(format_, "RECORD_SU2");
}

void TemplateDocument::PageBreak(bool guardedEnd)
{
    if (guardedEnd)
        Guarded([&] { sink_.EndPage(); });
    else
        sink_.EndPage();
    UCHIWAKE_SET();
    sink_.BeginPage(PRINT_SHEET, QStringLiteral("1"));
    PAGE_HEADER_WRITE();
    Y = 0;
}

void TemplateDocument::PageFullCheck()
{
    if (Y >= linesPerPage_)
        PageBreak(true);
}

void TemplateDocument::fontSet(const QStringList &cells, const char *bold, const char *italic,
                               const char *underline, const char *font)
{
    // Only "○" sets a flag and only NULL clears it: any other text (an
    // empty one included) makes the pair regular.
    enum { Clear, Set, Other };
    auto state = [&](const char *field) {
        if (FieldIsNull(format_, field))
            return Clear;
        return FormatText(field) == QStringLiteral("○") ? Set : Other;
    };
    const int b = state(bold);
    const int i = state(italic);
    const int style = b == Set && i == Set ? 3 : b == Set && i == Clear ? 1 : b == Clear && i == Set ? 2 : 0;
    const int uline = FormatOn(underline) ? 1 : 0;
    const QString name = FormatText(font);
    for (const QString &var : cells) {
        const CellRef c = At(var);
        Guarded([&] { sink_.PutFontStyle(c, style); });
        Guarded([&] { sink_.PutFontULine(c, uline); });
        if (!name.isEmpty())
            Guarded([&] { sink_.PutFontName(c, name); });
    }
}

void TemplateDocument::MIDASHI_FONT_SET(const QStringList &cells)
{
    fontSet(cells, "MIDASHI_B_FLG", "MIDASHI_I_FLG", "MIDASHI_U_FLG", "MIDASHI_FONT");
}

void TemplateDocument::KEI_FONT_SET(const QStringList &cells)
{
    if (FormatOn("KEI_FLG"))
        fontSet(cells, "KEI_B_FLG", "KEI_I_FLG", "KEI_U_FLG", "KEI_FONT");
}

void TemplateDocument::LineCells(const LineLayout &l, const ds::ClientDataSet &d, bool tankaFlg)
{
    const QString kubun = FieldText(d, "KUBUN_FLG");
    const bool total = kubun == QStringLiteral("小計") || kubun == QStringLiteral("合計");
    const QString tankaWhole = FormatText("TANKA_FORMAT");
    const QString tankaFrac = FormatText("TANKA_DECIMAL_FORMAT");
    const QString komoku = QStringLiteral("**KOMOKU");
    auto texts = [&](const VarFields &list) {
        for (const auto &[var, field] : list)
            Str(QString::fromLatin1(var), FieldText(d, field));
    };

    if (total)
        KEI_FONT_SET(l.keiCells);
    Str(QStringLiteral("**NO"), FieldText(d, "KOMOKU_NO"));
    if (total)
        Indent(komoku, report::kTotalLabelIndent);
    Str(komoku, FieldText(d, "KOMOKU_NAME"));
    texts(l.leading);
    for (const LineLayout::Side &s : l.sides) {
        if (FieldIsNull(d, s.suField))
            continue;
        const Money su = FieldMoney(d, s.suField);
        const QString var = QString::fromLatin1(s.suVar);
        Format(var, NumberFormat(su, FormatText("SU_FORMAT"), FormatText("SU_DECIMAL_FORMAT")));
        Value(var, su.toDouble());
    }
    Str(QStringLiteral("**TANI"), FieldText(d, "TANI"));
    if (l.listPrice) {
        Format(QStringLiteral("**TEIKA"), NumberFormat(FieldMoney(d, "TEIKA"), tankaWhole, tankaFrac));
        Value(QStringLiteral("**TEIKA"), FieldValue(d, "TEIKA"));
    }
    for (const auto &[var, field] : l.rates)
        Value(QString::fromLatin1(var), FieldValue(d, field));
    for (const LineLayout::Side &s : l.sides) {
        // a quantity of exactly 1 shows no unit price unless the format asks
        const bool one = !FieldIsNull(d, s.suField) && FieldMoney(d, s.suField) == Money::fromInt(1);
        if (one && !tankaFlg)
            continue;
        const QString var = QString::fromLatin1(s.tankaVar);
        Format(var, NumberFormat(FieldMoney(d, s.tankaField), tankaWhole, tankaFrac));
        Value(var, FieldValue(d, s.tankaField));
    }
    for (const LineLayout::Amount &a : l.amounts)
        Value(QString::fromLatin1(a.var), FieldValue(d, total ? a.totalField : a.field));
    texts(l.texts);
}

void TemplateDocument::ClosingLineBlock(const QStringList &keiCells, const QString &label, const Values &values)
{
    PageFullCheck();
    KEI_FONT_SET(keiCells);
    Indent(QStringLiteral("**KOMOKU"), report::kTotalLabelIndent);
    Str(QStringLiteral("**KOMOKU"), label);
    for (const auto &[var, value] : values)
        Value(var, value);
    ++Y;
}

CellRef TemplateDocument::At(const QString &var) const
{
    return {var, 0, Y * INC_Y};
}

void TemplateDocument::Str(const QString &var, const QString &text)
{
    const CellRef c = At(var);
    Guarded([&] { sink_.PutStr(c, text); });
}

void TemplateDocument::Value(const QString &var, const QVariant &value)
{
    const CellRef c = At(var);
    Guarded([&] { sink_.PutValue(c, value); });
}

void TemplateDocument::Format(const QString &var, const QString &format)
{
    const CellRef c = At(var);
    Guarded([&] { sink_.PutFormat(c, format); });
}

void TemplateDocument::Indent(const QString &var, int level)
{
    const CellRef c = At(var);
    Guarded([&] { sink_.PutIndent(c, level); });
}

void TemplateDocument::HeaderStr(const QString &var, const QString &text)
{
    Guarded([&] { sink_.PutStr({var, 0, 0}, text); });
}

void TemplateDocument::HeaderValue(const QString &var, const QVariant &value)
{
    Guarded([&] { sink_.PutValue({var, 0, 0}, value); });
}

QString TemplateDocument::NumberFormat(const Money &value, const QString &whole, const QString &fractional)
{
    return value.isWhole() ? whole : fractional;
}

}  // namespace tplprint
