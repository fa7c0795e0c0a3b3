#pragma once
// The open invoice, without any widget: its header and lines, the line tree,
// the opening modes (an existing invoice, a new one with the company's
// defaults, a copy of another invoice, a new one from an estimate), saving
// with the update-time check, undo, lock and cancel. It is the ISeikyuEditor
// the invoice line rules reach; the invoice window shows it and maps its
// keys, menus and dialogs onto these calls.

#include "data/rules/invoice/seikyu_editor.h"
#include "editors/document/line_document.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace gokei {
struct Options;
struct Estimate;
}

namespace doc {

extern const DocumentKind InvoiceKind;

// The invoice's line tree.
struct InvoiceTraits {
    using Data = TSeikyuTreeData;
    static constexpr const char *subId = "S_SUB_ID";
    static constexpr const char *parentLink = "P_S_LINK_ID";
    static constexpr QString Data::*rSubId = &Data::R_S_SUB_ID;
    static constexpr QString Data::*rLink = &Data::R_S_LINK_ID;
    static constexpr QString Data::*rParentLink = &Data::R_P_S_LINK_ID;
    static constexpr const char *linkProcedure = "STR_GET_S_LINK_ID";
    static constexpr const char *suField = "S_SU";
    static constexpr const char *keiField = "S_KEI";
    static constexpr const char *costSuField = nullptr;
    static constexpr const char *emptiedParent[] = {"S_TANKA", "S_KEI", "HIDE_CHILD_FLG"};
    static constexpr const char *numberField = "S_NO";
    static constexpr const char *prefix = "S_";
    static void Build(tree::Tree<Data> &t, ds::ClientDataSet &lines);
    static bool RollUp(TDM_db_m &m, tree::NodeId n);
    // The header chain's first rule, on S_SUM_UCHIWAKE.
    static void WorksTotal(TDM_db_m &m, ds::Field &sumUchiwake);
    static void SetNode(TDM_db_m &m, tree::NodeId n, ds::ClientDataSet &row);
    static void RecalcLine(TDM_db_m &m, ds::ClientDataSet &c, int children, RoundMode mode);
    static bool RollUpBranches(TDM_db_m &m, const std::function<bool(tree::NodeId)> &wanted);
    static void AfterRecalc(TDM_db_m &m, ds::ClientDataSet &header);
};

extern template class TLineDocument<InvoiceTraits>;

}  // namespace doc

class TSeikyuDocument : public doc::TLineDocument<doc::InvoiceTraits>, public ISeikyuEditor {
public:
    TSeikyuDocument(TDM_db_m &m, TDM_db_lookup &lookup);
    ~TSeikyuDocument() override;

    // ---- Opening ----
    // Set by the opener before Open(); IS_NEW is the "新規" caption.
    QString OPEN_S_ID;
    bool INS_COPY_MODE = false;     // a copy of INS_COPY_S_ID
    QString INS_COPY_S_ID;
    QString INS_COPY_M_ID;          // the estimate read in at first show
    QString INS_S_FOLDER_ID = QStringLiteral("0000000000");
    bool KOJI_INS_MODE = false;     // take the values of the project open in CDS_KOJI
    bool GOKEI_SEIKYU_MODE = false; // a combined invoice (built by its own command)
    bool GOKEI_SEIKYU_ONLY_ONE_FLG = false;
    QString LOCATE_S_SUB_ID;

    // Loads OPEN_S_ID with undo recording off; a new invoice gets the copy
    // (INS_COPY_MODE) or the company's defaults and the project's values, a
    // missing rounding from the company and one empty line when it has none;
    // the tree is built and the opening state is the first undo point. False
    // with ErrorText when the invoice cannot be read or is gone.
    bool Open();
    // Makes this document the one the line rules reach (F_seikyu_sub).
    void MakeCurrent();
    void Close();
    static const QString MissingText;

    // Pieces of Open, public for the window and the tests.
    void ApplyNewDefaults();
    void ApplyProjectValues();
    // Fills the new invoice from the invoice INS_COPY_S_ID (only with
    // INS_COPY_MODE): the header but its id, number, times and lock; every
    // line with a new row id, its link ids kept. False with ErrorText (and
    // the message shown) when the source is gone; the invoice is unchanged.
    bool A_INS_COPY();
    // Reads the estimate INS_COPY_M_ID into the open invoice: the header by
    // the company's transfer flags, every line with new link ids and the
    // estimate's selling figures. False (the message shown, the invoice
    // unchanged) when the estimate is gone.
    bool A_INS_MITSUMORI_READ();
    static const QString SourceMissingText;
    // The company's invoice folder when it exists, else "0000000000".
    QString CHECK_S_FOLDER_ID();
    // A combined invoice's opening step (its own command fills the hook).
    void A_GOKEI_SEIKYU();
    std::function<void(TSeikyuDocument &)> OnGokeiSeikyu;
    // The combined invoice (seikyu_gokei.h) built into the open new invoice
    // from the dialog's choices and its estimates, the last one being the
    // dialog's current row: the header's price mode and rounding (with
    // GOKEI_SEIKYU_ONLY_ONE_FLG that estimate's customer, site, rate and
    // staff), one top line per estimate over its taxable and non-taxable
    // totals, then the roll-up and "再集計". A build that fails leaves no
    // line, the calculation on, and says GokeiFailedText.
    bool A_GOKEI_SEIKYU(const gokei::Options &options, const std::vector<gokei::Estimate> &estimates);
    static const QString GokeiFailedText;
    // The advances of the invoice read again: UCHIKIN the negative sum of
    // its advance payments, SASHIHIKI the balance to bill. An invoice
    // without changes still counts as unchanged.
    void ReadAdvances();
    // The discount goal-seek on the total without tax is offered unless the
    // prices include tax.
    bool NebikiCalcNukiEnabled() const;

    // ---- State ----
    QString &SV_P_S_LINK_ID = SV_P_LINK_ID;

    // ---- ISeikyuEditor ----
    TSeikyuTree &VST() override { return tree_; }
    bool ON_INSERT_FLG() const override { return inserting_; }
    void SetInserting(bool on) { inserting_ = on; }
    void A_SV_POINT() override { RecordPoint(); }
    void A_ACTION_CONTROL() override;
    void PageRowsChanged() override;
    void FocusGridsAfterInsert() override;
    std::function<void()> OnActionControl;
    std::function<void()> OnPageRowsChanged;
    std::function<void()> OnFocusGridsAfterInsert;

    // Shows the page of `node` (filter, page-break rows).
    bool DataSetFilter(tree::NodeId node) { return ShowPage(node); }

    // ---- Lines ----
    // The line operations, the row buffer, the lines read from another
    // document, the line settings and the numbering are the line document's
    // (line_operations_impl.h); these are the invoice's names for its steps.
    QString &BUF_S_LINK_ID = BUF_LINK_ID;
    // The closing and expense lines after the focused line (each one undo
    // step, the lock refused); SYOKEIHI_WRITE rewrites the current expense
    // line.
    bool SYOKEI_SUB() { return A_SYOKEI(); }
    bool GOKEI_SUB() { return A_GOKEI(); }
    bool SYOKEIHI_SUB(const doc::KeihiValues &values) { return A_SYOKEIHI(values); }
    bool SYOKEIHI_WRITE(const doc::KeihiValues &values) { return A_SYOKEIHI_LOAD(values); }
    // Lines of another invoice: the same calls as an estimate's lines, the
    // read dataset being an invoice's.
    bool A_REC_COPY_FROM_LIST_S(const readlines::ReadTree &list) { return A_REC_COPY_FROM_LIST(list); }
    bool A_REC_COPY_INSERT_FROM_LIST_S(const readlines::ReadTree &list, ds::ClientDataSet &source)
    {
        return A_REC_COPY_INSERT_FROM_LIST(list, source);
    }
    // "計算方法の設定" with the dialog's three values: written, then the
    // amounts recalculated (A_KINGAKU_RECALC).
    bool A_HASU_SYORI(const QString &tankaKubun, const QString &keiHasu, const QString &taxHasu)
    {
        return SetRounding(tankaKubun, keiHasu, taxHasu);
    }
    // Which labour-cost edits take typing under the header's ROUMUHI_HOU:
    // "入力" the two totals edits and the dialog's amount, "労務費率" the
    // dialog's rate, anything else none.
    struct RoumuhiEditStates {
        bool totals = false;   // S_ROUMUHI on the tabs "税抜" and "税込"
        bool rate = false;     // ROUMUHI_RITSU of the welfare dialog
        bool amount = false;   // S_ROUMUHI of the welfare dialog
    };
    RoumuhiEditStates A_ROUMUHI_EDIT_CHANGE() const;
    // The window caption: "請求書 - [ <S_NO>　<KOJI_NAME> ]", or "請求書"
    // when both are empty.
    QString A_TITLE_WRITE() const;
    // "項目タイトルの編集": the titles S_KOMOKU1_STR .. S_KOMOKU8_STR (the
    // first eight of `titles`, missing ones empty), posted; one undo step.
    // False (nothing written) when locked, with the lock message.
    bool A_S_STR_TITLE_EDIT(const QStringList &titles);
    static constexpr int ItemTitleCount = 8;
    // "再集計": the tree rebuilt keeping the focus, every branch rolled up,
    // the header's totals following. True when the invoiced total changed
    // (and the message was shown).
    bool A_ALL_RECALC();
    static const QString RecalcChangedText;

    // ---- Save, undo, lock, cancel ----
    static const QString LockedText;        // "この請求書はロックされています。"
    // Shown at the first show of a new invoice whose rate is not the
    // company's (TaxRateDiffers).
    static const QString TaxRateChangedText;
    // The pre-save validation: every invoice passes.
    bool Error_Chk() const { return true; }
    // "保存" (the open document's SaveSequence). A window that reports a
    // failed commit itself passes `report` false, so the message and the
    // offer come once.
    bool A_SAVE(bool *refusedByUser = nullptr, bool report = true) { return SaveSequence(refusedByUser, report); }
    // The auto-save tick: saves only an unlocked invoice with logged changes
    // while recording is on and no import runs; a locked one is left alone
    // without a message. True when it saved.
    bool AutoSaveTick();
    // Cancel_Chk and CANCEL_SUB are the open document's: a new invoice
    // always asks.
    // "請求日": refused on a locked invoice; `pick` is the calendar (it gets
    // the invoice date or today and returns the chosen date, nothing when
    // cancelled). True when the date was written.
    bool A_S_DATE(const std::function<std::optional<QDate>(const QDate &)> &pick);

    // ---- Checks of the outputs ----
    // Each asks with No focused; true: go on. `statutoryCheck`:
    // HOUTEI_TAX_RITSU_CHECK_FLG is "True"; `checkOn`: TANKA_KUBUN_CHECK_FLG.
    bool TAX_RITSU_CHECK(bool statutoryCheck);
    // "行の追加": a new line after the last line of the focused line's level,
    // left open for typing (one undo step). Refused below a total line
    // ("合計より下に行を追加することはできません。"). The new node, or none.
    tree::NodeId AppendLine();
    bool TANKA_KUBUN_CHECK(bool checkOn);

    // ---- Document text file ----
    // WriteDocumentText and CSV_EXPORT_SUB are the open document's, over
    // the invoice's columns.
    // Replaces the cover values and all lines by those of a document text
    // file (an invoice or an estimate file). The whole file is checked
    // first: a file that cannot be read changes nothing and its message is
    // shown. On success the tree is rebuilt on the new lines, the totals
    // follow (the whole re-sum) and the undo list starts again at the
    // imported state. The lock state stays the invoice's own. Auto-save
    // stays idle meanwhile.
    bool CSV_IMPORT_SUB(const QString &F_NAME);

protected:
    doctext::Variant textVariant() const override { return doctext::Variant::Invoice; }
    QString openedId() const override { return OPEN_S_ID; }
    void newDocumentValues() override;
    void openedValues() override;
    void pageRowsChanged() override;
    bool isCurrent() const override;
    void actionControl() override { A_ACTION_CONTROL(); }
    bool allRecalc() override { return A_ALL_RECALC(); }

private:
    bool sourceExists(const char *table, const char *idField, const QString &id);
};
