/*
 * Keeps a request's cells, target pointers, approach distances and end action in step. Set starts
 * afresh with both pointers on the requested target; the substitute setters then redirect only
 * adjTarget to the plan's own goalTarget, leaving origTarget and the stored cells alone. That
 * pointer is the sole record of a substitution, so Assign and a reader must set it anew through
 * PointTargets instead of copying it.
 */
#include "game/gamemod/simulation/simbase/pathfinding/pathplan.h"

#include <cmath>

#include "engine/util/crc/synccheck.h"

void PathPlan::Set(const Math::Vector3f& from, const ConstTarget* target, float approach)
{
    // A direction gives no goal position to turn into a cell, so all four values are marked as
    // absent.
    if (target != nullptr && target->GetKind() == Target::TK_Direction)
    {
        startCellX = startCellY = goalCellX = goalCellY = kNoCell;
    }
    else
    {
        const PathCell start = GroundDynamicsUtils::WorldToCell(from.x, from.z);
        // Without a target the goal falls back to the start position, making both cells equal. The
        // ground plane is x and z.
        const Math::Vector3f to = target != nullptr ? target->GetPosition() : from;
        const PathCell goal = GroundDynamicsUtils::WorldToCell(to.x, to.z);
        startCellX = start.x;
        startCellY = start.y;
        goalCellX = goal.x;
        goalCellY = goal.y;
    }
    origTarget = target;
    adjTarget = target;
    origAP = approach;
    adjAP = approach;
    endAct = 0;
}

// Worked out from the adjusted target at each call, so it reflects a substitute, while goalCellX
// and goalCellY keep what Set or Assign stored.
PathCell PathPlan::GetGoalCell() const
{
    if (adjTarget == nullptr)
    {
        return {kNoCell, kNoCell};
    }
    const Math::Vector3f position = adjTarget->GetPosition();
    return GroundDynamicsUtils::WorldToCell(position.x, position.z);
}

void PathPlan::SetSubstituteGoal(const PathCell& cell, uint32_t endAction)
{
    // Half the grid is subtracted because the world origin lies at its middle: on a grid 128 wide,
    // cell 10 has its centre at 10.5 - 64 = -53.5.
    const float halfWidth = static_cast<float>(GroundDynamicsUtils::GetGridWidth()) * 0.5f;
    const float halfHeight = static_cast<float>(GroundDynamicsUtils::GetGridHeight()) * 0.5f;
    goalTarget.SetPosition({static_cast<float>(cell.x) + 0.5f - halfWidth, 0.0f,
                            static_cast<float>(cell.y) + 0.5f - halfHeight});
    adjTarget = &goalTarget;
    endAct = endAction;
}

void PathPlan::SetSubstituteEntity(const Entity& entity, uint32_t endAction)
{
    goalTarget.SetEntity(entity);
    adjTarget = &goalTarget;
    endAct = endAction;
}

void PathPlan::Assign(const PathPlan& other, const ConstTarget* requested)
{
    startCellX = other.startCellX;
    startCellY = other.startCellY;
    goalCellX = other.goalCellX;
    goalCellY = other.goalCellY;
    origAP = other.origAP;
    adjAP = other.adjAP;
    endAct = other.endAct;
    goalTarget = other.goalTarget;
    // The other plan is asked whether it uses a substitute, because its adjTarget would then point
    // into that plan; here the pointer is aimed at this plan's own copy.
    PointTargets(requested, other.HasSubstituteGoal());
}

bool PathPlan::HoldsValidSavedValues() const
{
    // NaN is tested explicitly since it would slip through ordinary range comparisons.
    return !std::isnan(origAP) && !std::isnan(adjAP) && endAct <= kEndActBlocked;
}

void PathPlan::PointTargets(const ConstTarget* requested, bool substitute)
{
    origTarget = requested;
    adjTarget = substitute ? &goalTarget : requested;
}

void PathPlan::GetSyncToken(CRCBlock& block) const
{
    // The keys are static, so each name is looked up once, on the first call.
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("PathPlan");
    static const Dictionary::Key s_startX = keyedCRCEntry::s_dictionary.GetKey("startCellX");
    static const Dictionary::Key s_startY = keyedCRCEntry::s_dictionary.GetKey("startCellY");
    static const Dictionary::Key s_goalX = keyedCRCEntry::s_dictionary.GetKey("goalCellX");
    static const Dictionary::Key s_goalY = keyedCRCEntry::s_dictionary.GetKey("goalCellY");
    static const Dictionary::Key s_noOrig = keyedCRCEntry::s_dictionary.GetKey("noOrigTarget");
    static const Dictionary::Key s_noAdj = keyedCRCEntry::s_dictionary.GetKey("noAdjTarget");
    static const Dictionary::Key s_origAP = keyedCRCEntry::s_dictionary.GetKey("origAP");
    static const Dictionary::Key s_adjAP = keyedCRCEntry::s_dictionary.GetKey("adjAP");
    static const Dictionary::Key s_endAct = keyedCRCEntry::s_dictionary.GetKey("endAct");

    PushCRCSection(block, s_section);
    AddCRCValues(block, CRCField{s_startX, startCellX}, CRCField{s_startY, startCellY},
                 CRCField{s_goalX, goalCellX}, CRCField{s_goalY, goalCellY});
    if (origTarget != nullptr)
    {
        origTarget->GetSyncToken(block);
    }
    else
    {
        // A missing target still adds a named zero, so its absence is part of the token.
        AddCRCValue(block, s_noOrig, int32_t{0});
    }
    if (adjTarget != nullptr)
    {
        adjTarget->GetSyncToken(block);
    }
    else
    {
        AddCRCValue(block, s_noAdj, int32_t{0});
    }
    AddCRCValues(block, CRCField{s_origAP, origAP}, CRCField{s_adjAP, adjAP},
                 CRCField{s_endAct, endAct});
    // Added even when adjTarget does not use it. Set does not clear goalTarget, so a leftover
    // substitute still enters the token.
    goalTarget.GetSyncToken(block);
    PopCRCSection(block);
}
