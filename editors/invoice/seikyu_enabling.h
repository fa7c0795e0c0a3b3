#pragma once
// When the invoice editor offers its commands: the rows every line editor
// shares, then the invoice's own. The invoice's command files add their
// rows to InvoiceRules(); the window, both pop-ups and the tests read
// DecideActions.

#include "editors/window/action_rules.h"

namespace seikyu {

// The invoice's own rows (read after the shared ones).
window::ActionRules &InvoiceRules();
// Adds rows to the invoice's table (a command file's own states).
void AddRules(const window::ActionRules &rows);
window::ActionDecision DecideActions(const window::ActionContext &c);

}  // namespace seikyu
