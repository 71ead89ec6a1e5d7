#pragma once

// The library "simgroup": the scripting system's named entity groups (EGroup_) and squad
// groups (SGroup_). A group reports the members that are in the world, in the order added;
// indices are 1-based.
//   X_Create(name), X_Destroy(g), X_FromName(name), X_Exists(name), X_GetName(g), X_Count(g),
//   X_Clear(g), X_Add(g, member), X_Remove(g, member), X_Compare(a, b),
//   EGroup_GetSpawnedEntityAt(g, i) / SGroup_GetSpawnedSquadAt(g, i), X_ForEach(g, f)
// A name must be 1 to 255 bytes ("EGroup_Create: Invalid group name" otherwise); creating a
// second group of a name in use logs a warning and creates it. X_ForEach calls f(group, n,
// member) for a copy of the members until f returns true (or a non-zero number).

#include "engine/velloc/lualibrary.h"

class LuaGroup : public LuaLibrary
{
public:
    static constexpr const char* kName = "simgroup";
    bool Register(Velloc& state) override;
};
