/*
 * Turns a jump order into a target position, jump information and a jump order, and configures
 * from them a chain of four links that the processor runs. Begin reads the order, SetUpChain
 * passes the results to the links, and the state then starts either with a nested move or directly
 * with the chain. OnMove hands over to the chain as soon as IsInRange holds, and OnJump drives the
 * processor until it reports that it is finished. The target, order and jump information members
 * are shared by all these steps, so they have to be filled in before SetUpChain and IsInRange read
 * them.
 */
#include "game/gamemod/simulation/states/squadstatejump.h"

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "game/gamemod/simulation/extensions/squadjumpext.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/extensions/squadformationext.h"
#include "game/gamemod/simulation/formation/formationplacement.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/states/destinationformationstate.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/squadstatemove.h"
#include "game/gamemod/simulation/syncvectors.h"

namespace
{
// Gives null for a squad without a blueprint, with a blueprint of another type, or without the
// bag. AcceptsCommand and Begin both treat null as a squad that cannot jump.
const SquadJumpExtInfo* JumpBagOf(const Squad& squad)
{
    const PropertyBagGroup* blueprint = squad.GetBlueprint();
    return blueprint != nullptr && blueprint->GetType() == BGT_Squad
               ? QuerySquadJumpExtInfo(*blueprint)
               : nullptr;
}

// The target of a jump order: kinds 1 and 6 name it, kind 37 carries it with its own jump
// information and order.
bool ReadJumpOrder(const WorldCommand& command, Math::Vector3f& target, bool& hasInfo,
                   JumpData& data)
{
    // For jump data this turns true before the target is checked, so it can be true on a failed
    // read. Callers may look at it only after a true result, as Begin does.
    hasInfo = false;
    Target read;
    switch (command.GetCustomDataKind())
    {
        case CustomDataKind::SingleTargetData:
            if (!UnpackCommandSingleTarget(command, read))
            {
                return false;
            }
            break;
        case CustomDataKind::FlagTargetData:
        {
            FlagTargetData flagTarget;
            if (!UnpackCommandFlagTargetData(command, flagTarget))
            {
                return false;
            }
            read = flagTarget.target;
            break;
        }
        case CustomDataKind::JumpData:
            if (!UnpackCustomData(command, data))
            {
                return false;
            }
            read = data.target;
            hasInfo = true;
            break;
        default:
            return false;
    }
    // Unpacking can succeed and still leave no target set, so this is checked separately for all
    // three kinds.
    if (!read.IsSet())
    {
        return false;
    }
    target = read.GetPosition();
    // The target is already written here even when the result is false. Begin reads into a local,
    // so a NaN or infinite coordinate never reaches m_targetPosition or the distance calculations.
    return std::isfinite(target.x) && std::isfinite(target.y) && std::isfinite(target.z);
}
// The landing spots of the squad's spawned members at the target, facing the jump: the squad's
// formation places them by elements, as at a move's destination (reachable points off each
// other's footprints, jittered); a squad without a formation bag lands on the destination
// formation's stand-in ring.
std::vector<JumpState::Spot> LayOutLandingSpots(const Squad& squad, const Math::Vector2f& target,
                                                const Math::Vector2f& heading)
{
    std::vector<Entity*> members;
    for (uint32_t id : squad.GetMemberIDs())
    {
        Entity* entity = g_World != nullptr ? g_World->GetEntityFromID(id) : nullptr;
        // Members that do not resolve or are not spawned get no landing spot, so the result can be
        // shorter than the squad's member list, or empty.
        if (entity != nullptr && entity->HasEntityFlag(Entity::EF_Spawned))
        {
            members.push_back(entity);
        }
    }
    const SquadFormationExt* formationExt = SquadFormationExt::OfSquad(&squad);
    const FormationBag* formation =
        formationExt != nullptr ? formationExt->GetFormation() : nullptr;
    std::vector<JumpState::Spot> spots;
    spots.reserve(members.size());
    if (formation == nullptr)
    {
        std::vector<Math::Vector2f> ring;
        // The loop below pairs members[i] with ring[i], so it relies on the ring holding at least
        // one point for each member counted here.
        DestinationFormationState::LayOutSpots(members.size(), target, heading, ring);
        for (size_t i = 0; i < members.size(); ++i)
        {
            spots.push_back({members[i]->GetID(), ring[i]});
        }
        return spots;
    }
    FormationPlacement placement;
    PlaceGroupByElements(members, *formation, target, heading, true, 0.0f, placement);
    for (const Entity* member : members)
    {
        spots.push_back({member->GetID(), PlacedPointOf(placement, member->GetID(), target)});
    }
    return spots;
}
}  // namespace

// The processor is given the addresses of the link members. They are declared before it in the
// class, so they are constructed earlier and destroyed later than the processor that points to
// them. The AddState calls follow the order of the chain.
SquadStateJump::SquadStateJump(SquadController& controller)
    : ModSquadState(controller, kStateID, "SquadStateJump"),
      m_jump(controller.GetSquad()),
      m_processor(true, true, controller)
{
    m_jumpInfo.jumpPassTypeID = -1;
    m_processor.AddState(&m_moveTo);
    m_processor.AddState(&m_delay);
    m_processor.AddState(&m_jump);
    m_processor.AddState(&m_done);
    AddInternalState(
        STATE_MOVE, SSID_Move, IK_Nested, [this](const Event& event) { return OnMove(event); },
        "STATE_MOVE");
    AddInternalState(
        STATE_JUMP, 0, IK_Plain, [this](const Event& event) { return OnJump(event); },
        "STATE_JUMP");
}

std::unique_ptr<BaseState> SquadStateJump::Create(SquadController& controller)
{
    return std::make_unique<SquadStateJump>(controller);
}

// Checks only the command ID and the squad's bag. The payload is not read until Begin, so an
// accepted order can still be turned down there.
bool SquadStateJump::AcceptsCommand(const WorldCommand* command) const
{
    return command != nullptr && command->GetCommandID() == SCMD_Jump &&
           JumpBagOf(GetSquad()) != nullptr;
}

// Absorbs no command, whatever its ID, even while the chain is running.
bool SquadStateJump::HandleCommand(const WorldCommand& /*command*/, bool /*queued*/)
{
    return false;
}

uint32_t SquadStateJump::DefaultCommand(const Entity* /*target*/,
                                        const Math::Vector3f& /*position*/) const
{
    return 0;
}

// Everything is read into locals first, so an order that fails to read returns NO_TRANSITION and
// leaves the stored target, information and order as they were.
int32_t SquadStateJump::Begin(const WorldCommand* command)
{
    const SquadJumpExtInfo* bag = JumpBagOf(GetSquad());
    Math::Vector3f target;
    bool hasInfo = false;
    JumpData data;
    if (command == nullptr || bag == nullptr || !ReadJumpOrder(*command, target, hasInfo, data))
    {
        return NO_TRANSITION;
    }
    m_targetPosition = target;
    if (hasInfo)
    {
        m_jumpInfo = data.jumpInfo;
        m_jumpOrder = data.jumpOrder;
        // Must follow the assignment of the whole structure above, which would otherwise overwrite
        // it.
        m_jumpInfo.skipFacing = data.skipFacing;
    }
    else
    {
        m_jumpInfo = bag->jumpInfo;
        m_jumpOrder = 0;
    }
    // Clamping comes before SetUpChain and IsInRange because both use the stored position: the
    // links, the landing spots and the range test must agree on one point.
    GroundDynamicsUtils::ClampPositionInsideWorld(m_targetPosition);
    SetUpChain();
    // A squad already in range skips the walk. With a jumpDistanceMax of 20 that means up to 26
    // from the target.
    return IsInRange() ? STATE_JUMP : STATE_MOVE;
}

// Runs once for each order that Begin takes. The links are members that live as long as the state,
// so their settings from an earlier jump are replaced here.
void SquadStateJump::SetUpChain()
{
    const Squad& squad = GetSquad();
    const SquadJumpExtInfo* bag = JumpBagOf(squad);
    Target target;
    target.SetPosition(m_targetPosition);
    m_moveTo.SetRadii(m_jumpInfo.jumpDistanceMax);
    m_moveTo.SetTarget(target);
    m_moveTo.SetReissue(false);

    // The maximum is raised to 0 before the cast because a negative value would wrap: -1 would
    // become a delay of 4294967295.
    m_delay.SetMaxDelay(bag != nullptr ? static_cast<uint32_t>(std::max(bag->jumpDelayMax, 0)) : 0);
    // Clearing has to come before the releases below, or they would be wiped out again.
    m_delay.ClearReleased();
    const Entity* leader = FindLeaderEntityInGroup(squad);
    // With members 4, 7 and 9 and leader 7, order 1 releases 7, and order 2 releases 4 and 9. Any
    // other order, or a squad without a leader, releases nobody, so all of them wait.
    if (leader != nullptr && m_jumpOrder == 1)
    {
        m_delay.ReleaseEntity(leader->GetID());
    }
    else if (leader != nullptr && m_jumpOrder == 2)
    {
        for (uint32_t id : squad.GetMemberIDs())
        {
            if (id != leader->GetID())
            {
                m_delay.ReleaseEntity(id);
            }
        }
    }

    // The landing spots face the jump; a target on the squad's own position faces (0, 1).
    const Math::Vector3f from = GetSquadPosition(squad);
    // The ground plane is x and z, so the z difference goes into the y of the 2D heading and
    // height is ignored. From x 10, z 10 to x 13, z 14 the difference is (3, 4), its length 5 and
    // the heading (0.6, 0.8).
    Math::Vector2f heading{m_targetPosition.x - from.x, m_targetPosition.z - from.z};
    const float lengthSqr = heading.x * heading.x + heading.y * heading.y;
    // Avoids dividing by a length near zero; the limit is squared, so it stands for a distance of
    // 0.001. A NaN compares false with the limit, which is why the finite test is needed as well.
    if (lengthSqr < 1e-6f || !std::isfinite(lengthSqr))
    {
        heading = {0.0f, 1.0f};
    }
    else
    {
        const float length = std::sqrt(lengthSqr);
        heading = {heading.x / length, heading.y / length};
    }
    m_jump.Configure(m_targetPosition, m_jumpInfo,
                     LayOutLandingSpots(squad, {m_targetPosition.x, m_targetPosition.z}, heading));

    // Takes every member ID, including members that got no landing spot because they are not
    // spawned. Sorting makes the list independent of the order in which the squad keeps its
    // members.
    std::vector<uint32_t> catchingUp(squad.GetMemberIDs().begin(), squad.GetMemberIDs().end());
    std::sort(catchingUp.begin(), catchingUp.end());
    m_done.SetCatchingUp(std::move(catchingUp));
}

// A jumpDistanceMax of 0 is returned unchanged without asking the extension, and so is any
// distance when the squad has no such extension.
float SquadStateJump::GetEffectiveJumpDistance() const
{
    const SquadJumpExt* jump = SquadJumpExt::OfSquad(&GetSquad());
    const float distance = m_jumpInfo.jumpDistanceMax;
    return jump != nullptr && distance != 0.0f ? jump->GetMaxJumpDistance(distance) : distance;
}

// Compares squares to save a square root, and the limit itself counts as in range: for a
// jumpDistanceMax of 20 the squared ground distance may be at most 26 x 26 = 676.
bool SquadStateJump::IsInRange() const
{
    const float range = m_jumpInfo.jumpDistanceMax * kRangeFactor;
    return DistanceSqr2D(GetSquadPosition(GetSquad()), m_targetPosition) <= range * range;
}

int32_t SquadStateJump::OnMove(const Event& event)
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
            const float r = GetEffectiveJumpDistance();
            Target target;
            target.SetPosition(m_targetPosition);
            // An effective distance of 20 gives the radii 26 and 20.
            move->StartMoveRadii(target, r * kRangeFactor, r, 0);
            return NO_TRANSITION;
        }
        case SEV_News:
            // Tested before event.done so that a move which finishes within range still leads to
            // the jump. Only a move that finishes out of range ends the state.
            if (IsInRange())
            {
                return STATE_JUMP;
            }
            return event.done ? END_STATE : NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

int32_t SquadStateJump::OnJump(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
            m_processor.Enter();
            return NO_TRANSITION;
        case SEV_Update:
            if (!m_processor.Update())
            {
                return NO_TRANSITION;
            }
            // The jump is recorded only once the processor reports the chain finished, so leaving
            // the state earlier does not count as a jump.
            if (SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(&GetSquad()))
            {
                behaviour->RecordJump();
            }
            return END_STATE;
        case SEV_Exit:
            m_processor.Exit();
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

// The keys are looked up once, on the first call. The push and pop must stay paired around
// everything the state adds, including the core part and the processor's token.
void SquadStateJump::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_target = keyedCRCEntry::s_dictionary.GetKey("m_TargetPosition");
    static const Dictionary::Key s_order = keyedCRCEntry::s_dictionary.GetKey("m_JumpOrder");
    PushCRCSection(block, GetSectionKey());
    GetCoreSyncToken(block);
    m_processor.GetSyncToken(block);
    AddCRCVector(block, s_target, m_targetPosition);
    AddCRCValue(block, s_order, m_jumpOrder);
    PopCRCSection(block);
}
