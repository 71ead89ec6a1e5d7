#pragma once

// One effect played frame by frame, as the game plays it: the effect manager started over the
// mounted data's effects folder with the default object manager and the batch renderer, the
// effect collision surface over a terrain's height mirror (the manager's plane without one),
// one effect created at a point (and, when given a path, moved along a segment while it plays)
// and stepped at 30 frames a second, drawn through the running render device (null or GL) with
// a camera. Each frame reports what it held and drew. Shared by
// tools/fxplay and the effect frames' picture test. Main thread; one player at a time (the
// effect manager is process-wide).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/math/camera.h"
#include "engine/math/vector.h"
#include "shared/fx/fxmemory.h"

class FXObject;
class FXTerrainSurface;
namespace Dirt
{
class HeightMirror;
}

namespace fxplay
{
constexpr int32_t kFramesPerSecond = 30;
constexpr float kFrameSeconds = 1.0f / static_cast<float>(kFramesPerSecond);
// Where the game's start-up finds its effects.
constexpr const char* kEffectsRoot = "Data:ART\\FX\\";
// The view of an effect: from the south, above and behind it, looking at a point above it.
constexpr Math::Vector3f kEyeOffset = {0.0f, 12.0f, -20.0f};
constexpr Math::Vector3f kTargetOffset = {0.0f, 1.5f, 0.0f};

// What one frame held and drew.
struct FrameCounts
{
    int32_t frame = 0;  // 1 for the first step
    float seconds = 0.0f;
    int32_t objects = 0;    // the effect's objects, its own and every descendant
    int32_t batches = 0;    // batches the frame flushed
    int32_t triangles = 0;  // triangles of those batches
    int32_t landed = 0;     // the effect's objects that met the collision surface
};

// The largest count of each kind over the frames.
struct PeakCounts
{
    int32_t objects = 0;
    int32_t batches = 0;
    int32_t triangles = 0;
    int32_t landed = 0;

    void Take(const FrameCounts& frame);
};

// The camera fxplay views an effect at the point with.
Math::Camera MakeEffectCamera(const Math::Vector3f& at);
// A camera of fxplay's picture at the eye looking at the target (y up); the eye and the target
// must differ.
Math::Camera MakeViewCamera(const Math::Vector3f& eye, const Math::Vector3f& target);

// A straight line the effect's root travels at an even speed: from `from` (where the effect is
// created) to `to`, reached after `seconds` of play and kept from then on.
struct EffectPath
{
    Math::Vector3f from{0.0f, 0.0f, 0.0f};
    Math::Vector3f to{0.0f, 0.0f, 0.0f};
    float seconds = 0.0f;

    // Where the root stands after the time (the end for a time past `seconds` or a path of no
    // positive time).
    Math::Vector3f At(float elapsed) const;
};

class EffectPlayer
{
public:
    // Nothing started yet; the mirror (when given) must outlive the player.
    explicit EffectPlayer(const Dirt::HeightMirror* mirror);
    // Removes the effect, shuts the effect manager down and takes the collision surface back.
    ~EffectPlayer();
    EffectPlayer(const EffectPlayer&) = delete;
    EffectPlayer& operator=(const EffectPlayer&) = delete;

    // Starts the effect manager (the render device, when one is to draw, must run already: the
    // batch renderer takes its sets from it) and installs the collision surface. False with the
    // reason when the manager does not start (no fallback effect under the root).
    bool Start(std::string& error);
    // Creates the effect at the point (no rotation), for a viewer at fxplay's offset from it
    // or at the given eye. False with the reason when its file is missing or refused, it is
    // not an effect type, or no object is made of it.
    bool Create(const std::string& effect, const Math::Vector3f& at, std::string& error);
    bool Create(const std::string& effect, const Math::Vector3f& at, const Math::Vector3f& viewer,
                std::string& error);
    // From the next step on, the root is moved along the path before each update (the path's
    // start should be where the effect was created).
    void SetPath(const EffectPath& path);

    // One frame: every object stepped by one frame's time, then drawn with the camera through
    // the running device (inside the caller's scene when it draws pictures).
    FrameCounts Step(const Math::Camera& camera);
    // Steps to take for the seconds (at least one for a positive time).
    static int32_t FramesFor(float seconds);

    // The effect's object (null once it finished and was removed).
    FXObject* GetRoot() const;
    const FXHandle& GetHandle() const { return m_handle; }

private:
    const Dirt::HeightMirror* m_mirror;
    std::unique_ptr<FXTerrainSurface> m_surface;
    FXHandle m_handle = kInvalidFXHandle;
    EffectPath m_path;
    bool m_moving = false;  // a path is set
    int32_t m_frame = 0;
    bool m_started = false;
    bool m_ownsInventory = false;     // set up by Start, shut down with the player
    bool m_ownsRenderModule = false;  // the same for the render module (the models' data root)
};

// Visits the object (when not null) and every descendant, parents first, children in their
// ring's order.
void VisitEffectTree(FXObject* object, const std::function<void(FXObject&)>& visit);
}  // namespace fxplay
