/*
 * Plays several animations as one, each from its own start time, with gaps allowed between them.
 * BuildDiscontinuousAnims makes the objects from the animator's definitions: AddSegment collects
 * the segments, then Finish fills in durations, total length and gap markers, which the playback
 * methods depend on. During playback UpdateInstance records in the instance which segment the time
 * falls in and whether it lies in a gap. LayerTime, LayerKeys and NeedsUpdate answer from that
 * record, so they reflect the last update.
 */
#include "shared/renderanim/discontinuousanim.h"

#include <cmath>
#include <memory>
#include <string>

#include "engine/debug/content.h"
#include "shared/havok/animation/havokanimator.h"
#include "shared/renderanim/renderanimkeys.h"
#include "shared/renderanim/rendermodel.h"

namespace ra
{
namespace
{
constexpr int kContentModels = 1;
// Segments closer than this to the end of the one before leave no gap.
constexpr float kGapTolerance = 0.001f;
// A time this close to a segment's end still lies in the segment.
constexpr float kEndTolerance = 1e-6f;
// Longest name of a built animation.
constexpr size_t kMaxNameLength = 259;
}  // namespace

size_t* DiscontinuousAnimInstance::GetMemoryUsage(size_t* out) const
{
    *out = sizeof(*this);
    return out;
}

DiscontinuousAnim::DiscontinuousAnim(const char* name) : Anim(name)
{
    m_nameKey = Dictionary::Instance().GetKey(GetName());
}

void DiscontinuousAnim::OnSetName(const char* name)
{
    m_nameKey = Dictionary::Instance().GetKey(name);
}

// Segments keep the order in which they are added. UpdateInstance stops searching at the first
// start later than its time, so they have to be added by ascending start.
void DiscontinuousAnim::AddSegment(dca::Key animation, dca::Key group, float start)
{
    if (start < 0.0f)
    {
        dbContent::LogMessage(dbContent::MT_Error, kContentModels, GetName(),
                              "Discontinuous animation has invalid play time");
        start = 0.0f;
    }
    Segment segment;
    segment.keys = {animation, group};
    segment.start = start;
    m_segments.push_back(segment);
}

void DiscontinuousAnim::Finish(const Havok::HavokAnimator* animationData)
{
    m_length = 0.0f;
    m_gapMarkers.clear();
    float previousEnd = 0.0f;
    for (Segment& segment : m_segments)
    {
        // Validation may overwrite the keys with INVALID, so the copy preserves the name for the
        // message.
        const DcaKeyPair kept = segment.keys;
        Havok::ValidateAnimationKeys(animationData, segment.keys);
        if (segment.keys.first == dca::Key::INVALID)
        {
            dbContent::LogMessage(dbContent::MT_Error, kContentModels, GetName(),
                                  "Discontinuous anim Missing animation '%s'",
                                  dca::GetString(kept.first));
        }
        segment.duration = Havok::GetAnimationLength(animationData, segment.keys);
        const float end = segment.start + segment.duration;
        // Segments 0 to 1 and 1.5 to 2.5 give the markers (ends, 1) and (starts, 1.5) and a length
        // of 2.5. Markers are added in such pairs, in time order.
        if (std::fabs(segment.start - previousEnd) > kGapTolerance)
        {
            if (previousEnd > segment.start)
            {
                dbContent::LogMessage(
                    dbContent::MT_Error, kContentModels, GetName(),
                    "Discontinuous animation has a segment that starts before another is finished");
                // An overlapping segment stays in the list but affects neither length nor markers:
                // after 0 to 2, a segment 1 to 4 leaves both the previous end and the length at 2.
                continue;
            }
            m_gapMarkers.push_back({kSegmentEnds, previousEnd});
            m_gapMarkers.push_back({kSegmentStarts, segment.start});
        }
        previousEnd = end;
        if (end > m_length)
        {
            m_length = end;
        }
    }
}

void DiscontinuousAnim::GetMemoryUsage(AnimMemoryUsage& out) const
{
    out.name = GetName();
    // Counts capacity rather than size, because that is what the vectors have allocated.
    out.byteCount = sizeof(*this) + m_segments.capacity() * sizeof(Segment) +
                    m_gapMarkers.capacity() * sizeof(GapMarker);
}

const DcaKeyPair* DiscontinuousAnim::GetAnimationKeys(int32_t index) const
{
    // Index -1, which UpdateInstance records when no segment matches, ends up here too, so callers
    // get the invalid pair and never a null pointer.
    if (index < 0 || static_cast<size_t>(index) >= m_segments.size())
    {
        return &keys::kInvalidDcaKeyPair;
    }
    return &m_segments[static_cast<size_t>(index)].keys;
}

// The caller gets a raw pointer and has to hand it back to ReleaseInstance.
AnimInstance* DiscontinuousAnim::CreateInstance(const dca::Data* owner) const
{
    (void)owner;
    return new DiscontinuousAnimInstance();
}

void DiscontinuousAnim::ReleaseInstance(AnimInstance* instance) const
{
    delete instance;
}

bool DiscontinuousAnim::UpdateInstance(float time, float previousTime, AnimInstance& instance) const
{
    (void)previousTime;
    auto& state = static_cast<DiscontinuousAnimInstance&>(instance);
    // Reset first, so that an early return leaves no segment from the update before.
    state.m_segment = -1;
    state.m_inSegment = 1;
    if (time < 0.0f || (!m_segments.empty() && time < m_segments.front().start))
    {
        return false;
    }
    // Times past the end hold at the end, so the last pose is kept rather than lost.
    time = std::fmin(time, Length());

    for (size_t i = 0; i < m_segments.size() && time >= m_segments[i].start; ++i)
    {
        const float end = m_segments[i].start + m_segments[i].duration;
        // At exactly the total length the first test fails, and the tolerance still selects the
        // last segment. Where one segment ends just as the next starts, the earlier one wins.
        if (time < end || std::fabs(end - time) < kEndTolerance)
        {
            state.m_segment = static_cast<int32_t>(i);
            break;
        }
    }

    for (size_t i = 0; i < m_gapMarkers.size(); ++i)
    {
        // The marker before the first later one tells the state. With markers (ends, 1) and
        // (starts, 1.5), time 1.2 stops at 1.5, finds the end marker before it and records a gap.
        // With no later marker, or none before it, the preset 1 stands.
        if (m_gapMarkers[i].time > time)
        {
            if (i > 0)
            {
                state.m_inSegment = m_gapMarkers[i - 1].kind == kSegmentStarts ? 1 : 0;
            }
            break;
        }
    }
    return true;
}

float DiscontinuousAnim::LayerTime(const AnimInstance& instance, int32_t layer, float time) const
{
    (void)layer;
    // The cast relies on the instance having come from this class's CreateInstance.
    const int32_t index = static_cast<const DiscontinuousAnimInstance&>(instance).m_segment;
    if (index < 0 || static_cast<size_t>(index) >= m_segments.size())
    {
        return 0.0f;
    }
    return time - m_segments[static_cast<size_t>(index)].start;
}

const DcaKeyPair* DiscontinuousAnim::LayerKeys(const AnimInstance& instance, int32_t layer) const
{
    (void)layer;
    return GetAnimationKeys(static_cast<const DiscontinuousAnimInstance&>(instance).m_segment);
}

bool DiscontinuousAnim::NeedsUpdate(const AnimInstance& instance) const
{
    // True exactly when the last update placed the time in a gap.
    return static_cast<const DiscontinuousAnimInstance&>(instance).m_inSegment == 0;
}

void BuildDiscontinuousAnims(RenderModel& model, const Havok::HavokAnimator* animationData)
{
    if (animationData == nullptr)
    {
        return;
    }
    for (const auto& group : animationData->GetDiscontinuousGroups())
    {
        for (const auto& definition : group.definitions)
        {
            // Group "walk" and definition "turn" give the name walk\turn. Cutting at 259 bytes can
            // make two long names equal.
            std::string name =
                std::string(dca::GetString(group.group)) + "\\" + dca::GetString(definition.name);
            if (name.size() > kMaxNameLength)
            {
                name.resize(kMaxNameLength);
            }
            auto anim = std::make_unique<DiscontinuousAnim>(name.c_str());
            for (const auto& entry : definition.entries)
            {
                anim->AddSegment(entry.animation, group.group, entry.startTime);
            }
            // Finish needs the complete segment list, so it runs after the loop and before the
            // model receives the animation.
            anim->Finish(animationData);
            model.GetObjectBag().GetAnims().Append(anim.release(), true);
        }
    }
}
}  // namespace ra
