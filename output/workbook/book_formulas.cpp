#include "output/workbook/book_formulas.h"

#include "platform/dataset/money.h"

namespace tplbook::fx {

const QString kSyokeiCriterion = QStringLiteral("\"=[小　　　計]\"");
const QString kGokeiCriterion = QStringLiteral("\"=[合　　　計]\"");

bool IsPercent(const QString &tani)
{
    return tani == QStringLiteral("%") || tani == QStringLiteral("％");
}

QString RoundWhole(const QString &mode, const QString &body)
{
    if (mode == QStringLiteral("切捨て"))
        return QStringLiteral("TRUNC(%1)").arg(body);
    if (mode == QStringLiteral("切上げ"))
        return QStringLiteral("ROUNDUP(%1,0)").arg(body);
    return QStringLiteral("ROUND(%1,0)").arg(body);
}

QString RoundDigits(const QString &mode, const QString &body, int digits)
{
    const QString fn = mode == QStringLiteral("切捨て")   ? QStringLiteral("ROUNDDOWN")
                       : mode == QStringLiteral("切上げ") ? QStringLiteral("ROUNDUP")
                                                           : QStringLiteral("ROUND");
    return QStringLiteral("%1(%2,%3)").arg(fn, body).arg(digits);
}

QString RoundUnit(const QString &mode, const QString &body, const QString &unit)
{
    if (mode == QStringLiteral("切捨て"))
        return QStringLiteral("TRUNC(%1/%2)*%2").arg(body, unit);
    if (mode == QStringLiteral("切上げ"))
        return QStringLiteral("ROUNDUP(%1/%2,0)*%2").arg(body, unit);
    return QStringLiteral("ROUND(%1/%2,0)*%2").arg(body, unit);
}

QString RoundUnit(const QString &mode, const QString &body, const Money &unit)
{
    return RoundUnit(mode, body, unit.isZero() ? QStringLiteral("1") : unit.toShortString());
}

QString Range(const QString &prefix, const QString &letters, int from, int to)
{
    return prefix + letters + QString::number(from) + u':' + letters + QString::number(to);
}

QString Sum(const QString &prefix, const QString &amounts, int from, int to)
{
    return QStringLiteral("SUM(%1)").arg(Range(prefix, amounts, from, to));
}

QString SumLessSubtotals(const QString &prefix, const QString &amounts, const QString &items, int from, int to)
{
    const QString a = Range(prefix, amounts, from, to);
    return QStringLiteral("SUM(%1)-SUMIF(%2,%3,%1)").arg(a, Range(prefix, items, from, to), kSyokeiCriterion);
}

QString SumLessTotals(const QString &prefix, const QString &amounts, const QString &items, int from, int to)
{
    if (items.isEmpty())
        return Sum(prefix, amounts, from, to);
    const QString a = Range(prefix, amounts, from, to);
    const QString i = Range(prefix, items, from, to);
    return QStringLiteral("SUM(%1)-SUMIF(%2,%3,%1)-SUMIF(%2,%4,%1)").arg(a, i, kSyokeiCriterion, kGokeiCriterion);
}

}  // namespace tplbook::fx
