#include "output/workbook/invoice_book.h"

#include "data/modules/dm_db_m.h"
#include "editors/document/seikyu_document.h"
#include "output/print/invoice_print.h"
#include "output/print/template_vars.h"
#include "output/workbook/book_formulas.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"

#include <algorithm>

namespace tplbook {

using namespace fx;

namespace {

const QString kSyokeiKubun = QStringLiteral("小計");
const QString kGokeiKubun = QStringLiteral("合計");
// The workbook layer's horizontal position of a subtotal or total label.
constexpr int kTotalAlign = 22;

const char *const kDetail[] = {"**NO",       "**KOMOKU", "**KIKAKU",       "**S_SU",         "**TANI",
                               "**S_TANKA",  "**S_KINGAKU", "**BIKOU",      "**TAX_FLG",      "**TEIKA",
                               "**NEBIKI_RITSU", "**ROUMUHI_FLG", "**UCHIWAKE_MEMO"};
const char *const kLettered[] = {"**KOMOKU", "**S_SU", "**S_TANKA", "**S_KINGAKU", "**TAX_FLG", "**TEIKA",
                                 "**NEBIKI_RITSU"};

QVariant numberOf(const ds::Field *f)
{
    return f && !f->IsNull() ? QVariant(f->AsMoney().toDouble()) : QVariant();
}

}  // namespace

const Profile &InvoiceProfile()
{
    static const Profile p = [] {
        Profile p;
        for (const char *v : kDetail)
            p.detail.push_back({v, std::any_of(std::begin(kLettered), std::end(kLettered),
                                               [v](const char *l) { return qstrcmp(v, l) == 0; })});
        p.linkedHeader = {"**S_NO", "**KAISYA", "**KOJI", "**S_DATE", "**KOKYAKU"};
        return p;
    }();
    return p;
}

struct InvoiceBook::LineFields {
    explicit LineFields(const ds::ClientDataSet &d)
    {
        auto f = [&d](const char *name) { return d.FindField(QString::fromLatin1(name)); };
        S_LINK_ID = f("S_LINK_ID"), KUBUN_FLG = f("KUBUN_FLG"), KOMOKU_NO = f("KOMOKU_NO");
        KOMOKU_NAME = f("KOMOKU_NAME"), SHIYO = f("SHIYO"), TAX_FLG = f("TAX_FLG"), ROUMUHI_FLG = f("ROUMUHI_FLG");
        S_SU = f("S_SU"), TANI = f("TANI"), TEIKA = f("TEIKA"), NEBIKI_RITSU = f("NEBIKI_RITSU");
        S_TANKA = f("S_TANKA"), S_KEI = f("S_KEI"), S_SYOKEI = f("S_SYOKEI"), TENKI_KUBUN = f("TENKI_KUBUN");
        CHILD_COUNT = f("CHILD_COUNT"), TANKA_MARUME = f("TANKA_MARUME"), KEIHI_RITSU = f("KEIHI_RITSU");
        KEIHI_HASU_SYORI = f("KEIHI_HASU_SYORI"), KEIHI_MARUME = f("KEIHI_MARUME"), TEKIYO = f("TEKIYO");
        MEMO = f("MEMO");
    }
    const ds::Field *S_LINK_ID, *KUBUN_FLG, *KOMOKU_NO, *KOMOKU_NAME, *SHIYO, *TAX_FLG, *ROUMUHI_FLG, *S_SU, *TANI,
        *TEIKA, *NEBIKI_RITSU, *S_TANKA, *S_KEI, *S_SYOKEI, *TENKI_KUBUN, *CHILD_COUNT, *TANKA_MARUME,
        *KEIHI_RITSU, *KEIHI_HASU_SYORI, *KEIHI_MARUME, *TEKIYO, *MEMO;

    static bool null(const ds::Field *f) { return !f || f->IsNull(); }
    static QString text(const ds::Field *f) { return null(f) ? QString() : f->AsString(); }
    static Money money(const ds::Field *f) { return null(f) ? Money() : f->AsMoney(); }
    static int count(const ds::Field *f) { return null(f) ? 0 : f->AsInteger(); }
};

using LF = InvoiceBook::LineFields;

InvoiceBook::InvoiceBook(TF_xls_m &job, TSeikyuDocument &doc, ds::ClientDataSet &format, ds::ClientDataSet &kaisya,
                         ds::ClientDataSet *xlsCol)
    : TemplateBook(job, InvoiceProfile(), format, xlsCol), doc_(doc), kaisya_(kaisya)
{
    vNo_ = Var("**NO"), vKomoku_ = Var("**KOMOKU"), vKikaku_ = Var("**KIKAKU"), vSu_ = Var("**S_SU");
    vTani_ = Var("**TANI"), vTanka_ = Var("**S_TANKA"), vKin_ = Var("**S_KINGAKU"), vBikou_ = Var("**BIKOU");
    vTaxFlg_ = Var("**TAX_FLG"), vTeika_ = Var("**TEIKA"), vNebiki_ = Var("**NEBIKI_RITSU");
    vRoumuhi_ = Var("**ROUMUHI_FLG"), vMemo_ = Var("**UCHIWAKE_MEMO");
    f_ = std::make_unique<LineFields>(lines());
}

InvoiceBook::~InvoiceBook() = default;

ds::ClientDataSet &InvoiceBook::header() const
{
    return doc_.Header();
}

ds::ClientDataSet &InvoiceBook::lines() const
{
    return doc_.Lines();
}

// ---- Cover ----

void InvoiceBook::CoverBlock()
{
    const ds::ClientDataSet &h = header();
    const QString kojiId = tplprint::FieldText(h, "KOJI_ID");
    QString kojiCd;
    if (!kojiId.isEmpty())
        Guarded([&] { kojiCd = doc_.Module().GET_KOJI_CD(kojiId); });

    tplvars::Write(book_, tplvars::DocumentHeader(h, tplvars::Invoice, kojiCd));
    tplvars::Write(book_, tplvars::InvoiceAmounts(h));
    tplvars::Write(book_, tplvars::Company(kaisya_));
    tplvars::Write(book_, tplvars::Staff(h, tplvars::Invoice));
    tplvars::WriteStamp(book_, tplprint::FieldText(h, "IMAGE1"), format_);
}

std::vector<HeaderValue> InvoiceBook::SheetHeader() const
{
    const ds::ClientDataSet &h = header();
    return {{"**KAISYA", tplprint::FieldText(kaisya_, "KAISYA_NAME")},
            {"**S_NO", tplprint::FieldText(h, "S_NO")},
            {"**KOJI", tplprint::FieldText(h, "KOJI_NAME")},
            {"**S_DATE", tplprint::FieldValue(h, "S_DATE"), true},
            {"**KOKYAKU", tplvars::Kokyaku(h)}};
}

// ---- Blocks ----

void InvoiceBook::Blocks()
{
    const TSeikyuTree &t = doc_.VST();
    const QString mode = FormatText("HIDE_CHILD_PRINT_FLG");
    const std::vector<int> blocks = tplprint::BlockList(t, mode);
    if (blocks.empty())
        return;
    const std::vector<tree::NodeId> order = tplprint::PreOrder(t);

    ds::ClientDataSet &d = lines();
    keiHasu_ = tplprint::FieldText(header(), "KEI_HASU");
    const bool continuous = FormatOn("DTL_NOT_KAIPAGE_FLG");
    const BlockRows rows(
        d, tplprint::InvoicePrint::BlockFilter(true, QString()),
        [](const QString &parent) { return tplprint::InvoicePrint::BlockFilter(false, parent); }, "P_S_LINK_ID");

    // Only the hidden levels: the cover goes at the end, so no line is
    // written onto it; the blocks start on breakdown sheets.
    if (mode == QStringLiteral("●"))
        UCHIWAKE_SET();

    block_ = 0;
    for (const int entry : blocks) {
        ++block_;
        const tree::NodeId node = order[size_t(entry)];
        const bool topLevel = t.Level(node) == 0;
        const TSeikyuTreeData *headingData = nullptr;
        heading = Heading();
        if (!topLevel) {
            const TSeikyuTreeData &p = t.Data(t.Parent(node));
            headingData = &p;
            heading.present = true;
            heading.label = doc_.KomokuLabelWrite(node);
            heading.no = p.R_KOMOKU_NO;
            heading.name = p.R_KOMOKU_NAME;
            heading.spec = p.R_SHIYO;
        }
        const std::vector<int> &records = topLevel ? rows.Top() : rows.Of(t.Data(node).R_P_S_LINK_ID);
        blockRows_ = int(records.size());

        if (kind() == Sheet::Breakdown) {
            UCHIWAKE_SET();
            UCHIWAKE_SHEET_ADD();
        }
        if (continuous && kind() == Sheet::Breakdown && !SheetAdded()) {
            DETAIL_ROW_ADD();
            Marker().PutStr(kSeparatorMarker);
            ++job_.Y;
        } else {
            job_.Y = 0;
        }
        if (continuous && heading.present) {
            DETAIL_ROW_ADD();
            Marker().PutStr(kHeadingMarker);
            if (Has(vNo_))
                At(vNo_).PutStr(heading.no);
            if (Has(vKomoku_))
                At(vKomoku_).PutStr(heading.name);
            if (Has(vKikaku_))
                At(vKikaku_).PutStr(heading.spec);
            ++job_.Y;
        }
        StartRanges();

        for (const int record : records) {
            LineOverflow();
            DETAIL_ROW_ADD();
            if (kind() == Sheet::Breakdown)
                UCHIWAKE_SET();
            d.SetRecNo(record);
            lineRow();
            ++job_.Y;
        }

        if (topLevel)
            ClosingLines();
        blockEnd(topLevel, headingData);
        if (topLevel)
            UCHIWAKE_SET();
    }

    // The list ends at the end of a page.
    FillListEnd();
}

void InvoiceBook::blockEnd(bool topLevel, const TSeikyuTreeData *h)
{
    FillBlockEnd(topLevel);
    if (!h)
        return;
    // The heading's row, written by an earlier block: its amount (or unit
    // price) becomes the total of this block's rows.
    if (const RowAt *at = RowOf(h->R_S_LINK_ID)) {
        const QString n = xlsx::SheetPrefix(CurrentSheet());
        const int g = job_.GOKEI_S_ROW, e = Row0();
        const QString amounts = Range(n, Letters(vKin_), g, e);
        const QString items = Range(n, Letters(vKomoku_), g, e);
        const QString total = QStringLiteral("SUM(%1)-SUMIF(%2,%3,%1)-SUMIF(%2,%4,%1)")
                                  .arg(amounts, items, kSyokeiCriterion, kGokeiCriterion);
        const QString sheet = book_.SheetName2(at->sheet);
        const bool tanka = h->R_TENKI_KUBUN == QStringLiteral("単価") && (h->R_S_SU != Money::fromInt(1) || TANKA_FLG);
        const int c = ColOn(sheet, tanka ? vTanka_ : vKin_);
        if (c >= 0) {
            book_.SetSheetNo(at->sheet);
            xlsx::XlsCell cell = book_.Pos(c, at->row);
            cell.Attr().PutFontColor(linkColor_);
            cell.PutFunc(total, (tanka ? h->R_S_TANKA : h->R_S_KEI).toDouble());
        }
    }
    book_.SetSheetNo(book_.SheetCount() - 1);
}

// ---- Line rows ----

void InvoiceBook::lineRow()
{
    const LineFields &f = *f_;
    const QString kubun = LF::text(f.KUBUN_FLG);
    const bool expense = !LF::money(f.KEIHI_RITSU).isZero();
    const bool subtotal = !expense && kubun == kSyokeiKubun;
    const bool total = !expense && kubun == kGokeiKubun;
    const int r = Row1();

    const QString linkId = LF::text(f.S_LINK_ID);
    Marker().PutStr(linkId);
    RememberRow(linkId);

    auto text = [&](int var, const ds::Field *field) {
        if (Has(var))
            At(var).PutStr(LF::text(field));
    };
    auto formatted = [&](int var, const ds::Field *field, const char *whole, const char *fraction) {
        if (!Has(var) || LF::null(field))
            return;
        const Money v = field->AsMoney();
        xlsx::XlsCell cell = At(var);
        cell.Attr().PutFormat(FormatText(v.isWhole() ? whole : fraction));
        cell.PutDouble(v.toDouble());
    };

    if (Has(vNo_) && !LF::null(f.KOMOKU_NO))
        At(vNo_).PutValue(f.KOMOKU_NO->Value());
    if (Has(vKomoku_)) {
        if (kubun == kSyokeiKubun || kubun == kGokeiKubun)
            At(vKomoku_).Attr().PutPosHorz(kTotalAlign);
        At(vKomoku_).PutStr(LF::text(f.KOMOKU_NAME));
    }
    text(vKikaku_, f.SHIYO);
    text(vTaxFlg_, f.TAX_FLG);
    text(vRoumuhi_, f.ROUMUHI_FLG);
    formatted(vSu_, f.S_SU, "SU_FORMAT", "SU_DECIMAL_FORMAT");
    text(vTani_, f.TANI);
    formatted(vTeika_, f.TEIKA, "TANKA_FORMAT", "TANKA_DECIMAL_FORMAT");
    if (Has(vNebiki_) && !LF::null(f.NEBIKI_RITSU))
        At(vNebiki_).PutDouble(f.NEBIKI_RITSU->AsMoney().toDouble());
    if (Has(vTanka_)) {
        At(vTanka_).Attr().PutFormat(FormatText(LF::money(f.S_TANKA).isWhole() ? "TANKA_FORMAT" : "TANKA_DECIMAL_FORMAT"));
        unitPrice();
    }
    if (expense)
        expenseAmount();
    else if (subtotal || total)
        subtotalAmount(total);
    else
        ordinaryAmount();
    text(vBikou_, f.TEKIYO);
    text(vMemo_, f.MEMO);

    if (!total && !expense && Has(vKin_)) {
        prevRef_ = (OnCover() ? xlsx::SheetPrefix(kCover) : QString()) + CellRef(vKin_, r);
        prevBlock_ = block_;
    }
    RestartRanges(subtotal, total || expense);
}

void InvoiceBook::unitPrice()
{
    const LineFields &f = *f_;
    const int r = Row1();
    if (LF::text(f.TENKI_KUBUN) == QStringLiteral("金額") && LF::count(f.CHILD_COUNT) > 0) {
        // a parent that posts its children's total as its amount: the unit
        // price follows from it
        if (!Has(vSu_) || !Has(vKin_))
            return;
        const QString s = CellRef(vSu_, r);
        QString body = CellRef(vKin_, r) + u'/' + s;
        if (IsPercent(LF::text(f.TANI)))
            body += QStringLiteral("*100");
        const int digits = LF::null(f.TANKA_MARUME) ? 0 : f.TANKA_MARUME->AsInteger();
        putFormula(vTanka_, QStringLiteral("IF(AND(%1<>0,%1<>1),%2,\"\")").arg(s, RoundDigits(keiHasu_, body, digits)),
                   numberOf(f.S_TANKA));
        return;
    }
    const bool one = !LF::null(f.S_SU) && f.S_SU->AsMoney() == Money::fromInt(1);
    if ((one && !TANKA_FLG) || LF::null(f.S_TANKA))
        return;
    if (Has(vTeika_) && Has(vNebiki_) && !LF::null(f.TEIKA) && !LF::null(f.NEBIKI_RITSU))
        putFormula(vTanka_,
                   RoundWhole(keiHasu_, CellRef(vTeika_, r) + u'*' + CellRef(vNebiki_, r) + QStringLiteral("/100")),
                   numberOf(f.S_TANKA));
    else
        putNumber(vTanka_, numberOf(f.S_TANKA));
}

void InvoiceBook::ordinaryAmount()
{
    const LineFields &f = *f_;
    if (!Has(vKin_) || LF::null(f.S_KEI))
        return;
    const bool one = !LF::null(f.S_SU) && f.S_SU->AsMoney() == Money::fromInt(1);
    const bool childless = LF::count(f.CHILD_COUNT) == 0;
    if (Has(vSu_) && Has(vTanka_) && (TANKA_FLG || !one) &&
        (childless || LF::text(f.TENKI_KUBUN) == QStringLiteral("単価"))) {
        const int r = Row1();
        QString body = CellRef(vSu_, r) + u'*' + CellRef(vTanka_, r);
        if (IsPercent(LF::text(f.TANI)))
            body += QStringLiteral("/100");
        putFormula(vKin_, RoundWhole(keiHasu_, body), numberOf(f.S_KEI));
    } else {
        putNumber(vKin_, numberOf(f.S_KEI));
    }
}

void InvoiceBook::subtotalAmount(bool total)
{
    const LineFields &f = *f_;
    if (!Has(vKin_) || LF::null(f.S_SYOKEI))
        return;
    // a total whose block began on the cover sums both parts as a subtotal
    // does, its subtotal rows taken out
    const QString formula = total ? RangeSum(vKin_, job_.GOKEI_S_ROW, gokeiSheet_, true)
                                  : RangeSum(vKin_, job_.SYOKEI_S_ROW, syokeiSheet_, false);
    if (formula.isEmpty())
        putNumber(vKin_, numberOf(f.S_SYOKEI));
    else
        putFormula(vKin_, formula, numberOf(f.S_SYOKEI));
}

void InvoiceBook::expenseAmount()
{
    const LineFields &f = *f_;
    const QString kubun = LF::text(f.KUBUN_FLG);
    const bool previous = kubun == QStringLiteral("経費(直前)");
    if (!Has(vKin_) || (!previous && LF::null(f.S_KEI)))
        return;
    const QString rate = LF::money(f.KEIHI_RITSU).toShortString();
    QString body;
    if (previous) {
        // the line above in this block; across blocks the stored amount
        if (!prevRef_.isEmpty() && prevBlock_ == block_)
            body = prevRef_ + u'*' + rate + QStringLiteral("/100");
    } else {
        const bool level = kubun == QStringLiteral("経費(階層)");
        const QString sum = level ? RangeSum(vKin_, levelRow_, levelSheet_, true)
                                  : RangeSum(vKin_, sectionRow_, sectionSheet_, true);
        if (!sum.isEmpty())
            body = u'(' + sum + QStringLiteral(")*") + rate + QStringLiteral("/100");
    }
    if (body.isEmpty()) {
        putNumber(vKin_, numberOf(f.S_KEI));
        return;
    }
    // a rounding unit below 1 (none stored) rounds to whole yen
    const Money unit = std::max(LF::money(f.KEIHI_MARUME), Money::fromInt(1));
    putFormula(vKin_, RoundUnit(LF::text(f.KEIHI_HASU_SYORI), body, unit.toShortString()), numberOf(f.S_KEI));
}

// ---- Closing lines ----

namespace {

const QString kNebikiText = QStringLiteral("[値　　　引]");
const QString kKojiKeiText = QStringLiteral("[工　事　計]");
const QString kFukurihiText = QStringLiteral("[法定福利費]");
const QString kGokeiText = QStringLiteral("[合　　　計]");
const QString kHikazeiText = QStringLiteral("[うち非課税]");
const QString kTaxText = QStringLiteral("[消　費　税]");
const QString kKomiText = QStringLiteral("[税込み合計]");
const QString kKiseikyuText = QStringLiteral("[既請求金額]");
const QString kUchikinText = QStringLiteral("[内　　　金]");
const QString kSeikyuText = QStringLiteral("[御請求金額]");
const QString kSyokeiText = QStringLiteral("[小　　　計]");

// Font colour of the plain amounts of the non-taxable part, the tax and
// the amount billed.
constexpr qint64 kPlainColor = 0x80000008;

QString sumIf(const QString &prefix, const QString &k, const QString &n, int from, int to, const QString &label)
{
    return QStringLiteral("SUMIF(%1,\"=%2\",%3)").arg(Range(prefix, n, from, to), label, Range(prefix, k, from, to));
}

// An amount written after a reference: always with its operator.
QString signedText(const Money &m)
{
    const QString t = m.toShortString();
    return t.startsWith(u'-') ? t : u'+' + t;
}

}  // namespace

bool InvoiceBook::headerNull(const char *field) const
{
    return tplprint::FieldIsNull(header(), field);
}

Money InvoiceBook::headerMoney(const char *field) const
{
    return tplprint::FieldMoney(header(), field);
}

double InvoiceBook::headerNumber(const char *field) const
{
    return headerMoney(field).toDouble();
}

void InvoiceBook::closingValue(double value, qint64 color)
{
    if (!Has(vKin_))
        return;
    xlsx::XlsCell cell = At(vKin_);
    if (color >= 0)
        cell.Attr().PutFontColor(color);
    cell.PutDouble(value);
}

void InvoiceBook::closingFormula(const QString &formula, double cached)
{
    if (!Has(vKin_))
        return;
    xlsx::XlsCell cell = At(vKin_);
    cell.Attr().PutFontColor(linkColor_);
    if (formula.isEmpty())
        cell.PutDouble(cached);  // no row above it
    else
        cell.PutFunc(formula, cached);
}

void InvoiceBook::closingRemark(const char *field)
{
    if (Has(vBikou_))
        At(vBikou_).PutStr(tplprint::FieldText(header(), field));
}

InvoiceBook::CoverLink InvoiceBook::link(const char *var, const char *field) const
{
    return {var, [](const QString &ref) { return ref; }, headerNumber(field)};
}

void InvoiceBook::coverLinks(const std::vector<CoverLink> &links)
{
    if (links.empty() || !Has(vKin_))
        return;
    QString prefix;
    if (kind() == Sheet::Breakdown) {
        const int cover = book_.SheetNo2(kCover);
        if (cover < 0)
            return;
        prefix = xlsx::SheetPrefix(CurrentSheet());
        book_.SetSheetNo(cover);
    }
    const QString ref = prefix + CellRef(vKin_, Row1());
    for (const CoverLink &l : links)
        for (xlsx::XlsCell &cell : book_.Cells(QString::fromLatin1(l.var.constData())))
            Guarded([&] {
                cell.Attr().PutFontColor(linkColor_);
                cell.PutFunc(l.formula(ref), l.cached);
            });
    if (kind() == Sheet::Breakdown)
        book_.SetSheetNo(book_.SheetCount() - 1);
}

QString InvoiceBook::closingSum(const std::function<QString(const QString &prefix, int from, int to)> &term)
{
    if (!Has(vKin_) || !Has(vKomoku_))
        return {};  // the rows are told apart by their item names only
    if (kind() == Sheet::Breakdown && FormatOn("DTL_ON_HYOSHI_FLG")) {
        // the block began on the cover: its rows there, then this sheet's
        HYOSHI_SET();
        QString f = term(xlsx::SheetPrefix(kCover), job_.DSR + 1, job_.DSR + LinesPerPage());
        UCHIWAKE_SET();
        if (job_.Y != 0)
            f += u'+' + term(QString(), job_.DSR + 1, job_.DSR + job_.Y);
        return f;
    }
    if (job_.Y == 0)
        return {};  // nothing above it: the value alone
    return term(QString(), job_.DSR + 1, job_.DSR + job_.Y);
}

QString InvoiceBook::linesTotal()
{
    return closingSum([&](const QString &p, int from, int to) {
        return SumLessSubtotals(p, Letters(vKin_), Letters(vKomoku_), from, to);
    });
}

QString InvoiceBook::labelTotal(bool previous)
{
    return closingSum([&](const QString &p, int from, int to) {
        const QString k = Letters(vKin_), n = Letters(vKomoku_);
        QString t = sumIf(p, k, n, from, to, kKojiKeiText) + u'+' + sumIf(p, k, n, from, to, kFukurihiText);
        if (previous)
            t += u'+' + sumIf(p, k, n, from, to, kKiseikyuText);
        return t;
    });
}

QString InvoiceBook::komiTotal()
{
    const bool itemised = FormatOn("H_FUKURIHI_DTL_FLG");
    return closingSum([&](const QString &p, int from, int to) {
        const QString k = Letters(vKin_), n = Letters(vKomoku_);
        // the rows less those that repeat amounts counted already
        QString t = Sum(p, k, from, to);
        for (const QString &label : {kSyokeiText, kGokeiText, kKojiKeiText, kHikazeiText})
            t += u'-' + sumIf(p, k, n, from, to, label);
        if (itemised)
            t += u'-' + sumIf(p, k, n, from, to, kFukurihiText);
        return t;
    });
}

void InvoiceBook::ClosingLines()
{
    const bool taxIncluded = tplprint::FieldText(header(), "TANKA_KUBUN") == QStringLiteral("税込");
    const bool welfare = !headerMoney("S_H_FUKURIHI").isZero();
    const bool advances = !headerMoney("UCHIKIN").isZero();
    komiRow_ = 0;
    komiSheet_ = -1;

    auto discount = [&](const char *amount, const char *remark, bool linked) {
        OpenClosingRow(kNebikiText);
        closingValue(headerNumber(amount));
        closingRemark(remark);
        if (linked)
            coverLinks({link("**S_AF_NEBIKI", "S_AF_NEBIKI")});
        CloseClosingRow();
    };
    auto plain = [&](const QString &label, const char *field, const char *var) {
        OpenClosingRow(label);
        closingValue(headerNumber(field), kPlainColor);
        coverLinks({link(var, field)});
        CloseClosingRow();
    };
    auto previous = [&] {
        OpenClosingRow(kKiseikyuText);
        closingValue(headerNumber("S_KISEIKYU"));
        closingRemark("S_KISEIKYU_TEKIYO");
        coverLinks({link("**S_KISEIKYU", "S_KISEIKYU")});
        CloseClosingRow();
    };
    auto komi = [&](const QString &formula) {
        OpenClosingRow(kKomiText);
        closingFormula(formula, headerNumber("S_KEI_KOMI"));
        std::vector<CoverLink> links{link("**S_KEI_KOMI", "S_KEI_KOMI")};
        if (!advances)
            links.push_back(link("**S_TOTAL", "S_KEI_KOMI"));
        coverLinks(links);
        komiRow_ = Row1();
        komiSheet_ = book_.SheetNo();
        CloseClosingRow();
    };

    if (taxIncluded) {
        if (!headerNull("S_AF_NEBIKI"))
            discount("S_AF_NEBIKI", "S_AF_NEBIKI_TEKIYO", true);
        if (welfare)
            welfareSection();
        if (!headerNull("S_KISEIKYU"))
            previous();
        if (!headerNull("S_KEI_KOMI"))
            komi(welfare ? labelTotal(true) : linesTotal());
        if (!headerMoney("S_HIKAZEI").isZero())
            plain(kHikazeiText, "S_HIKAZEI", "**S_HIKAZEI");
        if (!headerNull("S_TAX")) {
            OpenClosingRow(kTaxText);
            closingValue(headerNumber("S_TAX"), kPlainColor);
            const Money earlier = headerMoney("S_KISEIKYU_TAX");
            std::vector<CoverLink> links{link("**S_TAX", "S_TAX")};
            // the tax of this invoice's own total: the earlier tax taken back out
            links.push_back({"**S_KEI_TAX",
                             [earlier](const QString &ref) {
                                 return earlier.isZero() ? ref : ref + signedText(Money() - earlier);
                             },
                             headerNumber("S_KEI_TAX")});
            if (komiSheet_ >= 0 && Has(vKin_)) {
                // the total before tax: the total with tax less the tax
                const bool sameSheet = komiSheet_ == book_.SheetNo();
                const QString komiRef = sameSheet ? (kind() == Sheet::Breakdown ? xlsx::SheetPrefix(CurrentSheet())
                                                                                 : QString()) +
                                                        CellRef(vKin_, komiRow_)
                                                  : xlsx::SheetPrefix(kCover) +
                                                        xlsx::CellName(ColOn(kCover, vKin_), komiRow_ - 1);
                links.push_back({"**S_KEI", [komiRef](const QString &ref) { return komiRef + u'-' + ref; },
                                 headerNumber("S_KEI")});
            }
            coverLinks(links);
            CloseClosingRow();
        }
    } else {
        if (!headerNull("S_BE_NEBIKI"))
            discount("S_BE_NEBIKI", "S_BE_NEBIKI_TEKIYO", false);
        if (welfare)
            welfareSection();
        if (!headerNull("S_KEI")) {
            OpenClosingRow(kGokeiText);
            closingFormula(welfare ? labelTotal(false) : linesTotal(), headerNumber("S_KEI"));
            coverLinks({link("**S_KEI", "S_KEI")});
            CloseClosingRow();
        }
        if (!headerMoney("S_HIKAZEI").isZero())
            plain(kHikazeiText, "S_HIKAZEI", "**S_HIKAZEI");
        if (!headerNull("S_TAX")) {
            OpenClosingRow(kTaxText);
            closingValue(headerNumber("S_KEI_TAX"), kPlainColor);
            const Money earlier = headerMoney("S_KISEIKYU_TAX");
            coverLinks({link("**S_KEI_TAX", "S_KEI_TAX"),
                        {"**S_TAX",
                         [earlier](const QString &ref) { return earlier.isZero() ? ref : ref + signedText(earlier); },
                         headerNumber("S_TAX")}});
            CloseClosingRow();
        }
        if (!headerNull("S_AF_NEBIKI"))
            discount("S_AF_NEBIKI", "S_AF_NEBIKI_TEKIYO", true);
        if (!headerNull("S_KISEIKYU"))
            previous();
        if (!headerNull("S_KEI_KOMI"))
            komi(komiTotal());
    }

    if (advances) {
        OpenClosingRow(kUchikinText);
        closingValue(headerNumber("UCHIKIN"));
        coverLinks({link("**UCHIKIN", "UCHIKIN")});
        CloseClosingRow();
        OpenClosingRow(kSeikyuText);
        closingValue(headerNumber("SASHIHIKI"), kPlainColor);
        coverLinks({link("**S_TOTAL", "SASHIHIKI")});
        CloseClosingRow();
    }
}

void InvoiceBook::welfareSection()
{
    static const char *const keys[] = {"KENPO", "KAIGO", "KOSEI", "JIDO", "KOYO", "ROSAI"};
    const bool itemised = FormatOn("H_FUKURIHI_DTL_FLG");

    OpenClosingRow(kKojiKeiText);
    closingFormula(linesTotal(), headerNumber("S_KOJI_KEI"));
    coverLinks({link("**S_KOJI_KEI", "S_KOJI_KEI")});
    CloseClosingRow();

    welfareRefs_.clear();
    if (itemised) {
        BlankClosingRow();
        for (const char *key : keys)
            if (!headerMoney(("S_H_FUKURIHI_" + QByteArray(key)).constData()).isZero())
                insuranceLine(key);
    }
    OpenClosingRow(kFukurihiText);
    if (Has(vKin_)) {
        xlsx::XlsCell cell = At(vKin_);
        if (welfareRefs_.isEmpty())
            cell.PutDouble(headerNumber("S_H_FUKURIHI"));
        else
            cell.PutFunc(welfareRefs_, headerNumber("S_H_FUKURIHI"));
    }
    coverLinks({link("**S_H_FUKURIHI", "S_H_FUKURIHI")});
    CloseClosingRow();
    if (itemised)
        BlankClosingRow();
}

void InvoiceBook::insuranceLine(const QByteArray &key)
{
    const QByteArray ratioField = key + "_K_RITSU", rateField = key + "_RITSU";
    const QByteArray amountField = "S_H_FUKURIHI_" + key;
    const QString ratio = headerNull(ratioField.constData()) ? QString() : headerMoney(ratioField).toShortString();
    const Money rate = headerMoney(rateField.constData());
    const double amount = headerNumber(amountField.constData());

    OpenClosingRow(QString());
    const int r = Row1();
    if (Has(vKomoku_))
        At(vKomoku_).PutStr(tplprint::FieldText(header(), (key + "_STR").constData()));
    if (Has(vKikaku_) && headerMoney(ratioField.constData()) != Money::fromInt(100))
        At(vKikaku_).PutStr(QStringLiteral("加入比率（") + ratio + QStringLiteral("%）"));
    if (Has(vSu_) && !rate.isZero()) {
        xlsx::XlsCell cell = At(vSu_);
        cell.Attr().PutFormat(FormatText(rate.isWhole() ? "SU_FORMAT" : "SU_DECIMAL_FORMAT"));
        cell.PutDouble(rate.toDouble());
    }
    if (Has(vTani_))
        At(vTani_).PutStr(QStringLiteral("%"));
    if (Has(vTanka_))
        At(vTanka_).PutDouble(headerNumber("S_ROUMUHI"));
    if (Has(vKin_)) {
        if (Has(vSu_) && Has(vTanka_))
            putFormula(vKin_,
                       RoundWhole(keiHasu_, (ratio.isEmpty() ? QStringLiteral("0") : ratio) + QStringLiteral("/100*") +
                                                CellRef(vSu_, r) + QStringLiteral("/100*") + CellRef(vTanka_, r)),
                       amount);
        else
            putNumber(vKin_, amount);
        if (!welfareRefs_.isEmpty())
            welfareRefs_ += u'+';
        if (OnCover())
            welfareRefs_ += xlsx::SheetPrefix(kCover);
        welfareRefs_ += CellRef(vKin_, r);
    }
    coverLinks({link(("**" + amountField).constData(), amountField.constData())});
    CloseClosingRow();
}

// ---- Final pass ----

void InvoiceBook::FinalPass()
{
    fonts();
    if (FUNC_FLG)
        taxFormulas();
    else
        valueConversion();
}

void InvoiceBook::fonts()
{
    // the rows of the selected sheet below DSR up to the first unmarked one
    auto walk = [&](const std::function<void(int row, const QString &marker)> &each) {
        for (int k = 0;; ++k) {
            const int row = job_.DSR + k;
            const QString marker = book_.Pos(0, row).GetStr();
            if (marker.isEmpty())
                return;
            each(row, marker);
        }
    };
    if (FormatOn("DTL_NOT_KAIPAGE_FLG"))
        for (int i = 0, n = book_.SheetCount(); i < n; ++i) {
            book_.SetSheetNo(i);
            walk([&](int row, const QString &marker) {
                if (marker == kHeadingMarker)
                    Decorate("MIDASHI", {vNo_, vKomoku_, vKikaku_}, row);
            });
        }
    if (!FormatOn("KEI_FLG"))
        return;
    static const QStringList labels = {kSyokeiText,   kGokeiText, kNebikiText, kKojiKeiText, kFukurihiText,
                                       kHikazeiText, kTaxText,   kKomiText,   kUchikinText, kSeikyuText};
    for (int i = 0, n = book_.SheetCount(); i < n; ++i) {
        book_.SetSheetNo(i);
        if (book_.SheetName2(i) == kCover)
            HYOSHI_SET();
        else
            UCHIWAKE_SET();
        if (!Has(vKomoku_))
            continue;
        walk([&](int row, const QString &) {
            if (labels.contains(book_.Pos(Col(vKomoku_), row).GetStr()))
                Decorate("KEI", {vKomoku_, vKin_, vBikou_}, row);
        });
    }
}

std::vector<InvoiceBook::Found> InvoiceBook::findRows(
    const std::function<bool(const QString &marker, const QString &label)> &match)
{
    std::vector<Found> found;
    const bool onCover = FormatOn("DTL_ON_HYOSHI_FLG");
    for (int i = 0, n = book_.SheetCount(); i < n; ++i) {
        const QString sheet = book_.SheetName2(i);
        if (!((sheet == kCover && onCover) || sheet == kListSheet))
            continue;
        book_.SetSheetNo(i);
        if (sheet == kCover)
            HYOSHI_SET();
        else
            UCHIWAKE_SET();
        if (!Has(vKin_))
            continue;
        for (int k = 0;; ++k) {
            const int row = job_.DSR + k;
            const QString marker = book_.Pos(0, row).GetStr();
            if (marker.isEmpty())
                break;
            const QString label = Has(vKomoku_) ? book_.Pos(Col(vKomoku_), row).GetStr() : QString();
            if (match(marker, label)) {
                found.push_back({sheet, row + 1});
                break;
            }
        }
    }
    return found;
}

void InvoiceBook::taxFormulas()
{
    const bool taxIncluded = tplprint::FieldText(header(), "TANKA_KUBUN") == QStringLiteral("税込");
    // The reference of a found row in the amount column of its sheet.
    auto ref = [&](const Found &f) {
        return xlsx::SheetPrefix(f.sheet) + Letters(vKin_) + QString::number(f.row1);
    };
    auto labelled = [](const QString &text) {
        return [text](const QString &, const QString &label) { return label == text; };
    };
    // the cell of the first row found, on its sheet
    auto put = [&](const Found &f, const QString &formula, double cached) {
        book_.SetSheetNo(book_.SheetNo2(f.sheet));
        if (f.sheet == kCover)
            HYOSHI_SET();
        else
            UCHIWAKE_SET();
        xlsx::XlsCell cell = book_.Pos(Col(vKin_), f.row1 - 1);
        cell.Attr().PutFontColor(linkColor_);
        cell.PutFunc(formula, cached);
    };
    auto refs = [&](const std::vector<Found> &found) {
        QStringList out;
        for (const Found &f : found) {
            if (f.sheet == kCover)
                HYOSHI_SET();
            else
                UCHIWAKE_SET();
            out << ref(f);
        }
        return out;
    };

    QString komiRef;
    {
        const QStringList k = refs(findRows(labelled(kKomiText)));
        if (!k.isEmpty())
            komiRef = k.last();
    }

    if (tplprint::FieldText(header(), "TAX_PRINT") == QStringLiteral("消費税出力")) {
        const QString baseLabel = taxIncluded ? kKomiText : kGokeiText;
        const QStringList bases =
            refs(findRows([&](const QString &m, const QString &l) { return m == kSeparatorMarker && l == baseLabel; }));
        const std::vector<Found> tax = findRows(labelled(kTaxText));
        // without a base row the tax keeps its plain amount
        if (!bases.isEmpty() && !tax.empty()) {
            QString base = bases.last();
            for (const QString &r : refs(findRows(labelled(kHikazeiText))))
                base += u'-' + r;
            if (taxIncluded)
                for (const QString &r : refs(findRows(labelled(kKiseikyuText))))
                    base += u'-' + r;
            const QString hasu = tplprint::FieldText(header(), "TAX_HASU");
            const QString call = hasu == QStringLiteral("四捨五入") ? QStringLiteral("ROUND(")
                                 : hasu == QStringLiteral("切捨て") ? QStringLiteral("ROUNDDOWN(")
                                                                      : QStringLiteral("ROUNDUP(");
            const QString rate = headerMoney("TAX_RITSU").toShortString();
            QString f = call + u'(' + base + QStringLiteral(")*") + rate + QStringLiteral("/100");
            if (taxIncluded) {
                f += QStringLiteral("/(1+") + rate + QStringLiteral("/100), 0)");
                const Money earlier = headerMoney("S_KISEIKYU_TAX");
                if (!earlier.isZero())
                    f += signedText(earlier);
            } else {
                f += QStringLiteral(", 0)");
            }
            put(tax.front(), f, headerNumber(taxIncluded ? "S_TAX" : "S_KEI_TAX"));
        }
    }

    if (!headerMoney("UCHIKIN").isZero() && !komiRef.isEmpty()) {
        QString f = komiRef;
        for (const QString &r : refs(findRows(labelled(kUchikinText))))
            f += u'+' + r;
        const std::vector<Found> billed = findRows(labelled(kSeikyuText));
        if (!billed.empty())
            put(billed.front(), f, headerNumber("SASHIHIKI"));
    }
}

void InvoiceBook::valueConversion()
{
    // Values in place of formulas: the amount columns of the line rows
    // (a number or a formula; empty and text cells stay) and the cover's
    // linked totals, with the figures the program holds.
    static const char *const coverTotals[] = {
        "S_KOJI_KEI",         "S_H_FUKURIHI",       "S_H_FUKURIHI_KENPO", "S_H_FUKURIHI_KAIGO",
        "S_H_FUKURIHI_KOSEI", "S_H_FUKURIHI_JIDO",  "S_H_FUKURIHI_KOYO",  "S_H_FUKURIHI_ROSAI",
        "S_KEI",              "S_HIKAZEI",          "S_KEI_TAX",          "S_TAX",
        "S_AF_NEBIKI",        "S_KISEIKYU",         "S_KEI_KOMI",         "UCHIKIN"};
    auto convertRows = [&] {
        for (int k = 0;; ++k) {
            const int row = job_.DSR + k;
            if (book_.Pos(0, row).GetStr().isEmpty())
                break;
            for (const int v : {vTanka_, vKin_, vTeika_, vNebiki_}) {
                if (!Has(v))
                    continue;
                xlsx::XlsCell cell = book_.Pos(Col(v), row);
                const QVariant value = cell.GetValue();
                const int t = value.typeId();
                const bool number = t == QMetaType::Double || t == QMetaType::Int || t == QMetaType::LongLong;
                if (!number && !cell.HasFormula())
                    continue;
                cell.PutDouble2(cell.GetDouble(), cell.GetAttrNo());
                cell.Attr().PutFontColor(kResetColor);
            }
        }
    };
    for (int i = 0, n = book_.SheetCount(); i < n; ++i) {
        book_.SetSheetNo(i);
        const QString name = book_.SheetName2(i);
        if (name == kBreakdown)
            continue;  // the template, deleted at the end
        if (name == kCover) {
            HYOSHI_SET();
            auto cover = [&](const char *var, double value) {
                for (xlsx::XlsCell &cell : book_.Cells(QString::fromLatin1(var)))
                    Guarded([&] {
                        if (!cell.HasFormula())
                            return;
                        cell.PutDouble(value);
                        cell.Attr().PutFontColor(kResetColor);
                    });
            };
            for (const char *field : coverTotals)
                cover(("**" + QByteArray(field)).constData(), headerNumber(field));
            cover("**S_TOTAL", headerNumber("SASHIHIKI"));
            if (FormatOn("DTL_ON_HYOSHI_FLG"))
                convertRows();
        } else {
            UCHIWAKE_SET();
            for (xlsx::XlsCell &cell : book_.Cells(QStringLiteral("**KAISYA")))
                Guarded([&] {
                    cell.PutStr(tplprint::FieldText(kaisya_, "KAISYA_NAME"));
                    cell.Attr().PutFontColor(kResetColor);
                });
            convertRows();
        }
    }
}

}  // namespace tplbook
