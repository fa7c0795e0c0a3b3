#pragma once
// TF_mitsumori_keihi ("諸経費行"): the expense-line dialog of the estimate,
// with its cost rate and summary class.

#include "editors/document/document_core.h"
#include "editors/window/keihi_dialog.h"

#include <functional>
#include <optional>

const window::KeihiDialogKind &EstimateKeihiDialog();

class TF_mitsumori_keihi : public window::TKeihiDialog {
    Q_OBJECT
public:
    explicit TF_mitsumori_keihi(QWidget *owner = nullptr);

    // Key of the width and of the values of a new expense line.
    static QString RegistryKey() { return EstimateKeihiDialog().RegistryKey(); }
    static const QString RitsuZeroText;  // "諸経費率に0%は設定できません。"

    // "諸経費" and "諸経費行の修正" of the estimate: the dialog filled with
    // `values` (a change) or the kept values (inserting); nothing when not
    // confirmed.
    static std::optional<doc::KeihiValues> Ask(QWidget *owner, const doc::KeihiValues &values, bool inserting);
    // Shows the dialog modally; tests answer it through this.
    static inline std::function<void(QDialog &)> ShowDialog;
};
