// Fuzz target: the animator and dca trigger descriptions loaded from a fuzzed blueprint text.
// Each of the first top-level tables is read by each of the six loaders; whatever loads has
// keys of at most 255 bytes and a duration inside its range, and runs on an entity, a squad
// and a position of a small world for a few ticks, then the world goes with the actions still
// running.
// Seeds: one table per loader with good keys, one with empty and overlong names, one with
// values of the wrong kinds.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/memory/mempool.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/actions/animatorsetactionactioninfo.h"
#include "game/gamemod/simulation/actions/animatorseteventactioninfo.h"
#include "game/gamemod/simulation/actions/animatorsetstateactioninfo.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/core/actionworld.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/actions/triggerdcaactioninfo.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/simworld.h"

// Turns the input into one attribute tree, has the global registry make a description from a table
// for each path, checks it and executes it on three targets, handing what keeps running to the
// current ActionWorld. The simulated world and its actions live in an inner scope and go first.
// The registry, the dispatcher and the pool are shared by the whole process, so they are emptied
// last, or one input would affect the next.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr const char* kPaths[] = {
    "actions\\ability\\animator_set_state",  "actions\\ability\\animator_set_event",
    "actions\\ability\\animator_set_action", "actions\\ability\\animator_set_action_local",
    "actions\\ability\\trigger_dca_action",  "actions\\ability\\trigger_dca_action_on_executer",
};

// The limit is inclusive: a name of 255 bytes passes and one of 256 traps. Unlike an assert, the
// trap also stops builds with NDEBUG.
void CheckKey(dca::Key key)
{
    if (std::strlen(dca::GetString(key)) > 255)
    {
        __builtin_trap();
    }
}

// Four types are told apart for the six paths. The first cast that fits decides, and a type that
// fits none passes unchecked.
void CheckLoaded(const ActionInfo& info)
{
    if (const auto* state = dynamic_cast<const AnimatorSetStateActionInfo*>(&info))
    {
        CheckKey(state->stateMachine);
        CheckKey(state->doState);
        CheckKey(state->undoState);
    }
    else if (const auto* event = dynamic_cast<const AnimatorSetEventActionInfo*>(&info))
    {
        CheckKey(event->event);
    }
    else if (const auto* action = dynamic_cast<const AnimatorSetActionActionInfo*>(&info))
    {
        CheckKey(action->allyAction);
        CheckKey(action->enemyAction);
    }
    else if (const auto* trigger = dynamic_cast<const TriggerDcaActionInfo*>(&info))
    {
        CheckKey(trigger->action);
        // Both ranges include their ends: 0 and 10000 ticks pass, while -1 or 10001 traps.
        if (trigger->durationTicks < 0 || trigger->durationTicks > 10000 ||
            trigger->alignment < 0 || trigger->alignment > 4)
        {
            __builtin_trap();
        }
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool registered = (GameActions::RegisterEffectActionCreators(), true);
    (void)registered;
    AttributeTree tree;
    AttrReadError error;
    if (!AttrText::Parse(std::string_view(reinterpret_cast<const char*>(data), size), tree, error))
    {
        return 0;
    }
    ActionInfoRegistry& registry = ActionInfoRegistry::Global();
    {
        // Declared before the actions, so it is destroyed after them: actions still running at the
        // end of the scope go while their entities' world exists.
        simtest::SimWorld sim;
        ActionWorld actions;
        // AddActionToWorld is given no world, so the receiving one has to be current before the
        // first action runs.
        actions.MakeCurrent();
        const PropertyBagGroup* unit = sim.blueprints.Make("ebps\\unit", {});
        Entity* executer = sim.Spawn(unit, simtest::kPlayerA, 0.0f, 0.0f);
        Squad* squad = sim.SpawnSquad(sim.SquadBlueprint("sbps\\team"), unit, simtest::kPlayerA, 2,
                                      4.0f, 0.0f);
        std::vector<Target> targets(3);
        // The entity target is a squad member, not the executer, so it is still there when the
        // executer is deleted below.
        targets[0].SetEntity(*sim.world.GetEntityFromID(squad->GetMemberIDs()[0]));
        targets[1].SetSquad(*squad);
        targets[2].SetPosition({1.0f, 0.0f, 1.0f});
        const AttrNode& root = tree.GetNode(AttributeTree::kRoot);
        // Bounds the work per input: at most 4 tables by 6 paths by 3 targets, or 72 executions.
        for (uint32_t i = 0; i < root.childCount && i < 4; ++i)
        {
            for (const char* path : kPaths)
            {
                AttributesInterface attributes(tree, "fuzz\\animator");
                attributes.EnterChild(i);
                const ActionInfo* info = registry.CreateActionInfo(path, &attributes);
                // Comes before the null check so that each EnterChild is matched even when no
                // description was made.
                attributes.LeaveTable();
                if (info == nullptr)
                {
                    continue;
                }
                CheckLoaded(*info);
                for (const Target& target : targets)
                {
                    std::unique_ptr<Action> running = info->Execute(
                        ConstOwnerPointer(executer), target, DefaultActionExecuteContext());
                    if (running != nullptr)
                    {
                        AddActionToWorld(std::move(running));
                    }
                }
            }
        }
        for (int pass = 0; pass < 4; ++pass)
        {
            actions.GetUpdater().Update();
        }
        // The executer goes while its actions may still be running; the extra update makes them
        // meet its absence.
        sim.world.DeleteEntity(executer->GetID());
        actions.GetUpdater().Update();
    }
    AnimatorDispatch::Instance().Clear();
    // The descriptions are destroyed before their pool is cleared, while their memory is still
    // valid.
    registry.DestroyAll();
    MemPoolClear(GetActionInfoPool());
    return 0;
}
