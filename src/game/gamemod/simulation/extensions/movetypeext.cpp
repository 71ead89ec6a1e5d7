/*
 * Builds a path cost and a speed multiplier from one cover table and gives them to the unit's
 * ground dynamics. The table, the cover map and the path weight are read once, at construction;
 * afterwards only the two weights inside the cost change, through SetMoveTypeWeights or a load.
 * AttachToDynamics hands both objects over and runs at construction, before new weights are set
 * and after a game load. The saved chunk holds just the two weights, since the constructor gets
 * the rest from blueprint, world and tuning.
 */
#include "game/gamemod/simulation/extensions/movetypeext.h"

#include <cmath>
#include <utility>
#include <vector>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/dynamics/grounddynamics.h"
#include "game/gamemod/simulation/dynamics/groundmovementmaps.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/squadmovetypeext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/coverextinfo.h"
#include "game/gamemod/simulation/propertybags/movetypebag.h"
#include "game/gamemod/simulation/propertybags/pathfindinginfo.h"

// The pairs keep the order of the blueprint's entries, safety first and speed second. Without a
// blueprint or cover info, Make gets an empty list.
CoverCostTable MoveTypeExt::CoverTableOf(const Entity& entity)
{
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    const CoverExtInfo* cover = blueprint != nullptr ? QueryCoverExtInfo(*blueprint) : nullptr;
    std::vector<std::pair<float, float>> safetyAndSpeed;
    if (cover != nullptr)
    {
        for (const CoverExtInfo::CoverTypeEntry& entry : cover->entries)
        {
            safetyAndSpeed.emplace_back(entry.safetyValue, entry.speedMultiplier);
        }
    }
    return CoverCostTable::Make(safetyAndSpeed);
}

const ICellBytes* MoveTypeExt::WorldCoverMap()
{
    const GroundMovementMaps* maps = GroundMovementMaps::Instance();
    return maps != nullptr ? maps->cover : nullptr;
}

float MoveTypeExt::PathWeight()
{
    const ModTuning::PathfindingInfo* tuning = GetPathfindingTuning();
    return tuning != nullptr ? tuning->pathWeightingMultiplier : 1.0f;
}

// The cost and the multiplier are given the address of m_table, so the table has to stay declared
// ahead of them in the class: members are built in declaration order, not in the order of this
// list.
MoveTypeExt::MoveTypeExt(EntityController& controller)
    : EntityExtension(controller, 0),
      m_table(CoverTableOf(controller.GetEntity())),
      m_cost(&m_table, WorldCoverMap(), PathWeight()),
      m_multiplier(std::make_shared<ModSpeedMultiplier>(&m_table, WorldCoverMap()))
{
    // Both weights are zero until a move type or a saved game supplies others.
    m_cost.Init(0.0f, 0.0f);
    AttachToDynamics();
}

std::unique_ptr<Extension> MoveTypeExt::Make(EntityController& controller,
                                             const EntityExtensionEntry&)
{
    return std::make_unique<MoveTypeExt>(controller);
}

int32_t MoveTypeExt::GetExtensionID() const
{
    return EXTID_MoveType;
}

void MoveTypeExt::AttachToDynamics()
{
    EntityDynamics* dynamics = GetController().GetDynamics();
    auto* ground = dynamic_cast<GroundDynamics*>(dynamics);
    // Null dynamics make the cast null as well, so the type is never asked of a null pointer.
    // Dynamics of another class or another type keep what they have.
    if (ground == nullptr || dynamics->GetDynamicsType() != EntityDynamics::DT_Ground)
    {
        return;
    }
    // The cost's address tells whether the dynamics already have this unit's objects, which makes
    // repeated calls harmless. The multiplier is set only together with the cost.
    if (ground->GetPathCost() != &m_cost)
    {
        ground->SetPathCost(&m_cost);
        ground->SetSpeedMultiplier(m_multiplier);
    }
}

void MoveTypeExt::SetMoveTypeWeights(int32_t moveType)
{
    AttachToDynamics();
    // Any negative move type selects the default, not just -1. When no bag is found the earlier
    // weights stay, but the attachment above has already been made.
    const MoveTypeBag* bag = SquadMoveTypeExt::FindMoveTypeBag(
        moveType >= 0 ? static_cast<uint32_t>(moveType) : SquadMoveTypeExt::GetDefaultMoveType());
    if (bag != nullptr)
    {
        m_cost.Init(bag->safetyMultiplier, bag->speedMultiplier);
    }
}

void MoveTypeExt::OnEvent(const SimEvent& event)
{
    EntityExtension::OnEvent(event);
    if (event.code == SimEvent::SE_GameLoaded)
    {
        AttachToDynamics();
    }
}

void MoveTypeExt::SaveExt(fs::Chunky& chunky) const
{
    // Safety goes before speed; LoadExt reads them in the same order.
    chunky.WriteDataChunk("MTYX", kSaveVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteFloat(m_cost.GetSafetyMultiplier());
    out.WriteFloat(m_cost.GetSpeedMultiplier());
    chunky.PopChunk();
}

bool MoveTypeExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (version != kSaveVersion)
    {
        return false;
    }
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk("MTYX", kSaveVersion);
    // A chunk shorter than 8 bytes (two floats) is refused, while a longer one is accepted and its
    // remainder left unread. The chunk is popped on this way out too, because the read has opened
    // it.
    if (header.GetVersion() != kSaveVersion || header.GetSize() < 2 * sizeof(float))
    {
        chunky.PopChunk();
        return false;
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const float safety = in.ReadFloat();
    const float speed = in.ReadFloat();
    chunky.PopChunk();
    // Tested before Init, so that an infinity or a NaN in either float leaves both weights as they
    // were.
    if (!std::isfinite(safety) || !std::isfinite(speed))
    {
        return false;
    }
    m_cost.Init(safety, speed);
    return true;
}

void MoveTypeExt::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("Type: MoveTypeExt");
    EntityExtension::GetSyncToken(block);
    PushCRCSection(block, s_section);
    m_cost.GetSyncToken(block);
    PopCRCSection(block);
}

MoveTypeExt* MoveTypeExt::Of(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<MoveTypeExt*>(controller->QI(EXTID_MoveType))
                                 : nullptr;
}
