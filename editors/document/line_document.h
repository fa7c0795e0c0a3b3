#pragma once
// A document with a line tree over its lines: the tree built from the lines,
// the focused line, the page the grids show, level and page moves. The kind's
// traits name its node record, its line fields and its tree build; each kind
// instantiates the template once, in its own source (line_document_impl.h).

#include "editors/document/open_document.h"

#include "editors/document/whole_or_nothing.h"
#include "data/rules/rounding.h"

#include "platform/dataset/dataset.h"
#include "platform/tree/node_store.h"

#include <QMetaObject>
#include <QString>

#include <QList>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <optional>

namespace readlines {
class ReadTree;
}

namespace doc {

// What a level move did.
enum class Nav {
    Nothing,     // nothing moved
    Focused,     // `node` is now the focused line, its page shown
    ShowCover,   // no line or a top line: the window shows the cover view
    NeedsChild,  // `node` has no child line yet: the caller creates its first one
};
struct Navigation {
    Nav what = Nav::Nothing;
    tree::NodeId node = tree::NoNode;  // set for Focused and NeedsChild
};

// The two status-bar texts of the focused line ("階層レベル:  2", "行:  3 / 12").
struct RecordCountTexts {
    QString level;
    QString row;
};

// The line-settings answers of a new lower level.
struct TenkiSettings {
    bool tanka = true;           // the children's sum becomes the unit price (else the amount)
    bool hideChild = false;      // the lower level prints as a hidden level
    QString tankaMarume = QStringLiteral("0");  // decimals of a unit price computed back
};
// The values of an expense line (諸経費行).
struct KeihiValues {
    QString kubun = QStringLiteral("経費(直前)");  // "経費(小計)", "経費(階層)" or "経費(直前)"
    QString tekiyo;
    QString hasuSyori = QStringLiteral("切捨て");
    int marume = 1;
    QString komokuNo, komokuName, shiyo, tani, memo, syukeiName;
    QVariant su;                 // null: no quantity
    double ritsu = 0;
    double riekiRitsu = 0;
};
// Which lines the numbering leaves without a number.
enum class NumberSkip { NoQuantity, NoAmount, None };

// Traits: `Data` (the node record); `subId`, `parentLink` (line field names);
// `rSubId`, `rLink`, `rParentLink` (the record's members);
// `static void Build(tree::Tree<Data> &, ds::ClientDataSet &)`; for the line
// operations (line_operations_impl.h): `linkProcedure` (draws a link id),
// `suField`, `keiField` (the selling quantity and amount), `costSuField`
// (null: no cost side), `emptiedParent` (cleared when a line loses its last
// child), `numberField` (the document number in the header), `prefix` (of the
// kind's own line fields, "M_"/"S_"), `RollUp(m, node)`, `SetNode(m, node, row)`.
template <class Tr>
class TLineDocument : public TOpenDocument {
public:
    using Traits = Tr;
    using Data = typename Tr::Data;
    using Tree = tree::Tree<Data>;
    using Node = tree::NodeId;

    TLineDocument(const DocumentKind &kind, TDM_db_m &m, TDM_db_lookup &lookup);
    ~TLineDocument() override;

    Tree &LineTree() { return tree_; }
    const Tree &LineTree() const { return tree_; }

    // Builds the tree from the lines and shows the top page, first node focused.
    void A_MAKE_VST();
    // Rebuilds the tree keeping expansions, focus, the shown page and the
    // current row.
    void A_RE_MAKE_VST();
    // Selects and focuses the node of a line; NoNode when none.
    Node LocateNode(const QString &subId);
    // The page filter of a node: "<parent link> = '<id>'" or "NODE_LEVEL = 0".
    QString PageFilter(Node node) const;
    // Shows the page of `node` (refilters, never reloads).
    bool ShowPage(Node node);
    // Moves the lines' current row to the node's row.
    bool DataSetLocate(Node node);
    // Focuses `node`, shows its page and moves to its row.
    void FocusLine(Node node);
    // The focused line follows the lines' current row (see TMitsumoriDocument).
    bool FollowCurrentRow();
    std::function<void()> OnFocusFollowed;
    std::function<void()> OnPageChanged;

    Navigation A_VST_UP();
    Navigation A_VST_DOWN();
    Node A_UCHIWAKE_PRIOR();
    Node A_UCHIWAKE_NEXT();
    RecordCountTexts Record_Count() const;
    void SetFullExpanded(bool expanded);

    // Breadcrumb of a line: its ancestors' names joined by " - ".
    QString KomokuLabelWrite(Node node) const;
    static QString GetKomokuName(const Data &d);

    // ---- Line operations (line_operations_impl.h) ----
    // Rows never move: the k-th child node of a node stands for the k-th row
    // of its page, so a command shifts contents between rows and lets the
    // roll-up re-sum afterwards. Each command that changes lines does nothing
    // beyond the lock message on a locked document, records one undo point
    // before it changes anything and returns whether it changed the lines.
    using TenkiSettings = doc::TenkiSettings;
    using KeihiValues = doc::KeihiValues;
    using NumberSkip = doc::NumberSkip;
    static const QString SyokeiName;         // "[小　　　計]"
    static const QString GokeiName;          // "[合　　　計]"
    static const QString DeleteQuestionText;
    static const QString DeleteMissingText;
    static const QString GokeiTopLevelText;
    static const QString ParentPasteText;
    static const QString ChildrenPasteText;
    // An empty line before the focused one; without a focused line a row is
    // appended. The current row is the new line.
    bool A_INSERT();
    // Rows shift for an empty line before the focused node (the caller has
    // switched the insert flag on and recorded its undo point).
    void INSERT_SUB();
    // Whether the focused line may get a first child (ordinary, no expense).
    bool FirstChildAllowed() const;
    static QString FirstChildQuestionText(const QString &komokuName);
    // The first child of the focused line after the question and the line
    // settings were answered: the settings and clearings of the parent
    // ("※", "●" and the summary class each with its message), then the
    // child line, focused.
    bool CreateFirstChild(const TenkiSettings &settings);
    // A new last child of the focused line, focused, one level down.
    bool A_INS_MEISAI();
    // Deletes `selected` (the focused line when empty) with everything below
    // them. `ask`: the setting asks first. All or nothing: a row missing
    // half-way puts every line back as it was.
    bool A_DELETE(const QList<Node> &selected, bool ask);
    bool DELETE_SUB(Node DelNode);
    bool A_MOVE_UP();
    bool A_MOVE_DOWN();
    // A subtotal right after the focused line; a page total at the end of a
    // lower page (refused on the top level); an expense line right after the
    // focused line.
    bool A_SYOKEI();
    bool A_GOKEI();
    bool A_SYOKEIHI(const KeihiValues &values);
    // The values of the current expense line; false on another line.
    bool ReadKeihi(KeihiValues &values) const;
    // Rewrites the current expense line.
    bool A_SYOKEIHI_LOAD(const KeihiValues &values);
    // The copy buffer: link id (10 characters) + line kind per copied line,
    // topmost lines only, in tree order.
    QStringList SL_COPY_LIST;
    bool CUT_FLG = false;
    QString BUF_LINK_ID;
    // Fills the buffer from `selected` (the focused line when empty).
    bool A_REC_COPY(const QList<Node> &selected);
    bool A_REC_CUT(const QList<Node> &selected);
    // Writes the one buffered line with its subtree over the focused empty
    // line.
    bool A_REC_PASTE();
    // Inserts the buffered lines before the focused line; after a cut the
    // cut lines are deleted, so the lines move.
    bool A_REC_COPY_INSERT();
    // Writes the line BUF_LINK_ID and its subtree into the focused line.
    void PASTE_SUB();

    // ---- Lines read from another document ----
    // Fills the copy buffer with the topmost checked lines of the read tree
    // of another document (CUT_FLG off). False when none is checked.
    bool A_REC_COPY_FROM_LIST(const readlines::ReadTree &list);
    // Inserts the buffered lines before the focused line, each with its
    // branch as the read tree has it, values from `source` (the read
    // dataset; a field of this kind's prefix takes the source's field of the
    // other kind when the source has no field of its name, so an estimate's
    // selling side fills an invoice's): fresh ids and links, one undo step,
    // the roll-up at the end. All or nothing: a failure or a refusal leaves
    // the lines and the undo stack as before.
    bool A_REC_COPY_INSERT_FROM_LIST(const readlines::ReadTree &list, ds::ClientDataSet &source);
    // Writes the read line BUF_LINK_ID into the focused line and its branch
    // below it.
    void PASTE_SUB_FROM_LIST(const readlines::ReadTree &list, ds::ClientDataSet &source);

    // ---- Line settings and numbering ----
    // The transfer settings of the focused line as the line-settings dialog
    // shows them; nothing when there is no focused line.
    std::optional<TenkiSettings> ReadTenki();
    // "下層金額の転記先を変更": writes the settings into the focused parent
    // line and rolls its children up into it by them; one undo step.
    // False (nothing changed) when locked or the line has no children.
    bool A_TENKI_KUBUN_EDIT(const TenkiSettings &settings);
    // "No": numbers the focused line's page in page order with
    // `numberText(n)`; subtotal and total lines keep theirs and do not
    // count, lines without a quantity (amount) get none. One undo step.
    bool A_KOMOKU_NO(const std::function<QString(int)> &numberText, NumberSkip skip);
    // Whether another document of this kind uses this one's number: nothing
    // when the number is empty (no marker) or the connection check fails.
    // The number and the own id are bound.
    std::optional<bool> A_NO_CHECK() const;

    // ---- Recalculation ----
    // "金額の再計算": leaf prices from list price and rates, every ordinary
    // line's amounts by KEI_HASU, each written level rolled up once; the
    // welfare cost recomputed.
    void A_KINGAKU_RECALC();
    // "計算方法の設定": the price basis ("税抜"/"税込") and the rounding of
    // amounts and of tax written in this order and posted, then the amounts
    // recalculated. One undo step; locked: the lock message, nothing changed.
    bool SetRounding(const QString &tankaKubun, const QString &keiHasu, const QString &taxHasu);
    // The non-taxable mark "※" of the current line on or off and posted (the
    // roll-up recomputes the non-taxable sum). Refused (false, nothing
    // changed) when locked, on a line with children and on a subtotal or
    // total line. One undo step.
    bool A_HIKAZEI_EDIT(bool hikazei);
    // The breadcrumb of the page shown.
    QString L_KOMOKU_NAME;
    // The parent link of the page shown last.
    QString SV_P_LINK_ID;

protected:
    // Page-break rows of the shown level (the kind's routine).
    virtual void pageRowsChanged() = 0;
    // This document is the one the line rules reach.
    virtual bool isCurrent() const = 0;
    // The window's action states follow the document.
    virtual void actionControl() = 0;
    // "再集計" with its message when the total changed.
    virtual bool allRecalc() = 0;
    void buildView() override { A_MAKE_VST(); }
    // After an import replaced the lines: the tree built on them and the
    // header's totals following them (the kind's first rule of the header
    // chain, on <prefix>SUM_UCHIWAKE).
    void followImportedLines();
    bool moveLine(bool down);
    // The start of a header command: refused on a closed or locked document
    // (the lock message when `lockMessage`) and, with `needRow`, without a
    // header row; else one undo point and the header in edit.
    bool beginHeaderEdit(bool lockMessage, bool needRow);
    bool insertAfterFocused(const std::function<void(ds::ClientDataSet &)> &write);
    // Runs `work`, a line command that adds lines, all or nothing: when it
    // is stopped half-way (a new line's id not drawn because the line to
    // the server is gone, which NewRowId has told) or fails, the lines, the
    // tree and the focus are put back as they stood. A stop returns false;
    // any other error goes on.
    bool allOrNothing(const std::function<bool()> &work);
    // Inserts before the focused line, one after another, a line for each
    // entry of SL_COPY_LIST but page totals, its content written by
    // `pasteOne` on the focused new line; stops the command (ds::Abort) with
    // its message at an entry that is an ancestor of the place. Returns how
    // many lines it inserted.
    int insertEntries(const std::function<void()> &pasteOne);
    // Puts the lines and the header back as `kept` holds them and rebuilds
    // the tree.
    void putBack(SavePoints &kept);
    void afterUndo(const QString &lineId) override;
    void clearViews() override;
    void postLines();
    Node uchiwakeStep(bool forward);

    // The document moves the current row itself for as long as it lives.
    struct OwnMoves {
        explicit OwnMoves(int &n) : n_(n) { ++n_; }
        ~OwnMoves() { --n_; }
        OwnMoves(const OwnMoves &) = delete;
        OwnMoves &operator=(const OwnMoves &) = delete;
        int &n_;
    };

    // Lines are being inserted (ON_INSERT_FLG) for as long as it lives. The
    // line rules leave the lines' in-memory figures (a line's profit) alone
    // meanwhile, while contents move from row to row; when the outermost one
    // ends, every row's figures are computed afresh from its own content.
    struct Inserting {
        explicit Inserting(TLineDocument &d) : d_(d), was_(d.inserting_) { d_.inserting_ = true; }
        ~Inserting()
        {
            d_.inserting_ = was_;
            if (was_)
                return;
            if (d_.recalcHeld_ > 0)
                d_.recalcPending_ = true;
            else
                d_.recalcLines();
        }
        Inserting(const Inserting &) = delete;
        Inserting &operator=(const Inserting &) = delete;
        TLineDocument &d_;
        const bool was_;
    };
    // A command that inserts line after line (a paste of many) computes the
    // figures once, when it ends, not once for every line it inserts.
    struct HoldRecalc {
        explicit HoldRecalc(TLineDocument &d) : d_(d) { ++d_.recalcHeld_; }
        ~HoldRecalc()
        {
            if (--d_.recalcHeld_ == 0 && d_.recalcPending_) {
                d_.recalcPending_ = false;
                d_.recalcLines();
            }
        }
        HoldRecalc(const HoldRecalc &) = delete;
        HoldRecalc &operator=(const HoldRecalc &) = delete;
        TLineDocument &d_;
    };
    void recalcLines()
    {
        try {
            Lines().RecalcFields();
        } catch (...) {
            // A figure out of range was refused when its line was posted.
        }
    }

    Tree tree_;
    // The lines' change stamp the tree stands for; 0: none.
    uint64_t treeStamp_ = 0;
    int ownMoves_ = 0;
    bool inserting_ = false;
    int recalcHeld_ = 0;
    int allOrNothingDepth_ = 0;
    bool recalcPending_ = false;
    QMetaObject::Connection rowWatch_;
};

}  // namespace doc
