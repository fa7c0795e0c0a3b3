#pragma once
// TF_encode: asks the character encoding of an export file. UTF-8 for this
// program, "ANSI" (CP932) for older versions; the last choice confirmed
// with OK is remembered.

#include <QDialog>
#include <QString>

class QPushButton;
class QRadioButton;
namespace text {
class Cp932Check;
}

class TF_encode : public QDialog {
    Q_OBJECT

public:
    explicit TF_encode(QWidget *owner = nullptr);
    ~TF_encode() override;

    // Key of the remembered choice (value OUT_ENCODE: "UTF8" or "ANSI").
    static QString RegistryKey();

    // True only after OK.
    bool OK_FLG = false;

    QRadioButton *RB_UTF8 = nullptr;
    QRadioButton *RB_ANSI = nullptr;
    QPushButton *B_OK = nullptr;
    QPushButton *B_CANCEL = nullptr;

    // "UTF8" when RB_UTF8 is checked, else "ANSI".
    QString Encoding() const;

    // Asked when values of a file to be written in ANSI have characters
    // CP932 lacks (text::Cp932Question): true to write UTF-8 instead, false
    // to write nothing. "いいえ" is the focused button.
    static bool AskUtf8Instead(const text::Cp932Check &check, QWidget *parent);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void okClick();
    void cancelClick();
};
