#pragma once
// The estimate, invoice and project pick lists, and their openers behind
// the program's pick lists (PickKind::Mitsumori, Seikyu, Koji).

#include "data/modules/pick_lists.h"
#include "lists/picks/doc_pick_list.h"

class QCheckBox;
class QComboBox;

namespace lists {

// "見積書リスト": CALL empty, "請求書" or "工事登録".
class TF_mitsumori_list : public TDocPickList {
    Q_OBJECT
public:
    explicit TF_mitsumori_list(QWidget *owner, const FolderPaneFactory &folders = {});
    ~TF_mitsumori_list() override;

    QString &OPEN_M_ID = OPEN_ID;
    QString &LOCATE_M_NO = LOCATE_NO;
    // Continuous linking: the project the estimates are linked to (the one
    // open in the project editor; empty: CDS_KOJI's project when it is
    // open) and what the editor does after each link (its estimate list
    // read again and moved to the estimate, its orders and totals read
    // again).
    QString LINK_KOJI_ID;
    std::function<void(const QString &M_ID)> OnLinked;

    QCheckBox *CB_RENZOKU = nullptr;
    QCheckBox *CB_ALREADY = nullptr;
    QComboBox *CB_TAX = nullptr;

    // Binds the amount column to the amount with or without tax.
    void CB_TAXChange();

protected:
    void ChooseRow(const QString &id) override;
    void ExtraConditions(Statement &st) const override;
    void PrepareShow() override;

private:
    void linkToProject(const QString &id);
};

// "請求書リスト": CALL empty or "工事登録".
class TF_seikyu_list : public TDocPickList {
    Q_OBJECT
public:
    explicit TF_seikyu_list(QWidget *owner, const FolderPaneFactory &folders = {});

    QString &OPEN_S_ID = OPEN_ID;
    QString &LOCATE_S_NO = LOCATE_NO;

protected:
    void ChooseRow(const QString &id) override;
};

// "工事リスト": every project, no caller mode and no lock check.
class TF_koji_list : public TDocPickList {
    Q_OBJECT
public:
    explicit TF_koji_list(QWidget *owner, const FolderPaneFactory &folders = {});

    // The project to show: its folder is focused and the grid stands on it
    // at the first query after show; cleared afterwards.
    QString &LOCATE_KOJI_ID = LOCATE_ID;

protected:
    void PrepareShow() override;
};

// Registers the three openers with the masters' pick lists; `folders` makes
// each list's folder tree (none: no tree).
void RegisterDocumentPickLists(FolderPaneFactory folders = {});

// The openers themselves: the list shown modally for a request (CALL,
// locate: the number, or the project id for projects; excludeId: the
// document left out); the chosen row (value: its id; row: every field).
std::optional<PickResult> PickMitsumori(const PickRequest &rq, QWidget *owner, const FolderPaneFactory &folders = {});
std::optional<PickResult> PickSeikyu(const PickRequest &rq, QWidget *owner, const FolderPaneFactory &folders = {});
std::optional<PickResult> PickKoji(const PickRequest &rq, QWidget *owner, const FolderPaneFactory &folders = {});

}  // namespace lists
