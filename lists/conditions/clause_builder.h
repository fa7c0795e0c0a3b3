#pragma once
// The statement pieces of the search conditions of the estimate, invoice,
// order and payment lists, built from plain state (no widgets): every ticked condition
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

// ---- The estimate and invoice lists ----

// The same conditions on either document; the kind says which tables,
// columns and captions they stand for.
struct DocumentConditions {
    TextCondition jyokyo;      // 8 状況
    TextCondition no;          // 7 見積No / 請求No
    DateCondition date;        // 3 見積日 / 請求日
    TextCondition custName;    // 2 顧客名
    TextCondition saki;        // 1 見積先 / 請求先
    TextCondition kojiName;    // 4 工事名
    TextCondition kojiBasyo;   // 12 工事場所
    IdCondition syain;         // 5 担当者
    TextCondition bikou;       // 6 メモ
    TextCondition komokuName;  // 9 項目 (lines)
    TextCondition shiyo;       // 10 規格・摘要 (lines)
    TextCondition tekiyo;      // 11 備考 (lines)
    IdCondition hattyusaki;    // 13 予定発注先 (lines; the estimate only)
    TextCondition memo;        // 14 内訳メモ (lines)
};
using EstimateConditions = DocumentConditions;
using InvoiceConditions = DocumentConditions;

// What differs between the two lists' conditions.
struct DocumentConditionKind {
    QString prefix;     // "M" or "S": the header's columns M_NO, S_NO, ...
    QString lineTable;  // T_MITSUMORI_SUB, T_SEIKYU_SUB
    QString name;       // "見積", "請求": the captions 見積No, 見積日, 見積先
    bool supplierLine;  // the lines' planned supplier (予定発注先)
};
const DocumentConditionKind &EstimateConditionKind();
const DocumentConditionKind &InvoiceConditionKind();

ConditionClauses DocumentClauses(const DocumentConditions &c, const DocumentConditionKind &kind);
QString DocumentSummary(const DocumentConditions &c, const DocumentConditionKind &kind);

inline ConditionClauses EstimateClauses(const EstimateConditions &c)
{
    return DocumentClauses(c, EstimateConditionKind());
}
inline QString EstimateSummary(const EstimateConditions &c) { return DocumentSummary(c, EstimateConditionKind()); }
inline ConditionClauses InvoiceClauses(const InvoiceConditions &c)
{
    return DocumentClauses(c, InvoiceConditionKind());
}
inline QString InvoiceSummary(const InvoiceConditions &c) { return DocumentSummary(c, InvoiceConditionKind()); }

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

// ---- The project list ----

struct ProjectConditions {
    TextCondition kojiCd;     // 7 工事No
    TextCondition custName;   // 2 顧客名
    TextCondition kojiName;   // 4 工事名
    TextCondition kojiBasyo;  // 1 工事場所
    TextCondition jyokyo;     // 5 状況
    DateCondition kokiS;      // 8 着工日
    DateCondition kokiE;      // 3 完成日
    DateCondition kDate;      // 9 契約日
    TextCondition bikou;      // 6 備考
    IdCondition syain;        // 10 担当者
};

ConditionClauses ProjectClauses(const ProjectConditions &c);
// Empty when nothing is ticked; 担当者 adds no part.
QString ProjectSummary(const ProjectConditions &c);

}  // namespace lists::conditions
