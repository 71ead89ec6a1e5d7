/*
 * Carries a squad through one ability order, from reading the command to finishing or moving back.
 * Begin stores the ability, targets and casters; STATE_DEFAULT then decides on updates whether to
 * close in, change the weapon setup, run a plan or run the member chain, and the other states
 * return to it or end. The chain is three states driven by m_processor, and SetUpAbilityChain must
 * configure it before it is entered. The triggered, started and completed flags, partly raised
 * through the two free functions, decide whether an exit is honoured and whether a run counts as
 * cast.
 */
#include "game/gamemod/simulation/states/squadstateability.h"

#include <algorithm>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/state/stateprocessor.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/format.h"
#include "engine/debug/trace.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/abilities/ability.h"
#include "game/gamemod/simulation/abilities/abilitycasters.h"
#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/abilities/abilityowners.h"
#include "game/gamemod/simulation/abilities/abilityqueries.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/combat/lineoffire.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/hold/hold.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/hold/holdslotmanager.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/plans/squadstateplan.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/squadabilitytrigger.h"
#include "game/gamemod/simulation/states/squadstatemove.h"
#include "game/gamemod/simulation/states/squadstateweapontransition.h"
#include "game/gamemod/simulation/states/statemove.h"
#include "game/gamemod/simulation/weapon/weaponservices.h"

namespace
{
// A bit mask tested against the game type: when either bit is set, AcceptsCommand takes orders
// from players who do not own the squad.
constexpr uint32_t kCampaignGameTypes = 2u | 8u;
// Compared for equality with the bag's target kinds, so a bag with just some of these four bits
// does not match.
constexpr int32_t kTargetAny = 15;
// The two passing states in which GetHoldEntity answers null, so a squad on its way in or out is
// treated as standing outside the hold.
constexpr int32_t kHoldableEntering = 1;
constexpr int32_t kHoldableLeaving = 3;

Dictionary::Key Key(const char* name)
{
    return keyedCRCEntry::s_dictionary.GetKey(name);
}

// Both kinds count as empty, and the first empty entry also ends the target list that Begin
// copies.
bool IsEmpty(const Target& target)
{
    return target.GetKind() == Target::TK_None || target.GetKind() == Target::TK_Invalid;
}

// An entity that fails this flag test is not targeted itself; DefaultCommand looks for an ability
// at the position instead.
constexpr uint32_t kTargetableEntityFlags = 0x10u | 0x08u;

// The ability data of kinds 26 to 29; for a default action with single-target data (kind 1)
// the squad's default ability for that target.
bool ReadOrder(const WorldCommand& command, const Squad& squad, AbilityOrder& order)
{
    const uint32_t id = command.GetCommandID();
    // This kind of default action carries a target but no ability, so the ability is looked up
    // here. A default action with other data falls through to the payload reader at the end.
    if (id == SCMD_DefaultAction && command.GetCustomDataKind() == CustomDataKind::SingleTargetData)
    {
        AbilityTargets targets;
        if (!UnpackCommandSingleTarget(command, targets[0]) || IsEmpty(targets[0]))
        {
            return false;
        }
        const PropertyBagGroup* ability = FindDefaultAbilityForTarget(squad, targets);
        if (ability == nullptr)
        {
            return false;
        }
        // The order is cleared first, so that whatever the default action does not supply, such as
        // secondary targets, keeps its default instead of a value the caller left in it.
        order = AbilityOrder();
        order.ability = ability;
        order.useFlag = true;
        order.checkOwnership = true;
        return MakeTargetForAbility(targets[0], order.primary[0], ability->GetID());
    }
    return (id == SCMD_Ability || id == SCMD_DefaultAction) && UnpackAbilityPayload(command, order);
}

// The point of the outline of the entity's bounding rectangle on the ground nearest `from`, at
// the entity's height. The corners run (x min, z min), (x min, z max), (x max, z max),
// (x max, z min); the first of equally near points is kept.
Math::Vector3f NearestPointOnOutline(const Entity& entity, const Math::Vector3f& from)
{
    // The ground extents are taken over all eight corners, because in a turned box any corner can
    // hold the smallest or largest x or z. The result is an axis-aligned rectangle around the box,
    // not its turned footprint.
    Math::Vector3f boxCorners[8];
    GetEntityBox(entity).GetCorners(boxCorners);
    float minX = boxCorners[0].x;
    float maxX = boxCorners[0].x;
    float minZ = boxCorners[0].z;
    float maxZ = boxCorners[0].z;
    for (const Math::Vector3f& corner : boxCorners)
    {
        minX = std::min(minX, corner.x);
        maxX = std::max(maxX, corner.x);
        minZ = std::min(minZ, corner.z);
        maxZ = std::max(maxZ, corner.z);
    }
    const Math::Vector3f centre = entity.GetPosition();
    const Math::Vector3f corners[4] = {{minX, centre.y, minZ},
                                       {minX, centre.y, maxZ},
                                       {maxX, centre.y, maxZ},
                                       {maxX, centre.y, minZ}};
    Math::Vector3f best = centre;
    // A negative value marks that no point has been kept yet. Squared distances cannot be
    // negative, so the first edge's point replaces the centre.
    float bestSq = -1.0f;
    for (int i = 0; i < 4; ++i)
    {
        const Math::Vector3f& a = corners[i];
        const Math::Vector3f& b = corners[(i + 1) % 4];
        const float ex = b.x - a.x;
        const float ez = b.z - a.z;
        const float lengthSq = ex * ex + ez * ez;
        // Projects `from` onto the edge as a fraction of its length, with 0 for an edge of no
        // length to avoid dividing by zero. For the edge (0, 0) to (0, 10) and `from` (-3, 4), t
        // is 40 / 100 = 0.4, the point is (0, 4) and the squared distance 9. A point inside the
        // rectangle is still moved out to its outline.
        float t = lengthSq > 0.0f ? ((from.x - a.x) * ex + (from.z - a.z) * ez) / lengthSq : 0.0f;
        t = std::clamp(t, 0.0f, 1.0f);
        const Math::Vector3f point{a.x + ex * t, centre.y, a.z + ez * t};
        const float dx = point.x - from.x;
        const float dz = point.z - from.z;
        const float distanceSq = dx * dx + dz * dz;
        if (bestSq < 0.0f || distanceSq < bestSq)
        {
            best = point;
            bestSq = distanceSq;
        }
    }
    return best;
}

// The stop is queued as a step command rather than carried out here, and nothing is queued when no
// command could be made or there is no world.
void StopMembers(const Squad& squad)
{
    std::optional<WorldCommand> stop = MakeEntityGroupCommand(CMD_Stop, squad.GetMemberIDs());
    if (stop.has_value() && g_World != nullptr)
    {
        g_World->QueueStepCommand(*stop);
    }
}

// A member in the jump phase of its move, or knocked back and not yet standing up: the use
// check would refuse it for the moment only.
bool IsMemberJumpingOrKnockedBack(const Entity& member)
{
    const EntityController* controller = member.GetController();
    const BaseState* move = controller != nullptr ? controller->QIState(ESID_Move) : nullptr;
    // The jump phase counts only while the move state is active and the entity is really in it.
    // Knockback is tested on its own, so it is noticed even for a member without a move state.
    return (move != nullptr && move->IsActive() && IsEntityInState(&member, ESID_Move) &&
            move->GetCurrentState() == StateMove::STATE_JUMP) ||
           IsEntityInKnockback(member);
}

// Looks at the processor's current state alone, so an ability state that is registered but not
// running gives null. The ID is compared first and the cast is made only on a match.
SquadStateAbility* ActiveAbilityState(const Squad& squad)
{
    SquadController* controller = squad.GetController();
    BaseState* current =
        controller != nullptr ? controller->GetStateProcessor().GetCurrentState() : nullptr;
    return current != nullptr && current->GetStateID() == SSID_Ability
               ? dynamic_cast<SquadStateAbility*>(current)
               : nullptr;
}
}  // namespace

// An entity without a squad, or one whose squad has gone on to another state, is ignored, so a
// late report cannot mark a different run.
void MarkSquadAbilityTriggered(const Entity& entity, bool markInstance)
{
    const Squad* squad = GetEntitySquad(entity);
    if (SquadStateAbility* state = squad != nullptr ? ActiveAbilityState(*squad) : nullptr)
    {
        state->MarkAbilityTriggered(entity, markInstance);
    }
}

void MarkSquadAbilityStarted(const Squad& squad)
{
    if (SquadStateAbility* state = ActiveAbilityState(squad))
    {
        state->MarkStarted();
    }
}

SquadStateAbility::SquadStateAbility(SquadController& controller)
    : ModSquadState(controller, kStateID, "SquadStateAbility"),
      m_moveTo(controller.GetSquad()),
      m_moveToSlot(controller.GetSquad()),
      m_abilityState(controller.GetSquad()),
      m_processor(false, false, controller)
{
    // The chain links are members of this state handed over by address; each run enables the ones
    // it needs in SetUpAbilityChain.
    m_processor.AddState(&m_moveTo);
    m_processor.AddState(&m_moveToSlot);
    m_processor.AddState(&m_abilityState);
    // A plain state is run by its handler alone, while a nested one also names the squad state
    // that the handler configures through QIState. STATE_MOVEMENT and STATE_MOVEBACK share
    // SSID_Move, so each sets its own destination on entry.
    AddInternalState(
        STATE_DEFAULT, 0, IK_Plain, [this](const Event& event) { return OnDefault(event); },
        "STATE_DEFAULT");
    AddInternalState(
        STATE_MOVEMENT, SSID_Move, IK_Nested,
        [this](const Event& event) { return OnMovement(event); }, "STATE_MOVEMENT");
    AddInternalState(
        STATE_ABILITY, 0, IK_Plain, [this](const Event& event) { return OnAbility(event); },
        "STATE_ABILITY");
    AddInternalState(
        STATE_MOVEBACK, SSID_Move, IK_Nested,
        [this](const Event& event) { return OnMoveBack(event); }, "STATE_MOVEBACK");
    AddInternalState(
        STATE_WEAPONTRANSITION, SSID_WeaponTransition, IK_Nested,
        [this](const Event& event) { return OnWeaponTransition(event); }, "STATE_WEAPONTRANSITION");
    AddInternalState(
        STATE_PLANABILITY, SSID_Plan, IK_Nested,
        [this](const Event& event) { return OnPlanAbility(event); }, "STATE_PLANABILITY");
}

SquadStateAbility::~SquadStateAbility()
{
    // A state destroyed while its plan runs would otherwise leave the controller with a pointer to
    // a dead observer.
    if (m_observing)
    {
        GetSquadController().DetachModObserver(this);
    }
}

std::unique_ptr<BaseState> SquadStateAbility::Create(SquadController& controller)
{
    return std::make_unique<SquadStateAbility>(controller);
}

const AbilityBag* SquadStateAbility::GetBag() const
{
    return m_ability != nullptr ? RequireAbilityBag(*m_ability) : nullptr;
}

// Applies its checks in turn and reports each refusal with a reason, except for an order that
// cannot be read, which has no ability to report on.
bool SquadStateAbility::AcceptsCommand(const WorldCommand* command) const
{
    AbilityOrder order;
    if (command == nullptr || !ReadOrder(*command, GetSquad(), order))
    {
        return false;
    }
    const Squad& squad = GetSquad();
    if (command->GetPlayerID() != squad.GetOwnerID() &&
        (ModMatchRules::Instance().GetGameType() & kCampaignGameTypes) == 0)
    {
        RefuseAbilityOrder(*command, order.ability->GetID(), "not the owner's order");
        return false;
    }
    // The order's skipCost fills both flags of the check, the same way m_skip does when the
    // casters are selected.
    if (!CanSquadUseAbilityOnTarget(squad, *order.ability, order.primary[0], order.skipCost,
                                    order.skipCost))
    {
        RefuseAbilityOrder(*command, order.ability->GetID(), "the squad cannot use it there");
        return false;
    }
    const AbilityBag* bag = RequireAbilityBag(*order.ability);
    Target self;
    self.SetSquad(squad);
    const float distanceSq = Math::LengthSq(order.primary[0].GetPosition() - self.GetPosition());
    // Squared values are compared, height included, and the limit itself is allowed: with a
    // minimum range of 10, a target 8 away is refused (64 < 100) and one exactly 10 away is
    // accepted.
    if (bag != nullptr && distanceSq < bag->minRange * bag->minRange)
    {
        RefuseAbilityOrder(*command, order.ability->GetID(), "closer than its minimum range");
        return false;
    }
    return true;
}

uint32_t SquadStateAbility::DefaultCommand(const Entity* target,
                                           const Math::Vector3f& position) const
{
    AbilityTargets targets;
    if (target != nullptr && target->HasEntityFlag(kTargetableEntityFlags))
    {
        targets[0].SetEntity(*target);
    }
    else
    {
        targets[0].SetPosition(position);
    }
    // Returns 0 when the squad has no default ability for the target, meaning this state offers no
    // command.
    return FindDefaultAbilityForTarget(GetSquad(), targets) != nullptr ? SCMD_Ability : 0u;
}

// True only for an SCMD_Ability order that names the running ability and whose targets all equal
// m_primary as Begin stored it. Secondary targets and skipCost are not compared, and a default
// action does not match even if it would resolve to the same ability.
bool SquadStateAbility::HandleCommand(const WorldCommand& command, bool)
{
    AbilityOrder order;
    if (command.GetCommandID() != SCMD_Ability || !ReadOrder(command, GetSquad(), order) ||
        order.ability != m_ability)
    {
        return false;
    }
    for (size_t i = 0; i < AbilityOrder::kTargets; ++i)
    {
        if (!(order.primary[i] == m_primary[i]))
        {
            return false;
        }
    }
    return true;
}

int32_t SquadStateAbility::Begin(const WorldCommand* command)
{
    AbilityOrder order;
    // Nothing has been written yet, so an order that cannot be read leaves the members of the
    // earlier run as they were.
    if (command == nullptr || !ReadOrder(*command, GetSquad(), order))
    {
        return NO_TRANSITION;
    }
    m_ability = order.ability;
    m_primary = {};
    const AbilityBag* adjustBag = RequireAbilityBag(*m_ability);
    const std::vector<Entity*> members = GetSquadMembers(&GetSquad(), false);
    // Copying stops at the first empty entry, so a target that follows a gap is dropped and the
    // remaining slots stay empty from the reset above.
    for (size_t i = 0; i < AbilityOrder::kTargets && !IsEmpty(order.primary[i]); ++i)
    {
        m_primary[i] = order.primary[i];
        // Aimed at the near side of the target's outline rather than at its centre.
        if (adjustBag != nullptr && adjustBag->targetAdjust &&
            m_primary[i].GetKind() == Target::TK_Entity && !members.empty())
        {
            m_primary[i].SetPosition(
                NearestPointOnOutline(*m_primary[i].GetEntity(), members.front()->GetPosition()));
        }
    }
    m_secondary = order.secondary;
    m_twoTargets = order.directional;
    m_skip = order.skipCost;
    // The flags describe a single run and start over with each order. m_finishedCount is left
    // alone, since it adds up over runs.
    m_completed = false;
    m_triggered = false;
    m_started = false;
    m_finishCounted = false;
    // Has to follow the assignments of the ability, the first target and m_skip, which the
    // selection reads. The result is not needed here, because OnDefault searches again when there
    // are no casters.
    FindAbilityCasters();
    Target self;
    self.SetSquad(GetSquad());
    // Remembered before any movement, as the place OnMoveBack heads for once the ability is done.
    m_origin = self.GetPosition();
    const AbilityBag* bag = GetBag();
    const uint8_t mark = bag != nullptr && bag->targetKinds == kTargetAny ? 1 : 0;
    // Goes over every slot, the empty ones included, so that all targets carry the same mark.
    for (Target& target : m_primary)
    {
        target.SetMark(mark);
    }
    return STATE_DEFAULT;
}

// Asks for casters twice, first with the selection's flag set and then without it, and keeps the
// first answer that succeeds. A cast by the squad as a whole is stored as the squad's own ID with
// an empty entity list; otherwise the list holds the IDs of the casting members. If both attempts
// fail, the stored casters are not touched.
bool SquadStateAbility::FindAbilityCasters()
{
    if (m_ability == nullptr)
    {
        return false;
    }
    const Squad& squad = GetSquad();
    const Squad* squadCaster = nullptr;
    std::vector<uint32_t> casters;
    if (SelectAbilityCasters(squadCaster, squad, *m_ability, true, casters, m_primary[0], m_skip,
                             m_skip))
    {
        m_entityCasters = squadCaster != nullptr ? std::vector<uint32_t>{} : casters;
        m_squadCaster = squadCaster != nullptr ? squad.GetID() : 0;
    }
    else if (SelectAbilityCasters(squadCaster, squad, *m_ability, false, casters, m_primary[0],
                                  m_skip, m_skip))
    {
        if (squadCaster != nullptr)
        {
            m_entityCasters.clear();
            m_squadCaster = squad.GetID();
        }
        else
        {
            m_entityCasters = casters;
        }
    }
    else
    {
        return false;
    }
    // Sorting gives the list one fixed order, whatever order the selection returned, and that is
    // the order in which casters are resolved and saved.
    std::sort(m_entityCasters.begin(), m_entityCasters.end());
    return HasCasters();
}

bool SquadStateAbility::IsAnyMemberJumpingOrKnockedBack() const
{
    const std::vector<Entity*> members = GetSquadMembers(&GetSquad(), false);
    return std::any_of(members.begin(), members.end(),
                       [](const Entity* member) { return IsMemberJumpingOrKnockedBack(*member); });
}

bool SquadStateAbility::HasCasters() const
{
    return m_squadCaster != 0 || !m_entityCasters.empty();
}

void SquadStateAbility::ForgetCasters()
{
    m_entityCasters.clear();
    m_squadCaster = 0;
}

// Resolves the casters anew on each call. IDs that no longer name an entity, or whose entity has
// left the squad, are skipped, so the result can be shorter than m_entityCasters.
std::vector<Entity*> SquadStateAbility::GetCasterEntities() const
{
    std::vector<Entity*> casters;
    if (m_squadCaster != 0)
    {
        return GetSquadMembers(&GetSquad(), false);
    }
    for (uint32_t id : m_entityCasters)
    {
        Entity* entity = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
        if (entity != nullptr && GetSquad().HasEntity(id))
        {
            casters.push_back(entity);
        }
    }
    return casters;
}

// Hands out the address of a live list, not a copy, so the chain links see casters removed by
// OnCommonEvent without being set up again. GetCasterListKind also relies on this address to tell
// the two lists apart.
const std::vector<uint32_t>* SquadStateAbility::GetCasterGroup() const
{
    return m_squadCaster != 0 ? &GetSquad().GetMemberIDs() : &m_entityCasters;
}

bool SquadStateAbility::AreCastersInRange() const
{
    // An empty target or a missing ability counts as out of range, which also protects the
    // dereference of m_ability.
    return !IsEmpty(m_primary[0]) && m_ability != nullptr &&
           IsAbilityTargetInRange(GetCasterEntities(), *m_ability, m_primary[0]);
}

float SquadStateAbility::GetCasterRange() const
{
    return m_ability != nullptr ? GetEntitiesAbilityRange(*m_ability, GetCasterEntities()) : 0.0f;
}

// With the flag set, any target that is not empty passes. OnMovement uses this while a member is
// jumping or knocked back, so that a refusal which will pass does not end the approach.
bool SquadStateAbility::IsTargetUsable(bool flag) const
{
    return !IsEmpty(m_primary[0]) &&
           (flag ||
            (m_ability != nullptr &&
             CanSquadUseAbilityOnTarget(GetSquad(), *m_ability, m_primary[0], false, true)));
}

Entity* SquadStateAbility::GetHoldEntity() const
{
    const SquadController* controller = GetSquad().GetController();
    const auto* holdable =
        controller != nullptr
            ? ExtensionCast<const SquadHoldableExt*>(controller->QI(SEXTID_Holdable))
            : nullptr;
    // A squad that is still entering or already leaving gets null here, so callers use the rules
    // for squads in the open.
    if (holdable == nullptr || holdable->GetHoldableState() == kHoldableEntering ||
        holdable->GetHoldableState() == kHoldableLeaving)
    {
        return nullptr;
    }
    return holdable->GetHoldEntity();
}

bool SquadStateAbility::IsInHold() const
{
    return GetHoldEntity() != nullptr;
}

void SquadStateAbility::SetUpAbilityChain()
{
    const AbilityBag* bag = GetBag();
    // Both movers are switched off first, so one enabled by an earlier run cannot stay on. At most
    // one comes back: the slot mover inside a hold, the range mover outside it. An ability that
    // ignores range gets neither outside a hold.
    m_moveTo.SetEnabled(false);
    m_moveToSlot.SetEnabled(false);
    const std::vector<uint32_t>* casters = GetCasterGroup();
    const bool squadAbility = m_squadCaster != 0;
    if (IsInHold())
    {
        m_moveToSlot.SetEnabled(true);
        m_moveToSlot.SetUp(casters, squadAbility, m_primary[0]);
    }
    else if (bag != nullptr && !bag->rangeIgnore)
    {
        const float range = GetCasterRange();
        m_moveTo.SetEnabled(true);
        m_moveTo.SetSquadAbility(squadAbility);
        m_moveTo.SetLineOfFire(!bag->lineOfSightIgnore);
        m_moveTo.SetCasters(casters);
        m_moveTo.SetRadii(range);
        // Members are asked to come nearer than the bare range by the close-in distance: range 30
        // with 5 gives 25. The floor of 0 covers a close-in distance above the range, so range 3
        // with 5 gives 0 and not -2.
        m_moveTo.SetInnerRadius(std::max(range - bag->casterCloseInDistance, 0.0f));
        m_moveTo.SetTarget(m_primary[0]);
        m_moveTo.SetReissue(false);
    }
    // The ability link is enabled in every case. It gets the secondary targets only for a
    // directional order; null tells it there are none.
    m_abilityState.SetEnabled(true);
    m_abilityState.SetUp(casters, squadAbility, m_ability, m_skip, m_primary,
                         m_twoTargets ? &m_secondary : nullptr);
}

// Can be reached more than once for a run, because several handlers call it whenever m_completed
// is set; m_finishCounted keeps the run from being counted again. The count has to be taken before
// the flags are forced to true below, or a run that nobody started would look like a cast.
int32_t SquadStateAbility::FinishAbility()
{
    if (!m_finishCounted)
    {
        // A run no caster took up (members without an ability state) casts nothing.
        m_finishedCount += m_started || m_triggered ? 1u : 0u;
        m_finishCounted = true;
    }
    m_completed = true;
    m_triggered = true;
    m_started = true;
    const AbilityBag* bag = GetBag();
    // Moving back is skipped for a squad in a hold, which ends at once.
    return bag != nullptr && bag->moveBack && !IsSquadInHold(&GetSquad()) ? STATE_MOVEBACK
                                                                          : END_STATE;
}

// Configures the chain and answers the state that will run the ability: the plan when the bag
// names one, otherwise the chain itself. The caller must return this value, since the state change
// happens through it.
int32_t SquadStateAbility::Execute()
{
    SetUpAbilityChain();
    const AbilityBag* bag = GetBag();
    if (bag != nullptr && bag->overrideAbilityPlan != nullptr)
    {
        auto* plan = ExtensionCast<SquadStatePlan*>(QIState(SSID_Plan));
        if (plan == nullptr)
        {
            dbTracef("SIM -- SquadStateAbility: squad %u has no plan state for ability %u",
                     GetSquad().GetID(), m_ability->GetID());
            return END_STATE;
        }
        // The plan is configured before the nested state enters, as the plan state asks.
        plan->Setup(m_primary[0], true, static_cast<int32_t>(bag->overrideAbilityPlan->GetID()));
        return STATE_PLANABILITY;
    }
    return STATE_ABILITY;
}

// Each state handler calls this first, so the caster list is up to date before the handler looks
// at it.
void SquadStateAbility::OnCommonEvent(const Event& event)
{
    if (event.type == SEV_ControllerEvent && event.controllerEvent != nullptr &&
        GetCurrentState() != STATE_WEAPONTRANSITION)
    {
        const int32_t code = event.controllerEvent->code;
        // A member that died or left is taken off the list by its ID. When that empties the list,
        // HasCasters turns false, and the handlers then look for new casters or wind the run down.
        // A squad that casts as a whole keeps its ID here.
        if (code == SimEvent::SE_DeathNotice || code == SimEvent::SE_MemberLeft)
        {
            const uint32_t id = event.controllerEvent->values[0];
            m_entityCasters.erase(std::remove(m_entityCasters.begin(), m_entityCasters.end(), id),
                                  m_entityCasters.end());
        }
    }
    // Leaving on a requested exit drops the casters, whereas an ordinary change between the
    // internal states keeps them.
    if (event.type == SEV_Exit && IsExitRequested())
    {
        ForgetCasters();
    }
}

int32_t SquadStateAbility::OnDefault(const Event& event)
{
    OnCommonEvent(event);
    if (event.type != SEV_Update && event.type != SEV_Enter)
    {
        return NO_TRANSITION;
    }
    // Entering decides nothing; the choice waits for the next update, so another state can return
    // here without a further transition in the same call.
    if (event.type == SEV_Enter)
    {
        return NO_TRANSITION;
    }
    const AbilityBag* bag = GetBag();
    const Squad& squad = GetSquad();
    // An ability that runs through a plan is not carried out from inside a hold.
    if (bag == nullptr || (bag->overrideAbilityPlan != nullptr && IsInHold()))
    {
        return END_STATE;
    }
    // The target is checked again on each update, because it may have become unusable while
    // another state was running. An exit request ends the run here as well, which is how a stopped
    // approach or chain finally leaves.
    if (IsEmpty(m_primary[0]) ||
        !CanSquadUseAbilityOnTarget(squad, *m_ability, m_primary[0], false, true) ||
        IsExitRequested())
    {
        return END_STATE;
    }
    if (m_completed)
    {
        return FinishAbility();
    }
    // Casters can be missing because Begin found none or because they died or left since, so one
    // more search is made before giving up.
    if (!HasCasters() && !FindAbilityCasters())
    {
        return END_STATE;
    }
    if (IsInHold())
    {
        // A squad in a hold does not walk closer, so being out of range ends the run instead of
        // starting a move.
        if (!AreCastersInRange())
        {
            return END_STATE;
        }
        if (bag->lineOfSightIgnore)
        {
            return Execute();
        }
        // Each caster needs a hold slot with a clear line of fire to the target.
        const std::vector<Entity*> casters = GetCasterEntities();
        const HoldExt* hold = GetEntityHoldExt(GetHoldEntity());
        // There must be casters at all, and a count the casters cannot fill ends the run without
        // firing.
        return !casters.empty() && hold != nullptr &&
                       CountHoldSlotsWithLineOfFire(m_primary[0], casters.size(),
                                                    hold->GetHold().GetSlots())
                   ? Execute()
                   : END_STATE;
    }
    if (!AreCastersInRange())
    {
        // Comes before the move, so a squad that cannot fire as it stands changes its weapon state
        // first. After the transition STATE_DEFAULT looks at the range again and can then choose
        // the movement.
        if (SquadHasSetupWeapon(&squad) && !CanSquadFireWithoutSetup(&squad, true, false))
        {
            m_weaponTransitionType = 2;
            return STATE_WEAPONTRANSITION;
        }
        if (IsSquadMobile(&squad, true) && !SquadHasDefaultCapabilityOne(&squad))
        {
            return STATE_MOVEMENT;
        }
        return END_STATE;
    }
    // In range, an ability that engages in combat first has the squad change its weapon state when
    // it can currently fire without setup. The transition returns here, and the next update goes
    // on to Execute once this test no longer holds.
    if (bag->engageCombat && SquadHasSetupWeapon(&squad) &&
        CanSquadFireWithoutSetup(&squad, true, false))
    {
        m_weaponTransitionType = 1;
        return STATE_WEAPONTRANSITION;
    }
    return Execute();
}

// Walks the squad towards the target and hands back to STATE_DEFAULT when the move is over or has
// lost its purpose; the handler itself never starts the ability.
int32_t SquadStateAbility::OnMovement(const Event& event)
{
    OnCommonEvent(event);
    switch (event.type)
    {
        case SEV_Enter:
            if (auto* move = ExtensionCast<SquadStateMove*>(QIState(SSID_Move)))
            {
                move->StartMoveDistance(m_primary[0], -1.0f, 0);
            }
            return NO_TRANSITION;
        case SEV_News:
            // The move goes on only while it is unfinished, casters remain, the target is usable
            // and they are still out of range. Coming into range therefore cuts the walk short.
            if (!event.done && HasCasters() && IsTargetUsable(IsAnyMemberJumpingOrKnockedBack()) &&
                !AreCastersInRange())
            {
                return NO_TRANSITION;
            }
            // The members may still be walking when the approach is cut short, so they are stopped
            // before the next decision.
            StopMembers(GetSquad());
            return STATE_DEFAULT;
        case SEV_ExitRequested:
            // The nested move is asked to leave first. Its next news brings the run back to
            // STATE_DEFAULT, which ends it because the exit is still requested.
            RequestSubstateExit();
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

// Sends the squad the bag's distance from where it stands towards the place where the order began,
// then ends. With the origin at x 0, the squad at x 10 and a distance of 4, the direction is -1
// and the destination x 6.
int32_t SquadStateAbility::OnMoveBack(const Event& event)
{
    OnCommonEvent(event);
    switch (event.type)
    {
        case SEV_Enter:
        {
            const AbilityBag* bag = GetBag();
            Target self;
            self.SetSquad(GetSquad());
            const Math::Vector3f position = self.GetPosition();
            Math::Vector3f direction = m_origin - position;
            const float lengthSq = Math::LengthSq(direction);
            // A squad that never left its origin has a zero offset. Skipping the division avoids
            // dividing by zero and leaves its own position as the destination.
            if (lengthSq > 0.0f)
            {
                direction = direction * (1.0f / Numbrel::Sqrt(lengthSq));
            }
            Target back;
            back.SetPosition(position +
                             direction * (bag != nullptr ? bag->moveBackDistance : 0.0f));
            if (auto* move = ExtensionCast<SquadStateMove*>(QIState(SSID_Move)))
            {
                move->StartMoveDistance(back, -1.0f, 0);
            }
            return NO_TRANSITION;
        }
        case SEV_News:
            return event.done ? END_STATE : NO_TRANSITION;
        case SEV_ExitRequested:
            RequestSubstateExit();
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

// An exit request is not passed to the transition; it takes effect when the transition reports
// that it is done, so the weapon change is not cut off halfway.
int32_t SquadStateAbility::OnWeaponTransition(const Event& event)
{
    OnCommonEvent(event);
    switch (event.type)
    {
        case SEV_Enter:
            if (auto* transition =
                    ExtensionCast<SquadStateWeaponTransition*>(QIState(SSID_WeaponTransition)))
            {
                transition->SelectWeaponTransition(static_cast<int32_t>(m_weaponTransitionType));
            }
            return NO_TRANSITION;
        case SEV_News:
            if (!event.done)
            {
                return NO_TRANSITION;
            }
            // A finished ability makes the same choice as FinishAbility between moving back and
            // ending, without touching the count. An unfinished one returns to STATE_DEFAULT to be
            // judged afresh.
            if (m_completed)
            {
                const AbilityBag* bag = GetBag();
                return bag != nullptr && bag->moveBack && !IsSquadInHold(&GetSquad())
                           ? STATE_MOVEBACK
                           : END_STATE;
            }
            return IsExitRequested() ? END_STATE : STATE_DEFAULT;
        default:
            return NO_TRANSITION;
    }
}

int32_t SquadStateAbility::OnPlanAbility(const Event& event)
{
    OnCommonEvent(event);
    switch (event.type)
    {
        case SEV_Enter:
            // From here on, events that pass the mask reach OnModEvent and mark the ability as
            // triggered, which is how this state learns that the plan has used it.
            GetSquadController().AttachModObserver(this, kPlanPreventRefundMask);
            m_observing = true;
            return NO_TRANSITION;
        case SEV_News:
            if (m_completed)
            {
                return FinishAbility();
            }
            // While the plan runs with its casters in range, only an unusable target breaks it
            // off.
            if (!event.done && AreCastersInRange())
            {
                return IsTargetUsable(false) ? NO_TRANSITION : STATE_DEFAULT;
            }
            // The plan has ended or the casters are out of range. A triggered ability counts as
            // used and is finished, while one that was not triggered goes back to STATE_DEFAULT
            // for another attempt.
            return m_triggered ? FinishAbility() : STATE_DEFAULT;
        case SEV_Exit:
            // The flag keeps attaching and detaching paired; the destructor and RestoreMembers
            // depend on it as well.
            if (m_observing)
            {
                GetSquadController().DetachModObserver(this);
                m_observing = false;
            }
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

// Decides whether the running chain is asked to stop. In a hold the answer is no; elsewhere it is
// yes until a member has started. After that it takes an ability that can be interrupted, or one
// that a retreat can interrupt with a retreat command already pending.
bool SquadStateAbility::ShouldHonourExit() const
{
    if (IsInHold())
    {
        return false;
    }
    const AbilityBag* bag = GetBag();
    const bool retreatQueued =
        g_World != nullptr && g_World->IsStepCommandPending(GetSquadController(), SCMD_Retreat);
    return !m_started || (bag != nullptr && bag->canInterrupt) ||
           (bag != nullptr && bag->canRetreatInterrupt && retreatQueued);
}

// Drives the chain through its processor. Enter, exit and exit requests are passed on and return
// at once, so the code after the switch runs on updates alone.
int32_t SquadStateAbility::OnAbility(const Event& event)
{
    OnCommonEvent(event);
    const AbilityBag* bag = GetBag();
    switch (event.type)
    {
        case SEV_Enter:
            m_processor.Enter();
            m_abilityStartTick =
                g_World != nullptr ? static_cast<uint32_t>(g_World->GetTick()) : 0u;
            return NO_TRANSITION;
        case SEV_ExitRequested:
            if (ShouldHonourExit())
            {
                m_processor.RequestExit();
            }
            return NO_TRANSITION;
        case SEV_Exit:
            // The chain is left before the members are told to stop, so the stop is queued after
            // anything the links do on their way out.
            m_processor.Exit();
            StopMembers(GetSquad());
            return NO_TRANSITION;
        case SEV_Update:
            break;
        default:
            return NO_TRANSITION;
    }
    if (bag == nullptr)
    {
        return END_STATE;
    }
    const Squad& squad = GetSquad();
    // Members the ability link has already dealt with are reported to the range mover as ordered.
    // This is repeated on each update because that group can grow while the chain runs.
    if (bag->rangeIgnoreAfterAbilityStart)
    {
        for (uint32_t id : m_abilityState.GetPreviousGroup())
        {
            m_moveTo.AddOrdered(id);
        }
    }
    // Checked on every update, since the retreat may be queued only after the exit request was
    // turned down. This test does not depend on ShouldHonourExit, so it also applies to a squad in
    // a hold.
    if (IsExitRequested() && bag->canRetreatInterrupt && g_World != nullptr &&
        g_World->IsStepCommandPending(GetSquadController(), SCMD_Retreat))
    {
        m_processor.RequestExit();
    }
    if (m_completed)
    {
        return FinishAbility();
    }
    // The chain is updated only while there are casters and range is not a problem: in a hold,
    // with an ability that stops caring about range once started, or with the casters actually in
    // range.
    if (HasCasters() && (IsInHold() || bag->rangeIgnoreAfterAbilityStart || AreCastersInRange()))
    {
        if (bag->engageCombat && SquadHasSetupWeapon(&squad) &&
            CanSquadFireWithoutSetup(&squad, true, false))
        {
            m_processor.RequestExit();
            m_weaponTransitionType = 1;
            return STATE_WEAPONTRANSITION;
        }
        // The processor's answer is stored as well as tested, so if the run is not finished here,
        // a later pass through the handlers still sees that the chain is done.
        m_completed = m_processor.Update();
        if (m_completed)
        {
            return FinishAbility();
        }
        // Losing the last caster or the target only asks the chain to wind down; the state itself
        // stays until a later update moves it on.
        if (!HasCasters() || IsEmpty(m_primary[0]))
        {
            m_processor.RequestExit();
        }
        return NO_TRANSITION;
    }
    // The casters are gone or out of range. If nothing has fired yet, STATE_DEFAULT may select
    // casters or approach again; if something has, the ability is treated as used.
    if (!m_triggered)
    {
        m_processor.RequestExit();
        return STATE_DEFAULT;
    }
    return FinishAbility();
}

// The event is not inspected, because the mask given to AttachModObserver has already limited what
// arrives.
void SquadStateAbility::OnModEvent(const ModEvent&)
{
    m_triggered = true;
}

void SquadStateAbility::MarkAbilityTriggered(const Entity& entity, bool markInstance)
{
    m_triggered = true;
    // The run is marked as triggered in any case; the instance's flags change only on request and
    // when an instance for this entity is found.
    if (markInstance && m_ability != nullptr)
    {
        if (Ability* instance = FindAbilityInstance(entity, *m_ability))
        {
            instance->MarkFired();
        }
    }
}

void SquadStateAbility::MarkStarted()
{
    // From now on ShouldHonourExit needs one of the interrupt permissions, and FinishAbility
    // counts the run even if nothing is triggered.
    m_started = true;
}

// Turns a caster list pointer into a small number that can be saved, because an address means
// nothing in a later session. Any list other than m_entityCasters is taken for the squad's member
// list, the only other one GetCasterGroup hands out.
uint8_t SquadStateAbility::GetCasterListKind(const std::vector<uint32_t>* casters) const
{
    if (casters == nullptr)
    {
        return CLK_None;
    }
    return casters == &m_entityCasters ? CLK_EntityCasters : CLK_SquadMembers;
}

// The reverse of GetCasterListKind: it answers the address of the matching list in this squad, and
// null for any other number.
const std::vector<uint32_t>* SquadStateAbility::CasterList(uint8_t kind) const
{
    switch (kind)
    {
        case CLK_EntityCasters:
            return &m_entityCasters;
        case CLK_SquadMembers:
            return &GetSquad().GetMemberIDs();
        default:
            return nullptr;
    }
}

std::vector<uint8_t> SquadStateAbility::SaveMembers() const
{
    // An inactive state saves an empty record, which RestoreMembers accepts as nothing to restore.
    if (!IsActive())
    {
        return {};
    }
    return savedmembers::WriteRecord([&](WorldCommandWriteStream& stream)
                                     { WriteMembers(stream); });
}

// The order of the fields is the format. RestoreMembers reads the same values in the same order,
// followed by the links and then the processor, so a change here has to be made there too. A
// missing ability is written as kNoSavedAbility.
void SquadStateAbility::WriteMembers(WorldCommandWriteStream& stream) const
{
    const uint32_t ability =
        m_ability != nullptr ? m_ability->GetID() : AbilityState::kNoSavedAbility;
    stream.Transfer(
        m_abilityStartTick, m_weaponTransitionType, m_primary, m_secondary, m_twoTargets, ability,
        m_squadCaster, savedmembers::Wrap<savedmembers::Id>(m_entityCasters),
        savedmembers::Point3{m_origin}, m_completed, m_triggered, m_started, m_skip, m_observing,
        GetCasterListKind(m_moveTo.GetCasters()), GetCasterListKind(m_moveToSlot.GetCasters()),
        GetCasterListKind(m_abilityState.GetCasters()));
    m_moveTo.SaveTo(stream);
    m_moveToSlot.SaveTo(stream);
    m_abilityState.SaveTo(stream);
    m_processor.SaveWithFixed(stream);
}

bool SquadStateAbility::RestoreMembers(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
    {
        return true;
    }
    // The plain values are read into copies, the chain links and the processor in place.
    uint32_t startTick = 0;
    uint32_t transition = 0;
    std::array<Target, AbilityOrder::kTargets> primary;
    std::array<Target, AbilityOrder::kTargets> secondary;
    bool twoTargets = false;
    uint32_t abilityID = AbilityState::kNoSavedAbility;
    uint32_t squadCaster = 0;
    std::vector<savedmembers::Id> entityCasters;
    savedmembers::Point3 origin;
    bool completed = false;
    bool triggered = false;
    bool started = false;
    bool skip = false;
    bool observing = false;
    std::array<uint8_t, 3> lists{};
    const PropertyBagGroup* ability = nullptr;
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    // Takes three callbacks: one writes the present members, one reads the record, and one judges
    // the values that were read. The last turns down anything this state could not have saved.
    const bool read = savedmembers::ReadRecordInPlace(
        bytes, "squad ability state",
        [&](WorldCommandWriteStream& stream) { WriteMembers(stream); },
        [&](WorldCommandReadStream& stream)
        {
            // The three list kinds are read as one array, in the order in which WriteMembers puts
            // them: range mover, slot mover, ability link.
            stream.Transfer(startTick, transition, primary, secondary, twoTargets, abilityID,
                            squadCaster, entityCasters, origin, completed, triggered, started, skip,
                            observing, lists);
            m_moveTo.LoadFrom(stream);
            m_moveToSlot.LoadFrom(stream);
            m_abilityState.LoadFrom(stream);
            m_processor.LoadWithFixed(stream);
        },
        [&]
        {
            ability = abilityID != AbilityState::kNoSavedAbility && groups != nullptr
                          ? groups->GetGroup(AbilityBag::kGroupType, abilityID)
                          : nullptr;
            // The squad casts as a whole under its own id; the transition types are 0 to 2.
            return (ability != nullptr || abilityID == AbilityState::kNoSavedAbility) &&
                   (squadCaster == 0 || squadCaster == GetSquad().GetID()) && transition <= 2 &&
                   std::all_of(lists.begin(), lists.end(), [](uint8_t kind) { return kind <= 2; });
        });
    // Returning here leaves the plain members and the observer registration untouched, since they
    // are assigned only below.
    if (!read)
    {
        return false;
    }
    m_abilityStartTick = startTick;
    m_weaponTransitionType = transition;
    m_primary = primary;
    m_secondary = secondary;
    m_twoTargets = twoTargets;
    m_ability = ability;
    m_squadCaster = squadCaster;
    m_entityCasters = savedmembers::Unwrap<uint32_t>(entityCasters);
    m_origin = origin.value;
    m_completed = completed;
    m_triggered = triggered;
    m_started = started;
    m_skip = skip;
    // The links hold pointers, which are not in the record, so each is pointed at the live list
    // that its saved kind stands for.
    m_moveTo.SetCasters(CasterList(lists[0]));
    m_moveToSlot.SetCasters(CasterList(lists[1]));
    m_abilityState.SetCasters(CasterList(lists[2]));
    // Registration changes only when the saved flag differs from the present one, so the observer
    // is neither attached twice nor detached without having been attached.
    if (m_observing != observing)
    {
        if (observing)
        {
            GetSquadController().AttachModObserver(this, kPlanPreventRefundMask);
        }
        else
        {
            GetSquadController().DetachModObserver(this);
        }
        m_observing = observing;
    }
    return true;
}

void SquadStateAbility::DebugRender() const
{
    DebugRenderNestedPlanOrMove();
}

void SquadStateAbility::AppendDebugString(std::string& text) const
{
    if (m_ability != nullptr)
    {
        text += db::Format(" File(%s)", m_ability->GetFilename().c_str());
    }
    // Indexed by the internal state number, so the entries must follow the order of the STATE_
    // values; the range check below protects the lookup when no listed state is current.
    static const char* const kNames[] = {
        "UpdateMain",     "UpdateMovement",         "UpdateMain",       "UpdateAbility",
        "UpdateMoveBack", "UpdateWeaponTransition", "UpdatePlanAbility"};
    const int32_t current = GetCurrentState();
    if (current >= 0 && current <= STATE_PLANABILITY)
    {
        text += db::Format(" State(%s)", kNames[current]);
    }
    const Target& first = m_primary[0];
    text += db::Format("\n- TargetType(%d) ", static_cast<int32_t>(first.GetKind()));
    if (first.GetKind() == Target::TK_Entity || first.GetKind() == Target::TK_Squad)
    {
        // A squad target has no entity to name, so it prints <null> along with the squad's object
        // ID.
        const Entity* entity = first.GetKind() == Target::TK_Entity ? first.GetEntity() : nullptr;
        text += db::Format("Entity(%s) EntityID(%d) ",
                           entity != nullptr && entity->GetBlueprint() != nullptr
                               ? entity->GetBlueprint()->GetFilename().c_str()
                               : "<null>",
                           static_cast<int32_t>(first.GetObjectID()));
    }
    if (first.GetKind() != Target::TK_None && first.GetKind() != Target::TK_Direction &&
        first.GetKind() != Target::TK_Player)
    {
        const Math::Vector3f p = first.GetPosition();
        text += db::Format("Position<%.1f, %.1f, %.1f> ", static_cast<double>(p.x),
                           static_cast<double>(p.y), static_cast<double>(p.z));
    }
    text +=
        db::Format("\n- SquadCasterID(%d) EntityCasters(%d)", static_cast<int32_t>(m_squadCaster),
                   static_cast<int32_t>(m_entityCasters.size()));
    text += db::Format("\n- SkipCost(%d) Completed(%d) Triggered(%d) Started(%d)", m_skip ? 1 : 0,
                       m_completed ? 1 : 0, m_triggered ? 1 : 0, m_started ? 1 : 0);
}

// Adds the state to the checksum compared between machines. The order of the values and the
// nesting of the sections are part of the result, so every push needs its pop and the order must
// be the same everywhere.
void SquadStateAbility::GetSyncToken(CRCBlock& block) const
{
    // The keys are looked up once and kept in statics, since the names do not change between
    // calls.
    static const Dictionary::Key s_transition = Key("WeaponTransitionType");
    static const Dictionary::Key s_target = Key("Target");
    static const Dictionary::Key s_direction = Key("Direction");
    static const Dictionary::Key s_two = Key("bDirection");
    static const Dictionary::Key s_ability = Key("AbilityID");
    static const Dictionary::Key s_squad = Key("SquadCaster");
    static const Dictionary::Key s_count = Key("EntityCasterCount");
    static const Dictionary::Key s_origin = Key("OrigPosition");
    static const Dictionary::Key s_completed = Key("AbilityCompleted");
    static const Dictionary::Key s_triggered = Key("AbilityTriggered");
    static const Dictionary::Key s_started = Key("AbilityStarted");
    static const Dictionary::Key s_skip = Key("SkipPrereq");
    PushCRCSection(block, GetSectionKey());
    GetCoreSyncToken(block);
    AddCRCValue(block, s_transition, m_weaponTransitionType);
    PushCRCSection(block, s_target);
    for (const Target& target : m_primary)
    {
        target.GetSyncToken(block);
    }
    PopCRCSection(block);
    PushCRCSection(block, s_direction);
    for (const Target& target : m_secondary)
    {
        target.GetSyncToken(block);
    }
    PopCRCSection(block);
    AddCRCValue(block, s_two, m_twoTargets);
    // Without an ability neither of its two values is added, so a null ability differs from every
    // real one.
    if (m_ability != nullptr)
    {
        AddCRCValue(block, s_ability, m_ability->GetID());
        // The registry's own name of the blueprint: the same on every machine.
        AddCRCValue(block, Key(m_ability->GetFilename().c_str()), int32_t{1});
    }
    // The casters go in as a count and not as their IDs, so two lists of equal length add the same
    // value here. The three parts of the origin share one key and are told apart by their order.
    AddCRCValues(block, CRCField{s_squad, m_squadCaster},
                 CRCField{s_count, static_cast<uint32_t>(m_entityCasters.size())},
                 CRCField{s_origin, m_origin.x}, CRCField{s_origin, m_origin.y},
                 CRCField{s_origin, m_origin.z}, CRCField{s_completed, m_completed},
                 CRCField{s_triggered, m_triggered}, CRCField{s_started, m_started});
    AddCRCValue(block, s_skip, m_skip);
    PopCRCSection(block);
}
