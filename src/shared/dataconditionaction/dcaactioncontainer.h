#pragma once

// The local actions of a model or blueprint: owned actions found by linear search on the
// name. Starting a name the container lacks falls back to the global action database. Used by
// its owner's thread only. Saved as an 'ACTC' folder of 'ACTN' chunks (docs/formats/dca.md).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/util/dcakey.h"
#include "shared/dataconditionaction/dcaaction.h"

namespace fs
{
class Chunky;
}

namespace dca
{
class Context;
class Data;

class ActionContainer
{
public:
    ActionContainer() = default;
    // Deep copies.
    ActionContainer(const ActionContainer& other);
    ActionContainer& operator=(const ActionContainer& other);
    ActionContainer(ActionContainer&&) noexcept = default;
    ActionContainer& operator=(ActionContainer&&) noexcept = default;

    size_t GetCount() const { return m_actions.size(); }
    // An index outside is a fatal error ("Invalid index for ActionContainer.").
    const Action& Get(int32_t index) const;
    // -1 when none has the name.
    int32_t Find(Key name) const;
    void Add(const Action& action);
    void Remove(int32_t index);
    void Replace(int32_t index, const Action& action);
    // Deletes all, then adds a copy of each.
    void Assign(const std::vector<Action>& actions);
    void Clear() { m_actions.clear(); }

    // The container's action of the name starts in the context (StartActionInstance); a name
    // it lacks goes to ActionDatabase::StartAction. False for the invalid name and when
    // neither has it.
    bool StartAction(Key name, Context& context, Data* data, float startDelay) const;
    // PrecacheAction of every action; true when all succeeded.
    bool PrecacheAll(const char* source) const;

    // 'ACTC' folder, version 1: every 'ACTN' inside read and, on success, added; other chunks
    // skipped. False (container unchanged) on damaged input.
    bool ReadFromChunk(fs::Chunky& chunky);
    void WriteToChunk(fs::Chunky& chunky) const;

    friend bool operator==(const ActionContainer& a, const ActionContainer& b);

private:
    // The database keeps the actions it replaces alive for the instances still running them.
    friend class ActionDatabase;
    std::vector<std::unique_ptr<Action>> m_actions;
};
}  // namespace dca
