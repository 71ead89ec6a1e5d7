#pragma once

// Collects every description of an action list and of its children in depth-first pre-order.
// Below a requirement action whose requirements the stored record does not meet the walk stops:
// the requirement action itself is collected, its sub-actions are not.

#include <vector>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

struct PrerequisiteRecord;

class RecursiveActionGatherer final : public IActionInfoCallback
{
public:
    RecursiveActionGatherer(const PrerequisiteRecord& record,
                            std::vector<const ActionInfo*>& output);

    // Always true: the walk goes on over the rest of the list.
    bool Visit(const ActionInfo& info) override;

private:
    const PrerequisiteRecord& m_record;
    std::vector<const ActionInfo*>& m_output;
};

// Appends every description of the list (and of its children) to the output.
void GatherActionsRecursively(const ActionList& list, const PrerequisiteRecord& record,
                              std::vector<const ActionInfo*>& output);
