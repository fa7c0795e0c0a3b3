#pragma once
// The two checks every document output runs first, for any kind of
// document: the tax rate and tax-included unit prices. Both are warnings
// with No focused; true means go on.

#include "editors/document/prompts.h"
#include "platform/dataset/money.h"

#include <QDate>
#include <QString>

#include <optional>

namespace ds {
class ClientDataSet;
}

namespace doc {

// What the tax-rate question looks at.
struct TaxRateFacts {
    bool onlyWhenPrinted = false;   // the kind asks only when its tax is printed
    QString TAX_PRINT;              // of the document
    bool statutoryCheck = true;     // HOUTEI_TAX_RITSU_CHECK_FLG is "True"
    std::optional<QDate> date;      // nothing when the document has no date
    Money TAX_RITSU;                // of the document, percent
    Money companyRate;              // of the company record, percent
};
// The question to ask, empty when the rate needs none: with the statutory
// check a rate other than 10 % on a document dated 2019-10-01 or later,
// otherwise a rate other than the company's.
QString TaxRateQuestion(const TaxRateFacts &facts);
// The facts of a header row: its TAX_PRINT, `dateField`, TAX_RITSU and the
// company's rate (the document's own when there is no company record).
TaxRateFacts TaxRateFactsOf(const ds::ClientDataSet &header, const char *dateField, const ds::ClientDataSet *kaisya,
                            bool statutoryCheck);
bool TAX_RITSU_CHECK(IPrompts &prompts, const TaxRateFacts &facts);

extern const QString TankaKubunQuestionText;  // "単価が税込みです。\r\n\r\nこのまま実行しますか？"
// With the check on, tax-included unit prices ("税込") ask.
bool TANKA_KUBUN_CHECK(IPrompts &prompts, bool checkOn, const QString &tankaKubun);

}  // namespace doc
