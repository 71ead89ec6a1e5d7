/*
 * Sends the computer player's orders for squads, production and player abilities through the
 * command proxy, and judges from the live simulation whether each was taken up and has ended. Each
 * order works in three steps: Execute sends, HasStarted looks for a trace of the order in the
 * owner's state, hold, ability or production queue, and IsComplete tests for its end. Several
 * orders latch a flag in HasStarted that IsComplete only reads, so HasStarted has to be polled in
 * between or the end goes unnoticed. An owner that does not resolve to what the order needs makes
 * both tests true, so a lost squad cannot block its order.
 */
#include "game/gamemod/ai/aicommand.h"

#include <memory>
#include <utility>
#include <vector>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/ai/aicapturepoint.h"
#include "game/gamemod/simulation/abilities/ability.h"
#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/abilities/abilityowners.h"
#include "game/gamemod/simulation/abilities/abilityusechecks.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/customdata/commandrecords.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/production/productionitem.h"
#include "game/gamemod/simulation/production/productionqueue.h"
#include "game/gamemod/simulation/production/productionqueuelookup.h"
#include "game/gamemod/simulation/propertybags/abilitybag.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/queries/capturequeries.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/squadstateability.h"
#include "game/gamemod/simulation/states/squadstateattackmove.h"
#include "game/gamemod/simulation/states/squadstatecombat.h"
#include "game/gamemod/simulation/states/squadstateconstruction.h"
#include "game/gamemod/simulation/states/squadstatemove.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemodui/commandproxy.h"

namespace
{
// The squad a squad owner names, null for another owner or a squad that is gone.
const Squad* OwnerSquad(const ConstOwnerPointer& owner)
{
    return owner.GetKind() == OwnerPointer::OP_Squad ? owner.GetSquad() : nullptr;
}

// Null for a squad without a controller as well as for one whose state processor has no current
// state; the callers treat both alike.
const BaseState* CurrentState(const Squad& squad)
{
    const SquadController* controller = squad.GetController();
    return controller != nullptr ? controller->GetStateProcessor().GetCurrentState() : nullptr;
}

// Whether the squad has an attack-move state at all: a squad without a combat behaviour has
// none and refuses every attack-move order.
bool CanAttackMove(const Squad& squad)
{
    const SquadController* controller = squad.GetController();
    return controller != nullptr && controller->QIState(SSID_AttackMove) != nullptr;
}

// The id of the squad's current state, -1 without one.
int32_t CurrentStateID(const Squad& squad)
{
    const BaseState* state = CurrentState(squad);
    return state != nullptr ? state->GetStateID() : -1;
}

bool IsIdle(const Squad& squad)
{
    return CurrentStateID(squad) == SSID_Idle;
}

// The target of the order a state was entered with: the first target of its custom data.
Target CommandTarget(const WorldCommand& command)
{
    // An order carries its target in one of several record layouts, so they are tried in turn and
    // the first that unpacks wins. When none fits, an unset target comes back.
    Target target;
    if (UnpackCommandSingleTarget(command, target))
    {
        return target;
    }
    // The layout AICommand_SquadMove::Execute packs for SCMD_Move.
    MoveTargetDistanceData distance;
    if (UnpackCustomData(command, distance))
    {
        return distance.target;
    }
    // The layout AICommand_SquadMove::Execute packs for SCMD_AttackMove.
    MoveTargetFacingData facing;
    if (UnpackCustomData(command, facing))
    {
        return facing.target;
    }
    DualTargetData dual;
    if (UnpackCustomData(command, dual))
    {
        return dual.target;
    }
    return {};
}

// What the squad's current state works towards: the state's own target where it keeps one,
// else the target of the order it was entered with.
Target StateTarget(const BaseState& state)
{
    if (const auto* move = dynamic_cast<const SquadStateMove*>(&state))
    {
        return move->GetDestination();
    }
    if (const auto* attackMove = dynamic_cast<const SquadStateAttackMove*>(&state))
    {
        return attackMove->GetDestination();
    }
    if (const auto* combat = dynamic_cast<const SquadStateCombat*>(&state))
    {
        return combat->GetTarget();
    }
    if (const auto* construction = dynamic_cast<const SquadStateConstruction*>(&state))
    {
        return construction->GetTarget();
    }
    // Other states are judged by their entering order; a state entered without one yields an unset
    // target.
    const WorldCommand* command = state.GetCommand();
    return command != nullptr ? CommandTarget(*command) : Target();
}

// The same object, or the same position.
bool IsSameTarget(const Target& a, const Target& b)
{
    // The kinds must agree first: an entity and the very spot it stands on are different targets.
    const Target::Kind kind = a.GetKind();
    if (kind != b.GetKind())
    {
        return false;
    }
    // Objects are compared by id, so a target that moves remains the same target.
    if (Target::IsObjectKind(kind))
    {
        return a.GetObjectID() == b.GetObjectID();
    }
    const Math::Vector3f pa = a.GetPosition();
    const Math::Vector3f pb = b.GetPosition();
    // Compared exactly, without tolerance: a position order is recognised only while the state
    // hands back the coordinates it was sent with. A destination sent as x = 10 and kept as x =
    // 10.01 would count as another target.
    return pa.x == pb.x && pa.y == pb.y && pa.z == pb.z;
}

// The squad runs state `stateID` towards `target`.
bool IsInStateWithTarget(const Squad& squad, int32_t stateID, const Target& target)
{
    // The state id alone is not enough, since the squad may be in the same kind of state because
    // of an earlier order to another target.
    const BaseState* state = CurrentState(squad);
    return state != nullptr && state->GetStateID() == stateID &&
           IsSameTarget(StateTarget(*state), target);
}

// The id of the ability an ability order names; false for another record.
bool CommandAbilityID(const WorldCommand& command, uint32_t& id)
{
    // Ability orders come with the id alone, with a target or with a target list, and each form
    // has its own record, so all three are tried. `id` is left untouched when none matches.
    AbilityIdData plain;
    AbilityCommandData targeted;
    AbilityTargetListData listed;
    if (UnpackCustomData(command, plain))
    {
        id = plain.abilityID;
    }
    else if (UnpackCustomData(command, targeted))
    {
        id = targeted.abilityID;
    }
    else if (UnpackCustomData(command, listed))
    {
        id = listed.abilityID;
    }
    else
    {
        return false;
    }
    return true;
}

// The squad runs the ability state with this ability: the state's own, else the one of the
// order it was entered with.
bool IsUsingAbility(const Squad& squad, const PropertyBagGroup* ability)
{
    const BaseState* state = CurrentState(squad);
    if (state == nullptr || state->GetStateID() != SSID_Ability || ability == nullptr)
    {
        return false;
    }
    // The state's own ability decides when the state has the expected type; the ids of the order
    // are compared only for another state class that reports SSID_Ability.
    if (const auto* abilityState = dynamic_cast<const SquadStateAbility*>(state))
    {
        return abilityState->GetAbility() == ability;
    }
    uint32_t id = 0;
    return state->GetCommand() != nullptr && CommandAbilityID(*state->GetCommand(), id) &&
           id == ability->GetID();
}

// Asks which shared hold lists the squad, which is a separate question from the one IsSquadInHold
// answers.
bool IsSquadInSharedHold(const Squad& squad)
{
    return FindSharedHoldOwner(&squad) != nullptr;
}

// Both questions are needed, since either sort of hold keeps the squad inside. The unload order
// relies on this to tell when the squad is really out.
bool IsSquadInAnyHold(const Squad& squad)
{
    return IsSquadInHold(&squad) || IsSquadInSharedHold(squad);
}

// Builds the command in the name of the proxy's player, lets `pack` add the payload and hands
// ownership to the proxy. When the command cannot be built or packing fails, nothing is sent and
// nothing is reported; the caller notices only because HasStarted stays false. An empty `pack`
// means an order without payload, as for a stop.
void SendSquadCommand(CommandProxy& proxy, const Squad& squad, uint32_t code,
                      const std::function<bool(WorldCommand&)>& pack)
{
    std::unique_ptr<WorldCommand> command =
        WorldDoCommandSquad(code, false, proxy.GetPlayer(), squad);
    if (command != nullptr && (!pack || pack(*command)))
    {
        proxy.Send(std::move(command));
    }
}

// The lambda may hold `target` by reference because it runs before SendSquadCommand returns.
void SendSquadCommandOnTarget(CommandProxy& proxy, const Squad& squad, uint32_t code,
                              const Target& target)
{
    SendSquadCommand(proxy, squad, code,
                     [&target](WorldCommand& command)
                     { return SetCommandSingleTargetData(command, target); });
}

// The first slot stands for the whole list: the ability orders also test just this slot to decide
// whether they were given targets.
Target FirstTarget(const AICommand::TargetList& targets)
{
    return targets[0];
}
}  // namespace

// Only the running state counts as busy; an ability the container knows but that is not running
// does not. A null ability or an owner without a container reads as not busy.
bool IsAbilityBusy(const ConstOwnerPointer& owner, const PropertyBagGroup* ability)
{
    if (ability == nullptr)
    {
        return false;
    }
    const AbilityContainer* container = GetOwnerAbilityContainer(*ability, owner);
    const Ability* running = container != nullptr ? container->FindAbility(ability) : nullptr;
    return running != nullptr && running->GetAbilityState() == Ability::kRunning;
}

// True while the squad sits in either sort of hold, except while it is in its ability state. A
// squad without the holdable extension does not count as held.
bool IsOwnerSquadHeld(const ConstOwnerPointer& owner)
{
    const Squad* squad = OwnerSquad(owner);
    return squad != nullptr && GetSquadHoldableExt(squad) != nullptr && IsSquadInAnyHold(*squad) &&
           CurrentStateID(*squad) != SSID_Ability;
}

// Move

AICommand_SquadMove::AICommand_SquadMove(const Target& destination, bool attackMove,
                                         float arrivalDistance)
    : m_attackMove(attackMove), m_destination(destination), m_arrivalDistance(arrivalDistance)
{
}

void AICommand_SquadMove::Execute(CommandProxy& proxy, const ConstOwnerPointer& owner)
{
    const Squad* squad = OwnerSquad(owner);
    if (squad == nullptr || !m_destination.IsSet())
    {
        return;
    }
    // A squad that cannot attack-move walks there instead (it still fights what it meets), so
    // the order is not refused at every send.
    if (!m_attackMove || !CanAttackMove(*squad))
    {
        // This branch also serves plain moves. HasStarted repeats the same choice between the two
        // states, so both conditions have to change together.
        SendSquadCommand(proxy, *squad, SCMD_Move,
                         [this](WorldCommand& command) {
                             return PackCustomData(
                                 command, MoveTargetDistanceData{m_destination, m_arrivalDistance});
                         });
        return;
    }
    MoveTargetFacingData data;
    data.target = m_destination;
    data.approachDistance = m_arrivalDistance;
    // Only a fixed position gives a facing: the squad is to face along the line from where it
    // stands now to the destination. From (10, 0, 10) to (10, 0, 30) the offset is (0, 0, 20) and
    // the facing (0, 0, 1). For an object target the facing keeps its default.
    if (m_destination.GetKind() == Target::TK_Position)
    {
        const Math::Vector3f offset = m_destination.GetPosition() - GetSquadPosition(*squad);
        // A squad already on the spot has a zero offset, which has no direction to normalise.
        if (Math::LengthSq(offset) > 0.0f)
        {
            data.facing.SetDirection(Math::Normalized(offset));
        }
    }
    SendSquadCommand(proxy, *squad, SCMD_AttackMove,
                     [&data](WorldCommand& command) { return PackCustomData(command, data); });
}

// Expects the state that Execute's order leads to. Without the CanAttackMove test here, a squad
// that was sent walking instead of attack-moving would never be seen to start.
bool AICommand_SquadMove::HasStarted(const ConstOwnerPointer& owner)
{
    const Squad* squad = OwnerSquad(owner);
    return squad == nullptr ||
           IsInStateWithTarget(*squad,
                               m_attackMove && CanAttackMove(*squad) ? SSID_AttackMove : SSID_Move,
                               m_destination);
}

// Judged by distance alone, not by the squad's state, so a squad that already stands close enough
// is done before it has moved at all. An unset destination is done at once.
bool AICommand_SquadMove::IsComplete(const ConstOwnerPointer& owner)
{
    const Squad* squad = OwnerSquad(owner);
    if (squad == nullptr || !m_destination.IsSet())
    {
        return true;
    }
    // One entity stands for the whole squad. With an arrival distance of 5, a leader 4 units away
    // completes the order even if the others still trail behind. The leader in the group is
    // preferred, and the general lookup is only the fallback.
    const Entity* leader = FindLeaderEntityInGroup(*squad);
    if (leader == nullptr)
    {
        leader = GetSquadLeaderOrFirstEntity(*squad);
    }
    // A squad without any entity to measure from cannot arrive, so the order ends rather than
    // waiting for it.
    return leader == nullptr ||
           IsWithinDist(leader->GetPosition(), m_destination.GetPosition(), m_arrivalDistance);
}

// Returns true even when the destination is unset, so the caller has to test the target itself.
bool AICommand_SquadMove::GetTarget(Target& out) const
{
    out = m_destination;
    return true;
}

// Attack

AICommand_SquadAttack::AICommand_SquadAttack(const Target& target) : m_target(target) {}

void AICommand_SquadAttack::Execute(CommandProxy& proxy, const ConstOwnerPointer& owner)
{
    const Squad* squad = OwnerSquad(owner);
    if (squad != nullptr && m_target.IsSet())
    {
        SendSquadCommandOnTarget(proxy, *squad, SCMD_Attack, m_target);
    }
}

// Once the squad has been seen fighting the target the answer stays true, even after it stops.
// IsComplete needs that memory to tell a fight that is over from one that has not begun.
bool AICommand_SquadAttack::HasStarted(const ConstOwnerPointer& owner)
{
    const Squad* squad = OwnerSquad(owner);
    if (squad == nullptr || !m_target.IsSet() || m_started)
    {
        return true;
    }
    m_started = IsInStateWithTarget(*squad, SSID_Combat, m_target);
    return m_started;
}

bool AICommand_SquadAttack::IsComplete(const ConstOwnerPointer& owner)
{
    const Squad* squad = OwnerSquad(owner);
    if (squad == nullptr)
    {
        return true;
    }
    // What counts as the end depends on the target: a position has no fight of its own to outlast,
    // so taking the order up is enough, while an entity or squad has to drop out of the squad's
    // combat state first.
    switch (m_target.GetKind())
    {
        case Target::TK_Position:
            return m_started;
        case Target::TK_Entity:
        case Target::TK_Squad:
            // Done once the squad, having taken the order up, fights it no more.
            return m_started && !IsInStateWithTarget(*squad, SSID_Combat, m_target);
        // An unset target lands here, which matches Execute sending nothing for it.
        default:
            return true;
    }
}

bool AICommand_SquadAttack::GetTarget(Target& out) const
{
    out = m_target;
    return true;
}

// Capture

AICommand_SquadCapture::AICommand_SquadCapture(AICapturePoint* point) : m_point(point) {}

// Defined here, where the full AICapturePoint type is included, so that m_point is destroyed with
// that type known.
AICommand_SquadCapture::~AICommand_SquadCapture() = default;

namespace
{
// The point's entity while the point is valid.
const Entity* ValidPointEntity(const AIObjectRef<AICapturePoint>& point)
{
    // The point is looked up anew at each call, so one that becomes invalid while the order runs
    // reads as null and ends the order in HasStarted and IsComplete.
    const AICapturePoint* valid = point.GetValid();
    return valid != nullptr ? valid->GetEntity() : nullptr;
}
}  // namespace

void AICommand_SquadCapture::Execute(CommandProxy& proxy, const ConstOwnerPointer& owner)
{
    const Squad* squad = OwnerSquad(owner);
    const Entity* entity = ValidPointEntity(m_point);
    if (squad != nullptr && entity != nullptr)
    {
        Target target;
        target.SetEntity(*entity);
        SendSquadCommandOnTarget(proxy, *squad, SCMD_Capture, target);
    }
}

// Nothing is latched: the answer follows the squad's present state and turns false again when it
// leaves the capture. IsComplete does not depend on it.
bool AICommand_SquadCapture::HasStarted(const ConstOwnerPointer& owner)
{
    const Squad* squad = OwnerSquad(owner);
    const Entity* entity = ValidPointEntity(m_point);
    if (squad == nullptr || entity == nullptr)
    {
        return true;
    }
    Target target;
    target.SetEntity(*entity);
    return IsInStateWithTarget(*squad, SSID_Capture, target);
}

// Ends in three ways: the squad or point is gone, the squad can no longer capture the point, or
// the point belongs to the squad's team. The squad's state is not asked, so a squad that wandered
// off still has an open order.
bool AICommand_SquadCapture::IsComplete(const ConstOwnerPointer& owner)
{
    const Squad* squad = OwnerSquad(owner);
    const Entity* entity = ValidPointEntity(m_point);
    if (squad == nullptr || entity == nullptr || !CanSquadCapturePoint(squad, entity, false))
    {
        return true;
    }
    // A point without the strategic point extension counts as neutral and so is not taken for
    // captured.
    const StrategicPointExt* point = GetEntityStrategicPointExt(entity);
    const int32_t ownerTeam =
        point != nullptr ? point->GetOwnerTeam() : ModMatchRules::kTeamNeutral;
    const Player* player =
        g_World != nullptr ? g_World->GetPlayerFromID(squad->GetOwnerID()) : nullptr;
    // The neutral test comes first so that an unowned point does not match a player who has no
    // team either. With owner team 1 and player team 1 the order is done; with owner team 0 it
    // goes on.
    return ownerTeam != ModMatchRules::kTeamNeutral && ownerTeam == GetPlayerTeamID(player);
}

bool AICommand_SquadCapture::GetTarget(Target& out) const
{
    const Entity* entity = ValidPointEntity(m_point);
    // Cleared first so that the caller's old target does not survive when the point is gone.
    out.Reset();
    if (entity != nullptr)
    {
        out.SetEntity(*entity);
    }
    return true;
}

// Construct

AICommand_SquadConstruct::AICommand_SquadConstruct(const PropertyBagGroup* blueprint,
                                                   const Math::Vector3f& position,
                                                   const Math::Vector3f& facingOffset)
    : m_blueprint(blueprint), m_position(position), m_facingOffset(facingOffset)
{
}

void AICommand_SquadConstruct::Execute(CommandProxy& proxy, const ConstOwnerPointer& owner)
{
    const Squad* squad = OwnerSquad(owner);
    if (squad != nullptr)
    {
        // The facing is passed as a second world point, not as a direction: with position (100, 0,
        // 50) and offset (0, 0, 1) the structure looks towards (100, 0, 51).
        proxy.IssueConstructStructure(m_blueprint, m_position, m_position + m_facingOffset, squad,
                                      0, false);
    }
}

// Starts only when the squad's construction state works on an entity of the ordered blueprint, so
// building something else is not mistaken for this order. The entity's id is then kept and serves
// as the started flag.
bool AICommand_SquadConstruct::HasStarted(const ConstOwnerPointer& owner)
{
    const Squad* squad = OwnerSquad(owner);
    if (squad == nullptr || m_structureId != kNoStructure)
    {
        return true;
    }
    const BaseState* state = CurrentState(*squad);
    if (state == nullptr || state->GetStateID() != SSID_Construction)
    {
        return false;
    }
    const Entity* structure = StateTarget(*state).GetEntity();
    if (structure == nullptr || structure->GetBlueprint() != m_blueprint)
    {
        return false;
    }
    m_structureId = structure->GetID();
    return true;
}

bool AICommand_SquadConstruct::IsComplete(const ConstOwnerPointer& owner)
{
    const Squad* squad = OwnerSquad(owner);
    if (squad == nullptr)
    {
        return true;
    }
    // The end is the squad leaving its construction state, whether or not the structure was
    // finished. The recorded id keeps a squad that has not begun yet from passing as one that is
    // done.
    return m_structureId != kNoStructure && CurrentStateID(*squad) != SSID_Construction;
}

bool AICommand_SquadConstruct::GetTarget(Target& out) const
{
    out.Reset();
    // The planned site is given rather than the structure, since the site is known before anything
    // has been placed.
    out.SetPosition(m_position);
    return true;
}

// Help construct

AICommand_SquadHelpConstruct::AICommand_SquadHelpConstruct(const ConstEntityPointer& structure)
    : m_structure(structure)
{
}

void AICommand_SquadHelpConstruct::Execute(CommandProxy& proxy, const ConstOwnerPointer& owner)
{
    const Squad* squad = OwnerSquad(owner);
    const Entity* structure = m_structure.Get();
    if (squad != nullptr && structure != nullptr)
    {
        Target target;
        target.SetEntity(*structure);
        SendSquadCommandOnTarget(proxy, *squad, SCMD_BuildStructure, target);
    }
}

bool AICommand_SquadHelpConstruct::HasStarted(const ConstOwnerPointer& owner)
{
    const Squad* squad = OwnerSquad(owner);
    const Entity* structure = m_structure.Get();
    if (squad == nullptr || structure == nullptr)
    {
        return true;
    }
    Target target;
    target.SetEntity(*structure);
    return IsInStateWithTarget(*squad, SSID_Construction, target);
}

// Judged by the structure and not by the squad: the order also ends when other builders finish the
// work, and it stays open while this squad is busy elsewhere.
bool AICommand_SquadHelpConstruct::IsComplete(const ConstOwnerPointer& owner)
{
    const Entity* structure = m_structure.Get();
    if (OwnerSquad(owner) == nullptr || structure == nullptr)
    {
        return true;
    }
    // Without a controller the structure is not asked about its construction and counts as
    // unfinished.
    if (structure->GetController() == nullptr)
    {
        return false;
    }
    return !IsEntityUnderConstruction(*structure);
}

bool AICommand_SquadHelpConstruct::GetTarget(Target& out) const
{
    out.Reset();
    if (const Entity* structure = m_structure.Get())
    {
        out.SetEntity(*structure);
    }
    return true;
}

// Ability

AICommand_SquadAbility::AICommand_SquadAbility(const PropertyBagGroup* ability) : m_ability(ability)
{
}

void AICommand_SquadAbility::Execute(CommandProxy& proxy, const ConstOwnerPointer& owner)
{
    // The running test matters for toggled abilities: the toggle-off order uses this very call, so
    // sending it again while the ability runs could switch it off.
    if (OwnerSquad(owner) != nullptr && !IsAbilityBusy(owner, m_ability))
    {
        proxy.IssueAbility(owner, m_ability, false);
    }
}

bool AICommand_SquadAbility::HasStarted(const ConstOwnerPointer& owner)
{
    if (OwnerSquad(owner) == nullptr || m_started)
    {
        return true;
    }
    UseReasonList reasons;
    // An ability that cannot be used at the moment counts as taken up, just like a running one, so
    // that the order does not wait for something that cannot begin. The collected reasons are not
    // read.
    if (!IsAbilityBusy(owner, m_ability) && CheckUsable(owner, m_ability, false, false, reasons))
    {
        return false;
    }
    m_started = true;
    return true;
}

bool AICommand_SquadAbility::IsComplete(const ConstOwnerPointer& owner)
{
    const Squad* squad = OwnerSquad(owner);
    if (squad == nullptr)
    {
        return true;
    }
    const AbilityBag* bag = m_ability != nullptr ? Query<AbilityBag>(*m_ability) : nullptr;
    // A toggled ability runs until it is switched off, so waiting for its end could hold the order
    // open indefinitely.
    if (bag != nullptr && bag->activation == AbilityBag::AA_Toggled)
    {
        return true;
    }
    // Calls HasStarted itself, so the flag is latched even when only IsComplete is polled.
    if (!HasStarted(owner))
    {
        return false;
    }
    // Either sign is enough: the squad has gone idle, or the ability is no longer running.
    return IsIdle(*squad) || !IsAbilityBusy(owner, m_ability);
}

// Ability toggled off

AICommand_SquadAbilityToggleOff::AICommand_SquadAbilityToggleOff(const PropertyBagGroup* ability)
    : m_ability(ability)
{
}

// Switching off uses the same call as switching on, so the order presumes that the ability is
// running when it is sent.
void AICommand_SquadAbilityToggleOff::Execute(CommandProxy& proxy, const ConstOwnerPointer& owner)
{
    if (OwnerSquad(owner) != nullptr)
    {
        proxy.IssueAbility(owner, m_ability, false);
    }
}

// Here started means that the ability has stopped running. Start and end therefore fall together,
// and the latch keeps the order complete if the ability is switched on again later.
bool AICommand_SquadAbilityToggleOff::HasStarted(const ConstOwnerPointer& owner)
{
    if (OwnerSquad(owner) == nullptr)
    {
        return true;
    }
    if (IsAbilityBusy(owner, m_ability))
    {
        return false;
    }
    m_started = true;
    return true;
}

bool AICommand_SquadAbilityToggleOff::IsComplete(const ConstOwnerPointer& owner)
{
    return OwnerSquad(owner) == nullptr || m_started;
}

// Ability on targets

AICommand_SquadAbilityTargeted::AICommand_SquadAbilityTargeted(const PropertyBagGroup* ability,
                                                               const TargetList& targets)
    : m_ability(ability), m_targets(targets)
{
}

// Either trace is enough, so the order also counts while the squad is in its ability state but the
// container does not show the ability as running.
bool AICommand_SquadAbilityTargeted::IsUnderWay(const ConstOwnerPointer& owner) const
{
    const Squad* squad = OwnerSquad(owner);
    return IsAbilityBusy(owner, m_ability) ||
           (squad != nullptr && IsUsingAbility(*squad, m_ability));
}

void AICommand_SquadAbilityTargeted::Execute(CommandProxy& proxy, const ConstOwnerPointer& owner)
{
    if (OwnerSquad(owner) != nullptr && m_targets[0].IsSet() && !IsAbilityBusy(owner, m_ability))
    {
        proxy.IssueAbilityOnTargets(owner, m_ability, m_targets, false);
    }
}

// The return value follows the present moment and turns false again after the ability ends, while
// m_started stays set. IsComplete uses that difference to recognise the end.
bool AICommand_SquadAbilityTargeted::HasStarted(const ConstOwnerPointer& owner)
{
    if (OwnerSquad(owner) == nullptr || !m_targets[0].IsSet())
    {
        return true;
    }
    if (IsUnderWay(owner))
    {
        m_started = true;
        return true;
    }
    return false;
}

bool AICommand_SquadAbilityTargeted::IsComplete(const ConstOwnerPointer& owner)
{
    if (OwnerSquad(owner) == nullptr || !m_targets[0].IsSet())
    {
        return true;
    }
    // Without m_started, an order that has not been taken up yet would look the same as one that
    // is over.
    return m_started && !IsUnderWay(owner);
}

bool AICommand_SquadAbilityTargeted::GetTarget(Target& out) const
{
    out = FirstTarget(m_targets);
    return true;
}

// Load

AICommand_SquadLoad::AICommand_SquadLoad(const Target& hold) : m_hold(hold) {}

namespace
{
// Inside the hold the load names: a shared hold's list, or any hold.
bool IsInsideLoadHold(const Squad& squad, const Target& hold)
{
    return IsSharedHold(hold.GetEntity()) ? IsSquadInSharedHold(squad) : IsSquadInHold(&squad);
}
}  // namespace

void AICommand_SquadLoad::Execute(CommandProxy& proxy, const ConstOwnerPointer& owner)
{
    const Squad* squad = OwnerSquad(owner);
    if (squad != nullptr && m_hold.IsSet())
    {
        SendSquadCommandOnTarget(proxy, *squad, SCMD_Load, m_hold);
    }
}

// Being inside already counts as started, which covers a squad that boarded between two polls. A
// squad without the holdable extension cannot board, so its order is let go here and in
// IsComplete.
bool AICommand_SquadLoad::HasStarted(const ConstOwnerPointer& owner)
{
    const Squad* squad = OwnerSquad(owner);
    if (squad == nullptr)
    {
        return true;
    }
    const SquadHoldableExt* holdable = GetSquadHoldableExt(squad);
    const bool boarding =
        holdable != nullptr && holdable->GetHoldableState() == SquadHoldableExt::HS_Loading;
    return holdable == nullptr || boarding || IsInsideLoadHold(*squad, m_hold);
}

bool AICommand_SquadLoad::IsComplete(const ConstOwnerPointer& owner)
{
    const Squad* squad = OwnerSquad(owner);
    return squad == nullptr || GetSquadHoldableExt(squad) == nullptr ||
           IsInsideLoadHold(*squad, m_hold);
}

bool AICommand_SquadLoad::GetTarget(Target& out) const
{
    out = m_hold;
    return true;
}

// Unload

AICommand_SquadUnload::AICommand_SquadUnload(const Target& hold) : m_hold(hold) {}

void AICommand_SquadUnload::Execute(CommandProxy& proxy, const ConstOwnerPointer& owner)
{
    const Squad* squad = OwnerSquad(owner);
    // An unload is not sent while the squad is in its ability state. The order stays open, so a
    // later Execute can still send it.
    if (squad == nullptr || CurrentStateID(*squad) == SSID_Ability)
    {
        return;
    }
    // The hold is found in two ways. For a squad in a shared hold the order's own target must name
    // a shared hold; otherwise the squad's extension tells which entity holds it, and m_hold is
    // not consulted.
    const bool shared = IsSquadInSharedHold(*squad);
    const Entity* hold = nullptr;
    if (shared)
    {
        hold = IsSharedHold(m_hold.GetEntity()) ? m_hold.GetEntity() : nullptr;
    }
    else if (IsSquadInHold(squad))
    {
        hold = GetSquadHoldableExt(squad)->GetHoldEntity();
    }
    const HoldExt* holdExt = GetEntityHoldExt(hold);
    if (hold == nullptr || holdExt == nullptr)
    {
        return;
    }
    // Readiness to leave is asked only of an ordinary hold. When the squad is not ready nothing is
    // sent, and the order can be tried again.
    if (!shared && !holdExt->IsSquadReadyToLeave(*squad))
    {
        return;
    }
    // A hold entity that belongs to a squad is addressed through that carrier squad; one without a
    // squad, or with one that cannot be found, gets the order as an entity.
    const Squad* carrier =
        g_World != nullptr ? g_World->GetSquadFromID(hold->GetSquadID()) : nullptr;
    if (carrier != nullptr)
    {
        proxy.IssueUnloadSquads({carrier}, squad, nullptr);
    }
    else
    {
        proxy.IssueEntityUnloadSquads(*hold, squad, nullptr);
    }
}

bool AICommand_SquadUnload::HasStarted(const ConstOwnerPointer& owner)
{
    const Squad* squad = OwnerSquad(owner);
    const SquadHoldableExt* holdable = squad != nullptr ? GetSquadHoldableExt(squad) : nullptr;
    // A squad that is in no hold has nothing to leave, so the order counts as started and
    // IsComplete is true as well. A set extension implies a set squad, which makes the dereference
    // valid.
    if (holdable == nullptr || !IsSquadInAnyHold(*squad))
    {
        return true;
    }
    return holdable->GetHoldableState() == SquadHoldableExt::HS_Unloading;
}

bool AICommand_SquadUnload::IsComplete(const ConstOwnerPointer& owner)
{
    const Squad* squad = OwnerSquad(owner);
    return squad == nullptr || !IsSquadInAnyHold(*squad);
}

// Retreat

AICommand_SquadRetreat::AICommand_SquadRetreat(const Target& destination)
    : m_destination(destination)
{
}

void AICommand_SquadRetreat::Execute(CommandProxy& proxy, const ConstOwnerPointer& owner)
{
    const Squad* squad = OwnerSquad(owner);
    if (squad == nullptr)
    {
        return;
    }
    // Without a destination the retreat goes out with no payload, so the order itself names no
    // place to go.
    if (m_destination.IsSet())
    {
        SendSquadCommandOnTarget(proxy, *squad, SCMD_Retreat, m_destination);
    }
    else
    {
        SendSquadCommand(proxy, *squad, SCMD_Retreat, nullptr);
    }
}

bool AICommand_SquadRetreat::HasStarted(const ConstOwnerPointer& owner)
{
    const Squad* squad = OwnerSquad(owner);
    if (squad == nullptr)
    {
        return true;
    }
    if (CurrentStateID(*squad) != SSID_Retreat)
    {
        return false;
    }
    // Latched for IsComplete, though HasStarted itself turns false again when the squad leaves the
    // retreat state.
    m_started = true;
    return true;
}

bool AICommand_SquadRetreat::IsComplete(const ConstOwnerPointer& owner)
{
    const Squad* squad = OwnerSquad(owner);
    // A squad that has not begun to retreat is not retreating either, so without m_started the
    // order would be complete the moment it was sent.
    return squad == nullptr || (m_started && !IsSquadRetreating(squad));
}

// Stop

void AICommand_SquadStop::Execute(CommandProxy& proxy, const ConstOwnerPointer& owner)
{
    if (const Squad* squad = OwnerSquad(owner))
    {
        SendSquadCommand(proxy, *squad, SCMD_Stop, nullptr);
    }
}

bool AICommand_SquadStop::HasStarted(const ConstOwnerPointer& owner)
{
    const Squad* squad = OwnerSquad(owner);
    if (squad == nullptr || m_started)
    {
        return true;
    }
    // Idle is the proof that the stop took effect. It is latched because the next order takes the
    // squad out of idle again.
    m_started = IsIdle(*squad);
    return m_started;
}

bool AICommand_SquadStop::IsComplete(const ConstOwnerPointer& owner)
{
    return OwnerSquad(owner) == nullptr || m_started;
}

// Produce

AICommand_Produce::AICommand_Produce(int32_t kind, const PropertyBagGroup* item)
    : m_kind(kind), m_item(item)
{
}

// The kind of item decides who must own the order: an entity, a squad or a player. For any other
// kind this is false, so nothing is sent and the order counts as started and complete.
bool AICommand_Produce::IsOwnerOfKind(const ConstOwnerPointer& owner) const
{
    switch (m_kind)
    {
        case ProductionItem::PITEM_Upgrade:
        case ProductionItem::PITEM_Spawn:
            return owner.GetEntity() != nullptr;
        case ProductionItem::PITEM_SquadUpgrade:
        case ProductionItem::PITEM_SquadReinforce:
            return owner.GetSquad() != nullptr;
        case ProductionItem::PITEM_PlayerUpgrade:
            return owner.GetPlayer() != nullptr;
        default:
            return false;
    }
}

bool AICommand_Produce::IsItemUnavailable(const ConstOwnerPointer& owner) const
{
    const Player* player = owner.GetOwningPlayer();
    const ProductionQueue* queue = GetOwnerProductionQueue(owner);
    // Without a player in the game or a queue there is nothing to look the item up in, so the item
    // is not reported as unavailable.
    if (player == nullptr || player->IsOutOfGame() || queue == nullptr)
    {
        return false;
    }
    const auto kind = static_cast<ProductionItem::Kind>(m_kind);
    const ProductionItem* item = queue->FindProductionItem(kind, m_item);
    // An item the queue does not offer cannot be produced, so waiting for it would be pointless.
    if (item == nullptr)
    {
        return true;
    }
    const int32_t limit = item->GetMaxCount(ProductionOwner::Of(owner));
    // A negative limit means no limit. With a limit of 2, two queued copies make the item
    // unavailable (2 >= 2) and one does not; with a limit of 0 it is unavailable even with an
    // empty queue.
    return limit >= 0 && queue->CountQueued(kind, m_item) >= static_cast<size_t>(limit);
}

// Only the front entry counts, so an item waiting behind others has not started. Entries are
// matched by kind and blueprint, so two equal items in a row look like one that stays at the head.
bool AICommand_Produce::IsAtQueueHead(const ConstOwnerPointer& owner) const
{
    const ProductionQueue* queue = GetOwnerProductionQueue(owner);
    if (queue == nullptr || queue->GetQueued().empty())
    {
        return false;
    }
    const ProductionItem* head = queue->GetQueued().front().item;
    return head != nullptr && head->GetKind() == m_kind && head->GetBlueprint() == m_item;
}

void AICommand_Produce::Execute(CommandProxy& proxy, const ConstOwnerPointer& owner)
{
    if (IsOwnerOfKind(owner))
    {
        switch (m_kind)
        {
            case ProductionItem::PITEM_Spawn:
                proxy.IssueBuildSquad(*owner.GetEntity(), m_kind, m_item);
                break;
            case ProductionItem::PITEM_SquadReinforce:
                if (m_item != nullptr)
                {
                    proxy.IssueReinforce(*owner.GetSquad(), m_item);
                }
                break;
            // The entity, squad and player upgrades share this call; the owner tells them apart.
            default:
                proxy.IssueUpgrade(owner, m_item);
                break;
        }
    }
    m_sent = true;
}

bool AICommand_Produce::HasStarted(const ConstOwnerPointer& owner)
{
    if (!IsOwnerOfKind(owner))
    {
        return true;
    }
    // Until the order is sent, an equal item already at the head of the queue must not be taken
    // for this one.
    if (!m_sent)
    {
        return false;
    }
    // An unavailable item counts as started too, since it might never reach the head of the queue
    // and the order would wait for good.
    if (IsItemUnavailable(owner) || IsAtQueueHead(owner))
    {
        m_queued = true;
        return true;
    }
    return false;
}

bool AICommand_Produce::IsComplete(const ConstOwnerPointer& owner)
{
    if (!IsOwnerOfKind(owner))
    {
        return true;
    }
    if (!m_sent)
    {
        return false;
    }
    // The order's own queued copy counts towards the limit: for an item with a limit of 1, one
    // queued copy gives 1 >= 1, so the order is complete as soon as it is in the queue.
    if (IsItemUnavailable(owner))
    {
        return true;
    }
    // m_queued is set by HasStarted alone. Without this test an item still waiting behind others
    // would pass for one that has already left the head.
    if (!m_queued)
    {
        return false;
    }
    // Leaving the head is the end, whether the item was produced or removed. A queue that has
    // disappeared ends the order too.
    return GetOwnerProductionQueue(owner) == nullptr || !IsAtQueueHead(owner);
}

// Player ability

AICommand_PlayerAbility::AICommand_PlayerAbility(const PropertyBagGroup* ability)
    : m_ability(ability), m_mode(TM_None)
{
}

AICommand_PlayerAbility::AICommand_PlayerAbility(const PropertyBagGroup* ability,
                                                 const TargetList& targets)
    : m_ability(ability), m_targets(targets), m_mode(TM_Targets)
{
}

AICommand_PlayerAbility::AICommand_PlayerAbility(const PropertyBagGroup* ability,
                                                 const TargetList& targets,
                                                 const TargetList& facings)
    : m_ability(ability), m_targets(targets), m_facings(facings), m_mode(TM_TargetsWithFacing)
{
}

// The mode, fixed by the constructor used, says which lists must be filled, and only their first
// slots are tested. An order that fails this is never sent and counts as started and complete.
bool AICommand_PlayerAbility::HasValidTargets() const
{
    switch (m_mode)
    {
        case TM_None:
            return true;
        case TM_Targets:
            return m_targets[0].IsSet();
        case TM_TargetsWithFacing:
            return m_targets[0].IsSet() && m_facings[0].IsSet();
        default:
            return false;
    }
}

void AICommand_PlayerAbility::Execute(CommandProxy& proxy, const ConstOwnerPointer& owner)
{
    if (owner.GetPlayer() == nullptr || !HasValidTargets() || IsAbilityBusy(owner, m_ability))
    {
        return;
    }
    switch (m_mode)
    {
        case TM_None:
            proxy.IssueAbility(owner, m_ability, false);
            break;
        case TM_Targets:
            proxy.IssueAbilityOnTargets(owner, m_ability, m_targets, false);
            break;
        // Only TM_TargetsWithFacing gets here, because HasValidTargets has already refused unknown
        // modes.
        default:
            proxy.IssueAbilityWithDirections(owner, m_ability, m_targets, m_facings, false);
            break;
    }
}

bool AICommand_PlayerAbility::HasStarted(const ConstOwnerPointer& owner)
{
    if (owner.GetPlayer() == nullptr || !HasValidTargets())
    {
        return true;
    }
    if (IsAbilityBusy(owner, m_ability))
    {
        // Set when the ability is seen running, not when the order goes out, so an order the
        // simulation ignored stays open and can be sent again.
        m_sent = true;
        return true;
    }
    return false;
}

// Complete as soon as HasStarted has seen the ability run; unlike the targeted squad ability, it
// does not wait for the ability to end.
bool AICommand_PlayerAbility::IsComplete(const ConstOwnerPointer& owner)
{
    return owner.GetPlayer() == nullptr || !HasValidTargets() || m_sent;
}

bool AICommand_PlayerAbility::GetTarget(Target& out) const
{
    out = FirstTarget(m_targets);
    return true;
}
