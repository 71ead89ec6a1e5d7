/*
 * Decides tick by tick which claimed holds still need an unload order and sends one command for
 * them together. HasWorkFor supplies the claim test, and Update compares the claimed group with
 * the marks in m_marks to find the members that are due. WritePayload then encodes the squad and
 * position set by Configure. Marks change only once the payload is written, so a failed attempt
 * leaves the same members due next time.
 */
#include "game/gamemod/simulation/states/holdunloadstate.h"

#include <algorithm>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/command/targetdatarecords.h"
#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/hold/hold.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/states/parallelstateids.h"
#include "game/gamemod/simulation/states/stateids.h"

namespace
{
// A member without a controller, or whose controller has no such state, counts as not running.
bool IsUnloadRunning(const Entity& member)
{
    const EntityController* controller = member.GetController();
    const BaseState* state = controller != nullptr ? controller->QIState(ESID_HoldUnload) : nullptr;
    return state != nullptr && state->IsActive();
}
}  // namespace

HoldUnloadState::HoldUnloadState(const Squad& squad)
    : SquadParallelState(PSID_HoldUnload), m_squad(squad)
{
}

// Dropping the marks makes members ordered under the previous settings due again, while the two
// order counters run on. An absent position is stored as zero, so no leftover coordinates are
// saved.
void HoldUnloadState::Configure(uint32_t squadID, uint32_t playerID, const Math::Vector3f& position,
                                bool hasPosition)
{
    SetEnabled(true);
    m_squadID = squadID;
    m_playerID = playerID;
    m_position = hasPosition ? position : Math::Vector3f{0.0f, 0.0f, 0.0f};
    m_hasPosition = hasPosition;
    m_marks.clear();
}

bool HoldUnloadState::HasWorkFor(const Entity& member) const
{
    const HoldExt* ext = GetEntityHoldExt(&member);
    if (ext == nullptr)
    {
        return false;
    }
    const Hold& hold = ext->GetHold();
    if (m_squadID != 0)
    {
        // The squad is looked up by id at each call, so once it no longer exists no member has
        // work.
        const Squad* squad = g_World != nullptr ? g_World->GetSquadFromID(m_squadID) : nullptr;
        return squad != nullptr && hold.IsSquadHeld(squad);
    }
    return hold.HasSquadOfPlayer(m_playerID);
}

void HoldUnloadState::Enter()
{
    SquadParallelState::Enter();
    m_marks.clear();
}

// The pointer leads into m_marks and holds only until an element is added or erased.
HoldUnloadState::Mark* HoldUnloadState::FindMark(uint32_t entityID)
{
    auto found = std::find_if(m_marks.begin(), m_marks.end(),
                              [entityID](const Mark& mark) { return mark.entityID == entityID; });
    return found != m_marks.end() ? &*found : nullptr;
}

void HoldUnloadState::Update(const std::vector<Entity*>& members)
{
    // Members no longer claimed forget their marks.
    const std::vector<uint32_t>& current = GetCurrentGroup();
    // A member that leaves the group and later returns is therefore treated as new and ordered
    // again.
    std::erase_if(
        m_marks, [&current](const Mark& mark)
        { return std::find(current.begin(), current.end(), mark.entityID) == current.end(); });
    std::vector<uint32_t> due;
    for (uint32_t id : current)
    {
        const Entity* member = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
        if (member == nullptr)
        {
            continue;
        }
        Mark* mark = FindMark(id);
        // A new member is due at once. While its mark is OM_Ordered and the state is not yet
        // running, it waits, because the queued command may not have taken effect; without that
        // wait it would be ordered again on each update. Once seen running, it becomes due again
        // when the state stops while it is still in the group.
        const bool running = IsUnloadRunning(*member);
        if (mark == nullptr)
        {
            due.push_back(id);
        }
        else if (mark->mark == OM_Ordered && running)
        {
            mark->mark = OM_Running;
        }
        else if (mark->mark == OM_Running && !running)
        {
            due.push_back(id);
        }
    }
    if (!due.empty() && g_World != nullptr)
    {
        WorldCommand command(CMD_UnloadSquads, WorldCommand::PT_Immediate, m_playerID);
        for (uint32_t id : due)
        {
            command.AddReceiver(WorldCommandReceiver::RT_Entity, id);
        }
        if (WritePayload(command))
        {
            g_World->QueueStepCommand(command);
            ++m_orders;
            m_orderedMembers += static_cast<uint32_t>(due.size());
            // Marks are looked up afresh here because push_back may move the vector's storage. A
            // member ordered for the second time goes back from OM_Running to OM_Ordered and adds
            // to m_orderedMembers again.
            for (uint32_t id : due)
            {
                if (Mark* mark = FindMark(id))
                {
                    mark->mark = OM_Ordered;
                }
                else
                {
                    m_marks.push_back(Mark{id, OM_Ordered});
                }
            }
        }
    }
    SquadParallelState::Update(members);
}

bool HoldUnloadState::WritePayload(WorldCommand& command) const
{
    const Squad* squad =
        m_squadID != 0 && g_World != nullptr ? g_World->GetSquadFromID(m_squadID) : nullptr;
    Target position;
    position.SetPosition(m_position);
    if (squad != nullptr)
    {
        Target named;
        named.SetSquad(*squad);
        if (!m_hasPosition)
        {
            return SingleTargetData(named).Write(command);
        }
        // With both parts present, the position takes the target slot and the squad travels in the
        // facing slot.
        DualTargetData data;
        data.target = position;
        data.facing = named;
        return PackCustomData(command, data);
    }
    if (m_squadID != 0)
    {
        // Failing here keeps the order from going out without its squad, which would look the same
        // as an order that names none.
        return false;  // the named squad is gone
    }
    // With neither squad nor position the command goes out without a payload, and that counts as
    // success.
    return m_hasPosition ? SingleTargetData(position).Write(command) : true;
}

void HoldUnloadState::SaveTo(WorldCommandWriteStream& stream) const
{
    SquadParallelState::SaveTo(stream);
    stream.Transfer(m_squadID, m_playerID, m_position, m_hasPosition, m_marks, m_orders,
                    m_orderedMembers);
}

// Must read the fields in the order SaveTo writes them. Restoring the marks keeps members that
// already have an order from being ordered again after loading.
void HoldUnloadState::LoadFrom(WorldCommandReadStream& stream)
{
    SquadParallelState::LoadFrom(stream);
    stream.Transfer(m_squadID, m_playerID, m_position, m_hasPosition, m_marks, m_orders,
                    m_orderedMembers);
}
