#pragma once
// Pieces of the in-place schema upgrade (TDM_db_lookup::DB_CHECK_AND_UPDATE)
// that stand on their own.

#include "platform/dataset/money.h"

#include <QString>

namespace fb {
class Connection;
}

// Whether `db` holds the program's tables (the company table T_KAISYA). A
// database without them (another program's, the postal-code database, an
// empty database of the engine) is never upgraded: nothing in it changes.
// Throws fb::Error when the catalogue cannot be read.
bool IsProgramDatabase(fb::Connection &db);

// "次のデータベースはQuillmarkVela3のデータベースではありません。…"
QString NotProgramDatabaseText(const QString &path);

// The tax of an older tax-inclusive invoice with previous billing, split into
// the tax of its own amount and the tax of the previously billed amount.
struct InvoiceTaxSplit {
    Money S_KEI_TAX;       // tax contained in the invoice's own amount, whole yen
    Money S_KISEIKYU_TAX;  // S_TAX minus S_KEI_TAX
};

// base = S_KOJI_KEI + S_H_FUKURIHI - S_HIKAZEI (pass NULL as zero); the tax
// contained in base is base × TAX_RITSU ÷ (TAX_RITSU + 100) to four decimals
// (0 when TAX_RITSU is -100), made whole by TAX_HASU: "四捨五入" half away
// from zero, "切捨て" toward zero, any other text (NULL included) up.
InvoiceTaxSplit SplitInclusiveInvoiceTax(Money S_KOJI_KEI, Money S_H_FUKURIHI, Money S_HIKAZEI,
                                         Money TAX_RITSU, const QString &TAX_HASU, Money S_TAX);
