/*
 * Builds and frees the row spans that carry an entry's clearance, and works out what one span
 * imposes at a column. SetSize gives each span its clearance by row and a pointer back to the
 * entry, through which SpanClearance later reads the layers and the footprint size.
 */
#include "game/gamemod/simulation/simbase/pathfinding/sparsegridentry.h"

#include <algorithm>
#include <cstdlib>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/debug/fatal.h"

namespace
{
constexpr uint32_t kMaxSize = 7;
}  // namespace

SparseGridEntry::~SparseGridEntry() noexcept(false)
{
    if (inGrid)
    {
        const PropertyBagGroup* blueprint = entity != nullptr ? entity->GetBlueprint() : nullptr;
        if (blueprint != nullptr)
        {
            dbFatalf("PATH -- Entity '%s' must be removed from the SparseGrid before destruction",
                     blueprint->GetFilename().c_str());
        }
        else
        {
            dbFatalf("PATH -- Entity must be removed from the SparseGrid before destruction");
        }
    }
    FreeSpans();
}

void SparseGridEntry::SetSize(uint32_t newSize)
{
    FreeSpans();
    // Setting the low bit makes the size odd, so the footprint has a middle column: 0 becomes 1, 4
    // becomes 5, and 9 is cut to 7.
    size = std::min(newSize | 1u, kMaxSize);
    spanCount = static_cast<int32_t>(size) + 6;
    spans.reserve(static_cast<size_t>(spanCount));
    for (int32_t i = 0; i < spanCount; ++i)
    {
        auto* span = new SparseGridSpan;
        span->entry = this;
        const int32_t fromEdge = std::min(i, spanCount - 1 - i);
        // Size 3 gives nine spans with clearances 5, 3, 1, 0, 0, 0, 1, 3, 5.
        span->clearance = fromEdge < 3 ? 5 - 2 * fromEdge : 0;
        spans.push_back(span);
    }
}

void SparseGridEntry::FreeSpans()
{
    for (SparseGridSpan* span : spans)
    {
        delete span;
    }
    spans.clear();
}

int32_t SparseGridEntry::SpanClearance(uint32_t layers, const SparseGridSpan& span, int32_t column)
{
    if ((span.entry->layerMask & layers) == 0)
    {
        return kFree;
    }
    const int32_t middle = span.startColumn + (span.endColumn - span.startColumn) / 2;
    // Columns past the footprint's side give 1, 3, 5. With size 3 and middle 10, column 13 gives d
    // = 2, so 3, but a row of clearance 5 keeps 5.
    const int32_t d = std::abs(column - middle) - static_cast<int32_t>(span.entry->size - 1) / 2;
    return d <= 0 ? span.clearance : std::max(2 * d - 1, span.clearance);
}
