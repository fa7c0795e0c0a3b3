#pragma once
// "合計請求書の作成": the estimates chosen for a combined invoice, sorted by
// a title click, the choices of what each estimate's top line takes, and
// the tax-rate check. The dialog stays alive (F_seikyu_gokei_insert) while
// the invoice editor opens on the new invoice: its opening reads the
// choices and the estimates from here and builds the lines headlessly
// (TSeikyuDocument::A_GOKEI_SEIKYU).

#include "editors/document/seikyu_gokei.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TDM_db_m;
namespace grid {
class TMultiTitleJvDBGrid;
struct CellDraw;
}  // namespace grid

class TF_seikyu_gokei_insert : public QDialog {
    Q_OBJECT
public:
    explicit TF_seikyu_gokei_insert(TDM_db_m &m, QWidget *owner = nullptr);
    ~TF_seikyu_gokei_insert() override;

    static const QString FormName;  // "F_seikyu_gokei_insert"

    // Set by the opener before the showing.
    QStringList SL_SELECT_LIST;
    QString ORDER_COLUMN;    // a field of the list, else "M_ID"
    QString SORT_DIRECTION;  // "昇順" or "降順"
    bool SORT_CHANGE_FLG = false;
    // "作成(&E)" closed the dialog.
    bool OK_FLG = false;

    QLabel *L_SU = nullptr;
    QLabel *L_KINGAKU = nullptr;
    QLabel *L_TENKI = nullptr;
    grid::TMultiTitleJvDBGrid *RxDBGrid1 = nullptr;
    QComboBox *CB_NO = nullptr;
    QComboBox *CB_KOMOKU = nullptr;
    QComboBox *CB_SHIYO = nullptr;
    QComboBox *CB_TANI = nullptr;
    QComboBox *CB_S_TANKA = nullptr;
    QComboBox *CB_TEKIYO = nullptr;
    QRadioButton *RB_TANKA = nullptr;
    QRadioButton *RB_KINGAKU = nullptr;
    QPushButton *BitBtn2 = nullptr;  // "作成(&E)"
    QPushButton *BitBtn1 = nullptr;  // "キャンセル"

    // Reopens the list on SL_SELECT_LIST, sorted, and places its row.
    void A_DATA_OPENExecute();
    // A title click: sorted by that column, the direction reversed.
    void TitleClick(const QString &field);
    // The unit decides the transfer: "％" the unit price, else the amount.
    void CB_TANIChange();
    // "作成(&E)": refused (the message, the dialog open) for mixed tax
    // rates; else the choices stored, OK_FLG, closed. True when closed.
    bool BitBtn2Click();

    // What the invoice editor reads while the dialog lives.
    gokei::Options Options() const;
    // The listed estimates first to last; the list left on its last row.
    std::vector<gokei::Estimate> Estimates() const;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void readRegistry();
    void writeChoices() const;
    void drawCell(grid::CellDraw &c) const;
    void applyTitles();

    TDM_db_m &m_;
    bool shown_ = false;
};

// The open dialog while the invoice editor reads it; empty otherwise.
extern TF_seikyu_gokei_insert *F_seikyu_gokei_insert;

namespace seikyu {
// Fills the openers' combined-invoice dialog and the invoice editor's build
// of a combined invoice.
void RegisterCombinedInvoice();
}  // namespace seikyu
