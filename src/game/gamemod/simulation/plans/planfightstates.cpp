/*
 * Joins up to four fighting sub-states in one parallel processor and passes the step's calls on to
 * it. The parts given at construction stay fixed and decide which states are registered, saved and
 * loaded; Enable only switches states on and off. The plan's target is handed to the fire state at
 * construction and again in Enter, but not in Update.
 */
#include "game/gamemod/simulation/plans/planfightstates.h"

#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/plans/squadplanprocessor.h"

PlanFightStates::PlanFightStates(SquadPlanProcessor& plan, uint32_t parts, bool keepFinished)
    : m_plan(plan),
      m_parts(parts),
      m_processor(false, keepFinished, *plan.GetSquad().GetController())
{
    m_melee.SetCloseAttackerOnly((parts & kCombat) != 0);
    if ((parts & kMeleeApproach) != 0)
    {
        // The processor receives pointers to the member states, so this object must stay in place
        // while the processor uses them.
        m_processor.AddState(&m_getClose);
        m_processor.AddState(&m_moveTo);
    }
    if ((parts & kMelee) != 0)
    {
        m_processor.AddState(&m_melee);
    }
    if ((parts & kCombat) != 0)
    {
        m_processor.AddState(&m_combat);
    }
    m_combat.SetTarget(plan.GetTarget());
}

void PlanFightStates::Enable(uint32_t parts)
{
    m_getClose.SetEnabled((parts & kMeleeApproach) != 0);
    m_moveTo.SetEnabled((parts & kMeleeApproach) != 0);
    m_melee.SetEnabled((parts & kMelee) != 0);
    m_combat.SetEnabled((parts & kCombat) != 0);
    // The restriction needs a fire part that is both present and switched on. With parts 6 (melee
    // and combat), Enable(2) lifts it and Enable(6) sets it again.
    m_melee.SetCloseAttackerOnly((m_parts & kCombat) != 0 && (parts & kCombat) != 0);
}

void PlanFightStates::SetForcedFromPlan()
{
    m_combat.SetForcedTarget(m_plan.IsForcedTarget() &&
                             !SquadHasTimedSetupWeapon(&m_plan.GetSquad()));
}

void PlanFightStates::Enter()
{
    m_combat.SetTarget(m_plan.GetTarget());
    m_processor.Enter();
}

void PlanFightStates::Exit()
{
    m_processor.Exit();
}

// The fire state can also be reached through GetCombat, past Enable, so the restriction is worked
// out again before each run.
void PlanFightStates::Update(const std::vector<uint32_t>& entities)
{
    // While the members shoot, the strikes answer only enemies that fight them in melee.
    m_melee.SetCloseAttackerOnly((m_parts & kCombat) != 0 && m_combat.IsEnabled());
    m_processor.Update(entities);
}

void PlanFightStates::GetSyncToken(CRCBlock& block) const
{
    m_processor.GetSyncToken(block);
}

void PlanFightStates::SaveTo(WorldCommandWriteStream& stream) const
{
    // The parts mask itself is not written, so the loading object must be built with the same
    // parts, or the reads no longer line up with the stream.
    if ((m_parts & kMeleeApproach) != 0)
    {
        m_getClose.SaveTo(stream);
        m_moveTo.SaveTo(stream);
    }
    if ((m_parts & kMelee) != 0)
    {
        m_melee.SaveTo(stream);
    }
    if ((m_parts & kCombat) != 0)
    {
        m_combat.SaveTo(stream);
    }
    m_processor.SaveWithFixed(stream);
}

void PlanFightStates::LoadFrom(WorldCommandReadStream& stream)
{
    // Reads in the order SaveTo writes: approach, strikes, fire, then the processor.
    if ((m_parts & kMeleeApproach) != 0)
    {
        m_getClose.LoadFrom(stream);
        m_moveTo.LoadFrom(stream);
    }
    if ((m_parts & kMelee) != 0)
    {
        m_melee.LoadFrom(stream);
    }
    if ((m_parts & kCombat) != 0)
    {
        m_combat.LoadFrom(stream);
    }
    m_processor.LoadWithFixed(stream);
}
