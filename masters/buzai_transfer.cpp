/*
 * Copies a material's values into the current line of an estimate, invoice or order dataset. The
 * switches become a set of material column names, LineTransfers gives the ordered column mapping
 * for the document kind, and WriteMaterialLine walks that mapping and writes the entries whose
 * flag is in the set. The three parts meet only through column names, so a new column has to be
 * spelled alike in TransferColumns, Flag and LineTransfers.
 */
#include "masters/buzai_transfer.h"

#include "platform/dataset/dataset.h"
#include "platform/dataset/field.h"

namespace masters {

const QStringList &TransferColumns()
{
    static const QStringList names = {
        QStringLiteral("KOMOKU_NAME"),   QStringLiteral("SHIYO"),   QStringLiteral("M_SU"),
        QStringLiteral("Y_SU"),          QStringLiteral("TANI"),    QStringLiteral("TEIKA"),
        QStringLiteral("NEBIKI_RITSU"),  QStringLiteral("SHIKIRI_RITSU"), QStringLiteral("M_TANKA"),
        QStringLiteral("Y_TANKA"),       QStringLiteral("HATTYUSAKI_ID"), QStringLiteral("SYUKEI_NAME"),
        QStringLiteral("TEKIYO")};
    return names;
}

// Returns a pointer into this object, so a caller can read or change the switch through it while
// the object lives. The match is exact, and the quantity dialog switch answers to "DIALOG".
bool *TBuzaiTransferFlags::Flag(const QString &name)
{
    const std::pair<const char *, bool *> all[] = {
        {"DIALOG", &DIALOG_FLG},
        {"KOMOKU_NAME", &KOMOKU_NAME_W_FLG},
        {"SHIYO", &SHIYO_W_FLG},
        {"M_SU", &M_SU_W_FLG},
        {"Y_SU", &Y_SU_W_FLG},
        {"TANI", &TANI_W_FLG},
        {"TEIKA", &TEIKA_W_FLG},
        {"NEBIKI_RITSU", &NEBIKI_RITSU_W_FLG},
        {"SHIKIRI_RITSU", &SHIKIRI_RITSU_W_FLG},
        {"M_TANKA", &M_TANKA_W_FLG},
        {"Y_TANKA", &Y_TANKA_W_FLG},
        {"TEKIYO", &TEKIYO_W_FLG},
        {"HATTYUSAKI_ID", &HATTYUSAKI_ID_W_FLG},
        {"SYUKEI_NAME", &SYUKEI_NAME_W_FLG},
    };
    for (const auto &[n, f] : all)
        if (name == QLatin1String(n))
            return f;
    return nullptr;
}

QSet<QString> TBuzaiTransferFlags::Transfer() const
{
    // Flag is not const because it hands out a writable pointer; here the switches are only read.
    auto &self = const_cast<TBuzaiTransferFlags &>(*this);
    QSet<QString> on;
    // The pointer is dereferenced unchecked, so each name in TransferColumns needs an entry in
    // Flag. "DIALOG" is not a column and stays out of the set.
    for (const QString &c : TransferColumns())
        if (*self.Flag(c))
            on.insert(c);
    return on;
}

QList<LineTransfer> LineTransfers(const QString &kind, bool continuous)
{
    // Only the source column changes in continuous writing; the flag stays M_SU or Y_SU, so the
    // same switch governs both cases.
    const QString mSu = continuous ? QStringLiteral("TENKI_M_SU") : QStringLiteral("M_SU");
    const QString ySu = continuous ? QStringLiteral("TENKI_Y_SU") : QStringLiteral("Y_SU");
    auto same = [](const char *c) { return LineTransfer{QLatin1String(c), QLatin1String(c), QLatin1String(c)}; };
    // These two must stay first, because WriteMaterialLine stops at index 2 for a line with
    // children.
    QList<LineTransfer> t = {same("KOMOKU_NAME"), same("SHIYO")};
    if (kind == QStringLiteral("見積"))
        t << LineTransfer{QStringLiteral("M_SU"), mSu, QStringLiteral("M_SU")}
          << LineTransfer{QStringLiteral("Y_SU"), ySu, QStringLiteral("Y_SU")} << same("TANI") << same("TEIKA")
          << same("NEBIKI_RITSU") << same("SHIKIRI_RITSU") << same("M_TANKA") << same("Y_TANKA") << same("TEKIYO")
          << same("SYUKEI_NAME") << same("HATTYUSAKI_ID");
    else if (kind == QStringLiteral("請求"))
        t << LineTransfer{QStringLiteral("S_SU"), mSu, QStringLiteral("M_SU")} << same("TANI") << same("TEIKA")
          << same("NEBIKI_RITSU") << LineTransfer{QStringLiteral("S_TANKA"), QStringLiteral("M_TANKA"), QStringLiteral("M_TANKA")}
          << same("TEKIYO");
    else if (kind == QStringLiteral("注文"))
        t << LineTransfer{QStringLiteral("SU"), ySu, QStringLiteral("Y_SU")} << same("TANI")
          << LineTransfer{QStringLiteral("T_TANKA"), QStringLiteral("Y_TANKA"), QStringLiteral("Y_TANKA")}
          << same("TEKIYO");
    else
        t.clear();
    // An unknown kind yields an empty list, so no column is written.
    return t;
}

void WriteMaterialLine(ds::ClientDataSet &lines, const QVariantMap &material, const QSet<QString> &transfer,
                       const QString &kind, bool continuous)
{
    if (lines.State() != ds::DataSetState::Edit && lines.State() != ds::DataSetState::Insert)
        lines.Edit();
    const QList<LineTransfer> all = LineTransfers(kind, continuous);
    const ds::Field *children = lines.FindField(QStringLiteral("CHILD_COUNT"));
    // A dataset without CHILD_COUNT counts as having no children.
    const bool heading = kind != QStringLiteral("注文") && children && children->AsInteger() != 0;
    for (int i = 0; i < all.size(); ++i) {
        if (heading && i >= 2)
            break;
        const LineTransfer &t = all[i];
        // A switch that is off keeps the line's present value, whereas a switched-on column
        // without a material value is cleared below.
        if (!transfer.contains(t.flag))
            continue;
        ds::Field &f = lines.FieldByName(t.line);
        const QVariant v = material.value(t.material);
        if (v.isNull() || !v.isValid())
            f.Clear();
        else
            f.SetValue(v);
    }
}

}  // namespace masters
