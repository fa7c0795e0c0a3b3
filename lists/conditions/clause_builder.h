#pragma once
// The statement pieces of the search conditions of the estimate, order and
// payment lists, built from plain state (no widgets): every ticked condition
// gives one clause; every value a user typed or picked is a bound parameter.
//
// A list window asks its conditions dialog (IListConditions::Clauses) and
// the dialog hands its state to the functions here; a test can call them
// directly.

#include "lists/list_contracts.h"

#include <QDate>
#include <QString>

#include <optional>

namespace lists::conditions {

// The operator items of a condition row.
inline const QString kContains = QStringLiteral("を含む");
inline const QString kIs = QStringLiteral("である");
inline const QString kIsNot = QStringLiteral("でない");

// Shown by the list window when a ticked date range cannot run.
inline const QString kBadPeriodText = QStringLiteral("集計する期間が不正です。");

// A text condition: the typed value and its operator text.
struct TextCondition {
    bool ticked = false;
    QString value;
    QString op = kContains;
};

// An id condition (employee, supplier): the id the typed code resolved to
// (empty when it matched nobody), the code and name for the summary.
struct IdCondition {
    bool ticked = false;
    QString id;
    QString code;
    QString name;
    QString op = kIs;
};

// A date range as typed in the two boxes.
struct DateCondition {
    bool ticked = false;
    QString start;
    QString end;
};

// The day a typed date names; nothing when the text is no date.
std::optional<QDate> ParseDay(const QString &text);

// One text condition on `column` (as written in the statement, e.g.
// "M. M_SAKI") with the parameters `param`, `param`_F and `param`_H.
Clause TextClause(const QString &column, const QString &param, const QString &value, const QString &op);
// One id condition on `column` with the single parameter `param`.
Clause IdClause(const QString &column, const QString &param, const QString &id, const QString &op);
// "column >= :startParam AND column <= :endParam" with the two days; the
// error text in `error` when either text is no date.
Clause DateClause(const QString &column, const QString &startParam, const QString &endParam,
                  const DateCondition &range, QString *error);

// ---- The estimate list ----

struct EstimateConditions {
    TextCondition jyokyo;      // 8 状況
    TextCondition mNo;         // 7 見積No
    DateCondition mDate;       // 3 見積日
    TextCondition custName;    // 2 顧客名
    TextCondition mSaki;       // 1 見積先
    TextCondition kojiName;    // 4 工事名
    TextCondition kojiBasyo;   // 12 工事場所
    IdCondition syain;         // 5 担当者
    TextCondition bikou;       // 6 メモ
    TextCondition komokuName;  // 9 項目 (lines)
    TextCondition shiyo;       // 10 規格・摘要 (lines)
    TextCondition tekiyo;      // 11 備考 (lines)
    IdCondition hattyusaki;    // 13 予定発注先 (lines)
    TextCondition memo;        // 14 内訳メモ (lines)
};

ConditionClauses EstimateClauses(const EstimateConditions &c);
QString EstimateSummary(const EstimateConditions &c);

// ---- The invoice list ----

struct InvoiceConditions {
    TextCondition jyokyo;      // 8 状況
    TextCondition sNo;         // 7 請求No
    DateCondition sDate;       // 3 請求日
    TextCondition custName;    // 2 顧客名
    TextCondition sSaki;       // 1 請求先
    TextCondition kojiName;    // 4 工事名
    TextCondition kojiBasyo;   // 12 工事場所
    IdCondition syain;         // 5 担当者
    TextCondition bikou;       // 6 メモ
    TextCondition komokuName;  // 9 項目 (lines)
    TextCondition shiyo;       // 10 規格・摘要 (lines)
    TextCondition tekiyo;      // 11 備考 (lines)
    TextCondition memo;        // 14 内訳メモ (lines)
};

ConditionClauses InvoiceClauses(const InvoiceConditions &c);
QString InvoiceSummary(const InvoiceConditions &c);

// ---- The order list ----

struct OrderConditions {
    TextCondition jyokyo;      // 8 状況
    TextCondition tNo;         // 7 注文No
    DateCondition hakkoDate;   // 3 注文日
    IdCondition hattyusaki;    // 2 発注先
    TextCondition kojiName;    // 4 工事名
    TextCondition kojiBasyo;   // 1 工事場所
    IdCondition syain;         // 5 担当者
    TextCondition bikou;       // 6 備考
};

ConditionClauses OrderClauses(const OrderConditions &c);
QString OrderSummary(const OrderConditions &c);

// ---- The payment list ----

struct PaymentConditions {
    // 7 請求No: the typed number, the invoice id it resolved to (empty when
    // not resolved to one invoice) and that invoice's project name.
    TextCondition sNo;
    QString sId;
    QString sKojiName;
    DateCondition nyukinDate;   // 3 入金日
    TextCondition custName;     // 2 顧客名
    TextCondition kojiName;     // 4 工事名
    TextCondition kojiBasyo;    // 1 工事場所
    TextCondition uchikin;      // 5 入金区分 (value "内金", operator only)
    TextCondition bikou;        // 6 備考
};

ConditionClauses PaymentClauses(const PaymentConditions &c);
QString PaymentSummary(const PaymentConditions &c);

}  // namespace lists::conditions
