/*
 * Puts the weapons of an entity's hardpoint under the player's direct orders, with an optional
 * heat build-up that can overheat them. Placement calls EnableDirectFire, which starts the
 * activation actions, takes manual control of the weapons and registers as observer; death calls
 * DisableDirectFire, which undoes this. In between, PerformCommand turns aim and shoot orders into
 * targets and fire control, weapon-fired events add heat through OnWeaponFired, and the step event
 * cools it and runs both action updaters. CanAct gates orders and mod events by the states of the
 * entity and its squad.
 */
#include "game/gamemod/simulation/extensions/directfireext.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/simulation/actions/core/action.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/directfirebag.h"
#include "game/gamemod/simulation/propertybags/directfireextinfo.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/squadstateability.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"

namespace
{
constexpr uint32_t kActionFlags = 3;

// May be null, with no blueprint or no such bag, so each caller tests the result before use.
const DirectFireExtInfo* InfoOf(const Entity& entity)
{
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    return blueprint != nullptr ? Query<DirectFireExtInfo>(*blueprint) : nullptr;
}
}  // namespace

bool CanEntityUseDirectFire(const Entity* entity, bool checkSquad)
{
    if (entity == nullptr)
    {
        return false;
    }
    // Without a squad ID, or with one the world does not know, the squad has no say and the
    // entity's own state decides alone.
    if (checkSquad && entity->GetSquadID() != Squad::InvalidID && g_World != nullptr)
    {
        const Squad* squad = g_World->GetSquadFromID(entity->GetSquadID());
        if (squad != nullptr && !CanSquadUseDirectFire(squad))
        {
            return false;
        }
    }
    return IsEntityInDirectFireState(*entity);
}

bool SquadHasDirectFireMember(const Squad* squad)
{
    return CanSquadUseDirectFire(squad) &&
           AnySquadMember(squad, true,
                          [](const Entity* member)
                          {
                              return member->GetController() != nullptr &&
                                     member->GetController()->QI(EXTID_DirectFire) != nullptr;
                          });
}

bool IsEntityInDirectFireState(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    if (controller == nullptr)
    {
        return false;
    }
    // One active state from this list is enough, whatever else is active beside it.
    for (int32_t state : {ESID_Ability, ESID_Idle, ESID_Move, ESID_Capture, ESID_Melee})
    {
        if (controller->IsStateActive(state) != nullptr)
        {
            return true;
        }
    }
    return false;
}

bool CanSquadUseDirectFire(const Squad* squad)
{
    const SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
    if (controller == nullptr)
    {
        return false;
    }
    // An active ability state decides alone: each path in this block returns, so the loop over the
    // other squad states is not reached. An ability without blueprint or bag forbids nothing, and
    // the members' states then decide.
    if (const auto* ability =
            dynamic_cast<const SquadStateAbility*>(controller->IsStateActive(SSID_Ability)))
    {
        const PropertyBagGroup* blueprint = ability->GetAbility();
        const AbilityBag* bag = blueprint != nullptr ? Query<AbilityBag>(*blueprint) : nullptr;
        if (bag != nullptr && bag->disableDirectFireWhileActive)
        {
            return false;
        }
        for (uint32_t id : squad->GetMemberIDs())
        {
            const Entity* member = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
            // One member that cannot be found or is in another state blocks the whole squad: of
            // five members, four free ones are not enough. An empty member list passes.
            if (member == nullptr || !IsEntityInDirectFireState(*member))
            {
                return false;
            }
        }
        return true;
    }
    for (int32_t state : {SSID_Idle, SSID_Move, SSID_Combat, SSID_Capture})
    {
        if (controller->IsStateActive(state) != nullptr)
        {
            return true;
        }
    }
    return false;
}

DirectFireExt::DirectFireExt(EntityController& controller)
    : EntityExtension(controller, EXTF_ExecuteAtStart), m_entity(controller.GetEntity())
{
    const DirectFireExtInfo* info = InfoOf(GetEntity());
    m_group = info != nullptr ? info->GetDefaultGroup() : nullptr;
}

DirectFireExt::~DirectFireExt()
{
    if (m_attachedToController)
    {
        GetController().DetachModObserver(this);
    }
    // While the controller goes, the combat extension and its hardpoints have gone before this
    // extension (its weapons told it so, emptying the list): only a live hardpoint is detached.
    const bool controllerLives = m_entity.GetController() == &GetController();
    // The test for a live controller must come first, as FindDirectFireHardpoint goes through the
    // combat extension. The comparison then makes sure that the remembered pointer is still the
    // entity's current hardpoint before it is dereferenced.
    if (controllerLives && m_attachedHardpoint != nullptr &&
        FindDirectFireHardpoint() == m_attachedHardpoint)
    {
        m_attachedHardpoint->DetachModObserver(this);
    }
    DetachFromWeapons();
}

// Without direct-fire data or a default group the entity gets no extension at all, rather than an
// idle one.
std::unique_ptr<Extension> DirectFireExt::Make(EntityController& controller,
                                               const EntityExtensionEntry&)
{
    const DirectFireExtInfo* info = InfoOf(controller.GetEntity());
    if (info == nullptr || info->GetDefaultGroup() == nullptr)
    {
        return nullptr;
    }
    return std::make_unique<DirectFireExt>(controller);
}

DirectFireExt* DirectFireExt::Of(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    // QIDisabled also finds an extension that removal or the blueprint's default has switched off;
    // a caller that needs a working one must test for that itself.
    return controller != nullptr
               ? ExtensionCast<DirectFireExt*>(controller->QIDisabled(EXTID_DirectFire))
               : nullptr;
}

int32_t DirectFireExt::GetExtensionID() const
{
    return EXTID_DirectFire;
}

// The type is tested before the query, so a group of another kind set through SetDirectFireGroup
// counts as having no bag: commands are then not handled and no heat gathers.
const DirectFireBag* DirectFireExt::GetBag() const
{
    return m_group != nullptr && m_group->GetType() == DirectFireBag::kGroupType
               ? Query<DirectFireBag>(*m_group)
               : nullptr;
}

WeaponHardPoint* DirectFireExt::FindDirectFireHardpoint() const
{
    const CombatExt* combat = CombatExt::Of(GetEntity());
    return combat != nullptr ? combat->FindHardpoint(0) : nullptr;
}

// The same test as CanEntityUseDirectFire with its squad check on: an entity without a squad is
// judged by its own state only.
bool DirectFireExt::CanAct() const
{
    const Entity& entity = GetEntity();
    const Squad* squad = g_World != nullptr && entity.GetSquadID() != Squad::InvalidID
                             ? g_World->GetSquadFromID(entity.GetSquadID())
                             : nullptr;
    return (squad == nullptr || CanSquadUseDirectFire(squad)) && IsEntityInDirectFireState(entity);
}

// Events

void DirectFireExt::OnEvent(const SimEvent& event)
{
    switch (event.code)
    {
        case SimEvent::SE_Placed:
        case SimEvent::SE_CollisionChanged:
            if (GetEntity().IsAliveAndSpawned())
            {
                EnableDirectFire(true);
            }
            break;
        case SimEvent::SE_Removed:
            if (GetController().IsEnabledExtension(EXTID_DirectFire))
            {
                GetController().SetEnabledExtension(EXTID_DirectFire, false);
            }
            break;
        case SimEvent::SE_Killed:
        case SimEvent::SE_CollisionChangedToo:
            DisableDirectFire();
            break;
        case SimEvent::SE_CreationFinished:
        {
            const DirectFireExtInfo* info = InfoOf(GetEntity());
            if (info != nullptr && info->disabledByDefault &&
                GetController().IsEnabledExtension(EXTID_DirectFire))
            {
                GetController().SetEnabledExtension(EXTID_DirectFire, false);
            }
            break;
        }
        case SimEvent::SE_Execute:
        {
            const DirectFireBag* bag = GetBag();
            if (bag != nullptr && bag->overheatEnabled)
            {
                // Cooling waits for the delay: with a delay of 3, three steps only count down and
                // the fourth is the first to lower the heat. Each counted shot sets the delay
                // again, so steady fire holds cooling off.
                if (m_heatDelay > 0)
                {
                    --m_heatDelay;
                }
                else
                {
                    // The clamp is what makes the exact comparison with zero work: heat 10 with a
                    // recovery of 4 goes 6, 2, 0 and not -2. Overheating ends only at zero, not
                    // when the heat falls back below the threshold.
                    m_heat = std::max(0.0f, m_heat - bag->heatRecoveryPerStep);
                    if (m_overheated && m_heat == 0.0f)
                    {
                        m_overheated = false;
                        m_overheatUpdater.Clear();
                    }
                }
            }
            // The updaters run after the heat, so overheat actions cleared above do not get one
            // more update in this step.
            m_activationUpdater.Update();
            m_overheatUpdater.Update();
            break;
        }
        default:
            break;
    }
}

void DirectFireExt::OnModEvent(const ModEvent& event)
{
    const Entity& entity = GetEntity();
    // This holds for shots too: a weapon fired while the entity or its squad is in a state that
    // forbids direct fire adds no heat.
    if (!CanAct())
    {
        return;
    }
    if (event.kind == ModEvent_EntityWeaponChange)
    {
        if (entity.IsAliveAndSpawned())
        {
            EnableDirectFire(false);
        }
    }
    else if (event.kind == ModEvent_WeaponFired)
    {
        OnWeaponFired();
    }
}

void DirectFireExt::OnWeaponFired()
{
    const DirectFireBag* bag = GetBag();
    if (bag == nullptr || !bag->overheatEnabled)
    {
        return;
    }
    // Heat is capped before it is compared: 95 with 10 per shot and a maximum of 100 becomes 100.
    // A threshold at or above the maximum can therefore not be passed.
    m_heat = std::min(bag->heatMax, m_heat + bag->heatPerShot);
    m_heatDelay = bag->heatRecoveryDelay;
    if (m_heat > bag->overheatThreshold && g_World != nullptr)
    {
        // The draw is taken only above the threshold, so this condition must rest on simulation
        // state alone, or the machines' random streams would part. With a chance of 30, draws
        // below 30 overheat the weapons; a chance of 0 never does.
        const uint32_t draw = g_World->GetRandMax(100, FourLetterID("HEAT"));
        if (static_cast<float>(draw) < bag->overheatThresholdChance)
        {
            m_overheated = true;
            Entity& self = GetEntity();
            Target target;
            target.SetEntity(self);
            m_overheatUpdater.AddActionList(bag->overheatActions, ConstOwnerPointer(&self), target,
                                            DefaultActionExecuteContext(), kActionFlags);
            // Replaces the per-shot delay set above, so cooling after an overheat waits for its
            // own delay.
            m_heatDelay = bag->overheatRecoveryDelay;
        }
    }
}

void DirectFireExt::OnManualFireExited(Weapon&)
{
    if (GetController().IsEnabledExtension(EXTID_DirectFire))
    {
        SetWeaponsDirectControl(true);
    }
}

// Drops the raw pointer together with the observer; left in the list, it would later be
// dereferenced by DetachFromWeapons.
void DirectFireExt::OnWeaponDestroyed(Weapon& weapon)
{
    weapon.DetachObserver(this);
    m_observedWeapons.erase(
        std::remove(m_observedWeapons.begin(), m_observedWeapons.end(), &weapon),
        m_observedWeapons.end());
}

// Activation

void DirectFireExt::EnableDirectFire(bool attach)
{
    // Makes repeated calls harmless: without this test each one would add the activation lists to
    // the updater again.
    if (m_active)
    {
        return;
    }
    m_active = true;
    // Without a bag the extension still becomes active and can attach its observers, but it starts
    // no actions and leaves the weapons alone.
    if (const DirectFireBag* bag = GetBag())
    {
        Entity& self = GetEntity();
        Target target;
        target.SetEntity(self);
        for (const ActionList* list :
             {&bag->onActivateAbilitySelfActions, &bag->onActivateUpgradeSelfActions})
        {
            m_activationUpdater.AddActionList(*list, ConstOwnerPointer(&self), target,
                                              DefaultActionExecuteContext(), kActionFlags);
        }
        SetWeaponsDirectControl(true);
    }
    if (attach)
    {
        // The flag and the hardpoint pointer record what is being listened to, so nothing is
        // attached twice and DisableDirectFire knows what to detach.
        if (!m_attachedToController)
        {
            GetController().AttachModObserver(this, kEntityEventMask);
            m_attachedToController = true;
        }
        WeaponHardPoint* hardpoint = FindDirectFireHardpoint();
        if (hardpoint != nullptr && m_attachedHardpoint == nullptr)
        {
            hardpoint->AttachModObserver(this, kHardpointEventMask);
            m_attachedHardpoint = hardpoint;
        }
    }
}

// Undoes EnableDirectFire. Heat, the overheated flag and the overheat updater are left as they
// are, so deactivation does not cool the weapons.
void DirectFireExt::DisableDirectFire()
{
    if (!m_active)
    {
        return;
    }
    m_active = false;
    if (m_attachedToController)
    {
        GetController().DetachModObserver(this);
        m_attachedToController = false;
    }
    if (m_attachedHardpoint != nullptr)
    {
        m_attachedHardpoint->DetachModObserver(this);
        m_attachedHardpoint = nullptr;
    }
    if (CombatExt* combat = CombatExt::Of(GetEntity()))
    {
        combat->ClearTargets();
    }
    SetWeaponsDirectControl(false);
    m_activationUpdater.Clear();
}

void DirectFireExt::SetDirectFireGroup(const PropertyBagGroup* group)
{
    const bool enabled = GetController().IsEnabledExtension(EXTID_DirectFire);
    if (enabled)
    {
        // The old group is taken down before the pointer changes and the new one started after it:
        // EnableDirectFire reads its actions through m_group and returns at once while still
        // active.
        DisableDirectFire();
    }
    m_group = group;
    if (enabled)
    {
        EnableDirectFire(true);
    }
}

void DirectFireExt::SetWeaponsDirectControl(bool on)
{
    WeaponHardPoint* hardpoint = FindDirectFireHardpoint();
    if (hardpoint == nullptr)
    {
        return;
    }
    for (const std::unique_ptr<Weapon>& owned : hardpoint->GetWeapons())
    {
        Weapon& weapon = *owned;
        const auto observed =
            std::find(m_observedWeapons.begin(), m_observedWeapons.end(), &weapon);
        if (on)
        {
            // Called for weapons already observed as well, to start manual fire afresh; the list
            // lookup keeps the observer from being attached twice.
            weapon.FireRounds(0);
            if (observed == m_observedWeapons.end())
            {
                weapon.AttachObserver(this);
                m_observedWeapons.push_back(&weapon);
            }
        }
        else
        {
            // The observer must go before ExitManualFire. Otherwise the exit could come back
            // through OnManualFireExited, which puts the weapons under manual control again while
            // the extension is enabled.
            if (observed != m_observedWeapons.end())
            {
                weapon.DetachObserver(this);
                m_observedWeapons.erase(observed);
            }
            weapon.ExitManualFire();
        }
    }
}

// Only stops listening; unlike SetWeaponsDirectControl(false) it does not take the weapons out of
// manual fire.
void DirectFireExt::DetachFromWeapons()
{
    for (Weapon* weapon : m_observedWeapons)
    {
        weapon->DetachObserver(this);
    }
    m_observedWeapons.clear();
}

// While overheated no weapon counts as ready, whatever its reload says, so SetDirectFireTarget
// makes the weapons hold again on each aim order. Otherwise one fully reloaded weapon is enough.
bool DirectFireExt::AnyDirectFireWeaponReady() const
{
    const WeaponHardPoint* hardpoint = FindDirectFireHardpoint();
    if (m_overheated || hardpoint == nullptr)
    {
        return false;
    }
    return std::any_of(hardpoint->GetWeapons().begin(), hardpoint->GetWeapons().end(),
                       [](const std::unique_ptr<Weapon>& weapon)
                       { return weapon->GetReloadProgress() == 1.0f; });
}

void DirectFireExt::SetDirectFireTarget(const Target& target)
{
    Entity& self = GetEntity();
    CombatExt* combat = CombatExt::Of(self);
    if (combat == nullptr)
    {
        return;
    }
    // Aim orders can repeat, so the target is set only when it differs from the locked one.
    if (!(combat->GetLockedTarget() == target))
    {
        combat->SetTarget(target, true, false);
    }
    WeaponHardPoint* hardpoint = FindDirectFireHardpoint();
    if (hardpoint == nullptr)
    {
        return;
    }
    if (!AnyDirectFireWeaponReady())
    {
        for (const std::unique_ptr<Weapon>& weapon : hardpoint->GetWeapons())
        {
            weapon->FireRounds(0);  // manual fire begins again, holding
        }
    }
    const DirectFireBag* bag = GetBag();
    // From here on only turning is decided; an entity on the move gets no face order.
    if (bag == nullptr || IsEntityMoving(&self))
    {
        return;
    }
    bool face = bag->alwaysFaceTargetWhileAiming;
    const Target::Kind kind = target.GetKind();
    // Asked only when the blueprint does not demand facing anyway. The kind test comes before the
    // target's position is read, and the empty test guards front(). The first weapon's arc speaks
    // for the whole hardpoint.
    if (!face && bag->alwaysTryFaceTargetWhenAimingOutOfAngle &&
        (kind == Target::TK_Position || kind == Target::TK_Entity || kind == Target::TK_Squad) &&
        !hardpoint->GetWeapons().empty())
    {
        face = !hardpoint->GetWeapons().front()->IsInFiringArc(target.GetPosition());
    }
    if (!face || g_World == nullptr)
    {
        return;
    }
    // Every machine makes this order in the same step: it goes to the world's step list only.
    std::unique_ptr<WorldCommand> order =
        WorldDoCommandEntity(CMD_Face, false, g_World->GetPlayerFromID(self.GetOwnerID()), self);
    // If the target cannot be put into the order, the order is dropped and the entity keeps its
    // heading.
    if (SetCommandSingleTargetData(*order, target))
    {
        g_World->QueueStepCommand(*order);
    }
}

dca::Key DirectFireExt::GetDirectFireCursorKey() const
{
    const DirectFireBag* bag = GetBag();
    if (bag == nullptr || bag->cursorKeys.empty())
    {
        return dca::Key::INVALID;
    }
    if (!m_overheated)
    {
        return bag->cursorKeys.front();
    }
    // With 5 keys and heat 50 of 100 the product is 2.5, cut to index 2. Full heat gives 5, which
    // the clamp brings back to the last index, 4. A maximum of 0 counts as no heat and picks the
    // first key.
    const float percent = bag->heatMax > 0.0f ? m_heat / bag->heatMax * 100.0f : 0.0f;
    const auto count = static_cast<int64_t>(bag->cursorKeys.size());
    const auto index = std::clamp<int64_t>(
        static_cast<int64_t>(static_cast<float>(count) * percent * 0.01f), 0, count - 1);
    return bag->cursorKeys[static_cast<size_t>(index)];
}

// Commands

bool DirectFireExt::PerformCommand(const WorldCommand& command)
{
    const DirectFireBag* bag = GetBag();
    if (bag == nullptr)
    {
        return false;
    }
    const uint32_t id = command.GetCommandID();
    if ((id == CMD_DirectControlAim || id == CMD_DirectControlShoot) &&
        GetEntity().GetOwnerID() != command.GetPlayerID())
    {
        // Only the owner aims its weapons by hand.
        dbTracef("DirectFireExt: refused command %u of player %u for entity %u of player %u", id,
                 command.GetPlayerID(), GetEntity().GetID(), GetEntity().GetOwnerID());
        return false;
    }
    switch (id)
    {
        case CMD_DirectControlAim:
        {
            DirectControlAimData aim;
            // True means handled, not carried out: an order with unreadable data, or one that
            // comes in a state that forbids it, is swallowed here and changes nothing.
            if (!UnpackCustomData(command, aim) || !CanAct())
            {
                return true;
            }
            const Entity* victim =
                aim.entity.GetKind() == Target::TK_Entity ? aim.entity.GetEntity() : nullptr;
            // The entity is preferred, but the point steps in when the blueprint forbids entity
            // targets or the victim is no longer alive and spawned. With neither usable, the old
            // target stays.
            if (bag->targetEntity && victim != nullptr && victim->IsAliveAndSpawned())
            {
                SetDirectFireTarget(aim.entity);
            }
            else if (aim.point.GetKind() == Target::TK_Position)
            {
                SetDirectFireTarget(aim.point);
            }
            return true;
        }
        case CMD_DirectControlShoot:
        {
            BoolData shoot;
            if (!UnpackCustomData(command, shoot) || !CanAct())
            {
                return true;
            }
            // Releasing fire also stops a squad on the move, unless a stop already waits in its
            // queue.
            if (!shoot.value)
            {
                const Entity& self = GetEntity();
                Squad* squad = g_World != nullptr && self.GetSquadID() != Squad::InvalidID
                                   ? g_World->GetSquadFromID(self.GetSquadID())
                                   : nullptr;
                SquadController* controller = squad != nullptr ? squad->GetController() : nullptr;
                if (controller != nullptr && controller->IsStateActive(SSID_Move) != nullptr &&
                    !controller->GetCommandQueue().IsQueued(SCMD_Stop))
                {
                    std::unique_ptr<WorldCommand> stop = WorldDoCommandSquad(
                        SCMD_Stop, false, g_World->GetPlayerFromID(squad->GetOwnerID()), *squad);
                    g_World->QueueStepCommand(*stop);
                }
            }
            SetWeaponsDirectControl(shoot.value);
            return true;
        }
        default:
            return false;
    }
}

void DirectFireExt::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("Type: DirectFireExt");
    EntityExtension::GetSyncToken(block);
    PushCRCSection(block, s_section);
    PopCRCSection(block);
}
