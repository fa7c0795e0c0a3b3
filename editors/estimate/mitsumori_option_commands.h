#pragma once
// The estimate editor's option commands: "計算方法の設定" (price basis and
// rounding of the estimate, then the amounts recalculated), the taxable
// setting of one line, and the first-use auto-save question the window asks
// when it opens. The dialogs are made for one use each.

#include <QObject>

#include <functional>

class QDialog;
class QWidget;
class TF_mitsumori_sub;

namespace mitsumori {

class TMitsumoriOptionCommands : public QObject {
    Q_OBJECT
public:
    // Made by the window after its action set and its recalculation
    // commands: connects the actions, and gives the window its auto-save
    // question unless one was given already.
    explicit TMitsumoriOptionCommands(TF_mitsumori_sub &w);
    ~TMitsumoriOptionCommands() override;

    // "計算方法の設定": the header's TANKA_KUBUN, KEI_HASU and TAX_HASU
    // through TF_hasu_syori; on OK written and posted, the tax-exclusive
    // goal-seek enabled unless prices include tax, the footer's totals
    // follow the basis and the amounts are recalculated.
    void A_HASU_SYORIExecute();
    // The focused line taxable ("") or not ("※") through TF_tax_flg; only a
    // line without children that is no subtotal or total. One undo step;
    // the sums follow.
    void A_HIKAZEI_EDITExecute();

    // TF_auto_save_select over `owner`; true once it has been shown (the
    // question counts as answered whatever the user chose).
    static bool AutoSaveSelect(QWidget *owner);

    // Shows a dialog modally; tests answer the dialogs through it.
    static inline std::function<void(QDialog &)> ShowDialog;

private:
    void connectAction(const char *name, void (TMitsumoriOptionCommands::*handler)());
    static void show(QDialog &dlg);

    TF_mitsumori_sub &w_;
};

}  // namespace mitsumori
