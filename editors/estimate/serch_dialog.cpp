/*
 * Gives the shared find dialog the form name and document word of the estimate.
 */
#include "editors/estimate/serch_dialog.h"

const window::FindDialogKind &EstimateFindDialog()
{
    static const window::FindDialogKind kind{QStringLiteral("F_serch"), QStringLiteral("見積")};
    return kind;
}

TF_serch::TF_serch(QWidget *owner) : TFindDialog(EstimateFindDialog(), owner) {}
