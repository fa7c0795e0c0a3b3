#pragma once
// The material-category editor TF_b_kubun_sub ("分類登録"): one row of
// T_B_KUBUN, a new category under a given node of the category tree or a
// new name for an existing one. After a save the lookup of categories is
// re-read, so that the material editor's category list shows the change.

#include "masters/record_dialog.h"

namespace masters {

class TF_b_kubun_sub : public TRecordDialog {
    Q_OBJECT
public:
    explicit TF_b_kubun_sub(QWidget *owner);

    // The category to rename; "-999" (no row) for a new one.
    QString &OPEN_B_KUBUN_ID = OPEN_KEY;
    // Parent link and level of a new category.
    QString INS_P_B_LINK_ID;
    int INS_NODE_LEVEL = 1;

    QLineEdit *DBE_NAME = nullptr;

protected:
    void DataSetOpened() override;
    void Saved() override;
    void showEvent(QShowEvent *event) override;
};

extern TF_b_kubun_sub *F_b_kubun_sub;

// The openers' protocol. A new category under the node with link `parentLink`
// at level `parentLevel` + 1, or (`id` not empty) a new name for category
// `id`. `saved(id)` runs while the dialog still exists, with the saved row's
// id (the owner rebuilds its tree there). Returns COMMIT_FLG.
bool OpenBKubunNew(QWidget *owner, const QString &parentLink, int parentLevel,
                   const std::function<void(const QString &)> &saved);
bool OpenBKubunRename(QWidget *owner, const QString &id, const std::function<void(const QString &)> &saved);

}  // namespace masters
