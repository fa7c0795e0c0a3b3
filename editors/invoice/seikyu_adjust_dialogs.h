#pragma once
// The invoice's balance dialogs: "既請求金額の設定" (the previously invoiced
// amount and its tax, typed or summed from the project's earlier invoices)
// and the two goal-seek dialogs "値引額の調整" over the invoice total.

#include "editors/window/nebiki_dialogs.h"

#include <QDialog>

#include <functional>

class QLineEdit;
class QPushButton;
class TDM_db_m;

class TF_seikyu_kiseikyu : public QDialog {
    Q_OBJECT
public:
    // `lockCheck(true)` tells the lock with its message, `lockCheck(false)`
    // only answers.
    TF_seikyu_kiseikyu(TDM_db_m &m, std::function<bool(bool)> lockCheck, QWidget *owner = nullptr);

    QPushButton *BitBtn1 = nullptr;  // "既請求金額の集計(&S)"
    QLineEdit *DBE_S_KISEIKYU = nullptr;
    QLineEdit *DBE_S_KISEIKYU_TAX = nullptr;
    QPushButton *Button2 = nullptr;  // "閉じる(&C)"

    void BitBtn1Click();

public slots:
    void done(int r) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TDM_db_m &m_;
    std::function<bool(bool)> lockCheck_;
};

class TF_seikyu_nebiki_calc : public TNebikiCalcDialog {
    Q_OBJECT
public:
    explicit TF_seikyu_nebiki_calc(NebikiHooks hooks, QWidget *owner = nullptr);
};

class TF_seikyu_nebiki_calc_nuki : public TNebikiCalcDialog {
    Q_OBJECT
public:
    explicit TF_seikyu_nebiki_calc_nuki(NebikiHooks hooks, QWidget *owner = nullptr);
};
