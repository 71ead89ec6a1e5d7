#pragma once

// A range (a command's receivers or custom data, a record stream's bytes) as a std::vector of
// its elements: to compare it with expected values, or to damage a copy of it.

#include <type_traits>
#include <vector>

namespace testsupport
{
template <class Range>
auto AsVector(const Range& range)
{
    using Element = std::remove_cvref_t<decltype(*range.begin())>;
    return std::vector<Element>(range.begin(), range.end());
}
}  // namespace testsupport
