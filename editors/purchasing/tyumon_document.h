#pragma once
// The open purchase order, without any widget: its header and its flat list
// of lines, the opening modes (an existing order, a new one with the
// defaults of the company, the supplier and the estimate, a copy of another
// order), saving with the update-time check, undo, lock and discard. It is
// the ITyumonEditor the order rules reach while it is the current one; the
// order window shows it and maps its keys, menus and dialogs onto these
// calls, and the budget windows and the tests use it without a window.

#include "data/rules/order/tyumon_editor.h"
#include "editors/document/open_document.h"
#include "editors/purchasing/tyumon_read_rows.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

namespace doc {
extern const DocumentKind OrderKind;
}

class TTyumonDocument : public doc::TOpenDocument, public ITyumonEditor {
public:
    TTyumonDocument(TDM_db_m &m, TDM_db_lookup &lookup);
    ~TTyumonDocument() override;

    // ---- Opening ----
    // Set by the opener before Open(); IS_NEW is the "新規" caption.
    QString OPEN_T_ID;
    bool INS_COPY_MODE = false;  // a copy of INS_COPY_T_ID
    QString INS_COPY_T_ID;
    QString INS_HATTYUSAKI_ID;   // the supplier of a new order ('' = none)
    QString INS_KOJI_NAME;
    QString INS_KOJI_BASYO;
    QString INS_TANKA_KUBUN;
    QString LOCATE_T_SUB_ID;     // the line to stand on after opening
    bool YOSAN_SYUKEI_FLG = false;

    // Loads OPEN_T_ID with undo recording off: a new order gets the copy
    // (INS_COPY_MODE) or the defaults and one empty line; a missing rounding
    // comes from the company; the opening state is the first undo point.
    // False with ErrorText when the order cannot be read or is gone.
    bool Open();
    // Makes this document the one the order rules reach (F_tyumon_sub).
    void MakeCurrent();
    void Close();
    static const QString MissingText;

    // Pieces of Open, public for the window and the tests.
    // The estimate's number and work name into the header (M_NO,
    // M_KOJI_NAME, no change left behind); lines whose estimate line is gone
    // lose their link. The estimate's id is bound.
    void A_CALC_FIELD_SET();
    // The defaults of a new order, in this order: date, work name, site,
    // tax mode and rate; the company's items and formats; the supplier
    // (whose change refills its items); the estimate's items; nothing else.
    void ApplyNewDefaults();
    // Fills the new order from the order INS_COPY_T_ID: the header but its
    // id, number, estimate, sequence, times and lock; every line with a new
    // row id. False (the message shown, the order unchanged) when the source
    // is gone.
    bool A_INS_COPY();
    static const QString SourceMissingText;

    // ---- ITyumonEditor ----
    void A_ACTION_CONTROL() override;
    void A_SV_POINT() override { RecordPoint(); }
    std::function<void()> OnActionControl;

    // ---- Save, undo, lock, cancel ----
    static const QString LockedText;       // "この注文書はロックされています。"
    // The pre-save validation: every order passes.
    bool Error_Chk() const { return true; }
    // Stamps and commits header and lines in one transaction (the order
    // routine stamps the server's time). On success the order is no longer
    // new, COMMIT_FLG is set and the undo list starts again. On failure
    // false with ErrorText; every pending edit and the undo list stay.
    bool Commit() override;
    // "保存" (the open document's SaveSequence). `report` false: the
    // window reports a failed commit itself.
    bool A_SAVE(bool *refusedByUser = nullptr, bool report = true) { return SaveSequence(refusedByUser, report); }
    // Cancel_Chk, CANCEL_SUB and DropReservedRow are the open document's:
    // an order asks before it is given up only when it has changes.

    // ---- Document text file ----
    // WriteDocumentText and CSV_EXPORT_SUB are the open document's, over
    // the order's columns.
    // Replaces the header values and all lines by those of an order text
    // file. The whole file is checked first: a file that cannot be read
    // changes nothing and its message is shown. The order keeps its own id,
    // estimate, number within the estimate, order number, project and lock
    // state; lines linked to lines its estimate does not have lose the link.
    // No amount is recomputed. The undo list starts again at the imported
    // state.
    bool CSV_IMPORT_SUB(const QString &F_NAME);

    // ---- Header pickers ----
    // A calendar `pick` gets the field's date (or today) and returns the
    // chosen one, nothing when cancelled. Refused on a locked order. True
    // when the date was written (without time).
    bool PickDate(const char *field, const std::function<std::optional<QDate>(const QDate &)> &pick);
    // Writes a chosen id into the header (the supplier refills its items
    // even when it is the same one). Refused on a locked order.
    bool SetHeaderId(const char *field, const QString &id);
    // Another order carries the same number (the number check binds it).
    bool NumberTaken();
    // The status's colour from the status master ($00BBGGRR), or nothing.
    std::optional<int> StatusColor() const;

    // ---- Lines (tyumon_lines.cpp) ----
    // The lines are one flat list in line-id order: ids never change and
    // records are only appended, so an insert moves contents down instead.
    // Every command below refuses on a locked order (with the lock message),
    // records one undo point before it changes anything, writes through a
    // second cursor without line events and runs the sums once at the end.
    static const QString SyokeiLabel;          // "[小　　　計]"
    static const QString GokeiLabel;           // "[合　　　計]"
    static const QString DeleteQuestionText;   // "この行を削除してよろしいですか？"
    static const QString NotFoundText;         // "内訳にありません。"
    static const QString EndText;              // "最後まで検索しました。"
    // The content of a line: every field but the three ids, in dataset order.
    QStringList ContentFields() const;
    // The current line emptied, its content and every following line's one
    // line down, the last into a new line; no line yet: one empty line.
    // The cursor stays on the emptied line.
    bool A_INSERT();
    // An empty line after the last one; the cursor ends on it.
    bool AppendLine();
    // A subtotal (or total) line right after the current one (appended after
    // the last); the cursor ends on it.
    bool A_KEI(bool gokei);
    // Deletes the current line of any kind; with `ask` only after Yes to
    // DeleteQuestionText. The cursor goes to the following line.
    bool A_DELETE(bool ask);
    // Exchanges the current line with its neighbour; the cursor follows the
    // moved line. Nothing at either end.
    bool A_MOVE(bool up);
    // The row buffer: the current ordinary line as last posted. Lasts until
    // the next copy.
    bool A_REC_COPY();
    bool A_REC_PASTE();         // the buffer over the current ordinary line, unlinked
    bool A_REC_COPY_INSERT();   // the buffer as a new line before the current one
    QString COPY_T_SUB_ID;
    // The current line as text for other programs: KOMOKU_NO, KOMOKU_NAME,
    // SHIYO, SU, TANI, T_TANKA, the amount (the sum on a subtotal or total
    // line), TEKIYO, TAX_FLG, joined by TAB and ended by CR. Empty when
    // there is no line or the order is locked.
    QString ClipboardText();
    // Pastes text of TAB separated values and CR ended rows from the
    // current line down, in `columns` (the grid's fields in display order)
    // from `startColumn` on; rows beyond the last line go into new lines.
    // Refused as a whole with cliprows::SumLineText when a row would land on
    // a subtotal or total line.
    bool PasteText(const QString &text, const QStringList &columns, const QSet<QString> &readOnly,
                   int startColumn);
    // F8: `field` of the current ordinary line takes the value of the nearest
    // ordinary line above (left in edit state). False when nothing was copied.
    bool A_COPY(const QString &field);
    // The Up-key copy: the value of `field` on the line `copyLine` lines
    // above the current one (subtotal and total lines counted; a line being
    // inserted counts from below the last line), as last posted. Not beyond
    // the first line: there `copyLine` is cut to the distance reached. The
    // source's record number (the current line's own when copyLine is 0).
    int LineAbove(const QString &field, int &copyLine, QVariant &value) const;
    // "金額の再計算": every line with quantity and price gets its amount by
    // the order's rounding mode, then the sums.
    bool A_KINGAKU_RECALC();
    // "計算方法の設定" applied: the header's price basis and rounding modes,
    // then A_KINGAKU_RECALC.
    bool SetCalcMethod(const QString &tankaKubun, const QString &keiHasu, const QString &taxHasu);
    // The chosen material into the current ordinary line (left in edit
    // state): the fields whose transfer switch is on, the material's cost
    // quantity and price as the order's.
    bool TakeMaterial(const QVariantMap &row, const QSet<QString> &transfer);
    // The taxable mark of the current ordinary line.
    bool SetTaxFlag(bool hikazei);
    // Find: the first line (from the top, or after the current one) whose
    // `field` holds `text` as typed; the cursor moves there. False (the
    // cursor where it was) when none does or the text is empty.
    bool FindLine(const QString &field, const QString &text, bool fromTop);
    // Whether the current line is a subtotal or total line.
    bool IsSumLine() const;

    // ---- Reading budget lines (tyumon_read_doc.cpp) ----
    // Appends `lines` after the order's lines as one undo step; the lone
    // blank line of a new order goes first. A line whose link this order
    // already holds asks `duplicate` (with the question below) until it
    // answers All; no function: added without asking. Cancel stops, the
    // lines added stay. The sums run once; the cursor ends on the last line
    // added. False when refused (lock) or nothing was read.
    bool ReadLines(const std::vector<tyumonread::Line> &lines,
                   const std::function<tyumonread::Duplicate(const tyumonread::Line &)> &duplicate = {});
    // "<KOMOKU_NAME>　<SHIYO>　は既に読み込まれています。追加しますか？"
    static QString DuplicateQuestion(const tyumonread::Line &line);
    // The supplier summary's rows with quantity still to order: the
    // remaining quantity at the budget price (the budget amount without a
    // price), linked when the row is one budget line. The cursor ends on the
    // first line.
    bool A_YOSAN_SYUKEI_READ(const std::vector<tyumonread::SummaryRow> &rows);
    // The rows of the summary a new order is made from (with YOSAN_SYUKEI_FLG).
    std::function<std::vector<tyumonread::SummaryRow>()> SummaryRows;

    // What the estimate and a supplier say about an item, for the tests.
    static QString ItemTitleField(int n) { return QStringLiteral("T_KOMOKU%1_STR").arg(n); }
    static QString ItemTextField(int n) { return QStringLiteral("T_KOMOKU%1").arg(n); }

protected:
    doctext::Variant textVariant() const override { return doctext::Variant::Order; }
    QString openedId() const override { return OPEN_T_ID; }
    void afterUndo(const QString &lineId) override;

private:
    bool companySwitchOn(int n) const;
    // Runs `op` as one undo step: lock check, pending edit posted, recording
    // off, display suspended, one undo point; an error puts the lines back
    // to the undo point and is shown. The sums run once after `op`.
    bool changeFrame(const std::function<void(ds::ClientDataSet &clone)> &op);
    void insertSub(ds::ClientDataSet &clone);
    void writeCopiedRow(ds::ClientDataSet &clone, const QString &id);
    std::vector<QVariant> BUF_R3;
};
