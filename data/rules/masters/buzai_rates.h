#pragma once
// The figures a material derives from its prices, shared by its dataset's
// calculated field, the bulk price change and the import of materials.

#include "platform/dataset/money.h"

#include <optional>

namespace buzai {

// A material's profit rate RIEKI_RITSU: (M_TANKA − Y_TANKA) ÷ M_TANKA × 100,
// none without a selling price, 100 without a cost price. Throws
// ds::DataSetError ("粗利率：...") when it is beyond the range of amounts.
std::optional<Money> ProfitRate(Money mTanka, Money yTanka);

}  // namespace buzai
