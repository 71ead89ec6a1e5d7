/*
 * Runs the hold's side of a garrison: a squad starts walking in through BeginLoading, becomes held
 * in LoadSquad and goes out again through LetOut, EjectAll or EvictEntity. The squad lists live in
 * m_hold, or for a shared hold in its owner's pool, while two entity groups here follow the
 * members of loading squads, first those still walking and then those already inside. Changes to
 * these lists are followed by RefreshExecution, which keeps the extension ticking only while it
 * has work, and Execute then updates the hold, the loading modifiers and the defender cache. Death
 * and removal of the hold empty it by different routes for shared holds, transports and buildings.
 * A load happens in two steps: LoadExt only parks the saved ids and seats, and the game-loaded
 * event puts the squads back in under m_hold's restoring mark.
 */
#include "game/gamemod/simulation/extensions/holdext.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/filesystem/chunky.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/controllers/groupsources.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/holdableext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/hold/combathold.h"
#include "game/gamemod/simulation/hold/combatslotmanager.h"
#include "game/gamemod/simulation/hold/hold.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/hold/holdslot.h"
#include "game/gamemod/simulation/hold/holdslotmanager.h"
#include "game/gamemod/simulation/hold/playersharedholds.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/modifiers/appliedmodifierset.h"
#include "game/gamemod/simulation/modifiers/modifier.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/holdextinfo.h"
#include "game/gamemod/simulation/propertybags/savedtarget.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/queries/relationshipqueries.h"
#include "game/gamemod/simulation/states/stategarrison.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/states/stateknockback.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"

namespace
{
// One tag for each random draw made here: the turn and the distance in ThrowOut, the throw chance
// in EvictEntity.
const FourLetterID kThrowTurnDraw("HXT1");
const FourLetterID kThrowDistanceDraw("HXT2");
const FourLetterID kEvictDraw("HXT3");
// An evicted occupant's throw: the turn off the slot's outward direction (degrees either way)
// and the distance band.
constexpr float kThrowTurnDegrees = 30.0f;
// The distance is in world units along the ground, measured from where the unit stands once it has
// been put at its slot.
constexpr float kThrowDistanceMin = 5.0f;
constexpr float kThrowDistanceMax = 10.0f;
// Pi divided by 180, so the widest turn of 30 degrees becomes about 0.5236 radians for the sine
// and cosine in ThrowOut.
constexpr float kDegreesToRadians = 0.017453292f;
// Version of the "HDET" chunk. Each later version adds its fields behind the earlier ones, so
// LoadExt can read any layout from 1 to this one and stop where an older save ends. A new field
// therefore goes at the end, under a raised number and its own layout check in LoadExt.
constexpr uint32_t kSaveVersion = 6;
// The death kind of occupants that die with their hold.
constexpr int32_t kHoldDeathKind = 4;
// The survivors of a hold's death run out one tick apart at two and a half times the speed.
constexpr int32_t kFastUnloadTicks = 1;
constexpr float kFastUnloadSpeed = 2.5f;

// Squads are kept as ids and looked up at the time of use, since a squad can be gone by then. Null
// stands for a missing squad as well as for no world, and callers have to expect it.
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

// Null when the entity has no controller or no health extension. Callers give that case their own
// meaning: OwnersOtherSharedHolds counts such a hold as living, EvictEntity neither throws nor
// knocks down.
HealthExt* HealthOf(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<HealthExt*>(controller->QI(EXTID_Health))
                                 : nullptr;
}

const HealthExtInfo* HealthInfoOf(const Entity& entity)
{
    return entity.GetBlueprint() != nullptr ? QueryHealthExtInfo(*entity.GetBlueprint()) : nullptr;
}

// The squads of the ids that still exist, in the ids' order.
std::vector<Squad*> Resolve(const std::vector<uint32_t>& ids)
{
    // The result is a list of its own, so callers can walk it while loading or releasing squads
    // changes the hold's id lists underneath. The pointers are looked up once, before the caller's
    // loop starts.
    std::vector<Squad*> squads;
    for (uint32_t id : ids)
    {
        if (Squad* squad = FindSquad(id))
        {
            squads.push_back(squad);
        }
    }
    return squads;
}

void SendSquadHoldChanged(const Squad& squad, const Entity& hold, bool entering)
{
    if (GameEventSys* events = GameEventSys::Instance())
    {
        events->SendEvent(SquadHoldChangedEvent(FindPlayer(squad.GetOwnerID()), hold.GetID(),
                                                squad.GetID(), entering));
    }
}

// The effects of a squad going in or out: the member key on every member's actor, the hold key
// on the hold's; an invalid key starts nothing.
void StartHoldEffects(const Squad& squad, dca::Key memberKey, const Entity& hold, dca::Key holdKey)
{
    if (memberKey != dca::Key::INVALID)
    {
        for (uint32_t id : squad.GetMemberIDs())
        {
            const Entity* member = FindEntity(id);
            // Members that no longer exist or have no actor are passed over; the remaining ones
            // still play the effect.
            if (ModActor* actor = member != nullptr ? ModActor::Of(*member) : nullptr)
            {
                actor->StartAction(memberKey, 1, 0.0f);
            }
        }
    }
    if (ModActor* actor = holdKey != dca::Key::INVALID ? ModActor::Of(hold) : nullptr)
    {
        actor->TryStartAction(holdKey, dca::Key::INVALID, 0.0f);
    }
}

// Entering a squad again on a load shows and hides its members as a fresh entry does; the saved
// game already holds their shown flags (visible, selectable) as they were, so they are kept:
// taken before the entry and put back after it.
using ShownFlags = std::vector<std::pair<Entity*, uint32_t>>;
// Used both to pick the flags out of a member and to clear them again, so other entity flags are
// not touched by the round trip.
constexpr uint32_t kShownFlags = Entity::EF_Visible | Entity::EF_Selectable;

ShownFlags TakeShownFlags(const Squad& squad)
{
    ShownFlags shown;
    for (uint32_t id : squad.GetMemberIDs())
    {
        if (Entity* member = FindEntity(id))
        {
            // Only members that exist get an entry. RestoreLoadingSquads relies on this and uses
            // the list as its list of living members too.
            shown.emplace_back(member, member->GetEntityFlags() & kShownFlags);
        }
    }
    return shown;
}

void PutBackShownFlags(const ShownFlags& shown)
{
    for (const auto& [member, flags] : shown)
    {
        // Both bits are cleared first because setting flags alone could not switch one off. A
        // member saved as visible but not selectable, and made selectable by the entry, ends up
        // visible only.
        member->ClearEntityFlag(kShownFlags);
        member->SetEntityFlag(flags);
    }
}
}  // namespace

// The version 6 part of a save, parked between LoadExt and the game-loaded event because the
// occupants are not back in the hold until then. The target, its entity id and the leaving list
// are copied into the scan state at the end of LoadExt; the slots and the slot manager's lists
// wait for RestoreSeats.
struct HoldExt::LoadedSeats
{
    struct Slot
    {
        int32_t slotID = 0;
        HoldSlot::SlotState state = HoldSlot::SS_Enabled;
        int32_t disableTimer = 0;
        std::vector<uint32_t> occupants;
    };
    Target target;
    uint32_t targetEntityID = 0;
    std::vector<uint32_t> leaving;
    std::vector<Slot> slots;
    CombatHold::CombatSlotManager::SavedSeats seats;
};

// The hold is built on the entity that the base class already knows, so the base has to be
// constructed first. Both groups start empty and are filled by BeginLoading or by a load.
HoldExt::HoldExt(EntityController& controller)
    : EntityExtension(controller, EXTF_None),
      m_hold(std::make_unique<Hold>(GetEntity())),
      m_entitiesLoading(EntityGroupSource()),
      m_entitiesLoaded(EntityGroupSource())
{
}

// Defined here rather than in the class because LoadedSeats is complete only in this source file,
// and a unique_ptr needs the complete type to delete what it owns.
HoldExt::~HoldExt() = default;

std::unique_ptr<Extension> HoldExt::Make(EntityController& controller, const EntityExtensionEntry&)
{
    return std::make_unique<HoldExt>(controller);
}

int32_t HoldExt::GetExtensionID() const
{
    return EXTID_Hold;
}

// Null when the entity has no blueprint or the blueprint has no hold data. Callers then work with
// neutral values: no unload delay, a threshold of zero, no effects and a throw chance of zero.
const HoldExtInfo* HoldExt::Info() const
{
    const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
    return blueprint != nullptr ? QueryHoldExtInfo(*blueprint) : nullptr;
}

// Bookkeeping

bool HoldExt::IsSquadHeld(const Squad& squad) const
{
    return m_hold->IsSquadHeld(&squad);
}

bool HoldExt::IsSquadLoading(const Squad& squad) const
{
    return m_hold->IsSquadLoading(&squad);
}

bool HoldExt::HasHeldSquad() const
{
    return m_hold->HasSquadsHeld();
}

std::vector<uint32_t> HoldExt::GetHeldSquadIDs() const
{
    return m_hold->GetSquadsHeld();
}

bool HoldExt::HasSquadReadyToLeave() const
{
    return m_hold->HasSquadReadyToLeave();
}

void HoldExt::RemoveUnloadingSquad(const Squad& squad)
{
    m_hold->RemoveUnloadingSquad(squad.GetID());
}

// The comparison is strict: a squad with holdUntilTick 100 is not ready at tick 100 and is ready
// from tick 101. A squad without a record, or one that is not held, is never ready.
bool HoldExt::IsSquadReadyToLeave(const Squad& squad) const
{
    const Hold::HoldSquadRecord* record = m_hold->FindRecord(squad.GetID());
    return m_hold->IsSquadHeld(&squad) && record != nullptr && g_World != nullptr &&
           record->holdUntilTick < static_cast<int32_t>(g_World->GetTick());
}

// For a held squad, belonging to it is enough. For a squad that is still loading, the entity
// itself must be in the group of members walking in.
bool HoldExt::IsEntityInsideOrArriving(const Entity& entity) const
{
    const Squad* squad = FindSquad(entity.GetSquadID());
    return squad != nullptr &&
           ((m_hold->IsSquadLoading(squad) && m_entitiesLoading.Has(entity.GetID())) ||
            m_hold->IsSquadHeld(squad));
}

// Entering

bool HoldExt::CanLoadSquad(const Squad& squad, bool ignoreCapacity, bool fullInformation) const
{
    const Entity& entity = GetEntity();
    const HoldExtInfo* info = Info();
    // Without full information the capacity question is put as if capacity were ignored, so a
    // caller asking on limited knowledge is not answered by the number of occupants. A squad that
    // is already held is refused in either case.
    if ((m_hold->IsShared() && m_hold->GetSharedPool() == nullptr) || !IsHoldUsable(&entity) ||
        m_hold->IsSquadHeld(&squad) ||
        !m_hold->CanAcceptSquad(&squad, ignoreCapacity || !fullInformation))
    {
        // A shared hold needs its owner's pool.
        return false;
    }
    // A hold that gives its ownership back accepts here before any owner or occupant is looked at,
    // so with limited information the answer does not depend on who is inside.
    if (!fullInformation && info != nullptr && info->revertOwnership)
    {
        return true;
    }
    // Decides whose side the newcomer must be on: the hold's owner, or for an unowned hold the
    // owner of the first member walking in, then of the first member already inside. If none of
    // these exists the id stays invalid and the last line lets any squad in.
    uint32_t deciding = entity.GetOwnerID();
    if (deciding == Player::InvalidID)
    {
        const std::vector<uint32_t>& loading = m_entitiesLoading.GetIDs();
        const std::vector<uint32_t>& loaded = m_entitiesLoaded.GetIDs();
        const Entity* first = !loading.empty()  ? FindEntity(loading.front())
                              : !loaded.empty() ? FindEntity(loaded.front())
                                                : nullptr;
        deciding = first != nullptr ? first->GetOwnerID() : Player::InvalidID;
    }
    // While nobody is held, such a hold ignores its own owner and lets the first squad walking in
    // decide. Say player 1 owns it and it is empty: a squad of player 2 may start walking in, and
    // from then on a squad of player 1 is refused unless the two are allied.
    if (info != nullptr && info->permitEnemyEntranceIfEmpty && !m_hold->HasSquadsHeld())
    {
        const std::vector<uint32_t>& loading = m_hold->GetSquadsLoading();
        if (loading.empty())
        {
            return true;
        }
        return IsSquadOwnedOrAllied(FindPlayer(squad.GetOwnerID()), FindSquad(loading.front()));
    }
    return deciding == Player::InvalidID || IsSquadOwnedOrAllied(FindPlayer(deciding), &squad);
}

// First step of entering: the squad is listed as loading and its members go into the walking-in
// group. False means nothing was changed, so the caller must not go on with the entry. LoadSquad
// completes the entry, and CancelLoading undoes it.
bool HoldExt::BeginLoading(Squad& squad)
{
    if (!CanLoadSquad(squad, false, true) || m_hold->IsSquadLoading(&squad) ||
        m_hold->IsSquadHeld(&squad))
    {
        return false;
    }
    // Has to be read before the squad is added, since afterwards the loading list is never empty
    // and the modifiers would not be applied for the first squad.
    const bool first = !m_hold->HasSquadsLoading();
    m_hold->AddLoadingSquad(squad);
    for (uint32_t id : squad.GetMemberIDs())
    {
        m_entitiesLoading.Add(FindEntity(id));
    }
    // A squad read back from a save walks on under the saved modifiers.
    if (first && !m_hold->IsRestoring())
    {
        ApplyLoadingModifiers();
    }
    // Switches the tick on if this was the first squad, so that Execute runs while it walks.
    RefreshExecution();
    return true;
}

// The set itself is the mark that the modifiers are in force: as long as it exists a second call
// does nothing, so several squads walking in at once do not stack them.
void HoldExt::ApplyLoadingModifiers()
{
    const HoldExtInfo* info = Info();
    if (info == nullptr || m_loadingModifiers != nullptr)
    {
        return;
    }
    std::vector<const Modifier*> modifiers;
    for (const Modifier* modifier : info->onLoadingModifiers)
    {
        // Only modifiers applied to an entity are taken from the list, because the hold entity is
        // the one target passed on below. Null entries are skipped.
        if (modifier != nullptr && modifier->GetApplicationType() == Modifier::AT_Entity)
        {
            modifiers.push_back(modifier);
        }
    }
    // With nothing to apply no set is made, and TakeBackLoadingModifiersWhenDone then finds
    // nothing to undo.
    if (!modifiers.empty())
    {
        m_loadingModifiers = ModMatchRules::Instance().ApplyModifiers(modifiers, GetEntity());
    }
}

// Counterpart of ApplyLoadingModifiers: the modifiers stay until the last loading squad has gone
// in or given up. LoadSquad and CancelLoading call it at once; the call in Execute catches loading
// squads that left the list in another way.
void HoldExt::TakeBackLoadingModifiersWhenDone()
{
    if (m_loadingModifiers != nullptr && !m_hold->HasSquadsLoading())
    {
        m_loadingModifiers->Clear();
        m_loadingModifiers.reset();
    }
}

// Part of the game-loaded event, run after the held squads are back. It lists each saved loading
// squad again and sorts its members into the two groups, without BeginLoading and its entry
// checks.
void HoldExt::RestoreLoadingSquads()
{
    for (Squad* squad : Resolve(m_loadingToRestore))
    {
        // The owner's pool of a shared hold was loaded with the owner: its squad walking in here
        // is listed already, and only its members' ways in come back.
        if (!m_hold->IsShared() && (m_hold->IsSquadLoading(squad) || m_hold->IsSquadHeld(squad)))
        {
            continue;
        }
        // Taken before AddLoadingSquad, put back right after it, and then used once more as the
        // list of members to sort into the groups.
        const ShownFlags shown = TakeShownFlags(*squad);
        m_hold->AddLoadingSquad(*squad);
        PutBackShownFlags(shown);
        for (const auto& [member, flags] : shown)
        {
            // Members walking in and those already inside come back as saved; a save without
            // these lists has every member walk in.
            const uint32_t id = member->GetID();
            const auto has = [id](const std::vector<uint32_t>& ids)
            { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
            // With saved lists {11, 12} and {13}, members 11 and 12 go on walking in, 13 counts as
            // inside and a member 14 found in neither list joins neither group. Without saved
            // lists the first test is true for each member.
            if (m_loadedEntities == nullptr || has(m_loadedEntities->first))
            {
                m_entitiesLoading.Add(member);
            }
            else if (has(m_loadedEntities->second))
            {
                m_entitiesLoaded.Add(member);
            }
        }
    }
    // Both are emptied so that nothing of this load is left for a later game-loaded event.
    m_loadingToRestore.clear();
    m_loadedEntities.reset();
}

// Called for one member at a time. With `arrived` set the member changes from the walking group to
// the inside group; without it the groups stay as they are, and the hold is told of the entry in
// both cases. The squad as a whole does not become held here, which is the work of LoadSquad.
void HoldExt::MarkEntityArrived(Entity& entity, bool arrived)
{
    if (arrived)
    {
        m_entitiesLoading.Remove(entity.GetID());
        m_entitiesLoaded.Add(&entity);
    }
    m_hold->OnEntityEntered(entity);
    RefreshExecution();
}

// Does nothing when the owner stays the same, so callers can ask for the wanted owner without
// checking first.
void HoldExt::ChangeOwner(uint32_t newOwner)
{
    Entity& entity = GetEntity();
    const uint32_t oldOwner = entity.GetOwnerID();
    if (oldOwner == newOwner)
    {
        return;
    }
    g_World->ChangeEntityOwner(entity, newOwner);
}

// Last step of entering: the squad becomes held or goes into the owner's pool. Admission is
// checked again because the hold may have filled up, changed hands or become unusable while the
// squad was walking. On a refusal the squad's loading state is left as it was.
void HoldExt::LoadSquad(Squad& squad, bool applyMinimumHold, bool ignoreCapacity)
{
    if (!CanLoadSquad(squad, ignoreCapacity, true) || m_hold->IsSquadHeld(&squad))
    {
        return;
    }
    Entity& entity = GetEntity();
    const HoldExtInfo* info = Info();
    // Worked out before the squad is added, because afterwards HasSquadsHeld is true and an empty
    // hold could no longer be told apart. Shared holds keep their owner, since their pool belongs
    // to that player.
    const bool takeOver =
        !m_hold->IsShared() &&
        (entity.GetOwnerID() == Player::InvalidID ||
         (info != nullptr && info->permitEnemyEntranceIfEmpty && !m_hold->HasSquadsHeld()));
    const Player* player = FindPlayer(squad.GetOwnerID());
    // A player who is out of the game does not receive the hold; the squad still enters, and the
    // hold keeps the owner it has.
    if (takeOver && player != nullptr && !player->IsOutOfGame())
    {
        ChangeOwner(player->GetID());
    }
    // Members still on their way count as arrived now, so the hold hears of each one before the
    // squad is taken as held. Members outside the walking group are skipped, which avoids
    // reporting them twice.
    for (uint32_t id : squad.GetMemberIDs())
    {
        if (Entity* member = FindEntity(id); member != nullptr && m_entitiesLoading.Has(id))
        {
            MarkEntityArrived(*member, true);
        }
    }
    // The inside group covers squads that are still loading. Once the squad is held its members
    // are known through the squad, and leaving them here would let them decide as "first inside"
    // in CanLoadSquad.
    for (uint32_t id : squad.GetMemberIDs())
    {
        m_entitiesLoaded.Remove(id);
    }
    // A squad read back from a save is inside already: its effects ran in the saved game.
    if (info != nullptr && !m_hold->IsRestoring())
    {
        StartHoldEffects(squad, info->fxLoadingEntity, entity, info->fxLoadingHold);
    }
    if (PlayerSharedHolds* pool = m_hold->GetSharedPool())
    {
        EnterSharedPool(squad, *pool);
    }
    else if (m_hold->AddHeldSquadIfAccepted(ignoreCapacity, &squad, applyMinimumHold))
    {
        // The event goes out only if the hold really took the squad; a refusal by the capacity
        // check ends without a message.
        RefreshExecution();
        SendSquadHoldChanged(squad, entity, true);
    }
    // Needs to follow the change of the lists above, because the modifiers come off only when no
    // squad is left loading.
    TakeBackLoadingModifiersWhenDone();
    // The number of squads inside may have changed, and hardpoints can depend on it.
    UpdateHardpoints();
}

// A shared hold does not keep the squad itself: the members are taken out of the world and the
// squad is listed in the owner's pool. LetOut of any hold using that pool can bring it back by
// spawning the members again.
void HoldExt::EnterSharedPool(Squad& squad, PlayerSharedHolds& pool)
{
    Entity& entity = GetEntity();
    m_hold->RemoveLoadingSquad(squad);
    for (uint32_t id : squad.GetMemberIDs())
    {
        if (Entity* member = FindEntity(id);
            member != nullptr && member->HasEntityFlag(Entity::EF_Spawned))
        {
            // Only spawned members are despawned; LetOut makes the opposite check before it spawns
            // them.
            g_World->DespawnEntity(*member);
        }
    }
    m_hold->RemoveSquad(squad, false);
    SendSquadHoldChanged(squad, entity, true);
    // Must come before the tunnel step below: UnloadSquad at the other end returns without doing
    // anything unless it finds the squad held, which for shared holds means in the pool.
    pool.AddSharedHoldSquad(squad.GetID());
    RefreshExecution();
    // A tunnel: the squad comes out at the other end, or at the owner's first other hold of
    // this blueprint (the first that finds it in the pool lets it out).
    const HoldExtInfo* info = Info();
    // A linked hold takes precedence over the search by blueprint, so with a valid link the
    // automatic tunnel is not tried.
    if (HoldExt* linked = GetEntityHoldExt(FindEntity(m_linkedHoldID)))
    {
        linked->UnloadSquad(squad);
    }
    else if (info != nullptr && info->sharedHoldAutomaticallyTunnel)
    {
        // The loop can run on after a success: LetOut removes the squad from the pool, so the
        // remaining holds return at its held check.
        for (Entity* other : OwnersOtherSharedHolds())
        {
            if (other->GetBlueprint() == entity.GetBlueprint())
            {
                GetEntityHoldExt(other)->UnloadSquad(squad);
            }
        }
    }
}

// A shared hold's loading list can also name squads on their way to the owner's other holds. The
// hold entity noted on the squad tells them apart, so each squad is saved by the one hold it walks
// to.
std::vector<uint32_t> HoldExt::SquadsWalkingIn() const
{
    std::vector<uint32_t> squads;
    for (uint32_t id : m_hold->GetSquadsLoading())
    {
        const SquadHoldableExt* holdable = GetSquadHoldableExt(FindSquad(id));
        if (holdable != nullptr && holdable->GetHoldEntityID() == GetEntity().GetID())
        {
            squads.push_back(id);
        }
    }
    return squads;
}

// Gives the owner's other living shared holds in the order of the owner's entity list. An empty
// result means that this hold is the last one, in which case its death or removal brings the pool
// out. A hold without an owner has no others.
std::vector<Entity*> HoldExt::OwnersOtherSharedHolds() const
{
    std::vector<Entity*> holds;
    const Entity& entity = GetEntity();
    const Player* owner = FindPlayer(entity.GetOwnerID());
    if (owner == nullptr)
    {
        return holds;
    }
    for (uint32_t id : owner->GetEntities())
    {
        Entity* other = FindEntity(id);
        const HealthExt* health = other != nullptr ? HealthOf(*other) : nullptr;
        const HoldExt* hold = GetEntityHoldExt(other);
        // Zero health rules a hold out even while its alive flag is still set, so a hold that is
        // just dying does not count as a place where the pool can live on.
        if (other != nullptr && other != &entity && other->GetOwnerID() == entity.GetOwnerID() &&
            other->HasEntityFlag(Entity::EF_Alive) &&
            (health == nullptr || health->GetHealth() > 0.0f) && hold != nullptr &&
            hold->GetHold().IsShared())
        {
            holds.push_back(other);
        }
    }
    return holds;
}

// Does the whole entry in one call, without a walk: listing as loading, putting each member
// inside, then LoadSquad. Restoring a saved game uses it as well, with the instant-load orders
// left out.
void HoldExt::LoadSquadImmediately(Squad& squad, bool applyMinimumHold, bool ignoreCapacity)
{
    if (!BeginLoading(squad))
    {
        return;
    }
    // Each member is put inside by its own instant-load order, carried out at once; a squad
    // read back from a save keeps the garrison states it was saved in.
    for (uint32_t id : squad.GetMemberIDs())
    {
        Entity* member = FindEntity(id);
        if (member == nullptr)
        {
            continue;
        }
        if (!m_hold->IsRestoring() && member->GetController() != nullptr &&
            IssueInstantLoad(*member, GetEntity()))
        {
            // Runs the member's state processor now instead of waiting for its next regular
            // update, so the order has been taken up before the member is marked as arrived.
            member->GetController()->GetStateProcessor().Update();
        }
        // Also reached when no order was given or the order failed, so each existing member counts
        // as inside before LoadSquad looks at the groups.
        MarkEntityArrived(*member, true);
    }
    LoadSquad(squad, applyMinimumHold, ignoreCapacity);
    RefreshExecution();
}

// Undoes BeginLoading for a squad that gives up its way in. Members are removed from both groups,
// since some may already be inside, and the squad forgets the hold it was heading for.
void HoldExt::CancelLoading(Squad& squad)
{
    for (uint32_t id : squad.GetMemberIDs())
    {
        m_entitiesLoading.Remove(id);
        m_entitiesLoaded.Remove(id);
    }
    m_hold->RemoveLoadingSquad(squad);
    if (SquadHoldableExt* holdable = GetSquadHoldableExtMutable(&squad))
    {
        holdable->ClearHold();
    }
    // Comes after the squad has left the loading list; called earlier it would still find a
    // loading squad and keep the modifiers on.
    TakeBackLoadingModifiersWhenDone();
    RefreshExecution();
}

// Leaving

void HoldExt::ReleaseMembers(Squad& squad, bool walksOut)
{
    // Only spawned members are let go, which is why LetOut spawns a pooled squad before calling
    // this. The caller has already marked the squad as unloading.
    for (uint32_t id : squad.GetMemberIDs())
    {
        Entity* member = FindEntity(id);
        if (member != nullptr && member->HasEntityFlag(Entity::EF_Spawned))
        {
            m_hold->OnEntityLeft(*member, walksOut);
            // Drops the cached pairs in which this member is the defender, so that GetDefenderFor
            // does not start from a unit that has left.
            std::erase_if(m_defenderCache, [id](const auto& pair) { return pair.second == id; });
        }
    }
    // One event for the whole squad, sent after its members are out.
    SendSquadHoldChanged(squad, GetEntity(), false);
}

// True for a hold that is itself a member of a squad and has neither posture nor structure data in
// its blueprint. The result decides between putting squads out at once and letting them walk, and
// picks the route in OnHoldKilled.
bool HoldExt::IsTransport() const
{
    const Entity& entity = GetEntity();
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    return entity.GetSquadID() != 0 && blueprint != nullptr &&
           QueryPostureExtInfo(*blueprint) == nullptr &&
           QueryStructureExtInfo(*blueprint) == nullptr;
}

// Lets the squad go and orders it to walk away from the hold.
void HoldExt::UnloadSquad(Squad& squad)
{
    LetOut(squad, true);
}

// Same release without giving an unload order, for a squad whose way out is already in the
// caller's hands.
void HoldExt::LetOutForUnloadOrder(Squad& squad)
{
    LetOut(squad, false);
}

void HoldExt::LetOut(Squad& squad, bool issueOrder)
{
    // Makes a repeated call harmless: once the squad is no longer held, neither its members nor
    // the pool nor the effects are touched again.
    if (!m_hold->IsSquadHeld(&squad))
    {
        return;
    }
    const HoldExtInfo* info = Info();
    const int32_t unloadTicks = info != nullptr ? info->unloadTime : 0;
    // Out of the pool of shared holds: the members come back into the world at the far end of
    // the exit path.
    PlayerSharedHolds* pool = m_hold->GetSharedPool();
    if (pool != nullptr)
    {
        // The path is computed a second time when the order is issued. Although the first call may
        // use up a member's remembered entrance, both give the same way out, because a shared hold
        // takes its first entrance regardless.
        const Math::Vector3f far = ComputeUnloadPath(squad, unloadTicks, 1.0f, true).destination;
        for (uint32_t id : squad.GetMemberIDs())
        {
            if (Entity* member = FindEntity(id);
                member != nullptr && !member->HasEntityFlag(Entity::EF_Spawned))
            {
                // The members must be back in the world before ReleaseMembers, which passes over
                // members that are not spawned.
                g_World->SpawnEntity(*member, far);
            }
        }
    }
    if (squad.GetOwnerID() != Player::InvalidID)
    {
        // The squad changes to unloading first and its members are released after that, so while
        // they leave one by one the squad no longer counts as held. EvictEntity reads that change
        // to see whether a whole squad went out.
        m_hold->BeginUnloadSquad(squad);
        ReleaseMembers(squad, true);
    }
    if (pool != nullptr)
    {
        pool->RemoveSharedHoldSquad(squad.GetID());
    }
    // Transports and tunnels put their squads out at once; a building's walk out of its door.
    if (issueOrder)
    {
        IssueUnloadOrder(IsTransport() || pool != nullptr, unloadTicks, squad, 1.0f);
    }
    if (info != nullptr)
    {
        StartHoldEffects(squad, info->fxUnloadingEntity, GetEntity(), info->fxUnloadingHold);
    }
    // The count of squads inside has dropped, so hardpoints that need a certain number may have to
    // go off.
    UpdateHardpoints();
    RefreshExecution();
}

// Picks by the order of the hold's slot list, so the same hold gives the same entrance each time.
// Null when it has none.
const HoldSlot* HoldExt::FirstEntrance() const
{
    for (const std::shared_ptr<HoldSlot>& slot : m_hold->GetSlots().GetSlots())
    {
        if (slot->GetType() == HoldSlot::ST_Entrance)
        {
            return slot.get();
        }
    }
    return nullptr;
}

// Builds the way through the door: a point inside the threshold, one outside it, and a destination
// further out. Although the method is const, it has an effect on the squad: the remembered
// entrance is taken from the member that holds it, so a second call can fall back to the first
// entrance.
UnloadData HoldExt::ComputeUnloadPath(const Squad& squad, int32_t unloadTicks, float speed,
                                      bool instant) const
{
    // The squad leaves by the entrance it came in by (the first member that remembers one;
    // that member forgets it), a shared hold's by the first entrance; without an entrance from
    // the hold's middle along +x.
    const HoldSlot* entrance = nullptr;
    for (uint32_t memberID : squad.GetMemberIDs())
    {
        HoldableExt* holdable = GetHoldableExt(FindEntity(memberID));
        if (holdable != nullptr && holdable->HasTargetSlot())
        {
            entrance = holdable->TakeTargetSlot();
            break;
        }
    }
    // The remembered entrance counts only if it belongs to this very hold and the hold is not
    // shared. It can be null even after a member had one, because the hold it refers to may be
    // gone.
    if (entrance == nullptr || m_hold->IsShared() || &entrance->GetHoldEntity() != &GetEntity())
    {
        entrance = FirstEntrance();
    }
    // The facing is a direction on the ground plane, so its y part is added to the world's z.
    const Math::Vector3f p =
        entrance != nullptr ? entrance->GetPosition() : GetEntity().GetPosition();
    Math::Vector2f d{1.0f, 0.0f};
    if (entrance != nullptr)
    {
        entrance->GetFacing(d);
    }
    const HoldExtInfo* info = Info();
    const float half = info != nullptr ? info->thresholdSize * 0.5f : 0.0f;
    UnloadData path;
    // With the entrance at x 10, z 20, facing (0, 1) and a threshold size of 4, half is 2: pointA
    // lies at z 18, pointB at z 22 and the destination kSharedExitDistance beyond that, with x
    // staying 10. A threshold of 0 makes both points fall on the entrance itself.
    path.pointA = {p.x - d.x * half, p.y, p.z - d.y * half};
    path.pointB = {p.x + d.x * half, p.y, p.z + d.y * half};
    path.destination = {path.pointB.x + d.x * kSharedExitDistance, p.y,
                        path.pointB.z + d.y * kSharedExitDistance};
    path.staggerTicks = unloadTicks;
    path.speedMultiplier = speed;
    path.instant = instant;
    return path;
}

// Sends the squad an immediate unload command in its owner's name, with the path packed as custom
// data. If packing fails no command is sent.
void HoldExt::IssueUnloadOrder(bool instant, int32_t unloadTicks, Squad& squad, float speed)
{
    if (g_World == nullptr)
    {
        return;
    }
    // The command is addressed to the whole squad, not to single members.
    WorldCommand command(SCMD_Unload, WorldCommand::PT_Immediate, squad.GetOwnerID());
    command.AddReceiver(WorldCommandReceiver::RT_Squad, squad.GetID());
    if (PackCustomData(command, ComputeUnloadPath(squad, unloadTicks, speed, instant)))
    {
        g_World->DoCommand(command);
    }
}

// Turns member ids into their squads, each listed once in the order first met: members 5 and 6 of
// squad 2 and member 9 of squad 3 give squads 2 and 3. Members or squads that no longer exist drop
// out, so after a hold's death only surviving squads get an order.
void HoldExt::UnloadSquadsFast(const std::vector<uint32_t>& entities)
{
    std::vector<uint32_t> squads;
    for (uint32_t id : entities)
    {
        const Entity* entity = FindEntity(id);
        const uint32_t squadID = entity != nullptr ? entity->GetSquadID() : Squad::InvalidID;
        if (squadID != Squad::InvalidID &&
            std::find(squads.begin(), squads.end(), squadID) == squads.end())
        {
            squads.push_back(squadID);
        }
    }
    for (Squad* squad : Resolve(squads))
    {
        // A squad already walking out (an evicted member's squad) keeps its own walk: a second
        // order would end the first, and with it the squad's hold.
        const SquadController* controller = squad->GetController();
        // A squad without a controller counts as not walking out and is given the order.
        const BaseState* current =
            controller != nullptr ? controller->GetStateProcessor().GetCurrentState() : nullptr;
        if (current == nullptr || current->GetStateID() != SSID_Unload)
        {
            IssueUnloadOrder(false, kFastUnloadTicks, *squad, kFastUnloadSpeed);
        }
    }
}

void HoldExt::EjectAll(const Math::Vector3f& /*position*/)
{
    // Squads on their way in are taken in first, so they pass through the same release as the held
    // ones instead of being left in the loading lists.
    for (Squad* squad : Resolve(m_hold->GetSquadsLoading()))
    {
        LoadSquad(*squad, false, false);
    }
    if (m_hold->IsShared())
    {
        // The pool's squads are despawned: they come back into the world here.
        for (Squad* squad : Resolve(m_hold->GetSquadsHeld()))
        {
            UnloadSquad(*squad);
        }
        return;
    }
    // The squads are released on the spot, without an unload order and without the leaving
    // effects. A caller that wants them to run off must order that itself, as OnHoldKilled does
    // with UnloadSquadsFast.
    for (Squad* squad : Resolve(m_hold->GetSquadsHeld()))
    {
        // Checked again for each squad because the list was taken before the loop, and letting one
        // squad go could have changed the state of another.
        if (squad->GetOwnerID() != Player::InvalidID && m_hold->IsSquadHeld(squad))
        {
            m_hold->BeginUnloadSquad(*squad);
            ReleaseMembers(*squad, false);
        }
    }
}

// A unit that can be knocked out takes its whole squad out with it, by the usual way with an
// unload order. Any other unit leaves alone and its squad stays held. Without health data nothing
// happens.
void HoldExt::UnloadEntity(Entity& entity)
{
    const HealthExtInfo* health = HealthInfoOf(entity);
    if (health == nullptr)
    {
        return;
    }
    if (health->unconsciousEnabled)
    {
        if (Squad* squad = FindSquad(entity.GetSquadID()))
        {
            UnloadSquad(*squad);
        }
    }
    else
    {
        m_hold->OnEntityLeft(entity);
    }
}

// Puts one occupant out and then picks between throwing it clear and knocking it down where it is.
// The slot is passed in by the caller because releasing the unit can make it lose its slot before
// the throw needs the direction.
void HoldExt::EvictEntity(Entity& entity, const HoldSlot* slot)
{
    const HealthExtInfo* health = HealthInfoOf(entity);
    if (health == nullptr)
    {
        return;
    }
    const Squad* squad = FindSquad(entity.GetSquadID());
    // Read before UnloadEntity, which may let the whole squad out. Comparing it with the state
    // afterwards shows whether this eviction was what released the squad.
    const bool wasHeld = squad != nullptr && m_hold->IsSquadHeld(squad);
    UnloadEntity(entity);
    const bool squadUnloaded = wasHeld && !m_hold->IsSquadHeld(squad);
    if (EntityController* controller = entity.GetController())
    {
        // Ends the garrison state's hold on the unit before a knockback is started on it.
        if (auto* garrison = ExtensionCast<StateGarrison*>(controller->QIState(ESID_Garrison)))
        {
            garrison->ResetGarrison();
        }
    }
    // Ragdoll units are thrown without looking at the hold's health or the chance.
    if (health->deathRagdoll)
    {
        ThrowOut(entity, slot);
        return;
    }
    const HealthExt* holdHealth = HealthOf(GetEntity());
    if (holdHealth == nullptr)
    {
        return;
    }
    if (squadUnloaded)
    {
        ThrowOut(entity, slot);
        return;
    }
    const HoldExtInfo* info = Info();
    const float chance = info != nullptr ? info->throwEntitiesOnDeathChance : 0.0f;
    // Without a world the draw is 1, which is not below any chance up to 1, so chance alone does
    // not cause a throw.
    const float draw = g_World != nullptr ? g_World->GetRand(kEvictDraw) : 1.0f;
    // The chance matters only when the hold is at zero health. With a chance of 0.25, a draw of
    // 0.2 throws the unit and a draw of 0.6 knocks it down in place; if the hold still has 300
    // health the unit is thrown whatever the draw.
    if (draw < chance || holdHealth->GetHealth() != 0.0f)
    {
        ThrowOut(entity, slot);
        return;
    }
    KnockDownInPlace(entity);
}

// Places a spawned unit at its slot, or at the hold's position without one, and takes it off the
// combat hold's occupants. The squad's own record in the hold is not changed here.
void HoldExt::EjectOccupant(Entity& entity, const HoldSlot* slot)
{
    if (entity.HasEntityFlag(Entity::EF_Spawned))
    {
        entity.SetPosition(slot != nullptr ? slot->GetPosition(&entity, 0.0f)
                                           : GetEntity().GetPosition());
    }
    m_hold->GetCombatHold().RemoveEntity(entity);
}

// As EjectOccupant, but the unit stays where it is.
void HoldExt::RemoveOccupant(Entity& entity)
{
    m_hold->GetCombatHold().RemoveEntity(entity);
}

namespace
{
// Null when the unit has no controller or no knockback state, in which case it cannot be thrown or
// knocked down.
StateKnockback* KnockbackStateOf(const Entity& entity)
{
    EntityController* controller = entity.GetController();
    return controller != nullptr
               ? ExtensionCast<StateKnockback*>(controller->QIState(ESID_Knockback))
               : nullptr;
}

// A plain throw: found landing, targets dropped, the entity's own pass type; a low arc.
bool ThrowTo(const Math::Vector3f& destination, StateKnockback* knockback)
{
    StateKnockback::Flags flags;
    flags.findPassableLanding = true;
    flags.keepTargets = false;
    flags.overridingPassType = -1;
    return StateKnockback::StartKnockbackToPosition(destination, knockback, 0, 0.0f, 1.0f, 0, 0.0f,
                                                    flags);
}
}  // namespace

void HoldExt::ThrowOut(Entity& entity, const HoldSlot* slot)
{
    // Without a slot the nearest one of the hold is where it comes out (the hold's position
    // when there is none), and that slot's outward direction is the throw's.
    if (slot == nullptr)
    {
        slot = m_hold->GetSlots().FindNearestSlot(entity.GetPosition());
        if (entity.HasEntityFlag(Entity::EF_Spawned))
        {
            entity.SetPosition(slot != nullptr ? slot->GetPosition(&entity, 0.0f)
                                               : GetEntity().GetPosition());
        }
    }
    // The unit's own heading serves as the direction when the hold has no slot to give one. The
    // two parts are the world's x and z.
    Math::Vector2f direction{entity.GetHeading().x, entity.GetHeading().z};
    if (slot != nullptr && g_World != nullptr)
    {
        Math::Vector2f facing;
        slot->GetFacing(facing);
        // Turns the slot's facing by a random angle between -30 and 30 degrees. A facing of (1, 0)
        // turned by 30 degrees becomes about (0.866, 0.5).
        const float turn =
            g_World->GetRandRange(-kThrowTurnDegrees, kThrowTurnDegrees, kThrowTurnDraw) *
            kDegreesToRadians;
        const float c = Numbrel::Cos(turn);
        const float s = Numbrel::Sin(turn);
        direction = {facing.x * c - facing.y * s, facing.x * s + facing.y * c};
    }
    const float length = Numbrel::Sqrt(direction.x * direction.x + direction.y * direction.y);
    // Brings the direction to length 1 so that the drawn distance is the real one. A zero
    // direction is left alone, which avoids a division by zero and makes the unit land where it
    // stands.
    if (length > 0.0f)
    {
        direction = {direction.x / length, direction.y / length};
    }
    // Checked after the unit has been moved to its slot, so a unit without a knockback state still
    // comes out there and is just not thrown.
    StateKnockback* knockback = KnockbackStateOf(entity);
    if (knockback == nullptr || g_World == nullptr)
    {
        return;
    }
    const float distance =
        g_World->GetRandRange(kThrowDistanceMin, kThrowDistanceMax, kThrowDistanceDraw);
    const Math::Vector3f& at = entity.GetPosition();
    // From x 10, z 20 with direction (0.866, 0.5) and a distance of 8, the destination is about x
    // 16.93, z 24. The height is kept, and the knockback itself looks for a passable landing.
    ThrowTo({at.x + direction.x * distance, at.y, at.z + direction.y * distance}, knockback);
}

// A throw whose destination is the unit's own position, so it goes through the same knockback
// state without travelling.
void HoldExt::KnockDownInPlace(Entity& entity)
{
    if (StateKnockback* knockback = KnockbackStateOf(entity))
    {
        ThrowTo(entity.GetPosition(), knockback);
    }
}

// Switches the hold's hardpoints by the number of squads inside. Only hardpoints named in the
// activation list are touched, the others keep their state. It has to run after each change in the
// number of squads.
void HoldExt::UpdateHardpoints()
{
    const HoldExtInfo* info = Info();
    CombatExt* combat = CombatExt::Of(GetEntity());
    if (info == nullptr || combat == nullptr || info->hardpointActivationList.empty())
    {
        return;
    }
    const size_t squads = m_hold->CountSquads(nullptr);
    for (size_t i = 0; i < combat->GetHardpointCount(); ++i)
    {
        WeaponHardPoint* hardpoint = combat->GetHardpointAt(i);
        const auto entry =
            std::find_if(info->hardpointActivationList.begin(), info->hardpointActivationList.end(),
                         [hardpoint](const HoldExtInfo::HardpointActivation& activation)
                         { return activation.hardpointIndex == hardpoint->GetIndex(); });
        if (entry == info->hardpointActivationList.end())
        {
            continue;
        }
        // A count of 0 or less means active even when the hold is empty, and it is tested first so
        // that a negative count is not converted to a huge unsigned one. With a count of 2 the
        // hardpoint is off for one squad and on for two or more.
        const bool active =
            entry->squadCount <= 0 || squads >= static_cast<size_t>(entry->squadCount);
        // Hardpoints that already have the wanted state are left alone, so their weapons are not
        // switched again at each call.
        if (active == hardpoint->IsActive())
        {
            continue;
        }
        hardpoint->SetActive(active);
        if (Weapon* weapon = hardpoint->GetCurrentWeapon())
        {
            weapon->SetEnabled(active);
        }
    }
}

// Life

void HoldExt::RefreshExecution()
{
    const HoldExtInfo* info = Info();
    // A hold that gives back its ownership stays busy while it has an owner, even when empty;
    // otherwise Execute would not run again after the last squad left and the owner would never be
    // taken back.
    const bool busy =
        m_hold->HasSquadsHeld() || m_hold->HasSquadsLoading() ||
        (info != nullptr && info->revertOwnership && GetEntity().GetOwnerID() != Player::InvalidID);
    EntityController& controller = GetController();
    // Execution is not switched on for an extension that is disabled as a whole. Switching it off
    // needs no such check.
    if (busy && controller.IsEnabledExtension(EXTID_Hold))
    {
        controller.EnableExtensionExecute(EXTID_Hold);
    }
    else if (!busy)
    {
        controller.DisableExtensionExecute(EXTID_Hold);
    }
}

void HoldExt::Execute()
{
    // Comes first because the update can change the squad lists, and the steps after it decide by
    // what is left in them.
    m_hold->Update();
    TakeBackLoadingModifiersWhenDone();
    RefreshDefenderCache();
    const Entity& entity = GetEntity();
    const HoldExtInfo* info = Info();
    // Runs once the last squad is gone and none is walking in. Handing the hold to no owner also
    // ends its reason to stay busy, so the RefreshExecution at the end switches the tick off.
    if (info != nullptr && info->revertOwnership && !m_hold->HasSquadsLoading() &&
        !m_hold->HasSquadsHeld())
    {
        EjectAll(entity.GetPosition());
        if (!m_hold->IsShared())
        {
            ChangeOwner(Player::InvalidID);
        }
    }
    // A hold counts as enabled unless a modifier says otherwise. When it is switched off its
    // occupants go out on the next tick they are found inside.
    if (!BlueprintCostModifiers::Instance().IsEntityModifierEnabled(&entity, kHoldEnableModifier,
                                                                    true))
    {
        EjectAll(entity.GetPosition());
    }
    RefreshExecution();
}

void HoldExt::OnHoldKilled()
{
    Entity& entity = GetEntity();
    // Squads caught walking in are taken inside first, so they share the fate of the occupants
    // below.
    for (Squad* squad : Resolve(m_hold->GetSquadsLoading()))
    {
        LoadSquad(*squad, false, false);
    }
    const bool transport = IsTransport();
    // Taken after the loading squads were brought in and before anything is released. The branches
    // below still need these squads when the hold's own list has already been emptied.
    const std::vector<Squad*> held = Resolve(m_hold->GetSquadsHeld());
    if (m_hold->IsShared())
    {
        // The pool outlives every shared hold of its owner but the last, where it comes out.
        if (m_hold->GetSharedPool() != nullptr && OwnersOtherSharedHolds().empty())
        {
            for (Squad* squad : held)
            {
                // Unlike the transport branch this gives an unload order, because the members have
                // to be spawned again at an exit point.
                UnloadSquad(*squad);
                if (SquadHoldableExt* holdable = GetSquadHoldableExtMutable(squad))
                {
                    holdable->ClearHold();
                }
            }
        }
    }
    else if (transport)
    {
        // Passengers of a transport are only let go; they are neither killed nor ordered to run.
        EjectAll(entity.GetPosition());
        for (Squad* squad : held)
        {
            if (SquadHoldableExt* holdable = GetSquadHoldableExtMutable(squad))
            {
                holdable->ClearHold();
            }
        }
    }
    else
    {
        // Every former occupant's squad runs out once the hold has let them go.
        std::vector<uint32_t> occupants;
        for (Squad* squad : held)
        {
            occupants.insert(occupants.end(), squad->GetMemberIDs().begin(),
                             squad->GetMemberIDs().end());
        }
        // A: knocked out and invincible to team weapons; B: knocked out; C: the rest.
        std::vector<uint32_t> knockedOutInvincible;
        std::vector<uint32_t> dying;
        std::vector<Squad*> clearLater;
        for (Squad* squad : held)
        {
            bool knockedOut = false;
            // Sorts the living members into two lists. The second takes those that can be knocked
            // out without being invincible together with those that cannot be knocked out at all,
            // as both are handed to Kill below.
            for (uint32_t id : squad->GetMemberIDs())
            {
                Entity* member = FindEntity(id);
                const HealthExtInfo* info = member != nullptr ? HealthInfoOf(*member) : nullptr;
                if (member == nullptr || !member->HasEntityFlag(Entity::EF_Alive))
                {
                    continue;
                }
                const bool unconscious = info != nullptr && info->unconsciousEnabled;
                // One member that can be knocked out is enough for the squad to have its hold
                // cleared after the evacuation.
                knockedOut |= unconscious;
                if (unconscious && IsEntityInvincibleToTeamWeapons(member))
                {
                    knockedOutInvincible.push_back(id);
                }
                else
                {
                    dying.push_back(id);
                }
            }
            if (knockedOut)
            {
                clearLater.push_back(squad);
            }
        }
        // Works on ids and looks each one up again, because the death of one unit may already have
        // ended another. The alive flag is checked once more for the same reason.
        for (uint32_t id : dying)
        {
            Entity* member = FindEntity(id);
            HealthExt* health = member != nullptr ? HealthOf(*member) : nullptr;
            if (health != nullptr && member->HasEntityFlag(Entity::EF_Alive))
            {
                health->Kill(kHoldDeathKind, nullptr, nullptr, false, false);
            }
        }
        for (uint32_t id : knockedOutInvincible)
        {
            Entity* member = FindEntity(id);
            HealthExt* health = member != nullptr ? HealthOf(*member) : nullptr;
            if (health != nullptr)
            {
                // Looked up before the damage, since being knocked out can take the unit out of
                // its slot, and the eviction needs that slot for its place and direction.
                const HoldSlot* slot = m_hold->GetSlots().FindSlotOf(*member);
                // Damage equal to the current health is used here instead of Kill, and the unit is
                // then evicted by hand.
                health->ApplyDamage(health->GetHealth(), kHoldDeathKind, nullptr, nullptr);
                EvictEntity(*member, slot);
            }
        }
        // Releases whoever is still inside. The running order comes after it, when the squads are
        // no longer held, and it finds its squads through the member ids collected at the start.
        EjectAll(entity.GetPosition());
        UnloadSquadsFast(occupants);
        for (Squad* squad : clearLater)
        {
            if (FindSquad(squad->GetID()) == squad)
            {
                if (SquadHoldableExt* holdable = GetSquadHoldableExtMutable(squad))
                {
                    holdable->ClearHold();
                }
            }
        }
    }
    // The other tunnel end goes too, unless its death is what brought us here.
    Entity* linked = FindEntity(m_linkedHoldID);
    HealthExt* linkedHealth = linked != nullptr ? HealthOf(*linked) : nullptr;
    // Keeps two linked ends from killing each other in turn: the death of A kills B, and when B
    // gets here it finds the kill of A still in progress and stops.
    if (linkedHealth != nullptr && linked->HasEntityFlag(Entity::EF_Alive) &&
        !linkedHealth->IsKillInProgress())
    {
        linkedHealth->Kill(HealthExt::DK_Ragdoll, nullptr, nullptr, false, false);
    }
    RefreshExecution();
}

void HoldExt::OnEvent(const SimEvent& event)
{
    // The base class sees each event before this extension acts on it.
    EntityExtension::OnEvent(event);
    switch (event.code)
    {
        case SimEvent::SE_Removed:
            // The pool stays with the owner's other shared holds.
            if (!m_hold->IsShared() || OwnersOtherSharedHolds().empty())
            {
                // On removal the squads are let out while the hold entity and its position still
                // exist.
                EjectAll(GetEntity().GetPosition());
            }
            RefreshExecution();
            break;
        case SimEvent::SE_Killed:
            OnHoldKilled();
            break;
        case SimEvent::SE_Execute:
            Execute();
            break;
        case SimEvent::SE_CreationFinished:
            UpdateHardpoints();
            break;
        case SimEvent::SE_GameLoaded:
        {
            // The execution switch comes back with the controller's save; it is looked at again
            // only when squads come back, so a resumed game runs as the saved one.
            const bool restoring = !m_squadsToRestore.empty() || !m_loadingToRestore.empty();
            CombatHold::CombatSlotManager& seats = m_hold->GetCombatHold().GetSlotManager();
            // With the seats saved the occupants come back unseated and take their saved seats.
            seats.SetDeferAssignment(m_loadedSeats != nullptr);
            // While this is set, entering applies no loading modifiers, plays no effects and gives
            // no instant-load orders, as the saved game already contains their results. It has to
            // be cleared again before normal entries happen.
            m_hold->SetRestoring(true);
            for (Squad* squad : Resolve(m_squadsToRestore))
            {
                const ShownFlags shown = TakeShownFlags(*squad);
                LoadSquadImmediately(*squad, true, true);
                PutBackShownFlags(shown);
            }
            // Comes after the held squads, so the squads still walking in join a hold that has its
            // occupants back.
            RestoreLoadingSquads();
            if (m_loadedSeats != nullptr)
            {
                // Only now do the occupants exist in the hold, so their saved slots can be filled.
                // Assignment stays deferred until this is done, otherwise the slot manager could
                // give the places away first.
                RestoreSeats(*m_loadedSeats);
                m_loadedSeats.reset();
            }
            seats.SetDeferAssignment(false);
            m_hold->SetRestoring(false);
            // The fresh entry above gave each squad a new minimum stay. The saved ticks overwrite
            // it, which is why this follows the loading.
            for (const auto& [id, tick] : m_restoreTicks)
            {
                m_hold->SetHoldUntilTick(id, tick);
            }
            m_squadsToRestore.clear();
            m_restoreTicks.clear();
            if (m_loadedScan != nullptr)
            {
                // Put back after the entries and the seating, so that whatever these did to the
                // scan does not stay in place of the saved state.
                m_hold->GetCombatHold().SetScanState(*m_loadedScan);
                m_loadedScan.reset();
            }
            if (restoring)
            {
                RefreshExecution();
            }
            else if (m_loadedExecuting)
            {
                GetController().EnableExtensionExecute(EXTID_Hold);
            }
            m_loadedExecuting = false;
            // The hardpoints' switches are not saved: they follow the squads read back.
            UpdateHardpoints();
            break;
        }
        default:
            break;
    }
}

// Defenders

bool HoldExt::CanOccupantAttack(const Entity& occupant, const Entity& target) const
{
    // An occupant needs a slot that is enabled. After that either the hold lets its occupants fire
    // through the building or the line of fire from that particular slot decides.
    const HoldableExt* holdable = GetHoldableExt(&occupant);
    const HoldSlot* slot = holdable != nullptr ? holdable->GetSlot() : nullptr;
    if (slot == nullptr || !slot->IsEnabled())
    {
        return false;
    }
    const HoldExtInfo* info = Info();
    if (info != nullptr && info->attackThroughBuilding)
    {
        return true;
    }
    return HasLineOfFireFromSlot(target, GetEntity(), *slot);
}

// Goes through the combat slots in slot order and names each occupant once, even if it is listed
// in more than one. GetDefenderFor depends on this order when distances are equal.
std::vector<Entity*> HoldExt::CombatSlotOccupants() const
{
    std::vector<Entity*> occupants;
    for (const std::shared_ptr<HoldSlot>& slot : m_hold->GetSlots().GetSlots())
    {
        if (!slot->IsCombatSlot())
        {
            continue;
        }
        for (uint32_t id : slot->GetOccupants())
        {
            Entity* occupant = FindEntity(id);
            if (occupant != nullptr &&
                std::find(occupants.begin(), occupants.end(), occupant) == occupants.end())
            {
                occupants.push_back(occupant);
            }
        }
    }
    return occupants;
}

// Finds the occupant that answers an attacker. The last answer is kept as long as that defender is
// alive, spawned and able to attack; otherwise the nearest able occupant replaces it. The cache
// thereby avoids a line of fire test for all occupants on each call.
Entity* HoldExt::GetDefenderFor(const Entity& attacker)
{
    const uint32_t attackerID = attacker.GetID();
    const auto cached =
        std::find_if(m_defenderCache.begin(), m_defenderCache.end(),
                     [attackerID](const auto& pair) { return pair.first == attackerID; });
    if (cached != m_defenderCache.end())
    {
        Entity* defender = FindEntity(cached->second);
        if (defender != nullptr && defender->IsAliveAndSpawned() &&
            CanOccupantAttack(*defender, attacker))
        {
            return defender;
        }
    }
    std::vector<Entity*> occupants = CombatSlotOccupants();
    // The sort is stable, so occupants at the same distance keep their slot order and the choice
    // comes out the same on every machine.
    SortByDistanceStable(occupants, attacker.GetPosition().x, attacker.GetPosition().z);
    for (Entity* occupant : occupants)
    {
        if (occupant->IsAliveAndSpawned() && CanOccupantAttack(*occupant, attacker))
        {
            // The cache has not been changed since the search, so the iterator is still valid.
            // Overwriting the defender keeps the sorting, which goes by the attacker.
            if (cached != m_defenderCache.end())
            {
                cached->second = occupant->GetID();
            }
            else
            {
                // Kept sorted by attacker id, one pair per attacker.
                const auto at =
                    std::lower_bound(m_defenderCache.begin(), m_defenderCache.end(), attackerID,
                                     [](const auto& pair, uint32_t id) { return pair.first < id; });
                // With attackers 4 and 9 in the cache, attacker 7 goes between them. LoadExt
                // refuses a cache that is not sorted, so a plain append would make later saves
                // unreadable.
                m_defenderCache.insert(at, {attackerID, occupant->GetID()});
            }
            return occupant;
        }
    }
    if (cached != m_defenderCache.end())
    {
        // Nobody can answer this attacker any more, so the old pair goes instead of being tested
        // again at each call.
        m_defenderCache.erase(cached);
    }
    return nullptr;
}

// Adds to the caller's list without repeating ids already in it. The result says whether some
// occupant can attack, even if that occupant had been listed before.
bool HoldExt::CollectDefenders(const Entity& attacker, std::vector<uint32_t>& defenders) const
{
    bool any = false;
    for (const Entity* occupant : CombatSlotOccupants())
    {
        if (CanOccupantAttack(*occupant, attacker))
        {
            any = true;
            if (std::find(defenders.begin(), defenders.end(), occupant->GetID()) == defenders.end())
            {
                defenders.push_back(occupant->GetID());
            }
        }
    }
    return any;
}

void HoldExt::RefreshDefenderCache()
{
    // Runs once in ten ticks, shifted by the entity id so that holds do not all do it in the same
    // tick. A hold with id 37 does it at ticks 3, 13, 23 and so on.
    if (m_defenderCache.empty() || g_World == nullptr ||
        (g_World->GetTick() + GetEntity().GetID()) % 10 != 0)
    {
        return;
    }
    // Only the pair with the lowest attacker id can survive, and only if its defender can still
    // attack. The other pairs are dropped and found afresh by GetDefenderFor when they are asked
    // for.
    const std::pair<uint32_t, uint32_t> first = m_defenderCache.front();
    m_defenderCache.clear();
    const Entity* attacker = FindEntity(first.first);
    const Entity* defender = FindEntity(first.second);
    if (attacker != nullptr && defender != nullptr && CanOccupantAttack(*defender, *attacker))
    {
        m_defenderCache.push_back(first);
    }
}

bool HoldExt::PerformCommand(const WorldCommand& command)
{
    Target target;
    // Only an attack on something other than a bare position is handled. False leaves any other
    // command to whoever else may take it.
    if (command.GetCommandID() != CMD_Attack || !CombatExt::ReadAttackTarget(command, target) ||
        target.GetKind() == Target::TK_Position)
    {
        return false;
    }
    // The occupants are seated for it and the held squads ordered at it (a shared hold's pool
    // is out of the world: nobody to order).
    CombatHold& combat = m_hold->GetCombatHold();
    // The target is set before the slots are assigned, because the seating is done for it.
    combat.SetTarget(target);
    combat.AssignSlots();
    if (!m_hold->IsShared())
    {
        combat.OrderHeldSquadsToAttack(m_hold->GetSquadsHeld());
    }
    return true;
}

uint32_t HoldExt::DefaultCommand(const Entity* entity, const Math::Vector3f& /*position*/) const
{
    // Zero means that the hold has no default command for the entity.
    if (entity == nullptr || !IsValidAttackTarget(entity, &GetEntity(), true, true, true))
    {
        return 0;
    }
    // One occupant with a ranged weapon is enough to offer an attack. Occupants without one cannot
    // be the reason for it.
    for (uint32_t id : m_hold->GetCombatHold().GetOccupants())
    {
        const Entity* occupant = FindEntity(id);
        const CombatExt* combat = occupant != nullptr ? CombatExt::Of(*occupant) : nullptr;
        if (combat != nullptr && combat->GetRangedWeapon() != nullptr)
        {
            return CMD_Attack;
        }
    }
    return 0;
}

// Persistence and checks

void HoldExt::SaveExt(fs::Chunky& chunky) const
{
    // LoadExt reads the fields in exactly this order, so a change here needs the same change there
    // and a new version.
    chunky.WriteDataChunk("HDET", kSaveVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    // A shared hold's pool is its owner's to save; the hold keeps the squads walking into it.
    const std::vector<uint32_t> held =
        m_hold->IsShared() ? std::vector<uint32_t>{} : m_hold->GetSquadsHeld();
    const std::vector<uint32_t> loading =
        m_hold->IsShared() ? SquadsWalkingIn() : m_hold->GetSquadsLoading();
    // Held squads go first and loading squads after them; the reader tells them apart by the count
    // of held ones that follows. Held {4, 7} and loading {9} are written as 3, 4, 7, 9 and then 2
    // with the ticks of 4 and 7.
    out.WriteUInt32(static_cast<uint32_t>(held.size() + loading.size()));
    for (uint32_t id : held)
    {
        out.WriteUInt32(id);
    }
    for (uint32_t id : loading)
    {
        out.WriteUInt32(id);
    }
    // Version 2: the count of held squads (the first ids) and the hold-until tick of each, then
    // whether the extension executes (the controller does not keep it).
    out.WriteUInt32(static_cast<uint32_t>(held.size()));
    for (uint32_t id : held)
    {
        const Hold::HoldSquadRecord* record = m_hold->FindRecord(id);
        // A squad without a record is saved with tick 0, which is the same as having no minimum
        // stay left.
        out.WriteInt32(record != nullptr ? record->holdUntilTick : 0);
    }
    out.WriteBool(GetController().IsExtensionExecuteEnabled(EXTID_Hold));
    // Version 3: where the combat hold's scan stands and what it last found.
    const CombatHold::ScanState scan = m_hold->GetCombatHold().GetScanState();
    out.WriteUInt32(scan.ticksUntilScan);
    out.WriteBool(scan.rescanPending);
    out.WriteBool(scan.hadTargets);
    out.WriteUInt32(static_cast<uint32_t>(scan.closeEnemies.size()));
    for (uint32_t id : scan.closeEnemies)
    {
        out.WriteUInt32(id);
    }
    // Version 4: the members of loading squads still walking in, then those already inside.
    for (const EntityGroupObs* group : {&m_entitiesLoading, &m_entitiesLoaded})
    {
        out.WriteUInt32(static_cast<uint32_t>(group->GetCount()));
        for (uint32_t id : group->GetIDs())
        {
            out.WriteUInt32(id);
        }
    }
    // Version 5: the defender cache, then the loading modifiers in force.
    out.WriteUInt32(static_cast<uint32_t>(m_defenderCache.size()));
    for (const auto& [attacker, defender] : m_defenderCache)
    {
        out.WriteUInt32(attacker);
        out.WriteUInt32(defender);
    }
    out.WriteBool(m_loadingModifiers != nullptr);
    if (m_loadingModifiers != nullptr)
    {
        // The applied set writes itself into the same chunk, right behind the mark that it exists.
        // The reader must consume it at that place or the fields after it would be read from the
        // wrong position.
        m_loadingModifiers->Save(chunky);
    }
    // Version 6: the ordered target and the occupants on their way out, then the seats: each
    // slot's state, timer and occupants, then the slot manager's lists.
    WriteSavedTarget(out, scan.target);
    out.WriteUInt32(scan.targetEntityID);
    WriteSavedIDs(out, scan.leaving);
    const std::vector<std::shared_ptr<HoldSlot>>& slots = m_hold->GetSlots().GetSlots();
    out.WriteUInt32(static_cast<uint32_t>(slots.size()));
    // The slots carry their ids, so RestoreSeats finds them by id and does not depend on their
    // position in the list.
    for (const std::shared_ptr<HoldSlot>& slot : slots)
    {
        out.WriteInt32(slot->GetSlotID());
        out.WriteInt32(slot->GetState());
        out.WriteInt32(slot->GetDisableTimer());
        WriteSavedIDs(out, slot->GetOccupants());
    }
    const CombatHold::CombatSlotManager::SavedSeats seats =
        m_hold->GetCombatHold().GetSlotManager().GetSavedSeats();
    for (const std::vector<int32_t>* list : {&seats.freeSlots, &seats.occupiedSlots})
    {
        out.WriteUInt32(static_cast<uint32_t>(list->size()));
        for (int32_t id : *list)
        {
            out.WriteInt32(id);
        }
    }
    WriteSavedIDs(out, seats.unplaced);
    out.WriteUInt32(static_cast<uint32_t>(seats.ratings.size()));
    for (const auto& entry : seats.ratings)
    {
        out.WriteUInt32(entry.entityID);
        out.WriteInt32(entry.armourType);
        out.WriteFloat(entry.rating);
    }
    out.WriteUInt32(static_cast<uint32_t>(seats.requests.size()));
    for (const auto& request : seats.requests)
    {
        out.WriteInt32(request.assignedSlot);
        out.WriteUInt32(request.entityID);
        WriteSavedTarget(out, request.target);
        out.WriteUInt32(request.requestTime);
    }
    chunky.PopChunk();
}

// Reads the version 6 part in the order SaveExt writes it. Damage is reported by an exception,
// unlike the checks in LoadExt that return false. The caller has not changed its own fields at
// that point.
std::unique_ptr<HoldExt::LoadedSeats> HoldExt::ReadSeats(fs::Chunky& chunky)
{
    using CSM = CombatHold::CombatSlotManager;
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    auto loaded = std::make_unique<LoadedSeats>();
    loaded->target = ReadSavedTarget(in, "HDET");
    loaded->targetEntityID = in.ReadUInt32();
    loaded->leaving = ReadSavedIDs(chunky, "HDET leaving", true);
    const uint32_t slots = ReadSavedCount(chunky, 16, kMaxSavedSquads, "HDET slots");
    for (uint32_t i = 0; i < slots; ++i)
    {
        LoadedSeats::Slot slot;
        slot.slotID = in.ReadInt32();
        const int32_t state = in.ReadInt32();
        slot.disableTimer = in.ReadInt32();
        // The state is checked as a plain number before it is cast, so no value outside the two
        // known states gets into the enum.
        if (slot.slotID < 0 || (state != HoldSlot::SS_Enabled && state != HoldSlot::SS_Disabled))
        {
            throw fs::Chunky::Exception("HDET: damaged slot");
        }
        slot.state = static_cast<HoldSlot::SlotState>(state);
        slot.occupants = ReadSavedIDs(chunky, "HDET slot occupants", true);
        // A slot has a fixed capacity, so a longer list cannot come from a valid save and is
        // refused before RestoreSaved sees it.
        if (slot.occupants.size() > HoldSlot::kOccupantCapacity)
        {
            throw fs::Chunky::Exception("HDET: too many slot occupants");
        }
        loaded->slots.push_back(std::move(slot));
    }
    for (std::vector<int32_t>* list : {&loaded->seats.freeSlots, &loaded->seats.occupiedSlots})
    {
        const uint32_t count = ReadSavedCount(chunky, 4, kMaxSavedSquads, "HDET seat slots");
        for (uint32_t i = 0; i < count; ++i)
        {
            list->push_back(in.ReadInt32());
        }
    }
    loaded->seats.unplaced = ReadSavedIDs(chunky, "HDET unplaced", true);
    // The 12 matches the three four-byte fields of one entry: entity id, armour type and rating.
    const uint32_t ratings = ReadSavedCount(chunky, 12, kMaxSavedEntities, "HDET ratings");
    for (uint32_t i = 0; i < ratings; ++i)
    {
        CSM::RatingEntry entry;
        entry.entityID = in.ReadUInt32();
        entry.armourType = in.ReadInt32();
        entry.rating = in.ReadFloat();
        // NaN compares false with every number, so ratings could not be put in order with one
        // among them.
        if (std::isnan(entry.rating))
        {
            throw fs::Chunky::Exception("HDET: damaged rating");
        }
        loaded->seats.ratings.push_back(entry);
    }
    const uint32_t requests = ReadSavedCount(chunky, 16, kMaxSavedEntities, "HDET requests");
    for (uint32_t i = 0; i < requests; ++i)
    {
        CSM::PlacementRequest request;
        request.assignedSlot = in.ReadInt32();
        request.entityID = in.ReadUInt32();
        request.target = ReadSavedTarget(in, "HDET");
        request.requestTime = in.ReadUInt32();
        // A request may have -1 as its slot, and only numbers below that are damage.
        if (request.assignedSlot < -1)
        {
            throw fs::Chunky::Exception("HDET: damaged request");
        }
        loaded->seats.requests.push_back(request);
    }
    return loaded;
}

// Fills the slots first and the slot manager's lists second. Slots the hold does not have are
// skipped and occupants that no longer exist are left out, so a save can be restored even if some
// units did not come back.
void HoldExt::RestoreSeats(const LoadedSeats& loaded)
{
    for (const LoadedSeats::Slot& saved : loaded.slots)
    {
        HoldSlot* slot = m_hold->GetSlots().FindSlot(saved.slotID);
        if (slot == nullptr)
        {
            continue;
        }
        std::vector<Entity*> occupants;
        for (uint32_t id : saved.occupants)
        {
            if (Entity* occupant = FindEntity(id))
            {
                occupants.push_back(occupant);
            }
        }
        slot->RestoreSaved(saved.state, saved.disableTimer, occupants);
    }
    m_hold->GetCombatHold().GetSlotManager().RestoreSeats(loaded.seats);
}

// Reads everything into local variables and takes it over only after the chunk has been read
// completely, so a refused save does not leave this extension half loaded. Squads do not enter
// here; their ids wait for the game-loaded event.
bool HoldExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (!EntityExtension::LoadExt(chunky, version))
    {
        return false;
    }
    const uint32_t layout = chunky.ReadDataChunk("HDET", kSaveVersion).GetVersion();
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const uint32_t count = in.ReadUInt32();
    // The count is limited before the loop uses it, so a damaged number cannot make the reader
    // fill memory with ids.
    if (layout < 1 || layout > kSaveVersion || count > kMaxSavedSquads)
    {
        chunky.PopChunk();
        return false;
    }
    std::vector<uint32_t> ids;
    for (uint32_t i = 0; i < count; ++i)
    {
        ids.push_back(in.ReadUInt32());
    }
    std::vector<int32_t> ticks;
    bool executing = m_loadedExecuting;
    if (layout >= 2)
    {
        const uint32_t held = in.ReadUInt32();
        // The held squads are the first of the ids read above, so there cannot be more of them
        // than ids.
        if (held > count)
        {
            chunky.PopChunk();
            return false;
        }
        for (uint32_t i = 0; i < held; ++i)
        {
            ticks.push_back(in.ReadInt32());
        }
        executing = in.ReadBool();
    }
    CombatHold::ScanState scan;
    const bool hasScan = layout >= 3;
    if (hasScan)
    {
        scan.ticksUntilScan = in.ReadUInt32();
        scan.rescanPending = in.ReadBool();
        scan.hadTargets = in.ReadBool();
        const uint32_t enemies = in.ReadUInt32();
        if (enemies > kMaxSavedSquads)
        {
            chunky.PopChunk();
            return false;
        }
        for (uint32_t i = 0; i < enemies; ++i)
        {
            scan.closeEnemies.push_back(in.ReadUInt32());
        }
    }
    std::unique_ptr<std::pair<std::vector<uint32_t>, std::vector<uint32_t>>> entities;
    if (layout >= 4)
    {
        entities = std::make_unique<std::pair<std::vector<uint32_t>, std::vector<uint32_t>>>();
        for (std::vector<uint32_t>* list : {&entities->first, &entities->second})
        {
            const uint32_t size = in.ReadUInt32();
            if (size > kMaxSavedEntities)
            {
                chunky.PopChunk();
                return false;
            }
            for (uint32_t i = 0; i < size; ++i)
            {
                list->push_back(in.ReadUInt32());
            }
        }
    }
    std::vector<std::pair<uint32_t, uint32_t>> cache;
    std::unique_ptr<AppliedModifierSet> loadingModifiers;
    if (layout >= 5)
    {
        const uint32_t pairs = in.ReadUInt32();
        if (pairs > kMaxSavedEntities)
        {
            chunky.PopChunk();
            return false;
        }
        for (uint32_t i = 0; i < pairs; ++i)
        {
            const uint32_t attacker = in.ReadUInt32();
            cache.emplace_back(attacker, in.ReadUInt32());
        }
        // GetDefenderFor inserts by binary search and needs the pairs in order of attacker id.
        if (!std::is_sorted(cache.begin(), cache.end()))
        {
            chunky.PopChunk();
            return false;
        }
        if (in.ReadBool())
        {
            loadingModifiers = ModMatchRules::Instance().MakeAppliedModifierSet();
            if (loadingModifiers != nullptr)
            {
                loadingModifiers->Load(chunky);
            }
        }
    }
    std::unique_ptr<LoadedSeats> seats;
    if (layout >= 6)
    {
        seats = ReadSeats(chunky);
    }
    chunky.PopChunk();
    // From here on nothing can refuse the save any more, and the fields are replaced.
    m_loadedSeats = std::move(seats);
    m_defenderCache = std::move(cache);
    // The saved applications replace these without taking them back: the loaded modifier
    // tables hold exactly the saved ones.
    m_loadingModifiers = std::move(loadingModifiers);
    m_loadedExecuting = executing;
    // The scan state is saved in two places: its counters and enemies with version 3, its target
    // and leaving list with version 6. They are joined here; an older save leaves the latter at
    // their defaults.
    if (hasScan && m_loadedSeats != nullptr)
    {
        scan.target = m_loadedSeats->target;
        scan.targetEntityID = m_loadedSeats->targetEntityID;
        scan.leaving = m_loadedSeats->leaving;
    }
    m_loadedScan = hasScan ? std::make_unique<CombatHold::ScanState>(scan) : nullptr;
    m_loadedEntities = std::move(entities);
    m_squadsToRestore.clear();
    m_restoreTicks.clear();
    m_loadingToRestore.clear();
    // Before version 2 every saved squad counts as held.
    const size_t heldCount = layout >= 2 ? ticks.size() : ids.size();
    for (size_t i = 0; i < ids.size(); ++i)
    {
        const uint32_t id = ids[i];
        std::vector<uint32_t>& list = i < heldCount ? m_squadsToRestore : m_loadingToRestore;
        // Squads that do not exist and ids already listed are left out, so no squad is entered
        // twice or counted as both held and loading.
        if (FindSquad(id) != nullptr &&
            std::find(m_squadsToRestore.begin(), m_squadsToRestore.end(), id) ==
                m_squadsToRestore.end() &&
            std::find(m_loadingToRestore.begin(), m_loadingToRestore.end(), id) ==
                m_loadingToRestore.end())
        {
            list.push_back(id);
            if (i < ticks.size())
            {
                // The tick is stored with its squad's id, so skipping a squad does not shift the
                // others. With ids 4, 7, 9 and ticks for 4 and 7, a missing squad 4 leaves 7 as
                // held with its own tick and 9 as loading.
                m_restoreTicks.emplace_back(id, ticks[i]);
            }
        }
    }
    return true;
}

void HoldExt::GetSyncToken(CRCBlock& block) const
{
    // The keys are looked up once and kept in statics, since the names do not change between
    // calls.
    static const auto key = [](const char* name)
    { return keyedCRCEntry::s_dictionary.GetKey(name); };
    static const Dictionary::Key s_section = key("Type: HoldExt");
    static const Dictionary::Key s_loading = key("EntLoading");
    static const Dictionary::Key s_loaded = key("EntLoaded");
    EntityExtension::GetSyncToken(block);
    PushCRCSection(block, s_section);
    // At any level the two group sizes go into the token; the ids themselves do not.
    AddCRCValues(block, CRCField{s_loading, static_cast<uint32_t>(m_entitiesLoading.GetCount())},
                 CRCField{s_loaded, static_cast<uint32_t>(m_entitiesLoaded.GetCount())});
    // The record at the normal level; with the combat hold in full at the high one.
    const int32_t level = g_World != nullptr ? g_World->SyncCheckingLevel() : 0;
    if (level == SimManager::SCL_Normal || level == SimManager::SCL_High)
    {
        m_hold->GetSyncToken(block);
    }
    if (level == SimManager::SCL_High)
    {
        m_hold->GetCombatHold().GetFullSyncToken(block);
    }
    PopCRCSection(block);
    // Only the first cached pair is added, in a section of its own after the extension's section
    // has been closed.
    if (level == SimManager::SCL_High && !m_defenderCache.empty())
    {
        static const Dictionary::Key s_cache = key("Cached Attacker To Defender IDs");
        static const Dictionary::Key s_attacker = key("Attacker");
        static const Dictionary::Key s_defender = key("Defender");
        PushCRCSection(block, s_cache);
        AddCRCValues(block, CRCField{s_attacker, m_defenderCache.front().first},
                     CRCField{s_defender, m_defenderCache.front().second});
        PopCRCSection(block);
    }
}

std::string HoldExt::GetDebugString() const
{
    const Entity& entity = GetEntity();
    std::string text = "HoldExt:\n";
    if (entity.GetOwnerID() != Player::InvalidID)
    {
        text += "Owner(" + std::to_string(entity.GetOwnerID()) + ")\n";
    }
    text += "Loading(" + std::to_string(m_entitiesLoading.GetCount()) + ") Loaded(" +
            std::to_string(m_entitiesLoaded.GetCount()) + ") InHold(" +
            std::to_string(m_hold->CountHeldInfantry()) + ")\n";
    // Lists the members that are alive and spawned, so fewer lines can appear than the counts
    // above them say.
    auto appendEntities = [&text](const std::vector<uint32_t>& ids)
    {
        for (uint32_t id : ids)
        {
            const Entity* member = FindEntity(id);
            if (member != nullptr && member->IsAliveAndSpawned())
            {
                const PropertyBagGroup* blueprint = member->GetBlueprint();
                text += " " + (blueprint != nullptr ? blueprint->GetFilename() : std::string()) +
                        " - " + std::to_string(id) + "\n";
            }
        }
    };
    text += "\nEntities Loading:\n";
    appendEntities(m_entitiesLoading.GetIDs());
    text += "\nEntities Loaded:\n";
    appendEntities(m_entitiesLoaded.GetIDs());
    text += "\n";
    m_hold->AppendDebugString(text);
    if (const Entity* linked = FindEntity(m_linkedHoldID))
    {
        const PropertyBagGroup* blueprint = linked->GetBlueprint();
        text +=
            "\nLinked Hold: " + (blueprint != nullptr ? blueprint->GetFilename() : std::string()) +
            " - " + std::to_string(m_linkedHoldID) + "\n";
    }
    return text;
}

// Accepts null and gives null for an entity without a controller or this extension, so callers can
// pass the result of FindEntity straight in.
HoldExt* GetEntityHoldExt(const Entity* entity)
{
    EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    return controller != nullptr ? ExtensionCast<HoldExt*>(controller->QI(EXTID_Hold)) : nullptr;
}
