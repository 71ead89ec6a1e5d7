#pragma once

// The library "modmodifier": the modifiers blueprint actions use, made and applied by scripts.
//   Modifier_Create(applicationType, name, usageType, exclusive, value, targetType)
//       the shared modifier of these values; targetType is nil, a blueprint id (of the
//       application type's blueprints: MAT_EntityType entities, MAT_SquadType squads,
//       MAT_Upgrade upgrades, MAT_Ability abilities) or a text of at most 511 bytes
//   Modifier_Destroy(m)                  nothing: modifiers are shared
//   Modifier_ApplyToPlayer(m, player), Modifier_ApplyToSquad(m, squad),
//   Modifier_ApplyToEntity(m, entity)    the application's id (the last one's when an entity
//                                        modifier lands on each member of a squad)
//   Modifier_RemoveInternal(id)          undoes that application; an unknown id does nothing
// Applications are kept in the game world's applied-modifier list (saved with the world).

#include "engine/velloc/lualibrary.h"

class LuaModifier : public LuaLibrary
{
public:
    static constexpr const char* kName = "modmodifier";
    bool Register(Velloc& state) override;
};
