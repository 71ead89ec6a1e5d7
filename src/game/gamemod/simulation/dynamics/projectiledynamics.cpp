/*
 * Supplies a projectile's box and its part of the sync token, which follows the base class's part.
 */
#include "game/gamemod/simulation/dynamics/projectiledynamics.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/world.h"
#include "engine/util/crc/synccheck.h"

Math::OBB2f ProjectileDynamics::GetOBB() const
{
    // Only the centre is set; the extents keep the box type's defaults.
    Math::OBB2f box;
    box.centre = GetEntity().GetPosition2D();
    return box;
}

void ProjectileDynamics::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("ProjectileDynamics");
    EntityDynamics::GetSyncToken(block);
    // The section carries no values of its own and is left out at the minimal checking level.
    if (g_World != nullptr && g_World->SyncCheckingLevel() != SimManager::SCL_Minimal)
    {
        PushCRCSection(block, s_section);
        PopCRCSection(block);
    }
}
