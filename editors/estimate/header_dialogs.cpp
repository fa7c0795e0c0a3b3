/*
 * Binds the shared properties, address and item-title dialogs to the estimate. All three pass the
 * same static kind, built on first use, and work directly on the document's own header dataset, so
 * the document must outlive them.
 */
#include "editors/estimate/header_dialogs.h"

#include "editors/document/document_core.h"

const window::HeaderDialogKind &EstimateHeaderDialogs()
{
    static const window::HeaderDialogKind kind{QStringLiteral("M"), QStringLiteral("mitsumori"), 8};
    return kind;
}

TF_mitsumori_kanri::TF_mitsumori_kanri(TMitsumoriDocument &doc, ds::ClientDataSet &folders, QWidget *owner)
    : TPropertiesDialog(EstimateHeaderDialogs(), doc.Header(), doc.Lines(), folders, owner)
{
}

TF_mitsumori_address::TF_mitsumori_address(TMitsumoriDocument &doc, QWidget *owner)
    : TAddressDialog(EstimateHeaderDialogs(), doc.Header(), owner)
{
}

TF_mitsumori_str_title::TF_mitsumori_str_title(TMitsumoriDocument &doc, QWidget *owner)
    : TItemTitleDialog(EstimateHeaderDialogs(), doc.Header(), owner)
{
}
