#pragma once
// The line rows of the document workbooks, written once for every kind:
//  - LineFields: the fields of a line (estimate, invoice or order), found
//    once by name, with one side of quantity, unit price, amount and
//    subtotal per amount column of the kind;
//  - LineBook: a document of a line tree (estimate, invoice) on the
//    template-book frame: the block loop, the line row with its unit-price,
//    amount, subtotal and expense formulas per side, and each heading's
//    amount (or unit price) linked to the total of its block.
// A kind gives its descriptor (LineKind: the line's key field, the
// variables and fields of each side, the texts after the amounts) and its
// tree (the heading and block total of a parent node).

#include "output/print/template_vars.h"
#include "output/workbook/template_book.h"

#include "platform/dataset/money.h"
#include "platform/tree/node_store.h"

#include <memory>
#include <vector>

namespace ds {
class Field;
}

namespace tplbook {

class BlockRows;

// The fields of a line, found once; a field the kind lacks is null.
struct LineFields {
    // The field names of one amount side.
    struct SideNames {
        const char *su, *tanka, *kei, *syokei;
        const char *rate = nullptr;  // the list-price rate the unit price follows
    };
    struct Side {
        const ds::Field *su, *tanka, *kei, *syokei, *rate;
    };
    LineFields(const ds::ClientDataSet &d, const char *key, const std::vector<SideNames> &sides);

    // `key` names the line in column 0 (M_LINK_ID, S_LINK_ID, T_SUB_ID).
    const ds::Field *key, *kubun, *childCount, *no, *name, *spec, *taxFlg, *roumuhi, *tani, *teika, *tenki,
        *tankaMarume, *keihiRitsu, *keihiRiekiRitsu, *keihiMarume, *keihiHasu, *tekiyo, *memo, *rieki, *riekiRitsu,
        *syokeiRieki, *syokeiRiekiRitsu;
    std::vector<Side> sides;

    const ds::Field *find(const char *name) const;

    static bool null(const ds::Field *f);
    static QString text(const ds::Field *f);
    static Money money(const ds::Field *f);
    static int count(const ds::Field *f);
    // The number of a field, null when the field is.
    static QVariant number(const ds::Field *f);
    // A quantity of exactly 1.
    static bool one(const ds::Field *su);

private:
    const ds::ClientDataSet &d_;
};

// The line row of a kind.
struct LineKind {
    // One amount side: its variables and fields.
    struct Side {
        const char *suVar, *tankaVar, *kinVar;
        const char *rateVar;  // the list-price rate's variable
        LineFields::SideNames fields;
    };
    const char *key;  // the line's key field, written in column 0
    std::vector<Side> sides;
    // The texts after the amounts: variable and field.
    std::vector<std::pair<const char *, const char *>> texts;
};

class LineBook : public TemplateBook {
public:
    ~LineBook() override;

protected:
    LineBook(TF_xls_m &job, const Profile &profile, const LineKind &kind, ds::ClientDataSet &lines,
             ds::ClientDataSet &format, ds::ClientDataSet *xlsCol);

    // A block's heading, from the parent line above the block.
    struct BlockHeading {
        QString label, no, name, spec;
    };
    // The parent line's link to its block's total: its key, the amount
    // sides (the unit price takes the total when the parent passes its
    // children's total up as its unit price and its quantity is not 1).
    struct BlockTotal {
        QString key;
        bool unitPriceKind = false;
        struct Side {
            Money su, tanka, kei;
        };
        std::vector<Side> sides;
    };
    // The blocks `blocks` (absolute pre-order indexes of their first
    // nodes) of `tree`, their lines by `rows` under the parent key
    // `parentKey(first)`: each block's sheet, heading row, line rows and,
    // after the top-level lines, ClosingLines when `closing`.
    void WriteBlocks(const tree::NodeStore &tree, const std::vector<int> &blocks, const BlockRows &rows,
                     bool closing);
    virtual BlockHeading HeadingOf(tree::NodeId parent, tree::NodeId first) const = 0;
    virtual QString ParentKeyOf(tree::NodeId first) const = 0;
    virtual BlockTotal TotalOf(tree::NodeId parent) const = 0;
    virtual void ClosingLines() = 0;

    // ---- Line rows ----
    void lineRow();
    // The profit cells of a line (the estimate's), after its amounts.
    virtual void LineProfit(bool /*subtotalKind*/) {}
    // An expense line's amounts: the first side's by its kind and rate.
    virtual void ExpenseAmounts();
    void unitPrice(int side);
    void ordinaryAmount(int side);
    void subtotalAmount(int side, bool total);

    ds::ClientDataSet &lines_;
    QString keiHasu_;
    std::unique_ptr<LineFields> f_;
    struct SideVars {
        int su, tanka, kin, rate;
    };
    std::vector<SideVars> sideVars_;
    int vNo_, vKomoku_, vKikaku_, vTaxFlg_, vRoumuhi_, vTani_, vTeika_;
    std::vector<std::pair<int, const ds::Field *>> texts_;

private:
    void blockTotalLink(const BlockTotal &total);

    // The amount cell of the last ordinary or subtotal line and the block
    // it stands in: an expense line on the preceding line refers to it only
    // within its own block.
    QString prevRef_;
    int prevBlock_ = -1;
    int block_ = 0;
};

// A document of a line tree (estimate, invoice) on the line book: the
// document, the company row and the kind's cover profile; the cover's
// header, company, staff and stamp around the kind's amounts, the header of
// every breakdown sheet and each block's heading. The members are defined
// in tree_book_impl.h, instantiated once by each kind.
template <class Document>
class TreeBook : public LineBook {
protected:
    TreeBook(TF_xls_m &job, const Profile &profile, const LineKind &kind, const tplvars::DocumentProfile &cover,
             Document &doc, ds::ClientDataSet &format, ds::ClientDataSet &kaisya, ds::ClientDataSet *xlsCol);

    void CoverBlock() override;
    // The kind's amounts on the cover, after its header.
    virtual std::vector<tplvars::VarList> CoverAmounts() const = 0;
    std::vector<HeaderValue> SheetHeader() const override;
    BlockHeading HeadingOf(tree::NodeId parent, tree::NodeId first) const override;

    ds::ClientDataSet &header() const;
    ds::ClientDataSet &lines() const;
    bool headerNull(const char *field) const;
    Money headerMoney(const char *field) const;
    double headerNumber(const char *field) const;

    Document &doc_;
    ds::ClientDataSet &kaisya_;
    const tplvars::DocumentProfile &cover_;
};

}  // namespace tplbook
