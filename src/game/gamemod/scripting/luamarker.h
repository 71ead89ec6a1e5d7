#pragma once

// The library "simmarker": the scenario's map markers.
//   Marker_FromName(name, type)     by name and type, or by name alone with an empty type;
//                                   "Marker type %s, with name %s does not exist" otherwise
//   Marker_Exists(name, type)
//   Marker_GetPosition(m), Marker_GetName(m), Marker_GetType(m), Marker_GetProximityRadius(m),
//   Marker_GetProximityType(m) (PT_Circle 0, PT_Rectangle 1), Marker_GetDirection(m),
//   Marker_GetRectangleArea(m)       (width, 0, length) of a rectangle; (0, 0, 0) otherwise
//   Marker_InProximity(m, position)  a circle's radius in three dimensions (radius 0: never);
//                                    a rectangle's area on the ground, height not counted
//   Marker_GetRandomPositionInternal(m, radius)  two draws of the synchronised random stream
//                                    ("VESK"): within `radius` of a circle marker, within a
//                                    rectangle marker's area; clamped into the world (logged)
//   Marker_GetNumberAttribute(m, name), Marker_GetStringAttribute(m, name)  the attribute;
//                                    a script error when it is missing or of the other type
//   Marker_DoesNumberAttributeExist(m, name), Marker_DoesStringAttributeExist(m, name)
// Marker_GetPosition of a marker outside the world is a script error.
// A name must be 1 to 255 bytes and a type at most 63 ("Marker_FromName: Invalid marker name"
// otherwise).

#include "engine/math/vector.h"
#include "engine/velloc/lualibrary.h"

struct MarkerObj;

class LuaMarker : public LuaLibrary
{
public:
    static constexpr const char* kName = "simmarker";
    bool Register(Velloc& state) override;

    // Marker_InProximity: a circle marker within its radius in three dimensions (never for
    // radius 0), a rectangle marker with (x, z) in its rectangle (edges inside), else false.
    static bool IsInProximity(const MarkerObj& marker, const Math::Vector3f& position);
};
