#pragma once
// The estimate editor's price commands mapped onto the document's calls:
// the bulk price and quantity commands with their dialogs, the discount
// goal-seek, and the default estimate price with its rounding ("再集計" and
// the amount recalculation are window::TRecalcCommands). The dialogs are
// made once with the editor and keep the user's choices while it is open.

#include <QObject>

#include <functional>

class QDialog;

class TF_mitsumori_sub;
class TF_mitsumori_tanka;
class TF_mitsumori_su;
class TF_m_tanka_recalc;
class TF_mitsumori_nebiki_calc;
class TF_mitsumori_nebiki_calc_nuki;

namespace mitsumori {

class TMitsumoriPriceCommands : public QObject {
    Q_OBJECT
public:
    // Made by the window after its action set: connects the actions and the
    // footer's rounding label and recalculation button.
    explicit TMitsumoriPriceCommands(TF_mitsumori_sub &w);
    ~TMitsumoriPriceCommands() override;

    void A_TANKA_CHANGEExecute();
    void A_SU_CHANGEExecute();
    void A_BE_NEBIKI_CALCExecute(bool withTax);
    void A_M_TANKA_RECALCExecute();
    void A_M_TANKA_RECALC_NEWExecute();
    void A_M_TANKA_MARUMEExecute();
    // The rounding label: "<unit>円未満<mode>".
    void A_MARUME_CAPTIONExecute();

    // Shows a dialog modally; tests answer the dialogs through it.
    static inline std::function<void(QDialog &)> ShowDialog;

    TF_mitsumori_tanka *F_mitsumori_tanka = nullptr;
    TF_mitsumori_su *F_mitsumori_su = nullptr;
    TF_m_tanka_recalc *F_m_tanka_recalc = nullptr;
    TF_mitsumori_nebiki_calc *F_mitsumori_nebiki_calc = nullptr;
    TF_mitsumori_nebiki_calc_nuki *F_mitsumori_nebiki_calc_nuki = nullptr;

private:
    void connectAction(const char *name, void (TMitsumoriPriceCommands::*handler)());
    // The frame of the bulk commands: active window, not locked, a pending
    // line posted, lines on the page.
    bool bulkAllowed();
    void changed();
    static void show(QDialog &dlg);

    TF_mitsumori_sub &w_;
};

}  // namespace mitsumori
