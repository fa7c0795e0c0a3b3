#pragma once
// The open document of a document editor, without any widget: its header,
// cover and lines datasets, the line tree with its focused line and the
// page the grids show, undo points, the change and lock tests, the save
// with the save-time check, the cancel, and the opening snapshot. A window
// shows it and maps its keys and dialogs onto these calls; tests and imports
// drive it directly.
//
// What differs between the kinds of document (datasets, key and link
// fields, save and delete routines) is described by a DocumentKind; the
// estimate is TMitsumoriDocument, which also is the IMitsumoriEditor the
// estimate line rules reach.

#include "data/rules/estimate/mitsumori_editor.h"
#include "editors/document/bulk_change.h"
#include "editors/document/opening_state.h"
#include "editors/document/line_document.h"

#include <QString>
#include <QStringList>
#include <QObject>
#include <QVariant>

#include <functional>
#include <optional>

class TDM_db_m;
class TDM_db_lookup;
namespace ds {
class ClientDataSet;
class Field;
}
namespace readlines {
class ReadTree;
}

namespace doc {

extern const DocumentKind EstimateKind;

// The estimate's line tree.
struct EstimateTraits {
    using Data = TMitsumoriTreeData;
    static constexpr const char *subId = "M_SUB_ID";
    static constexpr const char *parentLink = "P_M_LINK_ID";
    static constexpr QString Data::*rSubId = &Data::R_M_SUB_ID;
    static constexpr QString Data::*rLink = &Data::R_M_LINK_ID;
    static constexpr QString Data::*rParentLink = &Data::R_P_M_LINK_ID;
    static constexpr const char *linkProcedure = "STR_GET_M_LINK_ID";
    static constexpr const char *suField = "M_SU";
    static constexpr const char *keiField = "M_KEI";
    static constexpr const char *costSuField = "Y_SU";
    static constexpr const char *emptiedParent[] = {"M_TANKA", "M_KEI", "Y_TANKA", "Y_KEI", "HIDE_CHILD_FLG"};
    static constexpr const char *numberField = "M_NO";
    static constexpr const char *prefix = "M_";
    static void Build(tree::Tree<Data> &t, ds::ClientDataSet &lines);
    static bool RollUp(TDM_db_m &m, tree::NodeId n);
    // The header chain's first rule, on M_SUM_UCHIWAKE.
    static void WorksTotal(TDM_db_m &m, ds::Field &sumUchiwake);
    static void SetNode(TDM_db_m &m, tree::NodeId n, ds::ClientDataSet &row);
    static void RecalcLine(TDM_db_m &m, ds::ClientDataSet &c, int children, RoundMode mode);
    static bool RollUpBranches(TDM_db_m &m, const std::function<bool(tree::NodeId)> &wanted);
    static void AfterRecalc(TDM_db_m &m, ds::ClientDataSet &header);
};

extern template class TLineDocument<EstimateTraits>;

}  // namespace doc

class TMitsumoriDocument : public doc::TLineDocument<doc::EstimateTraits>, public IMitsumoriEditor {
public:
    TMitsumoriDocument(TDM_db_m &m, TDM_db_lookup &lookup);
    ~TMitsumoriDocument() override;
    TMitsumoriDocument(const TMitsumoriDocument &) = delete;
    TMitsumoriDocument &operator=(const TMitsumoriDocument &) = delete;


    // ---- Opening ----
    // Set by the opener before Open().
    QString OPEN_M_ID;
    bool INS_COPY_MODE = false;   // fill the new estimate from INS_COPY_M_ID
    QString INS_COPY_M_ID;
    QString INS_M_FOLDER_ID;
    bool KOJI_INS_MODE = false;   // take the values of the project open in CDS_KOJI
    QString LOCATE_M_SUB_ID;

    // Loads OPEN_M_ID with undo recording off, prepares a new or copied
    // estimate, builds the tree, shows the top page and records the first
    // undo point. False with ErrorText when the estimate cannot be read or
    // is gone.
    bool Open();
    // Makes this document the one the line rules reach (F_mitsumori_sub).
    void MakeCurrent();
    void Close();

    static const QString MissingText;

    // Pieces of Open, public for the window and the tests.
    void ApplyNewDefaults();
    void ApplyProjectValues();
    void A_INS_COPY();
    QString CHECK_M_FOLDER_ID();

    // ---- State ----
    QString &SV_P_M_LINK_ID = SV_P_LINK_ID;

    // ---- Line tree, focus and page ----
    TMitsumoriTree &VST() override { return tree_; }
    // Builds the tree from the lines and shows the top page, first node focused.
    // Rebuilds the tree keeping expansions, focus, the shown page and the
    // current row.
    // Selects and focuses the node of a line; NoNode when none.
    // Shows the page of `node` (refilters, never reloads).
    bool DataSetFilter(PVirtualNode node) override { return ShowPage(node); }
    // Moves the lines' current row to the node's row.
    // Focuses `node`, shows its page and moves to its row: what the tree
    // and grids keep in step.
    // The page filter of a node: "P_M_LINK_ID = '<id>'" or "NODE_LEVEL = 0".
    // One current line: the focused line follows the lines' current row.
    // Whatever moves the row (the grids' keys and mouse, a find, a paste,
    // a picker) focuses that row's line, so a post goes through the node of
    // the row the user sees and rolls up its own branch. Run on every change
    // of the current row of the open document; a move the document makes
    // itself (FocusLine, building the tree) or one made while a command runs
    // (recording off) or a line is inserted is left to that code, which
    // focuses its line at its end. True when the focus moved.
    // Called after FollowCurrentRow moved the focus (tree view, status bar,
    // page label).
    // ---- Level and page navigation ----
    // Each posts a pending line edit first (an error of that post is thrown
    // before anything moves) and moves through FocusLine, so the focused
    // line, its page and the current row stay together.
    // Up to the parent line; ShowCover with no focused line or a top line.
    // Down to the first child line; NeedsChild (node = the focused line)
    // when it has none: creating that line is the line operations' insert
    // of a child, which the window runs on this answer. Nothing without a
    // focused line.
    // The first child of the nearest sibling before / after the focused
    // line's parent that has children; NoNode (nothing moved) for a top
    // line, no focused line or no such sibling.
    // Focuses the line LOCATE_M_SUB_ID; NoNode and nothing moved when no
    // line has that id.
    PVirtualNode A_LOCATE();
    // Level and place of the focused line; both empty with no focused line.
    // Expands or collapses every node in the store (the views follow it).

    // Breadcrumb of a line: its ancestors' names joined by " - ".
    // The breadcrumb of the page shown (L_KOMOKU_NAME).

    // ---- IMitsumoriEditor ----
    QString M_Y_INPUT_ORDER() const override { return inputOrder_; }
    void SetInputOrder(const QString &order) { inputOrder_ = order; }
    bool ON_INSERT_FLG() const override { return inserting_; }
    void SetInserting(bool on) { inserting_ = on; }
    void A_SV_POINT() override { RecordPoint(); }
    void A_ACTION_CONTROL() override;
    void M_KAI_P_ROW_SET() override;
    void FocusGridsAfterInsert() override;

    // Hooks of a window over the document (each may be empty).
    std::function<void()> OnActionControl;
    std::function<void()> OnPageRowsChanged;
    std::function<void()> OnFocusGridsAfterInsert;

    // ---- Undo points ----
    // The stack, recording and A_UNDO are the open document's.

    // ---- Line operations ----
    // Insert, first child, delete, moves, closing lines, copy, cut and paste
    // of lines (line_operations.cpp). Rows never move: the k-th child node
    // of a node stands for the k-th row of its page, so a command shifts
    // contents between rows and lets the roll-up re-sum afterwards. Each
    // command that changes lines does nothing beyond the lock message on a
    // locked estimate, records one undo point before it changes anything
    // and returns whether it changed the lines.
    // The insert, first child, delete, moves, closing lines, the row buffer
    // and the lines read from another estimate are the line document's
    // (line_operations_impl.h).
    QString &BUF_M_LINK_ID = BUF_LINK_ID;

    // ---- Find (line_find.cpp) ----
    // The node field a find looks in.
    enum class FindColumn { KomokuName, Shiyo, Tani, Tekiyo };
    // The first line whose field of `column` holds `text` as it is typed
    // (case and full or half width must agree; an empty field never
    // matches), depth-first over the whole tree, collapsed branches
    // included: from the first top line (fromTop) or from the line after
    // the focused one. NoNode when none matches or `text` is empty.
    PVirtualNode FindLine(FindColumn column, const QString &text, bool fromTop) const;

    // ---- Recalculation and bulk commands (recalculation.cpp) ----
    // Bulk commands walk the lines of a range; each does nothing beyond the
    // lock message on a locked estimate, records one undo point before it
    // changes anything, suspends the roll-ups while it walks and rolls up
    // once at the end. The rules are the exact arithmetic of data/rules/rounding.h.
    static const QString RecalcChangedText;  // "再計算により合計金額が更新されました。\r\n確認してください。"
    // "再集計": the tree rebuilt from the lines, every branch rolled up, the
    // header chain run; shows RecalcChangedText when M_KEI_KOMI changed.
    // True when it changed.
    bool A_ALL_RECALC();
    // "金額の再計算" is the line document's A_KINGAKU_RECALC.
    // The lines a bulk command changes: the eligible lines of `range` (no
    // subtotal, total or expense line, no children) in walk order.
    QList<PVirtualNode> BulkLines(doc::BulkRange range) const;
    // A line a bulk command may change.
    bool BulkEligible(PVirtualNode n) const;
    // "単価" / "数量": the rule over the lines of its range; each changed
    // price or quantity recomputes the line's rate and amount. A factor of
    // 0 (a rate of 0, a margin of 100) changes no line. False only when
    // nothing ran (locked, no line).
    bool A_TANKA_CHANGE(const doc::PriceChange &change);
    bool A_SU_CHANGE(const doc::QuantityChange &change);
    // "見積単価の再計算（既定）": the default estimate price of the focused
    // line from its cost price (the header's TANKA_HOU, INI_RIEKI_RITSU,
    // MARUME_KETA, MARUME_HASU), after the question; the warnings for a
    // summary line, no rate, no cost price. True when the price was set.
    bool A_M_TANKA_RECALC();
    QString M_TANKA_RECALC_QuestionText() const;
    // "見積単価の再計算" (Ctrl+R) before its dialog: the lock, a summary
    // line and a missing cost price are refused with their warnings; true
    // when the dialog may be shown.
    bool A_M_TANKA_RECALC_NEW();
    static const QString SummaryLinePriceText;  // "選択している行は集計行なので見積単価は再計算できません。"
    static const QString NoCostPriceText;       // "実行単価を入力してください。"
    // The estimate price of the current line from its cost price by markup
    // or margin, rounded to `unit` by `mode` (the recalculation dialog's OK);
    // the line is left in edit. False when the line has no cost price.
    bool RecalcLinePrice(bool markup, Money rate, Money unit, RoundMode mode);
    // Discount goal-seek. The total the estimate comes to without any
    // discount (the dialogs' label), and the search: clears the discounts,
    // finds the discount whose total reaches `target` through the header's
    // own arithmetic and writes it. `noDiscount`: only clear. False (and
    // nothing changed) with the warning shown when the target is not above
    // 0, above the total without discount, or cannot be reached.
    // A pending header edit is posted first; the total comes from a trial
    // edit of the header, cancelled.
    Money TotalWithoutDiscount(doc::GoalTotal goal);
    bool SeekDiscount(doc::GoalTotal goal, Money target, bool noDiscount);
    static const QString BadTargetText;    // "設定値が不正です。"
    static const QString AboveTotalText;   // "現在の見積金額より大きい値です。"

    // ---- Header commands and typed cells (header_calls.cpp) ----
    // Each records one undo point before it writes; the header's field
    // events recompute the totals. False (nothing written) when the
    // estimate is not open or locked.
    // "計算方法の設定" is the line document's SetRounding.
    // The welfare settings: "法定福利費を計算する" on or off (the header stays
    // in edit); the labour-cost method ("積算", "労務費率", "入力"), posted so
    // that the header recomputes by it, and the header back in edit; the
    // labour-cost rate as typed.
    bool SetWelfareCalc(bool on);
    bool SetLabourMethod(const QString &method);
    bool SetLabourRate(const QString &rateText);
    // The "単価見積" mark on or off, posted; the mark's own rules warn and
    // clear the discounts and the welfare calculation.
    bool SetUnitPriceMode(bool on);
    // "行の追加": a new line after the last sibling of the focused line, left
    // current for typing. Refused with cliprows::TotalLineText when that
    // sibling is a total line. The new node, or NoNode when nothing was
    // added (locked, connection check failed, no focused line, refused).
    PVirtualNode AppendLine();
    // The line fields of the grids in their column order for the entry order
    // (M_Y_INPUT_ORDER): the fixed columns, then the breakdown's.
    QStringList LineEntryFields() const;
    // Whether the grids let the cell of `field` be typed on the line `node`.
    bool CellTakesTyping(PVirtualNode node, const QString &field) const;
    // Types `text` into a line's cell as the grids do: the line entered
    // (a pending line posted, its page shown), then for the mark columns
    // (TAX_FLG, ROUMUHI_FLG) the check box: the mark for any text, nothing
    // for an empty one, the line posted and back in edit; for any other
    // column the line put into edit and the text given to the field's text
    // rule (an unchanged text on a line not in edit writes nothing). The
    // line is left in edit, as the cell editor leaves it. False when the
    // cell takes no typing (locked, a column the line's kind refuses).
    // A value the field refuses throws its error, as in the grid.
    bool TypeCell(PVirtualNode node, const QString &field, const QString &text);

    // ---- Line settings and numbering ----
    // ReadTenki, A_TENKI_KUBUN_EDIT, A_KOMOKU_NO and A_NO_CHECK are the line
    // document's.

    // ---- Lock, changes, save, cancel ----
    // The lock, the change tests, the save-time check, Commit and
    // CancelDocument are the open document's.
    static const QString LockedText;
    static QString LockQuestionText(bool withPassword);
    static QString SaveTimeText(const QString &storedText);
    // The editor's save ("保存"): lock check, save-time check, Commit.
    // `refusedByUser`: the user answered No.
    bool A_SAVE(bool *refusedByUser = nullptr);

    // ---- Back to the opening state ----
    // The document as it was opened (after the new-document defaults) is
    // kept in memory; this puts it back as pending changes, rebuilds the tree
    // and restarts the undo stack. False with ErrorText (nothing changed).
    bool RestoreOpeningState();
    const doc::OpeningState &OpeningState() const { return opening_; }

    // ---- Opening snapshot ----
    // Writes the document as loaded to a new file in `folder`; the path is
    // kept in TMP_F_NAME and the file is deleted by DeleteSnapshot / Close.
    bool WriteSnapshot(const QString &folder);
    void DeleteSnapshot();
    QString TMP_F_NAME;

    // ---- Document text file ----
    // WriteDocumentText and CSV_EXPORT_SUB are the open document's, over
    // the estimate's columns and its three datasets.
    // Replaces the cover values and all lines by those of a document text
    // file (an estimate or invoice file). The whole file is checked first: a
    // file that cannot be read changes nothing and its message is shown. On
    // success the tree is rebuilt on the new lines, the totals follow and one
    // undo point holds the import (undo goes back to before it). The lock
    // state stays the document's own. Auto-save stays idle meanwhile.
    bool CSV_IMPORT_SUB(const QString &F_NAME);
    // WritePrintCopy, the temporary copy printing reads, is the open
    // document's.
    // ---- Mobile estimate workbook (mobile_import.cpp) ----
    // Reads a mobile estimate workbook over the open estimate: the cover's
    // and the welfare sheet's named cells into the header, every row of 内訳
    // down to the end mark as a new top-level line, the discounts. The whole
    // book is read and checked first: a book that cannot be read (no sheet
    // 表紙, a name the import needs missing, a value a line cannot take)
    // changes nothing; its message is shown. A value the header cannot take
    // is reported and skipped; without 内訳 the lines stay. On success the
    // tree is rebuilt, the totals follow and one undo point holds the import.
    bool MOBILE_IMPORT_SUB(const QString &path);

    static const QString ImportQuestionText;
    static const QString ExportDoneText;

protected:
    doctext::Variant textVariant() const override { return doctext::Variant::Estimate; }
    doctext::Sets textSets() const override { return {&Header(), &Cover(), &Lines()}; }
    QString openedId() const override { return OPEN_M_ID; }
    void newDocumentValues() override;
    void pageRowsChanged() override { M_KAI_P_ROW_SET(); }
    bool isCurrent() const override;
    void actionControl() override { A_ACTION_CONTROL(); }
    bool allRecalc() override { return A_ALL_RECALC(); }

private:
    bool bulkChange(doc::BulkRange range, const std::function<void(ds::ClientDataSet &)> &rule);
    bool linePriceAllowed(bool withRate);
    // "再集計" on the tree as it stands.
    bool reSum();
    // After an import replaced the lines: the tree rebuilt on them, the
    // header's totals following, and the import's undo point.
    void afterImport();

    QString inputOrder_ = QStringLiteral("見積→実行");
    doc::OpeningState opening_;
};
