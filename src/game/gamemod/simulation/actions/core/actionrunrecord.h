#pragma once

// One run of an action list: who receives the running actions, under which group, and what the
// descriptions are run with. ExecuteActionRequest runs one description of the list:
//   - nothing when the target is none or gone, or the description's execution mask shares no
//     bit with the flags;
//   - with an owner, Execute (ExecuteWithFlags for a non-zero extra value); without one,
//     ExecuteOnTarget;
//   - a running action of a target action goes to the world's updater in a group of its own;
//     any other joins the run's group, or, in a run without an updater, goes to the world's
//     updater wrapped in an IsAliveAction.

#include <cstdint>
#include <memory>

#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class ActionUpdater;

struct ActionRunRecord
{
    ActionUpdater* updater = nullptr;  // none: the world's updater, wrapped
    int32_t handle = -1;
    ActionExecuteContext context;
    ConstOwnerPointer owner;
    Target target;
    uint32_t flags = 3;
    int32_t extra = 0;
};

// True when the description ran.
bool ExecuteActionRequest(ActionRunRecord& record, const ActionInfo& info);
// Where a running action of a list run goes: `detached` to the world's updater in a group of
// its own; else into the group `handle` of the updater, or without one to the world's
// updater wrapped in an IsAliveAction.
void RunActionState(ActionUpdater* updater, std::unique_ptr<Action> action, int32_t handle,
                    bool detached);
// Every description of the list, in order; true when any ran.
bool RunActionList(ActionRunRecord& record, const ActionList& list);
