/*
 * Binds Lua functions that either set or read one field of a shared Switches record, or ask the
 * world's pathfinder for a report. The setters and the getter reach the same static record, so a
 * level set by a script is what C++ callers of GetDebugLevel see from then on. The reports look
 * the pathfinder up afresh on each call and hold no pointer between calls.
 */
#include "game/gamemod/scripting/luapathfindingdebug.h"

#include "engine/debug/trace.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/pathfinder.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
void SetVerbose(int level)
{
    LuaPathfindingDebug::GetSwitches().verboseLevel = level;
}

void SetAnalysis(int level)
{
    LuaPathfindingDebug::GetSwitches().analysisLevel = level;
}

void SetDebug(int level)
{
    LuaPathfindingDebug::GetSwitches().debugLevel = level;
}

int GetDebug()
{
    return LuaPathfindingDebug::GetDebugLevel();
}

void SetOld(bool on)
{
    LuaPathfindingDebug::GetSwitches().oldPathfinder = on;
}

// Passes on what the world returns, so one null test in a caller covers both a missing world and a
// missing pathfinder.
const Pathfinder* WorldPathfinder()
{
    const ModWorld* world = ModWorld::Instance();
    return world != nullptr ? world->GetPathfinder() : nullptr;
}

void MemUsage()
{
    if (const Pathfinder* pathfinder = WorldPathfinder())
    {
        pathfinder->ReportMemory();
    }
}

void SectorCount()
{
    const Pathfinder* pathfinder = WorldPathfinder();
    // Without a pathfinder the line is still traced, with a count of 0.
    dbTracef("Sector count: %d", pathfinder != nullptr ? pathfinder->GetSectorCount() : 0);
}
}  // namespace

// The record is built on the first call, so the defaults hold whichever caller comes first.
LuaPathfindingDebug::Switches& LuaPathfindingDebug::GetSwitches()
{
    static Switches switches;
    return switches;
}

bool LuaPathfindingDebug::Register(Velloc& state)
{
    auto bind = [&](const char* name, auto function)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    bind("pf_verbose", &SetVerbose);
    bind("pf_anal", &SetAnalysis);
    bind("pf_debug", &SetDebug);
    bind("pf_getdebug", &GetDebug);
    bind("pf_old", &SetOld);
    bind("pf_memusage", &MemUsage);
    bind("pf_sectorcount", &SectorCount);
    return true;
}
