#pragma once

// What lies under the mouse and inside the drag rectangle, for the in-game UI: the unit visuals
// a picking ray hits (with their distances, judged by the caller's filter), the terrain point
// under a screen point, and the unit visuals inside the camera volume through a screen
// rectangle. Only animator visuals linked to a UI entity (a UIAnimator with its entity) count.
//
// A record keeps a per-frame cache: the ray's candidates from the visual manager, each
// visual's exact ray result and the terrain answer live until the visual manager's next update
// and are reused while the same ray (or terrain segment) is asked again, so that hover, click
// and tooltip queries of one frame share the work.
//
// Main thread only. The visual manager must outlive every record.

#include <cstddef>
#include <cstdint>

#include "engine/math/camera.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"

class UIEntityFilter;
class UIWorld;
class Visual;
class VisualGroupTemp;

namespace Dirt
{
class HeightMirror;
}

namespace NewCameraHitTesting
{
// How a ray pick tests one visual.
enum TestKind : int32_t
{
    kPreciseRay = 0,       // the visual's own ray test
    kGroundFootprint = 1,  // else its box's ground footprint around the ground point
    kBoundingBox = 2,      // else the ray against its bounding box
    kSkip = 3,             // never a hit
};

// The caller's say in a ray pick: it sees every hit and keeps its own choice of the best.
class CameraHitTestingFilter
{
public:
    virtual ~CameraHitTestingFilter() = default;
    virtual int32_t Classify(const Visual& visual) = 0;
    // A hit found by a test of `kind` (kPreciseRay for the visual's own test); true keeps it.
    virtual bool Accept(const Visual& visual, int32_t kind, float distance) = 0;
};

class Record;

// Null (traced) without a visual manager. The record watches the manager until Destroy.
Record* Create(UIWorld* world);
// Null does nothing.
void Destroy(Record* record);

// The terrain point under a screen point of the camera's viewport (the ground within 10000
// along the camera ray, water left out); `ground` null is no terrain. Without a hit `hit` is
// false and `position` the last position found (0 before any).
void PickTerrain(const Math::Camera& camera, const Math::Vector2f& screen, Record& record,
                 const Dirt::HeightMirror* ground, bool& hit, Math::Vector3f& position);

// Empties the group, then adds the visuals the ray hits and the filter keeps, in the visual
// manager's order. `groundPoint` (may be null) serves the footprint test and its distance.
void PickVisuals(Record& record, const Math::Rayf& ray, const Math::Vector3f* groundPoint,
                 VisualGroupTemp& group, CameraHitTestingFilter* filter);

// Empties the group, then adds the visuals inside the camera volume through the rectangle
// {x0, x1, y0, y1} (corners in either order, a side without length widened by 0.0005) that the
// entity filter (may be null) accepts, those of its highest rank, narrowed by it at the end.
void SelectInRect(const Math::Rect2f& rect, const Math::Camera& camera, UIEntityFilter* filter,
                  VisualGroupTemp& group);

// Statistics of a record, for tests and measurements.
struct Counters
{
    uint32_t generation = 0;      // visual manager updates seen
    uint32_t rayQueries = 0;      // candidate queries asked of the visual manager
    uint32_t terrainQueries = 0;  // terrain ray walks
    uint32_t exactTests = 0;      // visuals' own ray tests run
};
Counters GetCounters(const Record& record);
}  // namespace NewCameraHitTesting
