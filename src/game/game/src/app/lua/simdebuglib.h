#pragma once

// The Lua library "SimDebugLib" (LuaDebugSimLib): the simulation's debug functions for the
// developer console and debug scripts, bound into the global Lua state only with the developer
// flag. Of its functions this build has the one whose switch the simulation reads:
// "Weapon_AllWeaponAttackGround" flips its own switch and asks, through the match's command path
// as a player's order, for the match-wide cheat switch that lets every weapon take a position
// target (PCMD_CheatAllWeaponsAttackGround with the new value). The switch is the world's, so
// every machine of the match reads the same one; the cheat rules of the match decide whether it
// is taken.

#include "engine/velloc/lualibrary.h"

class LuaDebugSimLib : public LuaLibrary
{
public:
    static constexpr const char* kName = "SimDebugLib";

    LuaDebugSimLib();
    ~LuaDebugSimLib() override;
    static LuaDebugSimLib& Instance();

    bool Register(Velloc& state) override;
    // `developer` overrides the application's "dev" flag (tests).
    bool RegisterWith(Velloc& state, bool developer);

    // The library's own switch of "Weapon_AllWeaponAttackGround"; a new match starts it off.
    bool IsAllWeaponAttackGroundOn() const { return m_allWeaponAttackGround; }

private:
    void AllWeaponAttackGround();

    bool m_allWeaponAttackGround = false;
};
