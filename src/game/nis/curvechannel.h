#pragma once

// A channel of curve keys. Every edit recomputes the tangents of the segments beside the keys
// it touched, by each side's tangent mode. The range [minimum, maximum] limits every value the
// curve evaluates to; the owner gives it and the channel's chunk does not store it.

#include <cstdint>

#include "game/nis/channel.h"
#include "game/nis/curvekey.h"

namespace NIS
{
class CurveChannel final : public Channel
{
public:
    CurveChannel(float minimum, float maximum)
        : Channel(kEventCurveKey), minimum(minimum), maximum(maximum)
    {
    }

    int32_t AddKey(std::unique_ptr<Event>&& key) override;
    bool RemoveKey(uint32_t index) override;
    uint32_t SetKeyTime(uint32_t index, float time) override;
    bool SetKeyValue(uint32_t index, const Event& source) override;
    void CopyFrom(const Channel& other, bool keepIds) override;
    // Drops keys that a linear segment would reproduce (within 0.01) and keys repeated at
    // the same time and value; an editing operation.
    void RemoveRedundantKeys() override;
    void RemoveDuplicateEntries() override;

    // The 'CUCH' folder.
    void Save(fs::Chunky& chunky) const override;
    void Load(fs::Chunky& chunky, int32_t* counter) override;

    EventCurveKey* GetCurveKey(size_t index) { return static_cast<EventCurveKey*>(GetKey(index)); }
    const EventCurveKey* GetCurveKey(size_t index) const
    {
        return static_cast<const EventCurveKey*>(GetKey(index));
    }
    // The key of an index below the count.
    const EventCurveKey& CurveKeyAt(size_t index) const
    {
        return static_cast<const EventCurveKey&>(KeyAt(index));
    }
    // Changes with every edit of the keys, so an evaluation cache knows when to rebuild.
    uint32_t GetRevision() const { return revision_; }

    // The tangents of the segment from key i to key i + 1, and of both segments around key a.
    void RecomputeSegment(size_t i);
    void RecomputeAround(size_t a);

    bool bezierMode = false;
    bool constant = false;
    uint32_t clipBefore = 0;
    uint32_t clipAfter = 0;
    float minimum;
    float maximum;

private:
    uint32_t revision_ = 0;
};
}  // namespace NIS
