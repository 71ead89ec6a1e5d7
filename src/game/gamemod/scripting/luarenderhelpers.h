#pragma once

// The library "renderhelpers": debug lines on the terrain for scripts, presentation only (the
// lines go to ScriptDebugLines; nothing comes back into the simulation).
//   dr_terraincircle(centre, radius, red, green, blue, segments, category)
//       a circle of that many segments (at most ScriptDebugLines::kMaxLines; none for 0), its
//       points 0.3 above the terrain
//   dr_terrainrect(centre, halfWidth, halfLength, red, green, blue, angle)
//       the four edges of the rectangle on (centre.x, centre.z) along (cos a, sin a) and
//       (-sin a, cos a), corners 0.2 above the terrain, category "TerrainLine"
//   dr_drawline(from, to, red, green, blue, category)
//       one line; the category when it is a string, else "TerrainLine"
// Colour values are clamped to 0 .. 255 and drawn opaque. Sizes that are not finite draw
// nothing.

#include "engine/velloc/lualibrary.h"

class LuaRenderHelpersLib : public LuaLibrary
{
public:
    static constexpr const char* kName = "renderhelpers";
    bool Register(Velloc& state) override;
};
