/*
 * Moves squads through a building's or vehicle's loading, held and unloading lists and switches
 * their members between field and garrison behaviour. A squad is announced with AddLoadingSquad,
 * enters through AddHeldSquadIfAccepted and leaves through RemoveSquad; the members themselves are
 * handled by OnEntityEntered and OnEntityLeft, which pass them to the combat hold. A shared hold
 * keeps its held and loading squads in its owner's pool, so the list getters choose the source and
 * the queries built on them serve both kinds. While m_restoring is set, actions, garrison commands
 * and movement resets are skipped, since the saved game already carries their results.
 */
#include "game/gamemod/simulation/hold/hold.h"

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "game/gamemod/simulation/hold/combathold.h"

#include <algorithm>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/controllers/groupsources.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/holdableext.h"
#include "game/gamemod/simulation/extensions/movingext.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/extensions/typeext.h"
#include "game/gamemod/simulation/hold/holdslotmanager.h"
#include "game/gamemod/simulation/hold/playersharedholds.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/player/camouflagerecord.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/holdextinfo.h"
#include "game/gamemod/simulation/propertybags/squadholdableextinfo.h"
#include "game/gamemod/simulation/queries/playervisibility.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"
#include "game/gamemod/simulation/states/stategarrison.h"

namespace
{

// An empty list that outlives the call, because callers return it by reference or loop over it
// when a squad or pool is absent.
const std::vector<uint32_t>& NoSquads()
{
    static const std::vector<uint32_t> kNone;
    return kNone;
}

// Squads and entities are kept by id and looked up again at each use, so one that has gone shows
// up as null, which callers test for.
Squad* FindSquad(uint32_t id)
{
    return g_World != nullptr ? g_World->GetSquadFromID(id) : nullptr;
}

Entity* FindEntity(uint32_t id)
{
    return g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
}

const Player* FindPlayer(uint32_t id)
{
    return g_World != nullptr ? g_World->GetPlayerFromID(id) : nullptr;
}

// The tick is made signed to match holdUntilTick, with which it is added and compared. Without a
// world it is 0.
int32_t Now()
{
    return g_World != nullptr ? static_cast<int32_t>(g_World->GetTick()) : 0;
}

// The caller must pair Ext with its own extension id; the compiler cannot check that the two
// agree. An entity without a controller gives null.
template <typename Ext>
Ext* ExtOf(const Entity& entity, int32_t id)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<Ext*>(controller->QI(id)) : nullptr;
}

// Gives -1 when the family manager does not exist yet; callers must test for a negative index
// before using it.
int32_t InfantryTypeIndex()
{
    const FamilyManager* families = FamilyManager::Instance();
    return families != nullptr
               ? FindFamilyTypeIndex(families->GetFamily(FamilyManager::kTypeUnitClass), "infantry")
               : -1;
}

// The event names the member's owner, not the hold's, so a squad sitting in an ally's hold is
// reported for its own player.
void SendEntityHoldChanged(const Entity& member, const Entity& hold, bool entering)
{
    if (GameEventSys* events = GameEventSys::Instance())
    {
        events->SendEvent(EntityHoldChangedEvent(FindPlayer(member.GetOwnerID()), hold.GetID(),
                                                 member.GetID(), entering));
    }
}
}  // namespace

// m_combatHold is built from *m_slots, so m_slots has to be declared before it in the class:
// members are initialised in declaration order, whatever order is written here.
Hold::Hold(Entity& entity)
    : m_entity(entity),
      m_slots(std::make_unique<HoldSlotManager>(entity)),
      m_held(SquadGroupSource(), 1),
      m_loading(SquadGroupSource()),
      m_unloading(SquadGroupSource()),
      m_combatHold(std::make_unique<CombatHold>(entity, CombatHold::GetTuningScanDelay(), *m_slots))
{
    m_garrisons.reserve(4);
}

// Defined here because deleting through the unique_ptr members needs HoldSlotManager and
// CombatHold as complete types.
Hold::~Hold() = default;

// Null for an entity without a blueprint or without hold data. A non-null result therefore also
// proves that the blueprint exists, which CanAcceptSquad relies on.
const HoldExtInfo* Hold::Info() const
{
    const PropertyBagGroup* blueprint = m_entity.GetBlueprint();
    return blueprint != nullptr ? QueryHoldExtInfo(*blueprint) : nullptr;
}

bool Hold::IsShared() const
{
    const HoldExtInfo* info = Info();
    return info != nullptr && info->sharedHold;
}

// Null has several causes: the hold is not shared, there is no world, or the owner has no pool.
// Callers that must tell these apart ask IsShared first.
PlayerSharedHolds* Hold::GetSharedPool() const
{
    return IsShared() && g_World != nullptr
               ? PlayerSharedHolds::Of(g_World->GetPlayerFromID(m_entity.GetOwnerID()))
               : nullptr;
}

// The reference is to a live list, the hold's own or the pool's, so do not add or remove squads
// while looping over it. A shared hold without a pool reads as empty.
const std::vector<uint32_t>& Hold::GetSquadsHeld() const
{
    if (!IsShared())
    {
        return m_held.GetIDs();
    }
    const PlayerSharedHolds* pool = GetSharedPool();
    return pool != nullptr ? pool->GetSharedHoldSquads() : NoSquads();
}

const std::vector<uint32_t>& Hold::GetSquadsLoading() const
{
    if (!IsShared())
    {
        return m_loading.GetIDs();
    }
    const PlayerSharedHolds* pool = GetSharedPool();
    return pool != nullptr ? pool->GetSharedHoldLoadingSquads() : NoSquads();
}

bool Hold::IsSquadHeld(const Squad* squad) const
{
    const std::vector<uint32_t>& held = GetSquadsHeld();
    return squad != nullptr && std::find(held.begin(), held.end(), squad->GetID()) != held.end();
}

bool Hold::IsSquadLoading(const Squad* squad) const
{
    const std::vector<uint32_t>& loading = GetSquadsLoading();
    return squad != nullptr &&
           std::find(loading.begin(), loading.end(), squad->GetID()) != loading.end();
}

bool Hold::HasSquadOfPlayer(uint32_t playerID) const
{
    for (uint32_t id : GetSquadsHeld())
    {
        const Squad* squad = FindSquad(id);
        if (squad != nullptr && squad->GetOwnerID() == playerID)
        {
            return true;
        }
    }
    return false;
}

// Counts held and loading squads together, because a squad on its way in already takes a place.
// The squad passed in is left out, so that it does not compete with itself; null leaves nobody
// out.
size_t Hold::CountSquads(const Squad* squad) const
{
    const std::vector<uint32_t>& held = GetSquadsHeld();
    const std::vector<uint32_t>& loading = GetSquadsLoading();
    size_t count = held.size() + loading.size();
    if (squad != nullptr)
    {
        count -= static_cast<size_t>(std::count(held.begin(), held.end(), squad->GetID()));
        count -= static_cast<size_t>(std::count(loading.begin(), loading.end(), squad->GetID()));
    }
    return count;
}

// Counts members, not squads. A squad or member that no longer resolves adds nothing, and with no
// known infantry type the result is 0.
size_t Hold::CountHeldInfantry() const
{
    const int32_t infantry = InfantryTypeIndex();
    size_t count = 0;
    for (uint32_t id : GetSquadsHeld())
    {
        const Squad* squad = FindSquad(id);
        for (uint32_t memberID : squad != nullptr ? squad->GetMemberIDs() : NoSquads())
        {
            const Entity* member = FindEntity(memberID);
            const TypeExt* type = member != nullptr ? ExtOf<TypeExt>(*member, EXTID_Type) : nullptr;
            // The conditional covers the whole && chain, so 1 is added only if all three tests
            // hold. The index is tested before the call so that -1 is never passed on.
            count += type != nullptr && infantry >= 0 && type->HasUnitTypeIndex(infantry) ? 1 : 0;
        }
    }
    return count;
}

// Tells whether the player may learn that someone is inside. A shared hold always answers no, and
// so does a hold the player cannot see; a null player skips that visibility test.
bool Hold::HasVisibleOccupant(const Player* player) const
{
    if (IsShared() ||
        (player != nullptr && !IsEntityVisibleToPlayer(player, &m_entity, true, true)))
    {
        return false;
    }
    for (uint32_t id : GetSquadsHeld())
    {
        const Squad* squad = FindSquad(id);
        for (uint32_t memberID : squad != nullptr ? squad->GetMemberIDs() : NoSquads())
        {
            const Entity* member = FindEntity(memberID);
            // A member that cannot be examined counts as visible, so the answer errs towards
            // showing the hold as occupied.
            if (member == nullptr || member->GetController() == nullptr)
            {
                return true;
            }
            const CamouflageRecord* camouflage = CamouflageRecord::Of(*member);
            // No camouflage record, or a state of 0 or 1, means visible. One such member is
            // enough; the hold looks empty only when every member is in a state above 1.
            if (camouflage == nullptr || camouflage->GetCamouflageState() <= 1)
            {
                return true;
            }
        }
    }
    return false;
}

bool Hold::HasSquadReadyToLeave() const
{
    // AddHeldSquad makes no records for a shared hold, so there is no minimum stay to test and any
    // held squad will do.
    if (IsShared())
    {
        return HasSquadsHeld();
    }
    const int32_t now = Now();
    for (uint32_t id : m_held.GetIDs())
    {
        const HoldSquadRecord* record = FindRecord(id);
        // The comparison is strict: a squad entering at tick 100 with a minimum of 80 gets 180 and
        // is ready from tick 181. Even with a minimum of 0 it waits until the tick after it
        // entered.
        if (record != nullptr && record->holdUntilTick < now)
        {
            return true;
        }
    }
    return false;
}

const Hold::HoldSquadRecord* Hold::FindRecord(uint32_t squadID) const
{
    auto at = std::find_if(m_records.begin(), m_records.end(),
                           [squadID](const HoldSquadRecord& r) { return r.squadID == squadID; });
    return at != m_records.end() ? &*at : nullptr;
}

// Takes an absolute tick, not a duration, and replaces the old one. Returns false when the squad
// has no record, as is the case for squads of a shared hold.
bool Hold::SetHoldUntilTick(uint32_t squadID, int32_t tick)
{
    auto at = std::find_if(m_records.begin(), m_records.end(),
                           [squadID](const HoldSquadRecord& r) { return r.squadID == squadID; });
    if (at == m_records.end())
    {
        return false;
    }
    at->holdUntilTick = tick;
    return true;
}

bool Hold::CanAcceptSquad(const Squad* squad, bool ignoreCapacity) const
{
    // Only a squad blueprint (group type 1) carries the squad bag.
    const PropertyBagGroup* squadBlueprint = squad != nullptr ? squad->GetBlueprint() : nullptr;
    const SquadHoldableExtInfo* holdable =
        squadBlueprint != nullptr && squadBlueprint->GetType() == BGT_Squad
            ? QuerySquadHoldableExtInfo(*squadBlueprint)
            : nullptr;
    // Without squad hold data there is no hold type to compare, so the squad is refused. This also
    // covers a null squad, which makes the later use of squad valid.
    if (holdable == nullptr)
    {
        return false;
    }
    // One member whose modifier is switched off keeps the whole squad out; a squad never enters in
    // part.
    for (uint32_t memberID : squad->GetMemberIDs())
    {
        if (!BlueprintCostModifiers::Instance().IsEntityModifierEnabled(
                FindEntity(memberID), kHoldableEnableModifier, true))
        {
            return false;
        }
    }
    const HoldExtInfo* info = Info();
    if (info == nullptr || std::find(info->acceptableTypes.begin(), info->acceptableTypes.end(),
                                     holdable->holdType) == info->acceptableTypes.end())
    {
        return false;
    }
    const PropertyBagGroup* blueprint = m_entity.GetBlueprint();
    // An unowned hold takes squads only if it is a structure; an unowned entity of another kind
    // has to gain an owner first.
    if (QueryStructureExtInfo(*blueprint) == nullptr && m_entity.GetOwnerID() == Player::InvalidID)
    {
        return false;
    }
    // ignoreCapacity waives only this last test, not the type or owner tests above. With 3 slots,
    // 2 squads held and 1 loading, a new squad sees 3 < 3 and is refused, while the loading one
    // sees 2 < 3 and may enter. The clamp to 0 keeps a negative slot number from turning into a
    // huge size_t.
    return ignoreCapacity ||
           CountSquads(squad) < static_cast<size_t>(std::max(0, info->numSquadSlots));
}

void Hold::AddLoadingSquad(Squad& squad)
{
    if (!IsShared())
    {
        m_loading.Add(&squad);
    }
    else if (PlayerSharedHolds* pool = GetSharedPool())
    {
        pool->AddSharedHoldLoadingSquad(squad.GetID());
    }
    // The members remember the entrance nearest the squad: it is the way out again.
    const HoldSlot* entrance = m_slots->FindNearestEntrance(GetSquadPosition(squad));
    for (uint32_t memberID : squad.GetMemberIDs())
    {
        if (Entity* member = FindEntity(memberID))
        {
            // Members cannot be selected from the moment they start loading; OnEntityLeft sets the
            // flag again.
            member->ClearEntityFlag(Entity::EF_Selectable);
            if (HoldableExt* holdable = GetHoldableExt(member))
            {
                holdable->SetTargetSlot(entrance);
            }
        }
    }
    if (SquadHoldableExt* holdable = GetSquadHoldableExtMutable(&squad))
    {
        holdable->SetHold(&m_entity, SquadHoldableExt::HS_Loading);
    }
}

// Takes the squad off the list and nothing more: the selection flags, target slots and loading
// state set by AddLoadingSquad stay as they are.
void Hold::RemoveLoadingSquad(const Squad& squad)
{
    if (!IsShared())
    {
        m_loading.Remove(squad.GetID());
    }
    else if (PlayerSharedHolds* pool = GetSharedPool())
    {
        pool->RemoveSharedHoldLoadingSquad(squad.GetID());
    }
}

// The checked way in. A refused squad is left untouched, still on the loading list if it was
// there; the caller has to deal with it.
bool Hold::AddHeldSquadIfAccepted(bool ignoreCapacity, Squad* squad, bool applyMinimumHold)
{
    if (squad == nullptr || !CanAcceptSquad(squad, ignoreCapacity))
    {
        return false;
    }
    // Taken off the loading list before it is added as held, so that CountSquads does not count it
    // twice.
    RemoveLoadingSquad(*squad);
    const HoldExtInfo* info = Info();
    const int32_t minimum = applyMinimumHold && info != nullptr ? info->minHoldTime : 0;
    AddHeldSquad(*squad, Now() + minimum);
    // Sent after the squad has been added, so a listener that asks the hold already finds the new
    // state.
    for (uint32_t memberID : squad->GetMemberIDs())
    {
        if (const Entity* member = FindEntity(memberID))
        {
            SendEntityHoldChanged(*member, m_entity, true);
        }
    }
    return true;
}

void Hold::AddHeldSquad(Squad& squad, int32_t holdUntilTick)
{
    // A saved game's squads come back already loaded: their on-loaded and garrison actions ran
    // when they entered, so they are not run (nor handles taken for them) a second time.
    const HoldExtInfo* info = Info();
    // -1 stands for no running action list. It stays so while restoring or without hold data, and
    // StopGroup ignores it.
    int32_t handle = -1;
    if (info != nullptr && !m_restoring)
    {
        Target target;
        target.SetSquad(squad);
        handle = m_actions.AddActionList(info->onLoadedActions, ConstOwnerPointer(&m_entity),
                                         target, DefaultActionExecuteContext(), 3);
    }
    if (IsShared())
    {
        return;
    }
    m_held.Add(&squad);
    // The record ties the squad to its earliest leaving tick and to its on-loaded actions, so that
    // OnSquadRemoved can stop exactly that group.
    m_records.push_back({squad.GetID(), holdUntilTick, handle});
    if (SquadHoldableExt* holdable = GetSquadHoldableExtMutable(&squad))
    {
        holdable->SetHold(&m_entity, SquadHoldableExt::HS_Held);
    }
    // The hold's ordered target holds for a squad that comes in.
    if (!m_restoring)
    {
        m_combatHold->OrderHeldSquadsToAttack(m_held.GetIDs());
    }
    if (info == nullptr)
    {
        return;
    }
    const int32_t held = static_cast<int32_t>(m_held.GetCount());
    for (const HoldExtInfo::GarrisonActions& entry : info->garrisonActions)
    {
        // The count has to match exactly, and the first matching entry wins. With entries for 1
        // and 3 squads, the second squad starts nothing and the third starts the entry for 3.
        if (entry.squadCount == held)
        {
            Target target;
            target.SetEntity(m_entity);
            const int32_t garrison =
                m_restoring ? -1
                            : m_actions.AddActionList(entry.actions, ConstOwnerPointer(&m_entity),
                                                      target, DefaultActionExecuteContext(), 3);
            // Recorded even while restoring, with handle -1, so that the list of reached counts
            // matches the occupants and RemoveSquad can trim it as usual.
            m_garrisons.push_back({held, garrison});
            break;
        }
    }
}

void Hold::StopGroup(int32_t handle)
{
    if (handle != -1)
    {
        m_actions.StopGroup(handle);
    }
}

// Does nothing for a squad without a record, so it can be called for any id. The handle is used
// before the erase, which invalidates the iterator.
void Hold::OnSquadRemoved(uint32_t squadID)
{
    auto at = std::find_if(m_records.begin(), m_records.end(),
                           [squadID](const HoldSquadRecord& r) { return r.squadID == squadID; });
    if (at != m_records.end())
    {
        StopGroup(at->onLoadedHandle);
        m_records.erase(at);
    }
}

// Unloading tells a squad walking out, which stays tied to the hold until it is outside, from one
// released at once, which loses the tie here.
void Hold::RemoveSquad(Squad& squad, bool unloading)
{
    for (uint32_t memberID : squad.GetMemberIDs())
    {
        // Members leave the combat hold first, even if the squad is not in m_held, so that none of
        // them keeps a combat slot.
        if (const Entity* member = FindEntity(memberID))
        {
            m_combatHold->RemoveEntity(*member);
        }
    }
    if (m_held.Remove(squad.GetID()))
    {
        OnSquadRemoved(squad.GetID());
    }
    const int32_t held = static_cast<int32_t>(m_held.GetCount());
    for (auto it = m_garrisons.begin(); it != m_garrisons.end();)
    {
        // Ends the garrison actions whose count is no longer reached. Going from 3 squads to 2
        // stops an entry for 3 and keeps those for 1 and 2; a third squad coming in later starts
        // the entry for 3 again.
        if (it->squadCount > held)
        {
            StopGroup(it->handle);
            it = m_garrisons.erase(it);
        }
        else
        {
            ++it;
        }
    }
    if (SquadHoldableExt* holdable = GetSquadHoldableExtMutable(&squad))
    {
        if (unloading)
        {
            m_unloading.Add(&squad);
            holdable->SetHold(m_entity.GetID(), SquadHoldableExt::HS_Unloading);
        }
        else
        {
            holdable->SetHold(nullptr, SquadHoldableExt::HS_None);
        }
    }
    // With nobody left in m_held all action lists are cleared, and the garrison entries go too
    // because their handles refer to those lists.
    if (m_held.IsEmpty())
    {
        m_actions.Clear();
        m_garrisons.clear();
    }
}

// False means either that the squad was not held or that none of its members is spawned. In the
// second case it has still been moved to the unloading list.
bool Hold::BeginUnloadSquad(Squad& squad)
{
    if (!IsSquadHeld(&squad))
    {
        return false;
    }
    RemoveSquad(squad, true);
    return std::any_of(squad.GetMemberIDs().begin(), squad.GetMemberIDs().end(),
                       [](uint32_t id)
                       {
                           const Entity* member = FindEntity(id);
                           return member != nullptr && member->HasEntityFlag(Entity::EF_Spawned);
                       });
}

void Hold::OnEntityEntered(Entity& entity)
{
    if (!entity.IsAliveAndSpawned())
    {
        return;
    }
    // A saved game's occupant keeps its saved movement.
    EntityController* controller = entity.GetController();
    if (!m_restoring && controller != nullptr && controller->GetDynamics() != nullptr)
    {
        // Drops the movement the entity arrived with, so that it does not carry on with it inside.
        controller->GetDynamics()->ResetMovement();
    }
    if (MovingExt* moving = ExtOf<MovingExt>(entity, EXTID_Moving))
    {
        moving->SetCapability(MovingExt::CAP_InHold);
    }
    entity.ClearEntityFlag(Entity::EF_Selectable);
    // Has to come before StartCombatForEntity, which clears the flag again for an entity that is
    // not friendly to the hold's owner.
    entity.SetEntityFlag(Entity::EF_Visible);
    if (HoldableExt* holdable = GetHoldableExt(&entity))
    {
        holdable->OnEnterHold(m_restoring);
    }
    EnterGarrison(entity);
    StartCombatForEntity(entity);
}

// Being in limbo or in a slot is not enough to skip the command: the garrison state must also name
// this hold, so a member still tied to another one is loaded here.
void Hold::EnterGarrison(Entity& entity)
{
    // A member that did not walk in through its garrison state is put inside at once, so that
    // its slot orders find it in limbo.
    const StateGarrison* garrison = StateGarrison::Of(&entity);
    if (m_restoring || garrison == nullptr || g_World == nullptr ||
        (garrison->IsInLimboOrSlot() && garrison->GetHold() == &m_entity))
    {
        return;
    }
    IssueInstantLoad(entity, m_entity);
}

// True means the command was issued, not that the entity is inside. It fails without a world,
// without a command, or when the load data cannot be packed.
bool IssueInstantLoad(Entity& entity, const Entity& hold)
{
    if (g_World == nullptr)
    {
        return false;
    }
    GarrisonLoadData data;
    data.hold.SetEntity(hold);
    std::unique_ptr<WorldCommand> command = WorldDoCommandEntity(
        CMD_InstantLoad, false, g_World->GetPlayerFromID(entity.GetOwnerID()), entity);
    if (command == nullptr || !PackCustomData(*command, data))
    {
        return false;
    }
    g_World->DoCommand(*command);
    return true;
}

void Hold::StartCombatForEntity(Entity& entity)
{
    const uint32_t owner = m_entity.GetOwnerID();
    // Anyone counts as friendly in an unowned hold. Otherwise the owners must be the same or stand
    // in relationship 1; if either player cannot be found, the entity is treated as not friendly.
    const bool friendly =
        owner == Player::InvalidID || entity.GetOwnerID() == owner ||
        (g_World != nullptr && FindPlayer(owner) != nullptr &&
         FindPlayer(entity.GetOwnerID()) != nullptr &&
         g_World->QueryRelationship(*FindPlayer(owner), *FindPlayer(entity.GetOwnerID())) == 1);
    if (friendly)
    {
        m_combatHold->AddEntity(entity, m_restoring);
        AnimatorDispatch::Instance().SetTextVariable(entity.GetID(), "Garrisoned_State", "Loaded");
    }
    else
    {
        // An occupant that is not friendly gets no combat slot and is hidden.
        entity.ClearEntityFlag(Entity::EF_Visible);
    }
}

// Undoes what OnEntityEntered set up: posture, movement capability, flags and combat. Pass
// walksOut as true when the garrison state itself is bringing the entity out, so that it is not
// aborted halfway.
void Hold::OnEntityLeft(Entity& entity, bool walksOut)
{
    if (PostureExt* posture = ExtOf<PostureExt>(entity, EXTID_Posture))
    {
        posture->SetOverride(PostureExt::NoPace, PostureExt::NoPosture, 0.0f, PostureExt::NoPace);
        posture->ResetFidget();
    }
    if (MovingExt* moving = ExtOf<MovingExt>(entity, EXTID_Moving))
    {
        // Goes back to the entity's own default rather than a fixed value, since unit kinds may
        // move differently.
        moving->SetCapability(moving->GetDefaultCapability());
    }
    entity.SetEntityFlag(Entity::EF_Visible | Entity::EF_Selectable);
    m_combatHold->RemoveEntity(entity);
    if (HoldableExt* holdable = GetHoldableExt(&entity))
    {
        holdable->OnLeaveHold();
    }
    // Put out without walking out (an ejection, a release): its garrison state lets it go.
    if (StateGarrison* garrison = StateGarrison::Of(&entity);
        !walksOut && garrison != nullptr && garrison->GetHold() == &m_entity &&
        garrison->GetLoadOperation() != StateGarrison::LO_Unload)
    {
        garrison->AbortGarrison();
        garrison->ResetGarrison();
    }
    AnimatorDispatch::Instance().SetTextVariable(entity.GetID(), "Garrisoned_State", "Unloaded");
    SendEntityHoldChanged(entity, m_entity, false);
}

void Hold::Update()
{
    // Squads gone from the held list since the last tick.
    std::vector<uint32_t> gone;
    for (const HoldSquadRecord& record : m_records)
    {
        if (!m_held.Has(record.squadID))
        {
            gone.push_back(record.squadID);
        }
    }
    for (uint32_t id : gone)
    {
        OnSquadRemoved(id);
    }
    if (PlayerSharedHolds* pool = GetSharedPool())
    {
        pool->DropGoneSharedHoldSquads();
    }
    // The scan (an unowned or empty hold has none, and its slot manager hears nothing), the
    // occupants' orders, then the slots.
    if (m_combatHold->Tick())
    {
        m_combatHold->AssignSlots();
    }
    m_combatHold->UpdateOccupantOrders();
    m_slots->TickDisableTimers();
    m_actions.Update();
}

void Hold::GetSyncToken(CRCBlock& block) const
{
    // The names are looked up once, at the first call, and the keys reused, because this runs for
    // every sync check.
    static const auto key = [](const char* name)
    { return keyedCRCEntry::s_dictionary.GetKey(name); };
    static const Dictionary::Key s_held = key("SquadsHeld");
    static const Dictionary::Key s_loading = key("SquadsLoading");
    static const Dictionary::Key s_slots = key("NCombatSlots");
    AddCRCValues(block, CRCField{s_held, static_cast<uint32_t>(GetSquadsHeld().size())},
                 CRCField{s_loading, static_cast<uint32_t>(m_loading.GetCount())},
                 CRCField{s_slots, static_cast<uint32_t>(m_slots->GetCombatSlotCount())});
    m_combatHold->GetSyncToken(block);
}

void Hold::AppendDebugString(std::string& text) const
{
    auto appendSquads = [&text](const std::vector<uint32_t>& ids)
    {
        for (uint32_t id : ids)
        {
            const Squad* squad = FindSquad(id);
            const PropertyBagGroup* blueprint = squad != nullptr ? squad->GetBlueprint() : nullptr;
            // A squad that no longer resolves still gets its line, with an empty name before the
            // id, so stale entries show up in the text.
            text += " ";
            text += blueprint != nullptr ? blueprint->GetFilename() : "";
            text += " - " + std::to_string(id) + "\n";
        }
    };
    text += "**Hold**\n";
    const PropertyBagGroup* blueprint = m_entity.GetBlueprint();
    text += "Entity Hold: ";
    text += blueprint != nullptr ? blueprint->GetFilename() : "";
    text += " - " + std::to_string(m_entity.GetID()) + "\n";
    text += "\nSquads Loading:\n";
    appendSquads(GetSquadsLoading());
    text += "\nSquads Held:\n";
    appendSquads(GetSquadsHeld());
    text += "\nSquads Unloading (bookkeeping info):\n";
    appendSquads(m_unloading.GetIDs());
}
