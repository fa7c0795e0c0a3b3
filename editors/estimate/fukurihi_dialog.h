#pragma once
// "法定福利費の設定": the welfare-cost settings of the open estimate. Every
// control writes straight into the estimate header, whose field events
// recompute the labour cost, the six insurance amounts and the totals. No
// OK or cancel: it is closed with the window's close box and the editor
// saves or undoes the changes like any other edit. The editor makes it once.

#include <QDialog>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class TMitsumoriDocument;

namespace ds {
class ClientDataSet;
}

class TF_mitsumori_h_fukurihi : public QDialog {
    Q_OBJECT

public:
    // `company`: the company record whose defaults B_INI copies.
    TF_mitsumori_h_fukurihi(TMitsumoriDocument &doc, ds::ClientDataSet &company, QWidget *owner = nullptr);
    ~TF_mitsumori_h_fukurihi() override;

    QComboBox *DBCB_ROUMUHI_HOU = nullptr;
    QWidget *P_RITSU = nullptr;  // the labour-cost rate, shown for "労務費率"
    QLineEdit *DBE_ROUMUHI_RITSU = nullptr;
    QCheckBox *CB_H_FUKURIHI_FLG = nullptr;
    QPushButton *B_INI = nullptr;
    // The captions of the two amount columns, left and right.
    QLabel *L_LEFT_CAPTION = nullptr;
    QLabel *L_RIGHT_CAPTION = nullptr;

    // The amount edit of a column: `left` or right, `stem` one of
    // "KOJI_KEI", "ROUMUHI", "H_FUKURIHI_<insurance>", "H_FUKURIHI". The
    // left column is named DBE_M_<stem>, the right one DBE_Y_<stem>; which
    // side each shows follows the editor's input order.
    QLineEdit *AmountEdit(bool left, const QString &stem) const;
    // The edit of a name, share or rate field ("KENPO_K_RITSU").
    QLineEdit *Edit(const QString &fieldName) const;
    // The stems of the amount rows, top to bottom.
    static const QStringList &AmountStems();

    // The labour-cost edits writable for "入力" only, the rate panel shown
    // for "労務費率" only (kept with the header's ROUMUHI_HOU).
    void ROUMUHI_EDIT_CHANGE();
    // Copies the company's welfare defaults after the question.
    void B_INIClick();

    static const QString IniQuestionText;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void bindColumns();
    void applyLock();
    void calcFlagClicked(bool checked);
    void methodChanged();
    bool locked() const;
    ds::ClientDataSet &header() const;

    TMitsumoriDocument &doc_;
    ds::ClientDataSet &company_;
    bool locked_ = false;  // as found when shown
};
