#pragma once

// Behaviours: a condition tied to two actions. When a behaviour's condition becomes true its
// enter action starts under the owner tag Context::kBehaviourTagBase + its index (sustained
// unless its condition is event-driven, audible unless behaviours are restarting and it says
// otherwise); when it becomes false the actions of that tag are stopped and its exit action
// starts. A model keeps its behaviours as a 'BBPC' folder; a behaviour container watches one
// data instance and starts and stops the actions in the context it is told.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/util/dcakey.h"
#include "shared/dataconditionaction/dcaconditionbp.h"

namespace fs
{
class Chunky;
}

namespace dca
{
class ActionContainer;
class Context;
class Data;

struct BehaviourBP
{
    std::string name;
    ConditionBP condition;
    Key enterAction;
    Key exitAction;
    bool soundOnRestart = true;
    friend bool operator==(const BehaviourBP&, const BehaviourBP&) = default;
};

// Behaviour i has condition id i in `conditions`; the owner sets the conditions' data
// blueprint and builds their index.
struct BehaviourBPContainer
{
    std::vector<BehaviourBP> behaviours;
    ConditionCollectionBP conditions;
    // Appends the behaviour and its condition (id = its index).
    void Add(const BehaviourBP& behaviour);
    friend bool operator==(const BehaviourBPContainer& a, const BehaviourBPContainer& b)
    {
        return a.behaviours == b.behaviours;
    }
};

// 'BBPC' folder, version 1, of 'BVBP' folders (version 2: named by the behaviour, holding a
// 'CNBP' and a 'BBPD' data chunk, version 2: enter, exit, sound-on-restart byte; version 1 of
// both: our earlier layout). Appends what it reads; false (`out` unchanged) on damaged input.
bool ReadBehaviourBPContainer(fs::Chunky& chunky, BehaviourBPContainer& out);
void WriteBehaviourBPContainer(fs::Chunky& chunky, const BehaviourBPContainer& behaviours);

class BehaviourContainer : public ConditionCollection
{
public:
    // Stores them (all must outlive the container); not yet attached: AttachToData(data).
    BehaviourContainer(Data& data, const BehaviourBPContainer& behaviours,
                       const ActionContainer& actions);
    ~BehaviourContainer() override;

    // An index outside is fatal ("Invalid index [%d] for range [%d].").
    const BehaviourBP& GetBehaviour(int32_t index) const;
    size_t GetBehaviourCount() const { return m_behaviours.behaviours.size(); }

    void OnConditionChanged(Context* context, Data& data, int32_t index, bool becameTrue) override;
    // Every behaviour with a non-empty condition that holds now starts (as a change to true).
    void RestartBehaviours(Context& context);
    // Every behaviour with a non-empty condition that holds now ends (as a change to false).
    void StopBehaviours(Context& context);
    bool IsRestarting() const { return m_restarting; }

    // Behaviours started since the process began (the presentation line).
    static uint64_t GetStartedCount();

private:
    const BehaviourBPContainer& m_behaviours;
    Data& m_dataInstance;
    const ActionContainer& m_actions;
    std::vector<bool> m_eventDriven;
    bool m_restarting = false;
};
}  // namespace dca
