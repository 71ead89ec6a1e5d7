/*
 * Runs a small production line from the execute event: OnEvent first spawns engineers that are
 * already due, then removes the ids of lost ones, and only then counts towards the next.
 * m_toCreate carries the result from one step to a later one, since an engineer queued at the end
 * of a step is spawned by the loop of a following step. SpawnEngineer makes the entity, links it
 * to this station and records its id in m_engineers, but leaves m_toCreate to its caller. Crew ids
 * are resolved through the world whenever the engineers are needed.
 */
#include "game/gamemod/simulation/extensions/repairstationext.h"

#include <algorithm>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/repairengineerext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/states/stateids.h"

namespace
{
constexpr uint32_t kEntityModifierBuildTime = 4;
}  // namespace

RepairStationExt::RepairStationExt(EntityController& controller)
    : EntityExtension(controller, EXTF_ExecuteAtStart)
{
    const RepairStationExtInfo* info = GetInfo();
    // The starting crew is queued here and so waits for no build time. The clamp matters because
    // the value becomes unsigned: -1 would otherwise turn into 4294967295 pending engineers.
    // LoadExt later replaces this number with the saved one.
    m_toCreate = info != nullptr ? static_cast<uint32_t>(std::max(info->numberOfEngineers, 0)) : 0;
}

std::unique_ptr<Extension> RepairStationExt::Make(EntityController& controller,
                                                  const EntityExtensionEntry&)
{
    return std::make_unique<RepairStationExt>(controller);
}

int32_t RepairStationExt::GetExtensionID() const
{
    return EXTID_RepairStation;
}

RepairStationExt* RepairStationExt::Of(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr
               ? ExtensionCast<RepairStationExt*>(controller->QI(EXTID_RepairStation))
               : nullptr;
}

const RepairStationExtInfo* RepairStationExt::GetInfo() const
{
    const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
    return blueprint != nullptr ? QueryRepairStationExtInfo(*blueprint) : nullptr;
}

std::vector<Entity*> RepairStationExt::GetEngineers() const
{
    std::vector<Entity*> engineers;
    for (const uint32_t id : m_engineers)
    {
        if (Entity* engineer = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr)
        {
            engineers.push_back(engineer);
        }
    }
    return engineers;
}

// Only this method takes ids out of the list one by one; GetEngineers merely skips the gone ones.
// The survivors keep their spawn order, which both the save and the sync token follow.
void RepairStationExt::DropGoneEngineers()
{
    m_engineers.erase(
        std::remove_if(m_engineers.begin(), m_engineers.end(),
                       [](uint32_t id)
                       { return g_World == nullptr || g_World->GetEntityFromID(id) == nullptr; }),
        m_engineers.end());
}

// The blueprint, the spot and the owner are checked before anything is created, so those failures
// need no cleanup. Only the last check has to undo a spawn.
bool RepairStationExt::SpawnEngineer()
{
    const RepairStationExtInfo* info = GetInfo();
    const PropertyBagGroup* blueprint = info != nullptr ? info->engineerBlueprint : nullptr;
    Entity& station = GetEntity();
    if (blueprint == nullptr || g_World == nullptr)
    {
        return false;
    }
    Math::Vector2f spot;
    // Layer and size come from the engineer's blueprint, not the station's, so the spot found is
    // one the engineer itself can stand on.
    if (!GroundDynamicsUtils::FindNearestPassablePoint(
            station.GetPosition2D(), station.GetPosition2D(),
            GroundDynamicsUtils::GetBlueprintPathingLayer(blueprint),
            GroundDynamicsUtils::GetBlueprintPathSize(blueprint), nullptr, spot))
    {
        return false;
    }
    if (g_World->GetPlayerFromID(station.GetOwnerID()) == nullptr)
    {
        return false;
    }
    Entity* engineer =
        CreateEntityOnGround(blueprint, station.GetOwnerID(), {spot.x, 0.0f, spot.y});
    if (engineer == nullptr)
    {
        return false;
    }
    g_World->SpawnEntity(*engineer, engineer->GetPosition());
    RepairEngineerExt* ext = RepairEngineerExt::Of(*engineer);
    EntityController* controller = engineer->GetController();
    BaseState* state = controller != nullptr ? controller->QIState(ESID_RepairEngineer) : nullptr;
    // The extension and the state can only be looked up on a living entity. If either is missing
    // the entity is deleted again, otherwise each retry would leave another engineer in the world
    // that m_engineers does not know.
    if (ext == nullptr || state == nullptr)
    {
        g_World->DeleteEntity(engineer->GetID());
        return false;
    }
    // Linked before the state change below, because FindRepairTarget returns at once for an
    // engineer without a station.
    ext->SetRepairStation(&station);
    m_engineers.push_back(engineer->GetID());
    engineer->ClearEntityFlag(Entity::EF_Selectable);
    controller->GetStateProcessor().ChangeStateNow(state, nullptr);
    return true;
}

void RepairStationExt::OnEvent(const SimEvent& event)
{
    // A station still under construction neither spawns nor counts build time.
    if (event.code != SimEvent::SE_Execute || IsEntityUnderConstruction(GetEntity()))
    {
        return;
    }
    for (uint32_t spawned = 0; spawned < m_toCreate;)
    {
        if (!SpawnEngineer())
        {
            // m_toCreate is lowered only after a success, so a failed engineer stays pending; the
            // rest of the step still runs.
            break;
        }
        --m_toCreate;
        ++spawned;
    }
    const RepairStationExtInfo* info = GetInfo();
    if (info == nullptr || info->numberOfEngineers < 1)
    {
        return;
    }
    // Has to come before the size comparison. With a limit of 3 and one of three engineers
    // destroyed, the list shrinks to 2 and a replacement starts to be counted; with the stale id
    // it would still look full.
    DropGoneEngineers();
    if (m_engineers.size() >= static_cast<size_t>(info->numberOfEngineers))
    {
        return;
    }
    const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
    if (const CostExtInfo* cost = blueprint != nullptr ? QueryCostExtInfo(*blueprint) : nullptr)
    {
        const float buildTime = BlueprintCostModifiers::Instance().ModifyEntityValue(
            static_cast<float>(cost->time), &GetEntity(), kEntityModifierBuildTime);
        // The counter advances by one per executed step. With a build time of 5, five steps raise
        // it from 0 to 5, the sixth finds 5 > 5 false and queues an engineer, and the loop above
        // can spawn it on the seventh. Without cost info nothing is waited for and the engineer is
        // queued at once.
        if (buildTime > static_cast<float>(m_buildCounter))
        {
            ++m_buildCounter;
            return;
        }
    }
    ++m_toCreate;
    m_buildCounter = 0;
}

void RepairStationExt::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("Type: RepairStationExt");
    static const Dictionary::Key s_build = keyedCRCEntry::s_dictionary.GetKey("EngineerBldCnt");
    static const Dictionary::Key s_toCreate = keyedCRCEntry::s_dictionary.GetKey("NumEngToCreate");
    static const Dictionary::Key s_ids = keyedCRCEntry::s_dictionary.GetKey("EngineerIDs");
    static const Dictionary::Key s_id = keyedCRCEntry::s_dictionary.GetKey("ID");
    EntityExtension::GetSyncToken(block);
    PushCRCSection(block, s_section);
    AddCRCValues(block, CRCField{s_build, m_buildCounter}, CRCField{s_toCreate, m_toCreate});
    PushCRCSection(block, s_ids);
    // Goes through GetEngineers, so an id whose entity is gone adds nothing, even before
    // DropGoneEngineers has removed it.
    for (const Entity* engineer : GetEngineers())
    {
        AddCRCValue(block, s_id, engineer->GetID());
    }
    PopCRCSection(block);
    PopCRCSection(block);
}

void RepairStationExt::SaveExt(fs::Chunky& chunky) const
{
    // Layout: build counter, pending count, crew size, then one id per engineer. LoadExt reads in
    // this same order, so a change here needs the same change there and a new kSaveVersion.
    chunky.WriteDataChunk("REPS", kSaveVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(m_buildCounter);
    out.WriteUInt32(m_toCreate);
    out.WriteUInt32(static_cast<uint32_t>(m_engineers.size()));
    for (const uint32_t id : m_engineers)
    {
        out.WriteUInt32(id);
    }
    chunky.PopChunk();
}

bool RepairStationExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (version != kSaveVersion)
    {
        return false;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk("REPS", kSaveVersion);
    if (header.GetVersion() != kSaveVersion || header.GetSize() < 3 * sizeof(uint32_t))
    {
        chunky.PopChunk();
        return false;
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    // Read whole and checked before anything changes.
    const uint32_t buildCounter = in.ReadUInt32();
    // A pending count above the limit is cut down to it, whereas a crew size above the limit
    // refuses the whole chunk.
    const uint32_t toCreate = std::min(in.ReadUInt32(), kMaxSavedEngineers);
    const uint32_t count = in.ReadUInt32();
    // The limit is tested first, which keeps 3 + count from wrapping around and bounds the vector
    // allocated below. A crew of 2 needs at least (3 + 2) * 4 = 20 bytes.
    if (count > kMaxSavedEngineers || header.GetSize() < (3 + count) * sizeof(uint32_t))
    {
        chunky.PopChunk();
        return false;
    }
    std::vector<uint32_t> engineers(count);
    for (uint32_t& id : engineers)
    {
        id = in.ReadUInt32();
    }
    chunky.PopChunk();
    m_buildCounter = buildCounter;
    m_toCreate = toCreate;
    m_engineers = std::move(engineers);
    return true;
}
