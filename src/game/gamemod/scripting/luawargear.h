#pragma once

// The library "wargear": scripts equip and inspect the wargear of squads, switch wargear drops
// per kind, drop wargear into the world, pick dropped wargear up for a player, read dropped
// wargear entities and estimate a weapon's damage rate.
//   SGroup_EquipWargear(g, name), SGroup_EquipDefaultWargear(g), SGroup_UnequipWargear(g, name),
//   SGroup_HasWargearEquipped(g, name)       every spawned squad of the group, in its order
//   Squad_CanEquipWargear(squad, name), Squad_GetEquippedWargearCount(squad),
//   Squad_GetEquippedWargear(squad, index)   (1-based)
//   World_DropWargearAtPosition(player, name, pos),
//   World_DropWargearWithoutOwnerAtPosition(name, pos) -> the drop entity's id (0: none)
//   World_GenerateAndDropWargearAtPosition(player, dropType, level, pos)
//   World_EnableWargearDrops(kind), World_DisableWargearDrops(kind),
//   World_ResetWargearDropsEnabled(), World_SetWargearDropsDisabled()
//   Player_GetWargearDropEntities(player), Player_WargearPickup(player, entity)
//   Wargear_GetWargearType(e), Wargear_IsUnique(e), Wargear_IsInventoryItem(e),
//   Wargear_GetWargearBlueprintName(e)       of a dropped wargear entity
//   Util_GetWeaponDPS(weapon blueprint)
// The WQ_ and WT_ constants. A wargear name has 1 to 259 bytes and names a loaded blueprint
// with a wargear bag; positions must be finite.

#include "engine/velloc/lualibrary.h"

class Entity;
class WargearDropExt;

class LuaWargear : public LuaLibrary
{
public:
    static constexpr const char* kName = "wargear";
    static constexpr size_t kMaxWargearName = 259;
    bool Register(Velloc& state) override;

    // The entity's dropped-wargear extension; null for a null entity or one without it.
    static WargearDropExt* GetEntityWargearDropExt(const Entity* entity);
};
