#pragma once
// The header chain that estimates and invoices share: works total, labour
// cost, the welfare cost of the six insurances, the non-taxable part, the
// tax and the totals without and with tax, the discounts and the modes.
// Every rule is a field event of the header, so one change runs through the
// chain and leaves all totals consistent. A HeaderKind names what one kind
// of document differs by: its price sides (an estimate has the customer's
// and the cost side, an invoice one), the node record's amounts, its
// roll-up, and the invoice's previous billing. What only one kind has (the
// estimate's unit-price estimate switch and profit fields, the invoice's
// balance) stays in its own file.

#include "data/rules/document_lines_p.h"

#include <QByteArray>

#include <array>
#include <cstddef>

namespace dlines {

template <std::size_t N, class Data>
struct HeaderKind {
    ds::ClientDataSet *TDM_db_m::*header;
    // Field prefixes of the price sides, the customer's first ("M_", "Y_").
    std::array<const char *, N> sides;
    // The node record's quantity and amount of each side.
    std::array<Money Data::*, N> su;
    std::array<Money Data::*, N> kei;
    // The open editor's tree; null while no editor of the kind is open.
    tree::Tree<Data> *(*tree)();
    // The roll-up of the lines from a node to the header.
    bool (TDM_db_m::*rollUp)(PVirtualNode);
    // A header field whose "単価見積" allows no discount and no non-taxable
    // part; null when the kind has none.
    const char *unitPriceMode = nullptr;
    // The amount billed before and its tax, part of the first side's
    // totals; the tax of the document's own work then stands apart in
    // `ownTax`. Null when the kind has none.
    const char *previous = nullptr;
    const char *previousTax = nullptr;
    const char *ownTax = nullptr;
};

template <std::size_t N, class Data>
class HeaderRules {
public:
    using Kind = HeaderKind<N, Data>;
    HeaderRules(TDM_db_m &dm, const HeaderKind<N, Data> &k) : dm_(dm), k_(k) {}

    // ---- Works total, labour and welfare cost ----

    // <side>KOJI_KEI: the line sum, on the first side with the discount of
    // the tax mode. Always written, so the totals follow every run. Nothing
    // while the rules are off: a document filled from another takes its
    // works total as the source holds it, and the line sum, the tax rate
    // and its rounding may arrive before the tax mode that decides the
    // discount.
    void kojiKei() const
    {
        if (dm_.ON_CALC_FLG || !open())
            return;
        edit();
        const bool zeikomi = text("TANKA_KUBUN") == u"税込";
        const Money discount = num(side(0, zeikomi ? "AF_NEBIKI" : "BE_NEBIKI"));
        for (std::size_t i = 0; i < N; ++i)
            always(side(i, "KOJI_KEI"), num(side(i, "SUM_UCHIWAKE")) + (i == 0 ? discount : Money{}));
    }

    // Labour cost as the sum of the labour lines ("●"), each times the
    // quantities of its ancestors that take their children's sum as unit
    // price. Runs only with the labour method "積算".
    void roumuhiKestrel() const
    {
        if (dm_.ON_CALC_FLG || !open() || text("ROUMUHI_HOU") != u"積算")
            return;
        const std::array<Money, N> s = marked(&Data::R_ROUMUHI_FLG, QStringLiteral("●"), true);
        edit();
        for (std::size_t i = 0; i < N; ++i)
            mline::putMoney(side(i, "ROUMUHI"), s[i]);
    }

    // Non-taxable part as the sum of the non-taxable lines ("※"), the same
    // walk with the factor held exactly.
    void hikazeiKestrel() const
    {
        if (!open())
            return;
        std::array<Money, N> s = marked(&Data::R_TAX_FLG, QStringLiteral("※"), false);
        if (unitPriceEstimate())
            s = std::array<Money, N>{};
        edit();
        for (std::size_t i = 0; i < N; ++i)
            mline::putMoney(side(i, "HIKAZEI"), s[i]);
    }

    void roumuhiRitsu() const
    {
        if (dm_.ON_CALC_FLG || !open() || text("ROUMUHI_HOU") != u"労務費率")
            return;
        const Money rate = num("ROUMUHI_RITSU");
        const RoundMode mode = RoundModeOfAmountText(text("KEI_HASU"));
        edit();
        // The product to four decimals, then ÷ 100 to four decimals, then the mode.
        for (std::size_t i = 0; i < N; ++i)
            mline::putMoney(side(i, "ROUMUHI"),
                            RoundByMode(num(side(i, "KOJI_KEI")) * rate / Money::fromInt(100), mode));
    }

    void roumuhiHou(ds::Field &hou) const
    {
        const QString v = hou.AsString();
        if (v == u"積算")
            roumuhiKestrel();
        else if (v == u"労務費率")
            roumuhiRitsu();
    }

    void welfare() const
    {
        if (!open())
            return;
        edit();
        welfareCost<N>(h(), k_.sides, RoundModeOfAmountText(text("KEI_HASU")));
    }

    // ---- Totals and tax ----

    // The totals in the tax mode of the prices; nothing while the totals
    // are being written.
    void gokei() const
    {
        if (dm_.ON_CALC_FLG || !open())
            return;
        mline::FlagGuard g(dm_.ON_CALC_FLG, true, false);
        edit();
        const Money rate = num("TAX_RITSU");
        const RoundMode mode = RoundModeOfAmountText(text("TAX_HASU"));
        if (text("TANKA_KUBUN") != u"税込")
            totalOnTop(rate, mode);
        else
            totalWithin(rate, mode);
    }

    // Prices without tax: the tax goes on top of the total.
    void totalOnTop(Money rate, RoundMode mode) const
    {
        std::array<Money, N> kei, tax;
        for (std::size_t i = 0; i < N; ++i) {
            kei[i] = num(side(i, "KOJI_KEI")) + num(side(i, "H_FUKURIHI"));
            always(side(i, "KEI"), kei[i]);
        }
        hikazeiKestrel();
        for (std::size_t i = 0; i < N; ++i)
            mline::capNonTaxable(side(i, "HIKAZEI"), kei[i]);
        for (std::size_t i = 0; i < N; ++i) {
            tax[i] = TaxOnTop(kei[i] - num(side(i, "HIKAZEI")), rate, mode);
            writeTax(i, tax[i]);
        }
        for (std::size_t i = 0; i < N; ++i) {
            const Money extra = i == 0 ? num(side(0, "AF_NEBIKI")) + optional(k_.previous) : Money{};
            always(side(i, "KEI_KOMI"), kei[i] + tax[i] + extra);
        }
    }

    // Prices with tax ("税込"): the total with tax is the primary value and
    // the tax is taken out of it.
    void totalWithin(Money rate, RoundMode mode) const
    {
        std::array<Money, N> own, komi, shown;
        for (std::size_t i = 0; i < N; ++i) {
            own[i] = num(side(i, "KOJI_KEI")) + num(side(i, "H_FUKURIHI"));
            komi[i] = own[i] + (i == 0 ? optional(k_.previous) : Money{});
            always(side(i, "KEI_KOMI"), komi[i]);
        }
        hikazeiKestrel();
        // The non-taxable part is a part of the document's own work: its cap
        // is the own works total, never a total the previous billing raised.
        for (std::size_t i = 0; i < N; ++i)
            mline::capNonTaxable(side(i, "HIKAZEI"), own[i]);
        for (std::size_t i = 0; i < N; ++i)
            shown[i] = writeTax(i, TaxWithin(own[i] - num(side(i, "HIKAZEI")), rate, mode));
        for (std::size_t i = 0; i < N; ++i)
            always(side(i, "KEI"), komi[i] - shown[i]);
    }

    // ---- Discounts and modes ----

    void beNebikiChange() const
    {
        kojiKei();
        if (open() && text("TANKA_KUBUN") == u"税抜")
            roumuhiHou(mline::F(h(), "ROUMUHI_HOU"));
    }

    void afNebikiChange() const
    {
        if (!open())
            return;
        if (text("TANKA_KUBUN") != u"税込") {
            gokei();
        } else {
            kojiKei();
            roumuhiHou(mline::F(h(), "ROUMUHI_HOU"));
        }
    }

    void kojiKeiChange() const
    {
        if (open() && text("ROUMUHI_HOU") == u"労務費率")
            roumuhiRitsu();
        gokei();
    }

    // The discount before tax: refused with tax-included prices and in a
    // unit-price estimate.
    void beNebikiSetText(ds::Field &sender, const QString &typed) const
    {
        ds::ClientDataSet &d = sender.DataSet();
        const bool unitPrice = k_.unitPriceMode && mline::F(d, k_.unitPriceMode).AsString() == u"単価見積";
        mline::discountSetText(sender, typed, unitPrice || mline::F(d, "TANKA_KUBUN").AsString() == u"税込");
    }

    void tankaKubunChange(ds::Field &sender) const
    {
        zeikomiChecks(dm_, sender, sideName(0, "BE_NEBIKI").constData());
        tree::Tree<Data> *t = k_.tree();
        (dm_.*k_.rollUp)(t ? t->FocusedNode : tree::NoNode);
    }

    // Hooks the shared chain to the header's field events.
    void attach() const
    {
        if (!(dm_.*k_.header))
            return;
        ds::ClientDataSet &d = h();
        TDM_db_m *dm = &dm_;
        const Kind *k = &k_;
        auto on = [&](const QByteArray &name, void (HeaderRules::*fn)() const) {
            mline::F(d, name.constData()).OnChange = [dm, k, fn](ds::Field &) { (HeaderRules(*dm, *k).*fn)(); };
        };
        auto onField = [&](const QByteArray &name, void (HeaderRules::*fn)(ds::Field &) const) {
            mline::F(d, name.constData()).OnChange = [dm, k, fn](ds::Field &f) { (HeaderRules(*dm, *k).*fn)(f); };
        };
        for (std::size_t i = 0; i < N; ++i)
            on(sideName(i, "SUM_UCHIWAKE"), &HeaderRules::kojiKei);
        for (const char *n : {"TAX_RITSU", "TAX_HASU"})
            on(n, &HeaderRules::kojiKei);
        on(sideName(0, "BE_NEBIKI"), &HeaderRules::beNebikiChange);
        on(sideName(0, "AF_NEBIKI"), &HeaderRules::afNebikiChange);
        mline::F(d, sideName(0, "BE_NEBIKI").constData()).OnSetText = [dm, k](ds::Field &f, const QString &t) {
            HeaderRules(*dm, *k).beNebikiSetText(f, t);
        };
        for (std::size_t i = 0; i < N; ++i) {
            on(sideName(i, "KOJI_KEI"), &HeaderRules::kojiKeiChange);
            on(sideName(i, "ROUMUHI"), &HeaderRules::welfare);
            on(sideName(i, "H_FUKURIHI"), &HeaderRules::gokei);
            on(sideName(i, "HIKAZEI"), &HeaderRules::gokei);
        }
        onField("ROUMUHI_HOU", &HeaderRules::roumuhiHou);
        on("ROUMUHI_RITSU", &HeaderRules::roumuhiRitsu);
        on("H_FUKURIHI_CALC_FLG", &HeaderRules::welfare);
        for (const Insurance &x : kInsurances) {
            on(x.ratio, &HeaderRules::welfare);
            on(x.rate, &HeaderRules::welfare);
        }
        for (const char *n : {k_.previous, k_.previousTax})
            if (n)
                on(n, &HeaderRules::gokei);
        onField("TANKA_KUBUN", &HeaderRules::tankaKubunChange);
        mline::F(d, "TAX_PRINT").OnSetText = [dm](ds::Field &f, const QString &t) { taxPrintSetText(*dm, f, t); };
    }

private:
    bool open() const { return dm_.*k_.header && (dm_.*k_.header)->Active(); }
    ds::ClientDataSet &h() const { return *(dm_.*k_.header); }
    void edit() const
    {
        if (h().State() == ds::DataSetState::Browse)
            h().Edit();
    }
    QString text(const char *name) const { return mline::F(h(), name).AsString(); }
    Money num(const char *name) const { return mline::num(mline::F(h(), name)); }
    static Money num(ds::Field &f) { return mline::num(f); }
    Money optional(const char *name) const { return name ? num(name) : Money{}; }
    QByteArray sideName(std::size_t i, const char *rest) const { return QByteArray(k_.sides[i]) + rest; }
    ds::Field &side(std::size_t i, const char *rest) const { return mline::F(h(), sideName(i, rest).constData()); }
    bool unitPriceEstimate() const { return k_.unitPriceMode && text(k_.unitPriceMode) == u"単価見積"; }
    std::array<Money, N> marked(QString Data::*flag, const QString &mark, bool roundFactor) const
    {
        return markedLineSums<N>(k_.tree(), flag, mark, roundFactor, k_.su, k_.kei);
    }
    // Writes the tax of side `i`'s own work; the tax shown adds the
    // previous billing's. Returns the tax shown.
    Money writeTax(std::size_t i, Money tax) const
    {
        if (i == 0 && k_.ownTax)
            always(mline::F(h(), k_.ownTax), tax);
        const Money shown = tax + (i == 0 ? optional(k_.previousTax) : Money{});
        always(side(i, "TAX"), shown);
        return shown;
    }

    TDM_db_m &dm_;
    const Kind &k_;
};

}  // namespace dlines
