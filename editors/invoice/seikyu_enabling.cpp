#include "editors/invoice/seikyu_enabling.h"

namespace seikyu {

window::ActionRules &InvoiceRules()
{
    static window::ActionRules table = [] {
        using namespace window;
        ActionRules t;
        // Reading lines from another document is a breakdown command.
        for (const char *name : {"A_READ_POPUP", "A_SEIKYU_READ"})
            t.push_back({QString::fromLatin1(name), Off(), On(), {}});
        // The discount from the total without tax makes no sense for prices
        // with tax.
        const ActionState nuki = [](const ActionContext &c) { return std::optional<bool>(!c.pricesWithTax); };
        t.push_back({QStringLiteral("A_NEBIKI_CALC_NUKI"), nuki, nuki, {}});
        return t;
    }();
    return table;
}

void AddRules(const window::ActionRules &rows)
{
    window::ActionRules &t = InvoiceRules();
    t.insert(t.end(), rows.begin(), rows.end());
}

window::ActionDecision DecideActions(const window::ActionContext &c)
{
    return window::DecideActions(c, {&window::LineEditorRules(), &InvoiceRules()});
}

}  // namespace seikyu
