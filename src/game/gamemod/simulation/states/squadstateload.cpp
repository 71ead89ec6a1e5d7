/*
 * Sends a squad to a hold, has the hold reserve room for it, and runs one load link until the
 * members are inside. ReadPayload extracts the hold, facing and overload flag from a command;
 * Begin stores them, OnMove handles the walk and the reservation, and OnLoad handles the entry,
 * its deadline and its cancellation. The hold is remembered by ID and looked up anew each time, so
 * each step copes with a hold that has disappeared. SaveMembers and RestoreMembers carry the same
 * state through a saved game.
 */
#include "game/gamemod/simulation/states/squadstateload.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/hold/hold.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/hold/holdslotmanager.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/holdextinfo.h"
#include "game/gamemod/simulation/propertybags/movingextinfo.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/squadstatemove.h"
#include "game/gamemod/simulation/states/stategarrison.h"

namespace
{
// ID 0 stands for no entity and gives null, as does a missing world.
Entity* FindEntity(uint32_t id)
{
    return g_World != nullptr && id != 0 ? g_World->GetEntityFromID(id) : nullptr;
}

// The tick is cast to a signed value so that it can be compared directly with m_deadline.
int32_t Now()
{
    return g_World != nullptr ? static_cast<int32_t>(g_World->GetTick()) : 0;
}

// IDs that do not resolve are left out, so callers get no null pointers but may see fewer entries
// than the squad has IDs.
std::vector<Entity*> Members(const Squad& squad)
{
    std::vector<Entity*> members;
    for (uint32_t id : squad.GetMemberIDs())
    {
        if (Entity* member = FindEntity(id))
        {
            members.push_back(member);
        }
    }
    return members;
}
}  // namespace

// The processor keeps the address of m_load, which is declared before it in the class and is
// therefore destroyed after it.
SquadStateLoad::SquadStateLoad(SquadController& controller)
    : ModSquadState(controller, kStateID, "SquadStateLoad"),
      m_load(controller.GetSquad()),
      m_processor(true, true, controller)
{
    m_processor.AddState(&m_load);
    AddInternalState(
        STATE_MOVE, SSID_Move, IK_Nested, [this](const Event& e) { return OnMove(e); },
        "STATE_MOVE");
    AddInternalState(
        STATE_LOAD, 0, IK_Plain, [this](const Event& e) { return OnLoad(e); }, "STATE_LOAD");
}

std::unique_ptr<BaseState> SquadStateLoad::Create(SquadController& controller)
{
    return std::make_unique<SquadStateLoad>(controller);
}

// Works on a local payload and writes to out only on success, so a failed read leaves the caller's
// value alone. Another payload kind, or a target that is neither an entity nor a squad, leaves the
// hold null and ends in false.
bool SquadStateLoad::ReadPayload(const WorldCommand& command, Payload& out)
{
    Payload payload;
    if (command.GetCustomDataKind() == CustomDataKind::SingleTargetData)
    {
        Target target;
        if (!UnpackCommandSingleTarget(command, target))
        {
            return false;
        }
        if (target.GetKind() == Target::TK_Entity)
        {
            payload.hold = target.GetEntity();
        }
        else if (target.GetKind() == Target::TK_Squad && target.GetSquad() != nullptr &&
                 !target.GetSquad()->GetMemberIDs().empty())
        {
            // A squad target stands for its first member. The emptiness test above is what makes
            // front() valid here.
            payload.hold = FindEntity(target.GetSquad()->GetMemberIDs().front());
        }
    }
    else if (command.GetCustomDataKind() == CustomDataKind::LoadData)
    {
        LoadData data;
        if (!UnpackCustomData(command, data))
        {
            return false;
        }
        payload.hold = data.target.GetEntity();
        payload.facing = data.GetFacing2D();
        // Both the order and the match rules must allow overloading; otherwise the flag is dropped
        // here, and the later checks treat the order as a normal load.
        payload.overload = data.overload && ModMatchRules::Instance().AreCheatCommandsAllowed();
    }
    if (payload.hold == nullptr)
    {
        return false;
    }
    out = payload;
    return true;
}

// Resolves the stored ID on every call instead of keeping a pointer. The result can be null at any
// time, and it is null for certain once m_holdID has been set to 0.
Entity* SquadStateLoad::GetHold() const
{
    return FindEntity(m_holdID);
}

// The order of the tests matters: payload.hold is filled in only when ReadPayload succeeds. The
// overload flag used here is the same one that Begin stores for the later checks.
bool SquadStateLoad::AcceptsCommand(const WorldCommand* command) const
{
    Payload payload;
    return command != nullptr && command->GetCommandID() == SCMD_Load &&
           ReadPayload(*command, payload) &&
           CanSquadEnterHold(payload.hold, &GetSquad(), true, payload.overload, true);
}

bool SquadStateLoad::HandleCommand(const WorldCommand& command, bool /*queued*/)
{
    // Asks the hold's own loading list rather than this state's internal state, so commands stop
    // being absorbed as soon as the hold no longer lists the squad.
    const HoldExt* hold = GetEntityHoldExt(GetHold());
    if (hold == nullptr || !hold->IsSquadLoading(GetSquad()))
    {
        return false;
    }
    return command.GetCommandID() != SCMD_UnloadSquads;
}

// Passes false for overload, so a hold that could take the squad only by overloading is not
// offered as a default. Squads with a hunkering unconscious member are not offered loading either.
uint32_t SquadStateLoad::DefaultCommand(const Entity* target,
                                        const Math::Vector3f& /*position*/) const
{
    return !SquadHasHunkeringUnconsciousMember(&GetSquad()) &&
                   CanSquadEnterHold(target, &GetSquad(), true, false, true)
               ? SCMD_Load
               : 0u;
}

// Starts with STATE_MOVE even for a squad that already stands at the hold; the near test in OnMove
// then takes it on to loading. An unreadable payload leaves the stored members unchanged.
int32_t SquadStateLoad::Begin(const WorldCommand* command)
{
    Payload payload;
    if (command == nullptr || !ReadPayload(*command, payload))
    {
        return NO_TRANSITION;
    }
    m_holdID = payload.hold->GetID();
    m_facing = payload.facing;
    m_overload = payload.overload;
    return STATE_MOVE;
}

// Repeats the test made by AcceptsCommand with the stored overload flag, so an order accepted as
// an overload is not dropped on the way for lack of room.
bool SquadStateLoad::CanStillEnter() const
{
    return CanSquadEnterHold(GetHold(), &GetSquad(), true, m_overload, true);
}

bool SquadStateLoad::IsNearApproach() const
{
    if (!m_approach.IsSet())
    {
        return false;
    }
    const Math::Vector3f at = m_approach.GetPosition();
    const std::vector<Entity*> members = Members(GetSquad());
    // One member within the radius is enough; the rest may still be on their way. A squad with no
    // resolvable members is never near.
    return std::any_of(members.begin(), members.end(),
                       [&at](const Entity* member)
                       { return IsWithinDist(member->GetPosition(), at, kApproachRadius); });
}

int32_t SquadStateLoad::OnMove(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
        {
            Entity* hold = GetHold();
            auto* move = ExtensionCast<SquadStateMove*>(QIState(SSID_Move));
            if (hold == nullptr || move == nullptr)
            {
                return END_STATE;
            }
            // The hold's own position is the fallback that remains when the entity has no hold
            // extension.
            Math::Vector3f point = hold->GetPosition();
            HoldSlot* slot = nullptr;
            if (const HoldExt* ext = GetEntityHoldExt(hold))
            {
                FindNearestFreeHoldSlot(ext->GetHold().GetSlots(), GetSquadPosition(GetSquad()),
                                        slot, point);
            }
            const PropertyBagGroup* blueprint = hold->GetBlueprint();
            // A hold outside any squad counts as fixed, and so does a squad's hold whose blueprint
            // has a posture or structure bag. A hold in squad 12 with neither bag is mobile, and
            // the approach tracks the entity instead of a point.
            const bool fixed =
                hold->GetSquadID() == 0 ||
                (blueprint != nullptr && (QueryPostureExtInfo(*blueprint) != nullptr ||
                                          QueryStructureExtInfo(*blueprint) != nullptr));
            // Starts from an empty target so that nothing remains of the approach from an earlier
            // order.
            m_approach = Target();
            if (fixed)
            {
                m_approach.SetPosition(point);
            }
            else
            {
                m_approach.SetEntity(*hold);  // a mobile hold is followed
            }
            // Uses the same radius as IsNearApproach, so the distance the move aims for matches
            // the one that starts loading.
            move->StartMoveRadii(m_approach, kApproachRadius, kApproachRadius, 0);
            return NO_TRANSITION;
        }
        case SEV_News:
        {
            // Comes first so that a squad which has been asked to leave this state does not
            // reserve room in the hold.
            if (IsExitRequested())
            {
                return END_STATE;
            }
            const bool near = IsNearApproach();
            // Handled before event.done because the move may finish in the same event that finds
            // the squad near, and that must lead to loading rather than to the end of the state.
            if (near)
            {
                for (const Entity* member : Members(GetSquad()))
                {
                    const PropertyBagGroup* blueprint = member->GetBlueprint();
                    const MovingExtInfo* moving =
                        blueprint != nullptr ? QueryMovingExtInfo(*blueprint) : nullptr;
                    // A single such member stops the load for the whole squad. Members without a
                    // moving bag are not counted as immobile.
                    if (moving != nullptr && moving->speedMax <= 0.0f)
                    {
                        return END_STATE;  // an immobile member cannot walk in
                    }
                }
                HoldExt* hold = GetEntityHoldExt(GetHold());
                if (FindLeaderEntityInGroup(GetSquad()) == nullptr || hold == nullptr)
                {
                    return END_STATE;
                }
                // The reservation is made here, on the way into STATE_LOAD. If the hold refuses
                // it, the state ends with nothing to cancel.
                return hold->BeginLoading(GetSquad()) ? STATE_LOAD : END_STATE;
            }
            if (event.done)
            {
                return END_STATE;
            }
            // While the squad is still walking, each piece of news tests the hold again, so the
            // walk is given up once the hold is gone or no longer takes the squad.
            return GetHold() == nullptr || !CanStillEnter() ? END_STATE : NO_TRANSITION;
        }
        default:
            return NO_TRANSITION;
    }
}

// The members are released even when the hold no longer exists, which is why their loop stands
// outside the test for the hold.
void SquadStateLoad::CancelLoad()
{
    if (HoldExt* hold = GetEntityHoldExt(GetHold()))
    {
        hold->CancelLoading(GetSquad());
    }
    for (Entity* member : Members(GetSquad()))
    {
        member->SetEntityFlag(Entity::EF_Selectable);
        // A member's garrison state is aborted only while it is the member's current state;
        // members doing something else merely become selectable again.
        if (StateGarrison* garrison = StateGarrison::Of(member);
            garrison != nullptr && GetEntityStateID(*member) == StateGarrison::kStateID)
        {
            garrison->AbortGarrison();
        }
    }
}

int32_t SquadStateLoad::OnLoad(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
        {
            Entity* hold = GetHold();
            const PropertyBagGroup* blueprint = hold != nullptr ? hold->GetBlueprint() : nullptr;
            const HoldExtInfo* info = blueprint != nullptr ? QueryHoldExtInfo(*blueprint) : nullptr;
            // The deadline is an absolute tick: entering at tick 1000 with a maxLoadTime of 240
            // gives 1240. Without hold information it is the current tick.
            m_deadline = Now() + (info != nullptr ? info->maxLoadTime : 0);
            m_load.SetHold(hold);
            // Resets the flag that an earlier load may have left on after passing its deadline.
            // Both setters run before the processor enters the link.
            m_load.SetInstant(false);
            m_processor.Enter();
            if (info == nullptr)
            {
                dbTracef(
                    "SquadStateLoad -- canceling load due to missing HoldExtInnfo from hold "
                    "entity %s",
                    blueprint != nullptr ? blueprint->GetFilename().c_str() : "<unknown>");
                // With the ID at 0 the next update fails its hold test, so the state ends there
                // through CancelLoad.
                m_holdID = 0;
            }
            return NO_TRANSITION;
        }
        case SEV_Update:
        {
            const SquadHoldableExt* holdable = GetSquadHoldableExt(&GetSquad());
            // Tested on every update before the processor runs, so members stop entering as soon
            // as the hold is lost, refuses the squad, or the squad's holdable state falls back to
            // HS_None.
            if (GetHold() != nullptr && CanStillEnter() && holdable != nullptr &&
                holdable->GetHoldableState() != SquadHoldableExt::HS_None)
            {
                if (m_processor.Update())
                {
                    // The hold is told only after the processor has finished, with the overload
                    // flag the order came with.
                    GetEntityHoldExt(GetHold())->LoadSquad(GetSquad(), false, m_overload);
                    return END_STATE;
                }
                if (Now() >= m_deadline)
                {
                    // Set after the processor's update, so instant loading takes effect from the
                    // next update on. With a deadline of 1240, tick 1239 still waits and tick 1240
                    // sets it.
                    m_load.SetInstant(true);
                }
                return NO_TRANSITION;
            }
            CancelLoad();
            return END_STATE;
        }
        case SEV_Exit:
            m_processor.Exit();
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

// An inactive state saves an empty record, which RestoreMembers accepts as having nothing to
// restore.
std::vector<uint8_t> SquadStateLoad::SaveMembers() const
{
    if (!IsActive())
    {
        return {};
    }
    return savedmembers::WriteRecord(
        [&](WorldCommandWriteStream& stream)
        {
            // The fields, the load link and the processor must be written in exactly the order in
            // which RestoreMembers reads them; a change to one needs the same change in the other.
            stream.Transfer(m_holdID, m_approach, m_facing, m_deadline, m_overload);
            m_load.SaveTo(stream);
            m_processor.SaveWithFixed(stream);
        });
}

bool SquadStateLoad::RestoreMembers(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
    {
        return true;
    }
    WorldCommandReadStream stream(bytes);
    stream.Transfer(m_holdID, m_approach, m_facing, m_deadline, m_overload);
    m_load.LoadFrom(stream);
    m_processor.LoadWithFixed(stream);
    if (stream.Finish("squad load state"))
    {
        return true;
    }
    // Read in place: without its hold the state ends at its next update.
    m_holdID = 0;
    // The load link has its own reference to the hold, so clearing m_holdID alone would not be
    // enough.
    m_load.SetHold(nullptr);
    return false;
}

void SquadStateLoad::AppendDebugString(std::string& text) const
{
    ModSquadState::AppendDebugString(text);
    // Prints the deadline as an absolute tick, not as the time remaining.
    text += "timer(" + std::to_string(m_deadline) + ") overload(" +
            std::to_string(m_overload ? 1 : 0) + ")\n";
}

void SquadStateLoad::GetSyncToken(CRCBlock& block) const
{
    static const auto key = [](const char* name)
    { return keyedCRCEntry::s_dictionary.GetKey(name); };
    static const Dictionary::Key s_timer = key("Timer");
    static const Dictionary::Key s_hold = key("Hold ID");
    static const Dictionary::Key s_facingX = key("Facing x");
    static const Dictionary::Key s_facingY = key("Facing y");
    static const Dictionary::Key s_overload = key("Overload");
    PushCRCSection(block, GetSectionKey());
    GetCoreSyncToken(block);
    m_processor.GetSyncToken(block);
    AddCRCValue(block, s_timer, m_deadline);
    const Entity* hold = GetHold();
    // Adds the ID of the hold as resolved now, not m_holdID, so a hold that has disappeared counts
    // as 0 even while its old ID is still stored.
    AddCRCValues(block, CRCField{s_hold, hold != nullptr ? hold->GetID() : 0u},
                 CRCField{s_facingX, m_facing.x}, CRCField{s_facingY, m_facing.y},
                 CRCField{s_overload, m_overload});
    PopCRCSection(block);
}
