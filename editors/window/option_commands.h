#pragma once
// The option commands of a line editor window: "計算方法の設定" (price basis
// and rounding of the document, then the amounts recalculated), the taxable
// setting of one line, and the first-use auto-save question the window asks
// when it opens. The dialogs are made for one use each.

#include "editors/window/line_operations.h"

#include <QObject>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace window {

class TLineEditorWindow;

class TOptionCommands : public QObject {
    Q_OBJECT
public:
    // Connects the window's actions, and gives the frame its auto-save
    // question unless one was given already. `nukiAction`: the kind's
    // tax-exclusive goal-seek, enabled unless prices include tax.
    TOptionCommands(TLineEditorWindow &w, ILineOperations &d, const QString &nukiAction);
    ~TOptionCommands() override;

    // "計算方法の設定": the header's TANKA_KUBUN, KEI_HASU and TAX_HASU
    // through TF_hasu_syori; on OK written and posted, the tax-exclusive
    // goal-seek enabled unless prices include tax, the kind's totals area
    // follows (AfterRounding) and the amounts are recalculated.
    void A_HASU_SYORIExecute();
    // The focused line taxable ("") or not ("※") through TF_tax_flg; only a
    // line without children that is no subtotal or total. One undo step;
    // the sums follow.
    void A_HIKAZEI_EDITExecute();

    // The kind's totals area after the basis changed.
    std::function<void()> AfterRounding;

    // TF_auto_save_select over `owner`; true once it has been shown (the
    // question counts as answered whatever the user chose).
    static bool AutoSaveSelect(QWidget *owner);

    // Shows a dialog modally; tests answer the dialogs through it.
    static inline std::function<void(QDialog &)> ShowDialog;

private:
    void connectAction(const char *name, void (TOptionCommands::*handler)());
    static void show(QDialog &dlg);

    TLineEditorWindow &w_;
    ILineOperations &d_;
    QString nukiAction_;
};

}  // namespace window
