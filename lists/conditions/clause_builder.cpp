/*
 * Turns the ticked conditions of the list dialogs into SQL clauses with bound parameters, and into
 * a Japanese summary of the same choices. Each list has a function for the clauses and one for the
 * summary. TextClause, IdClause and DateClause build single conditions; add joins them with a
 * leading AND, so the query that takes them has to supply a condition in front. Typed values
 * travel in the parameter map, while the SQL text is put together from fixed column, table and
 * parameter names. A period that cannot be read gives no clause but sets the error text, which has
 * to be checked before querying.
 */
#include "lists/conditions/clause_builder.h"

#include "app/common/main_helpers.h"

namespace lists::conditions {

namespace {

// Shared by parsing and display, so GetDateStr has to deliver dates in this form for ParseDay to
// accept them.
const QString kDay = QStringLiteral("yyyy/MM/dd");

// Appends "AND " + the clause to `where` and its parameters to `params`.
void add(QString &where, QVariantMap &params, const Clause &c)
{
    // An empty clause, such as that of an unreadable period, must not leave a dangling "AND "
    // behind.
    if (c.empty())
        return;
    where += QStringLiteral("AND ") + c.sql;
    // insert replaces a value stored under the same name, so parameter names have to differ among
    // all conditions of one list, the line conditions included.
    for (auto it = c.params.cbegin(); it != c.params.cend(); ++it)
        params.insert(it.key(), it.value());
}

// "<title>： value 「op」　　"
QString part(const QString &title, const QString &value, const QString &op)
{
    return title + QStringLiteral("： ") + value + QStringLiteral(" 「") + op + QStringLiteral("」　　");
}

QString datePart(const QString &title, const DateCondition &d)
{
    // A date that does not parse is shown as it was typed, so the summary still works for a period
    // that DateClause rejects.
    const auto s = ParseDay(d.start);
    const auto e = ParseDay(d.end);
    return title + QStringLiteral("： ") + (s ? s->toString(kDay) : d.start) + QStringLiteral("～") +
           (e ? e->toString(kDay) : d.end) + QStringLiteral("　　");
}

void textPart(QString &out, const QString &title, const TextCondition &t)
{
    if (t.ticked)
        out += part(title, t.value, t.op);
}

}  // namespace

std::optional<QDate> ParseDay(const QString &text)
{
    // fromString also checks the calendar: 2024/02/30 has the right form but is no valid day and
    // gives nullopt.
    const QDate d = QDate::fromString(MainHelpers::GetDateStr(text.trimmed()), kDay);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

Clause TextClause(const QString &column, const QString &param, const QString &value, const QString &op)
{
    const QString &X = column;
    Clause c;
    // An empty value asks for blank columns, NULL and '' alike. "Is not" asks for filled ones, and
    // every other operator, "contains" included, for blank ones. No parameter is bound here.
    if (value.isEmpty()) {
        if (op == kIsNot)
            c.sql = QStringLiteral("%1 IS NOT NULL AND %1 <> '' ").arg(X);
        else
            c.sql = QStringLiteral("(%1 IS NULL OR %1 = '') ").arg(X);
        return c;
    }
    // The three parameter names grow from this one. Param S_NO gives :S_NO, :S_NO_F and :S_NO_H,
    // so "is" on column S. S_NO becomes "(S. S_NO = :S_NO OR S. S_NO = :S_NO_F OR S. S_NO =
    // :S_NO_H) ".
    const QString P = QLatin1Char(':') + param;
    // In SQL a comparison with NULL is not true, so without the IS NULL part "is not" would lose
    // the rows that have no value. The three <> tests are joined by AND because the column must
    // differ from every form of the value.
    if (op == kIsNot)
        c.sql = QStringLiteral("((%1 <> %2 AND %1 <> %2_F AND %1 <> %2_H) OR %1 IS NULL) ").arg(X, P);
    else if (op == kIs)
        c.sql = QStringLiteral("(%1 = %2 OR %1 = %2_F OR %1 = %2_H) ").arg(X, P);
    else
        c.sql = QStringLiteral("(%1 LIKE %2 OR %1 LIKE %2_F OR %1 LIKE %2_H) ").arg(X, P);
    // The value is compared as typed and in both converted widths, so an entry matches whichever
    // of these forms the column holds.
    const QString full = MainHelpers::HANKAKU_TO_ZENKAKU(value);
    const QString half = MainHelpers::ZENKAKU_TO_HANKAKU(value);
    // "を含む" finds the value anywhere in the column; the value's own % and
    // _ stay LIKE wildcards.
    const QString wrap = op == kContains ? QStringLiteral("%") : QString();
    // The wildcards go into the bound value, not into the SQL: 12 with "contains" is bound as
    // %12%, with "is" as plain 12. All three parameters have to be set, since each form of the
    // clause names all three.
    c.params.insert(param, wrap + value + wrap);
    c.params.insert(param + QStringLiteral("_F"), wrap + full + wrap);
    c.params.insert(param + QStringLiteral("_H"), wrap + half + wrap);
    return c;
}

Clause IdClause(const QString &column, const QString &param, const QString &id, const QString &op)
{
    const QString &X = column;
    Clause c;
    // For example, a column of "000" is stripped to '' and counts as no one, while "0012" leaves
    // "12" and counts as someone.
    if (id.isEmpty()) {
        // "No one": NULL, empty or an id of zeros. The id columns are text;
        // comparing them with the number 0 would fail on an empty one, so
        // the zeros are stripped instead.
        if (op == kIsNot)
            c.sql = QStringLiteral("%1 IS NOT NULL AND TRIM(LEADING '0' FROM %1) <> '' ").arg(X);
        else
            c.sql = QStringLiteral("(%1 IS NULL OR TRIM(LEADING '0' FROM %1) = '') ").arg(X);
        return c;
    }
    // Ids are compared exactly, without the width variants of TextClause. As there, rows with NULL
    // count as "is not".
    if (op == kIsNot)
        c.sql = QStringLiteral("(%1 <> :%2 OR %1 IS NULL) ").arg(X, param);
    else
        c.sql = QStringLiteral("%1 = :%2 ").arg(X, param);
    c.params.insert(param, id);
    return c;
}

Clause DateClause(const QString &column, const QString &startParam, const QString &endParam,
                  const DateCondition &range, QString *error)
{
    const auto s = ParseDay(range.start);
    const auto e = ParseDay(range.end);
    // Both ends are required; a half-open period is refused like an unreadable one. On success
    // *error is left alone, so a message from an earlier period of the same list survives a later
    // good one.
    if (!s || !e) {
        if (error)
            *error = kBadPeriodText;
        return {};
    }
    Clause c;
    // Both ends belong to the period, so the same day twice selects that day's date. A start after
    // the end is no error; the clause then matches no row.
    c.sql = QStringLiteral("%1 >= :%2 AND %1 <= :%3 ").arg(column, startParam, endParam);
    // Bound as a QDate, so the database gets a date and not text whose format it would have to
    // interpret.
    c.params.insert(startParam, *s);
    c.params.insert(endParam, *e);
    return c;
}

// ---- The estimate and invoice lists ----

const DocumentConditionKind &EstimateConditionKind()
{
    // The prefix builds the column names: "M" leads to M_ID, M_NO, M_DATE and so on. The last
    // value switches on the supplier condition on lines. The static object is made on the first
    // call and lives on, so the returned reference stays valid.
    static const DocumentConditionKind kind{QStringLiteral("M"), QStringLiteral("T_MITSUMORI_SUB"),
                                            QStringLiteral("見積"), true};
    return kind;
}

const DocumentConditionKind &InvoiceConditionKind()
{
    // Here the prefix "S" leads to S_ID, S_NO and S_DATE. With false at the end, DocumentClauses
    // ignores a supplier condition even when it is ticked.
    static const DocumentConditionKind kind{QStringLiteral("S"), QStringLiteral("T_SEIKYU_SUB"), QStringLiteral("請求"),
                                            false};
    return kind;
}

ConditionClauses DocumentClauses(const DocumentConditions &c, const DocumentConditionKind &kind)
{
    ConditionClauses r;
    const QString p = kind.prefix + QLatin1Char('_');
    const QString id = p + QStringLiteral("ID");
    // The lines: a document qualifies when one of its lines meets every
    // ticked line condition.
    QString lineWhere;
    // Column and parameter share one name, since the line query reads a single table and needs no
    // alias.
    const auto lineText = [&](const TextCondition &t, const QString &col) {
        if (t.ticked)
            add(lineWhere, r.params, TextClause(col, col, t.value, t.op));
    };
    lineText(c.komokuName, QStringLiteral("KOMOKU_NAME"));
    lineText(c.shiyo, QStringLiteral("SHIYO"));
    lineText(c.tekiyo, QStringLiteral("TEKIYO"));
    if (kind.supplierLine && c.hattyusaki.ticked)
        add(lineWhere, r.params,
            IdClause(QStringLiteral("HATTYUSAKI_ID"), QStringLiteral("HATTYUSAKI_ID"), c.hattyusaki.id,
                     c.hattyusaki.op));
    lineText(c.memo, QStringLiteral("MEMO"));
    // Added only for ticked line conditions, as an inner join would otherwise drop documents
    // without lines. DISTINCT keeps a document with three matching lines from appearing three
    // times, and the IS NOT NULL test is the first condition that the "AND ..." clauses attach to.
    // For invoices it starts "INNER JOIN ( SELECT DISTINCT S_ID FROM T_SEIKYU_SUB WHERE S_ID IS
    // NOT NULL AND ".
    if (!lineWhere.isEmpty())
        r.lineJoin = QStringLiteral("INNER JOIN ( SELECT DISTINCT %1 FROM %2 WHERE %1 IS NOT NULL ")
                         .arg(id, kind.lineTable) +
                     lineWhere + QStringLiteral(") MS_TMP ON MS_TMP. %1 = M. %1 ").arg(id);

    // The header, in the list's fixed order 1, 7, 3, 4, 12, 2, 5, 6, 8.
    const auto text = [&](const TextCondition &t, const QString &col, const QString &param) {
        if (t.ticked)
            add(r.headerWhere, r.params, TextClause(col, param, t.value, t.op));
    };
    // The column carries the alias "M. ", the parameter does not, because a parameter name cannot
    // contain a dot or a space.
    text(c.saki, QStringLiteral("M. ") + p + QStringLiteral("SAKI"), p + QStringLiteral("SAKI"));
    text(c.no, QStringLiteral("M. ") + p + QStringLiteral("NO"), p + QStringLiteral("NO"));
    // For invoices the period becomes "M. S_DATE >= :S_S_DATE AND M. S_DATE <= :E_S_DATE": the
    // first S_ or E_ marks start or end, the second S_ is the document prefix.
    if (c.date.ticked)
        add(r.headerWhere, r.params,
            DateClause(QStringLiteral("M. ") + p + QStringLiteral("DATE"), QStringLiteral("S_") + p + QStringLiteral("DATE"),
                       QStringLiteral("E_") + p + QStringLiteral("DATE"), c.date, &r.error));
    text(c.kojiName, QStringLiteral("M. KOJI_NAME"), QStringLiteral("KOJI_NAME"));
    text(c.kojiBasyo, QStringLiteral("M. KOJI_BASYO"), QStringLiteral("KOJI_BASYO"));
    text(c.custName, QStringLiteral("M. CUST_NAME"), QStringLiteral("CUST_NAME"));
    if (c.syain.ticked)
        add(r.headerWhere, r.params,
            IdClause(QStringLiteral("M. SYAIN_ID"), QStringLiteral("SYAIN_ID"), c.syain.id, c.syain.op));
    text(c.bikou, QStringLiteral("M. ") + p + QStringLiteral("BIKOU"), p + QStringLiteral("BIKOU"));
    text(c.jyokyo, QStringLiteral("M. JYOKYO_FLG"), QStringLiteral("JYOKYO_FLG"));
    return r;
}

QString DocumentSummary(const DocumentConditions &c, const DocumentConditionKind &kind)
{
    QString s;
    textPart(s, QStringLiteral("状況"), c.jyokyo);
    textPart(s, kind.name + QStringLiteral("No"), c.no);
    if (c.date.ticked)
        s += datePart(kind.name + QStringLiteral("日"), c.date);
    textPart(s, QStringLiteral("顧客名"), c.custName);
    textPart(s, kind.name + QStringLiteral("先"), c.saki);
    textPart(s, QStringLiteral("工事名"), c.kojiName);
    textPart(s, QStringLiteral("工事場所"), c.kojiBasyo);
    if (c.syain.ticked)
        s += part(QStringLiteral("担当者"), c.syain.name, c.syain.op);
    textPart(s, QStringLiteral("メモ"), c.bikou);
    textPart(s, QStringLiteral("項目"), c.komokuName);
    textPart(s, QStringLiteral("規格・摘要"), c.shiyo);
    textPart(s, QStringLiteral("備考"), c.tekiyo);
    textPart(s, QStringLiteral("内訳メモ"), c.memo);
    // Stays empty when nothing is ticked; the order and payment summaries return "<すべて>" in that
    // case.
    return s;
}

// ---- The order list ----

ConditionClauses OrderClauses(const OrderConditions &c)
{
    // Orders have no line conditions, so lineJoin keeps its default and everything goes into
    // headerWhere.
    ConditionClauses r;
    const auto text = [&](const TextCondition &t, const QString &col, const QString &param) {
        if (t.ticked)
            add(r.headerWhere, r.params, TextClause(col, param, t.value, t.op));
    };
    // The list's fixed order 1, 7, 3, 4, 2, 5, 6, 8.
    text(c.kojiBasyo, QStringLiteral("T. KOJI_BASYO"), QStringLiteral("KOJI_BASYO"));
    text(c.tNo, QStringLiteral("T. T_NO"), QStringLiteral("T_NO"));
    if (c.hakkoDate.ticked)
        add(r.headerWhere, r.params,
            DateClause(QStringLiteral("T. HAKKO_DATE"), QStringLiteral("S_DATE"), QStringLiteral("E_DATE"),
                       c.hakkoDate, &r.error));
    text(c.kojiName, QStringLiteral("T. KOJI_NAME"), QStringLiteral("KOJI_NAME"));
    if (c.hattyusaki.ticked)
        add(r.headerWhere, r.params,
            IdClause(QStringLiteral("T. HATTYUSAKI_ID"), QStringLiteral("HATTYUSAKI_ID"), c.hattyusaki.id,
                     c.hattyusaki.op));
    if (c.syain.ticked)
        add(r.headerWhere, r.params,
            IdClause(QStringLiteral("T. SYAIN_ID"), QStringLiteral("SYAIN_ID"), c.syain.id, c.syain.op));
    text(c.bikou, QStringLiteral("T. T_BIKOU"), QStringLiteral("T_BIKOU"));
    text(c.jyokyo, QStringLiteral("T. JYOKYO_FLG"), QStringLiteral("JYOKYO_FLG"));
    return r;
}

QString OrderSummary(const OrderConditions &c)
{
    QString s;
    textPart(s, QStringLiteral("状況"), c.jyokyo);
    textPart(s, QStringLiteral("注文No"), c.tNo);
    if (c.hakkoDate.ticked)
        s += datePart(QStringLiteral("注文日"), c.hakkoDate);
    if (c.hattyusaki.ticked)
        s += part(QStringLiteral("発注先"), c.hattyusaki.name, c.hattyusaki.op);
    textPart(s, QStringLiteral("工事名"), c.kojiName);
    textPart(s, QStringLiteral("工事場所"), c.kojiBasyo);
    if (c.syain.ticked)
        s += part(QStringLiteral("担当者"), c.syain.name, c.syain.op);
    textPart(s, QStringLiteral("備考"), c.bikou);
    return s.isEmpty() ? QStringLiteral("<すべて>") : s;
}

// ---- The payment list ----

ConditionClauses PaymentClauses(const PaymentConditions &c)
{
    ConditionClauses r;
    const auto text = [&](const TextCondition &t, const QString &col, const QString &param) {
        if (t.ticked)
            add(r.headerWhere, r.params, TextClause(col, param, t.value, t.op));
    };
    // The list's fixed order 1, 7, 3, 4, 2, 5, 6.
    text(c.kojiBasyo, QStringLiteral("S. KOJI_BASYO"), QStringLiteral("KOJI_BASYO"));
    if (c.sNo.ticked) {
        if (!c.sId.isEmpty()) {
            // The resolved invoice's id, bound like every other value.
            Clause id;
            id.sql = c.sNo.op == kIsNot ? QStringLiteral("(M. S_ID <> :S_ID OR M. S_ID IS NULL) ")
                                        : QStringLiteral("M. S_ID = :S_ID ");
            id.params.insert(QStringLiteral("S_ID"), c.sId);
            add(r.headerWhere, r.params, id);
        } else {
            text(c.sNo, QStringLiteral("S. S_NO"), QStringLiteral("S_NO"));
        }
    }
    if (c.nyukinDate.ticked)
        add(r.headerWhere, r.params,
            DateClause(QStringLiteral("M. NYUKIN_DATE"), QStringLiteral("S_DATE"), QStringLiteral("E_DATE"),
                       c.nyukinDate, &r.error));
    text(c.kojiName, QStringLiteral("S. KOJI_NAME"), QStringLiteral("KOJI_NAME"));
    text(c.custName, QStringLiteral("S. CUST_NAME"), QStringLiteral("CUST_NAME"));
    if (c.uchikin.ticked) {
        Clause k;
        k.sql = c.uchikin.op == kIsNot ? QStringLiteral("M. UCHIKIN_FLG IS NULL ")
                                       : QStringLiteral("M. UCHIKIN_FLG = '内金' ");
        add(r.headerWhere, r.params, k);
    }
    text(c.bikou, QStringLiteral("M. BIKOU"), QStringLiteral("BIKOU"));
    return r;
}

QString PaymentSummary(const PaymentConditions &c)
{
    QString s;
    if (c.sNo.ticked)
        s += part(QStringLiteral("請求No"), c.sId.isEmpty() ? c.sNo.value : c.sNo.value + QStringLiteral("　") + c.sKojiName,
                  c.sNo.op);
    if (c.nyukinDate.ticked)
        s += datePart(QStringLiteral("入金日"), c.nyukinDate);
    textPart(s, QStringLiteral("顧客名"), c.custName);
    textPart(s, QStringLiteral("工事名"), c.kojiName);
    textPart(s, QStringLiteral("工事場所"), c.kojiBasyo);
    if (c.uchikin.ticked)
        s += part(QStringLiteral("入金区分"), QStringLiteral("内金"), c.uchikin.op);
    textPart(s, QStringLiteral("備考"), c.bikou);
    return s.isEmpty() ? QStringLiteral("<すべて>") : s;
}

// ---- The project list ----

ConditionClauses ProjectClauses(const ProjectConditions &c)
{
    ConditionClauses r;
    const auto text = [&](const TextCondition &t, const char *col, const char *param) {
        if (t.ticked)
            add(r.headerWhere, r.params,
                TextClause(QString::fromLatin1(col), QString::fromLatin1(param), t.value, t.op));
    };
    const auto date = [&](const DateCondition &d, const char *col, const char *param) {
        if (d.ticked)
            add(r.headerWhere, r.params,
                DateClause(QString::fromLatin1(col), QString::fromLatin1(param) + QStringLiteral("_S"),
                           QString::fromLatin1(param) + QStringLiteral("_E"), d, &r.error));
    };
    // The list's fixed order.
    text(c.kojiCd, "K. KOJI_CD", "KOJI_CD");
    text(c.custName, "K. CUST_NAME", "CUST_NAME");
    text(c.kojiName, "K. KOJI_NAME", "KOJI_NAME");
    text(c.kojiBasyo, "K. KOJI_BASYO", "KOJI_BASYO");
    text(c.jyokyo, "K. JYOKYO_FLG", "JYOKYO_FLG");
    date(c.kokiS, "K. KOKI_S", "KOKI_S");
    date(c.kokiE, "K. KOKI_E", "KOKI_E");
    date(c.kDate, "K. K_DATE", "K_DATE");
    text(c.bikou, "K. BIKOU", "BIKOU");
    if (c.syain.ticked)
        add(r.headerWhere, r.params,
            IdClause(QStringLiteral("K. SYAIN_ID"), QStringLiteral("SYAIN_ID"), c.syain.id, c.syain.op));
    return r;
}

QString ProjectSummary(const ProjectConditions &c)
{
    QString s;
    textPart(s, QStringLiteral("コードNo"), c.kojiCd);
    textPart(s, QStringLiteral("顧客名"), c.custName);
    textPart(s, QStringLiteral("工事名"), c.kojiName);
    textPart(s, QStringLiteral("工事場所"), c.kojiBasyo);
    textPart(s, QStringLiteral("進捗状況"), c.jyokyo);
    if (c.kokiS.ticked)
        s += datePart(QStringLiteral("着工日"), c.kokiS);
    if (c.kokiE.ticked)
        s += datePart(QStringLiteral("完成日"), c.kokiE);
    if (c.kDate.ticked)
        s += datePart(QStringLiteral("契約日"), c.kDate);
    textPart(s, QStringLiteral("備考"), c.bikou);
    return s;
}

}  // namespace lists::conditions
