#pragma once

// Behaviours: a condition tied to two actions. When a behaviour's condition becomes true its
// enter action starts, under the behaviour's own source (4096 + its index); when it becomes
// false the actions of that source are stopped and its exit action starts. A model carries its
// behaviours as a 'BBPC' folder (docs/formats/dca.md); a behaviour container watches one
// variable set and starts and stops the actions on the context it was started on.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/util/dcakey.h"
#include "shared/dataconditionaction/legacydcacondition.h"

namespace fs
{
class Chunky;
}

namespace dca::legacy
{
class ActionContainer;
class Context;
class VariableSet;

struct BehaviourBlueprint
{
    std::string name;
    ConditionBP condition;
    Key enterAction;
    Key exitAction;
    bool soundOnRestart = true;
    friend bool operator==(const BehaviourBlueprint&, const BehaviourBlueprint&) = default;
};

// A model's behaviours, in file order; behaviour i has condition id i.
struct BehaviourData
{
    std::vector<BehaviourBlueprint> behaviours;
    friend bool operator==(const BehaviourData&, const BehaviourData&) = default;
};

// The source under which a behaviour's enter action runs.
constexpr uint32_t kBehaviourSourceBase = 4096;

// 'BBPC' folder; the reader appends the behaviours it reads, throws the chunk or stream
// exception on damaged input and leaves `out` unchanged then.
void ReadBehaviourContainer(fs::Chunky& chunky, BehaviourData& out);
void WriteBehaviourContainer(fs::Chunky& chunky, const BehaviourData& data);

class BehaviourContainer : public ConditionCollection
{
public:
    // Registers the behaviours' non-empty conditions and finishes them; the data and the
    // actions must outlive the container. Not yet registered with the variable set.
    BehaviourContainer(VariableSet& variables, const BehaviourData& data,
                       const ActionContainer& actions);

    // Starts, on the context, the enter action of every behaviour whose condition holds now,
    // and keeps the context for later changes. A behaviour whose sound-on-restart flag is
    // clear starts here with the context not audible.
    void Start(Context& context);
    // Ends every behaviour whose condition holds now (as a change to false) and forgets the
    // context.
    void Stop();
    Context* GetContext() const { return m_context; }
    bool IsRestarting() const { return m_restarting; }

    void OnConditionChanged(int32_t id, bool value) override;

private:
    VariableSet& m_variables;
    const BehaviourData& m_data;
    const ActionContainer& m_actions;
    Context* m_context = nullptr;
    bool m_restarting = false;
};
}  // namespace dca::legacy
