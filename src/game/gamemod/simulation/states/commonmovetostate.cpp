/*
 * Decides whether a member still has to move to the target, and offers subclasses one call to
 * order that move. The claim test combines the member's current state, its place in the previous
 * group and the data of its last move, so a finished move is not ordered again unless reissue is
 * set. The setters cut the inner radius to a whole number, and the claim test compares it exactly
 * with the approach distance of that move.
 */
#include "game/gamemod/simulation/states/commonmovetostate.h"

#include <algorithm>
#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/parallelstateids.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/states/statemove.h"

float TruncateRadius(float r)
{
    // The conversion to an unsigned whole number is undefined for a negative float (and for
    // one past its range): hold it inside first.
    constexpr float kLargest = 4294967040.0f;  // the largest float below 2^32
    // The negated comparison sends NaN here along with zero and negatives. For ordinary values the
    // fraction is dropped: 7.9 gives 7 and 0.6 gives 0.
    if (!(r > 0.0f))
    {
        return 0.0f;
    }
    return static_cast<float>(static_cast<uint32_t>(std::min(r, kLargest)));
}

// The move type is taken from the defaults of a freshly initialised move record and then passed
// along with each ordered move.
CommonMoveToState::CommonMoveToState()
    : SquadParallelState(PSID_CommonMoveTo),
      m_moveType(static_cast<uint32_t>(InitMoveTarget(Target()).moveType))
{
}

void CommonMoveToState::SetInnerRadius(float r)
{
    m_innerRadius = TruncateRadius(r);
}

void CommonMoveToState::SetRadii(float r)
{
    // A radius of 7.5 gives an inner radius of 7, an outer radius of 7.5 and a square of 56.25.
    m_innerRadius = TruncateRadius(r);
    m_outerRadius = r;
    m_outerRadiusSqr = r * r;
}

bool CommonMoveToState::ClaimsEntity(const Entity& member, const Target& target) const
{
    const EntityController* controller = member.GetController();
    if (!target.IsSet() || controller == nullptr)
    {
        return false;
    }
    if (!HasMoveCapabilityZero(member))
    {
        return false;
    }
    // Reissue skips the history tests below, but not the need for a target, a controller and the
    // ability to move.
    if (m_reissue)
    {
        return true;
    }
    const BaseState* current = controller->GetStateProcessor().GetCurrentState();
    if (current != nullptr && current->GetStateID() == ESID_Move)
    {
        return true;
    }
    const std::vector<uint32_t>& previous = GetPreviousGroup();
    // Must come after the test for a current move: a member of the previous group that is still
    // moving stays claimed, and one that has stopped is released however its move ended.
    if (std::binary_search(previous.begin(), previous.end(), member.GetID()))
    {
        return false;
    }
    const auto* move = ExtensionCast<const StateMove*>(controller->QIState(ESID_Move));
    if (move == nullptr)
    {
        return false;
    }
    if (!(move->GetTarget() == target))
    {
        return true;
    }
    // Equal targets can still yield different positions, for instance when the target entity has
    // moved since the order, so the points are compared too.
    const Math::Vector3f destination = move->GetTarget().GetPosition();
    const Math::Vector3f goal = target.GetPosition();
    // A negated equality, so that NaN counts as different.
    if (!(destination.x == goal.x) || !(destination.y == goal.y) || !(destination.z == goal.z) ||
        !(move->GetOrder().approachDistance == m_innerRadius))
    {
        return true;
    }
    // Reached only when target, destination and distance all match; a move that was asked to exit
    // is then claimed again.
    return move->GetMoveExitState() == StateMove::MES_ExitRequested;
}

bool CommonMoveToState::HasWorkFor(const Entity& member) const
{
    return ClaimsEntity(member, m_target);
}

void CommonMoveToState::OrderMove(const std::vector<uint32_t>& entityIDs, const Target& target,
                                  float approachDistance) const
{
    OrderEntityGroupMove(entityIDs, target, approachDistance, m_moveType);
}

void CommonMoveToState::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section =
        keyedCRCEntry::s_dictionary.GetKey("CommonMoveToState");
    static const Dictionary::Key s_target = keyedCRCEntry::s_dictionary.GetKey("Target");
    static const Dictionary::Key s_reissue = keyedCRCEntry::s_dictionary.GetKey("Reissue");
    static const Dictionary::Key s_inner = keyedCRCEntry::s_dictionary.GetKey("Inner Rad");
    static const Dictionary::Key s_outer = keyedCRCEntry::s_dictionary.GetKey("Outer Rad");
    static const Dictionary::Key s_outerSqr = keyedCRCEntry::s_dictionary.GetKey("Outer Rad Sqr");
    static const Dictionary::Key s_moveType = keyedCRCEntry::s_dictionary.GetKey("Move Type");
    PushCRCSection(block, s_section);
    SquadParallelState::GetSyncToken(block);
    // The target's token has its own nested section, which must be closed before the remaining
    // fields are added.
    PushCRCSection(block, s_target);
    m_target.GetSyncToken(block);
    PopCRCSection(block);
    AddCRCValues(block, CRCField{s_reissue, m_reissue}, CRCField{s_inner, m_innerRadius},
                 CRCField{s_outer, m_outerRadius}, CRCField{s_outerSqr, m_outerRadiusSqr},
                 CRCField{s_moveType, m_moveType});
    PopCRCSection(block);
}
