/*
 * Holds two entity ids, the engineer's station and its current repair object, and looks them up in
 * the world on each read, so no pointer is kept that a destroyed entity could leave dangling. The
 * station has to be set before a target can be found, because FindRepairTarget centres its search
 * on the station and takes the radius from the station's blueprint. The search overwrites the
 * repair object, which GetRepairObject then resolves. Saving writes the raw ids, while the sync
 * token counts an id only if its entity still exists.
 */
#include "game/gamemod/simulation/extensions/repairengineerext.h"

#include <algorithm>
#include <vector>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/math/shapes.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/damagedvehiclesfilter.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"

namespace
{
// Id 0 means none and is answered without a lookup. Without a world every id reads as none.
Entity* Find(uint32_t id)
{
    return id != 0 && g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
}
}  // namespace

RepairEngineerExt::RepairEngineerExt(EntityController& controller)
    : EntityExtension(controller, EXTF_None)
{
}

std::unique_ptr<Extension> RepairEngineerExt::Make(EntityController& controller,
                                                   const EntityExtensionEntry&)
{
    return std::make_unique<RepairEngineerExt>(controller);
}

int32_t RepairEngineerExt::GetExtensionID() const
{
    return EXTID_RepairEngineer;
}

RepairEngineerExt* RepairEngineerExt::Of(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr
               ? ExtensionCast<RepairEngineerExt*>(controller->QI(EXTID_RepairEngineer))
               : nullptr;
}

Entity* RepairEngineerExt::GetRepairObject() const
{
    return Find(m_repairObject);
}

// Null clears the link by storing id 0, the value Find treats as none.
void RepairEngineerExt::SetRepairObject(const Entity* entity)
{
    m_repairObject = entity != nullptr ? entity->GetID() : 0;
}

Entity* RepairEngineerExt::GetRepairStation() const
{
    return Find(m_repairStation);
}

void RepairEngineerExt::SetRepairStation(const Entity* station)
{
    m_repairStation = station != nullptr ? station->GetID() : 0;
}

void RepairEngineerExt::FindRepairTarget()
{
    const Entity* station = GetRepairStation();
    const PropertyBagGroup* blueprint = station != nullptr ? station->GetBlueprint() : nullptr;
    const RepairStationExtInfo* info =
        blueprint != nullptr ? QueryRepairStationExtInfo(*blueprint) : nullptr;
    if (station == nullptr || g_World == nullptr)
    {
        return;
    }
    // A station blueprint without the station info gives a radius of 0; the search still runs and
    // replaces the old target.
    const float radius = info != nullptr ? info->repairRadius : 0.0f;
    CollisionSystem::ScratchHits scratchHits;
    std::vector<CollisionSystem::Hit>& hits = *scratchHits;
    g_World->GetCollisionSystem().QueryEntities(Math::Circlef{station->GetPosition2D(), radius},
                                                0x7FFFFF, hits, nullptr);
    // Equal distances are settled by the lower id, so the choice does not depend on the order in
    // which the query returned its hits. With ids 12 and 7 both at distance 5, 7 is tested first.
    std::sort(hits.begin(), hits.end(),
              [](const CollisionSystem::Hit& a, const CollisionSystem::Hit& b)
              {
                  return a.distance != b.distance ? a.distance < b.distance
                                                  : a.entity->GetID() < b.entity->GetID();
              });
    const DamagedVehiclesFilter filter(GetEntity().GetOwnerID());
    // Cleared before the scan, so that a search in which the filter takes nothing ends with no
    // target instead of the previous one.
    m_repairObject = 0;
    for (const CollisionSystem::Hit& hit : hits)
    {
        if (filter.Test(hit.entity))
        {
            m_repairObject = hit.entity->GetID();
            return;
        }
    }
}

void RepairEngineerExt::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("Type: RepairEngineerExt");
    static const Dictionary::Key s_object = keyedCRCEntry::s_dictionary.GetKey("RepairObjectID");
    static const Dictionary::Key s_station = keyedCRCEntry::s_dictionary.GetKey("RepairStationID");
    EntityExtension::GetSyncToken(block);
    PushCRCSection(block, s_section);
    // The lookup decides whether the id is added, so the id of a destroyed target adds nothing to
    // the token even while m_repairObject still holds it.
    if (GetRepairObject() != nullptr)
    {
        AddCRCValue(block, s_object, m_repairObject);
    }
    if (GetRepairStation() != nullptr)
    {
        AddCRCValue(block, s_station, m_repairStation);
    }
    PopCRCSection(block);
}

void RepairEngineerExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("REPE", kSaveVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(m_repairObject);
    out.WriteUInt32(m_repairStation);
    chunky.PopChunk();
}

bool RepairEngineerExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (version != kSaveVersion)
    {
        return false;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk("REPE", kSaveVersion);
    // Two ids need 8 bytes. Both members are written only after this check, so a refused chunk
    // leaves them as they were, and the chunk is popped on this path too to keep the reader's
    // nesting balanced.
    if (header.GetVersion() != kSaveVersion || header.GetSize() < 2 * sizeof(uint32_t))
    {
        chunky.PopChunk();
        return false;
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    m_repairObject = in.ReadUInt32();
    m_repairStation = in.ReadUInt32();
    chunky.PopChunk();
    return true;
}
