#pragma once
// The window "郵便番号辞書更新": guides the user through downloading the
// national postal-code file and replaces the dictionary T_ZIP with it.

#include <QString>
#include <QWidget>

class QLineEdit;
class QPushButton;
class QAction;

class TF_zip_update : public QWidget {
public:
    // A separate window owned by `mainWindow`; it frees itself when closed.
    explicit TF_zip_update(QWidget *mainWindow = nullptr);
    ~TF_zip_update() override;

    QLineEdit *E_URL = nullptr;  // address of the download page
    QLineEdit *E_CSV = nullptr;  // the unpacked CSV file
    QPushButton *B_OPEN_URL = nullptr;
    QPushButton *B_CSV = nullptr;  // browse
    QPushButton *B_UPDATE = nullptr;
    QAction *A_URL_SAVE = nullptr;

    // The address shown when none is stored.
    static const QString DefaultUrl;

    void OpenPage();        // the address in the default browser
    void SaveUrl();         // stores the address ("ZIPURL")
    void BrowseCsv();       // asks for the CSV file
    // Replaces the dictionary with the file's rows; true when it went through.
    bool UpdateExecute();

protected:
    void changeEvent(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    QWidget *mainWindow_ = nullptr;
};
