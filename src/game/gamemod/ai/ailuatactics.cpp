/*
 * Publishes a fixed table of tactic constants to the scripts of the computer player. Install adds
 * the one library object under its name, its Register writes the table into a state, and Uninstall
 * removes the same object again.
 */
#include "game/gamemod/ai/ailuatactics.h"

#include "engine/velloc/lualibman.h"
#include "engine/velloc/lualibrary.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/ai/ailuautil.h"

namespace
{
// In the order the library sets them.
const AILuaConstant kConstants[] = {
    {"TACTIC_Ability", 0},   {"TACTIC_Cover", 1},   {"TACTIC_Hold", 2},
    {"TACTIC_Avoid", 3},     {"TACTIC_Vehicle", 4}, {"TACTIC_ForceAttack", 5},
    {"TACTIC_Retaliate", 6}, {"TACTIC_Help", 7},    {"COORD_INVALID", -10000},
    {"T_Combat", 0},         {"T_OnTask", 1},       {"T_Moving", 2},
    {"T_CombatAtTarget", 3}, {"T_SniperFast", 4},   {"T_SniperStealthy", 5},
};

class AILuaTactics : public LuaLibrary
{
public:
    bool Register(Velloc& state) override
    {
        // The constants are all this library has; no function is bound.
        SetAIConstants(state, kConstants);
        return true;
    }
};

AILuaTactics g_library;
}  // namespace

namespace AITacticsLibrary
{
void Install()
{
    InstallAILibrary(kName, g_library);
}

void Uninstall()
{
    LuaLibMan::RemLibrary(kName, &g_library);
}
}  // namespace AITacticsLibrary
