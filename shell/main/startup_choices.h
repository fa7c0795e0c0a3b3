#pragma once
// The two small questions of the first activation: which list opens at
// every start, and whether the data of an earlier version is imported.

#include <QDialog>

class QCheckBox;
class QRadioButton;

// "初期設定": stores the start-up window choice whenever it closes.
class TF_kido_select : public QDialog {
    Q_OBJECT
public:
    explicit TF_kido_select(QWidget *owner = nullptr);

    QRadioButton *RB_MITSUMORI = nullptr;
    QRadioButton *RB_KOJI = nullptr;
    QRadioButton *RB_NONE = nullptr;

protected:
    void done(int result) override;
};

// "旧バージョンデータのインポート".
class TF_old_data_import_chk : public QDialog {
    Q_OBJECT
public:
    explicit TF_old_data_import_chk(QWidget *owner = nullptr);

    bool OK_FLG = false;
    QCheckBox *CB_NOT = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;
};
