#pragma once

// The library "simentity": the engine-level entity functions of scenario scripts.
//   Entity_Spawn(e) (at its position), Entity_DeSpawn(e) (nothing when not spawned),
//   Entity_Destroy(e) and Entity_Delete(e) (the entity leaves the world)
//   Entity_GetGameID(e), Entity_FromWorldID(id) ("Entity with ID %d not found"),
//   Entity_IsValid(id), Entity_GetBlueprintName(e), Entity_GetBlueprintID(e) (-1 without one),
//   Entity_GetPlayerOwner(e) (nil for the world's), Entity_GetPosition(e),
//   Entity_GetFacing(e) (the heading on the ground, (x, 0, z)), Entity_GetHeading(e)
//   Entity_Create(ebpId, owner, position, toward)  an unspawned entity of the entity blueprint
//     for the owner, clamped into the world (logged), looking toward the point ((1, 0, 0) when
//     it is the position); "Blueprint with ID %d not found"
//   Entity_CreateENV(ebpId, position, toward)  the same for the world, on the ground, spawned
//   Entity_SetPosition(e, position)  (clamped into the world), Entity_SetHeading(e, heading)
//     (the ground part; none leaves the entity as it is), Entity_GetRadius(e) (the box's
//     largest reach from the position on x and z)
//   Entity_VisHide(e, hide)  hides or shows the entity's actor (through the presentation
//     hand-off; the simulation's entity is unchanged)
//   Entity_TagDebug(e)  makes the entity the simulation's debug focus (SimDebug)
// Positions and headings that are not finite numbers are script errors.
// A handle of an entity that is gone is the binder's argument error.

#include "engine/velloc/lualibrary.h"

class LuaSimEntity : public LuaLibrary
{
public:
    static constexpr const char* kName = "simentity";
    bool Register(Velloc& state) override;
};
