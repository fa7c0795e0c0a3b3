#pragma once
// The estimate editor's line settings and numbering commands: "行の設定"
// (A_EDIT, A_TENKI_KUBUN_EDIT), "No" (A_KOMOKU_NO, Ctrl+N), the labour-cost
// edits of the footer by the header's ROUMUHI_HOU, the estimate date through
// the calendar, and the "重複" marker of the estimate number. The numbering
// dialog is made once with the editor and keeps the user's choices.

#include "data/rules/estimate/mitsumori_editor.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QDialog;
class QLabel;
class TF_mitsumori_sub;
class TF_mitsumori_komoku_no;

namespace mitsumori {

class TMitsumoriLineSettings : public QObject {
    Q_OBJECT
public:
    // Made by the window after its action set: connects the actions, the
    // header's M_NO and ROUMUHI_HOU, and puts the "重複" panel beside the
    // estimate number.
    explicit TMitsumoriLineSettings(TF_mitsumori_sub &w);
    ~TMitsumoriLineSettings() override;

    void A_EDITExecute();
    void A_TENKI_KUBUN_EDITExecute();
    void A_KOMOKU_NOExecute();
    void A_ROUMUHI_EDIT_CHANGEExecute();
    void A_M_DATEExecute();
    void A_NO_CHECKExecute();

    // Shows a dialog modally; tests answer the dialogs through it.
    static inline std::function<void(QDialog &)> ShowDialog;

    TF_mitsumori_komoku_no *F_mitsumori_komoku_no = nullptr;
    // The cover's "重複" marker, hidden unless another estimate has the number.
    QLabel *P_NO = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectAction(const char *name, void (TMitsumoriLineSettings::*handler)());
    static void show(QDialog &dlg);
    // The focused line once the estimate is unlocked and every pending edit
    // is posted; NoNode when a command cannot run.
    PVirtualNode postedFocus();

    TF_mitsumori_sub &w_;
};

}  // namespace mitsumori
