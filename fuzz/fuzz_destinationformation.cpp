// Fuzz target: the destination-formation loader over arbitrary Lua text (deep and wide tables
// among the seeds). A refused text leaves no pattern; an accepted one has at most the node
// limit, a finite scale and offsets, and its breadth-first walk visits every node once.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzzcheck.h"
#include "game/gamemod/simulation/formation/destinationformation.h"

namespace
{
using fuzzsupport::Check;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    DestinationFormation pattern;
    std::string error;
    if (!pattern.Parse(text, "fuzz", error))
    {
        Check(pattern.IsEmpty() && !error.empty());
        return 0;
    }
    Check(!pattern.IsEmpty() && pattern.GetNodes().size() <= DestinationFormation::kMaxNodes);
    Check(std::isfinite(pattern.GetScale()));
    const auto offsets = pattern.GetOffsetsBreadthFirst();
    Check(offsets.size() == pattern.GetNodes().size());
    for (const auto& offset : offsets)
    {
        Check(std::isfinite(offset.x) && std::isfinite(offset.y));
    }
    return 0;
}
