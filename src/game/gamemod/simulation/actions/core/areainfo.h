#pragma once

// Action areas: the place around a point that an action works on, a ring (circle), a slice of
// a ring (pie) or a band along a line, with their blueprint reader, their constructors, the
// exact membership tests with sweep windows (so that an area can grow over time) and the grid
// of positions laid over an area. The entity search over an area is in areainfoutil.h.
//
//   area = { area_type = "circle", radius = 20, radius_inner = 10 }
//   area = { area_type = "pie", radius = 15, angle_left = -45, angle_right = 45 }   -- degrees
//   area = { area_type = "line", radius = 2, line_length = 30 }
//
// Positions are (x, y, z) with y up. A direction is used as given by the membership tests (it
// is expected to be a unit vector) and only by its horizontal part (x, z) elsewhere. All bounds
// are inclusive. Simulation code: the angles go through the deterministic functions.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"

class AttributesInterface;
class Entity;

struct AreaInfo
{
    enum Kind : int32_t
    {
        AK_Circle = 0,
        AK_Pie = 1,
        AK_Line = 2,
        AK_Invalid = 3,  // FindAreaKind's answer for no name
    };

    int32_t kind = AK_Circle;
    float innerRadius = 0.0f;  // metres
    float outerRadius = 0.0f;
    float lineLength = 0.0f;  // line only
    float leftAngle = 0.0f;   // radians, pie only
    float rightAngle = 0.0f;
};

// How an area grows over a sweep: values of "sweep_type".
enum SweepMode : int32_t
{
    SM_None = 0,
    SM_LeftToRight = 1,
    SM_RightToLeft = 2,
    SM_InToOut = 3,
    SM_OutToIn = 4,
    SM_Invalid = 5,  // FindSweepType's answer for no name
};

// Reading and building
// The area of the current blueprint node; none for an unknown "area_type" and for a circle
// whose radius is not above 0.
std::unique_ptr<AreaInfo> LoadAreaInfo(AttributesInterface& attributes);
// A circle with SetAreaRadii (radius, 0).
std::unique_ptr<AreaInfo> NewCircleAreaInfo(float radius);
// An area of the kind (angles in radians); none for another kind.
std::unique_ptr<AreaInfo> CreateAreaInfo(int32_t kind, float outerRadius, float innerRadius,
                                         float leftAngle, float rightAngle, float lineLength);
// Outer = `outer` when above 0, else 0; inner = the smaller of the two.
void SetAreaRadii(AreaInfo& area, float outer, float inner);
// Left limited to -pi..pi; right raised to at least left, then limited to at most pi.
void SetAreaAngles(AreaInfo& area, float left, float right);
// "circle", "pie", "line" ignoring case; AK_Invalid for another name.
int32_t FindAreaKind(std::string_view name);
// "none", "left_to_right", "right_to_left", "in_to_out", "out_to_in" ignoring case; SM_Invalid
// for another name.
int32_t FindSweepType(std::string_view name);

// Membership. A sweep test takes the mode and a window [from, to] of fractions of the sweep.
// The whole area (mode none).
bool IsEntityInArea(const Math::Vector3f& centre, const Math::Vector3f& direction,
                    const AreaInfo& area, const Entity& entity);
// By kind; false for another kind.
bool IsEntityInAreaSweep(const AreaInfo& area, int32_t mode, const Entity& entity,
                         const Math::Vector3f& centre, const Math::Vector3f& direction, float from,
                         float to);
// The ring's band, narrowed by in_to_out and out_to_in, as squared distances from the centre.
struct RadialBand
{
    float lowSq = 0.0f;
    float highSq = 0.0f;
    bool Contains(float distanceSq) const { return lowSq <= distanceSq && distanceSq <= highSq; }
};
RadialBand GetCircleSweepBand(const AreaInfo& area, int32_t mode, float from, float to);
// The entity's squared distance from the centre within that band.
bool IsEntityInCircleSweep(const AreaInfo& area, int32_t mode, const Entity& entity,
                           const Math::Vector3f& centre, float from, float to);
// The circle sweep, then the angle from the direction (positive towards (dz, 0, -dx)),
// narrowed by left_to_right and right_to_left.
bool IsEntityInPieSweep(const AreaInfo& area, int32_t mode, const Entity& entity,
                        const Math::Vector3f& centre, const Math::Vector3f& direction, float from,
                        float to);
// The entity's parameter along the line (d . (p - c) / L) within the window, and its distance
// from that point of the line within the ring's radii; false for a zero direction or a line
// shorter than 1e-6.
bool IsEntityInLineSweep(const AreaInfo& area, int32_t mode, const Entity& entity,
                         const Math::Vector3f& centre, const Math::Vector3f& direction, float from,
                         float to);

// The point grid: `rows` rings (or rows of a line) from the inner to the outer radius, with
// point counts going from `innerPoints` to `outerPoints`; only positions inside the world are
// appended. Nothing when rows or both counts are below 1, or (traced) when rows times the
// larger count passes 65,536 points.
void GenerateAreaPoints(const AreaInfo& area, const Math::Vector3f& centre,
                        const Math::Vector3f& direction, int32_t innerPoints, int32_t outerPoints,
                        int32_t rows, std::vector<Math::Vector3f>& out);
