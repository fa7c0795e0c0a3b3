#pragma once
// TF_mitsumori_h_fukurihi ("法定福利費の設定"): the welfare-cost settings of
// the open estimate, with its selling and cost columns in the editor's
// input order.

#include "editors/window/fukurihi_dialog.h"

class TMitsumoriDocument;

class TF_mitsumori_h_fukurihi : public window::TWelfareDialog {
    Q_OBJECT
public:
    TF_mitsumori_h_fukurihi(TMitsumoriDocument &doc, ds::ClientDataSet &company, QWidget *owner = nullptr);
};
