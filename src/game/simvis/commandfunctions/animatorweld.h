#pragma once

// What moves an animator visual onto markers: the welder that holds the visual's self marker on
// a target marker, and the interpolators that bring it there over a time (lerp), slide it back
// from there (throw) or blend it from what it showed to the simulation's transform (resync).
// Each becomes the visual's transform override. Marker handles resolve when the command runs;
// the target marker is read every time through the visual's context (target id -1: the context
// itself). Main thread.

#include <cstdint>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/dcacommandfunctions.h"

namespace SimVis
{
// The markers a weld or an interpolation works between.
struct MarkerLink
{
    int32_t selfMarker = -1;
    int32_t targetId = -1;
    int32_t targetMarker = -1;
};

// Resolves the marker texts in the context: the self marker through the context; the target
// id by name (-1 when the context has no target of that name); the target marker through the
// context for id -1, else through the target object (-1 when the id has none).
MarkerLink ResolveMarkerLink(dca::Context& context, const char* selfMarker, dca::Key target,
                             const char* targetMarker);

// The self marker kept on the target marker: out = V * S^-1 * T. No target marker: identity.
// A self marker the visual does not have puts the visual's origin on the target.
class AnimatorWelder final : public AnimatorVisual::TransformOverride
{
public:
    AnimatorWelder(AnimatorVisual& visual, const MarkerLink& link) : m_visual(visual), m_link(link)
    {
    }
    bool Update(float /*dt*/) override { return true; }
    void GetTransform(Math::Matrix43f& out) override;

private:
    AnimatorVisual& m_visual;
    MarkerLink m_link;
};

// From the self marker's place to the target marker's over the duration (0: at the end at
// once). Ends at the first update that leaves no time.
class AnimatorInterpolatorLerp final : public AnimatorVisual::TransformOverride
{
public:
    AnimatorInterpolatorLerp(AnimatorVisual& visual, const MarkerLink& link, float duration)
        : m_visual(visual), m_link(link), m_duration(duration), m_remaining(duration)
    {
    }
    bool Update(float dt) override;
    void GetTransform(Math::Matrix43f& out) override;

private:
    AnimatorVisual& m_visual;
    MarkerLink m_link;
    float m_duration;
    float m_remaining;
    bool m_started = false;
    Math::Vector3f m_start;
    Math::Vector3f m_end;
};

// Starts with the self marker on the target marker and slides back to the visual's own place
// over the duration (0: at its own place at once).
class AnimatorInterpolatorThrow final : public AnimatorVisual::TransformOverride
{
public:
    AnimatorInterpolatorThrow(AnimatorVisual& visual, const MarkerLink& link, float duration)
        : m_visual(visual), m_link(link), m_duration(duration), m_remaining(duration)
    {
    }
    bool Update(float dt) override;
    void GetTransform(Math::Matrix43f& out) override;

private:
    AnimatorVisual& m_visual;
    MarkerLink m_link;
    float m_duration;
    float m_remaining;
    bool m_started = false;
    Math::Vector3f m_offset;
};

// From what the visual shows at creation to the simulation's transform over the duration
// (0: the simulation's transform at once); each result is the next blend's start.
class AnimatorInterpolatorResync final : public AnimatorVisual::TransformOverride
{
public:
    AnimatorInterpolatorResync(AnimatorVisual& visual, float duration);
    bool Update(float dt) override;
    void GetTransform(Math::Matrix43f& out) override;

private:
    AnimatorVisual& m_visual;
    float m_duration;
    float m_remaining;
    Math::Matrix43f m_previous;
};

// "animator_attach": "self_marker", "target", "target_marker": sets a welder.
class AnimatorAttachFunction final : public AnimatorCommandFunction
{
public:
    AnimatorAttachFunction();

private:
    void RunInContext(const AnimatorCall& call) override;
};

// "animator_detach": ends the weld or interpolation.
class AnimatorDetachFunction final : public AnimatorCommandFunction
{
public:
    AnimatorDetachFunction();

private:
    void RunInContext(const AnimatorCall& call) override;
};

// "animator_interpolatefrom": "duration" (negative: 0), "self_marker", "target",
// "target_marker", "interpolate_type" ("lerp", "resync"; anything else throws).
class AnimatorInterpolateFromFunction final : public AnimatorCommandFunction
{
public:
    AnimatorInterpolateFromFunction();

private:
    void RunInContext(const AnimatorCall& call) override;
};
}  // namespace SimVis
