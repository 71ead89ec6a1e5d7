#pragma once

// The library "modmisc": terrain deformation for scripts, and profiling marks.
//   ModMisc_ApplyDeformation(name, x, z, scaleX, scaleZ, verticalScale)
//       queues the named deformation at (x, 0, z) with rotation 0 (the deformation's own
//       shape; the scales are not applied, the description has none); an empty name does
//       nothing; it takes effect at the start of the next step on every machine
//   ModMisc_ProfileStart(name), ModMisc_ProfileEnd(name)  accept any text, do nothing

#include "engine/velloc/lualibrary.h"

class LuaModMisc : public LuaLibrary
{
public:
    static constexpr const char* kName = "modmisc";
    bool Register(Velloc& state) override;
};
