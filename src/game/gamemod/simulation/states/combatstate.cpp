/*
 * Runs the fighting members of a squad: the claim test picks them, and an update then orders the
 * newcomers, turns members whose target is out of arc, manages set-up weapons and steps the firing
 * crouch. The base's current and previous groups tell who is new and who has left. The crouch
 * countdowns carry over from one update to the next and stay sorted by entity id, because lookups
 * use a binary search. Leaving the state switches the cover animation off and drops the
 * countdowns.
 */
#include "game/gamemod/simulation/states/combatstate.h"

#include <algorithm>

#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/fourletterid.h"
#include "engine/util/scratchvector.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/cover/coverext.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/movingextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/parallelstateids.h"
#include "game/gamemod/simulation/states/statemove.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemod/simulation/weapon/weaponcoverlookups.h"

namespace
{
// A lost target counts as no target here, the same as one that was never given.
bool IsTargetSet(const Target& target)
{
    return target.GetKind() != Target::TK_None && target.GetKind() != Target::TK_Invalid;
}

const Entity* FindEntity(uint32_t id)
{
    return g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
}

// The countdown of a member new to the state: -1 (never) unless its weapon's crouch chance
// passes the draw; then 0.5 to 1.5 times the weapon's crouch delay, truncated.
int32_t DrawCrouchCountdown(const Weapon* weapon)
{
    const WeaponBag* bag = weapon != nullptr ? weapon->GetWeaponBag() : nullptr;
    // These early exits take no random number, so a member whose weapon cannot crouch does not
    // advance the world's draws.
    if (bag == nullptr || bag->firingCrouchChance <= 0.0f || g_World == nullptr)
    {
        return -1;
    }
    const FourLetterID tag(CombatState::kCrouchTag);
    // A draw equal to the chance still passes. With a chance of 0.25, a draw of 0.3 gives -1 and a
    // draw of 0.2 goes on to the delay.
    if (g_World->GetRandRange(0.0f, 1.0f, tag) > bag->firingCrouchChance)
    {
        return -1;
    }
    // With a delay of 15 and a drawn factor of 0.77 the product is 11.55, which is stored as 11. A
    // small delay can truncate to 0, which allows the crouch at once.
    return static_cast<int32_t>(g_World->GetRandRange(0.5f, 1.5f, tag) *
                                static_cast<float>(bag->firingCrouchDelay));
}
}  // namespace

CombatState::CombatState() : SquadParallelState(PSID_Combat) {}

Target CombatState::GetCombatTarget(const Entity& member)
{
    const CombatExt* combat = CombatExt::Of(member);
    if (combat == nullptr)
    {
        return Target{};
    }
    Target target = combat->GetTarget();
    const Weapon* weapon = GetEntityCurrentWeapon(&member);
    // Without an entity under aim the extension's own target stands, even if it is empty or lost.
    if (weapon == nullptr || weapon->GetActualTarget().GetKind() != Target::TK_Entity)
    {
        return target;
    }
    const Entity* aimed = weapon->GetActualTarget().GetEntity();
    if (aimed == nullptr)
    {
        return target;
    }
    const Squad* aimedSquad = GetEntitySquad(*aimed);
    // Compares squad ids, so a squad target is narrowed to the one entity aimed at only when that
    // entity belongs to the squad. An aim at some other squad leaves the order's target alone.
    const bool aimsAtTargetSquad = target.GetKind() == Target::TK_Squad && aimedSquad != nullptr &&
                                   target.GetObjectID() == aimedSquad->GetID();
    if (!IsTargetSet(target) || aimsAtTargetSquad)
    {
        target.SetEntity(*aimed);
    }
    return target;
}

std::optional<int32_t> CombatState::GetCrouchCountdown(uint32_t entityID) const
{
    // Needs the list in ascending id order. UpdateFiringCrouch keeps it by walking the sorted
    // group, and LoadFrom by sorting after the read.
    const auto found = std::lower_bound(
        m_crouchCountdowns.begin(), m_crouchCountdowns.end(), entityID,
        [](const savedmembers::IdTicks& entry, uint32_t id) { return entry.entityID < id; });
    if (found == m_crouchCountdowns.end() || found->entityID != entityID)
    {
        return std::nullopt;
    }
    return found->ticks;
}

bool CombatState::HasWorkFor(const Entity& member) const
{
    const CombatExt* combat = CombatExt::Of(member);
    // A member without a combat extension is refused even when the owner has set a target, since
    // the other steps read their target and weapon through it.
    if (!m_fire || combat == nullptr)
    {
        return false;
    }
    return IsTargetSet(m_target) || IsTargetSet(combat->GetTarget());
}

void CombatState::Update(const std::vector<Entity*>& members)
{
    const ScratchVector<uint32_t> newcomers = GetNewcomers();
    if (!newcomers.empty())
    {
        // The stop goes out ahead of the attack order; the other way round it would follow the
        // attack just given to the same members.
        OrderEntityGroupStop(newcomers);
        if (m_target.IsSet() && g_World != nullptr)
        {
            std::optional<WorldCommand> command =
                MakeEntityGroupCommand(m_forcedTarget ? CMD_AttackForced : CMD_Attack, newcomers);
            // The command is sent only if it could be built and the target could be written into
            // it; otherwise the newcomers are left with the stop alone.
            if (command.has_value() && SetCommandSingleTargetData(*command, m_target))
            {
                g_World->DoCommand(*command);
            }
        }
    }
    OrderFacing(GetCurrentGroup());
    ManageWeaponSetup(GetCurrentGroup());
    UpdateFiringCrouch();
    // The base update comes last because the steps above still compare the current group with the
    // previous one.
    SquadParallelState::Update(members);
}

// Orders a turn per member, as both the target and the arc differ between them. The test is
// repeated on each update, so a member still out of arc gets a fresh order towards the target's
// latest position.
void CombatState::OrderFacing(const std::vector<uint32_t>& members) const
{
    for (uint32_t id : members)
    {
        const Entity* member = FindEntity(id);
        if (member == nullptr || IsDecisionDelayed(*member) || GetEntityStateID(*member) < 0)
        {
            continue;
        }
        const Target target = GetCombatTarget(*member);
        // Applies to a weapon that is still packed: its arc must cover the target before it is set
        // up, whatever the attack status says.
        const bool outsideSetupArc =
            !IsEntitySetupWeaponDeployed(member) && IsTargetOutsideEntitySetupArc(member, target);
        // Either test alone is enough for a turn, and the attack status is not asked when the
        // first has already decided. Any status other than outside the arc, whatever else prevents
        // the attack, leads to no turn.
        if (!outsideSetupArc &&
            GetEntityAttackStatus(member, m_useFirstRangedWeapon, target) != AS_OutsideArc)
        {
            continue;
        }
        const Target::Kind kind = target.GetKind();
        if (kind == Target::TK_None || kind == Target::TK_Direction || kind == Target::TK_Player)
        {
            continue;
        }
        const PropertyBagGroup* blueprint = member->GetBlueprint();
        const MovingExtInfo* moving =
            blueprint != nullptr ? QueryMovingExtInfo(*blueprint) : nullptr;
        // The kind is tested on the target from GetCombatTarget, so a squad target already
        // narrowed to an aimed entity counts as an entity here and the blueprint flag blocks the
        // turn.
        if (kind != Target::TK_Squad && moving != nullptr &&
            moving->combatHackAvoidFacingAverageSquadPos)
        {
            continue;
        }
        std::optional<WorldCommand> command = MakeEntityGroupCommand(CMD_Face, id);
        if (!command.has_value() || g_World == nullptr)
        {
            continue;
        }
        Target position;
        // The face order gets a fixed point, the target's position at this moment, instead of the
        // target itself.
        position.SetPosition(target.GetPosition());
        MoveTarget record = InitMoveTarget(position);
        // Must be set before the record is packed into the command, or the order would go out
        // without it.
        record.limitedTurn = true;
        if (PackMoveTarget(*command, record))
        {
            g_World->DoCommand(*command);
        }
    }
}

// Judges the arc by the extension's own target, not by the entity the weapon aims at as
// OrderFacing does. A member without the extension is judged with an empty target.
void CombatState::ManageWeaponSetup(const std::vector<uint32_t>& members) const
{
    for (uint32_t id : members)
    {
        const Entity* member = FindEntity(id);
        if (member == nullptr || GetEntitySetupWeapon(member) == nullptr)
        {
            continue;
        }
        const CombatExt* combat = CombatExt::Of(*member);
        const Target target = combat != nullptr ? combat->GetTarget() : Target{};
        const bool outside = IsTargetOutsideEntitySetupArc(member, target);
        if (!IsEntitySetupWeaponDeployed(member))
        {
            // A packed weapon with its target outside the arc is left untouched here, so a
            // tear-down request already made stays in force while OrderFacing turns the member.
            if (!outside)
            {
                RequestSetupWeaponsTearDown(*member, false);
            }
        }
        else if (m_tearDownOutsideArc && outside)
        {
            RequestSetupWeaponsTearDown(*member, true);
        }
    }
}

CombatState::~CombatState()
{
    ScratchVector<savedmembers::IdTicks>::GiveBackStorage(m_crouchCountdowns);
    ScratchVector<savedmembers::IdTicks>::GiveBackStorage(m_nextCrouchCountdowns);
}

void CombatState::UpdateFiringCrouch()
{
    const std::vector<uint32_t>& assigned = GetCurrentGroup();
    for (uint32_t id : GetPreviousGroup())
    {
        // The search relies on the group being in ascending id order. With a previous group of 3,
        // 5, 8 and a current one of 3, 8, entity 5 is switched off.
        if (!std::binary_search(assigned.begin(), assigned.end(), id))
        {
            SetAnimatorCoverState(id, false);
        }
    }
    // The new list is built apart from m_crouchCountdowns, because GetCrouchCountdown below still
    // has to read the last update's values.
    std::vector<savedmembers::IdTicks>& countdowns = m_nextCrouchCountdowns;
    countdowns.clear();
    // The room of the group's list (the squad's size; a spare vector's storage where the
    // thread has one), so the two lists grow once.
    ScratchVector<savedmembers::IdTicks>::Reserve(countdowns, assigned.size());
    for (uint32_t id : assigned)
    {
        const Entity* member = FindEntity(id);
        const Weapon* weapon = member != nullptr && CombatExt::Of(*member) != nullptr
                                   ? GetEntityCurrentWeapon(member)
                                   : nullptr;
        const std::optional<int32_t> previous = GetCrouchCountdown(id);
        int32_t countdown = -1;
        // Having no entry marks a newcomer, while -1 is a stored result. A member that failed its
        // draw is therefore not drawn again for as long as it stays.
        if (!previous.has_value())
        {
            countdown = DrawCrouchCountdown(weapon);
        }
        else
        {
            // A drawn 2 is stored as 2, then becomes 1 and 0 on the next two updates. Both 0 and
            // -1 stay as they are.
            countdown = *previous > 0 ? *previous - 1 : *previous;
        }
        // Stored even when the entity or weapon is gone, so the member is not taken for a newcomer
        // on the next update.
        countdowns.push_back({id, countdown});
        // A weapon is found only through an existing member, so the hold test may dereference it.
        // The countdown resting at 0 lets the crouch wait for a later cooldown.
        if (weapon != nullptr && countdown == 0 &&
            weapon->GetWeaponState() == WeaponRecord::WS_Cooldown &&
            !IsSquadInHold(GetEntitySquad(*member)))
        {
            SetAnimatorCoverState(id, true);
        }
    }
    // The old list becomes the buffer that the next update clears and refills.
    m_crouchCountdowns.swap(countdowns);
}

void CombatState::Exit()
{
    for (uint32_t id : GetPreviousGroup())
    {
        SetAnimatorCoverState(id, false);
    }
    // Without this a member that returns after the state is entered again would resume its old
    // countdown instead of drawing a new one.
    m_crouchCountdowns.clear();
    SquadParallelState::Exit();
}

void CombatState::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("CombatState");
    static const Dictionary::Key s_stop = keyedCRCEntry::s_dictionary.GetKey("StopRadSqr");
    PushCRCSection(block, s_section);
    // The base's values go inside this section and before the radius; the order matters, as the
    // checksum depends on it.
    SquadParallelState::GetSyncToken(block);
    AddCRCValue(block, s_stop, m_stopRadSqr);
    PopCRCSection(block);
}

void CombatState::SaveTo(WorldCommandWriteStream& stream) const
{
    SquadParallelState::SaveTo(stream);
    // LoadFrom must read the same fields in the same order, after the base's data.
    stream.Transfer(m_fire, m_forcedTarget, m_target, m_useFirstRangedWeapon, m_tearDownOutsideArc,
                    m_crouchCountdowns);
}

void CombatState::LoadFrom(WorldCommandReadStream& stream)
{
    SquadParallelState::LoadFrom(stream);
    stream.Transfer(m_fire, m_forcedTarget, m_target, m_useFirstRangedWeapon, m_tearDownOutsideArc,
                    m_crouchCountdowns);
    // Restores the id order that the binary search in GetCrouchCountdown depends on, whatever
    // order the stream held.
    std::sort(m_crouchCountdowns.begin(), m_crouchCountdowns.end(),
              [](const savedmembers::IdTicks& a, const savedmembers::IdTicks& b)
              { return a.entityID < b.entityID; });
}
