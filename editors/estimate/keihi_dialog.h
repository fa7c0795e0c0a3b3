#pragma once
// TF_mitsumori_keihi ("諸経費行"): the texts, expense rate, cost rate, base
// kind and rounding of one expense line. The editor makes one for each use:
// a new expense line starts from the values last confirmed for a new one
// (kept in the settings store), a change starts from the line.

#include "editors/document/document_core.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QPushButton;
class QRadioButton;
namespace ui {
class ButtonEdit;
}

class TF_mitsumori_keihi : public QDialog {
    Q_OBJECT

public:
    explicit TF_mitsumori_keihi(QWidget *owner = nullptr);
    ~TF_mitsumori_keihi() override;

    // Key of the width and of the values of a new expense line.
    static QString RegistryKey();

    // A new expense line (the kept values are offered and kept again);
    // set by the editor before showing.
    bool INS_FLG = true;
    // True only after OK.
    bool OK_FLG = false;

    ui::ButtonEdit *E_KOMOKU_NO = nullptr;
    ui::ButtonEdit *E_KOMOKU_NAME = nullptr;
    ui::ButtonEdit *E_SHIYO = nullptr;
    ui::ButtonEdit *E_SU = nullptr;
    ui::ButtonEdit *E_TANI = nullptr;
    ui::ButtonEdit *E_RITSU = nullptr;
    ui::ButtonEdit *E_KEIHI_RIEKI_RITSU = nullptr;
    ui::ButtonEdit *E_BIKOU = nullptr;
    ui::ButtonEdit *E_MEMO = nullptr;
    ui::ButtonEdit *E_SYUKEI_NAME = nullptr;
    // " 集計範囲 "
    QRadioButton *RB_SYOKEI = nullptr;
    QRadioButton *RB_KAISOU = nullptr;
    QRadioButton *RB_TYOKUZEN = nullptr;
    // " 丸め処理 "
    QRadioButton *RB_1 = nullptr;
    QRadioButton *RB_10 = nullptr;
    QRadioButton *RB_100 = nullptr;
    QRadioButton *RB_1000 = nullptr;
    QRadioButton *RB_10000 = nullptr;
    QRadioButton *RB_100000 = nullptr;
    // "端数処理": "切上げ", "四捨五入", "切捨て"
    QComboBox *CB_TAX_KUBUN = nullptr;
    QPushButton *Button1 = nullptr;  // OK
    QPushButton *Button2 = nullptr;  // キャンセル

    // The dialog filled from an expense line (before showing a change).
    void SetValues(const TMitsumoriDocument::KeihiValues &values);
    // The line's values as confirmed (after OK).
    TMitsumoriDocument::KeihiValues Values() const;

    // OK: the checks in order; at the first failure the field at fault
    // takes the focus and the dialog stays open.
    void Button1Click();
    // The pick list of a picker edit; its choice replaces the edit's text.
    void Pick(ui::ButtonEdit *edit);

    static const QString KomokuNameText;  // "項目名を入力してください。"
    static const QString SuText;          // "数量が不正です。"
    static const QString RitsuText;       // "諸経費率を設定してください。"
    static const QString RiekiRitsuText;  // "原価率を設定してください。"
    static const QString RitsuZeroText;   // "諸経費率に0%は設定できません。"

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void readKept();
    void writeKept();
    bool refuse(ui::ButtonEdit *edit, const QString &text);
    QRadioButton *unitRadio() const;
    QRadioButton *baseRadio() const;
};
