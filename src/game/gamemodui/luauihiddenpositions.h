#pragma once

// The "modui" library's search for a spawn point the player cannot see:
//
//   Misc_GetHiddenPositionOnPath(check, start, destination, blueprint id, step, pull-back,
//                                player, debug) -> point, (0, 0, 0) when none
//
// A path is planned for the entity blueprint from start to destination and walked in samples
// `step` apart (at least 1); the first sample hidden from the camera (CHECK_OFFCAMERA, 0), in
// the player's fog of war (CHECK_IN_FOW, 1) or both (CHECK_BOTH, 2) is the answer, on the
// terrain. Each path point is tested as the first sample of the leg it starts, so the path's
// last point is never tested.
//
// The camera is this machine's: in a network match, a playback or a recorded match every
// sample counts as off camera (traced once), so every machine and the replay find the same
// point. The fog of war is the simulation's and counts everywhere.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/math/vector.h"

class ImpassMap;
class LuaUI;
class Pathfinder;
class Velloc;

namespace HiddenPosition
{
enum CheckType : int
{
    kOffCamera = 0,
    kInFog = 1,
    kBoth = 2,
};

// The walk over the path's points (x, z): the terrain height of a sample, whether a sample is
// hidden, and what was tested (the debug drawing; may be empty).
struct Walk
{
    std::vector<Math::Vector2f> points;
    float step = 1.0f;
    std::function<float(float x, float z)> height;
    std::function<bool(const Math::Vector3f& sample)> hidden;
    std::function<void(const Math::Vector3f& sample, bool hidden)> tested;
};
// The first hidden sample; (0, 0, 0) with fewer than two points or when none is hidden.
Math::Vector3f FindFirstHidden(const Walk& walk);

// The path of a footprint of `size` cells from start to destination over the pathfinder, as
// the centres of its cells (column - width / 2 + 0.5, row - height / 2 + 0.5); false (no
// points) without a path.
bool PlanPath(const Pathfinder& pathfinder, const ImpassMap& map, int32_t size,
              const Math::Vector3f& start, const Math::Vector3f& destination,
              std::vector<Math::Vector2f>& points);

// Whether this match's camera may count: false in a network match, a playback, or while the
// session records the match (SetMatchRecorded).
bool IsCameraCheckAllowed();
void SetMatchRecorded(bool recorded);
}  // namespace HiddenPosition

void RegisterLuaUIHiddenPositions(LuaUI& library, Velloc& state);
