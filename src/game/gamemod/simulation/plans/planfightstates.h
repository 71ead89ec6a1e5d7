#pragma once

// The fighting sub-states a plan step owns and runs for its current entities, through a
// parallel processor of their own: the melee approach (MeleeGetCloseState, MeleeMoveToState),
// the strikes (MeleeState) and the fire from where members stand (CombatState), each present
// or not as the step needs them. The step switches them on and off and feeds them the plan
// target; the sub-states do the fighting. The strikes take only members an enemy fights in
// melee (the close-attacker flag) whenever the fire part runs beside them.

#include <cstdint>
#include <vector>

#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/states/combatstate.h"
#include "game/gamemod/simulation/states/meleegetclosestate.h"
#include "game/gamemod/simulation/states/meleemovetostate.h"
#include "game/gamemod/simulation/states/meleestate.h"
#include "game/gamemod/simulation/states/modsquadparallelstateprocessor.h"

class CRCBlock;
class SquadPlanProcessor;
class WorldCommandReadStream;
class WorldCommandWriteStream;

class PlanFightStates
{
public:
    enum Parts : uint32_t
    {
        kMeleeApproach = 1,  // get close and move to
        kMelee = 2,
        kCombat = 4,
    };
    // `keepFinished`: the processor's second option (members that finished stay finished).
    PlanFightStates(SquadPlanProcessor& plan, uint32_t parts, bool keepFinished);
    PlanFightStates(const PlanFightStates&) = delete;
    PlanFightStates& operator=(const PlanFightStates&) = delete;

    // Switches the parts on (those the step has) and the others off.
    void Enable(uint32_t parts);
    // The combat part's forced-target flag: the plan's forced target, unless the squad has a
    // timed set-up weapon.
    void SetForcedFromPlan();
    void Enter();
    void Exit();
    void Update(const std::vector<uint32_t>& entities);
    void GetSyncToken(CRCBlock& block) const;
    void SaveTo(WorldCommandWriteStream& stream) const;
    void LoadFrom(WorldCommandReadStream& stream);

    CombatState& GetCombat() { return m_combat; }
    const MeleeState& GetMelee() const { return m_melee; }

private:
    SquadPlanProcessor& m_plan;
    uint32_t m_parts;
    MeleeGetCloseState m_getClose;
    MeleeMoveToState m_moveTo;
    MeleeState m_melee;
    CombatState m_combat;
    ModSquadParallelStateProcessor m_processor;
};
