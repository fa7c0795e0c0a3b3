#pragma once
// The borderless "reconnecting" window: reopens both databases as soon as it
// is shown and closes itself when done.

#include <QDialog>

class TDM_db_m;

class TF_re_connect : public QDialog {
    Q_OBJECT
public:
    TF_re_connect(TDM_db_m &dm, QWidget *owner = nullptr);
    bool OK_FLG = false;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void FormActivate();
    TDM_db_m &dm_;
    bool started_ = false;
};
