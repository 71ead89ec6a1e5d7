/*
 * Answers questions about entities, squads and targets: life, consciousness, movement, kind,
 * health, revival and recent combat. An answer is usually found by going from the object to its
 * controller and on to an extension or state, or from its blueprint to a property bag, with a
 * missing link giving a fixed answer. Squad questions often put the entity question to each
 * member, and since squads hold member ids, members are looked up in g_World on every call. Time
 * windows are measured in world ticks and share IsTickWithinWindow. Nearly everything here only
 * reads; ClearGroupPostureSuggestion changes the entities it is given.
 */
#include "game/gamemod/simulation/queries/queryhelpers.h"

#include <set>
#include <string>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/util/attrib/attributesinterface.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/knockbackext.h"
#include "game/gamemod/simulation/extensions/movingext.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/extensions/squadloadoutext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/squadloadout.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/queries/combatrecord.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/squadscanrecord.h"
#include "game/gamemod/simulation/weapon/weaponservices.h"

namespace
{
const BlueprintAccess& Blueprints()
{
    return BlueprintAccess::Instance();
}

bool HasBag(const Entity* entity, const char* key)
{
    return entity != nullptr && Blueprints().HasBag(entity->GetBlueprint(), key);
}

// Flags are read as numbers with 0 as the default, so an absent bag or field counts as off and
// every value other than 0 as on.
bool BagFlag(const Entity* entity, const char* bag, const char* field)
{
    return entity != nullptr &&
           Blueprints().GetValue(entity->GetBlueprint(), bag, field, 0.0f) != 0.0f;
}

// The null checks along the chain let callers pass the result straight into a cast and test only
// once; a null there can mean no entity, no controller or no such extension.
Extension* EntityExt(const Entity* entity, int32_t id)
{
    const EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    return controller != nullptr ? controller->QI(id) : nullptr;
}

Extension* SquadExt(const Squad* squad, int32_t id)
{
    const SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    return controller != nullptr ? controller->QI(id) : nullptr;
}

// Null covers both a missing controller and a controller with no state running.
const BaseState* CurrentState(const ControllerBase* controller)
{
    return controller != nullptr ? controller->GetStateProcessor().GetCurrentState() : nullptr;
}

bool SquadInState(const Squad* squad, int32_t stateID)
{
    const BaseState* state = CurrentState(squad != nullptr ? squad->GetController() : nullptr);
    return state != nullptr && state->GetStateID() == stateID;
}

template <typename Test>
bool AnyMember(const Squad* squad, bool spawnedOnly, Test test)
{
    return AnySquadMember(squad, spawnedOnly,
                          [&test](const Entity* member) { return test(member); });
}

constexpr uint32_t kDetectionClassCombat = 0x80;

// The type is compared before the bag is queried, so a blueprint of another group type or one
// still loading gives null. The callers at the end pass 0 for entity blueprints and 1 for squad
// blueprints.
template <typename Bag>
const Bag* BagOf(const PropertyBagGroup* blueprint, int32_t groupType)
{
    return blueprint != nullptr && blueprint->GetType() == groupType && blueprint->IsLoadComplete()
               ? Query<Bag>(*blueprint)
               : nullptr;
}

const SquadCombatBehaviourExt* CombatBehaviourOf(const Squad* squad)
{
    return dynamic_cast<const SquadCombatBehaviourExt*>(SquadExt(squad, SEXTID_CombatBehaviour));
}

const TypeExtInfo* TypeInfoOf(const Entity* entity)
{
    const PropertyBagGroup* blueprint = entity != nullptr ? entity->GetBlueprint() : nullptr;
    return GetTypeExtInfoOrNull(blueprint);
}
}  // namespace

// ---- members and windows ----

namespace
{
// Appends the members in the order of the squad's list and drops those that GetSquadMemberAt
// refuses. The result can be shorter than the id list, so its indexes must not be used as
// positions in the squad.
void CollectSquadMembers(const Squad* squad, bool spawnedOnly, std::vector<Entity*>& members)
{
    if (squad == nullptr || g_World == nullptr)
    {
        return;
    }
    const size_t size = GetSquadMemberListSize(squad);
    members.reserve(size);
    for (size_t index = 0; index < size; ++index)
    {
        if (Entity* member = GetSquadMemberAt(squad, index, spawnedOnly))
        {
            members.push_back(member);
        }
    }
}
}  // namespace

std::vector<Entity*> GetSquadMembers(const Squad* squad, bool spawnedOnly)
{
    std::vector<Entity*> members;
    CollectSquadMembers(squad, spawnedOnly, members);
    return members;
}

// Gives the same members as GetSquadMembers, but collected into a ScratchVector.
ScratchVector<Entity*> GetSquadMembersLent(const Squad* squad, bool spawnedOnly)
{
    ScratchVector<Entity*> members;
    CollectSquadMembers(squad, spawnedOnly, members.Get());
    return members;
}

// Counts the ids in the list, including those of members that no longer resolve or are not
// spawned. Use it as the bound for GetSquadMemberAt, not as a head count.
size_t GetSquadMemberListSize(const Squad* squad)
{
    return squad != nullptr && g_World != nullptr ? squad->GetMemberIDs().size() : 0;
}

// Null does not mark the end of the list: a member that is gone or unspawned also gives null, so a
// loop has to go on to the full list size.
Entity* GetSquadMemberAt(const Squad* squad, size_t index, bool spawnedOnly)
{
    if (squad == nullptr || g_World == nullptr || index >= squad->GetMemberIDs().size())
    {
        return nullptr;
    }
    Entity* member = g_World->GetEntityFromID(squad->GetMemberIDs()[index]);
    return member != nullptr && (!spawnedOnly || member->HasEntityFlag(Entity::EF_Spawned))
               ? member
               : nullptr;
}

bool IsTickWithinWindow(int32_t tick, int32_t window)
{
    // A tick of -1 stands for "it never happened" and must be caught here, since early in a match
    // a large window would otherwise accept it.
    if (tick == -1)
    {
        return false;
    }
    // The subtraction is done in 64 bits so that it cannot overflow. The window is inclusive: at
    // tick 100 with a window of 10, tick 90 passes and tick 89 does not. A tick later than now
    // gives a negative age and passes for a window of 0 or more.
    const int64_t now = g_World != nullptr ? static_cast<int64_t>(g_World->GetTick()) : 0;
    return static_cast<int64_t>(window) >= now - static_cast<int64_t>(tick);
}

// ---- alive and spawned ----

bool IsEntityAliveAndSpawned(const Entity* entity)
{
    return entity != nullptr && entity->IsAliveAndSpawned();
}

bool IsAnySquadMemberAliveAndSpawned(const Squad* squad)
{
    // Unspawned members are not filtered out beforehand, because the test itself demands both
    // alive and spawned.
    return AnyMember(squad, false, [](const Entity* e) { return IsEntityAliveAndSpawned(e); });
}

bool IsAnySquadMemberAlive(const Squad* squad)
{
    return AnyMember(squad, false,
                     [](const Entity* e) { return e->HasEntityFlag(Entity::EF_Alive); });
}

bool IsTargetAliveAndSpawned(const Target& target)
{
    switch (target.GetKind())
    {
        case Target::TK_Entity:
            return IsEntityAliveAndSpawned(target.GetEntity());
        case Target::TK_Squad:
            return IsAnySquadMemberAliveAndSpawned(target.GetSquad());
        // Positions, directions, players and empty targets have no life to test and answer false.
        default:
            return false;
    }
}

bool IsConstTargetAlive(const Target& target)
{
    // A player target is judged by whether the player is still in the game; other kinds fall
    // through to the entity and squad rule.
    if (target.GetKind() == Target::TK_Player)
    {
        const Player* player = target.GetPlayer();
        return player != nullptr && !player->IsOutOfGame();
    }
    return IsTargetAliveAndSpawned(target);
}

// ---- consciousness ----

namespace
{
// Counts as conscious: no entity, no health, or not lying unconscious.
bool CountsAsConscious(const Entity* entity)
{
    return entity == nullptr || HealthRecord::Of(*entity) == nullptr ||
           !IsEntityUnconscious(entity);
}
}  // namespace

bool IsAnyEntityConscious(const std::vector<Entity*>& entities)
{
    // An empty list gives false, while a null entry counts as conscious and gives true.
    return std::any_of(entities.begin(), entities.end(), CountsAsConscious);
}

bool IsAnySquadMemberConscious(const Squad* squad)
{
    return AnySquadMember(squad, false, CountsAsConscious);
}

// Only spawned members are asked here, whereas IsAnySquadMemberConscious looks at all of them. The
// two are not opposites: a mixed squad answers true to both.
bool IsAnySquadMemberUnconscious(const Squad* squad)
{
    return AnyMember(squad, true, [](const Entity* e) { return IsEntityUnconscious(e); });
}

// Both conditions must hold for the same member; an unconscious member without the flag next to a
// conscious one with it does not count.
bool SquadHasHunkeringUnconsciousMember(const Squad* squad)
{
    return AnyMember(
        squad, false,
        [](const Entity* e)
        { return IsEntityUnconscious(e) && BagFlag(e, "health_ext", "cause_squad_to_hunker"); });
}

bool IsEntityUnconsciousOnDeath(const Entity* entity)
{
    // The flag sits inside the bag's "unconscious_on_death" table, which the named values do
    // not reach: the health bag answers, where the blueprint has one.
    const PropertyBagGroup* blueprint = entity != nullptr ? entity->GetBlueprint() : nullptr;
    if (const HealthExtInfo* health =
            blueprint != nullptr ? QueryHealthExtInfo(*blueprint) : nullptr)
    {
        return health->unconsciousEnabled;
    }
    // Reached only when there is no health bag to ask; a null entity also ends here and gives
    // false.
    return BagFlag(entity, "health_ext", "unconscious_on_death");
}

bool IsEntityRagdollOnDeath(const Entity* entity)
{
    return BagFlag(entity, "health_ext", "death_ragdoll");
}

// ---- states and movement ----

bool HasHoldExtInfo(const Entity* entity)
{
    return entity != nullptr && Blueprints().HasBag(entity->GetBlueprint(), "hold_ext");
}

bool IsSharedHold(const Entity* entity)
{
    return HasHoldExtInfo(entity) &&
           Blueprints().GetValue(entity->GetBlueprint(), "hold_ext", "shared_hold", 0.0f) != 0.0f;
}

bool IsEntityInState(const Entity* entity, int32_t stateID)
{
    const BaseState* state = CurrentState(entity != nullptr ? entity->GetController() : nullptr);
    return state != nullptr && state->GetStateID() == stateID;
}

bool IsEntityOutOfControl(const Entity* entity)
{
    return IsEntityInState(entity, kEntityStateOutOfControl);
}

// Two things are required: the Move state is active and the dynamics report that they are moving.
// An entity whose Move state is active but whose dynamics give another result is not moving.
bool IsEntityMoving(const Entity* entity)
{
    const EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    if (controller == nullptr || controller->IsStateActive(kEntityStateMove) == nullptr)
    {
        return false;
    }
    const EntityDynamics* dynamics = controller->GetDynamics();
    return dynamics != nullptr && dynamics->GetMoveResult() == EntityDynamics::MR_Moving;
}

bool AreAnyEntitiesMoving(const std::vector<Entity*>& entities)
{
    for (const Entity* entity : entities)
    {
        if (IsEntityMoving(entity))
        {
            return true;
        }
    }
    return false;
}

// The first test needs one member that is alive and spawned, the second any member in motion. They
// need not be the same member.
bool IsSquadMoving(const Squad* squad)
{
    return IsAnySquadMemberAliveAndSpawned(squad) &&
           AreAnyEntitiesMoving(GetSquadMembers(squad, false));
}

// Anything with dynamics other than building dynamics counts, whether or not it moves at present
// or is spawned.
bool IsEntityMobile(const Entity* entity)
{
    const EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    const EntityDynamics* dynamics = controller != nullptr ? controller->GetDynamics() : nullptr;
    return dynamics != nullptr && dynamics->GetDynamicsType() != EntityDynamics::DT_Building;
}

namespace
{
// The phase of the running Move state; -1 when it is not the current, active state.
int32_t MovePhaseOf(const Entity* entity)
{
    const EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    const BaseState* move =
        controller != nullptr ? controller->IsStateActive(kEntityStateMove) : nullptr;
    // Being active is not enough: Move must also be the state the processor currently runs.
    // Otherwise -1 is returned, which keeps the phase comparison in IsAnySquadMemberInMovePhase
    // from matching on an inactive state.
    return move != nullptr && IsEntityInState(entity, kEntityStateMove) ? move->GetCurrentState()
                                                                        : -1;
}
}  // namespace

bool IsEntityMovingNotTurning(const Entity* entity)
{
    const EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    const BaseState* move =
        controller != nullptr ? controller->IsStateActive(kEntityStateMove) : nullptr;
    // The order matters: IsEntityMoving is true only when the Move state is active, so move is
    // known to be non-null when its phase is read.
    return IsEntityMoving(entity) && move->GetCurrentState() != kMovePhaseFaceTarget;
}

bool IsAnySquadMemberInMovePhase(const Squad* squad)
{
    return AnyMember(squad, true,
                     [](const Entity* member)
                     { return MovePhaseOf(member) == kMovePhaseMoveToTarget; });
}

bool IsAnySquadMemberInKnockback(const Squad* squad)
{
    return AnyMember(squad, true,
                     [](const Entity* member) { return IsEntityInKnockback(*member); });
}

// Every obstacle is tested in turn and the first one refuses. The null check on the controller
// comes early because it also proves the entity non-null, which the later dereferences rely on.
bool CanEntityBeKnockedBack(const Entity* entity, int32_t force)
{
    const EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    if (ModMatchRules::Instance().IsBoringMeleeMode() || controller == nullptr)
    {
        return false;
    }
    const EntityDynamics* dynamics = controller->GetDynamics();
    // Only ground and flight dynamics can be thrown; buildings and entities without dynamics are
    // refused.
    if (dynamics == nullptr || (dynamics->GetDynamicsType() != EntityDynamics::DT_Ground &&
                                dynamics->GetDynamicsType() != EntityDynamics::DT_Flight))
    {
        return false;
    }
    const StraightLineDynamics* mover = StraightLineDynamics::OfMover(*controller);
    // A mover whose motion is already taken over by an installed override is left to it.
    if (mover != nullptr && mover->GetInstalledOverride() != nullptr)
    {
        return false;
    }
    const auto* knockback = ExtensionCast<const KnockbackExt*>(controller->QI(EXTID_Knockback));
    // A force without a chance key is not one the knock-back data knows, so it is refused before
    // the immunity is asked for.
    if (knockback == nullptr || KnockbackExtInfo::GetChanceKey(force) == nullptr ||
        knockback->IsImmune(force))
    {
        return false;
    }
    if (IsEntityInMeleeSpecialAttack(*entity) || IsEntityUnconscious(entity))
    {
        return false;
    }
    const Squad* squad = GetEntitySquad(*entity);
    const auto* holdable = ExtensionCast<const SquadHoldableExt*>(SquadExt(squad, SEXTID_Holdable));
    // A named hold entity is enough, so a squad that is still loading or unloading is refused as
    // well, which IsSquadInHold would not report.
    if (holdable != nullptr && holdable->HasHoldEntity())
    {
        return false;
    }
    if (IsEntityInMeleeStrikeOrDowning(*entity))
    {
        return false;
    }
    const BaseState* current = CurrentState(controller);
    // The controller must own a knock-back state to switch to. An entity without a current state,
    // or one in a garrison, is refused.
    return current != nullptr && current->GetStateID() != kEntityStateGarrison &&
           controller->QIState(kEntityStateKnockback) != nullptr;
}

// True means that no squad was found that is not retreating, so an empty list, or one of entities
// without squads, also gives true.
bool AreAllEntitySquadsRetreating(const std::vector<Entity*>& entities)
{
    std::set<uint32_t> seen;
    for (const Entity* entity : entities)
    {
        const Squad* squad = entity != nullptr ? GetEntitySquad(*entity) : nullptr;
        // The set has each squad judged once however many of its members are listed. A squad seen
        // before has already passed, since a failure returns at once.
        if (squad != nullptr && seen.insert(squad->GetID()).second && !IsSquadRetreating(squad))
        {
            return false;
        }
    }
    return true;
}

bool IsSquadInWorshipState(const Squad* squad)
{
    return SquadInState(squad, kSquadStateWorship);
}

bool IsSquadInState(const Squad* squad, int32_t stateID)
{
    return SquadInState(squad, stateID);
}

bool IsSquadIdle(const Squad* squad)
{
    return SquadInState(squad, kSquadStateIdle);
}

bool IsSquadSuppressed(const Squad* squad)
{
    const CombatRecord* record = squad != nullptr ? CombatRecord::OfSquad(*squad) : nullptr;
    return record != nullptr && record->IsSuppressed();
}

bool IsSquadBerserk(const Squad* squad)
{
    const SquadCombatBehaviourExt* behaviour = CombatBehaviourOf(squad);
    return behaviour != nullptr && behaviour->IsBerserk();
}

bool IsEntitySquadBerserk(const Entity* entity)
{
    return entity != nullptr && IsSquadBerserk(GetEntitySquad(*entity));
}

bool IsEntityDefaultCapabilityOne(const Entity* entity)
{
    const auto* moving = dynamic_cast<const MovingExt*>(EntityExt(entity, EXTID_Moving));
    return moving != nullptr && moving->GetDefaultCapability() == 1;
}

bool SquadHasDefaultCapabilityOne(const Squad* squad)
{
    return AnyMember(squad, false, [](const Entity* e) { return IsEntityDefaultCapabilityOne(e); });
}

// ---- kinds of entity ----

bool IsEntityStructure(const Entity* entity)
{
    return HasBag(entity, "structure_ext");
}

bool IsEntityHQ(const Entity* entity)
{
    const TypeExtInfo* type = TypeInfoOf(entity);
    return type != nullptr && type->IsHQ();
}

Entity* FindHQEntity(const std::vector<Entity*>& entities)
{
    // The list order decides when there are several; the first one wins.
    for (Entity* entity : entities)
    {
        if (IsEntityHQ(entity))
        {
            return entity;
        }
    }
    return nullptr;
}

// A missing blueprint counts as having neither bag and gives true. Callers that need a real entity
// have to check for it first, as IsEntityWithoutPostureOrStructure does.
bool IsBlueprintWithoutPostureOrStructure(const PropertyBagGroup* blueprint)
{
    return blueprint == nullptr || (!Blueprints().HasBag(blueprint, "posture_ext") &&
                                    !Blueprints().HasBag(blueprint, "structure_ext"));
}

bool IsEntityWithoutPostureOrStructure(const Entity* entity)
{
    // Without a squad the answer is false whatever the blueprint holds, so false here does not
    // prove that the entity has a posture or structure bag.
    if (entity == nullptr || entity->GetSquadID() == Squad::InvalidID)
    {
        return false;
    }
    return IsBlueprintWithoutPostureOrStructure(entity->GetBlueprint());
}

bool SquadHasMemberWithoutPostureOrStructure(const Squad* squad)
{
    return AnyMember(squad, false,
                     [](const Entity* e) { return IsEntityWithoutPostureOrStructure(e); });
}

// Four conditions together: membership of a squad, a posture bag, a moving bag and no structure
// bag. The controller is not consulted, so the answer follows the blueprint even if the live
// entity cannot move.
bool IsEntityPostureMover(const Entity* entity)
{
    return entity != nullptr && entity->GetSquadID() != Squad::InvalidID &&
           HasBag(entity, "posture_ext") && HasBag(entity, "moving_ext") &&
           !HasBag(entity, "structure_ext");
}

bool SquadHasPostureMover(const Squad* squad)
{
    return AnyMember(squad, false, [](const Entity* e) { return IsEntityPostureMover(e); });
}

bool IsEntityOnTerrainAttributeTwo(const Entity* entity)
{
    if (entity == nullptr)
    {
        return false;
    }
    const Math::Vector3f& position = entity->GetPosition();
    const EntityController* controller = entity->GetController();
    // The terrain is read at the entity's x and z only. An entity with the walkable surface
    // extension is excepted, and one without a controller is judged by the terrain alone.
    return ModMatchRules::Instance().GetTerrainAttribute(position.x, position.z) == 2 &&
           (controller == nullptr || controller->QI(EXTID_WalkableSurface) == nullptr);
}

// ---- invincibility ----

bool IsEntityInvincible(const Entity* entity)
{
    // Nothing can be taken from an entity without health, so it counts as invincible, and so does
    // a null entity. The return also guards the dereferences below.
    if (EntityExt(entity, EXTID_Health) == nullptr)
    {
        return true;
    }
    if (BagFlag(entity, "health_ext", "is_invincible"))
    {
        return true;
    }
    const HealthRecord* record = HealthRecord::Of(*entity);
    // Any value other than 0 counts as full invincibility here; the size of the value is not
    // weighed.
    if (record != nullptr && record->GetInvulnerability() != 0.0f)
    {
        return true;
    }
    // These are passing conditions: the entity is invincible only while it is in such a melee
    // action or out of control.
    return IsEntityInMeleeStrikeOrDowning(*entity) || IsEntityOutOfControl(entity);
}

bool IsEntityInvincibleToTeamWeapons(const Entity* entity)
{
    return IsEntityInvincible(entity) || EntityExt(entity, EXTID_Health) == nullptr ||
           BagFlag(entity, "health_ext", "is_invincible_team_weapon");
}

bool IsEntityRevivableKind(const Entity* entity)
{
    const TypeExtInfo* type = TypeInfoOf(entity);
    // The unconscious-on-death test comes first and is false for null, which is what allows the
    // owner to be read after it. The entity must also belong to a valid player and be a hero.
    return IsEntityUnconsciousOnDeath(entity) && Player::IsValidID(entity->GetOwnerID()) &&
           type != nullptr && type->IsHero();
}

ResourceAmount GetEntityReviveCost(const Entity* entity)
{
    const auto* health = ExtensionCast<const HealthExt*>(EntityExt(entity, EXTID_Health));
    // An empty amount means there is nothing to revive, not that reviving is free; use
    // CanReviveEntity to tell the two apart.
    if (health == nullptr || !health->IsUnconscious() || !IsEntityRevivableKind(entity))
    {
        return {};
    }
    return health->GetResurrectCost();
}

ResourceAmount GetSquadReviveCost(const Squad* squad)
{
    ResourceAmount total;
    // Members that are conscious or not revivable add an empty amount, so the sum covers just the
    // spawned ones that are down.
    ForEachSquadMember(squad, true,
                       [&total](const Entity* member) { total += GetEntityReviveCost(member); });
    return total;
}

bool CanReviveEntity(const Entity* entity, bool checkCost)
{
    // IsEntityRevivableKind is false for null and has to stay first, because the melee and
    // knock-back tests dereference the entity.
    if (!IsEntityRevivableKind(entity) || !IsEntityUnconscious(entity) ||
        IsEntityInMeleeStrikeOrDowning(*entity) || IsEntityInKnockback(*entity))
    {
        return false;
    }
    if (!checkCost)
    {
        return true;
    }
    // The owner of the entity pays, and the cost is compared with what that player has now.
    // Nothing is deducted here.
    return ModMatchRules::Instance().CanPlayerAfford(entity->GetOwnerID(),
                                                     GetEntityReviveCost(entity));
}

// With checkCost each member is priced on its own, so true means that one of them can be paid for,
// not the whole squad.
bool CanReviveAnySquadMember(const Squad* squad, bool checkCost)
{
    return AnyMember(squad, true,
                     [checkCost](const Entity* member)
                     { return CanReviveEntity(member, checkCost); });
}

// ---- health ----

float GetEntityHealthFraction(const Entity* entity)
{
    const auto* health = dynamic_cast<const HealthExt*>(EntityExt(entity, EXTID_Health));
    if (health == nullptr)
    {
        return 0.0f;
    }
    const float maximum = health->GetMaxHealth();
    // A maximum of 0 or less gives 0 instead of a division by zero.
    return maximum > 0.0f ? health->GetHealth() / maximum : 0.0f;
}

// The maximum is that of the squad at full strength, so lost members lower the fraction. With a
// limit of 5 at 100 hit points it starts at 500; three members whose own maximum is 120 add 20
// each, making 560. If they are unhurt, current is 360 and the fraction about 0.64. Read the
// outputs only when the result is true.
bool GetSquadHealthTotals(const Squad* squad, float& current, float& maximum)
{
    current = 0.0f;
    maximum = 0.0f;
    const auto* loadoutExt = dynamic_cast<const SquadLoadoutExt*>(SquadExt(squad, SEXTID_Loadout));
    if (loadoutExt == nullptr)
    {
        return false;
    }
    const SquadLoadout loadout = Blueprints().GetSquadLoadout(squad->GetBlueprint());
    if (loadout.empty())
    {
        return false;
    }
    // The per-level hit points and the owner's modifiers come with the levelling and modifier
    // extensions; until then an entry's base is its blueprint's hit points.
    auto base = [](const PropertyBagGroup* blueprint)
    { return Blueprints().GetValue(blueprint, "health_ext", "hitpoints", 0.0f); };
    // Blueprints with this flag are left out of the limits and of the members alike; leaving them
    // out of one side only would skew the fraction.
    auto counted = [](const PropertyBagGroup* blueprint)
    {
        return Blueprints().GetValue(blueprint, "health_ext", "is_invincible_team_weapon", 0.0f) ==
               0.0f;
    };
    for (size_t i = 0; i < loadout.size(); ++i)
    {
        const PropertyBagGroup* blueprint = loadout[i].entityBlueprint;
        if (blueprint != nullptr && counted(blueprint))
        {
            // The base hit points are multiplied by the loadout limit, not by the members present,
            // so empty places count too.
            maximum += static_cast<float>(loadoutExt->GetLoadoutLimit(i)) * base(blueprint);
        }
    }
    // With no hit points in the loadout the members are not looked at.
    if (maximum == 0.0f)
    {
        return false;
    }
    for (const Entity* member : GetSquadMembers(squad, false))
    {
        const auto* health = dynamic_cast<const HealthExt*>(EntityExt(member, EXTID_Health));
        if (health == nullptr || !counted(member->GetBlueprint()))
        {
            continue;
        }
        current += health->GetHealth();
        float entryBase = 0.0f;
        // The entry's base is already in the maximum from the first loop. It is found here so that
        // the member adds only what it has beyond that base.
        for (const SquadLoadoutEntry& entry : loadout)
        {
            if (entry.entityBlueprint == member->GetBlueprint() && entry.num >= 1)
            {
                entryBase = base(entry.entityBlueprint);
                break;
            }
        }
        // A member whose blueprint matches no entry has an entryBase of 0 and adds its whole
        // maximum, since no limit has accounted for it.
        maximum += health->GetMaxHealth() - entryBase;
    }
    if (!(maximum > 0.0f))
    {
        return false;
    }
    // The clamp keeps the fraction from going above 1.
    if (current > maximum)
    {
        current = maximum;
    }
    return true;
}

bool GetEntitiesHealthTotals(const std::vector<Entity*>& entities, float& current, float& bonus)
{
    current = 0.0f;
    bonus = 0.0f;
    for (const Entity* entity : entities)
    {
        const auto* health = dynamic_cast<const HealthExt*>(EntityExt(entity, EXTID_Health));
        if (health == nullptr || BagFlag(entity, "health_ext", "is_invincible_team_weapon"))
        {
            continue;
        }
        // The per-level hit points and the maximum-health modifier come with the levelling and
        // modifier extensions; until then the base is the blueprint's hit points.
        const float base =
            Blueprints().GetValue(entity->GetBlueprint(), "health_ext", "hitpoints", 0.0f);
        bonus += health->GetMaxHealth() - base;
        current += health->GetHealth();
    }
    if (!(bonus > 0.0f))
    {
        return false;
    }
    if (current > bonus)
    {
        current = bonus;
    }
    return true;
}

float GetSquadHealthFraction(const Squad* squad)
{
    float current = 0.0f;
    float maximum = 0.0f;
    // The maximum is above 0 whenever the totals succeed, so the division needs no check of its
    // own.
    return GetSquadHealthTotals(squad, current, maximum) ? current / maximum : 0.0f;
}

float GetSquadLoadoutFill(const Squad* squad)
{
    const auto* loadout = dynamic_cast<const SquadLoadoutExt*>(SquadExt(squad, SEXTID_Loadout));
    const int32_t limit = loadout != nullptr ? loadout->GetTotalLoadoutLimit() : 0;
    // Three members with a limit of 5 give 0.6. A null squad has no loadout extension and so a
    // limit of 0, which keeps it from being dereferenced. The result is not capped at 1.
    return limit > 0 ? static_cast<float>(squad->GetMemberCount()) / static_cast<float>(limit)
                     : 0.0f;
}

// ---- combat-time windows ----

bool WasEntityAttackedWithin(const Entity* entity, int32_t window)
{
    const HealthRecord* record = entity != nullptr ? HealthRecord::Of(*entity) : nullptr;
    return record != nullptr && IsTickWithinWindow(record->GetBeAttackedTick(), window);
}

bool DidEntityAttackWithin(const Entity* entity, int32_t window)
{
    const HealthRecord* record = entity != nullptr ? HealthRecord::Of(*entity) : nullptr;
    return record != nullptr && IsTickWithinWindow(record->GetDoAttackTick(), window);
}

bool WasSquadAttackedWithin(const Squad* squad, int32_t window)
{
    const CombatRecord* record = squad != nullptr ? CombatRecord::OfSquad(*squad) : nullptr;
    return record != nullptr && IsTickWithinWindow(record->GetBeAttackedTick(), window);
}

bool DidSquadAttackWithin(const Squad* squad, int32_t window)
{
    const CombatRecord* record = squad != nullptr ? CombatRecord::OfSquad(*squad) : nullptr;
    return record != nullptr && IsTickWithinWindow(record->GetDoAttackTick(), window);
}

// Either direction counts: having been attacked or having attacked within the window.
bool IsSquadInCombatWithin(const Squad* squad, int32_t window)
{
    return WasSquadAttackedWithin(squad, window) || DidSquadAttackWithin(squad, window);
}

bool IsEntityInCombatWithin(int32_t window, const Entity* entity)
{
    if (entity == nullptr)
    {
        return false;
    }
    // For an entity in a squad the squad's record decides alone. A member that has not fought
    // itself is in combat when its squad is, and its own record is not consulted.
    if (const Squad* squad = GetEntitySquad(*entity))
    {
        return IsSquadInCombatWithin(squad, window);
    }
    return WasEntityAttackedWithin(entity, window) || DidEntityAttackWithin(entity, window);
}

bool IsEntityThreatenedWithin(int32_t window, const Entity* entity, float radius)
{
    if (IsEntityInCombatWithin(window, entity))
    {
        return true;
    }
    // The scan belongs to the squad, so an entity without one is judged by the combat window
    // alone. A radius of 0 or less also skips the scan, and a null entity ends here with false.
    const Squad* squad = entity != nullptr && radius > 0.0f ? GetEntitySquad(*entity) : nullptr;
    const SquadScanRecord* scan = squad != nullptr ? SquadScanRecord::Of(*squad) : nullptr;
    if (scan == nullptr || g_World == nullptr)
    {
        return false;
    }
    const Math::Vector3f& at = entity->GetPosition();
    for (uint32_t id : scan->GetCloseEnemies().GetIDs())
    {
        const Entity* enemy = g_World->GetEntityFromID(id);
        // The scan holds ids from an earlier moment, and an enemy that has gone since is passed
        // over.
        if (enemy == nullptr)
        {
            continue;
        }
        const float dx = enemy->GetPosition().x - at.x;
        const float dz = enemy->GetPosition().z - at.z;
        // Squares are compared to avoid a root, with height left out: offsets of 6 and 8 give 100,
        // which just passes for a radius of 10. The enemy must also have a weapon that can target
        // the entity; distance alone is no threat.
        if (dx * dx + dz * dz <= radius * radius && CanEntityWeaponTarget(enemy, entity))
        {
            return true;
        }
    }
    return false;
}

namespace
{
constexpr int32_t kRecentDamageTicks = 10;

// A record of the entity's damage history passes the test; false without a history.
template <typename Test>
bool AnyDamageRecord(const Entity* entity, Test&& test)
{
    const auto* health = ExtensionCast<const HealthExt*>(EntityExt(entity, EXTID_Health));
    // A health extension may keep no history, so this is asked before the list is read.
    if (health == nullptr || !health->HasDamageHistory())
    {
        return false;
    }
    const std::vector<DamageRecord>& history = health->GetDamageHistory();
    return std::any_of(history.begin(), history.end(), test);
}
}  // namespace

bool WasEntityDamagedBySquadRecently(const Entity* entity, const Squad* squad)
{
    return squad != nullptr &&
           AnyDamageRecord(entity,
                           [squad](const DamageRecord& record)
                           {
                               // The squad is matched by the id stored with the damage, so the
                               // attacking entity need not exist any more.
                               return record.attackerSquadID == squad->GetID() &&
                                      IsTickWithinWindow(record.time, kRecentDamageTicks);
                           });
}

bool WasEntityDamagedByPlayerWithin(const Entity* entity, const Player* player, int32_t window)
{
    if (player == nullptr || g_World == nullptr)
    {
        return false;
    }
    // The window is tested per record, so a recent hit by another player does not lend its time to
    // an old hit by this one.
    return AnyDamageRecord(entity,
                           [player, window](const DamageRecord& record)
                           {
                               if (!IsTickWithinWindow(record.time, window))
                               {
                                   return false;
                               }
                               const Entity* attacker =
                                   g_World->GetEntityFromID(record.attackerEntityID);
                               // While the attacking entity exists, its present owner decides and
                               // the squad is not asked. The squad is the fallback for an attacker
                               // that is gone; if that is gone too, the record counts for nobody.
                               if (attacker != nullptr)
                               {
                                   return attacker->GetOwnerID() == player->GetID();
                               }
                               const Squad* squad = g_World->GetSquadFromID(record.attackerSquadID);
                               return squad != nullptr && squad->GetOwnerID() == player->GetID();
                           });
}

bool SquadRemembersSquad(const Squad* squad, const Squad* other)
{
    const SquadCombatBehaviourExt* combat = CombatBehaviourOf(squad);
    if (combat == nullptr || other == nullptr || g_World == nullptr)
    {
        return false;
    }
    // Signed on purpose: in the first ticks of a match the result is below 0, for example -6 at
    // tick 4, where an unsigned value would wrap to a huge one.
    const auto since = static_cast<int32_t>(g_World->GetTick()) - kRecentDamageTicks;
    for (uint32_t id : other->GetMemberIDs())
    {
        // The memory is kept per entity, so remembering one member is enough to remember the
        // squad.
        if (combat->GetAttackMemory().HaveMemory(id, since))
        {
            return true;
        }
    }
    return false;
}

// Three tests from cheap to costly: the combat state is active, the squad was in combat lately, or
// the collision system finds something of the combat class near it.
bool IsSquadInCombatNearby(const Squad* squad)
{
    const SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    if (controller == nullptr || g_World == nullptr)
    {
        return false;
    }
    if (controller->IsStateActive(kSquadStateCombat) != nullptr)
    {
        return true;
    }
    const CombatRecord* record = CombatRecord::OfSquad(*squad);
    uint32_t last = 0;
    const uint32_t now = g_World->GetTick();
    // The check that now is not before last keeps the unsigned difference from wrapping. With a
    // last combat at tick 100, tick 115 still counts and tick 116 does not.
    if (record != nullptr && record->GetLastInCombatTick(last) && now >= last && now - last < 16)
    {
        return true;
    }
    const std::vector<Entity*> members = GetSquadMembers(squad, true);
    // Without spawned members there is no centre to search around, and the division below would be
    // by zero.
    if (members.empty())
    {
        return false;
    }
    float x = 0.0f;
    float z = 0.0f;
    for (const Entity* member : members)
    {
        x += member->GetPosition().x;
        z += member->GetPosition().z;
    }
    const auto count = static_cast<float>(members.size());
    CollisionSystem::ScratchHits scratchHits;
    std::vector<CollisionSystem::Hit>& hits = *scratchHits;
    // The circle of radius 45 is centred on the average ground position of the spawned members:
    // two of them at x 0 and 20 search around x 10. Members far from that centre may have
    // something close to them that is not found.
    g_World->GetCollisionSystem().QueryEntities(Math::Circlef{{x / count, z / count}, 45.0f},
                                                kDetectionClassCombat, hits, nullptr);
    return !hits.empty();
}

// ---- blueprint lists ----

bool ReadBlueprintGroupList(const char* tableName, AttributesInterface& attributes,
                            std::vector<const PropertyBagGroup*>& list)
{
    constexpr size_t kMaxName = 1023;
    const bool present = attributes.EnterTable(tableName);
    const size_t count = attributes.GetChildCount();
    // The list is appended to, so entries from an earlier call stay in front.
    list.reserve(list.size() + count);
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    for (size_t i = 0; i < count; ++i)
    {
        std::string name;
        if (attributes.GetChildString(i, name, kMaxName) && !name.empty() && groups != nullptr)
        {
            // A name that matches no group is dropped without a sign, so the list can grow by less
            // than the table's count.
            if (const PropertyBagGroup* group = groups->GetGroup(name))
            {
                list.push_back(group);
            }
        }
    }
    attributes.LeaveTable();
    // Tells whether the table was there, not whether anything was added.
    return present;
}

// ---- getters ----

Extension* GetEntityMeleeExt(const Entity* entity)
{
    return EntityExt(entity, EXTID_Melee);
}

Extension* GetEntityWargearExt(const Entity* entity)
{
    return EntityExt(entity, EXTID_Wargear);
}

Extension* GetEntityLevelingExt(const Entity* entity)
{
    return EntityExt(entity, EXTID_Leveling);
}

Extension* GetEntityProjectileExt(const Entity* entity)
{
    return EntityExt(entity, EXTID_Projectile);
}

Extension* GetEntityCoverExt(const Entity* entity)
{
    return EntityExt(entity, EXTID_Cover);
}

Extension* GetEntityCamouflageExt(const Entity* entity)
{
    return EntityExt(entity, EXTID_Camouflage);
}

// This returns the posture type itself, so callers can use it without a cast, unlike the plain
// Extension getters above.
PostureExt* GetEntityPostureExt(const Entity* entity)
{
    const EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    return controller != nullptr ? ExtensionCast<PostureExt*>(controller->QI(EXTID_Posture))
                                 : nullptr;
}

void ClearGroupPostureSuggestion(const std::vector<Entity*>& entities)
{
    for (const Entity* entity : entities)
    {
        // Entities without a posture extension, and null entries, are passed over.
        if (PostureExt* posture = GetEntityPostureExt(entity))
        {
            posture->ClearPostureSuggestion();
        }
    }
}

// The state is looked up by its id. A result does not show that the entity is in melee;
// IsEntityInState answers that.
BaseState* GetEntityMeleeState(const Entity* entity)
{
    const EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    return controller != nullptr ? controller->QIState(kEntityStateMelee) : nullptr;
}

BaseState* GetEntityKnockbackState(const Entity* entity)
{
    const EntityController* controller = entity != nullptr ? entity->GetController() : nullptr;
    return controller != nullptr ? controller->QIState(kEntityStateKnockback) : nullptr;
}

Extension* GetSquadCombatStanceExt(const Squad* squad)
{
    return SquadExt(squad, SEXTID_CombatStance);
}

Extension* GetSquadLevelingExt(const Squad* squad)
{
    return SquadExt(squad, SEXTID_Leveling);
}

const SpawnerExtInfo* QueryEntitySpawnerExtInfo(const Entity* entity)
{
    // Null has several causes: no entity, no blueprint, one of another type or still loading, or
    // no such bag.
    return entity != nullptr ? BagOf<SpawnerExtInfo>(entity->GetBlueprint(), 0) : nullptr;
}

const MeleeExtInfo* QueryEntityMeleeExtInfo(const Entity* entity)
{
    return entity != nullptr ? BagOf<MeleeExtInfo>(entity->GetBlueprint(), 0) : nullptr;
}

const SquadCombatBehaviourExtInfo* GetSquadCombatBehaviourExtInfo(const Squad* squad)
{
    // The bag comes from the squad's own blueprint, not from those of its members, hence group
    // type 1.
    return squad != nullptr ? BagOf<SquadCombatBehaviourExtInfo>(squad->GetBlueprint(), 1)
                            : nullptr;
}
