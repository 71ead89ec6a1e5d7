#pragma once

// A value of a statistics report's field, by type, for the reports that set fields from
// tables: the variant's index is the field type of the statistics interface (0 int, 1
// unsigned int, 2 float, 3 text, 4 64-bit int, 5 unsigned 64-bit int).

#include <cstdint>
#include <string>
#include <variant>

namespace Net
{
class StatsInterface;
}

namespace StatsValue
{
using Value = std::variant<int32_t, uint32_t, float, std::string, int64_t, uint64_t>;

// The field type of a value.
inline int32_t TypeOf(const Value& value)
{
    return static_cast<int32_t>(value.index());
}
// Sets `field` of the open row through the setter of the value's type; its answer.
bool Set(Net::StatsInterface& stats, int32_t field, const Value& value);
}  // namespace StatsValue
