/*
 * Passes a variant's value to the statistics interface's setter for its exact type and returns
 * that setter's answer.
 */
#include "game/game/src/app/stats/statsvalue.h"

#include <type_traits>

#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace StatsValue
{
bool Set(Net::StatsInterface& stats, int32_t field, const Value& value)
{
    return std::visit(
        [&stats, field](const auto& v)
        {
            using T = std::decay_t<decltype(v)>;
            // Types are compared exactly, so an int32_t goes to SetInt whatever type the column
            // was declared with.
            if constexpr (std::is_same_v<T, int32_t>)
            {
                return stats.SetInt(field, v);
            }
            else if constexpr (std::is_same_v<T, uint32_t>)
            {
                return stats.SetUnsignedInt(field, v);
            }
            else if constexpr (std::is_same_v<T, float>)
            {
                return stats.SetFloat(field, v);
            }
            else if constexpr (std::is_same_v<T, std::string>)
            {
                return stats.SetString(field, v);
            }
            else if constexpr (std::is_same_v<T, int64_t>)
            {
                return stats.SetInt64(field, v);
            }
            else
            {
                // Takes whatever the tests above leave, which is meant for uint64_t; another
                // numeric type added to Value would land here and be converted, so it needs its
                // own branch.
                return stats.SetUnsignedInt64(field, v);
            }
        },
        value);
}
}  // namespace StatsValue
