#include "editors/document/seikyu_gokei.h"

#include "editors/document/line_operations_impl.h"
#include "editors/document/line_rows_p.h"
#include "editors/document/seikyu_document.h"

#include "data/modules/dm_db_lookup.h"
#include "data/modules/dm_db_m.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"
#include "platform/db/fbdb.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

#include <utility>

namespace gokei {

const QString NoneItem = QStringLiteral("<なし>");
const QString MixedTaxRateText = QStringLiteral("消費税率が異なる見積書は集計できません。");

namespace {

const std::vector<std::pair<QString, QString>> &itemTable()
{
    static const std::vector<std::pair<QString, QString>> table{
        {QStringLiteral("見積No"), QStringLiteral("M_NO")},
        {QStringLiteral("見積日"), QStringLiteral("M_DATE")},
        {QStringLiteral("顧客名"), QStringLiteral("CUST_NAME")},
        {QStringLiteral("見積先"), QStringLiteral("M_SAKI")},
        {QStringLiteral("工事名"), QStringLiteral("KOJI_NAME")},
        {QStringLiteral("工事場所"), QStringLiteral("KOJI_BASYO")},
        {QStringLiteral("項目1"), QStringLiteral("M_KOMOKU1")},
        {QStringLiteral("項目2"), QStringLiteral("M_KOMOKU2")},
        {QStringLiteral("項目3"), QStringLiteral("M_KOMOKU3")},
        {QStringLiteral("項目4"), QStringLiteral("M_KOMOKU4")},
        {QStringLiteral("項目5"), QStringLiteral("M_KOMOKU5")},
        {QStringLiteral("項目6"), QStringLiteral("M_KOMOKU6")},
        {NoneItem, QString()},
    };
    return table;
}

}  // namespace

const QStringList &DataItems()
{
    static const QStringList items = [] {
        QStringList r;
        for (const auto &[item, field] : itemTable())
            r << item;
        return r;
    }();
    return items;
}

QString ItemField(const QString &item)
{
    for (const auto &[i, field] : itemTable())
        if (i == item)
            return field;
    return QString();
}

const QStringList &Units()
{
    static const QStringList units{QStringLiteral("式"), QStringLiteral("％"), NoneItem};
    return units;
}

const QStringList &PriceModes()
{
    static const QStringList modes{QStringLiteral("税抜合計"), QStringLiteral("税込合計")};
    return modes;
}

std::vector<Estimate> ReadEstimates(ds::ClientDataSet &d)
{
    std::vector<Estimate> rows;
    if (!d.Active())
        return rows;
    rows.reserve(static_cast<size_t>(d.RecordCount()));
    const std::vector<ds::Field *> fields = d.Fields();
    auto money = [&d](const char *name) {
        const ds::Field *f = d.FindField(QString::fromLatin1(name));
        return f ? f->AsMoney() : Money();
    };
    for (d.First(); !d.Eof(); d.Next()) {
        Estimate e;
        for (const ds::Field *f : fields)
            e.values.insert(f->FieldName(), f->Value());
        e.M_KEI = money("M_KEI");
        e.M_KEI_KOMI = money("M_KEI_KOMI");
        e.M_HIKAZEI = money("M_HIKAZEI");
        e.M_AF_NEBIKI = money("M_AF_NEBIKI");
        rows.push_back(std::move(e));
    }
    d.Last();
    return rows;
}

Split SplitAmounts(const Estimate &e, bool taxIncluded)
{
    if (!taxIncluded)
        return {e.M_KEI - e.M_HIKAZEI, e.M_HIKAZEI};
    if (e.M_HIKAZEI.isZero())
        return {e.M_KEI_KOMI, Money()};
    // The non-taxable part is taken whole while the total holds it.
    const Money taxable = e.M_KEI_KOMI - e.M_HIKAZEI;
    if (taxable.isNegative())
        return {Money(), e.M_KEI_KOMI};
    return {taxable, e.M_HIKAZEI};
}

QString ItemText(const Estimate &e, const QString &field)
{
    if (field.isEmpty())
        return QString();
    const QVariant v = e.values.value(field);
    if (v.isNull() || !v.isValid())
        return QString();
    if (v.typeId() == qMetaTypeId<fb::Timestamp>()) {
        // As the dataset shows a timestamp: the date alone at midnight.
        const fb::Timestamp t = v.value<fb::Timestamp>();
        return t.time == 0 ? t.toDate().toString(QStringLiteral("yyyy/MM/dd"))
                           : t.toDateTime().toString(QStringLiteral("yyyy/MM/dd h:mm:ss"));
    }
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy/MM/dd"));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date().toString(QStringLiteral("yyyy/MM/dd"));
    return v.toString();
}

bool SameTaxRate(const std::vector<Estimate> &estimates)
{
    if (estimates.empty())
        return true;
    auto rate = [](const Estimate &e) {
        const QVariant v = e.values.value(QStringLiteral("TAX_RITSU"));
        return v.isNull() ? QString() : Money::fromDouble(v.toDouble()).toString();
    };
    const QString first = rate(estimates.front());
    for (const Estimate &e : estimates)
        if (rate(e) != first)
            return false;
    return true;
}

QString SortField(const ds::ClientDataSet &estimates, const QString &orderColumn)
{
    // One field of the list or a list of them ("M.M_DATE, M.M_NO", as the
    // project editor orders its estimates), each with an optional table
    // alias and direction. Anything else is no order of ours: by id.
    static const QRegularExpression item(
        QStringLiteral("^\\s*(?:[A-Z]\\.)?([A-Za-z_][A-Za-z0-9_]*)(?:\\s+(ASC|DESC))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList fields;
    for (const QString &part : orderColumn.split(QLatin1Char(','))) {
        const QRegularExpressionMatch m = item.match(part);
        const ds::Field *f = m.hasMatch() ? estimates.FindField(m.captured(1)) : nullptr;
        if (!f || f->Kind() != ds::FieldKind::Data)
            return QStringLiteral("M_ID");
        fields << (m.capturedLength(2) ? f->FieldName() + QLatin1Char(' ') + m.captured(2).toUpper() : f->FieldName());
    }
    return fields.join(QStringLiteral(", "));
}

namespace {

// The table alias a field of the list comes from.
QString qualified(const QString &field)
{
    if (field == QLatin1String("M_FOLDER_NAME") || field == QLatin1String("IMG"))
        return QStringLiteral("F.") + field;
    if (field == QLatin1String("KOJI_CD"))
        return QStringLiteral("K.") + field;
    if (field == QLatin1String("SYAIN_CD") || field == QLatin1String("SYAIN_NAME") ||
        field == QLatin1String("SYAIN_NAME_KANA"))
        return QStringLiteral("S.") + field;
    return QStringLiteral("M.") + field;
}

}  // namespace

QString EstimatesStatement(const ds::ClientDataSet &estimates, int count, const QString &orderColumn,
                           bool descending, int maxListed)
{
    QString sql = QStringLiteral(
        "SELECT M.*, F.M_FOLDER_NAME, F.IMG, K.KOJI_CD, S.SYAIN_CD, S.SYAIN_NAME, S.SYAIN_NAME_KANA "
        "FROM T_MITSUMORI M LEFT OUTER JOIN T_SYAIN S ON M.SYAIN_ID = S.SYAIN_ID "
        "LEFT OUTER JOIN T_M_FOLDER F ON M.M_FOLDER_ID = F.M_FOLDER_ID "
        "LEFT OUTER JOIN T_KOJI K ON M.KOJI_ID = K.KOJI_ID WHERE ");
    if (count <= 0) {
        sql += QStringLiteral("1 = 0");
    } else if (count > maxListed) {
        sql += QStringLiteral("POSITION(',' || M.M_ID || ',' IN CAST(:IDS AS BLOB SUB_TYPE TEXT CHARACTER SET UTF8)) > 0");
    } else {
        sql += QLatin1Char('(');
        for (int i = 0; i < count; ++i) {
            if (i % kIdsPerList == 0)
                sql += i ? QStringLiteral(") OR M.M_ID IN (") : QStringLiteral("M.M_ID IN (");
            else
                sql += QLatin1Char(',');
            sql += QStringLiteral(":ID%1").arg(i);
        }
        sql += QStringLiteral("))");
    }
    QStringList order;
    for (const QString &part : SortField(estimates, orderColumn).split(QStringLiteral(", "))) {
        const QStringList words = part.split(QLatin1Char(' '));
        QString one = qualified(words.first());
        if (words.size() > 1)
            one += QLatin1Char(' ') + words.last();
        else if (descending)
            one += QStringLiteral(" DESC");
        order << one;
    }
    sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    return sql;
}

void OpenEstimates(ds::ClientDataSet &d, fb::Connection &c, const QStringList &ids, const QString &orderColumn,
                   bool descending, int maxListed)
{
    d.Close();
    d.CommandText = EstimatesStatement(d, static_cast<int>(ids.size()), orderColumn, descending, maxListed);
    d.Params().clear();
    if (ids.size() > maxListed)
        d.Params().insert(QStringLiteral("IDS"), QLatin1Char(',') + ids.join(QLatin1Char(',')) + QLatin1Char(','));
    else
        for (int i = 0; i < ids.size(); ++i)
            d.Params().insert(QStringLiteral("ID%1").arg(i), ids[i]);
    d.Open(c);
}

}  // namespace gokei

// ---------------------------------------------------------------- the build

const QString TSeikyuDocument::GokeiFailedText =
    QStringLiteral("合計請求書の作成中にエラーが発生しました。請求書の内訳は空のままです。");

namespace {

using linerows::F;

// The header fields a single estimate gives the invoice under the same name.
constexpr const char *kSameHeader[] = {"CUST_ID", "CUST_NAME", "KOJI_ID", "KEISYO", "YUBIN", "ADDRESS1",
                                       "ADDRESS2", "ADDRESS3", "ADDRESS4", "ADDRESS5", "TEL", "FAX", "KOJI_NAME",
                                       "KOJI_BASYO", "TAX_RITSU", "TAX_HASU", "SYAIN_ID", "KEI_HASU"};

}  // namespace

bool TSeikyuDocument::A_GOKEI_SEIKYU(const gokei::Options &o, const std::vector<gokei::Estimate> &estimates)
{
    if (!open_ || estimates.empty())
        return false;
    ds::ClientDataSet &h = Header();
    ds::ClientDataSet &lines = Lines();
    const RecordingOff off(*this);
    // The calculation events stay off while the lines are written; the
    // guard puts them back on every path.
    doc::FlagScope calc(m_.ON_CALC_FLG, true);
    const QString price = o.taxIncluded ? QStringLiteral("税込") : QStringLiteral("税抜");
    const gokei::Estimate &current = estimates.back();  // where the dialog's list stands
    auto value = [](const gokei::Estimate &e, const char *name) { return e.values.value(QString::fromLatin1(name)); };

    // The header as it stands (a new invoice's defaults still being typed
    // included) is what a failed build goes back to.
    if (h.Editing())
        h.Post();
    const int headerPoint = h.SavePoint();
    try {
        // ---- header
        h.Edit();
        F(h, "TANKA_KUBUN").SetAsString(price);
        F(h, "TAX_HASU").SetValue(value(current, "TAX_HASU"));
        if (GOKEI_SEIKYU_ONLY_ONE_FLG) {
            ds::ClientDataSet *kaisya = lookup_.CDS_T_KAISYA;
            const bool company = kaisya && kaisya->Active() && !kaisya->IsEmpty();
            auto flagOn = [&](const QString &name) {
                return company && kaisya->FindField(name) &&
                       kaisya->FieldByName(name).AsString() == QLatin1String("1");
            };
            auto copy = [&](const QString &to, const QString &from) {
                if (ds::Field *f = h.FindField(to); f && current.values.contains(from))
                    f->SetValue(current.values.value(from));
            };
            if (flagOn(QStringLiteral("S_M_NO_TENKI_FLG")))
                copy(QStringLiteral("S_NO"), QStringLiteral("M_NO"));
            copy(QStringLiteral("S_SAKI"), QStringLiteral("M_SAKI"));
            copy(QStringLiteral("S_BIKOU"), QStringLiteral("M_BIKOU"));
            for (const char *name : kSameHeader)
                copy(QString::fromLatin1(name), QString::fromLatin1(name));
            for (int i = 1; i <= 10; ++i) {
                if (!flagOn(QStringLiteral("S_TENKI_FLG%1").arg(i)))
                    continue;
                copy(QStringLiteral("S_KOMOKU%1_STR").arg(i), QStringLiteral("M_KOMOKU%1_STR").arg(i));
                copy(QStringLiteral("S_KOMOKU%1").arg(i), QStringLiteral("M_KOMOKU%1").arg(i));
            }
        }
        // An estimate stored without roundings leaves them to the company,
        // as any invoice opened without them: taken before the totals, so
        // that the invoice is figured, saved and opened again with one
        // rounding.
        takeCompanyRoundings();
        h.Post();

        {
            // ---- lines: the reserved invoice's placeholder line goes first
            if (lines.Editing())
                lines.Cancel();
            const linerows::Unfiltered unfiltered(lines);
            ds::ClientDataSet clone;
            clone.CloneCursor(lines, true);
            const ds::ControlsOff controls(lines);
            for (clone.First(); !clone.IsEmpty();)
                clone.Delete();

            // The line and link ids are drawn in one short transaction, not a
            // commit each.
            const linerows::IdDraws draws(m_);
            fb::Statement linkIds(m_.SQLC_DB, QStringLiteral("EXECUTE PROCEDURE STR_GET_S_LINK_ID"));
            auto nextLink = [&linkIds] {
                linkIds.execute();
                return fb::formatId(linkIds.asInt64(QStringLiteral("NEW_ID")));
            };
            const bool percent = o.unit == QStringLiteral("％");
            const QString tenki = o.tankaTenki ? QStringLiteral("単価") : QStringLiteral("金額");
            Money afterTaxDiscount;
            for (const gokei::Estimate &e : estimates) {
                const QString top = nextLink();
                clone.Append();
                m_.CDS_SEIKYU_SUBNewRecord(clone);
                F(clone, "S_LINK_ID").SetAsString(top);
                F(clone, "P_S_LINK_ID").SetAsString(TDM_db_m::NO_ID);
                F(clone, "KOMOKU_NO").SetAsString(gokei::ItemText(e, o.noField));
                F(clone, "KOMOKU_NAME").SetAsString(gokei::ItemText(e, o.komokuField));
                F(clone, "SHIYO").SetAsString(gokei::ItemText(e, o.shiyoField));
                F(clone, "TEKIYO").SetAsString(gokei::ItemText(e, o.tekiyoField));
                F(clone, "S_SU").SetAsMoney(Money::fromInt(percent ? 100 : 1));
                F(clone, "TANI").SetAsString(o.unit);
                F(clone, "NODE_LEVEL").SetAsInteger(0);
                F(clone, "HIDE_CHILD_FLG").SetAsString(QStringLiteral("○"));
                F(clone, "TENKI_KUBUN").SetAsString(tenki);
                clone.Post();
                const int topRecNo = clone.RecNo();

                if (!o.taxIncluded && value(e, "TANKA_KUBUN").toString() == QStringLiteral("税抜"))
                    afterTaxDiscount += e.M_AF_NEBIKI;

                const gokei::Split split = gokei::SplitAmounts(e, o.taxIncluded);
                auto child = [&](const QString &name, Money amount, bool nonTaxable) {
                    clone.Append();
                    m_.CDS_SEIKYU_SUBNewRecord(clone);
                    F(clone, "S_LINK_ID").SetAsString(nextLink());
                    F(clone, "P_S_LINK_ID").SetAsString(top);
                    F(clone, "KOMOKU_NAME").SetAsString(name);
                    F(clone, "S_SU").SetAsMoney(Money::fromInt(1));
                    F(clone, "TANI").SetAsString(QStringLiteral("式"));
                    F(clone, "NODE_LEVEL").SetAsInteger(1);
                    F(clone, "S_TANKA").SetAsMoney(amount);
                    F(clone, "S_KEI").SetAsMoney(amount);
                    if (nonTaxable)
                        F(clone, "TAX_FLG").SetAsString(QStringLiteral("※"));
                    clone.Post();
                };
                child(QStringLiteral("課税合計"), split.taxable, false);
                child(QStringLiteral("非課税合計"), split.nonTaxable, true);

                clone.SetRecNo(topRecNo);
                clone.Edit();
                F(clone, "S_KEI").SetAsMoney(split.taxable + split.nonTaxable);
                clone.Post();
            }
            if (!o.taxIncluded && !afterTaxDiscount.isZero()) {
                h.Edit();
                F(h, "S_AF_NEBIKI").SetAsMoney(afterTaxDiscount);
                h.Post();
            }
        }

        // ---- events on: the tree, the roll-up and the header's totals. A
        // total beyond the range of amounts fails here, and the invoice goes
        // back as it stood.
        m_.ON_CALC_FLG = false;
        A_MAKE_VST();
        m_.CHANGE_POST_FLG = true;
        {
            const OwnMoves own(ownMoves_);
            doc::InvoiceTraits::RollUpBranches(m_, [](tree::NodeId) { return true; });
            h.Edit();
            m_.CALC_S_KOJI_KEI(F(h, "S_SUM_UCHIWAKE"));
            h.Post();
        }
        treeStamp_ = lines.ChangeStamp();
        if (tree_.First() != tree::NoNode)
            FocusLine(tree_.First());
        // "再集計" as the user would run it: it finds the same totals.
        A_ALL_RECALC();
    } catch (const std::exception &e) {
        // Nothing half-built stays: the header as it stood, the lines go,
        // the events come back on, and the user is told why.
        const QString known = m_.KnownErrorText(e);
        ErrorText = known.isEmpty() ? QString::fromStdString(e.what()) : known;
        m_.ON_CALC_FLG = true;
        if (h.Editing())
            h.Cancel();
        h.SetSavePoint(headerPoint);
        if (lines.Editing())
            lines.Cancel();
        {
            const linerows::Unfiltered unfiltered(lines);
            ds::ClientDataSet clone;
            clone.CloneCursor(lines, true);
            for (clone.First(); !clone.IsEmpty();)
                clone.Delete();
        }
        m_.ON_CALC_FLG = false;
        A_MAKE_VST();
        m_.CHANGE_POST_FLG = true;
        // A stop (a line to the server gone) has told its own word.
        if (!dynamic_cast<const ds::EAbort *>(&e))
            Prompts().error(GokeiFailedText + QStringLiteral("\r\n\r\n") + ErrorText);
        return false;
    }
    return true;
}
