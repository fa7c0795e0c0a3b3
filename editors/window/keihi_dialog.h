#pragma once
// "諸経費行": the texts, expense rate, base kind and rounding of one expense
// line, for every kind of line editor; a KeihiDialogKind names what differs
// (the form name and settings key, a cost rate and a summary class for a
// document with a cost side, the caller named to the pick lists, the
// zero-rate message). The editor makes one for each use: a new expense line
// starts from the values last confirmed for a new one (kept in the settings
// store), a change starts from the line.

#include "editors/document/line_document.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QPushButton;
class QRadioButton;
namespace ui {
class ButtonEdit;
}

namespace window {

struct KeihiDialogKind {
    // Middle of the form name: "mitsumori" for F_mitsumori_keihi.
    QString form;
    // The caller the pick lists are told ("見積", "請求").
    QString pickCall;
    // A cost rate (E_KEIHI_RIEKI_RITSU) and a summary class (E_SYUKEI_NAME).
    bool costSide = true;
    // The refusal of a zero expense rate.
    QString ritsuZeroText;
    int height = 335;

    QString FormName() const { return QStringLiteral("F_") + form + QStringLiteral("_keihi"); }
    QString RegistryKey() const { return QStringLiteral("\\") + FormName(); }
};

class TKeihiDialog : public QDialog {
    Q_OBJECT

public:
    explicit TKeihiDialog(const KeihiDialogKind &kind, QWidget *owner = nullptr);
    ~TKeihiDialog() override;

    const KeihiDialogKind &Kind() const { return kind_; }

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
    ui::ButtonEdit *E_KEIHI_RIEKI_RITSU = nullptr;  // with the cost side only
    ui::ButtonEdit *E_BIKOU = nullptr;
    ui::ButtonEdit *E_MEMO = nullptr;
    ui::ButtonEdit *E_SYUKEI_NAME = nullptr;  // with the cost side only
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
    void SetValues(const doc::KeihiValues &values);
    // The line's values as confirmed (after OK).
    doc::KeihiValues Values() const;

    // OK: the checks in order; at the first failure the field at fault
    // takes the focus and the dialog stays open.
    void Button1Click();
    // The pick list of a picker edit; its choice replaces the edit's text.
    void Pick(ui::ButtonEdit *edit);

    static const QString KomokuNameText;  // "項目名を入力してください。"
    static const QString SuText;          // "数量が不正です。"
    static const QString RitsuText;       // "諸経費率を設定してください。"
    static const QString RiekiRitsuText;  // "原価率を設定してください。"

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void readKept();
    void writeKept();
    bool refuse(ui::ButtonEdit *edit, const QString &text);
    QRadioButton *unitRadio() const;
    QRadioButton *baseRadio() const;

    KeihiDialogKind kind_;
};

}  // namespace window
