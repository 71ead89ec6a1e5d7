#pragma once

// An ordered list of action definitions, each a key and its command entries, as a context
// runs them. Starting a key that the container holds begins that action in the context and
// runs its commands through the registered command functions; a key it does not hold, or the
// invalid key, fails (no global action table exists yet). Saved as one "ACTN" data chunk per
// definition (layout in docs/formats/scenario.md); a model keeps its actions in an "ACTC"
// folder of them (docs/formats/dca.md).

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/util/dcakey.h"

namespace fs
{
class Chunky;
}

namespace dca::legacy
{
class Context;
class VariableSet;

// One command of an action: the command function's name and its named arguments.
struct CommandEntry
{
    Key command;
    std::vector<std::pair<Key, Key>> arguments;  // name, value
    friend bool operator==(const CommandEntry&, const CommandEntry&) = default;
};

struct ActionDefinition
{
    Key key;
    std::vector<CommandEntry> commands;
    // True when one of the commands is the named command function.
    bool UsesCommand(Key command) const;
    friend bool operator==(const ActionDefinition&, const ActionDefinition&) = default;
};

class ActionContainer
{
public:
    size_t GetCount() const { return m_actions.size(); }
    // An index at or past the count is a fatal error.
    const ActionDefinition& Get(size_t index) const;
    void Replace(size_t index, ActionDefinition definition);
    void Remove(size_t index);
    void Add(ActionDefinition definition) { m_actions.push_back(std::move(definition)); }
    // The index of the first definition with this key; -1 when none has it.
    int32_t Find(Key key) const;

    // Begins the action of the key in the context under the context's current action id and
    // source, then runs its commands in order, each through the command function registered
    // under its name (the context's ExecuteCommand), handing them the variable set (may be
    // null). `time` is when the action starts; every command runs at once. False for the
    // invalid key and for a key the container does not hold.
    bool StartAction(Key key, Context& context, VariableSet* variables, float time) const;
    // The same without a variable set.
    bool StartAction(Key key, Context& context, float delay) const;

    // One "ACTN" chunk; the reader throws the chunk or stream exception on damaged input.
    static void SaveAction(fs::Chunky& chunky, const ActionDefinition& definition);
    static ActionDefinition LoadAction(fs::Chunky& chunky);

    friend bool operator==(const ActionContainer&, const ActionContainer&) = default;

private:
    void CheckIndex(size_t index) const;

    std::vector<ActionDefinition> m_actions;
};

// 'ACTC' folder of "ACTN" chunks. The reader appends the actions it reads (other chunks are
// skipped); it throws the chunk or stream exception on damaged input and leaves `out`
// unchanged then.
void ReadActionContainer(fs::Chunky& chunky, ActionContainer& out);
void WriteActionContainer(fs::Chunky& chunky, const ActionContainer& actions);
}  // namespace dca::legacy
