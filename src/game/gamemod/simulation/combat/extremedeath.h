#pragma once

// Running an extreme death: what happens when a dying entity's kill was chosen as an extreme
// kill (ExtremeDeathExtInfo::ChooseExtremeKill).

#include <cstdint>

class Entity;
class ExtremeDeathExtInfo;

// Stops the dying entity fighting (while it is alive and spawned its combat extension no longer
// executes, and its weapons are switched off), then runs the death record's actions of the kill
// against it: for the killer when there is one, else without an owner. A kill id without a
// death record (-1 or beyond the table) runs no actions.
void RunExtremeDeath(Entity& dying, int32_t killID, const ExtremeDeathExtInfo& info,
                     const Entity* killer);
