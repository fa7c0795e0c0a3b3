#pragma once
// TF_serch ("検索"): the find dialog of the estimate.

#include "editors/document/document_core.h"
#include "editors/window/serch_dialog.h"

const window::FindDialogKind &EstimateFindDialog();

class TF_serch : public window::TFindDialog {
    Q_OBJECT
public:
    explicit TF_serch(QWidget *owner = nullptr);

    // The chosen column as the estimate's find takes it.
    TMitsumoriDocument::FindColumn Column() const
    {
        return static_cast<TMitsumoriDocument::FindColumn>(ChosenColumn());
    }
};
