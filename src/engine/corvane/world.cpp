/*
 * Runs the match: it steps players, squads and entities, delivers commands to them, and keeps the
 * players' ownership lists in line with what exists. Simulate drives a step, and RunStepCommands
 * feeds the orders queued during it through DoCommand, the same path as direct commands. Both open
 * a deferral around their work, so objects deleted meanwhile stay valid until the outermost one
 * closes. The manager hooks for adding, removing and changing owners update the lists, which
 * teardown empties before it destroys squads and then entities.
 */
#include "engine/corvane/world.h"

#include "engine/corvane/corvaneinterface.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"
#include "engine/platform/fpu.h"
#include "engine/util/crc/synccheck.h"

World* g_World = nullptr;

// The managers and the collision system keep working through this object, so they are bound before
// the terrain is set. SetTerrain(nullptr) gives the collision system a play area from the start.
World::World() : m_collision(*this)
{
    g_World = this;
    BindEntityManager(this, &m_collision, this);
    BindSquadManager(this);
    World::SetTerrain(nullptr);
}

World::~World()
{
    // What is left goes without the players' lists counting it off.
    ClearPlayersLists();
    DestroyAllSquads();
    DestroyAllEntities();
    // A world made later may have taken over g_World; only the current one clears it.
    if (g_World == this)
    {
        g_World = nullptr;
    }
}

void World::SetCorvaneInterface(CorvaneInterface* corvane)
{
    SetEntityFactory(corvane != nullptr ? corvane->GetEntityFactory() : nullptr);
    SetSquadFactory(corvane != nullptr ? corvane->GetSquadFactory() : nullptr);
}

// The terrain goes to the collision system before the camera mesh is built, because the build is
// handed that system. Without a terrain the old mesh is replaced by an empty one, so no heights of
// an earlier terrain remain.
void World::SetTerrain(SimTerrain* terrain)
{
    m_terrain = terrain;
    m_collision.SetTerrain(terrain);
    if (terrain == nullptr)
    {
        m_collision.SetPlayArea(kNoTerrainPlaySize, kNoTerrainPlaySize);
        m_cameraMesh = CameraHeightMesh();
        return;
    }
    m_collision.SetPlayArea(terrain->GetPlayWidth(), terrain->GetPlayLength());
    m_cameraMesh.Build(*terrain, &m_collision, CameraHeightMesh::kDefaultRadius,
                       CameraHeightMesh::kDefaultInnerRadius);
}

// Must be paired with EndDeferral, which closes the squads' deferral before the entities'.
void World::BeginDeferral()
{
    BeginSquadDeferral();
    BeginEntityDeferral();
}

void World::EndDeferral()
{
    EndSquadDeferral();
    EndEntityDeferral();
}

void World::Simulate()
{
    if (Plat::Fpu::CheckAndRestore())
    {
        // The tick grows only at the end of the step, so the step now running is GetTick() + 1: at
        // tick 0 this reports step 1.
        dbTracef("SIM -- Floating-point state was changed before step %u; restored", GetTick() + 1);
    }
    BeginDeferral();
    for (size_t i = 0; i < GetPlayerCount(); ++i)
    {
        GetPlayerAt(i)->Simulate();
    }
    SimulateSquads();
    SimulateEntities();
    // Still inside the first deferral, so an order may name an object whose deletion was requested
    // earlier in this step without meeting freed memory.
    RunStepCommands();
    EndDeferral();

    // A second deferral of its own: what the controllers deleted is freed before the game's step
    // starts, and what that step deletes is freed before the tick grows.
    BeginDeferral();
    OnSimulate();
    EndDeferral();

    AdvanceTick();
    if (IsGameOver() && !m_gameOverReported)
    {
        // Set before the hook is called, so the report is not repeated in later steps.
        m_gameOverReported = true;
        OnGameOver();
    }
}

// The two later hooks run even when OnSimulatePre answers false; its answer is only passed on.
bool World::SimulatePre(bool newGame)
{
    const bool result = OnSimulatePre(newGame);
    OnSimulatePrePostEntities();
    OnSimulatePreEnd(newGame);
    return result;
}

void World::SimulatePost(bool gameEnded)
{
    OnSimulatePost(gameEnded);
}

// May run nested, as it does under RunStepCommands; its EndDeferral then frees nothing yet, and
// the step's own deferral does. Receivers are handled one by one, so one that is missing or
// refuses does not stop the rest.
void World::DoCommand(const WorldCommand& command)
{
    BeginDeferral();
    for (const WorldCommand::Receiver& receiver : command.GetReceivers())
    {
        // Also null when the squad or entity exists but has no controller.
        WorldCommandReceiver* target = GetReceiverFromID(receiver.type, receiver.id);
        if (target == nullptr)
        {
            dbTracef("SIM -- Command %u names receiver %u (type %u) the world does not know",
                     command.GetCommandID(), receiver.id, static_cast<unsigned>(receiver.type));
            continue;
        }
        if (receiver.type == WorldCommandReceiver::RT_Player)
        {
            target->AcceptCommand(command);
            continue;
        }
        // Valid because players were handled above and GetReceiverFromID gives controllers for the
        // two other types. A new receiver type there would need its own branch here.
        auto* controller = static_cast<ControllerBase*>(target);
        WorldCommandQueue& queue = controller->GetCommandQueue();
        // A queued command whose receiver has no current command fails this test and takes the
        // immediate path below.
        if (command.GetProcessType() == WorldCommand::PT_Queued &&
            queue.GetCurrentCommand() != nullptr)
        {
            // The running state may take a queued order into its own work (a move appends a
            // waypoint); otherwise it waits in the queue.
            BaseState* running = controller->GetStateProcessor().GetCurrentState();
            if (running == nullptr || !running->EverAcceptsCommands() ||
                !running->ProcessCommand(command))
            {
                queue.Push(command);
            }
            continue;
        }
        // An immediate command drops the queued ones, but only once it is taken: a command
        // that no extension or state takes (a malformed payload) leaves the queue as it was.
        std::vector<WorldCommand> waiting = queue.TakeQueued();
        if (!controller->AcceptCommand(command))
        {
            queue.RestoreQueued(std::move(waiting));
        }
    }
    EndDeferral();
}

void World::QueueStepCommand(const WorldCommand& command)
{
    m_stepCommands.push_back(command);
}

// Starts at m_stepCommandsRun, because during a drain the entries before it have been moved from
// and no longer hold their orders. A null commandID matches any order.
const WorldCommand* World::FindStepCommand(const WorldCommandReceiver& receiver,
                                           const uint32_t* commandID) const
{
    const WorldCommand::Receiver wanted{receiver.GetType(), receiver.GetID()};
    for (size_t i = m_stepCommandsRun; i < m_stepCommands.size(); ++i)
    {
        const WorldCommand& command = m_stepCommands[i];
        if (commandID != nullptr && command.GetCommandID() != *commandID)
        {
            continue;
        }
        for (const WorldCommand::Receiver& each : command.GetReceivers())
        {
            if (each == wanted)
            {
                return &command;
            }
        }
    }
    return nullptr;
}

const WorldCommand* World::FindStepCommand(const WorldCommandReceiver& receiver) const
{
    return FindStepCommand(receiver, nullptr);
}

bool World::IsStepCommandPending(const WorldCommandReceiver& receiver, uint32_t commandID) const
{
    return FindStepCommand(receiver, &commandID) != nullptr;
}

void World::RunStepCommands()
{
    // Run in order by index and drop the run ones at the end: erasing each from the front
    // would move the whole list once per order.
    m_stepCommandsRun = 0;
    // The size is read again on each pass, so orders appended by a running command still run in
    // this step, up to the limit. With 5000 waiting, 4096 run and 904 stay.
    while (m_stepCommandsRun < m_stepCommands.size() && m_stepCommandsRun < kMaxStepCommands)
    {
        // Taken out first: the command may append further orders, which moves the list.
        const WorldCommand command = std::move(m_stepCommands[m_stepCommandsRun]);
        // Counted before DoCommand, so a search made while the command runs does not find it as
        // still pending.
        ++m_stepCommandsRun;
        DoCommand(command);
    }
    m_stepCommands.erase(m_stepCommands.begin(),
                         m_stepCommands.begin() + static_cast<std::ptrdiff_t>(m_stepCommandsRun));
    // The erase moved the remaining orders to the front, so the index must return to 0 for
    // GetStepCommandCount and FindStepCommand to be right.
    m_stepCommandsRun = 0;
    if (!m_stepCommands.empty())
    {
        dbTracef("SIM -- %zu orders made in step %u wait for the next step", m_stepCommands.size(),
                 GetTick() + 1);
    }
}

WorldCommandReceiver* World::GetReceiverFromID(uint32_t type, uint32_t id)
{
    switch (type)
    {
        case WorldCommandReceiver::RT_Player:
            return GetPlayerFromID(id);
        case WorldCommandReceiver::RT_Squad:
        {
            Squad* squad = GetSquadFromID(id);
            return squad != nullptr ? squad->GetController() : nullptr;
        }
        case WorldCommandReceiver::RT_Entity:
        {
            Entity* entity = GetEntityFromID(id);
            return entity != nullptr ? entity->GetController() : nullptr;
        }
        default:
            return nullptr;
    }
}

void World::DestroyWorld()
{
    OnPreDestroyWorld();
    OnPreDestroyAllEntities();
    // Repeated here although World::OnPreDestroyAllEntities clears the lists as well: that hook is
    // virtual, and this call does not depend on what an override does.
    ClearPlayersLists();
    DestroyAllSquads();
    DestroyAllEntities();
    OnDestroyWorld();
}

void World::OnAddEntity(Entity& entity)
{
    WorldBase::OnAddEntity(entity);
    if (Player* owner = GetPlayerFromID(entity.GetOwnerID());
        owner != nullptr && !m_restoringOwners)
    {
        owner->AddEntity(entity);
    }
}

// The owner's list drops the entity before the base class handles the removal.
void World::OnRemoveEntity(Entity& entity)
{
    if (Player* owner = GetPlayerFromID(entity.GetOwnerID()))
    {
        owner->RemoveEntity(entity);
    }
    WorldBase::OnRemoveEntity(entity);
}

// First half of an owner change. It notes in m_ownerChangeListed whether the old owner's list
// really held the entity, for OnEntityOwnerChanged to read. The field holds one id, so the two
// calls must follow each other for the same entity.
void World::OnEntityOwnerChanging(Entity& entity, uint32_t oldOwnerID, uint32_t newOwnerID)
{
    WorldBase::OnEntityOwnerChanging(entity, oldOwnerID, newOwnerID);
    m_ownerChangeListed = 0;
    Player* owner = GetPlayerFromID(oldOwnerID);
    if (owner != nullptr && !m_restoringOwners && owner->RemoveEntity(entity))
    {
        m_ownerChangeListed = entity.GetID();
    }
}

void World::OnEntityOwnerChanged(Entity& entity, uint32_t oldOwnerID, uint32_t newOwnerID)
{
    WorldBase::OnEntityOwnerChanged(entity, oldOwnerID, newOwnerID);
    // If entity 12 was on the old list, the field holds 12 and the new owner lists it. If the old
    // owner exists but did not list it, the field is 0 and it stays unlisted. With no old owner,
    // it is added in any case.
    const bool listed = m_ownerChangeListed == entity.GetID();
    m_ownerChangeListed = 0;
    Player* owner = GetPlayerFromID(newOwnerID);
    if (owner != nullptr && !m_restoringOwners &&
        (listed || GetPlayerFromID(oldOwnerID) == nullptr))
    {
        owner->AddEntity(entity);
    }
}

void World::OnPreDestroyAllEntities()
{
    WorldBase::OnPreDestroyAllEntities();
    ClearPlayersLists();
}

void World::ClearPlayersLists()
{
    for (size_t p = 0; p < GetPlayerCount(); ++p)
    {
        GetPlayerAt(p)->RestoreEntities({});
        GetPlayerAt(p)->ClearSquads();
    }
}

void World::OnSquadCreated(Squad& squad)
{
    if (Player* owner = GetPlayerFromID(squad.GetOwnerID()))
    {
        owner->AddSquad(squad);
    }
}

void World::OnSquadDeleting(Squad& squad)
{
    if (Player* owner = GetPlayerFromID(squad.GetOwnerID()))
    {
        owner->RemoveSquad(squad);
    }
}

void World::ChangeSquadOwner(Squad& squad, uint32_t newOwnerID)
{
    // The old owner is looked up from the squad itself, so this must come before SetOwnerID. An id
    // with no player simply leaves the squad off every list.
    if (Player* old = GetPlayerFromID(squad.GetOwnerID()))
    {
        old->RemoveSquad(squad);
    }
    squad.SetOwnerID(newOwnerID);
    if (Player* owner = GetPlayerFromID(newOwnerID))
    {
        owner->AddSquad(squad);
    }
}

// The order of the sections is part of the result: peers can compare tokens only if each adds them
// in the same order. The push and pop must stay paired around them. The key is looked up once, on
// the first call.
void World::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("World");

    PushCRCSection(block, s_section);
    GetSimSyncToken(block);
    GetPlayerSyncToken(block);
    GetSquadSyncToken(block);
    GetEntitySyncToken(block);
    PopCRCSection(block);
}

// Passes the player manager's notice on to the world's own hook; OnPlayerRemoved does the same for
// a removal.
void World::OnPlayerAdded(Player& player)
{
    OnAddPlayer(player);
}

void World::OnPlayerRemoved(Player& player)
{
    OnRmvPlayer(player);
}
