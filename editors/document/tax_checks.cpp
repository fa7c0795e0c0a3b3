/*
 * Decides whether a document's tax rate or its tax-included unit prices call for a warning, and
 * puts that warning to the user. TaxRateFactsOf copies the values out of the datasets,
 * TaxRateQuestion turns them into a text without dataset or screen, and TAX_RITSU_CHECK asks that
 * text, taking an empty one as consent.
 */
#include "editors/document/tax_checks.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"

namespace doc {

const QString TankaKubunQuestionText = QStringLiteral("単価が税込みです。\r\n\r\nこのまま実行しますか？");

QString TaxRateQuestion(const TaxRateFacts &f)
{
    if (f.onlyWhenPrinted && f.TAX_PRINT != u"消費税出力")
        return {};
    QString head;
    if (f.statutoryCheck) {
        // A missing date passes. The company's rate plays no part here: 8 % on 2019-10-01 asks
        // even when the company's rate is 8.
        if (!f.date || *f.date < QDate(2019, 10, 1) || f.TAX_RITSU == Money::fromInt(10))
            return {};
        head = QStringLiteral("消費税率が10%ではありません。");
    } else {
        if (f.TAX_RITSU == f.companyRate)
            return {};
        head = QStringLiteral("消費税率が初期設定と異なります。");
    }
    return head + QStringLiteral("\r\n\r\n消費税率：") + f.TAX_RITSU.toShortString() +
           QStringLiteral(" %\r\n\r\nこのまま実行しますか？");
}

TaxRateFacts TaxRateFactsOf(const ds::ClientDataSet &header, const char *dateField, const ds::ClientDataSet *kaisya,
                            bool statutoryCheck)
{
    // onlyWhenPrinted keeps its default, false; a caller that needs it sets it afterwards.
    TaxRateFacts f;
    f.statutoryCheck = statutoryCheck;
    if (const ds::Field *p = header.FindField(QStringLiteral("TAX_PRINT")))
        f.TAX_PRINT = p->AsString();
    const ds::Field &date = header.FieldByName(QString::fromLatin1(dateField));
    if (!date.IsNull())
        f.date = date.AsTimestamp().toDate();
    f.TAX_RITSU = header.FieldByName(QStringLiteral("TAX_RITSU")).AsMoney();
    // Starting from the document's own rate makes the later comparison equal, so a null, closed or
    // empty company dataset raises no question.
    f.companyRate = f.TAX_RITSU;
    if (kaisya && kaisya->Active() && !kaisya->IsEmpty())
        f.companyRate = kaisya->FieldByName(QStringLiteral("TAX_RITSU")).AsMoney();
    return f;
}

bool TAX_RITSU_CHECK(IPrompts &prompts, const TaxRateFacts &facts)
{
    const QString question = TaxRateQuestion(facts);
    if (question.isEmpty())
        return true;
    return prompts.ask(question, PromptButtons::YesNo, PromptReply::No, PromptIcon::Warning) == PromptReply::Yes;
}

bool TANKA_KUBUN_CHECK(IPrompts &prompts, bool checkOn, const QString &tankaKubun)
{
    if (!checkOn || tankaKubun != u"税込")
        return true;
    return prompts.ask(TankaKubunQuestionText, PromptButtons::YesNo, PromptReply::No, PromptIcon::Warning) ==
           PromptReply::Yes;
}

}  // namespace doc
