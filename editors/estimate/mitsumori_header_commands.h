#pragma once
// The estimate editor's header dialogs: "法定福利費の設定" (A_H_FUKURIHI; the
// window is made once with the editor and follows the labour-cost method),
// "プロパティ" (A_MEMO), "住所(&A)" (A_ADDRESS) and "項目タイトルの編集"
// (A_M_STR_TITLE_EDIT).

#include <QObject>

#include <functional>

class QDialog;
class TF_mitsumori_sub;
class TF_mitsumori_h_fukurihi;

namespace mitsumori {

class TMitsumoriHeaderCommands : public QObject {
    Q_OBJECT
public:
    explicit TMitsumoriHeaderCommands(TF_mitsumori_sub &w);
    ~TMitsumoriHeaderCommands() override;

    void A_H_FUKURIHIExecute();
    void A_MEMOExecute();
    void A_ADDRESSExecute();
    void A_M_STR_TITLE_EDITExecute();

    // Shows a dialog modally; tests answer the dialogs through it.
    static inline std::function<void(QDialog &)> ShowDialog;

    TF_mitsumori_h_fukurihi *F_mitsumori_h_fukurihi = nullptr;

private:
    void connectAction(const char *name, void (TMitsumoriHeaderCommands::*handler)());
    // Writes typed text and posts the lines and the header; false when a
    // value was refused.
    bool postAll();
    static void show(QDialog &dlg);

    TF_mitsumori_sub &w_;
};

}  // namespace mitsumori
