#pragma once

// Discontinuous animations: member animations of one animation group placed at start times on
// one time line, with gaps between them allowed. No keys of their own: an instance tells which
// segment the play time falls in (the owner plays that segment's animation at the time since
// the segment's start) or that the time lies in a gap. Built while a model is finished after
// loading, from the definitions in the model's animation data (BuildDiscontinuousAnims), and
// read-only from then on. Problems of the data are content messages; the animation is still
// built. Main thread.

#include <cstdint>
#include <vector>

#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"
#include "shared/renderanim/anim.h"
#include "shared/renderanim/animpools.h"

namespace Havok
{
class HavokAnimator;
}

namespace ra
{
class RenderModel;

class DiscontinuousAnimInstance : public AnimInstance
{
public:
    size_t* GetMemoryUsage(size_t* out) const override;

    int32_t GetSegmentIndex() const { return m_segment; }
    bool IsInSegment() const { return m_inSegment != 0; }

private:
    friend class DiscontinuousAnim;

    int32_t m_segment = -1;  // -1: none
    uint8_t m_inSegment = 1;
};

class DiscontinuousAnim : public Anim
{
public:
    struct Segment
    {
        DcaKeyPair keys;        // animation, group
        float start = 0.0f;     // seconds on the time line
        float duration = 0.0f;  // the animation's length; 0 when it is missing
    };
    enum MarkerKind : int32_t
    {
        kSegmentEnds = 0,
        kSegmentStarts = 1,
    };
    struct GapMarker
    {
        int32_t kind = kSegmentEnds;
        float time = 0.0f;
    };

    explicit DiscontinuousAnim(const char* name);

    // A segment (duration 0 until Finish); a negative start is reported and becomes 0.
    void AddSegment(dca::Key animation, dca::Key group, float start);
    // Validates the segments' keys against the animation data and fills in the durations, the
    // gap markers and the length.
    void Finish(const Havok::HavokAnimator* animationData);

    const std::vector<Segment>& GetSegments() const { return m_segments; }
    const std::vector<GapMarker>& GetGapMarkers() const { return m_gapMarkers; }
    Dictionary::Key GetNameKey() const { return m_nameKey; }

    // Anim
    float Length() const override { return m_length < 0.0f ? 0.0f : m_length; }
    void GetMemoryUsage(AnimMemoryUsage& out) const override;
    int32_t GetAnimationCount() const override { return static_cast<int32_t>(m_segments.size()); }
    const DcaKeyPair* GetAnimationKeys(int32_t index) const override;
    AnimInstance* CreateInstance(const dca::Data* owner) const override;
    void ReleaseInstance(AnimInstance* instance) const override;
    // False when the time lies before the time line (negative or before the first segment).
    bool UpdateInstance(float time, float previousTime, AnimInstance& instance) const override;
    float LayerTime(const AnimInstance& instance, int32_t layer, float time) const override;
    int32_t LayerCount() const override { return 1; }
    const DcaKeyPair* LayerKeys(const AnimInstance& instance, int32_t layer) const override;
    bool NeedsUpdate(const AnimInstance& instance) const override;

protected:
    void OnSetName(const char* name) override;

private:
    Dictionary::Key m_nameKey;
    std::vector<Segment> m_segments;
    std::vector<GapMarker> m_gapMarkers;  // increasing time
    float m_length = -1.0f;
};

// Builds every discontinuous definition of the animation data, group by group in the data's
// order, and appends each (owned) to the animations of the model's object bag.
void BuildDiscontinuousAnims(RenderModel& model, const Havok::HavokAnimator* animationData);
}  // namespace ra
