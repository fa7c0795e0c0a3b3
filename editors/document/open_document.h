#pragma once
// The open document of any editor, before any line tree: its datasets, the
// undo points, the change and lock tests, the save with the save-time check,
// the cancel and the lines a copy holds back. What differs between the kinds
// of document is read from a DocumentKind.

#include "editors/document/document_text.h"
#include "editors/document/prompts.h"

#include <QMetaObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

class TDM_db_m;
class TDM_db_lookup;
namespace ds {
class ClientDataSet;
class Field;
}

namespace doc {

struct DocumentKind {
    const char *name;              // the document's name in messages ("見積書", "請求書")
    const char *headerTable;       // table of the header row
    const char *idField;           // the document's key
    const char *lineIdField;       // the line's key
    const char *linkField;         // the line's link id (parent of its children)
    const char *parentLinkField;   // the parent's link id
    const char *linesTable;
    const char *coverTable;        // null: no cover record
    ds::ClientDataSet *TDM_db_m::*header;
    ds::ClientDataSet *TDM_db_m::*cover;  // null: no cover record
    ds::ClientDataSet *TDM_db_m::*lines;
    bool TDM_db_m::*svPointWriteFlag;     // undo points recorded by the lines' scroll
    bool (TDM_db_m::*commit)(const QString &, const QString &, const std::optional<QVariant> &);
    bool (TDM_db_m::*remove)(const QString &);
    const char *lockColumn;        // the stored lock mark
    const char *excludeField;      // a line marked here stays out of the open document
    const char *exportHint;        // the advice closing the save-time warning
    void (TDM_db_m::*newLine)(ds::ClientDataSet &);  // the lines' new-record routine
    const char *lineIdProcedure;   // draws a new line id
    // A new document always asks before it is given up (the reserved row
    // goes); otherwise only pending changes ask.
    bool newAsksCancel = true;
    const char *folderTable = nullptr;  // the kind's folders (T_M_FOLDER); null: none
    const char *folderField = nullptr;  // the header's and the company's folder id
    const char *sakiField = nullptr;    // the header's addressee, the project's K_SAKI
    const char *folderFlagField = nullptr;  // the company's "new documents go to the folder" switch
    ds::ClientDataSet *TDM_db_lookup::*folders = nullptr;  // the folder list, read again at each opening
};

// The kind's messages, with the kind's name ("この見積書はロックされています。").
QString LockedMessageOf(const DocumentKind &kind);
QString LockQuestionOf(const DocumentKind &kind, bool withPassword);
QString SaveTimeMessageOf(const DocumentKind &kind, const QString &storedText);
QString MissingMessageOf(const DocumentKind &kind);

// Answers of the save-time check, as dialog results.
enum class Answer { Yes = 6, No = 7, Cancel = 2 };

class TOpenDocument {
public:
    TOpenDocument(const DocumentKind &kind, TDM_db_m &m, TDM_db_lookup &lookup);
    virtual ~TOpenDocument();
    TOpenDocument(const TOpenDocument &) = delete;
    TOpenDocument &operator=(const TOpenDocument &) = delete;

    const DocumentKind &Kind() const { return kind_; }
    TDM_db_m &Module() const { return m_; }
    TDM_db_lookup &Lookups() const { return lookup_; }
    ds::ClientDataSet &Header() const;
    ds::ClientDataSet &Cover() const;  // only for a kind with a cover record
    ds::ClientDataSet &Lines() const;
    bool HasCover() const { return kind_.cover != nullptr; }
    bool IsOpen() const { return open_; }

    // Where the questions and messages go; DefaultPrompts() unless a window
    // gave its own.
    IPrompts &Prompts() const { return prompts_ ? *prompts_ : DefaultPrompts(); }
    void SetPrompts(IPrompts *prompts) { prompts_ = prompts; }

    // ---- State ----
    bool IS_NEW = false;         // the row was reserved for this editor ("新規")
    QString OLD_KOJI_ID;
    bool LOCK_FLG = false;
    bool COMMIT_FLG = false;
    bool ON_SAVE_FLG = false;
    bool ON_IMPORT_FLG = false;  // an import is running
    // While set, a close request asks about pending changes; the cancel
    // clears it.
    bool CLOSE_FLG = true;
    QString ErrorText;

    static const QString SaveErrorText;    // "登録エラーが発生しました。"
    static const QString DeleteErrorText;  // "削除エラーが発生しました。"
    static const QString UndoQuestionText;
    static const QString LockDisabledText;
    static const QString UnlockQuestionText;
    static const QString ExportOfferText;  // "入力した内容をテキストファイルにエクスポートしますか？"
    static const QString CancelQuestionText;
    // "この<kind>はロックされています。" and the lock question of this kind.
    QString LockedMessage() const;
    QString LockQuestion(bool withPassword) const;
    QString SaveTimeMessage(const QString &storedText) const;

    // ---- Undo points ----
    // 30-character entries: lines save point, header save point (10 digits
    // each), current line id.
    const QStringList &SL_SV_LIST() const { return svList_; }
    // Whether moving between lines records undo points.
    bool Recording() const;
    // Recording off for as long as it lives; back as it was also when the
    // command throws. Guards nest.
    class RecordingOff {
    public:
        explicit RecordingOff(TOpenDocument &d);
        ~RecordingOff() { flag_ = kept_; }
        RecordingOff(const RecordingOff &) = delete;
        RecordingOff &operator=(const RecordingOff &) = delete;

    private:
        bool &flag_;
        bool kept_;
    };
    // Tells the user why a command that changes lines failed, once: a line
    // to the server gone in the program's words; nothing for a stop
    // (ds::EAbort), which has told its own.
    void TellFailure(const std::exception &e);
    // Records the present state; an unchanged top entry is replaced.
    void RecordPoint();
    // Empties the stack and records the present state as its first point.
    void RestartUndo();
    // Undoes back to the last point after the question (none when there is
    // nothing to undo). True when something was undone.
    bool A_UNDO();

    // ---- Changes, lock ----
    bool DATA_CHANGE_CHECK() const;
    // Changes that reached a dataset's change log (a row still being typed
    // does not count).
    bool HasLoggedChanges() const;
    bool LockFeatureOn() const;
    bool HasUnlockPassword() const;
    // A command flag of the lock settings (EXPORT_FLG, PDF_FLG, ...) is 1.
    bool LockSettingOn(const char *flag) const;
    // True when the feature is on and the document locked; with `dlg` the
    // lock message is shown first.
    bool LockCheck(bool dlg) const;
    // Marks the document locked in the database after the question.
    bool A_LOCK();
    // Removes the mark: with an unlock password only after `askPassword`
    // returned true, otherwise after the question.
    bool A_UNLOCK(const std::function<bool()> &askPassword);
    std::function<void()> OnLockChanged;

    // ---- Save, cancel ----
    // Posts lines, cover and header when they are being edited.
    void PostAll();
    // Compares the stored update time with the held one, to the second; asks
    // when another workstation saved.
    Answer SAVE_TIME_CHECK(bool CANCEL_FLG);
    // Stamps and commits. On success: COMMIT_FLG, OLD_KOJI_ID follows, the
    // document counts as saved, a new first undo point. On failure false
    // with ErrorText; every pending edit and the undo list stay.
    virtual bool Commit();
    // "保存", the same for every kind: lock check, update-time check, the
    // kind's checks (SaveAllowed), commit. With `report` a failed commit
    // shows SaveErrorText and offers the export (OnExport on Yes); the
    // edits and the undo list stay. `refusedByUser`: the user said No.
    bool SaveSequence(bool *refusedByUser, bool report);
    std::function<void()> OnExport;
    // May the edits be given up: true at once for unchanged edits (and, when
    // the kind asks so, for an existing document only); else the question
    // (No focused).
    bool Cancel_Chk();
    // Discards the edits, or deletes the reserved row of a new document
    // ("削除エラーが発生しました。" when that fails; once deleted the
    // document is no longer new); CLOSE_FLG and COMMIT_FLG off.
    void CANCEL_SUB();
    // A new document that was never stored leaves no reserved row behind,
    // locked or not: true when there is nothing left to delete.
    bool DropReservedRow();
    // Drops pending changes (existing document) or deletes the reserved row
    // (new document). False with ErrorText when the delete failed.
    bool CancelDocument();
    // The document's tax rate is not the company's present one.
    bool TaxRateDiffers() const;

    // Lines a copy took over that the document keeps out of its lines (they
    // are marked in Kind().excludeField): stored with the next save, as a
    // reopened document never shows them.
    int HeldLineCount() const { return static_cast<int>(held_.size()); }

    // ---- Document text file ----
    // Writes the open document as its kind's text file, "UTF8" (UTF-8 with
    // a byte-order mark) or any other encoding as CP932. False with *error.
    // When CP932 lacks a character of some value the prompts ask first
    // whether to write UTF-8 instead; "いいえ" writes nothing and gives
    // false with an empty *error.
    bool WriteDocumentText(const QString &path, const QString &encoding, QString *error = nullptr);
    // The same, showing its own failure message.
    bool CSV_EXPORT_SUB(const QString &F_NAME, const QString &OUT_ENCODE);
    // The text file of the document as it stands, for a print of unsaved
    // edits: "一時保存<kind>" in `folder`. Empty with ErrorText on failure.
    QString WritePrintCopy(const QString &folder);

protected:
    // The kind's checks before a save; false keeps the edits unsaved.
    virtual bool SaveAllowed() { return true; }
    // Copies every data field of the first row of `sql` (the source bound
    // as :ID) into the current row of `target` except `skip`. False when
    // the source has no row.
    bool copyRow(const QString &sql, const QString &sourceId, ds::ClientDataSet &target, const QStringList &skip);
    // The company's folder for new documents of the kind when it still
    // exists, else TDM_db_m::NO_ID.
    QString checkFolderId() const;
    // A new document goes to the company's folder when the company says so.
    void takeDefaultFolder();
    // The header field `to` from the field `source` of a company table
    // (`from`), when the table has its row; `source` empty: the same name.
    void takeFrom(ds::ClientDataSet *from, const QString &to, const QString &source = {});
    // The company's labour method and rate, the insurances' names, ratios
    // and rates into the header of a new document (CDS_T_KAISYA).
    void takeWelfareDefaults();
    // Reads a text file of the kind over the document, every dataset posted
    // first and the import flag set meanwhile: `whileReading` (undo
    // recording off) follows the file with the kind's own steps, `after`
    // then; the undo list starts again at the imported state and what the
    // file had cut is said. False when the file could not be read (its
    // message shown, nothing changed).
    bool importText(const QString &path, const std::function<void()> &whileReading, const std::function<void()> &after);
    // The project's customer, address and work into the header of a new
    // document made from it (CDS_KOJI); the person in charge unless the
    // project has none. False when there is no project.
    bool takeProjectValues();
    // The company's roundings (TAX_HASU, KEI_HASU) where the header has
    // none, the header put in edit. Gives the first field so set that has a
    // change rule, for the caller to set off once the lines stand (the
    // totals then see every line); nullptr when none was set.
    ds::Field *takeCompanyRoundings();

    // The kind's text file: its columns and the datasets written.
    virtual doctext::Variant textVariant() const = 0;
    virtual doctext::Sets textSets() const { return doctext::SetsOf(m_, textVariant()); }
    // Reads a text file of the kind's columns into the datasets; false with
    // the message shown when the file cannot be read (nothing changed).
    bool readDocumentText(const QString &path, CutReport *cuts);

    // The id the document was opened with (its reserved row when new).
    virtual QString openedId() const = 0;
    // After undo put the datasets back: rebuild the view on them and focus
    // the line `lineId`.
    virtual void afterUndo(const QString &lineId) = 0;
    // The views over the datasets are dropped (the datasets close).
    virtual void clearViews() {}

    // The opening every kind shares, undo recording off: the datasets by
    // `id`; a row that is gone gives `missingText`; OLD_KOJI_ID as read; a
    // new document's values (newDocumentValues); the company's roundings
    // where the row has none; the kind's own step for every document
    // (openedValues); one empty line when there is none; LOCK_FLG; the view
    // (buildView); from now on a changed amount is posted and rolled up at
    // once. False with ErrorText (the datasets closed) when the row is gone
    // or reading failed. The caller records its first undo point.
    bool OpenWalk(const QString &id, const QString &missingText);
    // The kind's answers to the steps of OpenWalk.
    // The kind's folder list read again.
    virtual void beforeOpenDatasets();
    virtual void newDocumentValues() {}
    virtual void openedValues() {}
    virtual void buildView() {}

    // Opens the datasets by `id` (no filter).
    void openDatasets(const QString &id);
    void closeDatasets();
    std::vector<ds::ClientDataSet *> datasets() const;  // lines, cover, header
    // A line read by a copy (field name, value) that is marked as excluded
    // is kept for the save instead of being added to the lines: true when
    // it was kept.
    bool holdIfExcluded(const std::vector<std::pair<QString, QVariant>> &values);
    // Appends every line of `sql` (the source document bound as :ID) to the
    // lines through a clone without events: each a new row of the kind's
    // new-record routine with every other data field copied (so link ids
    // stay); a line marked as excluded is held for the save instead.
    void copyLines(const QString &sql, const QString &sourceId);
    void clearHeld() { held_.clear(); }

    const DocumentKind &kind_;
    TDM_db_m &m_;
    TDM_db_lookup &lookup_;
    bool open_ = false;
    QStringList svList_;
    std::vector<int> coverPoints_;  // the cover's save point of each entry of svList_
    std::optional<QVariant> overwriteStamp_;
    IPrompts *prompts_ = nullptr;
    std::vector<std::vector<std::pair<QString, QVariant>>> held_;

private:
    void popPoint();
};

// A flag set for a scope and put back, also on errors.
struct FlagScope {
    bool &flag;
    bool old;
    FlagScope(bool &f, bool value) : flag(f), old(f) { flag = value; }
    ~FlagScope() { flag = old; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;
};

}  // namespace doc
