#include "game/simvis/commandfunctions/animatorweld.h"

#include <algorithm>

#include "engine/math/quaternion.h"
#include "engine/math/rotation.h"
#include "engine/math/transform.h"
#include "engine/util/dcakey.h"
#include "game/simvis/animatordcacontext.h"

namespace
{
constexpr const char* kAttachParameters[] = {"self_marker", "target", "target_marker"};
constexpr const char* kInterpolateParameters[] = {"duration", "self_marker", "target",
                                                  "target_marker", "interpolate_type"};

// The self marker's world transform; the visual's own without that marker.
Math::Matrix43f SelfMarkerTransform(const AnimatorVisual& visual, int32_t marker)
{
    Math::Matrix43f out;
    if (!visual.GetMarkerTransform(marker, out))
    {
        out = visual.GetTransform();
    }
    return out;
}

bool ReadTargetMarker(AnimatorVisual& visual, const SimVis::MarkerLink& link, Math::Matrix43f& out)
{
    return visual.GetDCAContext().GetTargetMarkerTransform(link.targetId, link.targetMarker, out);
}

// remaining / duration in [0, 1]; 0 (the end) for a duration of 0.
float RemainingFraction(float remaining, float duration)
{
    return duration > 0.0f ? std::clamp(remaining / duration, 0.0f, 1.0f) : 0.0f;
}

const char* Text(const dca::CommandCall& call, int32_t index)
{
    return dca::GetString(dca::GetArgumentKey(call, index));
}
}  // namespace

namespace SimVis
{
MarkerLink ResolveMarkerLink(dca::Context& context, const char* selfMarker, dca::Key target,
                             const char* targetMarker)
{
    MarkerLink link;
    link.selfMarker = context.FindMarker(selfMarker);
    link.targetId = context.FindTargetId(target);
    if (link.targetId == -1)
    {
        link.targetMarker = context.FindMarker(targetMarker);
    }
    else if (dca::Context::Target* object = context.FindTarget(link.targetId))
    {
        link.targetMarker = object->FindMarker(targetMarker);
    }
    return link;
}

void AnimatorWelder::GetTransform(Math::Matrix43f& out)
{
    Math::Matrix43f target;
    if (!ReadTargetMarker(m_visual, m_link, target))
    {
        out = Math::Matrix43f::Identity();
        return;
    }
    const Math::Matrix43f own = m_visual.GetTransform();
    Math::Matrix43f self = SelfMarkerTransform(m_visual, m_link.selfMarker);
    self.Invert();
    Math::Matrix43f ownInSelf;
    Math::Matrix43fMultiply(self, own, ownInSelf);  // own then self^-1
    Math::Matrix43fMultiply(target, ownInSelf, out);
}

bool AnimatorInterpolatorLerp::Update(float dt)
{
    if (!m_started)
    {
        m_started = true;
        m_start = SelfMarkerTransform(m_visual, m_link.selfMarker).Row(3);
        Math::Matrix43f target;
        // Without the target marker the visual stays where it starts.
        m_end = ReadTargetMarker(m_visual, m_link, target) ? target.Row(3) : m_start;
        m_remaining -= dt;
        return true;
    }
    m_remaining -= dt;
    return m_remaining >= 0.0f;
}

void AnimatorInterpolatorLerp::GetTransform(Math::Matrix43f& out)
{
    out = m_visual.GetTransform();
    if (!m_started)
    {
        return;
    }
    const float t = 1.0f - RemainingFraction(m_remaining, m_duration);
    out.SetRow(3, m_start + (m_end - m_start) * t);
}

bool AnimatorInterpolatorThrow::Update(float dt)
{
    if (!m_started)
    {
        m_started = true;
        const Math::Matrix43f self = SelfMarkerTransform(m_visual, m_link.selfMarker);
        Math::Matrix43f target;
        if (ReadTargetMarker(m_visual, m_link, target))
        {
            m_offset = target.Row(3) - self.Row(3);
        }
    }
    m_remaining -= dt;
    return m_remaining >= 0.0f;
}

void AnimatorInterpolatorThrow::GetTransform(Math::Matrix43f& out)
{
    out = m_visual.GetTransform();
    out.SetRow(3, out.Row(3) + m_offset * RemainingFraction(m_remaining, m_duration));
}

AnimatorInterpolatorResync::AnimatorInterpolatorResync(AnimatorVisual& visual, float duration)
    : m_visual(visual), m_duration(duration), m_remaining(duration)
{
    visual.GetWorldTransform(m_previous);
}

bool AnimatorInterpolatorResync::Update(float dt)
{
    m_remaining -= dt;
    return m_remaining >= 0.0f;
}

void AnimatorInterpolatorResync::GetTransform(Math::Matrix43f& out)
{
    const Math::Matrix43f& current = m_visual.GetSimulationTransform();
    const float w = RemainingFraction(m_remaining, m_duration);
    Math::Quaternionf rotation;
    Math::QuaternionSlerp(rotation, Math::QuaternionFromMatrix(current.Get33()),
                          Math::QuaternionFromMatrix(m_previous.Get33()), w);
    out =
        Math::Matrix43FromQuaternion(rotation, m_previous.Row(3) * w + current.Row(3) * (1.0f - w));
    m_previous = out;
}

AnimatorAttachFunction::AnimatorAttachFunction() : AnimatorCommandFunction(kAttachParameters, false)
{
}

void AnimatorAttachFunction::RunInContext(const AnimatorCall& call)
{
    const MarkerLink link = ResolveMarkerLink(
        call.context, Text(call.call, 0), dca::GetArgumentKey(call.call, 1), Text(call.call, 2));
    call.visual.SetTransformOverride(new AnimatorWelder(call.visual, link));
}

AnimatorDetachFunction::AnimatorDetachFunction() : AnimatorCommandFunction(false) {}

void AnimatorDetachFunction::RunInContext(const AnimatorCall& call)
{
    call.visual.ClearTransformOverride();
}

AnimatorInterpolateFromFunction::AnimatorInterpolateFromFunction()
    : AnimatorCommandFunction(kInterpolateParameters, false)
{
}

void AnimatorInterpolateFromFunction::RunInContext(const AnimatorCall& call)
{
    static const dca::Key kLerp = dca::GetKey("lerp");
    static const dca::Key kResync = dca::GetKey("resync");
    const float duration = std::max(0.0f, dca::KeyToFloat(dca::GetArgumentKey(call.call, 0)));
    const MarkerLink link = ResolveMarkerLink(
        call.context, Text(call.call, 1), dca::GetArgumentKey(call.call, 2), Text(call.call, 3));
    const dca::Key type = dca::GetArgumentKey(call.call, 4);
    AnimatorVisual::TransformOverride* made = nullptr;
    if (type == kLerp)
    {
        made = new AnimatorInterpolatorLerp(call.visual, link, duration);
    }
    else if (type == kResync)
    {
        made = new AnimatorInterpolatorResync(call.visual, duration);
    }
    else
    {
        made = new AnimatorInterpolatorThrow(call.visual, link, duration);
    }
    call.visual.SetTransformOverride(made);
}
}  // namespace SimVis
