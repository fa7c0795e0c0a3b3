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
    // the workbook shows 0 where no advance was paid
    tplvars::Write(book_, tplvars::InvoiceAmounts(h, true));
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
    putFormula(vKin_, RoundUnit(LF::text(f.KEIHI_HASU_SYORI), body, LF::money(f.KEIHI_MARUME)), numberOf(f.S_KEI));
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

std::vector<TemplateBook::CoverLink> InvoiceBook::onRow(const std::vector<RefLink> &links) const
{
    std::vector<CoverLink> out;
    if (!Has(vKin_))
        return out;
    const QString own = CellRef(vKin_, Row1());
    for (const RefLink &l : links)
        out.push_back({l.var,
                       [own, f = l.formula](const QString &prefix) { return f ? f(prefix + own) : prefix + own; },
                       l.cached});
    return out;
}

InvoiceBook::RefLink InvoiceBook::link(const char *var, const char *field) const
{
    return {var, nullptr, headerNumber(field)};
}

QString InvoiceBook::linesTotal()
{
    return ClosingSum([&](const QString &p, int from, int to) { return LinesLess(p, vKin_, from, to, {}); });
}

QString InvoiceBook::labelTotal(bool previous)
{
    return ClosingSum([&](const QString &p, int from, int to) {
        QString t = LabelSum(p, vKin_, from, to, kKojiKeiText) + u'+' + LabelSum(p, vKin_, from, to, kFukurihiText);
        if (previous)
            t += u'+' + LabelSum(p, vKin_, from, to, kKiseikyuText);
        return t;
    });
}

QString InvoiceBook::komiTotal()
{
    // the rows less those that repeat amounts counted already
    QStringList less{kKojiKeiText, kHikazeiText};
    if (FormatOn("H_FUKURIHI_DTL_FLG"))
        less << kFukurihiText;
    return ClosingSum([&](const QString &p, int from, int to) { return LinesLess(p, vKin_, from, to, less); });
}

std::vector<TemplateBook::ClosingStep> InvoiceBook::ClosingPlan()
{
    const bool taxIncluded = tplprint::FieldText(header(), "TANKA_KUBUN") == QStringLiteral("税込");
    const bool welfare = !headerMoney("S_H_FUKURIHI").isZero();
    const bool advances = !headerMoney("UCHIKIN").isZero();
    const Money earlier = headerMoney("S_KISEIKYU_TAX");

    auto notNull = [this](const char *field) { return [this, field] { return !headerNull(field); }; };
    auto nonZero = [this](const char *field) { return [this, field] { return !headerMoney(field).isZero(); }; };
    auto value = [this](const char *field, qint64 color = -1) {
        return [this, field, color] { PutClosingValue(vKin_, headerNumber(field), color); };
    };
    auto remark = [this](const char *amount, const char *text) {
        return [this, amount, text] {
            PutClosingValue(vKin_, headerNumber(amount));
            if (Has(vBikou_))
                At(vBikou_).PutStr(tplprint::FieldText(header(), text));
        };
    };
    auto links = [this](std::vector<RefLink> l) { return [this, l] { return onRow(l); }; };

    const ClosingStep welfareStep{QString(), [welfare] { return welfare; }, nullptr, nullptr,
                                  [this] { welfareSection(); }};
    const ClosingStep discountAfter{kNebikiText, notNull("S_AF_NEBIKI"), remark("S_AF_NEBIKI", "S_AF_NEBIKI_TEKIYO"),
                                    links({link("**S_AF_NEBIKI", "S_AF_NEBIKI")})};
    const ClosingStep previous{kKiseikyuText, notNull("S_KISEIKYU"), remark("S_KISEIKYU", "S_KISEIKYU_TEKIYO"),
                               links({link("**S_KISEIKYU", "S_KISEIKYU")})};
    const ClosingStep hikazei{kHikazeiText, nonZero("S_HIKAZEI"), value("S_HIKAZEI", kPlainColor),
                              links({link("**S_HIKAZEI", "S_HIKAZEI")})};
    auto komi = [&](std::function<QString()> formula) {
        return ClosingStep{kKomiText, notNull("S_KEI_KOMI"),
                           [this, formula] {
                               PutClosingFormula(vKin_, formula(), headerNumber("S_KEI_KOMI"));
                               komiRow_ = Row1();
                               komiSheet_ = book_.SheetNo();
                           },
                           [this, advances] {
                               std::vector<RefLink> l{link("**S_KEI_KOMI", "S_KEI_KOMI")};
                               if (!advances)
                                   l.push_back(link("**S_TOTAL", "S_KEI_KOMI"));
                               return onRow(l);
                           }};
    };

    std::vector<ClosingStep> plan;
    if (taxIncluded) {
        plan = {discountAfter, welfareStep, previous,
                komi([this, welfare] { return welfare ? labelTotal(true) : linesTotal(); }), hikazei,
                {kTaxText, notNull("S_TAX"), value("S_TAX", kPlainColor), [this, earlier] {
                     std::vector<RefLink> l{link("**S_TAX", "S_TAX")};
                     // the tax of this invoice's own total: the earlier tax taken back out
                     l.push_back({"**S_KEI_TAX",
                                  [earlier](const QString &ref) {
                                      return earlier.isZero() ? ref : ref + signedText(Money() - earlier);
                                  },
                                  headerNumber("S_KEI_TAX")});
                     if (komiSheet_ >= 0 && Has(vKin_)) {
                         // the total before tax: the total with tax less the tax
                         const bool sameSheet = komiSheet_ == book_.SheetNo();
                         const QString komiRef =
                             sameSheet ? (kind() == Sheet::Breakdown ? xlsx::SheetPrefix(CurrentSheet()) : QString()) +
                                             CellRef(vKin_, komiRow_)
                                       : xlsx::SheetPrefix(kCover) + xlsx::CellName(ColOn(kCover, vKin_), komiRow_ - 1);
                         l.push_back({"**S_KEI", [komiRef](const QString &ref) { return komiRef + u'-' + ref; },
                                      headerNumber("S_KEI")});
                     }
                     return onRow(l);
                 }}};
    } else {
        plan = {{kNebikiText, notNull("S_BE_NEBIKI"), remark("S_BE_NEBIKI", "S_BE_NEBIKI_TEKIYO")},
                welfareStep,
                {kGokeiText, notNull("S_KEI"),
                 [this, welfare] {
                     PutClosingFormula(vKin_, welfare ? labelTotal(false) : linesTotal(), headerNumber("S_KEI"));
                 },
                 links({link("**S_KEI", "S_KEI")})},
                hikazei,
                {kTaxText, notNull("S_TAX"), value("S_KEI_TAX", kPlainColor),
                 links({link("**S_KEI_TAX", "S_KEI_TAX"),
                        {"**S_TAX",
                         [earlier](const QString &ref) { return earlier.isZero() ? ref : ref + signedText(earlier); },
                         headerNumber("S_TAX")}})},
                discountAfter,
                previous,
                komi([this] { return komiTotal(); })};
    }
    if (advances) {
        plan.push_back({kUchikinText, nullptr, value("UCHIKIN"), links({link("**UCHIKIN", "UCHIKIN")})});
        plan.push_back({kSeikyuText, nullptr, value("SASHIHIKI", kPlainColor), links({link("**S_TOTAL", "SASHIHIKI")})});
    }
    return plan;
}

void InvoiceBook::ClosingLines()
{
    komiRow_ = 0;
    komiSheet_ = -1;
    RunClosingPlan(ClosingPlan());
}

void InvoiceBook::welfareSection()
{
    const bool itemised = FormatOn("H_FUKURIHI_DTL_FLG");

    OpenClosingRow(kKojiKeiText);
    PutClosingFormula(vKin_, linesTotal(), headerNumber("S_KOJI_KEI"));
    LinkCover(onRow({link("**S_KOJI_KEI", "S_KOJI_KEI")}));
    CloseClosingRow();

    std::vector<QString> refs;
    if (itemised) {
        BlankClosingRow();
        const std::vector<WelfareSide> sides = {{"S_", vKin_, vSu_, vTanka_, "S_ROUMUHI"}};
        for (const char *key : kInsuranceKeys)
            if (!headerMoney(("S_H_FUKURIHI_" + QByteArray(key)).constData()).isZero())
                InsuranceLine(header(), key, sides, vKikaku_, vTani_, keiHasu_, true, refs);
    }
    OpenClosingRow(kFukurihiText);
    if (Has(vKin_)) {
        xlsx::XlsCell cell = At(vKin_);
        if (refs.empty() || refs[0].isEmpty())
            cell.PutDouble(headerNumber("S_H_FUKURIHI"));
        else
            cell.PutFunc(refs[0], headerNumber("S_H_FUKURIHI"));
    }
    LinkCover(onRow({link("**S_H_FUKURIHI", "S_H_FUKURIHI")}));
    CloseClosingRow();
    if (itemised)
        BlankClosingRow();
}

// ---- Final pass ----

void InvoiceBook::FinalPass()
{
    if (FormatOn("DTL_NOT_KAIPAGE_FLG"))
        HeadingFonts({vNo_, vKomoku_, vKikaku_});
    if (FormatOn("KEI_FLG"))
        TotalFonts({kSyokeiText, kGokeiText, kNebikiText, kKojiKeiText, kFukurihiText, kHikazeiText, kTaxText,
                    kKomiText, kUchikinText, kSeikyuText},
                   {vKomoku_, vKin_, vBikou_});
    if (FUNC_FLG)
        taxFormulas();
    else
        valueConversion();
}

void InvoiceBook::taxFormulas()
{
    const bool taxIncluded = tplprint::FieldText(header(), "TANKA_KUBUN") == QStringLiteral("税込");
    auto labelled = [](const QString &text) {
        return [text](const QString &, const QString &label) { return label == text; };
    };
    auto refs = [&](const std::vector<Found> &found) {
        QStringList out;
        for (const Found &f : found)
            out << FoundRef(f, vKin_);
        return out;
    };

    QString komiRef;
    {
        const QStringList k = refs(FindRows(labelled(kKomiText), vKin_));
        if (!k.isEmpty())
            komiRef = k.last();
    }

    if (tplprint::FieldText(header(), "TAX_PRINT") == QStringLiteral("消費税出力")) {
        const QString baseLabel = taxIncluded ? kKomiText : kGokeiText;
        const QStringList bases = refs(
            FindRows([&](const QString &m, const QString &l) { return m == kSeparatorMarker && l == baseLabel; }, vKin_));
        const std::vector<Found> tax = FindRows(labelled(kTaxText), vKin_);
        // without a base row the tax keeps its plain amount
        if (!bases.isEmpty() && !tax.empty()) {
            QString base = bases.last();
            for (const QString &r : refs(FindRows(labelled(kHikazeiText), vKin_)))
                base += u'-' + r;
            if (taxIncluded)
                for (const QString &r : refs(FindRows(labelled(kKiseikyuText), vKin_)))
                    base += u'-' + r;
            QString f = TaxFormula(tplprint::FieldText(header(), "TAX_HASU"), base,
                                   headerMoney("TAX_RITSU").toShortString(), taxIncluded);
            const Money earlier = headerMoney("S_KISEIKYU_TAX");
            if (taxIncluded && !earlier.isZero())
                f += signedText(earlier);
            PutFound(tax.front(), vKin_, f, headerNumber(taxIncluded ? "S_TAX" : "S_KEI_TAX"));
        }
    }

    if (!headerMoney("UCHIKIN").isZero() && !komiRef.isEmpty()) {
        QString f = komiRef;
        for (const QString &r : refs(FindRows(labelled(kUchikinText), vKin_)))
            f += u'+' + r;
        const std::vector<Found> billed = FindRows(labelled(kSeikyuText), vKin_);
        if (!billed.empty())
            PutFound(billed.front(), vKin_, f, headerNumber("SASHIHIKI"));
    }
}

void InvoiceBook::valueConversion()
{
    // Values in place of formulas: the amount columns of the line rows and
    // the cover's linked totals, with the figures the program holds.
    static const char *const coverTotals[] = {
        "S_KOJI_KEI",         "S_H_FUKURIHI",       "S_H_FUKURIHI_KENPO", "S_H_FUKURIHI_KAIGO",
        "S_H_FUKURIHI_KOSEI", "S_H_FUKURIHI_JIDO",  "S_H_FUKURIHI_KOYO",  "S_H_FUKURIHI_ROSAI",
        "S_KEI",              "S_HIKAZEI",          "S_KEI_TAX",          "S_TAX",
        "S_AF_NEBIKI",        "S_KISEIKYU",         "S_KEI_KOMI",         "UCHIKIN"};
    std::vector<CoverTotal> totals;
    for (const char *field : coverTotals)
        totals.push_back({"**" + QByteArray(field), headerNumber(field)});
    totals.push_back({"**S_TOTAL", headerNumber("SASHIHIKI")});
    ConvertValues({vTanka_, vKin_, vTeika_, vNebiki_}, totals, true,
                  {{"**KAISYA", tplprint::FieldText(kaisya_, "KAISYA_NAME")}});
}

}  // namespace tplbook
