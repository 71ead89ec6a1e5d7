/*
 * Lets the squads named by an order out of a hold one at a time, with a pause after each.
 * ReadUnloadOrder turns the command's payload into an UnloadOrder; CanUnload uses it to accept or
 * refuse, and Begin uses it to fill two lists: m_toUnload keeps what was ordered, m_waiting
 * shrinks as squads leave. The single internal state calls UnloadNextSquad on entry and again when
 * m_ticksToWait has run down, and ends once m_waiting is empty. Begin has to come first, since it
 * sets m_sharedHold, which decides how IsStillInHold and Qualifies judge a squad.
 */
#include "game/gamemod/simulation/states/stateholdunload.h"

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/command/targetdatarecords.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/controllers/groupsources.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/hold/combathold.h"
#include "game/gamemod/simulation/hold/hold.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/holdextinfo.h"

namespace
{
// Id 0 counts as no squad and a missing world gives null too, so callers test the pointer, not the
// id.
Squad* FindSquad(uint32_t id)
{
    return g_World != nullptr && id != 0 ? g_World->GetSquadFromID(id) : nullptr;
}

const HoldExtInfo* HoldInfoOf(const Entity& entity)
{
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    return blueprint != nullptr ? QueryHoldExtInfo(*blueprint) : nullptr;
}

// What an unload order names: the squad (null: every held squad) and the position, if any.
struct UnloadOrder
{
    bool understood = false;
    bool all = false;
    bool hasPosition = false;
    Target position;
    // Null does not by itself mean every squad; the flag "all" says that. With "all" false a null
    // squad names nothing, and CanUnload refuses the order.
    Squad* squad = nullptr;
};

// "understood" stays false for a payload of another kind, one that fails to unpack, or a target
// that is neither position nor squad. A position alone sets "all"; the dual payload sets position
// and squad but leaves "all" false, so only that squad is meant.
UnloadOrder ReadUnloadOrder(const WorldCommand& command)
{
    UnloadOrder order;
    switch (command.GetCustomDataType())
    {
        case WorldCommand::kNoCustomData:
            order.understood = true;
            order.all = true;
            break;
        case SingleTargetData::kDataType:
        {
            SingleTargetData data;
            if (!SingleTargetData::Read(command, data))
            {
                break;
            }
            const Target& target = data.GetTarget();
            if (target.GetKind() == Target::TK_Position)
            {
                order.understood = true;
                order.all = true;
                order.hasPosition = true;
                order.position = target;
            }
            else if (target.GetKind() == Target::TK_Squad)
            {
                order.understood = true;
                order.squad = target.GetSquad();
            }
            break;
        }
        case DualTargetData::kDataTypes[0]:
        {
            DualTargetData data;
            // The dual payload carries the squad in its facing field, so both kinds have to match;
            // a facing that is not a squad leaves the order not understood.
            if (UnpackCustomData(command, data) && data.target.GetKind() == Target::TK_Position &&
                data.facing.GetKind() == Target::TK_Squad)
            {
                order.understood = true;
                order.hasPosition = true;
                order.position = data.target;
                order.squad = data.facing.GetSquad();
            }
            break;
        }
        default:
            break;
    }
    return order;
}
}  // namespace

StateHoldUnload::StateHoldUnload(EntityController& controller)
    : ModEntityState(controller, kStateID, "StateHoldUnload"),
      m_toUnload(SquadGroupSource()),
      m_waiting(SquadGroupSource())
{
    // With one internal state, the wait between squads is a countdown inside it and not a
    // transition.
    AddInternalState(
        STATE_UNLOAD_SLOT_SQUADS, 0, IK_Plain,
        [this](const Event& event) { return OnUnloadSlotSquads(event); },
        "STATE_UNLOAD_SLOT_SQUADS");
}

std::unique_ptr<BaseState> StateHoldUnload::Create(EntityController& controller)
{
    return std::make_unique<StateHoldUnload>(controller);
}

// Only the command id is tested here. CanUnload does not look at the id, so whoever calls it
// directly has to know that the command is an unload order.
bool StateHoldUnload::AcceptsCommand(const WorldCommand* command) const
{
    return command != nullptr && command->GetCommandID() == CMD_UnloadSquads && CanUnload(*command);
}

bool StateHoldUnload::CanUnload(const WorldCommand& command) const
{
    // Squads of an earlier order are still waiting. Begin clears both lists, so taking a new order
    // now would drop them.
    if (!m_waiting.IsEmpty())
    {
        return false;
    }
    Entity& entity = GetEntity();
    const HoldExt* ext = entity.GetController() != nullptr ? GetEntityHoldExt(&entity) : nullptr;
    if (ext == nullptr || HoldInfoOf(entity) == nullptr)
    {
        return false;
    }
    const Hold& hold = ext->GetHold();
    const UnloadOrder order = ReadUnloadOrder(command);
    if (!order.understood)
    {
        return false;
    }
    // An order for all needs one held squad of whatever owner; Begin is where ownership is looked
    // at. An accepted order can therefore leave m_waiting empty, and the state then ends on its
    // first update.
    if (order.all)
    {
        return hold.HasSquadsHeld();
    }
    return order.squad != nullptr && hold.IsSquadHeld(order.squad);
}

int32_t StateHoldUnload::Begin(const WorldCommand* command)
{
    Entity& entity = GetEntity();
    const HoldExtInfo* info = HoldInfoOf(entity);
    m_sharedHold = info != nullptr && info->sharedHold;
    // Reset ahead of the early return below, so a start without a command or hold extension has
    // nothing waiting. With the pause at 0 the first squad need not wait: entry tries at once and
    // the first update tries again.
    m_target.Reset();
    m_toUnload.Clear();
    m_waiting.Clear();
    m_ticksToWait = 0;
    HoldExt* ext = GetEntityHoldExt(&entity);
    if (command == nullptr || ext == nullptr)
    {
        return STATE_UNLOAD_SLOT_SQUADS;
    }
    std::vector<uint32_t> candidates;
    const UnloadOrder order = ReadUnloadOrder(*command);
    if (order.hasPosition)
    {
        m_target = order.position;
    }
    if (order.understood && order.all)
    {
        candidates = ext->GetHold().GetSquadsHeld();
    }
    else if (order.understood && order.squad != nullptr)
    {
        candidates.push_back(order.squad->GetID());
    }
    for (uint32_t id : candidates)
    {
        const Squad* squad = FindSquad(id);
        // Covers a squad named outright as well as those collected from the hold, and drops ids
        // that no longer resolve.
        if (squad != nullptr && squad->GetOwnerID() == command->GetPlayerID())
        {
            m_toUnload.Add(squad);
            m_waiting.Add(squad);
        }
    }
    // Their members leave their windows and wait to go out in turn.
    if (!m_sharedHold)
    {
        // Qualifies asks AreAllMembersLeaving for a hold that is not shared, and this mark is what
        // that test waits for. A shared hold skips both.
        std::vector<const Squad*> squads;
        for (uint32_t squadID : m_toUnload.GetIDs())
        {
            if (const Squad* squad = FindSquad(squadID))
            {
                squads.push_back(squad);
            }
        }
        ext->GetHold().GetCombatHold().MarkSquadsLeaving(squads);
    }
    return STATE_UNLOAD_SLOT_SQUADS;
}

// False makes UnloadNextSquad drop the squad from m_waiting for good. A squad in the middle of
// loading or unloading counts as not held even if its hold id is this entity. For a shared hold it
// is enough that some owner is found.
bool StateHoldUnload::IsStillInHold(const Squad& squad) const
{
    if (m_sharedHold)
    {
        return FindSharedHoldOwner(&squad) != nullptr;
    }
    const SquadHoldableExt* holdable = GetSquadHoldableExt(&squad);
    if (holdable == nullptr || holdable->GetHoldableState() == SquadHoldableExt::HS_Loading ||
        holdable->GetHoldableState() == SquadHoldableExt::HS_Unloading)
    {
        return false;
    }
    return holdable->GetHoldEntityID() == GetEntity().GetID();
}

// False only postpones: unlike with IsStillInHold, the squad stays in m_waiting and is asked about
// again at the next try.
bool StateHoldUnload::Qualifies(const Squad& squad, const HoldExt& ext) const
{
    if (m_sharedHold)
    {
        return true;
    }
    const SquadController* controller = squad.GetController();
    const BaseState* current =
        controller != nullptr ? controller->GetStateProcessor().GetCurrentState() : nullptr;
    // A squad without a controller or a current state passes this test.
    if (current != nullptr && current->GetStateID() == SSID_Ability)
    {
        return false;
    }
    if (!ext.IsSquadReadyToLeave(squad))
    {
        return false;
    }
    return ext.GetHold().GetCombatHold().AreAllMembersLeaving(squad);
}

bool StateHoldUnload::UnloadNextSquad()
{
    Entity& entity = GetEntity();
    HoldExt* ext = GetEntityHoldExt(&entity);
    if (ext == nullptr)
    {
        return false;
    }
    // Copied, because Remove changes the list that GetIDs refers to while this loop runs over it.
    const std::vector<uint32_t> waiting = m_waiting.GetIDs();
    for (uint32_t id : waiting)
    {
        const Squad* squad = FindSquad(id);
        if (squad == nullptr || !IsStillInHold(*squad))
        {
            m_waiting.Remove(id);
        }
    }
    // Takes the first in list order that qualifies and passes over the others. If squad A is busy
    // with its ability and B is ready, B goes and A stays waiting.
    Squad* leaving = nullptr;
    for (uint32_t id : m_waiting.GetIDs())
    {
        Squad* squad = FindSquad(id);
        if (squad != nullptr && Qualifies(*squad, *ext))
        {
            leaving = squad;
            break;
        }
    }
    // m_ticksToWait is left at zero or below, so the next update tries again instead of sitting
    // out a new pause.
    if (leaving == nullptr)
    {
        return false;
    }
    // Counted before UnloadSquad, so the pause rests on the squad's size while it was still
    // inside.
    const size_t members = leaving->GetMemberIDs().size();
    ext->UnloadSquad(*leaving);
    m_waiting.Remove(leaving->GetID());
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    // A missing blueprint counts as neither posture nor structure, so a squad member without one
    // gets the fixed pause.
    const bool plainSquadMember =
        entity.GetSquadID() != Squad::InvalidID &&
        (blueprint == nullptr || (QueryPostureExtInfo(*blueprint) == nullptr &&
                                  QueryStructureExtInfo(*blueprint) == nullptr));
    // A squad of 4 gives 6 * 4 = 24: the countdown reaches 0 on the 24th update, and that same
    // update lets the next squad go.
    m_ticksToWait = m_sharedHold || plainSquadMember
                        ? kSharedPauseTicks
                        : kPauseTicksPerEntity * static_cast<int32_t>(members);
    return true;
}

int32_t StateHoldUnload::OnUnloadSlotSquads(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
            UnloadNextSquad();
            return NO_TRANSITION;
        case SEV_Update:
        {
            Entity& entity = GetEntity();
            // Tested ahead of the countdown, so after the last squad the state ends on the next
            // update without waiting out that squad's pause.
            if (!entity.HasEntityFlag(Entity::EF_Spawned) || entity.GetController() == nullptr ||
                GetEntityHoldExt(&entity) == nullptr || IsExitRequested() || m_waiting.IsEmpty())
            {
                return END_STATE;
            }
            --m_ticksToWait;
            if (m_ticksToWait > 0)
            {
                return NO_TRANSITION;
            }
            UnloadNextSquad();
            return NO_TRANSITION;
        }
        case SEV_ExitRequested:
            return END_STATE;
        default:
            return NO_TRANSITION;
    }
}

std::vector<uint8_t> StateHoldUnload::SaveMembers() const
{
    // An inactive state saves nothing, and RestoreMembers takes the empty record as success and
    // leaves its members alone.
    if (!IsActive())
    {
        return {};
    }
    return savedmembers::WriteRecord(
        [&](WorldCommandWriteStream& stream)
        {
            const auto toUnload = savedmembers::Wrap<savedmembers::Id>(m_toUnload.GetIDs());
            const auto waiting = savedmembers::Wrap<savedmembers::Id>(m_waiting.GetIDs());
            // RestoreMembers reads the fields in this same order; a field added or moved here has
            // to change there too.
            stream.Transfer(m_sharedHold, m_target, toUnload, waiting, m_ticksToWait);
        });
}

bool StateHoldUnload::RestoreMembers(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
    {
        return true;
    }
    // The record is read into these locals, and the members are set only in the second callback.
    bool shared = false;
    Target target;
    std::vector<savedmembers::Id> toUnload;
    std::vector<savedmembers::Id> waiting;
    int32_t ticks = 0;
    return savedmembers::ReadRecord(
        bytes, "hold unload state",
        [&](WorldCommandReadStream& stream)
        { stream.Transfer(shared, target, toUnload, waiting, ticks); },
        [&]
        {
            m_sharedHold = shared;
            m_target = target;
            m_toUnload.Clear();
            m_waiting.Clear();
            // The lists take squads while the record holds ids, so the world must already have its
            // squads when this runs.
            for (const savedmembers::Id& id : toUnload)
            {
                m_toUnload.Add(FindSquad(id.value));
            }
            for (const savedmembers::Id& id : waiting)
            {
                m_waiting.Add(FindSquad(id.value));
            }
            m_ticksToWait = ticks;
        });
}

void StateHoldUnload::GetSyncToken(CRCBlock& block) const
{
    static const auto key = [](const char* name)
    { return keyedCRCEntry::s_dictionary.GetKey(name); };
    static const Dictionary::Key s_unload = key("Num Unload Squads");
    static const Dictionary::Key s_waiting = key("Num Waiting Squads");
    static const Dictionary::Key s_ticks = key("Tick to Wait");
    PushCRCSection(block, GetSectionKey());
    GetCoreSyncToken(block);
    m_target.GetSyncToken(block);
    // The lists go in by their counts, not by the ids in them.
    AddCRCValues(block, CRCField{s_unload, static_cast<uint32_t>(m_toUnload.GetCount())},
                 CRCField{s_waiting, static_cast<uint32_t>(m_waiting.GetCount())},
                 CRCField{s_ticks, m_ticksToWait});
    PopCRCSection(block);
}
