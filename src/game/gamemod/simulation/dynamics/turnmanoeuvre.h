#pragma once

// The geometry of the manoeuvres the turning path manipulator puts in place of a sharp corner:
// how long each would take and the path points it drives. All on the ground plane (x, z);
// every point written here carries flags 0x2 (inserted by the turning behaviour). The
// builders append to the path only when the whole manoeuvre succeeds; on failure the path is
// left as it was. A mover with a speed or turn rate that is not above 0 (or not finite) can
// make no manoeuvre: estimates answer kImpossible and builders false.

#include <cstdint>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"

class SimPath;

// The cells a manoeuvre drives over: passability of a straight segment and the world's bounds.
class ITurnTerrain
{
public:
    virtual ~ITurnTerrain() = default;
    virtual bool IsSegmentPassable(const Math::Vector2f& from, const Math::Vector2f& to) const = 0;
    virtual void ClampInsideWorld(Math::Vector2f& point) const = 0;
    virtual bool IsInsideWorld(const Math::Vector2f& point) const = 0;
};

namespace TurnManoeuvre
{
// The turn plan's "turn_type" numbers.
enum Kind : int32_t
{
    kPivot = 0,
    kThreePointTurn = 1,
    kCurveTurn = 2,
    kCurveTurnSmooth = 3,
    kReverse = 4,
    kConstantRadius = 5,
    kReversePivot = 6,
};

constexpr float kImpossible = 3.4028235e38f;
constexpr float kTimeStep = 0.1f;
constexpr float kMinArcStep = 0.017453292f;    // one degree
constexpr float kMaxTwoCircleArc = 4.712389f;  // 270 degrees
constexpr float kFullTurnLimit = 6.2657320f;   // 2 pi - one degree
constexpr float kMinRadius = 0.25f;
constexpr float kStraightAheadSideSq = 0.002f;
constexpr uint32_t kFlagStop = 0x1;
constexpr uint32_t kFlagInserted = 0x2;
constexpr uint32_t kFlagReverseEnd = 0x4;

struct Pose
{
    Math::Vector2f position;
    Math::Vector2f direction;  // unit
};

struct TurningData
{
    float speed = 0.0f;     // distance per second
    float turnRate = 0.0f;  // radians per second
    // The radius of a full-speed turn.
    float MinRadius() const { return speed / turnRate; }
    bool IsUsable() const;
};

// The seconds of an arc of `angle` radians on radius r, and of a straight segment.
float ArcTime(float angle, float r, const TurningData& data);

// The cheapest of the two outer (1, 2) and two inner (3, 4) tangent joins between the turning
// circles of radius r of the two poses; false with kImpossible and variant 0 when none exists.
bool BestTwoCircleManoeuvre(const Pose& start, const Pose& end, const TurningData& data, float r,
                            float& time, int32_t& variant);

// The seconds the manoeuvre of `kind` takes from the pose through `target` (followed by `next`);
// kImpossible when it cannot be made. `reverseFlag` makes a reverse arrive with the target's
// direction negated.
float EstimateTurnTime(int32_t kind, const Pose& pose, const SimPathPoint& target,
                       const SimPathPoint& next, const TurningData& data, float r,
                       bool reverseFlag = false);

// Arc, straight, arc to the target, when the cheapest join takes at most `costCap` seconds.
bool BuildCurveTurn(const Pose& pose, const SimPathPoint& target, const TurningData& data, float r,
                    float costCap, const ITurnTerrain& terrain, SimPath& path);
// A curve turn that arrives along the circle through the pose, the target and the next point;
// on success `target` takes that direction.
bool BuildSmoothCurveTurn(const SimPathPoint& next, SimPathPoint& target, const Pose& pose,
                          const TurningData& data, float r, const ITurnTerrain& terrain,
                          SimPath& path);
// Backs up on a circle until the target changes side, then a curve turn to it.
bool BuildThreePointTurn(SimPath& path, const Pose& pose, const SimPathPoint& target,
                         const TurningData& data, float r, const ITurnTerrain& terrain);
// Drives the curve turn backwards; `target` takes its direction negated.
bool BuildReverseTurn(SimPath& path, const Pose& pose, SimPathPoint& target,
                      const TurningData& data, float r, bool flag, const ITurnTerrain& terrain);
// The one circle tangent to the pose through the target, when its radius is at least r.
bool BuildConstantRadiusTurn(const TurningData& data, const SimPathPoint& target, const Pose& pose,
                             float r, const ITurnTerrain& terrain, SimPath& path);
}  // namespace TurnManoeuvre
