/*
 * Builds two linked in-memory datasets for tests: a list of kinds, and a table of three lines that
 * looks its kind names up there. The constructor fills the lookup source first, then declares the
 * line fields with their handlers, opens the table and adds its rows. It hooks up the scroll
 * counter last, so a test starts on the first row with scrolls at 0.
 */
#pragma once
// A small in-memory line table shared by the item-model and binding tests.

#include "platform/dataset/dataset.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace dsui_test {

inline QString S(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The first `n` characters of `t`, a surrogate pair counting once.
inline QString cutChars(const QString &t, int n)
{
    QList<uint> u = t.toUcs4();
    // The min stops resize from growing a shorter text, which would pad it with zero code points.
    u.resize(std::min<qsizetype>(n, u.size()));
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(u.constData()), u.size());
}

// LINES: ID, NAME (5 characters, typed input cut to fit, "x" refused
// silently), PRICE (shown with a yen sign, edited plain), FLG, MEMO (blob),
// KIND with its looked-up KIND_NAME, TOTAL = PRICE * 2 (calculated).
struct Sheet {
    ds::ClientDataSet kinds{S("CDS_KINDS")};
    // Declared after kinds and so destroyed before it, because the KIND_NAME lookup is set up on
    // kinds.
    ds::ClientDataSet cds{S("CDS_LINES")};
    int scrolls = 0;

    Sheet()
    {
        using ds::FieldType;
        kinds.AddDataField(S("KIND_ID"), FieldType::WideString, 32);
        kinds.AddDataField(S("KIND_NAME"), FieldType::WideString, 80);
        kinds.CreateDataSet();
        for (auto [id, name] : {std::pair{"A", "材料"}, std::pair{"B", "労務"}}) {
            kinds.Append();
            kinds.FieldByName(S("KIND_ID")).SetAsString(S(id));
            kinds.FieldByName(S("KIND_NAME")).SetAsString(S(name));
            kinds.Post();
        }

        cds.AddDataField(S("ID"), FieldType::WideString, 40).Flags.inKey = true;
        ds::Field &name = cds.AddDataField(S("NAME"), FieldType::WideString, 5 * 4);
        name.DisplayLabel = S("品名;名称");
        // Abort leaves before SetAsString runs, so the field keeps its old value. Other text is
        // cut first: "ABCDEFGH" is stored as "ABCDE".
        name.OnSetText = [](ds::Field &f, const QString &t) {
            if (t == S("x"))
                ds::Abort();
            f.SetAsString(cutChars(t, 5));
        };
        ds::Field &price = cds.AddDataField(S("PRICE"), FieldType::Float);
        // Empty text is left alone, so a NULL price does not show a lone yen sign.
        price.OnGetText = [](ds::Field &, QString &text, bool display) {
            if (display && !text.isEmpty())
                text = S("¥") + text;
        };
        cds.AddDataField(S("FLG"), FieldType::WideString, 4);
        cds.AddDataField(S("MEMO"), FieldType::Blob);
        cds.AddDataField(S("KIND"), FieldType::WideString, 32);
        cds.AddLookupField(S("KIND_NAME"), FieldType::WideString, 80, kinds, S("KIND"), S("KIND_ID"), S("KIND_NAME"));
        cds.AddField(S("TOTAL"), ds::FieldKind::Calculated, FieldType::Float);
        // A NULL PRICE leaves TOTAL unset instead of 0; a PRICE of 200 gives 400.
        cds.OnCalcFields = [](ds::ClientDataSet &d) {
            ds::Field &p = d.FieldByName(S("PRICE"));
            if (!p.IsNull())
                d.FieldByName(S("TOTAL")).SetAsFloat(p.AsFloat() * 2);
        };
        cds.CreateDataSet();
        add("1", "りんご", 100, "A", "1");
        add("2", "みかん", 200, "B", nullptr);
        add("3", "ぶどう", 300, nullptr, nullptr);
        cds.MergeChangeLog();
        cds.First();
        // The handler captures this, so a Sheet must not be copied or moved.
        cds.AfterScroll = [this](ds::ClientDataSet &) { ++scrolls; };
    }

    ds::Field &f(const char *name) { return cds.FieldByName(S(name)); }

    // A null kind or flg skips the assignment, which leaves that field NULL in the new row.
    void add(const char *id, const char *name, double price, const char *kind, const char *flg)
    {
        cds.Append();
        f("ID").SetAsString(S(id));
        f("NAME").SetAsString(S(name));
        f("PRICE").SetAsFloat(price);
        if (kind)
            f("KIND").SetAsString(S(kind));
        if (flg)
            f("FLG").SetAsString(S(flg));
        cds.Post();
    }

    // The ID of every visible row, in order.
    QStringList ids() const
    {
        // Column 0 is ID because it was the first field added.
        QStringList r;
        for (int i = 0; i < cds.VisibleRowCount(); ++i)
            r << cds.VisibleValue(i, 0).toString();
        return r;
    }
};

}  // namespace dsui_test
