#pragma once
// TF_mitsumori_keihi ("諸経費行"): the expense-line dialog of the estimate,
// with its cost rate and summary class.

#include "editors/document/document_core.h"
#include "editors/window/keihi_dialog.h"

const window::KeihiDialogKind &EstimateKeihiDialog();

class TF_mitsumori_keihi : public window::TKeihiDialog {
    Q_OBJECT
public:
    explicit TF_mitsumori_keihi(QWidget *owner = nullptr);

    // Key of the width and of the values of a new expense line.
    static QString RegistryKey() { return EstimateKeihiDialog().RegistryKey(); }
    static const QString RitsuZeroText;  // "諸経費率に0%は設定できません。"
};
