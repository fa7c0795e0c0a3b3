/*
 * Supplies the shared numbering dialog with the estimate's form name and row captions, built once
 * on first use.
 */
#include "editors/estimate/komoku_no_dialog.h"

const window::NumberDialogKind &EstimateNumberDialog()
{
    static const window::NumberDialogKind kind{QStringLiteral("mitsumori"), QStringLiteral("見積数量のある行"),
                                               QStringLiteral("見積金額のある行")};
    return kind;
}

TF_mitsumori_komoku_no::TF_mitsumori_komoku_no(QWidget *owner) : TNumberDialog(EstimateNumberDialog(), owner) {}
