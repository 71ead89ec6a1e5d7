/*
 * Turns blueprint attributes or plain numbers into AreaInfo values, and names into enum values.
 * LoadAreaInfo picks the kind by its name and fills in the fields of that kind from ranged reads,
 * while the areas built from code get their radii and angles through SetAreaRadii and
 * SetAreaAngles, which do the limiting there. Blueprint angles are in degrees and are converted
 * once, on reading; everything after that is in radians.
 */
#include "game/gamemod/simulation/actions/core/areainfo.h"

// The readers and builders of action areas; the membership tests are in areainfo.cpp.

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "engine/base/asciicase.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/core/blueprintnames.h"

namespace
{
constexpr float kPi = 3.14159265f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kMaxCircleRadius = 100000.0f;
// The largest finite float: in effect no upper limit for the radius and length of a line.
constexpr float kFloatMax = 3.4028235e38f;
constexpr float kMinPieSpreadDegrees = 0.1f;
constexpr size_t kMaxAreaTypeLength = 64;

// The position in each table is the enum value, so the order must follow AreaInfo::Kind and
// SweepMode.
constexpr std::array<std::string_view, 3> kAreaKindNames = {"circle", "pie", "line"};
constexpr std::array<std::string_view, 5> kSweepNames = {"none", "left_to_right", "right_to_left",
                                                         "in_to_out", "out_to_in"};

// Answers the index of the match, or N for none, which is AK_Invalid (3) for the three kinds and
// SM_Invalid (5) for the five sweeps. "PIE" gives 1, and an empty name gives N as no entry is
// empty.
template <size_t N>
int32_t FindNoCase(const std::array<std::string_view, N>& names, std::string_view name)
{
    for (size_t i = 0; i < N; ++i)
    {
        if (base::EqualsNoCase(name, names[i]))
        {
            return static_cast<int32_t>(i);
        }
    }
    return static_cast<int32_t>(N);
}

// "radius_inner" (0..outer, default 0) when the node has one; else 0.
float ReadInnerRadius(const AttributesInterface& attributes, float outer)
{
    float inner = 0.0f;
    if (attributes.HasValue("radius_inner"))
    {
        // The outer radius is the upper end of the range, so it must have been read before this
        // call.
        prop::GetFloatWithDefault(attributes, "radius_inner", 0.0f, outer, 0.0f, inner);
    }
    return inner;
}

}  // namespace

std::unique_ptr<AreaInfo> LoadAreaInfo(AttributesInterface& attributes)
{
    std::string typeName;
    if (!ReadBoundedName(attributes, "area_type", "circle", kMaxAreaTypeLength, typeName))
    {
        return nullptr;
    }
    auto area = std::make_unique<AreaInfo>();
    switch (FindAreaKind(typeName))
    {
        case AreaInfo::AK_Circle:
        {
            float radius = 0.0f;
            prop::GetFloatWithDefault(attributes, "radius", 0.0f, kMaxCircleRadius, 0.0f, radius);
            // Written as a negation so that NaN is refused too. Only the circle is refused for its
            // radius; a pie or line of radius 0 is still returned.
            if (!(radius > 0.0f))
            {
                return nullptr;
            }
            area->kind = AreaInfo::AK_Circle;
            area->outerRadius = radius;
            area->innerRadius = ReadInnerRadius(attributes, radius);
            return area;
        }
        case AreaInfo::AK_Pie:
        {
            area->kind = AreaInfo::AK_Pie;
            prop::GetFloatWithDefault(attributes, "radius", 0.0f, kMaxCircleRadius, 0.0f,
                                      area->outerRadius);
            area->innerRadius = ReadInnerRadius(attributes, area->outerRadius);
            float left = 0.0f;
            float right = 0.0f;
            prop::GetFloatWithDefault(attributes, "angle_left", -180.0f, 180.0f, 0.0f, left);
            // The range starts at `left`, which is why the left angle is read first.
            prop::GetFloatWithDefault(attributes, "angle_right", left, 180.0f, 0.0f, right);
            // Compared in degrees, before the conversion. This only warns, and the area is still
            // returned: angles of 0 and 0 have a spread of 0, below 0.1, and give an empty-looking
            // slice.
            if (right - left < kMinPieSpreadDegrees)
            {
                prop::Warning(attributes,
                              "AreaEffect: Pie-shape is chosen but angle spread is way too small "
                              "(%f - %f)",
                              static_cast<double>(left), static_cast<double>(right));
            }
            // For example, -45 and 45 degrees become about -0.785 and 0.785.
            area->leftAngle = left * kDegreesToRadians;
            area->rightAngle = right * kDegreesToRadians;
            return area;
        }
        case AreaInfo::AK_Line:
            area->kind = AreaInfo::AK_Line;
            prop::GetFloatWithDefault(attributes, "radius", 0.0f, kFloatMax, 0.0f,
                                      area->outerRadius);
            area->innerRadius = ReadInnerRadius(attributes, area->outerRadius);
            prop::GetFloatWithDefault(attributes, "line_length", 0.0f, kFloatMax, 0.0f,
                                      area->lineLength);
            return area;
        default:
            return nullptr;
    }
}

// A radius of 0 gives a circle of radius 0 here, not null as in LoadAreaInfo.
std::unique_ptr<AreaInfo> NewCircleAreaInfo(float radius)
{
    auto area = std::make_unique<AreaInfo>();
    area->kind = AreaInfo::AK_Circle;
    SetAreaRadii(*area, radius, 0.0f);
    return area;
}

std::unique_ptr<AreaInfo> CreateAreaInfo(int32_t kind, float outerRadius, float innerRadius,
                                         float leftAngle, float rightAngle, float lineLength)
{
    // Also turns away AK_Invalid, so an answer of FindAreaKind can be passed in directly; callers
    // must then expect null.
    if (kind != AreaInfo::AK_Circle && kind != AreaInfo::AK_Pie && kind != AreaInfo::AK_Line)
    {
        return nullptr;
    }
    auto area = std::make_unique<AreaInfo>();
    area->kind = kind;
    SetAreaRadii(*area, outerRadius, innerRadius);
    // For the other kinds the angle arguments are ignored and the fields stay 0; the same holds
    // for the length of anything but a line.
    if (kind == AreaInfo::AK_Pie)
    {
        SetAreaAngles(*area, leftAngle, rightAngle);
    }
    if (kind == AreaInfo::AK_Line)
    {
        area->lineLength = lineLength;
    }
    return area;
}

void SetAreaRadii(AreaInfo& area, float outer, float inner)
{
    area.outerRadius = outer > 0.0f ? outer : 0.0f;
    // An inner radius beyond the outer one is cut back: outer 10 and inner 15 give 10 and 10.
    area.innerRadius = std::min(outer, inner);
}

void SetAreaAngles(AreaInfo& area, float left, float right)
{
    area.leftAngle = std::clamp(left, -kPi, kPi);
    // Compared with the already limited left angle, so right cannot end up below it: left 1 and
    // right 0.5 give 1 and 1, a slice of no width, and left 4 puts both at pi.
    area.rightAngle = std::min(std::max(right, area.leftAngle), kPi);
}

int32_t FindAreaKind(std::string_view name)
{
    return FindNoCase(kAreaKindNames, name);
}

int32_t FindSweepType(std::string_view name)
{
    return FindNoCase(kSweepNames, name);
}
