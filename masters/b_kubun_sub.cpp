/*
 * Opens the category editor for a new category or for a new name, both through one shared routine.
 * The openers place the mode, the key and, for a new category, the parent link and level in the
 * dialog; DataSetOpened copies that placement into the new row, so it must be set before the
 * record is opened. After a save the category lookup is re-read, and the caller's callback
 * receives the id of the stored row.
 */
#include "masters/b_kubun_sub.h"

#include "app/common/main_helpers.h"
#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

#include <QLineEdit>

namespace masters {

TF_b_kubun_sub *F_b_kubun_sub = nullptr;

namespace {

const QString kBusyText = QStringLiteral("すでに分類登録画面が開かれています。");
const QString kNewId = QStringLiteral("-999");

RecordDialogSpec editorSpec()
{
    RecordDialogSpec s;
    s.formName = QStringLiteral("F_b_kubun_sub");
    s.caption = QStringLiteral("分類登録");
    // Looked up at each call, not when the spec is built, and null while the data module does not
    // exist; code that uses DataSet() therefore checks it first.
    s.dataSet = [] { return DM_db_m ? DM_db_m->CDS_B_KUBUN : nullptr; };
    s.keyParam = QStringLiteral("B_KUBUN_ID");
    s.required = {{QStringLiteral("B_KUBUN_NAME"), QStringLiteral("分類名を入力してください。")}};
    s.failureText = kRegisterConflictText;
    return s;
}

bool run(QWidget *owner, const std::function<void(TF_b_kubun_sub &)> &setup,
         const std::function<void(const QString &)> &saved)
{
    // The id is taken from the row itself, because a new category is opened under kNewId and only
    // the row holds its real id. Without a commit, or with a closed or empty dataset, the callback
    // is not run.
    return RunRecordDialog<TF_b_kubun_sub>(F_b_kubun_sub, owner, kBusyText, setup, [&](TF_b_kubun_sub &d) {
        ds::ClientDataSet *r = d.DataSet();
        if (d.COMMIT_FLG && saved && r && r->Active() && !r->IsEmpty())
            saved(r->FieldByName(QStringLiteral("B_KUBUN_ID")).AsString());
    });
}

}  // namespace

TF_b_kubun_sub::TF_b_kubun_sub(QWidget *owner) : TRecordDialog(editorSpec(), owner)
{
    DBE_NAME = AddTextEdit(QStringLiteral("DBE_NAME"), QStringLiteral("B_KUBUN_NAME"), QStringLiteral("分類名"),
                           QStringLiteral("分類名を入力します。"));
    MainHelpers::SetImeMode(DBE_NAME, imOpen);
    resize(294, 91);
}

void TF_b_kubun_sub::DataSetOpened()
{
    ds::ClientDataSet *d = DataSet();
    // A rename leaves here, so the category keeps its stored parent link and level.
    if (!d || !IsNew())
        return;
    // Ids, link and code come from the new-record event.
    d->FieldByName(QStringLiteral("P_B_LINK_ID")).SetAsString(INS_P_B_LINK_ID);
    d->FieldByName(QStringLiteral("NODE_LEVEL")).SetAsInteger(INS_NODE_LEVEL);
}

void TF_b_kubun_sub::Saved()
{
    // Only a lookup that is already open is refreshed; a closed one is left closed.
    if (DM_db_lookup && DM_db_lookup->CDS_T_B_KUBUN && DM_db_lookup->CDS_T_B_KUBUN->Active())
        DM_db_lookup->CDS_T_B_KUBUN->Refresh();
}

void TF_b_kubun_sub::showEvent(QShowEvent *event)
{
    TRecordDialog::showEvent(event);
    DBE_NAME->setFocus();
}

bool OpenBKubunNew(QWidget *owner, const QString &parentLink, int parentLevel,
                   const std::function<void(const QString &)> &saved)
{
    return run(
        owner,
        [&](TF_b_kubun_sub &d) {
            d.SetMode(true);
            d.OPEN_B_KUBUN_ID = kNewId;
            d.INS_P_B_LINK_ID = parentLink;
            // A child lies one level below its parent: under a node of level 2 the new row gets
            // level 3.
            d.INS_NODE_LEVEL = parentLevel + 1;
        },
        saved);
}

bool OpenBKubunRename(QWidget *owner, const QString &id, const std::function<void(const QString &)> &saved)
{
    return run(
        owner,
        [&](TF_b_kubun_sub &d) {
            d.SetMode(false);
            d.OPEN_B_KUBUN_ID = id;
        },
        saved);
}

}  // namespace masters
