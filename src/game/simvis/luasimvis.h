#pragma once

// The developer switches of the Lua library "SimVis": level-of-detail control, debug drawing of
// viz objects and effects, the terrain animator's debug text, the visual physics snapshot and
// the dumps of the object list. The values are process-wide and read by the visuals; the
// functions are bound when the library registers with a Lua state; the terrain animator keeps
// its own debug switch. Main thread.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/velloc/luabinding.h"

namespace Viz
{
class Object;
}

namespace SimVis
{
// The switches the library sets (the level-of-detail ones live with the animator visuals and
// the object debug drawing with Viz::Object).
struct DebugSwitches
{
    bool effectDebugDraw = false;
    std::string effectDebugFilter;  // only effects whose name contains it are drawn
    bool effectAxes = false;
    std::string effectRenderFilter;  // stored only
    bool viewMultithread = false;    // stored only
    bool cullSphere = false;         // stored only
};
const DebugSwitches& GetDebugSwitches();
// Every switch back to its start value (tests).
void ResetDebugSwitches();
// Filters hold at most this many bytes of their text.
inline constexpr size_t kMaxFilterLength = 255;

// "viz_lod_set_highest_level": the value, or 4 when the value taken as unsigned is above 4.
int32_t HighestLodLevelFor(int32_t value);
// The highest level of detail the setting "ModelQuality" gives: 2 for 0, else 0.
int32_t HighestLodForModelQuality(int32_t quality);

// Whether an object is an effect viz object (by default: an FXVizObject; null: no object is).
using EffectObjectTest = bool (*)(const Viz::Object& object);
void SetEffectObjectTest(EffectObjectTest test);

// The named objects counted by name, in ascending byte order of the names; objects without a
// name are left out, as are those `test` refuses (null: none).
std::vector<std::pair<std::string, int32_t>> CountObjectNames(
    const std::vector<Viz::Object*>& objects, EffectObjectTest test);
// Writes the counts of the visual manager's objects, one "%s, %d" line each, to the log `name`
// with the extension "csv" (date-stamped); false without a manager or when the log cannot be
// made.
bool DumpObjectList(const char* name, bool effectsOnly);

// The library's own functions, in binding order.
extern const LuaBinding::StaticBound kLuaSimVisLibraryFunctions[16];
}  // namespace SimVis
