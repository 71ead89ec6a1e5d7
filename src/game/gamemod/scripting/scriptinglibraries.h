#pragma once

// The start-up registration of the game mod's Lua libraries: Register adds each library to
// LuaLibMan by name, in a fixed order ("localizer", "modworld", "modplayer", "modobject",
// "simgroup", "modmodifier", "simmarker", "renderhelpers", "modmisc", "modstates"); Unregister
// removes them in the reverse order. Called once by the application's start-up and shut-down (tests
// call them around their states); a second Register is a no-op. Register also lets the players
// find the lock-out zones of a loaded game by their markers (ModPlayer::SetMarkerLookup);
// Unregister takes that away.

#include <vector>

namespace ScriptingLibraries
{
void Register();
void Unregister();
// The libraries' names in the order of the table.
std::vector<const char*> GetNames();
}  // namespace ScriptingLibraries
