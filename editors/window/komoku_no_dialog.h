#pragma once
// "No 一括設定": how the numbers of one page of a document's lines are
// written (ten styles) and which lines get one, for every kind of line
// editor; a NumberDialogKind names the form (and settings key) and the
// captions of the two skipping choices. The editor makes it once; the
// choices are kept in the settings from one editor to the next.

#include "editors/document/line_document.h"

#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;
class QRadioButton;

namespace window {

struct NumberDialogKind {
    // Middle of the form name: "mitsumori" for F_mitsumori_komoku_no.
    QString form;
    // The captions of RB_M_SU and RB_M_KEI ("見積数量のある行", "見積金額のある行").
    QString quantityRows;
    QString amountRows;

    QString FormName() const { return QStringLiteral("F_") + form + QStringLiteral("_komoku_no"); }
    // Key of the kept choices (values RB and SKIP: the names of the radios).
    QString RegistryKey() const { return QStringLiteral("\\") + FormName(); }
};

class TNumberDialog : public QDialog {
    Q_OBJECT

public:
    explicit TNumberDialog(const NumberDialogKind &kind, QWidget *owner = nullptr);
    ~TNumberDialog() override;

    // True only after OK.
    bool OK_FLG = false;

    // " No の種類 "
    QRadioButton *RB_SU = nullptr;
    QRadioButton *RB_A = nullptr;
    QRadioButton *RB_AS = nullptr;
    QRadioButton *RB_ROMA = nullptr;
    QRadioButton *RB_ROMAS = nullptr;
    QRadioButton *RB_KANA = nullptr;
    QRadioButton *RB_KANAS = nullptr;
    QRadioButton *RB_SU_KAKKO = nullptr;
    QRadioButton *RB_SU_KAKKO2 = nullptr;
    QRadioButton *RB_NONE = nullptr;
    // " 設定する行 "
    QRadioButton *RB_M_SU = nullptr;
    QRadioButton *RB_M_KEI = nullptr;
    QRadioButton *RB_NO_SKIP = nullptr;
    // The focused line's level, set by the editor before showing.
    QLabel *L_LEVEL = nullptr;
    QPushButton *Button1 = nullptr;  // OK
    QPushButton *Button2 = nullptr;  // キャンセル

    // The number text of the chosen style for the n-th numbered line.
    QString NumberText(int n) const;
    doc::NumberSkip Skip() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QRadioButton *style(const char *name, const char *caption);
    QRadioButton *checkedStyle() const;

    std::vector<QRadioButton *> styles_;
    NumberDialogKind kind_;
};

}  // namespace window
