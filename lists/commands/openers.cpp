/*
 * Holds the one opener table as a function-local static, built on first call.
 */
#include "lists/commands/openers.h"

namespace lists {

DocumentOpeners &Openers()
{
    static DocumentOpeners openers;
    return openers;
}

EstimateListOpeners &EstimateOpeners() { return Openers(); }

InvoiceListOpeners &InvoiceOpeners() { return Openers(); }

}  // namespace lists
