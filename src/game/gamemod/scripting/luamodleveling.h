#pragma once

// The library "modleveling": scripts grant experience, set levels and spend attribute points
// on squads and entities that level, and read the level tables.
//   Leveling_RewardSquadWithExperience(squad, xp), Leveling_RewardEntityWithExperience(e, xp),
//   Leveling_RewardSGroupWithExperience(g, xp)      nothing for xp <= 0
//   Leveling_SetSquadInitialExperience(squad, xp), Leveling_SetEntityInitialExperience(e, xp),
//   Leveling_SetSGroupInitialExperience(g, xp)      the experience and the level it reaches
//   Leveling_GetSquadExperience(squad), Leveling_GetEntityExperience(e),
//   Leveling_GetBaseExperienceForEntityBlueprint(id) (0)
//   Leveling_SquadSupportsLeveling(squad), Leveling_EntitySupportsLeveling(e),
//   Leveling_GetSquadLevel(squad), Leveling_GetEntityLevel(e),
//   Leveling_SetSquadLevel(squad, level), Leveling_SetEntityLevel(e, level)  (clamped)
//   Leveling_GetMaximumLevel(), Leveling_GetLevelInfoRequiredXPForLevel(level),
//   Leveling_GetLevelInfoExperienceModifierForLevel(squad, level)
//   Leveling_GetAvailableAttributePoints(squad), Leveling_ModifySquadAttribute(squad, a, n),
//   Leveling_ModifySquadBonusAttribute(squad, a, n), Leveling_AddAdditionalDiscretionaryPoints(
//   squad, n)
// The LEVELING_ATTRIB_POINTS_ constants (0 to 4). A squad or entity without a levelling object
// reads as 0 or false and takes no change; experience must be finite.

#include "engine/velloc/lualibrary.h"

class LuaModLeveling : public LuaLibrary
{
public:
    static constexpr const char* kName = "modleveling";
    bool Register(Velloc& state) override;
};
