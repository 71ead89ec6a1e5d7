/*
 * Keeps a channel's curve keys and their tangents in step through edits, and writes and reads the
 * channel as a chunk. Adding, removing, moving or revaluing a key goes to the base Channel first,
 * which may refuse it or report a new index; only then does the revision move on and the
 * neighbouring segments get new tangents. EvaluateCurve compares that revision with the one its
 * cache was built from, so a key change that left it alone would still be answered from the old
 * cubic.
 */
#include "game/nis/curvechannel.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"

namespace NIS
{
namespace
{
constexpr uint32_t kChannelVersion = 2000;
constexpr float kSmoothFactor = 0.3f;

// (d * x / g, d * y / g) for the handle (x, y) of length g; `fallback` when g is 0.
Math::Vector2f Rescaled(const Math::Vector2f& handle, float d, const Math::Vector2f& fallback)
{
    // A handle (3, 4) with d = 2.5 has g = 5 and becomes (1.5, 2): same direction, new length.
    const float g = std::sqrt(handle.x * handle.x + handle.y * handle.y);
    if (g > 0.0f)
    {
        return {d * handle.x / g, d * handle.y / g};
    }
    return fallback;
}

bool IsRedundant(const EventCurveKey& p, const EventCurveKey& m, const EventCurveKey& n)
{
    // Just the four sides facing the two spans count; p's in side and n's out side may have any
    // mode.
    if (p.outMode != TangentLinear || m.inMode != TangentLinear || m.outMode != TangentLinear ||
        n.inMode != TangentLinear)
    {
        return false;
    }
    const float span = n.GetTime() - p.GetTime();
    if (span == 0.0f)
    {
        return false;  // no line through two keys at one time
    }
    // With p at (0, 0), n at (10, 10) and m at time 4, u is 0.4 and the line gives 4: m is
    // redundant at 4.005 but not at 4.02.
    const float u = (m.GetTime() - p.GetTime()) / span;
    const float difference = m.value - ((1.0f - u) * p.value + u * n.value);
    return difference >= -0.01f && difference <= 0.01f;
}
}  // namespace

void CurveChannel::RecomputeSegment(size_t i)
{
    EventCurveKey* a = GetCurveKey(i);
    EventCurveKey* b = GetCurveKey(i + 1);
    if (a == nullptr || b == nullptr)
    {
        return;
    }
    // Keys at (0, 0) and (3, 4) give a chord of length 5, so d = 1.5: a smooth out-handle (1, 0)
    // becomes (1.5, 0), a linear one (3, 4), and a linear in-handle (-3, -4).
    const float dt = b->GetTime() - a->GetTime();
    const float dv = b->value - a->value;
    const float length = std::sqrt(dt * dt + dv * dv);
    const float d = kSmoothFactor * length;
    switch (a->outMode)
    {
        case TangentSmooth:
            // Two keys at one time and value have no chord. Scaling by it would make the handle
            // (0, 0) and lose the direction that later edits start from.
            if (length > 0.0f)
            {
                a->outTangent = Rescaled(a->outTangent, d, {d, 0.0f});
            }
            break;
        case TangentLinear:
            a->outTangent = {dt, dv};
            break;
        case TangentStep:
            // BuildSegment looks for this (0, 0), not for the mode, when it decides that a segment
            // holds its start value.
            a->outTangent = {0.0f, 0.0f};
            break;
        default:
            break;
    }
    switch (b->inMode)
    {
        case TangentSmooth:
            if (length > 0.0f)
            {
                b->inTangent = Rescaled(b->inTangent, d, {-d, 0.0f});
            }
            break;
        case TangentLinear:
            b->inTangent = {-dt, -dv};
            break;
        default:
            break;  // a step in-tangent keeps its values
    }
}

void CurveChannel::RecomputeAround(size_t a)
{
    const size_t count = GetKeyCount();
    if (count < 2 || a >= count)
    {
        return;
    }
    // An end key has one segment beside it, an inner key two.
    if (a == 0)
    {
        RecomputeSegment(0);
    }
    else if (a == count - 1)
    {
        RecomputeSegment(a - 1);
    }
    else
    {
        RecomputeSegment(a - 1);
        RecomputeSegment(a);
    }
}

int32_t CurveChannel::AddKey(std::unique_ptr<Event>&& key)
{
    // Refused before the move, so the caller still owns the key.
    if (!key || key->GetType() != kEventCurveKey)
    {
        return -1;  // a curve channel holds curve keys only
    }
    const int32_t index = Channel::AddKey(std::move(key));
    if (index >= 0)
    {
        ++revision_;
        RecomputeAround(static_cast<size_t>(index));
    }
    return index;
}

bool CurveChannel::RemoveKey(uint32_t index)
{
    // Worked out before the removal, while the count still includes the key. Removing index 2 of 5
    // makes keys 1 and 3 neighbours, and recomputing around 1 covers their new segment; removing
    // an end key joins nothing.
    const bool inner = index > 0 && index + 1 < GetKeyCount();
    if (!Channel::RemoveKey(index))
    {
        return false;
    }
    ++revision_;
    if (inner)
    {
        RecomputeAround(index - 1);
    }
    return true;
}

uint32_t CurveChannel::SetKeyTime(uint32_t index, float time)
{
    if (index >= GetKeyCount())
    {
        return index;
    }
    // The key may change its place among the others, so all that follows uses the returned index,
    // not the one passed in.
    const uint32_t moved = Channel::SetKeyTime(index, time);
    ++revision_;
    RecomputeAround(moved);
    if (moved > 0)
    {
        RecomputeAround(moved - 1);
    }
    if (moved + 1 < GetKeyCount())
    {
        RecomputeAround(moved + 1);
    }
    return moved;
}

bool CurveChannel::SetKeyValue(uint32_t index, const Event& source)
{
    if (!Channel::SetKeyValue(index, source))
    {
        return false;
    }
    ++revision_;
    RecomputeAround(index);
    return true;
}

void CurveChannel::CopyFrom(const Channel& other, bool keepIds)
{
    Channel::CopyFrom(other, keepIds);
    // Tangents are not recomputed here; the new revision makes evaluation caches drop what they
    // built from the old keys.
    ++revision_;
}

void CurveChannel::RemoveRedundantKeys()
{
    // One pass: `previous` is the last key kept, `middle` the candidate after it. With linear keys
    // (0, 0), (1, 1), (2, 2), (3, 5), the second is listed and (0, 0) stays the anchor; the third
    // is then tested against the line from (0, 0) to (3, 5), misses it and becomes the anchor.
    std::vector<const Event*> redundant;
    const EventCurveKey* previous = nullptr;
    const EventCurveKey* middle = nullptr;
    for (size_t i = 0; i < GetKeyCount(); ++i)
    {
        const EventCurveKey* key = GetCurveKey(i);
        if (previous == nullptr)
        {
            previous = key;
        }
        else if (std::fabs(key->GetTime() - previous->GetTime()) > 1e-4f ||
                 key->value != previous->value)
        {
            if (middle != nullptr)
            {
                if (IsRedundant(*previous, *middle, *key))
                {
                    redundant.push_back(middle);
                }
                else
                {
                    previous = middle;
                }
            }
            middle = key;
        }
        else
        {
            // Of two keys at the same place the earlier goes and the later becomes the anchor.
            redundant.push_back(previous);
            previous = key;
        }
    }
    dbInternal::TimeStampedTracef("%d Keyframes of %d are redundant\n",
                                  static_cast<int>(redundant.size()),
                                  static_cast<int>(GetKeyCount()));
    // Erased after the scan, since erasing during it would shift the indices being walked. Keys
    // are matched by address, and erasing one destroys it.
    for (const Event* listed : redundant)
    {
        const auto at =
            std::find_if(keys_.begin(), keys_.end(),
                         [listed](const std::unique_ptr<Event>& k) { return k.get() == listed; });
        if (at != keys_.end())
        {
            keys_.erase(at);
        }
    }
    ++revision_;
    // The erasing bypassed RemoveKey, so the tangents of all remaining segments are brought up to
    // date here, after the last removal.
    for (size_t i = 0; i < GetKeyCount(); ++i)
    {
        RecomputeAround(i);
    }
}

void CurveChannel::RemoveDuplicateEntries()
{
    // Owned keys are distinct objects, so no entry can repeat; nothing to erase.
}

void CurveChannel::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("CUCH", kChannelVersion);
    chunky.WriteDataChunk("HEAD", kChannelVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteInt32(static_cast<int32_t>(CountSavedKeys()));
    out.WriteUInt32(GetKeyKind());
    out.WriteUInt8(bezierMode ? 1 : 0);
    out.WriteUInt8(constant ? 1 : 0);
    out.WriteUInt32(clipBefore);
    out.WriteUInt32(clipAfter);
    // Closes HEAD, so that the keys are written beside it inside CUCH; the last pop closes CUCH.
    chunky.PopChunk();
    SaveKeys(chunky);
    chunky.PopChunk();
}

void CurveChannel::Load(fs::Chunky& chunky, int32_t* counter)
{
    if (chunky.ReadFolderChunk("CUCH", kChannelVersion).GetVersion() != kChannelVersion ||
        chunky.ReadDataChunk("HEAD", kChannelVersion).GetVersion() != kChannelVersion)
    {
        throw fs::Chunky::Exception("CUCH: unknown version");
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    // The reads must keep the order and widths that Save writes.
    const int32_t count = in.ReadInt32();
    const uint32_t storedKind = in.ReadUInt32();
    bezierMode = in.ReadUInt8() != 0;
    constant = in.ReadUInt8() != 0;
    clipBefore = in.ReadUInt32();
    clipAfter = in.ReadUInt32();
    chunky.PopChunk();
    LoadKeys(chunky, count, storedKind, counter);
    ++revision_;
    chunky.PopChunk();
}
}  // namespace NIS
