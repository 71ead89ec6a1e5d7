/*
 * Reads a squad plan into a shared list of phases that a reload replaces as a whole. Load reads
 * the settings of each phase and hands its plan_actions table to LoadSteps, which creates a step
 * description from the template name, lets it read its own parameters and attaches its
 * requirements. PostLoadValidate then visits the steps of the current list; retired lists are not
 * visited again.
 */
#include "game/gamemod/simulation/propertybags/squadplanbag.h"

#include <string>

#include "engine/base/asciicase.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey SquadPlanBag::kKey{"squad_plan_bag"};

// The list exists from the start because Load and the getters dereference m_phases without a null
// test.
SquadPlanBag::SquadPlanBag() : m_phases(std::make_shared<SquadPlanPhaseList>()) {}

void SquadPlanBag::Load(AttributesInterface& attributes, const PropertyBagGroup& /*group*/)
{
    if (!m_phases->empty())
    {
        // A reload: running plans keep the list they hold; the bag keeps it too.
        m_retired.push_back(std::move(m_phases));
        // The move left m_phases null, so a new list must be in place before the phases are read.
        m_phases = std::make_shared<SquadPlanPhaseList>();
    }
    attributes.EnterTable("plan_phases");
    const size_t count = attributes.GetChildCount();
    m_phases->reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        // The reference stays valid while the phase is filled, since LoadSteps appends to
        // phase.steps and not to m_phases.
        SquadPlanPhase& phase = m_phases->emplace_back();
        prop::GetBoolWithDefault(attributes, "prevent_refund_after_finished", false,
                                 phase.preventRefundAfterFinished);
        prop::GetStringWithDefault(attributes, "debug_phase_name", "",
                                   SquadPlanPhase::kMaxDebugName, phase.debugName);
        std::string mode;
        prop::GetStringWithDefault(attributes, "phase_finished_mode", "ranged_combat",
                                   SquadPlanPhase::kMaxDebugName, mode);
        // An absent mode takes the default "ranged_combat", whereas an unrecognised text becomes
        // FM_Nothing.
        phase.finishedMode =
            base::EqualsNoCase(mode, "ranged_combat")  ? SquadPlanPhase::FM_RangedCombat
            : base::EqualsNoCase(mode, "melee_combat") ? SquadPlanPhase::FM_MeleeCombat
                                                       : SquadPlanPhase::FM_Nothing;
        attributes.EnterTable("plan_actions");
        LoadSteps(attributes, phase);
        attributes.LeaveTable();
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
}

void SquadPlanBag::LoadSteps(AttributesInterface& attributes, SquadPlanPhase& phase)
{
    const size_t count = attributes.GetChildCount();
    phase.steps.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        std::string templateName;
        // A longer name is refused, never cut to another one.
        const bool hasTemplate =
            attributes.GetTableValue("plan_action", templateName, kMaxTemplateName + 1) &&
            templateName.size() <= kMaxTemplateName;
        attributes.EnterTable("plan_action");
        std::shared_ptr<SquadPlanStateInfo> info =
            hasTemplate ? CreatePlanStateInfo(templateName.c_str()) : nullptr;
        if (info != nullptr)
        {
            info->Load(attributes);
        }
        // The step's parameters lie inside "plan_action", but "requirements_filter" lies beside
        // it, so this table must be left before the prerequisites are read. It is left for an
        // unknown step as well, to keep the nesting balanced.
        attributes.LeaveTable();
        if (info != nullptr)
        {
            LoadPrerequisites(attributes, "requirements_filter", info->requirements);
            phase.steps.push_back(std::move(info));
        }
        else
        {
            prop::Warning(attributes, "plan step '%s' names no step kind; it is left out",
                          templateName.c_str());
        }
        attributes.LeaveTable();
    }
}

void SquadPlanBag::PostLoadValidate(const PropertyBagGroup& group)
{
    for (const SquadPlanPhase& phase : *m_phases)
    {
        for (const std::shared_ptr<SquadPlanStateInfo>& step : phase.steps)
        {
            // No null test is needed, as LoadSteps stores only descriptions that were created.
            step->PostLoadValidate(group);
        }
    }
}
