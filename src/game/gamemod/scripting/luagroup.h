#pragma once

// The library "simgroup": the scripting system's named entity groups (EGroup_) and squad
// groups (SGroup_). A group reports the members that are in the world, in the order added, in
// two lists: the spawned ones (an entity in the world's space; a squad with a spawned member)
// and the despawned ones; indices are 1-based.
//   X_Create(name), X_Destroy(g), X_FromName(name), X_Exists(name), X_GetName(g), X_Count(g)
//   (both lists), X_CountSpawned(g), X_CountDeSpawned(g), X_Clear(g), X_Add(g, member),
//   X_Remove(g, member), X_Compare(a, b), EGroup_AddEGroup(a, b) / SGroup_AddGroup(a, b),
//   X_Intersection(a, b) (a keeps what b holds), X_GetPosition(g) (mean of the spawned ones;
//   (0, 0, 0) with a warning for none),
//   EGroup_GetSpawnedEntityAt(g, i) / SGroup_GetSpawnedSquadAt(g, i) and the DeSpawned forms,
//   X_ForEach(g, f), X_ForEachEx(g, f, spawned, despawned) (despawned members first),
//   X_ForEachAllOrAny(g, all, f), X_ForEachAllOrAnyEx(g, all, f, spawned, despawned) (the
//   non-empty lists asked for, spawned first for entities, despawned first for squads; false
//   when there is none), EGroup_ContainsSecuredStrategicPoint(g, all),
//   EGroup_ContainsStrategicPointWithAddons(g, all), SGroup_ContainsSquad(g, id),
//   SGroup_ContainsSGroup(a, b, all)
// A name must be 1 to 255 bytes ("EGroup_Create: Invalid group name" otherwise); creating a
// second group of a name in use logs a warning and creates it. The iterations call f(group, n,
// member) for a copy of each list; the answer is the last boolean (or number, non-zero true)
// that a call returned without error.

#include "engine/velloc/lualibrary.h"

class LuaGroup : public LuaLibrary
{
public:
    static constexpr const char* kName = "simgroup";
    bool Register(Velloc& state) override;
};
