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

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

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

    // ---- State ----
    bool CLOSE_FLG = true;

    // ---- ITyumonEditor ----
    void A_ACTION_CONTROL() override;
    void A_SV_POINT() override { RecordPoint(); }
    std::function<void()> OnActionControl;

    // ---- Save, undo, lock, cancel ----
    static const QString LockedText;       // "この注文書はロックされています。"
    static const QString ExportOfferText;  // "入力した内容をテキストファイルにエクスポートしますか？"
    static const QString CancelQuestionText;
    // The pre-save validation: every order passes.
    bool Error_Chk() const { return true; }
    // Stamps and commits header and lines in one transaction (the order
    // routine stamps the server's time). On success the order is no longer
    // new, COMMIT_FLG is set and the undo list starts again. On failure
    // false with ErrorText; every pending edit and the undo list stay.
    bool Commit();
    // "保存": lock check, update-time check, commit. With `report` a failed
    // commit shows SaveErrorText and offers the export (OnExport on Yes);
    // the edits and the undo list stay. `refusedByUser`: the user said No.
    bool A_SAVE(bool *refusedByUser = nullptr, bool report = true);
    std::function<void()> OnExport;
    // True at once when nothing is being edited and nothing changed; else
    // the question (No focused).
    bool Cancel_Chk();
    // Discards the edits, or deletes the reserved row of a new order
    // ("削除エラーが発生しました。" when that fails); CLOSE_FLG and
    // COMMIT_FLG off.
    void CANCEL_SUB();
    // A new order that was never stored leaves no reserved row behind,
    // locked or not: true when there is nothing left to delete.
    bool DropReservedRow();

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

    // What the estimate and a supplier say about an item, for the tests.
    static QString ItemTitleField(int n) { return QStringLiteral("T_KOMOKU%1_STR").arg(n); }
    static QString ItemTextField(int n) { return QStringLiteral("T_KOMOKU%1").arg(n); }

protected:
    QString openedId() const override { return OPEN_T_ID; }
    void afterUndo(const QString &lineId) override;

private:
    bool companySwitchOn(int n) const;
};
