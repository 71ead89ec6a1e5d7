/*
 * Scales an entity's maximum speed and rotation rate by the multiplier its blueprint gives for the
 * cover type of the cell under it.
 */
#include "game/gamemod/simulation/dynamics/terrainspeedmodule.h"

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/simulation/dynamics/drivestate.h"
#include "game/gamemod/simulation/dynamics/groundmovementmaps.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/coverextinfo.h"
#include "game/gamemod/simulation/simbase/pathfinding/cellbytes.h"

int32_t TerrainSpeedModule::Drive(DriveState& state)
{
    const PropertyBagGroup* blueprint =
        state.entity != nullptr ? state.entity->GetBlueprint() : nullptr;
    const CoverExtInfo* cover = blueprint != nullptr ? QueryCoverExtInfo(*blueprint) : nullptr;
    if (cover == nullptr || state.maps == nullptr || state.maps->cover == nullptr)
    {
        return kContinue;
    }
    const size_t type = state.maps->cover->GetCellByte(state.maps->CellOf(state.position));
    // The cell byte indexes the entries, so with 3 entries a byte of 3 or more changes nothing. A
    // multiplier of 0.5 turns a maximum speed of 6 into 3, on top of earlier scaling.
    if (type < cover->entries.size())
    {
        const float multiplier = cover->entries[type].speedMultiplier;
        state.maxSpeed *= multiplier;
        state.rotationRate *= multiplier;
    }
    return kContinue;
}
