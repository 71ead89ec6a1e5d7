#pragma once

// The text a HUD button shows for a production that cannot be ordered: the list of the
// requirements the owner does not meet, or, when all are met, the text of the first refusal
// reason that has one.

#include <cstdint>
#include <span>

#include "engine/corvane/target/ownerpointer.h"
#include "engine/localizer/locstring.h"

class ProductionItem;

// `reasons` are production result codes (ProductionResult) in the order the checks found them.
// `out` is always written: empty when there is nothing to say.
void GetProductionBlockedText(LocString& out, const ProductionItem& item,
                              std::span<const int32_t> reasons, const ConstOwnerPointer& owner);
