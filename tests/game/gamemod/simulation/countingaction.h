#pragma once

// An action description whose running action counts its runs, ticks and stop, for the tests of
// the lists that states and extensions run.

#include <cstdint>
#include <memory>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/actions/core/action.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

namespace simtest
{
// A running action that counts its ticks and its stop.
struct TickCounts
{
    int updates = 0;
    int stops = 0;
    int runs = 0;
    uint32_t lastTargetID = 0;  // the entity the last run was aimed at (0: none)
};
class CountingAction final : public Action
{
public:
    explicit CountingAction(TickCounts& counts) : m_counts(counts) {}
    void Stop() override { ++m_counts.stops; }
    bool Update() override
    {
        ++m_counts.updates;
        return true;
    }
    bool IsAlive() const override { return true; }
    const char* GetName() const override { return "CountingAction"; }

private:
    TickCounts& m_counts;
};
class CountingActionInfo final : public ActionInfo
{
public:
    explicit CountingActionInfo(TickCounts& counts) : m_counts(counts) {}
    bool Load(AttributesInterface&) override { return true; }
    std::unique_ptr<Action> Execute(const ConstOwnerPointer&, const Target& target,
                                    const ActionExecuteContext&) const override
    {
        ++m_counts.runs;
        const Entity* entity = target.GetEntity();
        m_counts.lastTargetID = entity != nullptr ? entity->GetID() : 0;
        return std::make_unique<CountingAction>(m_counts);
    }

private:
    TickCounts& m_counts;
};

}  // namespace simtest
