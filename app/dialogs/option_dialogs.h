#pragma once
// Small modal questions of the document editors, each made for one use:
//
// TF_tax_flg ("行の設定"): whether a line is taxable or not.
// TF_hasu_syori ("計算方法の設定"): the price basis of a document (without or
//   with tax) and the rounding of its amounts and of its tax; the caller
//   hands the header's values in through the properties and reads them back.
// TF_auto_save_select ("自動保存の初期設定"): the user's auto-save behaviour
//   and interval, asked once; OK writes them to the settings of this run and
//   to "\Kankyo" (AutoSaveFlg, AUTO_SAVE_INTERVAL).
//
// OK_FLG is false while a dialog is shown and becomes true only by OK.

#include <QDialog>
#include <QString>

class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;

class TF_tax_flg : public QDialog {
    Q_OBJECT

public:
    explicit TF_tax_flg(QWidget *owner = nullptr);
    ~TF_tax_flg() override;

    bool OK_FLG = false;

    QRadioButton *RB_KAZEI = nullptr;    // checked at creation
    QRadioButton *RB_HIKAZEI = nullptr;
    QPushButton *B_OK = nullptr;
    QPushButton *B_CANCEL = nullptr;

    void okClick();

protected:
    void showEvent(QShowEvent *event) override;
};

class TF_hasu_syori : public QDialog {
    Q_OBJECT

public:
    explicit TF_hasu_syori(QWidget *owner = nullptr);
    ~TF_hasu_syori() override;

    // "税抜" or "税込".
    QString TANKA_KUBUN = QStringLiteral("税抜");
    // "切捨て", "四捨五入" or "切上げ"; any other value reads as "四捨五入".
    QString KEI_HASU = QStringLiteral("四捨五入");
    QString TAX_HASU = QStringLiteral("四捨五入");
    bool OK_FLG = false;

    QTabWidget *PageControl1 = nullptr;  // "単価(&T)", "端数処理(&S)"
    QRadioButton *RB_NUKI = nullptr;
    QRadioButton *RB_KOMI = nullptr;
    QRadioButton *RB_TRUNC1 = nullptr;
    QRadioButton *RB_ROUND1 = nullptr;
    QRadioButton *RB_CEIL1 = nullptr;
    QRadioButton *RB_TRUNC2 = nullptr;
    QRadioButton *RB_ROUND2 = nullptr;
    QRadioButton *RB_CEIL2 = nullptr;
    QPushButton *B_OK = nullptr;
    QPushButton *B_CANCEL = nullptr;

    // OK: the properties from the checked buttons.
    void okClick();

protected:
    // The buttons from the properties; the first tab in front.
    void showEvent(QShowEvent *event) override;
};

class TF_auto_save_select : public QDialog {
    Q_OBJECT

public:
    explicit TF_auto_save_select(QWidget *owner = nullptr);
    ~TF_auto_save_select() override;

    bool OK_FLG = false;

    QRadioButton *RB_NO = nullptr;      // "しない"
    QRadioButton *RB_YES = nullptr;     // "する"
    QRadioButton *RB_SELECT = nullptr;  // "毎回確認"
    // Whole seconds, 1 to 3600; a typed fraction is cut off.
    QSpinBox *E_AUTO_SAVE_INTERVAL = nullptr;
    QPushButton *B_OK = nullptr;

    // OK: the choice into the settings and "\Kankyo", then close.
    void okClick();

protected:
    // The controls from the settings of this run.
    void showEvent(QShowEvent *event) override;
};
