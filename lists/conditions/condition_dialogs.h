#pragma once
// The search-condition dialogs of the estimate, invoice, order and payment lists.

#include "lists/conditions/condition_dialog.h"

namespace lists::conditions {

// Name and id of the employee or supplier whose code is `code`; both empty
// when none has it.
struct CodeMatch {
    QString id;
    QString name;
};
CodeMatch FindEmployee(const QString &code);
CodeMatch FindSupplier(const QString &code);

// The search conditions of the estimate and invoice lists: the same form,
// the kind giving its captions, keys and whether the lines' planned
// supplier is a condition.
struct DocumentSqlForm {
    QString formName;     // "F_mitsumori_sql"
    QString listKey;      // "F_mitsumori"
    QString caption;      // "見積書抽出条件"
    QString instruction;
    int width = 480;
    int height = 530;
    int statusLength = 18;  // the typed-length limit of 状況
    const DocumentConditionKind *kind = nullptr;
};

class TDocumentSqlDialog : public TConditionDialog {
    Q_OBJECT

public:
    ConditionClauses Clauses() const override;
    QString Summary() const override;
    DocumentConditions State() const;

    QString SQL_SYAIN_ID;
    QString SQL_HATTYUSAKI_ID;

    ui::ButtonEdit *E_JYOKYO_FLG = nullptr;
    QLineEdit *E_M_NO = nullptr;
    ui::ButtonEdit *E_CUST_NAME = nullptr;
    QLineEdit *E_M_SAKI = nullptr;
    QLineEdit *E_KOJI_NAME = nullptr;
    QLineEdit *E_KOJI_BASYO = nullptr;
    ui::ButtonEdit *E_SYAIN_CD = nullptr;
    QLineEdit *E_SYAIN_NAME = nullptr;
    QLineEdit *E_BIKOU = nullptr;
    ui::ButtonEdit *E_KOMOKU_NAME = nullptr;
    ui::ButtonEdit *E_SHIYO = nullptr;
    ui::ButtonEdit *E_TEKIYO = nullptr;
    // Null where the kind has no planned supplier on its lines.
    ui::ButtonEdit *E_HATTYUSAKI_CD = nullptr;
    QLineEdit *E_HATTYUSAKI_NAME = nullptr;
    QLineEdit *E_MEMO = nullptr;

    void E_HATTYUSAKI_CDChange();

protected:
    TDocumentSqlDialog(const DocumentSqlForm &form, QWidget *owner);

private:
    const DocumentConditionKind &kind_;
};

// "見積書抽出条件"
class TF_mitsumori_sql : public TDocumentSqlDialog {
    Q_OBJECT

public:
    explicit TF_mitsumori_sql(QWidget *owner = nullptr);
    ~TF_mitsumori_sql() override;
};

// "請求書抽出条件"
class TF_seikyu_sql : public TDocumentSqlDialog {
    Q_OBJECT

public:
    explicit TF_seikyu_sql(QWidget *owner = nullptr);
    ~TF_seikyu_sql() override;
};

// "注文書抽出条件"
class TF_tyumon_sql : public TConditionDialog {
    Q_OBJECT

public:
    explicit TF_tyumon_sql(QWidget *owner = nullptr);
    ~TF_tyumon_sql() override;

    ConditionClauses Clauses() const override;
    QString Summary() const override;
    OrderConditions State() const;

    QString SQL_SYAIN_ID;
    QString SQL_HATTYUSAKI_ID;

    ui::ButtonEdit *E_JYOKYO_FLG = nullptr;
    QLineEdit *E_T_NO = nullptr;
    ui::ButtonEdit *E_HATTYUSAKI_CD = nullptr;
    QLineEdit *E_HATTYUSAKI_NAME = nullptr;
    QLineEdit *E_KOJI_NAME = nullptr;
    QLineEdit *E_BASYO = nullptr;
    ui::ButtonEdit *E_SYAIN_CD = nullptr;
    QLineEdit *E_SYAIN_NAME = nullptr;
    QLineEdit *E_BIKOU = nullptr;

    void E_HATTYUSAKI_CDChange();
};

// "入金伝票抽出条件"
class TF_nyukin_sql : public TConditionDialog {
    Q_OBJECT

public:
    explicit TF_nyukin_sql(QWidget *owner = nullptr);
    ~TF_nyukin_sql() override;

    ConditionClauses Clauses() const override;
    QString Summary() const override;
    PaymentConditions State() const;

    // The invoice the number designates; empty when not resolved to one.
    QString SQL_S_ID;
    // While true a change of E_S_NO is not looked up.
    bool E_S_NO_CHANGE_FLG = false;

    ui::ButtonEdit *E_S_NO = nullptr;
    QLineEdit *E_KOJI_NAME2 = nullptr;
    ui::ButtonEdit *E_CUST_NAME = nullptr;
    QLineEdit *E_KOJI_NAME = nullptr;
    QLineEdit *E_BASYO = nullptr;
    QLineEdit *E_UCHIKIN_FLG = nullptr;
    QLineEdit *E_BIKOU = nullptr;

    void E_S_NOChange();
    void A_SEIKYU_LISTExecute();
    // The list window opened from the invoice list: the invoice condition
    // set to that invoice ("である").
    void SetInvoice(const QString &sId, const QString &sNo, const QString &kojiName);

protected:
    void SaveRow(const Row &row, os::Registry &reg) override;
    void LoadRow(const Row &row, const os::Registry &reg) override;
};

// "工事抽出条件"
class TF_koji_sql : public TConditionDialog {
    Q_OBJECT

public:
    explicit TF_koji_sql(QWidget *owner = nullptr);
    ~TF_koji_sql() override;

    ConditionClauses Clauses() const override;
    QString Summary() const override;
    ProjectConditions State() const;

    // The employee id of the code in E_SYAIN_CD; empty when none has it.
    QString SQL_SYAIN_ID;

    QLineEdit *E_KOJI_CD = nullptr;
    ui::ButtonEdit *E_CUST_NAME = nullptr;
    QLineEdit *E_KOJI_NAME = nullptr;
    QLineEdit *E_BASYO = nullptr;
    ui::ButtonEdit *E_JYOKYO_FLG = nullptr;
    QLineEdit *E_KOKI_S_S = nullptr;
    QLineEdit *E_KOKI_S_E = nullptr;
    QLineEdit *E_KOKI_E_S = nullptr;
    QLineEdit *E_KOKI_E_E = nullptr;
    QLineEdit *E_K_DATE_S = nullptr;
    QLineEdit *E_K_DATE_E = nullptr;
    ui::ButtonEdit *E_SYAIN_CD = nullptr;
    QLineEdit *E_SYAIN_NAME = nullptr;
    QLineEdit *E_BIKOU = nullptr;

};

extern TF_koji_sql *F_koji_sql;
extern TF_mitsumori_sql *F_mitsumori_sql;
extern TF_tyumon_sql *F_tyumon_sql;
extern TF_seikyu_sql *F_seikyu_sql;
extern TF_nyukin_sql *F_nyukin_sql;

}  // namespace lists::conditions
