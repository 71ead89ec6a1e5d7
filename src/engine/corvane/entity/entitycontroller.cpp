/*
 * Drives one entity's movement from its controller and carries that movement through a saved game.
 * The movement calls are passed to the dynamics, and a controller without any lets them do
 * nothing. Loading takes two stages: Load only keeps the record it read, and Restore hands it to
 * the dynamics later. OnAddToPathfinding resets the movement, so Restore has to come after it or
 * the movement taken back is dropped again.
 */
#include "engine/corvane/entity/entitycontroller.h"

#include "engine/corvane/controller/entityextension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/simmanager.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"

Entity& EntityExtension::GetEntity() const
{
    return m_controller.GetEntity();
}

EntityController::EntityController(Entity& entity, std::unique_ptr<EntityDynamics> dynamics)
    : m_entity(entity), m_dynamics(std::move(dynamics))
{
}

EntityController::~EntityController()
{
    // Deleted here, while the other members and the ControllerBase part still exist. reset()
    // clears the pointer before it deletes, so GetDynamics answers null while the dynamics'
    // destructor runs.
    m_dynamics.reset();
}

uint32_t EntityController::GetID() const
{
    return m_entity.GetID();
}

void EntityController::Simulate()
{
    if (m_dynamics == nullptr)
    {
        return;
    }
    m_dynamics->Simulate();
}

bool EntityController::NeedsSimulate() const
{
    return m_dynamics != nullptr && m_dynamics->NeedsSimulate();
}

namespace
{
constexpr uint32_t kDynamicsChunkVersion = 1;
}  // namespace

void EntityController::Restore()
{
    // The kept record is taken out before it is used: whatever the outcome, a second Restore finds
    // type -1 and does nothing.
    const int32_t type = m_loadedDynamicsType;
    m_loadedDynamicsType = -1;
    std::vector<uint8_t> bytes = std::move(m_loadedDynamics);
    m_loadedDynamics.clear();
    if (type < 0 || m_dynamics == nullptr)
    {
        return;
    }
    // The types are compared first, so RestoreState sees only bytes written by its own kind: a
    // DT_Flight (3) record offered to DT_Ground (0) dynamics is refused unread.
    if (type != m_dynamics->GetDynamicsType() || !m_dynamics->RestoreState(bytes))
    {
        dbTracef(
            "SIM -- Entity %u: the saved movement (dynamics type %d) is not taken back; "
            "the entity stands",
            m_entity.GetID(), type);
        m_dynamics->ResetMovement();
    }
}

bool EntityController::Save(fs::Chunky& chunky) const
{
    if (!ControllerBase::Save(chunky))
    {
        return false;
    }
    const std::vector<uint8_t> bytes =
        m_dynamics != nullptr ? m_dynamics->SaveState() : std::vector<uint8_t>{};
    // Without movement to keep no chunk is written at all; Load takes its absence as nothing to
    // restore.
    if (bytes.empty())
    {
        return true;
    }
    try
    {
        chunky.WriteDataChunk("DYNS", kDynamicsChunkVersion);
        chunky.GetAdapter().WriteInt32(m_dynamics->GetDynamicsType());
        chunky.GetAdapter().WriteUInt32(static_cast<uint32_t>(bytes.size()));
        chunky.GetAdapter().WriteBytes(bytes.data(), bytes.size());
        chunky.PopChunk();
        return true;
    }
    catch (const fs::ByteStream::Exception& error)
    {
        dbTracef("SIM -- EntityController::Save - %s", error.what());
        return false;
    }
}

bool EntityController::Load(fs::Chunky& chunky)
{
    // Cleared before anything can fail, so a record from an earlier Load never reaches Restore.
    m_loadedDynamicsType = -1;
    m_loadedDynamics.clear();
    if (!ControllerBase::Load(chunky))
    {
        return false;
    }
    try
    {
        fs::Chunky::ChunkHeader header;
        if (!chunky.PeekNextChunk(header) || header.GetId() != fs::ChunkId("DYNS") ||
            header.IsFolder())
        {
            return true;
        }
        chunky.ReadDataChunk("DYNS", kDynamicsChunkVersion);
        const int32_t type = chunky.GetAdapter().ReadInt32();
        const uint32_t size = chunky.ReadCount(1, "saved movement bytes");
        std::vector<uint8_t> bytes(size);
        chunky.GetAdapter().ReadBytes(bytes.data(), bytes.size());
        chunky.PopChunk();
        // The members are set only once the whole chunk is read; an exception on the way leaves
        // nothing for Restore. Any negative type counts as no record.
        m_loadedDynamicsType = type < 0 ? -1 : type;
        m_loadedDynamics = std::move(bytes);
        return true;
    }
    catch (const fs::ByteStream::Exception& error)
    {
        dbTracef("SIM -- EntityController::Load - %s", error.what());
        return false;
    }
}

void EntityController::OnAddToPathfinding()
{
    if (m_dynamics != nullptr)
    {
        m_dynamics->ResetMovement();
        m_dynamics->OnAddWorld();
    }
}

void EntityController::OnRemoveFromPathfinding()
{
    if (m_dynamics != nullptr)
    {
        m_dynamics->OnRemWorld();
    }
}

void EntityController::PreStep()
{
    if (NeedsSimulate())
    {
        Simulate();
    }
}

void EntityController::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("EntityController");
    static const Dictionary::Key s_dynamics = keyedCRCEntry::s_dictionary.GetKey("EntityDynamics");

    PushCRCSection(block, s_section);
    ControllerBase::GetSyncToken(block);
    // The level decides what enters the token, so tokens are comparable only when taken at the
    // same level.
    if (m_dynamics != nullptr && g_World != nullptr &&
        g_World->SyncCheckingLevel() == SimManager::SCL_High)
    {
        PushCRCSection(block, s_dynamics);
        m_dynamics->GetSyncToken(block);
        PopCRCSection(block);
    }
    PopCRCSection(block);
}
