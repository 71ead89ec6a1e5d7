/*
 * Runs an entity's camouflage as a state machine, stepped by SE_Execute: off, revealed, partially
 * revealed or concealed. Activations are counted; while at least one remains, Execute weighs enemy
 * sight against the countdown m_ticksUntilConceal to choose the state, and Reveal and OnAttack
 * break concealment from outside. Outside loading, changes go through SetState, which swaps the
 * action lists, the animator override and the look together. While not off and not fighting, the
 * entity also holds a cease-fire on its squad, remembered by squad ID so that it is given back to
 * the right squad.
 */
#include "game/gamemod/simulation/extensions/camouflageext.h"

#include <algorithm>
#include <cstdio>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/cover/coverqueries.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/squadcombatstanceext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/buildinginfo.h"
#include "game/gamemod/simulation/propertybags/camouflageextinfo.h"
#include "game/gamemod/simulation/propertybags/coverinfo.h"
#include "game/gamemod/simulation/queries/playervisibility.h"
#include "game/gamemod/simulation/states/squadstatecombat.h"
#include "game/gamemod/simulation/states/stateids.h"

namespace
{
// The lowest finite float, so that an entity that is not concealed ranks below every finite
// priority.
constexpr float kNoAttackPriority = -3.4028235e38f;

// Members whose concealment a squad-wide break ended (the match summary's count).
uint32_t g_squadConcealmentsBroken = 0;

int32_t Now()
{
    return g_World != nullptr ? static_cast<int32_t>(g_World->GetTick()) : 0;
}

// Gives null for Squad::InvalidID, for an unknown squad and without a world, so callers can pass a
// stored ID unchecked.
Squad* SquadFromID(uint32_t id)
{
    return g_World != nullptr && id != Squad::InvalidID ? g_World->GetSquadFromID(id) : nullptr;
}
}  // namespace

CamouflageExt::CamouflageExt(EntityController& controller) : EntityExtension(controller, EXTF_None)
{
}

std::unique_ptr<Extension> CamouflageExt::Make(EntityController& controller,
                                               const EntityExtensionEntry&)
{
    return std::make_unique<CamouflageExt>(controller);
}

CamouflageExt* CamouflageExt::Of(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<CamouflageExt*>(controller->QI(EXTID_Camouflage))
                                 : nullptr;
}

int32_t CamouflageExt::GetExtensionID() const
{
    return EXTID_Camouflage;
}

const CamouflageExtInfo* CamouflageExt::Info() const
{
    const PropertyBagGroup* blueprint = GetEntity().GetBlueprint();
    return blueprint != nullptr ? QueryCamouflageExtInfo(*blueprint) : nullptr;
}

// In a hold the building tuning replaces the entity's own blueprint values entirely. If that bag
// is missing, the defaults of Revert apply, not the blueprint's.
CamouflageExt::Revert CamouflageExt::GetRevert() const
{
    Revert revert;
    if (IsEntitySquadInHold(&GetEntity()))
    {
        if (const ModTuning::BuildingInfo* building = GetBuildingInfoTuningBag())
        {
            revert = {building->revertTimeOnDetection, building->revertTime,
                      building->revertMultiplier, building->revertMax, building->revealDuration};
        }
    }
    else if (const CamouflageExtInfo* info = Info())
    {
        revert = {info->revertTimeOnDetection, info->revertTime, info->revertMultiplier,
                  info->revertMax, info->revealDuration};
    }
    return revert;
}

// Immunity comes either from a running grace period or from the blueprint. Reveal and OnAttack
// both ask here first and then leave timers and state untouched.
bool CamouflageExt::IsImmune() const
{
    const CamouflageExtInfo* info = Info();
    return m_unrevealableTicks > 0 || (info != nullptr && info->cannotBeRevealed);
}

// Follows the same split as GetRevert: building tuning in a hold, the blueprint elsewhere, and 0
// when the source is missing.
float CamouflageExt::GetAttackPriority() const
{
    if (m_state != CS_Concealed)
    {
        return kNoAttackPriority;
    }
    if (IsEntitySquadInHold(&GetEntity()))
    {
        const ModTuning::BuildingInfo* building = GetBuildingInfoTuningBag();
        return building != nullptr ? building->attackPriority : 0.0f;
    }
    const CamouflageExtInfo* info = Info();
    return info != nullptr ? info->attackPriority : 0.0f;
}

void CamouflageExt::SetState(int32_t state)
{
    // Once active, a move to a higher state waits until m_ticksUntilConceal has run out, while
    // moves down pass at once. With 30 ticks left, a partially revealed entity asking for
    // CS_Concealed stays as it is. Leaving CS_Off is not held back, so Execute has to check the
    // countdown itself in that case.
    if (state == m_state || (m_state != CS_Off && state > m_state && m_ticksUntilConceal > 0))
    {
        return;
    }
    // The old state's actions and pending first-strike actions end before the new ones are added.
    // This is why OnAttack changes the state before it adds its actions on the target.
    m_stateActions.Clear();
    m_firstStrikeActions.Clear();
    m_firstStrikeTargetID = 0;
    if (const CamouflageExtInfo* info = Info())
    {
        const ConstOwnerPointer owner(&GetEntity());
        Target self;
        self.SetEntity(GetEntity());
        // The four-way choice treats CS_Concealed as the remaining case, so a new state would run
        // the concealed list unless it is added here and in the shared list below.
        const ActionList* list = state == CS_Off                 ? &info->onOffActions
                                 : state == CS_Revealed          ? &info->onRevealedActions
                                 : state == CS_PartiallyRevealed ? &info->onPartiallyRevealedActions
                                                                 : &info->onConcealedActions;
        m_stateActions.AddActionList(*list, owner, self, DefaultActionExecuteContext(), 3);
        // Then the shared effects blueprint's list of the same change, when it names one.
        const PropertyBagGroup* effects = info->camouflageEffect;
        if (const CamouflageFxBag* fx = effects != nullptr && effects->GetType() == BGT_CamouflageFx
                                            ? QueryCamouflageFxBag(*effects)
                                            : nullptr)
        {
            const ActionList* shared = state == CS_Off        ? &fx->onOffActions
                                       : state == CS_Revealed ? &fx->onRevealedActions
                                       : state == CS_PartiallyRevealed
                                           ? &fx->onPartiallyRevealedActions
                                           : &fx->onConcealedActions;
            m_stateActions.AddActionList(*shared, owner, self, DefaultActionExecuteContext(), 3);
        }
        if (state == CS_Concealed)
        {
            m_firstStrikeActions.AddActionList(info->firstStrikeActions, owner, self,
                                               DefaultActionExecuteContext(), 3);
            // Entering concealment restarts the cooldown. OnAttack adds the actions on its target
            // only once it is down to 0.
            m_ticksFirstStrike = info->firstStrikeActionsCooldown;
            // A nonzero handle means the override is already running, so it is not started twice.
            if (m_overrideHandle == 0 && info->animatorOverride != dca::Key::INVALID)
            {
                // The blueprint's animator takes over the actor while concealed.
                AnimatorDispatch& animator = AnimatorDispatch::Instance();
                const uint32_t id = GetEntity().GetID();
                animator.SetTextVariable(id, "animator_name",
                                         dca::GetString(info->animatorOverride));
                static const dca::Key s_override = dca::GetKey("System/animator_override");
                m_overrideHandle = kOverrideHandle;
                animator.StartHandledAction(id, m_overrideHandle, s_override, s_override,
                                            GetEntity().GetOwnerID(), 1, 0.0f, 0.0f, nullptr);
            }
        }
    }
    // m_state still holds the old state here. Assigning the new one earlier would make this test
    // fail and leave the override running.
    if (m_state == CS_Concealed && state != CS_Concealed)
    {
        PopAnimatorOverride();
    }
    m_state = state;
    // Has to follow the assignment, because UpdateLook derives the look from m_state.
    UpdateLook();
}

// Clearing the handle lets the next concealment start the override again and makes a second call
// do nothing.
void CamouflageExt::PopAnimatorOverride()
{
    if (m_overrideHandle != 0)
    {
        AnimatorDispatch::Instance().StopHandledAction(GetEntity().GetID(), m_overrideHandle);
        m_overrideHandle = 0;
    }
}

void CamouflageExt::UpdateLook() const
{
    // Enemy viewers see the camouflaged look while the entity is concealed; its owner's allies
    // never do. Who watches is the presentation's to decide.
    AnimatorDispatch::Instance().SetViewerVariable(GetEntity().GetID(), kLookVariable,
                                                   GetEntity().GetOwnerID(), 0.0f,
                                                   m_state == CS_Concealed ? 1.0f : 0.0f);
}

// A partial reveal only takes a concealed entity one stage down; a full one also lowers a
// partially revealed entity and notes the tick. The countdown is renewed in both cases, even when
// the state does not change. An entity that is off stays off but keeps the countdown for when it
// is activated.
void CamouflageExt::Reveal(bool partial)
{
    if (IsImmune())
    {
        return;
    }
    const int32_t time = GetRevert().onDetection;
    // A negative time starts no countdown. It sets the flag that makes CanCamouflage refuse
    // instead.
    if (time < 0)
    {
        m_forceReveal = true;
    }
    else
    {
        // Detection extends the wait but does not add to it. With a detection time of 50, a
        // remaining 20 becomes 50 and a remaining 80 stays 80.
        m_ticksUntilConceal = std::max(m_ticksUntilConceal, time);
    }
    if (partial)
    {
        if (m_state == CS_Concealed)
        {
            SetState(CS_PartiallyRevealed);
        }
        return;
    }
    // Recorded even if the entity is off, so that Execute can bring it out as revealed when it is
    // activated on this tick or the next.
    m_lastFullRevealTick = Now();
    if (m_state == CS_PartiallyRevealed || m_state == CS_Concealed)
    {
        SetState(CS_Revealed);
    }
}

// Attacks add to the countdown, and each further attack within the reveal window costs more than
// the last. With a time of 20, a multiplier of 1.5 and a maximum of 100, the first attack adds 20,
// the second 30 and the third 45, as long as the multiplier stays under its cap. A null target
// skips the first-strike actions.
void CamouflageExt::OnAttack(const Entity* target)
{
    if (IsImmune())
    {
        return;
    }
    const Revert revert = GetRevert();
    // Despite its name this field counts down. At 0 the window since the last attack has closed,
    // and the cost starts again at its base.
    if (m_timeSinceReveal == 0)
    {
        m_ticksUntilConcealMultiplier = 1.0f;
    }
    m_ticksUntilConceal +=
        static_cast<int32_t>(static_cast<float>(revert.time) * m_ticksUntilConcealMultiplier);
    m_ticksUntilConcealMultiplier =
        std::min(m_ticksUntilConcealMultiplier * revert.multiplier, kMaxRevertMultiplier);
    // The cap covers the whole countdown, not just this attack's share. With 95 ticks left and a
    // maximum of 100, an attack worth 67 leaves 100.
    m_ticksUntilConceal = std::min(m_ticksUntilConceal, revert.maximum);
    m_timeSinceReveal = revert.revealDuration;
    // An attack exposes only partially. With the countdown above 0, SetState then refuses the way
    // back to CS_Concealed until it has run out.
    if (m_state == CS_Concealed)
    {
        SetState(CS_PartiallyRevealed);
    }
    const CamouflageExtInfo* info = Info();
    if (m_ticksFirstStrike < 1 && target != nullptr && target->IsAliveAndSpawned() &&
        info != nullptr)
    {
        Target aimed;
        aimed.SetEntity(*target);
        m_firstStrikeActions.AddActionList(info->firstStrikeActionsOnTarget,
                                           ConstOwnerPointer(&GetEntity()), aimed,
                                           DefaultActionExecuteContext(), 3);
        // Execute watches this target and clears the first-strike actions when it is gone.
        m_firstStrikeTargetID = target->GetID();
    }
}

// Detection is a full reveal. An entity without the extension is passed over.
void CamouflageExt::Detect(const Entity& entity)
{
    if (CamouflageExt* camouflage = Of(entity))
    {
        camouflage->Reveal(false);
    }
}

// Reveals each member that has the extension and counts those whose concealment really ended.
// Comparing the state before and after leaves out immune members, on whom Reveal has no effect.
void CamouflageExt::RevealSquad(const Squad& squad)
{
    for (uint32_t id : squad.GetMemberIDs())
    {
        const Entity* member = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
        if (CamouflageExt* camouflage = member != nullptr ? Of(*member) : nullptr)
        {
            const bool concealed = camouflage->m_state == CS_Concealed;
            camouflage->Reveal(false);
            g_squadConcealmentsBroken += concealed && camouflage->m_state != CS_Concealed ? 1u : 0u;
        }
    }
}

// Members are treated as attackers without a target, so their countdowns grow and concealment
// drops to partial, but no first-strike actions are aimed at anyone. The broken concealments join
// the same count as in RevealSquad.
void CamouflageExt::OnSquadAttack(const Squad& squad)
{
    for (uint32_t id : squad.GetMemberIDs())
    {
        const Entity* member = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
        if (CamouflageExt* camouflage = member != nullptr ? Of(*member) : nullptr)
        {
            const bool concealed = camouflage->m_state == CS_Concealed;
            camouflage->OnAttack(nullptr);
            g_squadConcealmentsBroken += concealed && camouflage->m_state != CS_Concealed ? 1u : 0u;
        }
    }
}

uint32_t CamouflageExt::GetSquadConcealmentsBroken()
{
    return g_squadConcealmentsBroken;
}

void CamouflageExt::ResetSquadConcealmentsBroken()
{
    g_squadConcealmentsBroken = 0;
}

// Tells whether the entity may leave CS_Off or CS_Revealed; Execute does not ask it in the two
// other states. An unowned entity is refused, and so is one whose m_forceReveal is set.
bool CamouflageExt::CanCamouflage() const
{
    const Entity& entity = GetEntity();
    const CamouflageExtInfo* info = Info();
    if (entity.GetOwnerID() == Player::InvalidID || m_forceReveal)
    {
        return false;
    }
    if (info != nullptr && info->mustBeFullyConstructed && IsEntityUnderConstruction(entity))
    {
        return false;
    }
    if (!IsEntitySquadInHold(&entity))
    {
        return true;
    }
    // In a hold only cover that allows it hides the entity; unknown or unlisted cover does.
    const CoverQueries* cover = CoverQueries::Installed();
    const ModTuning::CoverInfo* tuning = cover != nullptr ? GetCoverTuningBag() : nullptr;
    const int32_t type =
        cover != nullptr ? cover->GetCoverTypeAt(entity.GetPosition2D()) : CoverQueries::kNoCover;
    // The tests run from left to right, so the table is indexed only with a type known to lie
    // inside it. With 4 cover types, type 6 permits camouflage without a lookup.
    return tuning == nullptr || type < 0 ||
           static_cast<size_t>(type) >= tuning->coverTypes.size() ||
           tuning->coverTypes[static_cast<size_t>(type)].canCamouflage;
}

// One detecting enemy player is enough. Without an owner there are no enemies to ask about, so the
// answer is false.
bool CamouflageExt::IsSeenByEnemy() const
{
    const Entity& entity = GetEntity();
    const Player* owner =
        g_World != nullptr ? g_World->GetPlayerFromID(entity.GetOwnerID()) : nullptr;
    if (owner == nullptr)
    {
        return false;
    }
    // A non-null owner proves that g_World is set, which the loop relies on.
    for (size_t i = 0; i < g_World->GetPlayerCount(); ++i)
    {
        const Player* player = g_World->GetPlayerAt(i);
        if (player != owner &&
            g_World->QueryRelationship(*owner, *player) == WorldBase::REL_Enemy &&
            PlayerVisibility::Instance().IsEntityDetectedByPlayer(player, entity))
        {
            return true;
        }
    }
    return false;
}

// Counts sources instead of setting a flag. An entity activated permanently at placing and then by
// the modifier stands at 2; when the modifier ends it drops to 1 and the camouflage stays on.
void CamouflageExt::Activate()
{
    ++m_activated;
    if (SquadCombatStanceExt* stance = GetSquadCombatStance(SquadFromID(GetEntity().GetSquadID())))
    {
        stance->SetCamouflageStance(0);
    }
}

// Walks from the squad's current state down through its active substates, so a fight nested inside
// another state is found. Melee counts in itself, combat only while it is in STATE_COMBAT.
bool CamouflageExt::IsSquadFighting(const Squad& squad)
{
    const SquadController* controller = squad.GetController();
    for (const BaseState* state =
             controller != nullptr ? controller->GetStateProcessor().GetCurrentState() : nullptr;
         state != nullptr; state = state->GetActiveSubstate())
    {
        if (state->GetStateID() == SSID_Melee ||
            (state->GetStateID() == SSID_Combat &&
             state->GetCurrentState() == SquadStateCombat::STATE_COMBAT))
        {
            return true;
        }
    }
    return false;
}

// Looks up the squad by the stored ID and not through the entity, which may have changed squads
// since. The ID is cleared even if that squad is gone, so one AddCeaseFire is not answered twice.
void CamouflageExt::DropHoldFire()
{
    if (SquadCombatStanceExt* stance = GetSquadCombatStance(SquadFromID(m_holdFireSquadID)))
    {
        stance->RemoveCeaseFire();
    }
    m_holdFireSquadID = Squad::InvalidID;
}

// Keeps at most one cease-fire per entity: added while its squad is not fighting, given back when
// a fight starts or the entity changes squads. m_holdFireSquadID is the record of it and must
// change together with the stance's count.
void CamouflageExt::UpdateHoldFire()
{
    // Nothing is released here when off, so code that switches to CS_Off has to call DropHoldFire
    // itself.
    if (m_state == CS_Off)
    {
        return;
    }
    Squad* squad = SquadFromID(GetEntity().GetSquadID());
    SquadCombatStanceExt* stance = GetSquadCombatStance(squad);
    if (m_holdFireSquadID != Squad::InvalidID &&
        (squad == nullptr || m_holdFireSquadID != squad->GetID()))
    {
        DropHoldFire();  // the entity left the squad that counts it
    }
    if (stance == nullptr)
    {
        return;
    }
    const bool counted = m_holdFireSquadID != Squad::InvalidID;
    const bool fighting = IsSquadFighting(*squad);
    if (fighting && counted)
    {
        DropHoldFire();
    }
    else if (!fighting && !counted)
    {
        stance->AddCeaseFire();
        m_holdFireSquadID = squad->GetID();
    }
}

// One step: count down, follow the activation modifier, look for enemies, choose the state, then
// update the cease-fire and the running actions. The countdown comes before the choice, so an
// unseen, partially revealed entity with 3 ticks left conceals on the third step.
void CamouflageExt::Execute()
{
    Entity& entity = GetEntity();
    const CamouflageExtInfo* info = Info();
    if (!m_didSetVisible)
    {
        entity.SetEntityFlag(Entity::EF_Visible);
        m_didSetVisible = true;
    }
    if (m_unrevealableTicks > 0)
    {
        --m_unrevealableTicks;
    }
    const bool enabled = BlueprintCostModifiers::Instance().IsEntityModifierEnabled(
        &entity, kActivationModifier, false);
    // Only a change of the modifier counts. Without the stored value, an enabled modifier would
    // add an activation on each step.
    if (enabled != m_modifierEnabled)
    {
        m_modifierEnabled = enabled;
        if (enabled)
        {
            // The activation takes effect in this same step, since the switch below already sees
            // the new count.
            Activate();
        }
        else if (m_activated > 0 && --m_activated == 0)
        {
            // Must happen here, because UpdateHoldFire returns early once the state is off.
            DropHoldFire();
            SetState(CS_Off);
        }
    }
    bool seen = false;
    // With m_forceReveal set, both countdowns stand still and enemy sight is not queried.
    if (!m_forceReveal)
    {
        m_ticksUntilConceal = std::max(0, m_ticksUntilConceal - 1);
        m_timeSinceReveal = std::max(0, m_timeSinceReveal - 1);
        seen = m_activated > 0 && IsSeenByEnemy();
    }
    const bool onlyDetectors = info != nullptr && info->revealedOnlyByDetectors;
    // Covers the tick of the reveal and the one after it: a full reveal on tick 100 still counts
    // on 101 but not on 102. A stored tick of 0 means there was none.
    const bool recentlyRevealed = Now() - m_lastFullRevealTick <= 1 && m_lastFullRevealTick > 0;
    switch (m_state)
    {
        case CS_Off:
            if (m_activated > 0 && CanCamouflage())
            {
                const bool immune = info != nullptr && info->cannotBeRevealed;
                // SetState does not hold back a move out of CS_Off, so a countdown left from
                // earlier has to be respected here. The order of the choice below matters:
                // blueprint immunity wins over a recent reveal, and that over enemy sight.
                const bool shown = (seen && !onlyDetectors) || m_ticksUntilConceal > 0;
                SetState(immune             ? CS_Concealed
                         : recentlyRevealed ? CS_Revealed
                         : shown            ? CS_PartiallyRevealed
                                            : CS_Concealed);
            }
            break;
        case CS_Revealed:
            if (!recentlyRevealed && CanCamouflage())
            {
                // Usually only a request: while m_ticksUntilConceal is above 0, SetState turns
                // down concealment and the entity stays revealed.
                SetState(seen ? CS_PartiallyRevealed : CS_Concealed);
            }
            break;
        case CS_PartiallyRevealed:
            // Being seen again renews the detection time, so the wait for concealment is measured
            // from the last sighting. Unseen, concealment is requested on each step until the
            // countdown lets it through.
            if (seen)
            {
                Reveal(true);
            }
            else
            {
                SetState(CS_Concealed);
            }
            break;
        case CS_Concealed:
            // For a blueprint revealed only by detectors, plain enemy sight is ignored here; an
            // explicit Detect still works.
            if (seen && !onlyDetectors)
            {
                Reveal(true);
            }
            // Runs down only in this state, so a cooldown of 30 needs 30 steps of concealment.
            m_ticksFirstStrike = std::max(0, m_ticksFirstStrike - 1);
            break;
        default:
            break;
    }
    // Comes after the switch so that an entity that has just left CS_Off takes its cease-fire in
    // the same step.
    UpdateHoldFire();
    // The actions aimed at a first-strike target stop once it is gone.
    if (m_firstStrikeTargetID != 0)
    {
        const Entity* target =
            g_World != nullptr ? g_World->GetEntityFromID(m_firstStrikeTargetID) : nullptr;
        if (target == nullptr || !target->IsAliveAndSpawned())
        {
            m_firstStrikeActions.Clear();
            m_firstStrikeTargetID = 0;
        }
    }
    // Updated last, so actions added by a state change in this step already get their first
    // update.
    m_stateActions.Update();
    m_firstStrikeActions.Update();
}

void CamouflageExt::OnEvent(const SimEvent& event)
{
    EntityExtension::OnEvent(event);
    const CamouflageExtInfo* info = Info();
    switch (event.code)
    {
        case SimEvent::SE_Placed:
            // A load puts its entities back into the world after reading them: what was read
            // stands.
            if (!m_loaded)
            {
                if (info != nullptr && info->permanentlyActivated)
                {
                    Activate();
                }
                // Until this runs out, a newly placed entity cannot be revealed by detection or by
                // its own attacks.
                m_unrevealableTicks = kPlacedGraceTicks;
            }
            GetController().EnableExtensionExecute(EXTID_Camouflage);
            break;
        case SimEvent::SE_Removed:
            // Out of the world it holds nobody's fire; back in, the step counts it again. A load
            // keeps the count it read.
            if (!m_loaded)
            {
                DropHoldFire();
            }
            GetController().DisableExtensionExecute(EXTID_Camouflage);
            break;
        case SimEvent::SE_Killed:
            // The state goes off through SetState, so the off actions run, and the cease-fire is
            // released separately because SetState does not touch it.
            SetState(CS_Off);
            DropHoldFire();
            break;
        case SimEvent::SE_OwnerChanged:
            UpdateLook();  // the new owner's allies are other viewers
            break;
        case SimEvent::SE_Execute:
            Execute();
            break;
        case SimEvent::SE_GameLoaded:
            // A loaded state stands; only a state nobody saved goes back to off.
            if (!m_loaded && m_state != CS_Off)
            {
                // Written directly, so no off actions run for a state that was not in the save.
                // The UpdateLook below brings the look into line.
                m_state = CS_Off;
                DropHoldFire();
            }
            UpdateLook();
            // Execution is not saved: it runs while the entity is in the world.
            if (GetEntity().HasEntityFlag(Entity::EF_Spawned))
            {
                GetController().EnableExtensionExecute(EXTID_Camouflage);
            }
            // Ends the special treatment of SE_Placed and SE_Removed. Left set, a later placing
            // would get neither permanent activation nor grace ticks.
            m_loaded = false;
            break;
        default:
            break;
    }
}

// LoadExt reads these fields by position. A new field belongs at the end, with a higher
// kSaveVersion and its own layout test there.
void CamouflageExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("CFET", kSaveVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteInt32(m_state);
    out.WriteInt32(m_activated);
    out.WriteBool(m_forceReveal);
    out.WriteInt32(m_ticksUntilConceal);
    out.WriteFloat(m_ticksUntilConcealMultiplier);
    out.WriteBool(m_modifierEnabled);
    out.WriteInt32(m_ticksFirstStrike);
    out.WriteInt32(m_unrevealableTicks);
    out.WriteInt32(m_timeSinceReveal);
    out.WriteInt32(m_lastFullRevealTick);
    out.WriteBool(m_didSetVisible);
    out.WriteUInt32(m_holdFireSquadID);
    chunky.PopChunk();
}

// Accepts each layout up to kSaveVersion: the first holds just the state, the second adds the
// counters, the third the squad ID. Fields are checked as a whole before any is taken over.
bool CamouflageExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (!EntityExtension::LoadExt(chunky, version))
    {
        return false;
    }
    const uint32_t layout = chunky.ReadDataChunk("CFET", kSaveVersion).GetVersion();
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    // A scratch object collects the values, so a rejected chunk leaves this extension's own
    // camouflage fields as they were.
    CamouflageExt loaded(GetController());
    loaded.m_state = in.ReadInt32();
    loaded.m_activated = m_activated;
    // Stands in for the first layout, which has no grace ticks; later layouts overwrite it with
    // the saved number.
    loaded.m_unrevealableTicks = kLoadedGraceTicks;
    if (layout >= 2)
    {
        loaded.m_activated = in.ReadInt32();
        loaded.m_forceReveal = in.ReadBool();
        loaded.m_ticksUntilConceal = in.ReadInt32();
        loaded.m_ticksUntilConcealMultiplier = in.ReadFloat();
        loaded.m_modifierEnabled = in.ReadBool();
        loaded.m_ticksFirstStrike = in.ReadInt32();
        loaded.m_unrevealableTicks = in.ReadInt32();
        loaded.m_timeSinceReveal = in.ReadInt32();
        loaded.m_lastFullRevealTick = in.ReadInt32();
        loaded.m_didSetVisible = in.ReadBool();
    }
    if (layout >= 3)
    {
        loaded.m_holdFireSquadID = in.ReadUInt32();
    }
    chunky.PopChunk();
    const float multiplier = loaded.m_ticksUntilConcealMultiplier;
    // The state must lie in the enum's range because SetState and Execute branch on it. A
    // multiplier that is not a number fails both comparisons and is refused too.
    const bool valid = layout >= 1 && layout <= kSaveVersion && loaded.m_state >= CS_Off &&
                       loaded.m_state <= CS_Concealed && loaded.m_activated >= 0 &&
                       loaded.m_ticksUntilConceal >= 0 && multiplier >= 0.0f &&
                       multiplier <= kMaxRevertMultiplier && loaded.m_ticksFirstStrike >= 0 &&
                       loaded.m_unrevealableTicks >= 0 && loaded.m_timeSinceReveal >= 0;
    if (!valid)
    {
        return false;
    }
    m_state = loaded.m_state;
    m_activated = loaded.m_activated;
    m_forceReveal = loaded.m_forceReveal;
    m_ticksUntilConceal = loaded.m_ticksUntilConceal;
    m_ticksUntilConcealMultiplier = multiplier;
    m_modifierEnabled = loaded.m_modifierEnabled;
    m_ticksFirstStrike = loaded.m_ticksFirstStrike;
    m_unrevealableTicks = loaded.m_unrevealableTicks;
    m_timeSinceReveal = loaded.m_timeSinceReveal;
    m_lastFullRevealTick = loaded.m_lastFullRevealTick;
    m_didSetVisible = loaded.m_didSetVisible;
    // Restoring the ID marks the cease-fire as already counted, so the next step does not add a
    // second one for the same squad.
    m_holdFireSquadID = loaded.m_holdFireSquadID;
    // Set only after success. It tells OnEvent to leave the restored values alone until
    // SE_GameLoaded.
    m_loaded = true;
    return true;
}

// The keys are static, so their names are looked up only on the first call. The pushed section
// must be popped again, or what follows would land inside it.
void CamouflageExt::GetSyncToken(CRCBlock& block) const
{
    static const auto key = [](const char* name)
    { return keyedCRCEntry::s_dictionary.GetKey(name); };
    static const Dictionary::Key s_section = key("Type: CamouflageExt");
    static const Dictionary::Key s_force = key("ForceReveal");
    static const Dictionary::Key s_conceal = key("TicksUntilConceal");
    static const Dictionary::Key s_strike = key("m_ticksFirstStrike");
    static const Dictionary::Key s_grace = key("m_unrevealableTicks");
    static const Dictionary::Key s_multiplier = key("TicksUntilConcealMultiplier");
    static const Dictionary::Key s_since = key("TimeSinceReveal");
    static const Dictionary::Key s_last = key("m_lastFullRevealTick");
    static const Dictionary::Key s_activated = key("Activated");
    static const Dictionary::Key s_concealed = key("Concealed");
    static const Dictionary::Key s_visible = key("didSetVisible");
    EntityExtension::GetSyncToken(block);
    PushCRCSection(block, s_section);
    AddCRCValues(block, CRCField{s_force, m_forceReveal}, CRCField{s_conceal, m_ticksUntilConceal},
                 CRCField{s_strike, m_ticksFirstStrike}, CRCField{s_grace, m_unrevealableTicks},
                 CRCField{s_multiplier, m_ticksUntilConcealMultiplier},
                 CRCField{s_since, m_timeSinceReveal}, CRCField{s_last, m_lastFullRevealTick},
                 CRCField{s_activated, m_activated});
    // "Concealed" carries the whole state value and not a yes or no, so two differing states show
    // up even when neither is concealed.
    AddCRCValues(block, CRCField{s_concealed, m_state}, CRCField{s_visible, m_didSetVisible});
    PopCRCSection(block);
}

std::string CamouflageExt::GetDebugString() const
{
    char text[160];
    // The size passed here bounds the write: a longer text is cut at 159 characters and still
    // terminated.
    std::snprintf(text, sizeof(text),
                  "Camo: TicksToConceal(%d) TimeSinceReveal(%d) Multiplier(%.2f)\n Activated(%d) "
                  "Concealed(%d)",
                  m_ticksUntilConceal, m_timeSinceReveal,
                  static_cast<double>(m_ticksUntilConcealMultiplier), m_activated, m_state);
    return text;
}
