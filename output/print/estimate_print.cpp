#include "output/print/estimate_print.h"

#include "output/print/template_vars.h"

#include "editors/document/document_core.h"
#include "platform/dataset/dataset.h"
#include "platform/report/report.h"

#include <memory>

namespace tplprint {

namespace {

const QString kNo = QStringLiteral("**NO");
const QString kKomoku = QStringLiteral("**KOMOKU");
const QString kKikaku = QStringLiteral("**KIKAKU");

// The cells of a heading row and of a decorated total row.
const QStringList &midashiCells()
{
    static const QStringList cells{kNo, kKomoku, kKikaku};
    return cells;
}

const QStringList &keiCells()
{
    static const QStringList cells{kKomoku,
                                   QStringLiteral("**M_KINGAKU"),
                                   QStringLiteral("**Y_KINGAKU"),
                                   QStringLiteral("**RIEKI"),
                                   QStringLiteral("**RIEKI_RITSU"),
                                   QStringLiteral("**BIKOU"),
                                   QStringLiteral("**HATTYUSAKI_CD"),
                                   QStringLiteral("**HATTYUSAKI_NAME"),
                                   QStringLiteral("**UCHIWAKE_MEMO")};
    return cells;
}

// The nodes of the tree in pre-order, collapsed branches included: entry i
// is the node of absolute index i.
std::vector<PVirtualNode> preOrder(const TMitsumoriTree &t)
{
    std::vector<PVirtualNode> order;
    for (PVirtualNode n = t.First(); n != tree::NoNode; n = t.Next(n))
        order.push_back(n);
    return order;
}

QVariant money(const Money &m)
{
    return m.toDouble();
}

}  // namespace

EstimatePrint::EstimatePrint(TemplateSink &sink, TMitsumoriDocument &doc, ds::ClientDataSet &format,
                             ds::ClientDataSet &kaisya, std::function<QString(const QString &)> kojiCd, int &y,
                             QString &printSheet, int incY)
    : TemplateDocument(sink, format, y, printSheet, incY), doc_(doc), kaisya_(kaisya), kojiCd_(std::move(kojiCd))
{
}

ds::ClientDataSet &EstimatePrint::header() const
{
    return doc_.Header();
}

ds::ClientDataSet &EstimatePrint::lines() const
{
    return doc_.Lines();
}

void EstimatePrint::Run()
{
    Opening();
    Cover();
    Breakdown();
}

void EstimatePrint::Opening()
{
    tankaFlg_ = FormatOn("TANKA_FLG");
    // Printing only the hidden levels makes no cover page: its lines then
    // start on the breakdown sheet, so that the first block begins a page
    // instead of writing to none.
    if (FormatOn("DTL_ON_HYOSHI_FLG") && FormatText("HIDE_CHILD_PRINT_FLG") != QStringLiteral("●"))
        HYOSHI_SET();
    else
        UCHIWAKE_SET();
}

std::vector<int> EstimatePrint::BlockList() const
{
    return EstimateBlockList(doc_.VST(), FormatText("HIDE_CHILD_PRINT_FLG"), FormatText("Y_FLG"));
}

std::vector<int> EstimateBlockList(const TMitsumoriTree &t, const QString &mode, const QString &yFlg)
{
    const std::vector<PVirtualNode> order = preOrder(t);
    std::vector<int> blocks;
    if (order.empty())
        return blocks;
    auto maySell = [&](PVirtualNode p) {
        if (yFlg == QStringLiteral("○"))
            return true;
        if (!yFlg.isEmpty())
            return false;
        const TMitsumoriTreeData &d = t.Data(p);
        return !d.R_M_SU.isZero() || !d.R_M_KEI.isZero();
    };
    const QString hidden = QStringLiteral("○");

    if (mode != QStringLiteral("●")) {
        blocks.push_back(0);
        int mark = t.Level(order[0]);
        for (size_t i = 0; i < order.size(); ++i) {
            const PVirtualNode n = order[i];
            const int level = t.Level(n);
            if (level > mark) {
                mark = level;
                const PVirtualNode p = t.Parent(n);
                const bool parentHidden = t.Data(p).R_HIDE_CHILD_FLG == hidden;
                if (maySell(p) && (mode == hidden || (mode.isEmpty() && !parentHidden)))
                    blocks.push_back(int(i));
                if (mode.isEmpty() && parentHidden) {
                    // on past the parent's subtree
                    while (i + 1 < order.size() && t.Level(order[i + 1]) >= mark)
                        ++i;
                }
            } else if (level < mark) {
                mark = level;
            }
        }
    } else {
        int mark = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            const PVirtualNode n = order[i];
            const int level = t.Level(n);
            if (level > mark) {
                mark = level;
                bool underHidden = false;
                PVirtualNode top = n;
                for (PVirtualNode a = t.Parent(n); a != tree::NoNode; a = t.Parent(a)) {
                    underHidden = underHidden || t.Data(a).R_HIDE_CHILD_FLG == hidden;
                    top = a;
                }
                if (underHidden && maySell(top))
                    blocks.push_back(int(i));
            } else if (level < mark) {
                mark = level;
            }
        }
    }
    return blocks;
}

QString EstimatePrint::BlockFilter(bool yFlg, bool level0, const QString &parentLinkId)
{
    QString f = level0 ? QStringLiteral("M_PRINT_FLG IS NULL AND NODE_LEVEL = 0")
                       : QStringLiteral("M_PRINT_FLG IS NULL AND P_M_LINK_ID = '") + parentLinkId + u'\'';
    if (yFlg)
        return f;
    if (level0)
        return f + QStringLiteral(
                       " AND (M_SU IS NOT NULL  OR  (CHILD_COUNT = 0 AND   M_SU IS NULL AND   Y_SU IS NULL AND   "
                       "M_SYOKEI IS NULL)  OR  (CHILD_COUNT <> 0 AND   (M_SU IS NOT NULL OR   (M_KEI IS NOT NULL AND "
                       "M_KEI <> 0)))  OR  ((KUBUN_FLG = '小計' OR    KUBUN_FLG = '合計') AND   (M_SYOKEI <> 0 OR   "
                       "(M_SYOKEI = 0 AND    Y_SYOKEI = 0))))");
    return f + QStringLiteral(
                   " AND (M_SU IS NOT NULL OR  (CHILD_COUNT = 0 AND   M_SU IS NULL AND   Y_SU IS NULL AND   M_SYOKEI "
                   "IS NULL) OR  (CHILD_COUNT <> 0 AND   (M_SU IS NOT NULL OR   (M_KEI IS NOT NULL AND M_KEI <> 0)))  "
                   "OR  ((KUBUN_FLG = '小計' OR    KUBUN_FLG = '合計') AND   (M_SYOKEI <> 0 OR   (M_SYOKEI = 0 AND    "
                   "Y_SYOKEI = 0))))");
}

void EstimatePrint::Breakdown()
{
    const std::vector<int> blocks = BlockList();
    const TMitsumoriTree &t = doc_.VST();
    const std::vector<PVirtualNode> order = blocks.empty() ? std::vector<PVirtualNode>() : preOrder(t);
    const bool yFlg = FormatOn("Y_FLG");
    bool firstBlock = true;
    ds::ClientDataSet &d = lines();
    for (const int entry : blocks) {
        const PVirtualNode first = order[size_t(entry)];
        const bool level0 = t.Level(first) == 0;
        const PVirtualNode parent = level0 ? tree::NoNode : t.Parent(first);
        label_ = doc_.KomokuLabelWrite(first);
        d.SetFilter(BlockFilter(yFlg, level0, t.Data(first).R_P_M_LINK_ID));
        d.SetFiltered(true);
        const int count = d.RecordCount();

        blockStart(parent, firstBlock);

        d.First();
        for (int i = 0; i < count; ++i) {
            PageFullCheck();
            lineRow();
            d.Next();
            ++Y;
        }

        if (level0) {
            if (FieldIsNull(header(), "TANKA_M_FLG"))
                ClosingLines();
            if (FormatOn("DTL_NOT_KAIPAGE_FLG"))
                while (Y < LinesPerPage())
                    ++Y;
            UCHIWAKE_SET();
        }
    }
    sink_.EndPage();
}

void EstimatePrint::blockStart(int parentNode, bool &firstBlock)
{
    const bool continuous = FormatOn("DTL_NOT_KAIPAGE_FLG");
    const bool onBreakdown = PRINT_SHEET == QStringLiteral("内訳");
    const bool hasParent = parentNode != tree::NoNode;
    if (continuous && onBreakdown) {
        if (firstBlock) {
            firstBlock = false;
            Guarded([&] { sink_.EndPage(); });
            UCHIWAKE_SET();
            sink_.BeginPage(PRINT_SHEET, QStringLiteral("1"));
            PAGE_HEADER_WRITE();
            Y = 0;
        } else {
            ++Y;  // one empty row between two blocks
        }
        PageFullCheck();
        if (hasParent) {
            headingRow(parentNode);
            ++Y;
        }
    } else if (onBreakdown) {
        PageBreak(true);
    } else if (hasParent) {
        if (firstBlock) {
            firstBlock = false;
            Y = 0;
            headingRow(parentNode);
            ++Y;
        } else if (!continuous) {
            PageBreak(true);
        } else {
            ++Y;
            headingRow(parentNode);
            ++Y;
        }
    }
    // the level-0 block on the cover sheet goes on at Y
}

void EstimatePrint::headingRow(int parentNode)
{
    const TMitsumoriTreeData &p = doc_.VST().Data(parentNode);
    MIDASHI_FONT_SET(midashiCells());
    Str(kNo, p.R_KOMOKU_NO);
    Str(kKomoku, p.R_KOMOKU_NAME);
    Str(kKikaku, p.R_TEKIYO);
}

void EstimatePrint::lineRow()
{
    const ds::ClientDataSet &d = lines();
    const QString kubun = FieldText(d, "KUBUN_FLG");
    const bool total = kubun == QStringLiteral("小計") || kubun == QStringLiteral("合計");
    const QString suWhole = FormatText("SU_FORMAT");
    const QString suFrac = FormatText("SU_DECIMAL_FORMAT");
    const QString tankaWhole = FormatText("TANKA_FORMAT");
    const QString tankaFrac = FormatText("TANKA_DECIMAL_FORMAT");

    if (total)
        KEI_FONT_SET(keiCells());
    Str(kNo, FieldText(d, "KOMOKU_NO"));
    if (total)
        Indent(kKomoku, report::kTotalLabelIndent);
    Str(kKomoku, FieldText(d, "KOMOKU_NAME"));
    Str(kKikaku, FieldText(d, "SHIYO"));
    Str(QStringLiteral("**TAX_FLG"), FieldText(d, "TAX_FLG"));
    Str(QStringLiteral("**ROUMUHI_FLG"), FieldText(d, "ROUMUHI_FLG"));
    auto quantity = [&](const char *field, const QString &var) {
        if (FieldIsNull(d, field))
            return;
        const Money su = FieldMoney(d, field);
        Format(var, NumberFormat(su, suWhole, suFrac));
        Value(var, money(su));
    };
    quantity("M_SU", QStringLiteral("**M_SU"));
    quantity("Y_SU", QStringLiteral("**Y_SU"));
    Str(QStringLiteral("**TANI"), FieldText(d, "TANI"));
    Format(QStringLiteral("**TEIKA"), NumberFormat(FieldMoney(d, "TEIKA"), tankaWhole, tankaFrac));
    Value(QStringLiteral("**TEIKA"), FieldValue(d, "TEIKA"));
    Value(QStringLiteral("**NEBIKI_RITSU"), FieldValue(d, "NEBIKI_RITSU"));
    Value(QStringLiteral("**SHIKIRI_RITSU"), FieldValue(d, "SHIKIRI_RITSU"));
    auto unitPrice = [&](const char *suField, const char *field, const QString &var) {
        const bool one = !FieldIsNull(d, suField) && FieldMoney(d, suField) == Money::fromInt(1);
        if (one && !tankaFlg_)
            return;
        Format(var, NumberFormat(FieldMoney(d, field), tankaWhole, tankaFrac));
        Value(var, FieldValue(d, field));
    };
    unitPrice("M_SU", "M_TANKA", QStringLiteral("**M_TANKA"));
    unitPrice("Y_SU", "Y_TANKA", QStringLiteral("**Y_TANKA"));
    Value(QStringLiteral("**M_KINGAKU"), FieldValue(d, total ? "M_SYOKEI" : "M_KEI"));
    Value(QStringLiteral("**Y_KINGAKU"), FieldValue(d, total ? "Y_SYOKEI" : "Y_KEI"));
    Value(QStringLiteral("**RIEKI"), FieldValue(d, total ? "SYOKEI_RIEKI" : "RIEKI"));
    Value(QStringLiteral("**RIEKI_RITSU"), FieldValue(d, total ? "SYOKEI_RIEKI_RITSU" : "RIEKI_RITSU"));
    Str(QStringLiteral("**BIKOU"), FieldText(d, "TEKIYO"));
    Str(QStringLiteral("**HATTYUSAKI_CD"), FieldText(d, "HATTYUSAKI_CD"));
    Str(QStringLiteral("**HATTYUSAKI_NAME"), FieldText(d, "HATTYUSAKI_NAME"));
    Str(QStringLiteral("**UCHIWAKE_MEMO"), FieldText(d, "MEMO"));
    Str(QStringLiteral("**SYUKEI_NAME"), FieldText(d, "SYUKEI_NAME"));
}

void EstimatePrint::PAGE_HEADER_WRITE()
{
    const ds::ClientDataSet &h = header();
    if (FormatText("DTL_NOT_KAIPAGE_FLG").isEmpty())
        HeaderStr(QStringLiteral("**MIDASHI"), label_);
    HeaderStr(QStringLiteral("**KAISYA"), FieldText(kaisya_, "KAISYA_NAME"));
    HeaderStr(QStringLiteral("**M_NO"), FieldText(h, "M_NO"));
    HeaderStr(QStringLiteral("**KOJI"), FieldText(h, "KOJI_NAME"));
    if (!FieldIsNull(h, "M_DATE"))
        HeaderValue(QStringLiteral("**M_DATE"), FieldValue(h, "M_DATE"));
    HeaderStr(QStringLiteral("**KOKYAKU"), tplvars::Kokyaku(h));
}

// ---- Closing lines ----

namespace {

struct Closing {
    const char *label;
    std::function<bool()> when;
    const char *mKingaku;
    const char *yKingaku = nullptr;
    const char *rieki = nullptr;
    const char *riekiRitsu = nullptr;
    const char *bikou = nullptr;
    bool welfareBreakdownBefore = false;  // the welfare detail rows come first
};

}  // namespace

void EstimatePrint::ClosingLines()
{
    const ds::ClientDataSet &h = header();
    auto nonZero = [&](const char *f) { return [&h, f] { return !FieldMoney(h, f).isZero(); }; };
    auto notNull = [&](const char *f) { return [&h, f] { return !FieldIsNull(h, f); }; };
    const bool taxPrint = FieldText(h, "TAX_PRINT") == QStringLiteral("消費税出力");
    auto withTax = [taxPrint](std::function<bool()> c) { return [taxPrint, c] { return taxPrint && c(); }; };
    auto always = [] { return true; };
    const bool welfare = !FieldMoney(h, "M_H_FUKURIHI").isZero();
    auto hasWelfare = [welfare] { return welfare; };

    std::vector<Closing> rows;
    const Closing kojiKei{"[工　事　計]", hasWelfare, "M_KOJI_KEI", "Y_KOJI_KEI", "KOJI_KEI_RIEKI",
                          "KOJI_KEI_RIEKI_RITSU"};
    const Closing fukurihi{"[法定福利費]", hasWelfare, "M_H_FUKURIHI", "Y_H_FUKURIHI", nullptr, nullptr, nullptr, true};
    const Closing keiKomi{"[税込み合計]", always, "M_KEI_KOMI", "Y_KEI_KOMI", "KEI_KOMI_RIEKI", "KEI_KOMI_RIEKI_RITSU"};
    if (FieldText(h, "TANKA_KUBUN") != QStringLiteral("税込")) {
        rows = {{"[値　　　引]", nonZero("M_BE_NEBIKI"), "M_BE_NEBIKI", nullptr, nullptr, nullptr, "M_BE_NEBIKI_TEKIYO"},
                kojiKei,
                fukurihi,
                {"[合　　　計]", notNull("M_KEI"), "M_KEI", "Y_KEI", "KEI_RIEKI", "KEI_RIEKI_RITSU"},
                {"[うち非課税]", withTax(nonZero("M_HIKAZEI")), "M_HIKAZEI", "Y_HIKAZEI"},
                {"[消　費　税]", withTax(notNull("M_TAX")), "M_TAX", "Y_TAX"},
                {"[値　　　引]", withTax(nonZero("M_AF_NEBIKI")), "M_AF_NEBIKI", nullptr, nullptr, nullptr,
                 "M_AF_NEBIKI_TEKIYO"},
                {"[税込み合計]", withTax(notNull("M_KEI_KOMI")), "M_KEI_KOMI", "Y_KEI_KOMI", "KEI_KOMI_RIEKI",
                 "KEI_KOMI_RIEKI_RITSU"}};
    } else {
        rows = {{"[値　　　引]", nonZero("M_AF_NEBIKI"), "M_AF_NEBIKI", nullptr, nullptr, nullptr, "M_AF_NEBIKI_TEKIYO"},
                kojiKei,
                fukurihi,
                keiKomi,
                {"[うち非課税]", nonZero("M_HIKAZEI"), "M_HIKAZEI", "Y_HIKAZEI"},
                {"[消　費　税]", always, "M_TAX", "Y_TAX"}};
    }
    const bool breakdown = welfare && FormatOn("H_FUKURIHI_DTL_FLG");
    for (const Closing &c : rows) {
        if (!c.when())
            continue;
        if (c.welfareBreakdownBefore && breakdown)
            welfareBreakdown();
        Values values;
        auto amount = [&](const QString &var, const char *f) {
            if (f)
                values.emplace_back(var, money(FieldMoney(h, f)));
        };
        amount(QStringLiteral("**M_KINGAKU"), c.mKingaku);
        amount(QStringLiteral("**Y_KINGAKU"), c.yKingaku);
        amount(QStringLiteral("**RIEKI"), c.rieki);
        amount(QStringLiteral("**RIEKI_RITSU"), c.riekiRitsu);
        if (c.bikou)
            values.emplace_back(QStringLiteral("**BIKOU"), FieldText(h, c.bikou));
        ClosingLineBlock(keiCells(), QString::fromUtf8(c.label), values);
        if (c.welfareBreakdownBefore && breakdown)
            ++Y;  // one empty row after the welfare cost
    }
}

void EstimatePrint::welfareBreakdown()
{
    const ds::ClientDataSet &h = header();
    struct Insurance {
        const char *name, *rate, *ratio, *m, *y;
    };
    static const Insurance insurances[] = {
        {"KENPO_STR", "KENPO_RITSU", "KENPO_K_RITSU", "M_H_FUKURIHI_KENPO", "Y_H_FUKURIHI_KENPO"},
        {"KAIGO_STR", "KAIGO_RITSU", "KAIGO_K_RITSU", "M_H_FUKURIHI_KAIGO", "Y_H_FUKURIHI_KAIGO"},
        {"KOSEI_STR", "KOSEI_RITSU", "KOSEI_K_RITSU", "M_H_FUKURIHI_KOSEI", "Y_H_FUKURIHI_KOSEI"},
        {"JIDO_STR", "JIDO_RITSU", "JIDO_K_RITSU", "M_H_FUKURIHI_JIDO", "Y_H_FUKURIHI_JIDO"},
        {"KOYO_STR", "KOYO_RITSU", "KOYO_K_RITSU", "M_H_FUKURIHI_KOYO", "Y_H_FUKURIHI_KOYO"},
        {"ROSAI_STR", "ROSAI_RITSU", "ROSAI_K_RITSU", "M_H_FUKURIHI_ROSAI", "Y_H_FUKURIHI_ROSAI"},
    };
    const QString suWhole = FormatText("SU_FORMAT");
    const QString suFrac = FormatText("SU_DECIMAL_FORMAT");
    ++Y;  // one empty row after the work total
    for (const Insurance &i : insurances) {
        const Money m = FieldMoney(h, i.m);
        const Money y = FieldMoney(h, i.y);
        if (m.isZero() && y.isZero())
            continue;
        PageFullCheck();
        Str(kKomoku, FieldText(h, i.name));
        const Money ratio = FieldMoney(h, i.ratio);
        if (ratio != Money::fromInt(100))
            Str(kKikaku, QStringLiteral("加入比率（") + ratio.toShortString() + QStringLiteral("%）"));
        const Money rate = FieldMoney(h, i.rate);
        for (const QString &var : {QStringLiteral("**M_SU"), QStringLiteral("**Y_SU")}) {
            Format(var, NumberFormat(rate, suWhole, suFrac));
            Value(var, money(rate));
        }
        Str(QStringLiteral("**TANI"), QStringLiteral("%"));
        Value(QStringLiteral("**M_TANKA"), money(FieldMoney(h, "M_ROUMUHI")));
        Value(QStringLiteral("**Y_TANKA"), money(FieldMoney(h, "Y_ROUMUHI")));
        Value(QStringLiteral("**M_KINGAKU"), money(m));
        Value(QStringLiteral("**Y_KINGAKU"), money(y));
        ++Y;
    }
}

}  // namespace tplprint
