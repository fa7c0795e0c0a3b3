#pragma once
// TF_mitsumori_komoku_no ("No 一括設定"): the numbering dialog of the
// estimate.

#include "editors/document/document_core.h"
#include "editors/window/komoku_no_dialog.h"

const window::NumberDialogKind &EstimateNumberDialog();

class TF_mitsumori_komoku_no : public window::TNumberDialog {
    Q_OBJECT
public:
    explicit TF_mitsumori_komoku_no(QWidget *owner = nullptr);

    static QString RegistryKey() { return EstimateNumberDialog().RegistryKey(); }
};
