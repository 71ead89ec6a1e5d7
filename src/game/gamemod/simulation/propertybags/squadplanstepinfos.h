#pragma once

// The parameters of the twelve plan step kinds, as their "plan_action" tables give them (keys,
// limits and defaults in squadplanstepinfos.cpp). Times are ticks, angles radians. An inverted
// range (a maximum below its minimum) is raised to the minimum when read, with a content
// warning for the speed and order-delay ranges, so no draw ever gets an inverted range.

#include <cstdint>
#include <limits>

#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/propertybags/squadplanstateinfo.h"

class PropertyBagGroup;

// "perform_actions": runs an action list on a choice of targets.
class PlanStatePerformActionsInfo final
    : public SquadPlanStateInfoTempl<PlanStatePerformActionsInfo, PSK_PerformActions>
{
public:
    enum TargetKind : int32_t
    {
        TK_PlanTarget = 0,
        TK_PlanTargetPos = 1,
        TK_ExecutingEntities = 2,
        TK_ExecutingSquad = 3,
        TK_ExecutingSquadLeader = 4,
    };
    ~PlanStatePerformActionsInfo() override;
    void Load(AttributesInterface& attributes) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;

    ActionList actions;
    int32_t targetKind = TK_PlanTarget;
};

// "delay" and "melee" share the countdown settings.
struct PlanCountdownSettings
{
    bool perEntity = true;
    int32_t minTicks = 0;
    int32_t maxTicks = 0;
};

class PlanStateDelayInfo final : public SquadPlanStateInfoTempl<PlanStateDelayInfo, PSK_Delay>
{
public:
    void Load(AttributesInterface& attributes) override;
    PlanCountdownSettings countdown;
};

class PlanStateMeleeInfo final : public SquadPlanStateInfoTempl<PlanStateMeleeInfo, PSK_Melee>
{
public:
    void Load(AttributesInterface& attributes) override;
    PlanCountdownSettings countdown;
};

class PlanStateStopInfo final : public SquadPlanStateInfoTempl<PlanStateStopInfo, PSK_Stop>
{
public:
    void Load(AttributesInterface&) override {}
};

class PlanStateGotoInfo final : public SquadPlanStateInfoTempl<PlanStateGotoInfo, PSK_Goto>
{
public:
    // A "next_phase" below -1 is refused when read and stored as this: past every phase, so
    // the goto ends the plan.
    static constexpr int32_t kEndOfPlan = std::numeric_limits<int32_t>::max();
    void Load(AttributesInterface& attributes) override;
    int32_t nextPhase = 0;
};

class PlanStateMoveLOSInfo final : public SquadPlanStateInfoTempl<PlanStateMoveLOSInfo, PSK_MoveLOS>
{
public:
    void Load(AttributesInterface& attributes) override;
    int32_t waitForLOSTicks = 0;
    float speedMultiplier = 1.0f;
};

class PlanStateMoveAwayInfo final
    : public SquadPlanStateInfoTempl<PlanStateMoveAwayInfo, PSK_MoveAway>
{
public:
    void Load(AttributesInterface& attributes) override;
    float coverSearchRadius = 0.0f;
    float distanceMin = 10.0f;
    float distanceMax = 15.0f;
    float speedMin = 1.0f;
    float speedMax = 1.0f;
    float chanceToJump = 0.0f;
};

class PlanStateMoveNearCoverInfo final
    : public SquadPlanStateInfoTempl<PlanStateMoveNearCoverInfo, PSK_MoveCover>
{
public:
    void Load(AttributesInterface& attributes) override;
    float coverSearchRadius = 0.0f;
    float speedMin = 1.0f;
    float speedMax = 1.0f;
    float chanceToJump = 0.0f;
    bool allowLeaveLOS = true;
};

class PlanStateSubPlanInfo final : public SquadPlanStateInfoTempl<PlanStateSubPlanInfo, PSK_SubPlan>
{
public:
    void Load(AttributesInterface& attributes) override;
    // The plan's index among the plan blueprints; -1 when the name found none.
    int32_t planIndex = -1;
};

class PlanStateMaleableMoveInfo final
    : public SquadPlanStateInfoTempl<PlanStateMaleableMoveInfo, PSK_MaleableMove>
{
public:
    enum DistanceType : int32_t
    {
        DT_MaxSquadRange = 0,
        DT_MinSquadRange = 1,
        DT_EntityRange = 2,
        DT_SquadLeaderRange = 3,
        DT_CurrentPositionRelative = 4,
        DT_NoMove = 5,
    };
    void Load(AttributesInterface& attributes) override;

    int32_t distanceType = DT_NoMove;
    float distancePercentage = 0.95f;
    float coverSearchRadius = 5.0f;
    float coverSearchAngle = 6.2831855f;  // radians
    float minDistFromTarget = 5.0f;
    const PropertyBagGroup* formation = nullptr;
    float speedMin = 1.0f;
    float speedMax = 1.0f;
    float speedShortDistance = 1.0f;
    float chanceToJump = 0.0f;
    int32_t minOrderDelayTicks = 0;
    int32_t maxOrderDelayTicks = 0;
    bool allowBackwardsMove = false;
    bool allowLeaveLOS = false;
    bool alwaysMove = false;
    bool alwaysMoveIfNotInCover = true;
    bool alwaysMoveIfNotInMaxRange = true;
    bool faceTargetAfterMove = true;
};

class PlanStateRotateSquadInfo final
    : public SquadPlanStateInfoTempl<PlanStateRotateSquadInfo, PSK_RotateSquad>
{
public:
    void Load(AttributesInterface& attributes) override;
    float angle = 0.0f;  // radians
    bool randomizeDirection = true;
};

class PlanStateShootCountInfo final
    : public SquadPlanStateInfoTempl<PlanStateShootCountInfo, PSK_ShootCount>
{
public:
    void Load(AttributesInterface& attributes) override;
    int32_t shotsRequired = 1;
};
