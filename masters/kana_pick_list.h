#pragma once
// The kana-row pick list: a pick list over one master table (customers,
// suppliers, employees) narrowed by a kana-row tab under the grid and by a
// word searched in several columns. The caller (re)queries it with its own
// word through LIST_OPEN, shows it modally and reads SELECT_FLG, RESULT (the
// chosen row's id) and, until it frees the list, the current row of the
// list dataset. New, edit and delete run in place through the member's
// record dialog, each refused without the right of the main window's master
// action ("実行する権限がありません。").
//
// A member subclasses and passes a KanaPickListSpec: the pick list's spec
// (dataset, table, id as keyField, columns, record dialog) plus the code and
// reading columns, the searched columns, the statement's head and order, the
// in-memory sorts of the title clicks, the rights action, the busy check of
// its record dialog and the lookup dataset to refresh after a change.

#include "data/modules/pick_lists.h"
#include "masters/kana_search.h"
#include "masters/pick_list.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <QHash>

#include <memory>

class QTabBar;

namespace masters {

class TKanaPickList;

// The row a record dialog saved.
struct SavedRow {
    QString id;
    QString code;
};

struct KanaPickListSpec {
    PickListSpec list;  // keyField: the id column (the result)
    QString codeField;  // "CUST_CD": the exact code a typed code is matched with
    QString kanaField;  // "CUST_NAME_KANA": the kana-row filter
    QList<SearchColumn> searchColumns;
    // The statement's head up to the conditions, ending in a blank:
    // "SELECT  * FROM  T_CUSTMOR WHERE  CUST_ID IS NOT NULL ".
    QString selectHead;
    // Further fixed conditions after the head ("AND LIST_FLG = '●' "); empty: none.
    QString fixedWhere;
    QString orderBy;  // " CUST_CD "
    // A title click sorts the fetched rows: field of the column → index fields.
    QHash<QString, QString> titleSort;
    // The main window's action whose right new, edit and delete need
    // ("A_M_CUSTMOR"); empty: no check.
    QString rightsAction;
    // 編集 needs that right too; the right 削除 needs, empty: rightsAction.
    bool editNeedsRight = true;
    QString deleteRightsAction;
    // The conditions after the head for a word, in place of the word search
    // over searchColumns (a category, a code prefix); bound parameters only.
    std::function<SearchStatement(const TKanaPickList &, const QString &word)> conditions;
    // The record dialog is open already, and the warning that says so.
    std::function<bool()> dialogOpen;
    QString busyText;
    // Opens the record dialog modally; the saved row when it was saved.
    std::function<std::optional<SavedRow>(TKanaPickList &, const RecordRequest &)> recordDialog;
    // After a save the new code goes into the word box.
    bool savedCodeToWordBox = true;
    // A delete may go ahead (reports its own refusal); none: always.
    std::function<bool(TKanaPickList &)> deleteAllowed;
    // Deletes the row `id` in its own transaction (false on failure, then
    // deleteFailedText is shown); none: the list's row is deleted and applied.
    std::function<bool(const QString &id)> deleteRow;
    QString deleteFailedText;
    // The lookup dataset of the table, refreshed after a change.
    std::function<void()> refreshLookup;
    QString kanaHint = QStringLiteral("ふりがなでリストを絞り込みます。");
    QString wordHint = QStringLiteral("検索文字列を入力します。(Ctrl+F)");
};

class TKanaPickList : public TPickList {
    Q_OBJECT
public:
    TKanaPickList(KanaPickListSpec spec, QWidget *owner);
    ~TKanaPickList() override;

    const KanaPickListSpec &KanaSpec() const { return kspec_; }

    QTabBar *TC_KANA = nullptr;
    QAction *&A_CB_WORD_SETFOCUS = A_ID_SETFOCUS;

    // Queries with `word` (not put into the word box) and the current tab.
    void LIST_OPEN(const QString &word);
    // The statement for a word and a tab.
    SearchStatement Statement(const QString &word, int tab) const;

    // The right of the master action (true without a main window).
    bool HasRight();
    bool HasRight(const QString &action);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;

private:
    void insertOrLoad(bool load);
    void deleteRow();
    void deleteThrough(ds::ClientDataSet &d);

    KanaPickListSpec kspec_;
};

// A coded master's record dialog D for the row `id` (empty: a new row) whose
// code was `oldCode`, behind the single-instance guard; the saved row's id
// and code when it was saved.
template <class D>
std::optional<SavedRow> RunCodedEditor(D *&global, QWidget *owner, const QString &busyText, const QString &id,
                                       const QString &oldCode, const QString &idField, const QString &codeField)
{
    std::optional<SavedRow> saved;
    RunRecordDialog<D>(
        global, owner, busyText,
        [&](D &d) {
            d.SetMode(id.isEmpty());
            d.OPEN_KEY = id;
            d.OLD_CD = oldCode;
        },
        [&](D &d) {
            ds::ClientDataSet *r = d.DataSet();
            if (d.COMMIT_FLG && r && r->Active() && !r->IsEmpty())
                saved = SavedRow{r->FieldByName(idField).AsString(), r->FieldByName(codeField).AsString()};
        });
    return saved;
}

// Shows the list modally: when a row was chosen, its id (RESULT) and every
// field of that row of the master dataset.
std::optional<PickResult> ShowForPick(TKanaPickList &list);

// The pick list behind a typed code (IPickList): opens the list with the
// typed text, gives the first row's code and id, shows it when asked.
class TKanaPickListCall : public IPickList {
public:
    // `onFree` runs when the list is freed (clears the member's global).
    explicit TKanaPickListCall(std::unique_ptr<TKanaPickList> list, std::function<void()> onFree = {});
    ~TKanaPickListCall() override;
    void Open(const QString &searchText) override;
    QString FirstCode() const override;
    QString FirstId() const override;
    bool ShowModal() override;
    QString ResultId() const override;
    TKanaPickList &List() const { return *list_; }

private:
    QString firstValue(const QString &field) const;
    std::unique_ptr<TKanaPickList> list_;
    std::function<void()> onFree_;
};

}  // namespace masters
