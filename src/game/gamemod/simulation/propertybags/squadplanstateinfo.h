#pragma once

// The description of one plan step, read from a "plan_action" table of a squad plan: the base
// every step kind derives from (through SquadPlanStateInfoTempl), holding the requirements
// filter that decides which entities may take the step, and the registry of the twelve kinds
// (CreatePlanStateInfo). Durations are kept in ticks, angles in radians.
//
// Descriptions are shared: the phase holds them, and every running step holds the one it runs,
// so a reloaded plan never leaves a step with a description that is gone.
//
// The run-time steps live in the simulation; the simulation installs the factory that builds a
// step for a description (SetStateFactory) when it registers its states.

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/prerequisites/prerequisite.h"

class AttributesInterface;
class PropertyBagGroup;
class SquadPlanProcessor;
class SquadPlanState;

// The step kinds, in the order the registry compares their keys.
enum PlanStepKind : int32_t
{
    PSK_PerformActions = 0,
    PSK_Delay,
    PSK_Stop,
    PSK_Goto,
    PSK_MoveLOS,
    PSK_MoveAway,
    PSK_MoveCover,
    PSK_SubPlan,
    PSK_MaleableMove,
    PSK_Melee,
    PSK_RotateSquad,
    PSK_ShootCount,
    PSK_Count
};

class SquadPlanStateInfo : public std::enable_shared_from_this<SquadPlanStateInfo>
{
public:
    using StateFactory = std::shared_ptr<SquadPlanState> (*)(
        const std::shared_ptr<const SquadPlanStateInfo>& info, SquadPlanProcessor& processor);

    virtual ~SquadPlanStateInfo() = default;

    // After every blueprint loaded; nothing by default.
    virtual void PostLoadValidate(const PropertyBagGroup& group);
    // The run-time step for the processor (null while no factory is installed).
    std::shared_ptr<SquadPlanState> CreateState(SquadPlanProcessor& processor) const;
    // Reads the step's parameters from its "plan_action" table.
    virtual void Load(AttributesInterface& attributes) = 0;
    virtual PlanStepKind GetKind() const = 0;

    static void SetStateFactory(StateFactory factory);

    PrerequisiteList requirements;
};

template <class Info, PlanStepKind Kind>
class SquadPlanStateInfoTempl : public SquadPlanStateInfo
{
public:
    static constexpr PlanStepKind kKind = Kind;
    PlanStepKind GetKind() const final { return Kind; }
};

// The key of a step kind ("perform_actions" ...).
const char* GetPlanStepKey(PlanStepKind kind);
// A new description with its defaults for the template name: the text after the last backslash
// compared without regard to case with the keys; null for a null name, a name without a
// backslash or an unknown key.
std::shared_ptr<SquadPlanStateInfo> CreatePlanStateInfo(const char* templateName);
