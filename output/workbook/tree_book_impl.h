/*
 * Supplies the parts that the books of tree-shaped documents share: the cover, the sheet header
 * values and the headings of blocks. Everything is read through doc_, with the header row for the
 * cover and the VST tree for headings, while cover_ names the fields and variables that differ
 * between document kinds. CoverBlock writes straight into book_; SheetHeader and HeadingOf only
 * return values.
 */
#pragma once
// The members of TreeBook (line_book.h), included by the book of each kind
// with its document's declaration, which instantiates them once.

#include "output/print/template_document.h"
#include "output/workbook/line_book.h"

namespace tplbook {

template <class Document>
TreeBook<Document>::TreeBook(TF_xls_m &job, const Profile &profile, const LineKind &kind,
                             const tplvars::DocumentProfile &cover, Document &doc, ds::ClientDataSet &format,
                             ds::ClientDataSet &kaisya, ds::ClientDataSet *xlsCol)
    : LineBook(job, profile, kind, doc.Lines(), format, xlsCol), doc_(doc), kaisya_(kaisya), cover_(cover)
{
}

template <class Document>
ds::ClientDataSet &TreeBook<Document>::header() const
{
    return doc_.Header();
}

template <class Document>
ds::ClientDataSet &TreeBook<Document>::lines() const
{
    return doc_.Lines();
}

template <class Document>
bool TreeBook<Document>::headerNull(const char *field) const
{
    return tplprint::FieldIsNull(header(), field);
}

template <class Document>
Money TreeBook<Document>::headerMoney(const char *field) const
{
    return tplprint::FieldMoney(header(), field);
}

template <class Document>
double TreeBook<Document>::headerNumber(const char *field) const
{
    return headerMoney(field).toDouble();
}

template <class Document>
void TreeBook<Document>::CoverBlock()
{
    const ds::ClientDataSet &h = header();
    const QString kojiId = tplprint::FieldText(h, "KOJI_ID");
    QString kojiCd;
    // A header without KOJI_ID skips the lookup, so kojiCd stays empty and the cover is still
    // written.
    if (!kojiId.isEmpty())
        Guarded([&] { kojiCd = doc_.Module().GET_KOJI_CD(kojiId); });

    tplvars::Write(book_, tplvars::DocumentHeader(h, cover_, kojiCd));
    // CoverAmounts may return several lists; they are written in its order, between the header
    // variables and the company's.
    for (const tplvars::VarList &amounts : CoverAmounts())
        tplvars::Write(book_, amounts);
    tplvars::Write(book_, tplvars::Company(kaisya_));
    tplvars::Write(book_, tplvars::Staff(h, cover_));
    tplvars::WriteStamp(book_, tplprint::FieldText(h, "IMAGE1"), format_);
}

// The number and date entries take both variable name and field from cover_; the date is passed as
// a field value, the others as text.
template <class Document>
std::vector<HeaderValue> TreeBook<Document>::SheetHeader() const
{
    const ds::ClientDataSet &h = header();
    return {{"**KAISYA", tplprint::FieldText(kaisya_, "KAISYA_NAME")},
            {cover_.noVar, tplprint::FieldText(h, cover_.noField)},
            {"**KOJI", tplprint::FieldText(h, "KOJI_NAME")},
            {cover_.dateVar, tplprint::FieldValue(h, cover_.dateField), true},
            {"**KOKYAKU", tplvars::Kokyaku(h)}};
}

// The label comes from the block's first line, but number, name and specification come from its
// parent, so both nodes must belong together.
template <class Document>
LineBook::BlockHeading TreeBook<Document>::HeadingOf(tree::NodeId parent, tree::NodeId first) const
{
    const auto &p = doc_.VST().Data(parent);
    return {doc_.KomokuLabelWrite(first), p.R_KOMOKU_NO, p.R_KOMOKU_NAME, p.R_SHIYO};
}

}  // namespace tplbook
