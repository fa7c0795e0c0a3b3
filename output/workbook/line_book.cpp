/*
 * Writes the blocks of a line tree as rows of a template workbook, mostly as formulas that carry
 * the stored figure as their result. The constructor resolves variables and dataset fields once,
 * then WriteBlocks takes the blocks in the order given and calls lineRow for each record. The
 * current sheet and job_.Y are the shared write position. lineRow remembers where each line
 * stands, and blockTotalLink uses that to turn a parent's cell into the sum of its child block, so
 * a parent's block has to be written before its children's.
 */
#include "output/workbook/line_book.h"

#include "output/workbook/book_formulas.h"
#include "output/workbook/xls_m.h"
#include "platform/dataset/dataset.h"

namespace tplbook {

using namespace fx;

// ---- Line fields ----

LineFields::LineFields(const ds::ClientDataSet &d, const char *keyField, const std::vector<SideNames> &names) : d_(d)
{
    // Only the key field's name varies by kind. The pointers stay bound to the dataset, so the
    // same members read whichever record is current when lineRow runs.
    key = find(keyField), kubun = find("KUBUN_FLG"), childCount = find("CHILD_COUNT"), no = find("KOMOKU_NO");
    name = find("KOMOKU_NAME"), spec = find("SHIYO"), taxFlg = find("TAX_FLG"), roumuhi = find("ROUMUHI_FLG");
    tani = find("TANI"), teika = find("TEIKA"), tenki = find("TENKI_KUBUN"), tankaMarume = find("TANKA_MARUME");
    keihiRitsu = find("KEIHI_RITSU"), keihiRiekiRitsu = find("KEIHI_RIEKI_RITSU"), keihiMarume = find("KEIHI_MARUME");
    keihiHasu = find("KEIHI_HASU_SYORI"), tekiyo = find("TEKIYO"), memo = find("MEMO"), rieki = find("RIEKI");
    riekiRitsu = find("RIEKI_RITSU"), syokeiRieki = find("SYOKEI_RIEKI");
    syokeiRiekiRitsu = find("SYOKEI_RIEKI_RITSU");
    // A side without a rate name gets a null rate here, which keeps a null name out of find().
    for (const SideNames &n : names)
        sides.push_back({find(n.su), find(n.tanka), find(n.kei), find(n.syokei), n.rate ? find(n.rate) : nullptr});
}

const ds::Field *LineFields::find(const char *fieldName) const
{
    return d_.FindField(QString::fromLatin1(fieldName));
}

bool LineFields::null(const ds::Field *f)
{
    // A missing field and a NULL value count as the same thing, so the readers below accept
    // either.
    return !f || f->IsNull();
}

QString LineFields::text(const ds::Field *f)
{
    return null(f) ? QString() : f->AsString();
}

Money LineFields::money(const ds::Field *f)
{
    return null(f) ? Money() : f->AsMoney();
}

int LineFields::count(const ds::Field *f)
{
    return null(f) ? 0 : f->AsInteger();
}

QVariant LineFields::number(const ds::Field *f)
{
    // Unlike money(), which reads NULL as zero, this keeps an empty figure distinguishable from a
    // real 0.
    return null(f) ? QVariant() : QVariant(f->AsMoney().toDouble());
}

bool LineFields::one(const ds::Field *su)
{
    return !null(su) && su->AsMoney() == Money::fromInt(1);
}

using LF = LineFields;

// ---- Line book ----

LineBook::LineBook(TF_xls_m &job, const Profile &profile, const LineKind &kind, ds::ClientDataSet &lines,
                   ds::ClientDataSet &format, ds::ClientDataSet *xlsCol)
    : TemplateBook(job, profile, format, xlsCol), lines_(lines)
{
    // names and sideVars_ grow in the same loop, so one index means the same side in sideVars_ and
    // in f_->sides. Every loop over the sides relies on that.
    std::vector<LineFields::SideNames> names;
    for (const LineKind::Side &s : kind.sides) {
        sideVars_.push_back({Var(s.suVar), Var(s.tankaVar), Var(s.kinVar), Var(s.rateVar)});
        names.push_back(s.fields);
    }
    vNo_ = Var("**NO"), vKomoku_ = Var("**KOMOKU"), vKikaku_ = Var("**KIKAKU"), vTaxFlg_ = Var("**TAX_FLG");
    vRoumuhi_ = Var("**ROUMUHI_FLG"), vTani_ = Var("**TANI"), vTeika_ = Var("**TEIKA");
    // Has to exist before the loop below, which looks the text fields up through it.
    f_ = std::make_unique<LineFields>(lines, kind.key, names);
    for (const auto &[var, field] : kind.texts)
        texts_.push_back({Var(var), f_->find(field)});
}

LineBook::~LineBook() = default;

// ---- Blocks ----

void LineBook::WriteBlocks(const tree::NodeStore &t, const std::vector<int> &blocks, const BlockRows &rows,
                           bool closing)
{
    // The entries of `blocks` are positions in this pre-order walk over the whole tree, so the
    // node ids are laid out flat first.
    std::vector<tree::NodeId> order;
    for (tree::NodeId n = t.First(); n != tree::NoNode; n = t.Next(n))
        order.push_back(n);
    const bool continuous = FormatOn("DTL_NOT_KAIPAGE_FLG");
    block_ = 0;
    for (const int entry : blocks) {
        // Numbers the blocks from 1. lineRow stores the number with the last amount cell, and
        // ExpenseAmounts compares it to stay inside one block.
        ++block_;
        const tree::NodeId node = order[size_t(entry)];
        const bool topLevel = t.Level(node) == 0;
        // Cleared for each block, otherwise a top-level block would keep the heading of the block
        // before it.
        heading = Heading();
        if (!topLevel) {
            const BlockHeading h = HeadingOf(t.Parent(node), node);
            heading.present = true;
            heading.label = h.label;
            heading.no = h.no;
            heading.name = h.name;
            heading.spec = h.spec;
        }
        const std::vector<int> &records = topLevel ? rows.Top() : rows.Of(ParentKeyOf(node));
        blockRows_ = int(records.size());

        if (kind() == Sheet::Breakdown) {
            UCHIWAKE_SET();
            UCHIWAKE_SHEET_ADD();
        }
        // Opening rows: on the continuous list a separator below the earlier
        // blocks and the heading's row.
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
            // The fields read the current record, so the move has to come before lineRow.
            lines_.SetRecNo(record);
            lineRow();
            ++job_.Y;
        }

        if (topLevel && closing)
            ClosingLines();
        FillBlockEnd(topLevel);
        if (topLevel) {
            UCHIWAKE_SET();
        } else {
            blockTotalLink(TotalOf(t.Parent(node)));
            // blockTotalLink may leave the parent's sheet selected. Going back to the last sheet
            // keeps the next block from being written there.
            book_.SetSheetNo(book_.SheetCount() - 1);
        }
    }
}

void LineBook::blockTotalLink(const BlockTotal &h)
{
    // The heading's row was written by an earlier block: its amount (or
    // unit price) becomes the total of this block's rows.
    const RowAt *at = RowOf(h.key);
    // No remembered row means there is no cell to link, and the block stands without one.
    if (!at)
        return;
    // The prefix, the row range and the item letters describe the child block, so they are taken
    // before SetSheetNo turns to the parent's sheet.
    const QString n = xlsx::SheetPrefix(CurrentSheet());
    const int g = job_.GOKEI_S_ROW, e = Row0();
    const QString k = Letters(vKomoku_);
    const QString sheet = book_.SheetName2(at->sheet);
    book_.SetSheetNo(at->sheet);
    for (size_t i = 0; i < sideVars_.size() && i < h.sides.size(); ++i) {
        const SideVars &v = sideVars_[i];
        const BlockTotal::Side &s = h.sides[i];
        // With a unit-price parent of quantity 3 the total goes into the unit price. With quantity
        // 1 and TANKA_FLG off that cell is left out of use, so the total goes into the amount.
        const bool tanka = h.unitPriceKind && (s.su != Money::fromInt(1) || TANKA_FLG);
        const int c = ColOn(sheet, tanka ? v.tanka : v.kin);
        if (c < 0)
            continue;
        const QString amounts = Range(n, Letters(v.kin), g, e);
        const QString items = Range(n, k, g, e);
        xlsx::XlsCell cell = book_.Pos(c, at->row);
        cell.Attr().PutFontColor(linkColor_);
        // Subtotal and total rows repeat amounts already in the range, so both are taken out
        // again. Lines of 100 and 200 with a subtotal of 300 give 600 - 300 = 300.
        cell.PutFunc(QStringLiteral("SUM(%1)-SUMIF(%2,%3,%1)-SUMIF(%2,%4,%1)")
                         .arg(amounts, items, kSyokeiCriterion, kGokeiCriterion),
                     (tanka ? s.tanka : s.kei).toDouble());
    }
}

// ---- Line rows ----

void LineBook::lineRow()
{
    const LineFields &f = *f_;
    const QString kubun = LF::text(f.kubun);
    // A non-zero expense rate decides first: such a line is never treated as a subtotal or total
    // below, whatever its kubun says.
    const bool expense = !LF::money(f.keihiRitsu).isZero();
    const bool subtotal = !expense && kubun == QStringLiteral("小計");
    const bool total = !expense && kubun == QStringLiteral("合計");
    const int r = Row1();

    const QString key = LF::text(f.key);
    Marker().PutStr(key);
    // blockTotalLink later finds this row by the same key.
    RememberRow(key);

    putItem(vNo_, vKomoku_, f.no, f.name, kubun == QStringLiteral("小計") || kubun == QStringLiteral("合計"));
    putText(vKikaku_, f.spec);
    putText(vTaxFlg_, f.taxFlg);
    putText(vRoumuhi_, f.roumuhi);
    for (size_t s = 0; s < sideVars_.size(); ++s)
        putFormatted(sideVars_[s].su, f.sides[s].su, "SU_FORMAT", "SU_DECIMAL_FORMAT");
    putText(vTani_, f.tani);
    putFormatted(vTeika_, f.teika, "TANKA_FORMAT", "TANKA_DECIMAL_FORMAT");
    for (size_t s = 0; s < sideVars_.size(); ++s)
        if (Has(sideVars_[s].rate) && !LF::null(f.sides[s].rate))
            At(sideVars_[s].rate).PutDouble(f.sides[s].rate->AsMoney().toDouble());
    for (size_t s = 0; s < sideVars_.size(); ++s) {
        const int var = sideVars_[s].tanka;
        if (!Has(var))
            continue;
        // The stored price picks the format: 1500 takes the whole-number one, 12.5 the decimal
        // one.
        At(var).Attr().PutFormat(
            FormatText(LF::money(f.sides[s].tanka).isWhole() ? "TANKA_FORMAT" : "TANKA_DECIMAL_FORMAT"));
        unitPrice(int(s));
    }
    if (expense) {
        ExpenseAmounts();
        LineProfit(false);
    } else if (subtotal || total) {
        for (size_t s = 0; s < sideVars_.size(); ++s)
            subtotalAmount(int(s), total);
        LineProfit(true);
    } else {
        for (size_t s = 0; s < sideVars_.size(); ++s)
            ordinaryAmount(int(s));
        LineProfit(false);
    }
    for (const auto &[var, field] : texts_)
        putText(var, field);

    const int kin = sideVars_.front().kin;
    // Totals and expenses are not remembered, so two expense lines in a row both refer to the line
    // above them: after 1000, rates of 10 and 5 give 100 and 50. The sheet prefix lets a formula
    // on another sheet reach a cover cell.
    if (!total && !expense && Has(kin)) {
        prevRef_ = (OnCover() ? xlsx::SheetPrefix(kCover) : QString()) + CellRef(kin, r);
        prevBlock_ = block_;
    }
    // Comes last because the subtotal, total and expense formulas above still need the old range
    // starts.
    RestartRanges(subtotal, total || expense);
}

// Fills the unit price in one of three ways: derived from the amount, as list price times rate, or
// as the stored number. Otherwise the cell is left alone.
void LineBook::unitPrice(int side)
{
    const LineFields &f = *f_;
    const SideVars &v = sideVars_[size_t(side)];
    const LineFields::Side &sf = f.sides[size_t(side)];
    const int r = Row1();
    if (LF::text(f.tenki) == QStringLiteral("金額") && LF::count(f.childCount) > 0) {
        // a parent that posts its children's total as its amount: the unit
        // price follows from it
        if (!Has(v.su) || !Has(v.kin))
            return;
        const QString s = CellRef(v.su, r);
        // Reverses the formula of ordinaryAmount. For a percent unit, amount 500 and quantity 50
        // give 500/50*100 = 1000, and 1000*50/100 is 500 again.
        QString body = CellRef(v.kin, r) + u'/' + s;
        if (IsPercent(LF::text(f.tani)))
            body += QStringLiteral("*100");
        const int digits = LF::null(f.tankaMarume) ? 0 : f.tankaMarume->AsInteger();
        // A quantity of 0 would divide by zero and a quantity of 1 shows no unit price, so both
        // give an empty text.
        putFormula(v.tanka, QStringLiteral("IF(AND(%1<>0,%1<>1),%2,\"\")").arg(s, RoundDigits(keiHasu_, body, digits)),
                   LF::number(sf.tanka));
        return;
    }
    if ((LF::one(sf.su) && !TANKA_FLG) || LF::null(sf.tanka))
        return;
    // List price 2000 at rate 80 gives 2000*80/100 = 1600. Both cells and both figures must exist,
    // else the stored price is written.
    if (Has(vTeika_) && Has(v.rate) && !LF::null(f.teika) && !LF::null(sf.rate))
        putFormula(v.tanka,
                   RoundWhole(keiHasu_, CellRef(vTeika_, r) + u'*' + CellRef(v.rate, r) + QStringLiteral("/100")),
                   LF::number(sf.tanka));
    else
        putNumber(v.tanka, LF::number(sf.tanka));
}

void LineBook::ordinaryAmount(int side)
{
    const LineFields &f = *f_;
    const SideVars &v = sideVars_[size_t(side)];
    const LineFields::Side &sf = f.sides[size_t(side)];
    if (!Has(v.kin) || LF::null(sf.kei))
        return;
    const bool childless = LF::count(f.childCount) == 0;
    // The product is used only where the unit price cell is filled to match: with quantity 1 and
    // TANKA_FLG off unitPrice leaves it blank. Other parents get the stored amount, which
    // blockTotalLink can replace with their block's sum.
    if (Has(v.su) && Has(v.tanka) && (TANKA_FLG || !LF::one(sf.su)) &&
        (childless || LF::text(f.tenki) == QStringLiteral("単価"))) {
        const int r = Row1();
        QString body = CellRef(v.su, r) + u'*' + CellRef(v.tanka, r);
        if (IsPercent(LF::text(f.tani)))
            body += QStringLiteral("/100");
        putFormula(v.kin, RoundWhole(keiHasu_, body), LF::number(sf.kei));
    } else {
        putNumber(v.kin, LF::number(sf.kei));
    }
}

void LineBook::subtotalAmount(int side, bool total)
{
    const int kin = sideVars_[size_t(side)].kin;
    const ds::Field *value = f_->sides[size_t(side)].syokei;
    if (!Has(kin) || LF::null(value))
        return;
    // a total whose block began on the cover sums both parts as a subtotal
    // does, its subtotal rows taken out
    const QString formula = total ? RangeSum(kin, job_.GOKEI_S_ROW, gokeiSheet_, true)
                                  : RangeSum(kin, job_.SYOKEI_S_ROW, syokeiSheet_, false);
    // An empty formula means no range to sum, so the stored subtotal stands as a plain number.
    if (formula.isEmpty())
        putNumber(kin, LF::number(value));
    else
        putFormula(kin, formula, LF::number(value));
}

void LineBook::ExpenseAmounts()
{
    const LineFields &f = *f_;
    const int kin = sideVars_.front().kin;
    const ds::Field *kei = f.sides.front().kei;
    const QString kubun = LF::text(f.kubun);
    const bool previous = kubun == QStringLiteral("経費(直前)");
    // Only the 経費(直前) kind goes on without a stored amount, since it can be worked out from the
    // line above.
    if (!Has(kin) || (!previous && LF::null(kei)))
        return;
    // The rate enters the formula as a literal, not as a cell reference: rate 5 on a sum of 12000
    // gives (12000)*5/100 = 600.
    const QString rate = LF::money(f.keihiRitsu).toShortString();
    QString body;
    if (previous) {
        // the line above in this block; across blocks the stored amount
        if (!prevRef_.isEmpty() && prevBlock_ == block_)
            body = prevRef_ + u'*' + rate + QStringLiteral("/100");
    } else {
        // a range that began on the cover sums both parts
        const bool level = kubun == QStringLiteral("経費(階層)");
        const QString sum = level ? RangeSum(kin, levelRow_, levelSheet_, true)
                                  : RangeSum(kin, sectionRow_, sectionSheet_, true);
        if (!sum.isEmpty())
            body = u'(' + sum + QStringLiteral(")*") + rate + QStringLiteral("/100");
    }
    if (body.isEmpty())
        putNumber(kin, LF::number(kei));
    else
        putFormula(kin, RoundUnit(LF::text(f.keihiHasu), body, LF::money(f.keihiMarume)), LF::number(kei));
}

}  // namespace tplbook
