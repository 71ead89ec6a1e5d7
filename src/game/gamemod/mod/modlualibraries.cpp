/*
 * Keeps four fixed lists of Lua library names and installs or removes a list on one scripting
 * state. The getters hand out views of compile-time arrays, so a span stays valid for the life of
 * the program. RegisterSet and DeRegisterSet take a span of names and count only the libraries
 * that changed, so a count below the set's size means names were passed over.
 */
#include "game/gamemod/mod/modlualibraries.h"

#include <array>

#include "engine/velloc/lualibman.h"
#include "engine/velloc/velloc.h"

namespace ModLuaLibraries
{
namespace
{
// "aiinterface" comes with the mod set: a scenario may choose for its computer players in its
// game set-up, which runs before the simulation sets are registered.
constexpr std::array<const char*, 5> kModSet = {"modworld", "modplayer", "mod_setup",
                                                "familymanager", "aiinterface"};
constexpr std::array<const char*, 1> kWorldSet = {"simworld"};
constexpr std::array<const char*, 4> kSimulationSet = {"simgroup", "simentity", "simsquad",
                                                       "simmarker"};
constexpr std::array<const char*, 18> kPostSimulationSet = {
    "statlogging", "modobject",     "modproximity", "modsquad",  "modentity", "modextensions",
    "modcommand",  "modmodifier",   "modblueprint", "modfow",    "modui",     "modleveling",
    "debugrender", "renderhelpers", "modmisc",      "modstates", "AIUtil",    "wargear"};
}  // namespace

std::span<const char* const> GetModSet()
{
    return kModSet;
}

std::span<const char* const> GetWorldSet()
{
    return kWorldSet;
}

std::span<const char* const> GetSimulationSet()
{
    return kSimulationSet;
}

std::span<const char* const> GetPostSimulationSet()
{
    return kPostSimulationSet;
}

int RegisterSet(Velloc& state, std::span<const char* const> set)
{
    int installed = 0;
    for (const char* name : set)
    {
        // The lookup comes first, so a name without a library never reaches the state: a set of
        // five with two unknown names returns 3 at most.
        if (LuaLibMan::FindLibrary(name) != nullptr && state.RegisterLibrary(name))
        {
            ++installed;
        }
    }
    return installed;
}

int DeRegisterSet(Velloc& state, std::span<const char* const> set)
{
    int removed = 0;
    for (const char* name : set)
    {
        // Asking the state first passes over names that registration skipped.
        if (state.IsLibraryRegistered(name) && state.DeRegisterLibrary(name))
        {
            ++removed;
        }
    }
    return removed;
}
}  // namespace ModLuaLibraries
