#pragma once

// A squad plan blueprint ("squad_plan_bag", group type 26, folder "squad_plan\\", required):
// the phases a squad runs one after the other, each a list of step descriptions that members
// try in order, and what the squad does while it waits at the end of a phase.
//
//   squad_plan_bag = {
//       plan_phases = {
//           { debug_phase_name = "close in", phase_finished_mode = "ranged_combat",
//             prevent_refund_after_finished = false,
//             plan_actions = {
//                 { plan_action = <squad_plan\move_los> { wait_for_los_time = 2 },
//                   requirements_filter = {} },
//             } },
//       },
//   }
//
// The phase list is shared: a reload moves the old list to the retired lists, and running plans
// hold the list they run (GetPhases), so a reload never pulls a phase from under them.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/propertybags/squadplanstateinfo.h"

struct SquadPlanPhase
{
    enum FinishedMode : int32_t
    {
        FM_RangedCombat = 0,
        FM_MeleeCombat = 1,
        FM_Nothing = 2,
    };
    static constexpr size_t kMaxDebugName = 64;

    std::vector<std::shared_ptr<SquadPlanStateInfo>> steps;
    std::string debugName;
    int32_t finishedMode = FM_RangedCombat;
    bool preventRefundAfterFinished = false;
};

using SquadPlanPhaseList = PropertyBagVector<SquadPlanPhase>;

class SquadPlanBag final : public PropertyBagTemplate<SquadPlanBag, BGT_SquadPlan, true>
{
public:
    static const PropertyBagKey kKey;
    static constexpr size_t kMaxTemplateName = 256;

    SquadPlanBag();
    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;

    const SquadPlanPhaseList& GetPhaseList() const { return *m_phases; }
    size_t GetPhaseCount() const { return m_phases->size(); }
    // The running list, for plans that run it.
    std::shared_ptr<const SquadPlanPhaseList> GetPhases() const { return m_phases; }
    size_t GetRetiredCount() const { return m_retired.size(); }

private:
    void LoadSteps(AttributesInterface& attributes, SquadPlanPhase& phase);

    std::shared_ptr<SquadPlanPhaseList> m_phases;
    std::list<std::shared_ptr<const SquadPlanPhaseList>> m_retired;
};
