/*
 * Keeps one entity's side of a melee: whom it fights, who fights it, and a charge that runs from
 * StartCharge until contact, a lost target or a time limit ends it. Targets are stored as entity
 * ids and looked up on use, and SetTarget mirrors each choice into the target's attacker group, so
 * the two extensions must change together. StartCharge turns on the extension's execute event;
 * OnEvent then advances the charge, steers a leap and turns the event off once no charge runs.
 * Saving, loading and the sync token cover this same state, and the save and load order must match
 * field for field.
 */
#include "game/gamemod/simulation/extensions/meleeext.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/controllers/groupsources.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/dynamics/groundmovementmaps.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/player/camouflagerecord.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/combatinfo.h"
#include "game/gamemod/simulation/propertybags/meleeextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/simbase/pathfinding/meleereach.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathcells.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/statejump.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemod/simulation/weapon/weaponservices.h"

namespace
{
constexpr size_t kGroupCapacity = 24;
// The campaign game types (single-player and multiplayer campaign).
constexpr uint32_t kCampaignGameTypes = 0x2 | 0x8;

// Charge start and cooldown are both compared against this clock; without a world it stands at 0.
int32_t Now()
{
    return g_World != nullptr ? static_cast<int32_t>(g_World->GetTick()) : 0;
}

// Id 0 means no entity, so a cleared target resolves to null without a lookup. Callers must expect
// null for a nonzero id too, since the entity may be gone.
Entity* FindEntity(uint32_t id)
{
    return g_World != nullptr && id != 0 ? g_World->GetEntityFromID(id) : nullptr;
}

const MeleeExtInfo* MeleeInfoOf(const Entity& entity)
{
    return entity.GetBlueprint() != nullptr ? QueryMeleeExtInfo(*entity.GetBlueprint()) : nullptr;
}

// The tolerance used for contact when the caller gives none; 0.1 stands in when no combat tuning
// is loaded.
float FudgeFactor()
{
    const ModTuning::CombatInfo* combat = GetCombatInfo();
    return combat != nullptr ? combat->meleeMovementFudgeFactor : 0.1f;
}
}  // namespace

float GetEntityMeleeBaseSize(const Entity& entity)
{
    const MeleeExtInfo* info = MeleeInfoOf(entity);
    // A size of zero or less in the blueprint counts as unset and falls back to the small size, so
    // callers always get the fallback rather than a zero radius from bad data.
    return info != nullptr && info->meleeBaseSize > 0.0f ? info->meleeBaseSize
                                                         : MeleeExtInfo::kSmallBaseSize;
}

float GetMeleeContactDistance(const Entity& entity, const Entity& target)
{
    // A target without melee data adds nothing: the distance is then measured to its
    // footprint, as the approach ring is.
    return CombinedMeleeRadius(GetMeleeReachRadius(entity), GetMeleeReachRadius(target)).first;
}

float DistanceSqToEntityOrPoint(const Entity& target, const Math::Vector2f& point, bool toCentre)
{
    // The same box the melee approach walks to: a moving target's box from its size. To the
    // centre only its position counts.
    if (toCentre)
    {
        return Math::LengthSq(point - target.GetPosition2D());
    }
    return DistanceSqForReach(GetMeleeReachParty(target), point, false);
}

MeleeExt::MeleeExt(EntityController& controller)
    : EntityExtension(controller, EXTF_None),
      m_attackers(EntityGroupSource(), kGroupCapacity),
      m_ignoredTargets(EntityGroupSource(), kGroupCapacity)
{
}

std::unique_ptr<Extension> MeleeExt::Make(EntityController& controller, const EntityExtensionEntry&)
{
    return std::make_unique<MeleeExt>(controller);
}

// Null when the entity has no controller or no melee extension, so every caller checks before
// touching the other side's attackers.
MeleeExt* MeleeExt::Of(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<MeleeExt*>(controller->QI(EXTID_Melee)) : nullptr;
}

int32_t MeleeExt::GetExtensionID() const
{
    return EXTID_Melee;
}

const MeleeExtInfo* MeleeExt::Info() const
{
    return MeleeInfoOf(GetEntity());
}

float MeleeExt::GetWeaponSkill() const
{
    const MeleeExtInfo* info = Info();
    // An entity without melee data counts as skill 1, not 0.
    return static_cast<float>(info != nullptr ? info->weaponSkill : 1);
}

Entity* MeleeExt::GetTarget() const
{
    return FindEntity(m_targetID);
}

const Entity* MeleeExt::GetMeleeTarget() const
{
    return GetTarget();
}

// Moves this entity from the old target's attacker group to the new one's. Passing null only lets
// go of the old target.
void MeleeExt::SetTarget(Entity* target, bool fromAttackers)
{
    // Set before the early return below, so choosing the same target again can still change where
    // the choice came from.
    m_targetFromAttackers = fromAttackers;
    const uint32_t id = target != nullptr ? target->GetID() : 0;
    if (id == m_targetID)
    {
        return;
    }
    // The old target must be looked up before m_targetID is overwritten, or this entity would stay
    // listed as its attacker. An old target that no longer exists needs no removal.
    if (Entity* old = GetTarget())
    {
        if (MeleeExt* melee = Of(*old))
        {
            melee->m_attackers.Remove(GetEntity().GetID());
        }
    }
    m_targetID = id;
    if (target != nullptr)
    {
        if (MeleeExt* melee = Of(*target))
        {
            melee->m_attackers.Add(&GetEntity());
        }
    }
}

void MeleeExt::AddIgnoredTarget(const Entity& entity)
{
    m_ignoredTargets.Add(&entity);
}

// Tests the attackers in group order and returns the first match, not the nearest. It measures
// centre to centre, so both base sizes go into the ring.
Entity* MeleeExt::FindAttackerInContact() const
{
    const Entity& self = GetEntity();
    const float fudge = FudgeFactor();
    for (uint32_t id : m_attackers.GetIDs())
    {
        Entity* attacker = FindEntity(id);
        if (attacker == nullptr)
        {
            continue;
        }
        const float a = GetEntityMeleeBaseSize(*attacker) + GetEntityMeleeBaseSize(self);
        const float d2 = DistanceSqToEntityOrPoint(*attacker, self.GetPosition2D(), true);
        // Clamped because the radius is squared next: with a = 0.05 and fudge = 0.1, the raw -0.05
        // would square to 0.0025 and wrongly shut out an attacker standing on the same spot.
        const float inner = std::max(0.0f, a - fudge);
        if (inner * inner <= d2 && d2 <= (a + fudge) * (a + fudge))
        {
            return attacker;
        }
    }
    return nullptr;
}

// CanChargeAt refuses while this holds, so an entity being rushed by one of its attackers does not
// start a rush of its own.
bool MeleeExt::IsAnyAttackerCharging() const
{
    return std::any_of(m_attackers.GetIDs().begin(), m_attackers.GetIDs().end(),
                       [](uint32_t id)
                       {
                           const Entity* attacker = FindEntity(id);
                           const MeleeExt* melee = attacker != nullptr ? Of(*attacker) : nullptr;
                           return melee != nullptr && melee->m_charging;
                       });
}

// Tells three cases apart: in the ring (true), too far (false) and inside the inner edge (false
// with tooClose set). With s = 2 and a tolerance of 0.8 the ring runs from 1.2 to 2.8, compared as
// squares 1.44 and 7.84.
bool MeleeExt::IsInMeleeContact(float tolerance, bool* tooClose) const
{
    // Cleared before any return, so a missing target or one too far away never leaves a stale true
    // in the caller's flag.
    if (tooClose != nullptr)
    {
        *tooClose = false;
    }
    const Entity* target = GetTarget();
    if (target == nullptr)
    {
        return false;
    }
    if (tolerance < 0.0f)
    {
        tolerance = FudgeFactor();
    }
    const Entity& self = GetEntity();
    const float s = GetMeleeContactDistance(self, *target);
    // The way of measuring has to match s. A target with melee data has its own size in s, so the
    // distance goes to its centre; one without adds nothing to s, so the distance goes to its
    // footprint.
    const float d2 =
        DistanceSqToEntityOrPoint(*target, self.GetPosition2D(), MeleeInfoOf(*target) != nullptr);
    if (d2 > (s + tolerance) * (s + tolerance))
    {
        return false;
    }
    // A tolerance beyond the contact distance leaves no inner edge.
    const float inner = std::max(0.0f, s - tolerance);
    if (d2 >= inner * inner)
    {
        return true;
    }
    if (tooClose != nullptr)
    {
        *tooClose = true;
    }
    return false;
}

float MeleeExt::GetChargeRange() const
{
    // The comparison is exact, so only -1 means no override. An override of 0 is used as it is and
    // makes CanCharge false, which switches charging off.
    if (m_chargeRangeOverride != kNoRangeOverride)
    {
        return m_chargeRangeOverride;
    }
    const MeleeExtInfo* info = Info();
    return info != nullptr ? info->chargeRange : 0.0f;
}

// The weapon test applies only to entities with a combat extension; those must hold a melee weapon
// whose data allows charging. Without the extension the charge range alone decides.
bool MeleeExt::CanCharge() const
{
    if (const auto* combat = ExtensionCast<const CombatExt*>(GetController().QI(EXTID_Combat)))
    {
        const Weapon* melee = combat->GetMeleeWeapon();
        const WeaponBag* bag = melee != nullptr ? melee->GetWeaponBag() : nullptr;
        if (bag == nullptr || !bag->usableWithCharge)
        {
            return false;
        }
    }
    return GetChargeRange() > 0.0f;
}

bool MeleeExt::CanLeapTo(const Math::Vector3f& point) const
{
    const auto* jump = ExtensionCast<const StateJump*>(GetController().QIState(ESID_Jump));
    const Squad* squad = GetEntitySquad(GetEntity());
    // Only the planar position goes to the jump test; the point's height is dropped. The squad
    // modifier is asked only after the jump state has accepted the point.
    return jump != nullptr && jump->CanJumpTo({point.x, point.z}) &&
           BlueprintCostModifiers::Instance().IsSquadModifierEnabled(
               squad, kJumpEnableSquadModifier, true);
}

// Gathers the reasons to refuse a charge without changing any state, so it can be asked freely
// before StartCharge. The leap's own path and jump tests are not part of it; StartCharge makes
// those afterwards.
bool MeleeExt::CanChargeAt(const Entity* target) const
{
    const Entity& self = GetEntity();
    const MeleeExtInfo* info = Info();
    if (ModMatchRules::Instance().IsBoringMeleeMode() || target == nullptr || info == nullptr ||
        !CanCharge())
    {
        return false;
    }
    // Outside the campaign game types a retreating squad can still be charged.
    if ((ModMatchRules::Instance().GetGameType() & kCampaignGameTypes) != 0 &&
        IsEntitySquadRetreating(*target))
    {
        return false;
    }
    // The stored tick itself still refuses: a charge begun at tick 100 with a cooldown of 80
    // stores 180, so the next one is possible from tick 181.
    if (m_chargeCooldownTick >= Now())
    {
        return false;
    }
    const auto* posture = ExtensionCast<const PostureExt*>(GetController().QI(EXTID_Posture));
    if (posture != nullptr && posture->GetDecisionDelay() != 0)
    {
        return false;
    }
    // The target must lie within the charge range but outside the minimum range. With a range of
    // 20 and a minimum of 5, a target 12 away passes, while one at 4 or at 25 is refused.
    if (self.GetOwnerID() == Player::InvalidID || IsAnyAttackerCharging() ||
        IsSquadSuppressed(GetEntitySquad(self)) ||
        !IsWithinDist(self.GetPosition(), target->GetPosition(), GetChargeRange()) ||
        IsWithinDist(self.GetPosition(), target->GetPosition(), info->chargeMinimumRange))
    {
        return false;
    }
    // Equal skills pass.
    if (!info->chargeIgnoreMeleeSkill && GetEntityMeleeSkill(&self) < GetEntityMeleeSkill(target))
    {
        return false;
    }
    const CamouflageRecord* camouflage = CamouflageRecord::Of(*target);
    if (camouflage != nullptr && camouflage->GetCamouflageState() >= 2)
    {
        return false;
    }
    // A leaping entity is carried by its jump state, so the ground dynamics test below does not
    // apply to it.
    if (info->canLeap)
    {
        return true;
    }
    // A rush on foot needs ground dynamics to carry it.
    const EntityDynamics* dynamics = GetController().GetDynamics();
    return dynamics != nullptr && dynamics->GetDynamicsType() == EntityDynamics::DT_Ground;
}

bool MeleeExt::IsLeapLineClear(const Entity& target) const
{
    PathingParams params;
    const GroundMovementMaps* maps = GroundMovementMaps::Instance();
    const IPathCells* cells = maps != nullptr ? maps->cells : nullptr;
    // Sizes come from the same source as the cells: the movement maps' cell grid when there is
    // one, else the ground dynamics grid.
    const int32_t width =
        cells != nullptr ? cells->GetWidth() : GroundDynamicsUtils::GetGridWidth();
    const int32_t height =
        cells != nullptr ? cells->GetHeight() : GroundDynamicsUtils::GetGridHeight();
    if (!GroundDynamicsUtils::GetEntityPathingParams(&GetEntity(), params) || width <= 0 ||
        height <= 0)
    {
        return true;  // no map to cross
    }
    // Both ends are kept on the grid, so a point on or past its edge tests the edge cells.
    const auto cellOf = [&](const Math::Vector3f& at)
    {
        PathCell cell = maps != nullptr ? maps->CellOf({at.x, at.z})
                                        : GroundDynamicsUtils::WorldToCell(at.x, at.z);
        // The return above ensures width and height are at least 1, which std::clamp needs, as its
        // upper bound may not be below its lower one. With a width of 128, a cell at x = 130
        // becomes 127.
        cell.x = std::clamp(cell.x, 0, width - 1);
        cell.y = std::clamp(cell.y, 0, height - 1);
        return cell;
    };
    return GroundDynamicsUtils::TestLineAllCellsImpass(cellOf(GetEntity().GetPosition()),
                                                       cellOf(target.GetPosition()), params.layer,
                                                       params.size, cells);
}

// Every refusal comes before the charge state changes, so a false result leaves the target,
// cooldown and weapons as they were.
bool MeleeExt::StartCharge(Entity& target)
{
    if (!CanChargeAt(&target))
    {
        return false;
    }
    Entity& self = GetEntity();
    const MeleeExtInfo* info = Info();
    if (info == nullptr)
    {
        return false;  // CanChargeAt refuses an entity without melee data already
    }
    // A leap is refused while the target's squad is in its jump state or any single member is
    // jumping, since the landing point would be chosen from a position about to change.
    if (info->canLeap)
    {
        if (const Squad* squad = GetEntitySquad(target))
        {
            const SquadController* controller = squad->GetController();
            const BaseState* state =
                controller != nullptr ? controller->GetStateProcessor().GetCurrentState() : nullptr;
            if (state != nullptr && state->GetStateID() == SSID_Jump)
            {
                return false;
            }
            for (uint32_t id : squad->GetMemberIDs())
            {
                const Entity* member = FindEntity(id);
                if (member != nullptr && member->GetController() != nullptr &&
                    member->GetController()->IsStateActive(ESID_Jump) != nullptr)
                {
                    return false;
                }
            }
        }
        if (!CanLeapTo(target.GetPosition()) || !IsLeapLineClear(target))
        {
            return false;
        }
        // Aims at the target's position at this moment; SteerLeap corrects the landing point while
        // the jump runs.
        StateJump::IssueJumpCommand(self, info->leapJumpInfo, target.GetPosition());
    }
    m_lastChargeTick = Now();
    // Marks the target as chosen by the charge rather than taken from the attackers, and lists
    // this entity with the target so that IsAnyAttackerCharging sees the rush from the other side.
    SetTarget(&target, false);
    m_charging = true;
    m_chargeCooldownTick = Now() + info->chargeCooldown;
    if (const auto* combat = ExtensionCast<const CombatExt*>(GetController().QI(EXTID_Combat)))
    {
        Weapon* ranged = combat->GetRangedWeapon();
        // Only a weapon that was enabled is switched off and remembered. StopCharge relies on this
        // flag, so a ranged weapon disabled for some other reason is not turned on by the end of a
        // charge.
        if (ranged != nullptr && ranged->IsEnabled())
        {
            m_disabledRangeWeapon = true;
            ranged->SetEnabled(false);
        }
    }
    Target own;
    own.SetEntity(self);
    // The entity is both owner and target of its start actions; the charged enemy is not passed to
    // them.
    m_chargeActionUpdater.AddActionList(info->chargeOnChargeActions, ConstOwnerPointer(&self), own,
                                        DefaultActionExecuteContext(), 3);
    // Without this the execute event would not drive the charge, and neither contact nor the time
    // limit would be noticed.
    GetController().EnableExtensionExecute(EXTID_Melee);
    return true;
}

// Runs one step of the charge. Losing the target, being knocked back or running out of time ends
// it without the completion actions, which belong to a charge that reached contact.
void MeleeExt::UpdateCharge()
{
    if (!m_charging)
    {
        return;
    }
    Entity& self = GetEntity();
    Entity* target = GetTarget();
    // The limit is strict: a charge begun at tick 100 still runs at 150 and is stopped at 151.
    if (target == nullptr || !target->HasEntityFlag(Entity::EF_Alive) ||
        IsEntityInKnockback(self) || Now() - m_lastChargeTick > kChargeTicksLimit)
    {
        StopCharge();
        return;
    }
    m_chargeActionUpdater.Update();
    // Being too close is not contact either, so the charge then goes on until the distance fits or
    // the time limit ends it.
    if (!IsInMeleeContact(kChargeContactTolerance, nullptr))
    {
        return;
    }
    // Stopped before the completion lists run, so those actions find the entity no longer charging
    // and its ranged weapon restored.
    StopCharge();
    const MeleeExtInfo* info = Info();
    if (info == nullptr)
    {
        return;
    }
    Target own;
    own.SetEntity(self);
    ExecuteActionList(DefaultActionExecuteContext(), info->chargeOnCompletionActions,
                      ConstOwnerPointer(&self), own, 3);
    // Looked up again because the actions just run may have killed, removed or replaced the
    // target.
    if (Entity* still = GetTarget(); still != nullptr && still->IsAliveAndSpawned())
    {
        Target aimed;
        aimed.SetEntity(*still);
        ExecuteActionList(DefaultActionExecuteContext(), info->chargeOnCompletionTargetActions,
                          ConstOwnerPointer(&self), aimed, 3);
    }
}

// Does nothing when no charge runs, so it may be called at any time. The target and the cooldown
// are kept: ending a charge early does not make the next one available sooner.
void MeleeExt::StopCharge()
{
    if (!m_charging)
    {
        return;
    }
    // Undoes the switch-off from StartCharge. The flag is cleared first, so a second call cannot
    // enable the weapon again.
    if (const auto* combat = ExtensionCast<const CombatExt*>(GetController().QI(EXTID_Combat));
        combat != nullptr && m_disabledRangeWeapon)
    {
        m_disabledRangeWeapon = false;
        if (Weapon* ranged = combat->GetRangedWeapon())
        {
            ranged->SetEnabled(true);
        }
    }
    m_chargeActionUpdater.Clear();
    m_charging = false;
}

// Moves the landing point to the near side of the target as it moves, along the line from the
// target to the leaper. It acts only while a charge is on and the current state is the jump, so a
// rush on foot passes through untouched.
void MeleeExt::SteerLeap()
{
    EntityController& controller = GetController();
    const BaseState* state = controller.GetStateProcessor().GetCurrentState();
    auto* jump = ExtensionCast<StateJump*>(controller.QIState(ESID_Jump));
    const Entity* target = GetTarget();
    if (!m_charging || state == nullptr || state->GetStateID() != ESID_Jump || jump == nullptr ||
        target == nullptr)
    {
        return;
    }
    const Entity& self = GetEntity();
    const Math::Vector3f t = target->GetPosition();
    const Math::Vector3f v = {self.GetPosition().x - t.x, self.GetPosition().y - t.y,
                              self.GetPosition().z - t.z};
    const float length2 = v.x * v.x + v.y * v.y + v.z * v.z;
    // Both stand on the same point, so there is no direction to land in and the division by the
    // length below would fail.
    if (length2 <= 0.0f)
    {
        return;
    }
    // The target jumped itself since the charge began (its squad's jump or its own): leave
    // the leap as it is.
    const SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(GetEntitySquad(*target));
    // A last jump time of -1 stands for no jump. A jump in the very tick the charge began already
    // counts.
    if (behaviour != nullptr && behaviour->GetLastJumpTime() != -1 &&
        behaviour->GetLastJumpTime() >= m_lastChargeTick)
    {
        return;
    }
    const EntityController* targetController = target->GetController();
    const auto* targetJump =
        targetController != nullptr
            ? ExtensionCast<const StateJump*>(targetController->QIState(ESID_Jump))
            : nullptr;
    if (targetJump != nullptr && targetJump->GetEnterStateTick() >= m_lastChargeTick)
    {
        return;
    }
    // Takes the larger of the two footprint extents as a radius, so a long, narrow entity gets
    // room for its longer side.
    auto radius = [](const Entity& entity)
    { return std::max(entity.GetFootprint().extents[0], entity.GetFootprint().extents[1]); };
    const float length = Numbrel::Sqrt(length2);
    const float away = radius(*target) + radius(self) + 1.0f;
    // With the target at the origin, the leaper at (6, 0, 8) and radii of 1 and 0.5, the length is
    // 10 and the gap 2.5, which lands the leaper at (1.5, 0, 2).
    jump->SetDestination(
        {t.x + v.x / length * away, t.y + v.y / length * away, t.z + v.z / length * away});
}

void MeleeExt::OnEvent(const SimEvent& event)
{
    EntityExtension::OnEvent(event);
    switch (event.code)
    {
        case SimEvent::SE_Removed:
        case SimEvent::SE_Killed:
            // Takes this entity out of its target's attackers, so the target does not go on
            // counting an opponent that is dead or gone. m_targetID itself is left as it is.
            if (Entity* target = GetTarget())
            {
                if (MeleeExt* melee = Of(*target))
                {
                    melee->m_attackers.Remove(GetEntity().GetID());
                }
            }
            m_attackers.Clear();
            break;
        case SimEvent::SE_Execute:
            // The order matters: UpdateCharge may end the charge, and SteerLeap then leaves the
            // jump alone. Only after both is it known whether the event is still needed.
            UpdateCharge();
            SteerLeap();
            if (!m_charging)
            {
                GetController().DisableExtensionExecute(EXTID_Melee);
            }
            break;
        default:
            break;
    }
}

// Adds the melee state to the checksum used to compare simulations. Names, order and types are all
// part of the result, so a change here has to be the same on every machine taking part.
void MeleeExt::GetSyncToken(CRCBlock& block) const
{
    // The keys are static, so each name is looked up once, on the first call, and not on every
    // sync.
    static const auto key = [](const char* name)
    { return keyedCRCEntry::s_dictionary.GetKey(name); };
    static const Dictionary::Key s_section = key("Type: MeleeExt");
    static const Dictionary::Key s_updater = key("m_chargeActionUpdater");
    static const Dictionary::Key s_target = key("m_target");
    static const Dictionary::Key s_cooldown = key("m_chargeCooldownTick");
    static const Dictionary::Key s_last = key("m_lastChargeTick");
    static const Dictionary::Key s_charging = key("m_charging");
    static const Dictionary::Key s_disabled = key("m_disabledRangeWeapon");
    static const Dictionary::Key s_override = key("m_chargeRangeOverride");
    static const Dictionary::Key s_attackerCount = key("Number of Attackers");
    static const Dictionary::Key s_attackers = key("m_attackers");
    static const Dictionary::Key s_ignoredCount = key("Number of Ignored Targets");
    static const Dictionary::Key s_ignored = key("m_ignoredTargets");
    static const Dictionary::Key s_id = key("ID");
    EntityExtension::GetSyncToken(block);
    PushCRCSection(block, s_section);
    // Opened and closed with nothing added in between: the running actions' contents do not enter
    // the checksum here.
    PushCRCSection(block, s_updater);
    PopCRCSection(block);
    AddCRCValues(block, CRCField{s_target, m_targetID}, CRCField{s_cooldown, m_chargeCooldownTick},
                 CRCField{s_last, m_lastChargeTick}, CRCField{s_charging, m_charging},
                 CRCField{s_disabled, m_disabledRangeWeapon},
                 CRCField{s_override, m_chargeRangeOverride},
                 CRCField{s_attackerCount, static_cast<uint32_t>(m_attackers.GetCount())});
    PushCRCSection(block, s_attackers);
    // Ids go in group order, so two groups holding the same entities in a different order add them
    // in a different sequence.
    for (uint32_t id : m_attackers.GetIDs())
    {
        AddCRCValue(block, s_id, id);
    }
    PopCRCSection(block);
    AddCRCValue(block, s_ignoredCount, static_cast<uint32_t>(m_ignoredTargets.GetCount()));
    PushCRCSection(block, s_ignored);
    for (uint32_t id : m_ignoredTargets.GetIDs())
    {
        AddCRCValue(block, s_id, id);
    }
    PopCRCSection(block);
    PopCRCSection(block);
}

std::string MeleeExt::GetDebugString() const
{
    std::string text = "MeleeExt: Target: ";
    text += m_targetID != 0 ? std::to_string(m_targetID) : std::string("No Target");
    text += "\n";
    // The remaining cooldown is cut off at 0 once it has passed. With 40 ticks left and a tick
    // rate of 8 it shows 5.0.
    const float seconds =
        g_World != nullptr
            ? static_cast<float>(std::max(0, m_chargeCooldownTick - Now())) / g_World->GetTickRate()
            : 0.0f;
    char line[96];
    std::snprintf(line, sizeof(line), " ChargeCooldown:%.1f  Charging:%d\n",
                  static_cast<double>(seconds), m_charging ? 1 : 0);
    text += line;
    text += " Attackers:" + std::to_string(m_attackers.GetCount()) + "\n";
    text += " Weapon Skill:" + std::to_string(static_cast<int32_t>(GetWeaponSkill())) + " \n";
    return text;
}

namespace
{
// Version 2 adds the charge's running actions.
constexpr uint32_t kMeleeSaveVersion = 2;
// Far more attackers or ignored targets than a fight has: a count beyond it is damage.
constexpr uint32_t kMaxSavedMeleeIds = 1024;

// Writes the count first and then the ids, the layout ReadIds expects.
void WriteIds(fs::ByteStreamAdapter& out, const std::vector<uint32_t>& ids)
{
    out.WriteUInt32(static_cast<uint32_t>(ids.size()));
    for (uint32_t id : ids)
    {
        out.WriteUInt32(id);
    }
}

std::vector<uint32_t> ReadIds(fs::Chunky& chunky)
{
    const uint32_t count = chunky.ReadCount(4, "melee ids");
    // Checked before the vector is sized, so a damaged count cannot cause a huge allocation.
    if (count > kMaxSavedMeleeIds)
    {
        throw fs::Chunky::Exception("MLEX: too many ids");
    }
    std::vector<uint32_t> ids(count);
    for (uint32_t& id : ids)
    {
        id = chunky.GetAdapter().ReadUInt32();
    }
    return ids;
}
}  // namespace

// LoadExt reads these fields back in exactly this order. A new field needs a higher version and a
// branch there that still accepts the older layouts.
void MeleeExt::SaveExt(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("MLEX", kMeleeSaveVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    WriteIds(out, m_attackers.GetIDs());
    WriteIds(out, m_ignoredTargets.GetIDs());
    out.WriteUInt32(m_targetID);
    out.WriteInt32(m_chargeCooldownTick);
    out.WriteInt32(m_lastChargeTick);
    out.WriteBool(m_charging);
    out.WriteBool(m_disabledRangeWeapon);
    out.WriteFloat(m_chargeRangeOverride);
    out.WriteBool(m_targetFromAttackers);
    m_chargeActionUpdater.Save(chunky);
    chunky.PopChunk();
}

bool MeleeExt::LoadExt(fs::Chunky& chunky, uint32_t version)
{
    if (!EntityExtension::LoadExt(chunky, version))
    {
        return false;
    }
    // Saves from before the melee state was kept have no chunk: the extension stays as made.
    fs::Chunky::ChunkHeader next;
    // The header is only peeked at, so when another chunk follows it stays unread for whoever
    // loads next.
    if (!chunky.PeekNextChunk(next) || next.IsFolder() || next.GetId() != fs::ChunkId("MLEX"))
    {
        return true;
    }
    const uint32_t saved = chunky.ReadDataChunk("MLEX", kMeleeSaveVersion).GetVersion();
    if (saved != 1 && saved != kMeleeSaveVersion)
    {
        throw fs::Chunky::Exception("MLEX: unknown version");
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    // Everything is read into locals first and assigned only after the last read that can throw,
    // so a damaged save does not leave the extension half replaced.
    const std::vector<uint32_t> attackers = ReadIds(chunky);
    const std::vector<uint32_t> ignored = ReadIds(chunky);
    const uint32_t targetID = in.ReadUInt32();
    const int32_t cooldown = in.ReadInt32();
    const int32_t lastCharge = in.ReadInt32();
    const bool charging = in.ReadBool();
    const bool disabledRange = in.ReadBool();
    const float rangeOverride = in.ReadFloat();
    const bool fromAttackers = in.ReadBool();
    // The override feeds range comparisons, and a NaN would pass as a set override because it
    // differs from -1.
    if (!std::isfinite(rangeOverride))
    {
        throw fs::Chunky::Exception("MLEX: a range override that is not finite");
    }
    // The updater reads its groups whole before it replaces its own (the last read that may
    // fail); version 1 kept none, so a charge read from it runs on without its actions.
    if (saved >= 2)
    {
        m_chargeActionUpdater.Load(chunky);
    }
    else
    {
        m_chargeActionUpdater.Clear();
    }
    chunky.PopChunk();
    // Ids of entities gone before the save are left out.
    const auto fill = [](EntityGroupObs& group, const std::vector<uint32_t>& ids)
    {
        // Emptied first, so loading over an extension already in use does not mix old and saved
        // ids.
        group.Clear();
        for (uint32_t id : ids)
        {
            if (const Entity* entity = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr)
            {
                group.Add(entity);
            }
        }
    };
    fill(m_attackers, attackers);
    fill(m_ignoredTargets, ignored);
    // Assigned directly rather than through SetTarget, because the target's attacker group comes
    // from its own saved data. If the target no longer exists, the id stays and GetTarget gives
    // null.
    m_targetID = targetID;
    m_chargeCooldownTick = cooldown;
    m_lastChargeTick = lastCharge;
    m_charging = charging;
    m_disabledRangeWeapon = disabledRange;
    m_chargeRangeOverride = rangeOverride;
    m_targetFromAttackers = fromAttackers;
    return true;
}
