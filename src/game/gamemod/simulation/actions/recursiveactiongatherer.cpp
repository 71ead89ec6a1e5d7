/*
 * Flattens a tree of action descriptions into a list of pointers, with Visit passing itself to
 * VisitChildren so that each level calls back into it.
 */
#include "game/gamemod/simulation/actions/recursiveactiongatherer.h"

#include "game/gamemod/simulation/actions/requirementaction.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"

RecursiveActionGatherer::RecursiveActionGatherer(const PrerequisiteRecord& record,
                                                 std::vector<const ActionInfo*>& output)
    : m_record(record), m_output(output)
{
}

bool RecursiveActionGatherer::Visit(const ActionInfo& info)
{
    // Recorded before the requirement test, so a parent precedes its children and an unmet
    // requirement action is still listed. The output holds plain pointers and is never cleared
    // here.
    m_output.push_back(&info);
    const auto* requirement = dynamic_cast<const RequirementAction*>(&info);
    if (requirement != nullptr &&
        !CheckPrerequisiteListForRecord(requirement->requirements, m_record, 0,
                                        Prerequisite::kReasonAll))
    {
        return true;
    }
    info.VisitChildren(*this);
    return true;
}

void GatherActionsRecursively(const ActionList& list, const PrerequisiteRecord& record,
                              std::vector<const ActionInfo*>& output)
{
    RecursiveActionGatherer gatherer(record, output);
    for (const ActionInfo* info : list)
    {
        if (info != nullptr)
        {
            gatherer.Visit(*info);
        }
    }
}
