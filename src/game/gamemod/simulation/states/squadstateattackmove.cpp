/*
 * Walks a squad to a destination and lets it fight whatever target its search finds on the way.
 * Begin decodes the order into members and Choose picks one of three nested states: combat, weapon
 * transition or move. Each handler starts its nested state on SEV_Enter and, once that reports
 * done, ends the state or asks Choose again, so the squad can alternate between walking and
 * fighting. A requested exit is passed down to the nested state first, and this state ends only
 * when that one has finished. The order's members are saved, restored and partly hashed for the
 * sync check.
 */
#include "game/gamemod/simulation/states/squadstateattackmove.h"

#include <cmath>
#include <string>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/controllers/modsquadcontroller.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/customdata/commandtargetdata.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/squadstatecombat.h"
#include "game/gamemod/simulation/states/squadstatemove.h"
#include "game/gamemod/simulation/states/squadstateweapontransition.h"
#include "game/gamemod/simulation/states/squadtargetsearch.h"

namespace
{
// The payloads of an attack-move order.
constexpr CustomDataKind kAttackMoveOrderKinds[] = {
    CustomDataKind::SingleTargetData,   CustomDataKind::DualTargetBoolData,
    CustomDataKind::FlagTargetData,     CustomDataKind::FlagTargetBoolData,
    CustomDataKind::FlagDualTargetData, CustomDataKind::MoveTargetFacingData};
}  // namespace

// Ties each internal state to a nested squad state and to the handler that receives its events.
// The ids used here are the values Choose and the handlers return to switch state, so a new
// internal state needs an entry here as well.
SquadStateAttackMove::SquadStateAttackMove(SquadController& controller)
    : ModSquadState(controller, kStateID, "SquadStateAttackMove")
{
    AddInternalState(
        STATE_MOVING, SSID_Move, IK_Nested, [this](const Event& event) { return OnMoving(event); },
        "STATE_MOVING");
    AddInternalState(
        STATE_WEAPONTRANSITION, SSID_WeaponTransition, IK_Nested,
        [this](const Event& event) { return OnWeaponTransition(event); }, "STATE_WEAPONTRANSITION");
    AddInternalState(
        STATE_COMBAT, SSID_Combat, IK_Nested,
        [this](const Event& event) { return OnCombat(event); }, "STATE_COMBAT");
}

std::unique_ptr<BaseState> SquadStateAttackMove::Create(SquadController& controller)
{
    return std::make_unique<SquadStateAttackMove>(controller);
}

// Shared decoder for AcceptsCommand, HandleCommand, Begin and OnRestored, so all four agree on
// which payload kinds count as an attack-move. On failure it returns false and leaves `out`
// untouched.
bool SquadStateAttackMove::ReadAttackMoveDestination(const WorldCommand& command,
                                                     Destination& out) const
{
    MoveOrderPayload payload;
    if (!DecodeMoveOrderPayload(command, kAttackMoveOrderKinds, payload))
    {
        return false;
    }
    Destination read;
    read.destination = payload.destination;
    read.facing = payload.facing;
    // An order without an approach distance is stored as -1, the same value RestoreMembers starts
    // from.
    read.distance = payload.approachDistance.value_or(-1.0f);
    read.flags = payload.flags;
    out = read;
    return true;
}

bool SquadStateAttackMove::AcceptsCommand(const WorldCommand* command) const
{
    if (command == nullptr || command->GetCommandID() != SCMD_AttackMove)
    {
        return false;
    }
    // A squad that cannot move is still accepted if it has default capability one; DefaultCommand
    // makes the same exception.
    const Squad* squad = &GetSquad();
    if (!IsSquadMobile(squad, true) && !SquadHasDefaultCapabilityOne(squad))
    {
        return false;
    }
    Destination read;
    // A payload that decodes but holds an unset target is refused as well.
    return ReadAttackMoveDestination(*command, read) && read.destination.IsSet();
}

// Retargets the running state in place instead of restarting it. This works only while the nested
// move is not active, for example during combat: OnMoving reads m_destination on entry, so the
// next walk goes to the new place. Queued orders and orders arriving during a move return false
// and change nothing.
bool SquadStateAttackMove::HandleCommand(const WorldCommand& command, bool queued)
{
    if (queued || !AcceptsCommand(&command))
    {
        return false;
    }
    Destination read;
    const BaseState* move = QIState(SSID_Move);
    if (!ReadAttackMoveDestination(command, read) || (move != nullptr && move->IsActive()))
    {
        return false;
    }
    m_destination = read.destination;
    return true;
}

// Builds a fresh order from the current m_destination, which HandleCommand may have replaced since
// Begin. Returns null without a world, or when the command cannot be created or filled.
std::unique_ptr<WorldCommand> SquadStateAttackMove::ReissueCommand() const
{
    if (g_World == nullptr)
    {
        return nullptr;
    }
    std::unique_ptr<WorldCommand> command = WorldDoCommandSquad(
        SCMD_AttackMove, true, g_World->GetPlayerFromID(GetSquad().GetOwnerID()), GetSquad());
    if (command == nullptr || !SetCommandSingleTargetData(*command, m_destination))
    {
        return nullptr;
    }
    return command;
}

uint32_t SquadStateAttackMove::DefaultCommand(const Entity* target,
                                              const Math::Vector3f& position) const
{
    const Squad* squad = &GetSquad();
    // With no target, a position of exactly (0, 0, 0) counts as no position given; (0, 0, 5)
    // counts as one.
    const bool given =
        target != nullptr || position.x != 0.0f || position.y != 0.0f || position.z != 0.0f;
    // The tuning value falls back to 0, so attack-move is offered as the default order only where
    // the tuning data sets "is_attack_move_default" to something other than 0.
    if (!given || GetSquadController().QI(SEXTID_MoveType) == nullptr ||
        BlueprintAccess::Instance().GetTuningValue("pathfinding", "is_attack_move_default", 0.0f) ==
            0.0f ||
        (!IsSquadMobile(squad) && !SquadHasDefaultCapabilityOne(squad)))
    {
        return 0;
    }
    return SquadHasHunkeringUnconsciousMember(squad) ? 0u : static_cast<uint32_t>(SCMD_AttackMove);
}

// Fills the members before calling Choose, because Choose may clear m_moveWaitTicks and the state
// it picks reads the destination, facing and distance. A missing or undecodable command causes no
// transition and leaves the members as they were.
int32_t SquadStateAttackMove::Begin(const WorldCommand* command)
{
    Destination read;
    if (command == nullptr || !ReadAttackMoveDestination(*command, read))
    {
        return NO_TRANSITION;
    }
    // The payload's flags serve as wait ticks for just two of the accepted kinds. Flags of 12 in
    // FlagTargetData give 12 ticks, while the same 12 in FlagTargetBoolData gives 0.
    m_moveWaitTicks = command->GetCustomDataKind() == CustomDataKind::FlagTargetData ||
                              command->GetCustomDataKind() == CustomDataKind::FlagDualTargetData
                          ? read.flags
                          : 0;
    if (GameEventSys* events = GameEventSys::Instance(); events != nullptr && g_World != nullptr)
    {
        events->SendEvent(SquadGameEvent(GameEventSys::GE_SquadAttackMove,
                                         g_World->GetPlayerFromID(GetSquad().GetOwnerID()),
                                         GetSquad().GetID(), 0));
    }
    m_moveStart = GetSquadPosition(GetSquad());
    m_destination = read.destination;
    m_outerAP = read.distance;
    m_facing = read.facing;
    return Choose();
}

std::vector<uint8_t> SquadStateAttackMove::SaveMembers() const
{
    // An inactive state saves an empty record, since its members only have meaning while an order
    // runs.
    if (!IsActive())
    {
        return {};
    }
    return savedmembers::WriteRecord(
        [&](WorldCommandWriteStream& stream)
        {
            // RestoreMembers must transfer the same fields in the same order and with the same
            // types, or the record is misread.
            stream.Transfer(m_destination, m_facing, m_outerAP, m_moveStart, m_moveWaitTicks,
                            m_transition);
        });
}

bool SquadStateAttackMove::RestoreMembers(std::span<const uint8_t> bytes)
{
    // The record is read into locals, and the members are assigned together in the last callback,
    // apart from the reading.
    Target destination;
    Target facing;
    float outerAP = -1.0f;
    Math::Vector3f moveStart{0.0f, 0.0f, 0.0f};
    uint32_t moveWaitTicks = 0;
    int32_t transition = 0;
    return savedmembers::ReadRecord(
        bytes, "squad attack-move state",
        [&](WorldCommandReadStream& stream)
        { stream.Transfer(destination, facing, outerAP, moveStart, moveWaitTicks, transition); },
        [&]
        {
            m_destination = destination;
            m_facing = facing;
            m_outerAP = outerAP;
            m_moveStart = moveStart;
            m_moveWaitTicks = moveWaitTicks;
            m_transition = transition;
            // Tells OnRestored that the members came from the record and must not be overwritten
            // from the command.
            m_membersRestored = true;
        });
}

void SquadStateAttackMove::OnRestored()
{
    // The flag is used once and cleared, so a later restore without a record takes the fallback
    // below, which derives destination, facing and distance from the stored command.
    if (m_membersRestored)
    {
        m_membersRestored = false;
        return;
    }
    Destination read;
    if (GetCommand() != nullptr && ReadAttackMoveDestination(*GetCommand(), read))
    {
        m_destination = read.destination;
        m_facing = read.facing;
        m_outerAP = read.distance;
    }
}

// Runs a new search on every call and caches nothing, so two calls at different moments can give
// different answers.
Target SquadStateAttackMove::FindTarget() const
{
    return FindSquadTarget(GetSquad(), kTargetAttackMove, nullptr);
}

// The order of the tests is the priority: a target beats everything, then a set-up weapon the
// squad cannot fire without setup is dealt with, and only then does the squad walk. Begin uses it
// for the first state and the handlers use it again whenever a nested state finishes.
int32_t SquadStateAttackMove::Choose()
{
    if (FindTarget().IsSet())
    {
        m_moveWaitTicks = 0;
        return STATE_COMBAT;
    }
    const Squad* squad = &GetSquad();
    if (SquadHasSetupWeapon(squad) && !CanSquadFireWithoutSetup(squad, false, true))
    {
        // Must be set before switching, because OnWeaponTransition reads it on entry.
        m_transition = SquadStateWeaponTransition::MODE_FromAttack;
        return STATE_WEAPONTRANSITION;
    }
    return STATE_MOVING;
}

int32_t SquadStateAttackMove::OnMoving(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
        {
            auto* move = ExtensionCast<SquadStateMove*>(QIState(SSID_Move));
            if (move == nullptr)
            {
                return END_STATE;
            }
            if (m_facing.IsSet())
            {
                const Math::Vector3f to = m_facing.GetPosition();
                const Math::Vector3f at = m_destination.GetPosition();
                const float dx = to.x - at.x;
                const float dz = to.z - at.z;
                const float length = std::sqrt(dx * dx + dz * dz);
                // Projects the facing onto the ground plane and places a point kFacingReach from
                // the destination in that direction, at the destination's height. With the
                // destination at (10, 0, 10) and the facing at (13, 0, 14), the length is 5 and
                // the point is the destination plus kFacingReach times (0.6, 0, 0.8). If both
                // share x and z, the destination itself is used, which avoids dividing by zero.
                const Math::Vector3f point =
                    length > 0.0f ? Math::Vector3f{at.x + kFacingReach * dx / length, at.y,
                                                   at.z + kFacingReach * dz / length}
                                  : at;
                move->StartMoveFacing(point, m_destination, m_outerAP, true, 0);
            }
            else
            {
                move->StartMoveDistance(m_destination, m_outerAP, 0);
            }
            return NO_TRANSITION;
        }
        case SEV_News:
        {
            if (!event.done)
            {
                const auto* controller =
                    dynamic_cast<const ModSquadController*>(&GetSquadController());
                // The scan count is tested first, so the search runs only on news where it is zero
                // rather than on every one.
                if (controller != nullptr && controller->GetScanTickCount() == 0 &&
                    FindTarget().IsSet())
                {
                    // Only asks the walk to stop. The switch to combat comes from a later news
                    // event with `done` set, when the target is looked up again.
                    RequestSubstateExit();
                }
                return NO_TRANSITION;
            }
            // Separates an exit asked of this state from the walk being stopped for a target; only
            // the latter may go on to Choose.
            if (IsExitRequested())
            {
                return END_STATE;
            }
            return FindTarget().IsSet() ? Choose() : END_STATE;
        }
        case SEV_ExitRequested:
            RequestSubstateExit();
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

int32_t SquadStateAttackMove::OnWeaponTransition(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
            if (auto* transition =
                    ExtensionCast<SquadStateWeaponTransition*>(QIState(SSID_WeaponTransition)))
            {
                transition->SelectWeaponTransition(m_transition);
            }
            return NO_TRANSITION;
        case SEV_News:
            if (!event.done)
            {
                return NO_TRANSITION;
            }
            // With the transition over, Choose looks at the squad afresh, so a target that
            // appeared meanwhile leads straight to combat.
            return IsExitRequested() ? END_STATE : Choose();
        case SEV_ExitRequested:
            RequestSubstateExit();
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

int32_t SquadStateAttackMove::OnCombat(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
        {
            auto* combat = ExtensionCast<SquadStateCombat*>(QIState(SSID_Combat));
            if (combat == nullptr)
            {
                return END_STATE;
            }
            // Choose passes on only the state id, not the target it found, so the search is
            // repeated here.
            combat->StartAttack(FindTarget(), 0, false, false);
            return NO_TRANSITION;
        }
        case SEV_News:
        {
            if (event.done)
            {
                // A finished fight does not finish the order: Choose looks for another target and
                // otherwise resumes the walk to m_destination.
                return IsExitRequested() ? END_STATE : Choose();
            }
            const Squad* squad = &GetSquad();
            const auto* combat = ExtensionCast<const SquadStateCombat*>(QIState(SSID_Combat));
            // Applies only to a squad that needs its weapon set up to fire and whose current
            // combat target lies outside the setup arcs.
            if (SquadHasSetupWeapon(squad) && !CanSquadFireWithoutSetup(squad, false, true) &&
                combat != nullptr && IsTargetOutsideSquadSetupArcs(squad, combat->GetTarget()))
            {
                m_transition = SquadStateWeaponTransition::MODE_FromAttack;
                RequestSubstateExit();
                return STATE_WEAPONTRANSITION;
            }
            // Repeats the exit request on each news event until combat reports done.
            if (IsExitRequested())
            {
                RequestSubstateExit();
            }
            return NO_TRANSITION;
        }
        case SEV_ExitRequested:
            RequestSubstateExit();
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

void SquadStateAttackMove::AppendDebugString(std::string& text) const
{
    ModSquadState::AppendDebugString(text);
    text += "tgtValid(";
    text += m_destination.IsSet() ? "1" : "0";
    text += ")\n";
}

void SquadStateAttackMove::GetSyncToken(CRCBlock& block) const
{
    // The dictionary keys are looked up once, on the first call, and reused afterwards.
    static const Dictionary::Key s_x = keyedCRCEntry::s_dictionary.GetKey("Move Start x");
    static const Dictionary::Key s_y = keyedCRCEntry::s_dictionary.GetKey("Move Start y");
    static const Dictionary::Key s_z = keyedCRCEntry::s_dictionary.GetKey("Move Start z");
    static const Dictionary::Key s_wait = keyedCRCEntry::s_dictionary.GetKey("MoveWaitTicks");
    static const Dictionary::Key s_outer = keyedCRCEntry::s_dictionary.GetKey("OuterAP");
    static const Dictionary::Key s_transition = keyedCRCEntry::s_dictionary.GetKey("Transition");
    PushCRCSection(block, GetSectionKey());
    GetCoreSyncToken(block);
    m_destination.GetSyncToken(block);
    // The values feed a checksum, so adding, dropping or reordering fields changes the token for
    // the same game state. The section pushed above has to be popped on the way out.
    AddCRCValues(block, CRCField{s_x, m_moveStart.x}, CRCField{s_y, m_moveStart.y},
                 CRCField{s_z, m_moveStart.z}, CRCField{s_wait, m_moveWaitTicks},
                 CRCField{s_outer, m_outerAP}, CRCField{s_transition, m_transition});
    PopCRCSection(block);
}
