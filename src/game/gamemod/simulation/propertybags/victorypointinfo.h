#pragma once

// The victory-point bag of the tuning blueprint ("victory_point", group type 7, required): the
// values a match's victory-point ticker option chooses from.
//
//   victory_point = { ticker_option_values = { 250, 500, 1000 } }
//
// Without values the list holds the one value 500. At most kMaxTickerValues are kept; a value
// that is not a number is read as 500.

#include <cstddef>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

namespace ModTuning
{
class VictoryPoint final : public PropertyBagTemplate<VictoryPoint, BGT_Tuning, true>
{
public:
    static const PropertyBagKey kKey;
    static constexpr float kDefaultTickerValue = 500.0f;
    static constexpr size_t kMaxTickerValues = 64;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    // Element `index` of the list, element 0 for an index past its end (or below 0).
    float GetTickerOptionValue(int32_t index) const;

    std::vector<float> tickerOptionValues{kDefaultTickerValue};
};
}  // namespace ModTuning
