#pragma once
// The material editor TF_buzai_sub ("部材登録"): adds or edits one material
// of T_BUZAI. Opened by the materials window for a new, copied or edited
// material and by the document editors' "部材マスタへ登録", which files the
// current document line as a new material. The prices and the rates follow
// each other through the data module's field rules; the category is chosen
// from the category tree.

#include "data/modules/pick_lists.h"
#include "masters/record_dialog.h"

class QLineEdit;

namespace ds {
class ClientDataSet;
}

namespace ui {
class ButtonEdit;
class CalcEdit;
}

namespace masters {

inline const QString kBuzaiSubBusyText = QStringLiteral("すでに部材登録画面が開かれています。");
inline const QString kNoBuzaiId = QStringLiteral("0000000000");

class TCategoryDropDown;

class TF_buzai_sub : public TRecordDialog {
    Q_OBJECT
public:
    explicit TF_buzai_sub(QWidget *owner);
    ~TF_buzai_sub() override;

    QString &OPEN_BUZAI_ID = OPEN_KEY;  // "0000000000" for a new material
    QString OLD_CD;
    QString INS_B_KUBUN_ID;
    bool INS_COPY_MODE = false;
    ds::ClientDataSet *COPY_DATASET = nullptr;

    ui::ButtonEdit *DBE_CD = nullptr;
    TCategoryDropDown *E_B_KUBUN_ID = nullptr;
    QLineEdit *DBE_KOMOKU_NAME = nullptr;
    QLineEdit *DBE_SHIYO = nullptr;
    ui::CalcEdit *DBE_M_SU = nullptr;
    ui::CalcEdit *DBE_Y_SU = nullptr;
    ui::ButtonEdit *DBE_TANI = nullptr;
    ui::CalcEdit *DBE_TEIKA = nullptr;
    ui::CalcEdit *DBE_NEBIKI_RITSU = nullptr;
    ui::CalcEdit *DBE_M_TANKA = nullptr;
    ui::CalcEdit *DBE_SHIKIRI_RITSU = nullptr;
    ui::CalcEdit *DBE_Y_TANKA = nullptr;
    ui::ButtonEdit *DBE_HATTYUSAKI_ID = nullptr;
    QLineEdit *DBE_HATTYUSAKI_NAME = nullptr;
    ui::ButtonEdit *DBE_SYUKEI_NAME = nullptr;
    QLineEdit *DBE_TEKIYO = nullptr;
    QLineEdit *DBE_RIEKI_RITSU = nullptr;

    QAction *A_LIST = nullptr;
    QAction *A_MAX_CODENO = nullptr;
    QAction *A_TANI_LIST = nullptr;
    QAction *A_SYUKEI_NAME_LIST = nullptr;
    QAction *A_HATTYUSAKI_LIST = nullptr;

    void A_LISTExecute();
    void A_MAX_CODENOExecute();
    void A_TANI_LISTExecute();
    void A_SYUKEI_NAME_LISTExecute();
    void A_HATTYUSAKI_LISTExecute();
    void A_RIEKI_RITSU_FONT_COLOR_CHANGEExecute();

protected:
    bool ExtraChecks() override;
    void DataSetOpened() override;
    void showEvent(QShowEvent *event) override;
    // Escape is the close box's request here: it asks about a material not
    // yet saved, as a document editor's "部材マスタへ登録" opens it filled.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setText(const char *field, const QString &text);
    // The pick list of `kind` for this material; its choice into `field`.
    void pickInto(PickKind kind, const char *field);
};

extern TF_buzai_sub *F_buzai_sub;

// Copies the current row of `source` into the material row `target` (in
// insert or edit state), field by field so that the rates follow the copied
// prices. An order line (T_TYUMON_SUB) fills the cost side and takes the
// supplier of `orderHeader`; an invoice line (T_SEIKYU_SUB) the selling side;
// any other dataset (estimate lines, materials) every common field. The code
// is never copied.
void CopyIntoMaterial(ds::ClientDataSet &target, const ds::ClientDataSet &source,
                      const ds::ClientDataSet *orderHeader);

// The openers' protocol: a new material (in `categoryId`), a copy of the
// current row of `copyFrom`, or (`id` not empty) the material `id`. Returns
// the saved BUZAI_ID when the editor saved.
struct BuzaiOpen {
    QString id;          // empty: a new material
    QString oldCode;
    QString categoryId;  // a new material's category
    ds::ClientDataSet *copyFrom = nullptr;
};
std::optional<QString> RunBuzaiEditor(QWidget *owner, const BuzaiOpen &open);

}  // namespace masters
