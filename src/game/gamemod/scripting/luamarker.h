#pragma once

// The library "simmarker": the scenario's map markers.
//   Marker_FromName(name, type)     by name and type, or by name alone with an empty type;
//                                   "Marker type %s, with name %s does not exist" otherwise
//   Marker_Exists(name, type)
//   Marker_GetPosition(m), Marker_GetName(m), Marker_GetType(m), Marker_GetProximityRadius(m),
//   Marker_GetProximityType(m) (PT_Circle 0, PT_Rectangle 1), Marker_InProximity(m, position)
// A name must be 1 to 255 bytes and a type at most 63 ("Marker_FromName: Invalid marker name"
// otherwise).

#include "engine/velloc/lualibrary.h"

class LuaMarker : public LuaLibrary
{
public:
    static constexpr const char* kName = "simmarker";
    bool Register(Velloc& state) override;
};
