#pragma once
// The two password questions of the program.
//
// TF_password asks for the start-up password when the main window is first
// activated and the company record holds one; PASS_OK tells whether it was
// given right. TF_lock_password asks for the unlock password of the document
// lock before the lock settings open or a locked document is unlocked;
// OK_FLG tells whether it was given right.
//
// Both compare the typed text with the stored value through
// os::VerifyPassword (a salted hash, or a value an earlier release kept in
// the clear, which must then match exactly), allow any number of tries, and
// remember the "show in clear" choice in their own settings key only after a
// right password.

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TMainFrame;

// What the two questions share: a caption, the masked field, "表示(&V)",
// OK and "キャンセル".
class TPasswordPrompt : public QDialog {
    Q_OBJECT

public:
    struct Spec {
        QString formName;
        QString title;
        QString caption;
        QString captionName;  // object name of the caption
        bool captionPanel = false;  // the caption as a panel in the title colours
        QString editName;
        QString editHint;
        QString okName;
        QString registryKey;
        QString (*storedPassword)() = nullptr;
    };
    TPasswordPrompt(QWidget *owner, const Spec &spec);
    ~TPasswordPrompt() override;

    QCheckBox *CB_VISIBLE = nullptr;
    QPushButton *B_CANCEL = nullptr;

protected:
    // OK: a right password remembers "show in clear", calls confirmed() and
    // closes; a wrong one is refused and the dialog stays open.
    void okClick();
    virtual void confirmed() = 0;

    QLabel *caption_ = nullptr;
    QLineEdit *edit_ = nullptr;
    QPushButton *ok_ = nullptr;

private:
    Spec spec_;
};

class TF_password : public TPasswordPrompt {
    Q_OBJECT

public:
    explicit TF_password(QWidget *owner = nullptr);

    // False until the right password has been confirmed.
    bool PASS_OK = false;

    QLabel *P_CAPTION = nullptr;
    QLineEdit *E_password = nullptr;
    QPushButton *B_OK = nullptr;

    // "\F_password": value VISIBLE ("True"/"False").
    static QString RegistryKey();
    // The stored start-up password (L_PASSWORD of the company lookup row);
    // empty when there is none.
    static QString StoredPassword();

    // Shows the dialog modally over the main window; returns PASS_OK.
    static bool Run(TMainFrame &owner);

    // OK: a right password closes the dialog, a wrong one is refused.
    void B_OKClick() { okClick(); }

protected:
    void confirmed() override { PASS_OK = true; }
};

class TF_lock_password : public TPasswordPrompt {
    Q_OBJECT

public:
    explicit TF_lock_password(QWidget *owner = nullptr);

    // False whenever the dialog is shown; true only after a right password.
    bool OK_FLG = false;

    QLabel *L_CAPTION = nullptr;
    QLineEdit *E_PASSWORD = nullptr;
    QPushButton *B_CLOSE = nullptr;

    // "\F_lock_password": value VISIBLE ("True"/"False").
    static QString RegistryKey();
    // The stored unlock password (UNLOCK_PASSWORD of the lock lookup row);
    // empty when there is none.
    static QString StoredPassword();

    // Shows the dialog modally; returns OK_FLG. The editors and lists call
    // the QWidget form, the main window's lock action the other.
    static bool Run(QWidget *owner);
    static bool Run(TMainFrame &owner);

    // OK: a right password closes the dialog, a wrong one is refused.
    void B_CLOSEClick() { okClick(); }

protected:
    void showEvent(QShowEvent *event) override;
    void confirmed() override { OK_FLG = true; }
};
