#pragma once
// "法定福利費の設定": the welfare-cost settings of the open document, for
// every kind of line editor. Every control writes straight into the
// document's header, whose field events recompute the labour cost, the six
// insurance amounts and the totals. No OK or cancel: it is closed with the
// window's close box and the editor saves or undoes the changes like any
// other edit. The editor makes it once.
//
// A WelfareDialogKind names what differs between the kinds: the form, the
// amount columns (an estimate has its selling and cost side, an invoice
// one), whether the rate shows only for its method, and whether a locked
// document swallows typed keys. A WelfareHost reaches the document.

#include <QDialog>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ds {
class ClientDataSet;
}

namespace window {

struct WelfareDialogKind {
    QString formName;  // "F_mitsumori_h_fukurihi"
    // The middles of the amount edits' names, left to right: DBE_<middle><stem>.
    QStringList columns;
    // The rate panel shows only for "労務費率" (else it shows, read-only).
    bool rateOnlyForItsMethod = true;
    // A locked document takes no key but the arrows and Tab.
    bool swallowKeysWhenLocked = false;
};

struct WelfareHost {
    std::function<ds::ClientDataSet &()> header;
    std::function<bool()> locked;
    // "法定福利費を計算する" on or off; the labour-cost method chosen.
    std::function<void(bool)> setCalc;
    std::function<void(const QString &)> setMethod;
    // The field prefix ("M_", "Y_", "S_") and the caption of a column as
    // the document shows it now.
    std::function<std::pair<QString, QString>(int column)> column;
};

class TWelfareDialog : public QDialog {
    Q_OBJECT

public:
    // `company`: the company record whose defaults B_INI copies.
    TWelfareDialog(const WelfareDialogKind &kind, WelfareHost host, ds::ClientDataSet &company,
                   QWidget *owner = nullptr);
    ~TWelfareDialog() override;

    QComboBox *DBCB_ROUMUHI_HOU = nullptr;
    QWidget *P_RITSU = nullptr;  // the labour-cost rate
    QLineEdit *DBE_ROUMUHI_RITSU = nullptr;
    QCheckBox *CB_H_FUKURIHI_FLG = nullptr;
    QPushButton *B_INI = nullptr;
    // The captions of the amount columns, left and right (none with one column).
    QLabel *L_LEFT_CAPTION = nullptr;
    QLabel *L_RIGHT_CAPTION = nullptr;

    // The amount edit of a column (0 on the left), `stem` one of
    // "KOJI_KEI", "ROUMUHI", "H_FUKURIHI_<insurance>", "H_FUKURIHI".
    QLineEdit *ColumnEdit(int column, const QString &stem) const;
    // The left or right column's edit (the estimate's two sides).
    QLineEdit *AmountEdit(bool left, const QString &stem) const { return ColumnEdit(left ? 0 : 1, stem); }
    // The edit of a name, share or rate field ("KENPO_K_RITSU").
    QLineEdit *Edit(const QString &fieldName) const;
    // The stems of the amount rows, top to bottom.
    static const QStringList &AmountStems();

    // The labour-cost edits writable for "入力" only, the rate for
    // "労務費率" only (kept with the header's ROUMUHI_HOU).
    void ROUMUHI_EDIT_CHANGE();
    // Copies the company's welfare defaults after the question.
    void B_INIClick();

    static const QString IniQuestionText;

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void bindColumns();
    void applyLock();
    ds::ClientDataSet &header() const;

    WelfareDialogKind kind_;
    WelfareHost host_;
    ds::ClientDataSet &company_;
    bool locked_ = false;  // as found when shown
};

}  // namespace window
