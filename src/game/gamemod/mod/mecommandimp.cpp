/*
 * Keeps a command list for each entity id, runs commands through the matching functions, and
 * writes and reads the lists as chunks. SetEntityCommands stores a list and applies it at once,
 * while ExecuteEntityCommands and ExecutePointCommands run theirs without storing.
 * ReadEntityCommands only replaces the stored lists; ReapplyEntityCommands is what brings them
 * into effect. Storing and reapplying are enclosed in quiet records, so each BeginQuiet needs its
 * EndQuiet, or the effects stay held back on the main thread.
 */
#include "game/gamemod/mod/mecommandimp.h"

#include <algorithm>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"

namespace MECommand
{
namespace
{
constexpr int32_t kEntityCommandsEvent = SimEvent::SE_HealthReset;  // event 17

// Opens a folder chunk or, with `folder` false, a data chunk. Another version throws with the
// chunk still open, so the caller's matching PopChunk is not reached.
void ReadFolder(fs::Chunky& chunky, fs::ChunkId id, bool folder)
{
    const fs::Chunky::ChunkHeader header = folder ? chunky.ReadFolderChunk(id, kChunkVersion)
                                                  : chunky.ReadDataChunk(id, kChunkVersion);
    if (header.GetVersion() != kChunkVersion)
    {
        throw fs::Chunky::Exception("MECommand -- " + id.ToString() + ": unknown version");
    }
}
}  // namespace

MECommandImp::MECommandImp(World& world, const std::string& configPath)
    : m_env(world), m_filters(LoadFilters(configPath))
{
    // The functions keep references to m_env, and they all post through its one dispatch queue.
    // m_env must therefore outlive them and stay at the same address.
    m_entityFunctions = {
        std::make_shared<EntityCommandFunction_DCAVariable>(m_env, m_filters.variables),
        std::make_shared<EntityCommandFunction_DCAState>(m_env, m_filters.stateMachines),
        std::make_shared<EntityCommandFunction_SetHealth>(m_env)};
    m_pointFunctions = {std::make_shared<PointCommandFunction_Deformation>(m_env),
                        std::make_shared<PointCommandFunction_PhysicsSphereImpulse>(m_env)};
}

MECommandImp::~MECommandImp() = default;

const std::vector<uint32_t>& MECommandImp::ScenarioCommandIDs()
{
    static const std::vector<uint32_t> ids = {kDCAVariable, kDCAState, kSetHealth};
    return ids;
}

// Health commands are left out here, unlike in the scenario list, so a write with these ids drops
// them.
const std::vector<uint32_t>& MECommandImp::SaveGameCommandIDs()
{
    static const std::vector<uint32_t> ids = {kDCAVariable, kDCAState};
    return ids;
}

void MECommandImp::DescribeEntityCommands(uint32_t entityID,
                                          std::vector<CommandDescription>& out) const
{
    out.clear();
    const EntityCommandReceiver receiver(entityID);
    for (const auto& function : m_entityFunctions)
    {
        function->Describe(receiver, out);
    }
}

const std::vector<Command>* MECommandImp::GetEntityCommands(uint32_t entityID) const
{
    auto at = m_entityCommands.find(entityID);
    return at != m_entityCommands.end() ? &at->second : nullptr;
}

void MECommandImp::SetEntityCommands(uint32_t entityID, const std::vector<Command>& commands)
{
    // Entity flags, the controller event and the health are simulation state.
    if (!m_env.IsInsideStep())
    {
        dbTracef("MECommand -- entity commands for %u outside a simulation step refused", entityID);
        return;
    }
    // Erased before the lookup, so that an id without an entity also loses its old list.
    m_entityCommands.erase(entityID);
    Entity* entity = m_env.world.GetEntityFromID(entityID);
    if (entity == nullptr)
    {
        return;
    }
    // An empty list is stored as well and still sets the flags and sends the event; reapplying and
    // writing pass over it.
    const std::vector<Command>& stored = m_entityCommands[entityID] = commands;
    BeginQuiet();
    // Flags and event come before the commands, so that what the commands set, the health above
    // all, has the last word.
    entity->SetEntityFlag(Entity::EF_Selectable | Entity::EF_Alive);
    if (EntityController* controller = entity->GetController())
    {
        controller->SendEvent(SimEvent(kEntityCommandsEvent));
    }
    // Editor mode is forced here whatever m_editor says, so a health of 0 does not kill the
    // entity.
    Execute(m_entityFunctions, EntityCommandReceiver(entityID), stored, true);
    EndQuiet();
}

// Runs outside editor mode and without quiet records: effects are shown, and a health of 0 kills.
void MECommandImp::ExecuteEntityCommands(uint32_t entityID, const std::vector<Command>& commands)
{
    Execute(m_entityFunctions, EntityCommandReceiver(entityID), commands, false);
}

void MECommandImp::DescribePointCommands(std::vector<CommandDescription>& out) const
{
    out.clear();
    const PointCommandReceiver receiver(Math::Matrix43f::Identity());
    for (const auto& function : m_pointFunctions)
    {
        function->Describe(receiver, out);
    }
}

void MECommandImp::ExecutePointCommands(const Math::Matrix43f& transform,
                                        const std::vector<Command>& commands)
{
    Execute(m_pointFunctions, PointCommandReceiver(transform), commands, m_editor);
}

void MECommandImp::ReapplyEntityCommands()
{
    // Spares the main thread a begin and end pair with nothing between them.
    const bool any = std::any_of(m_entityCommands.begin(), m_entityCommands.end(),
                                 [](const auto& entry) { return !entry.second.empty(); });
    if (!any)
    {
        return;
    }
    BeginQuiet();
    for (const auto& [id, commands] : m_entityCommands)
    {
        if (!commands.empty())
        {
            // Outside a simulation step the animator commands still take effect, while health
            // commands are traced and skipped by their function.
            Execute(m_entityFunctions, EntityCommandReceiver(id), commands, m_editor);
        }
    }
    EndQuiet();
}

void MECommandImp::Execute(const std::vector<std::shared_ptr<CommandFunction>>& functions,
                           const CommandReceiver& receiver, const std::vector<Command>& commands,
                           bool editor)
{
    // Commands run in list order, so of two that set the same variable the later one wins. An id
    // that no function in this set has is passed over silently.
    for (const Command& command : commands)
    {
        auto function = std::find_if(functions.begin(), functions.end(),
                                     [&](const auto& f) { return f->GetId() == command.id; });
        if (function != functions.end())
        {
            (*function)->Execute(receiver, command, editor);
        }
    }
}

void MECommandImp::BeginQuiet()
{
    DispatchRecord record;
    record.kind = DispatchRecord::DR_QuietBegin;
    m_env.dispatch.Post(record);
}

void MECommandImp::EndQuiet()
{
    DispatchRecord record;
    record.kind = DispatchRecord::DR_QuietEnd;
    m_env.dispatch.Post(record);
}

// The layout is MCOM, in it ENTL, and in that one ENTC per entity with a HEAD for the id, followed
// by the commands. ReadEntityCommands expects exactly this nesting, so the two must change
// together.
void MECommandImp::WriteEntityCommands(fs::Chunky& chunky,
                                       const std::vector<uint32_t>& allowedIDs) const
{
    chunky.WriteFolderChunkName("MCOM", kChunkVersion, "MECommands");
    chunky.WriteFolderChunk("ENTL", kChunkVersion);
    for (const auto& [id, stored] : m_entityCommands)
    {
        if (m_env.world.GetEntityFromID(id) == nullptr)
        {
            continue;
        }
        // Filtering works on a copy, as the stored list must stay complete. A variable, a health
        // and a state command written with the save game ids become variable and state.
        std::vector<Command> commands = stored;
        // The rest keep their order.
        std::erase_if(commands,
                      [&](const Command& command) {
                          return std::find(allowedIDs.begin(), allowedIDs.end(), command.id) ==
                                 allowedIDs.end();
                      });
        if (commands.empty())
        {
            continue;
        }
        chunky.WriteFolderChunk("ENTC", kChunkVersion);
        chunky.WriteDataChunk("HEAD", kChunkVersion);
        chunky.GetAdapter().WriteUInt32(id);
        chunky.PopChunk();
        WriteCommands(commands, chunky);
        chunky.PopChunk();
    }
    chunky.PopChunk();
    chunky.PopChunk();
}

void MECommandImp::ReadEntityCommands(fs::Chunky& chunky)
{
    // Collected apart from the member, so an exception while reading leaves the current lists
    // untouched. If an id occurs twice, its last list that is not empty wins.
    std::map<uint32_t, std::vector<Command>> loaded;
    ReadFolder(chunky, "MCOM", true);
    ReadFolder(chunky, "ENTL", true);
    fs::Chunky::ChunkHeader next;
    // Any other chunk ends the loop, and the pops below then close ENTL and MCOM.
    while (chunky.PeekNextChunk(next) && next.IsFolder() && next.GetId() == fs::ChunkId("ENTC"))
    {
        ReadFolder(chunky, "ENTC", true);
        ReadFolder(chunky, "HEAD", false);
        const uint32_t id = chunky.GetAdapter().ReadUInt32();
        chunky.PopChunk();
        std::vector<Command> commands;
        ReadCommands(commands, chunky);
        chunky.PopChunk();
        if (!commands.empty())
        {
            loaded[id] = std::move(commands);
        }
    }
    chunky.PopChunk();
    chunky.PopChunk();
    m_entityCommands = std::move(loaded);
}
}  // namespace MECommand
