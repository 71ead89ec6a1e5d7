#pragma once

// Command functions: what carries out a command of a running action, registered by the
// command's name. A call hands the function the command (its arguments), the context it runs
// in and an optional remap from the function's parameter index to the command's argument
// index. The registry is kept by key and used from the main thread.

#include <cstddef>
#include <cstdint>

#include "engine/util/dcakey.h"

namespace dca::legacy
{
class Context;
class VariableSet;
struct CommandEntry;

struct CommandCall
{
    const CommandEntry* command = nullptr;
    Context* context = nullptr;
    // Parameter index -> argument index (-1: none); null when the indices are the same.
    const int32_t* remap = nullptr;
    size_t remapCount = 0;
};

class CommandFunction
{
public:
    virtual ~CommandFunction() = default;
    virtual int32_t GetParameterCount() const = 0;
    virtual const char* GetParameterName(int32_t index) const = 0;
    // `variables`: the variable set the action was started with (may be null).
    virtual void Execute(const CommandCall& call, float lateness, Context& context,
                         VariableSet* variables) = 0;
    virtual bool Precache(const CommandEntry& /*command*/, const char* /*source*/) { return true; }
    virtual void SetByteOption(uint8_t /*option*/) {}
    // True only for commands that change data-condition-action data.
    virtual bool ModifiesContext() const { return false; }
};

// The function is not owned and must outlive its registration. False when the name is
// invalid, the function null, or the name already registered.
bool RegisterCommandFunction(Key name, CommandFunction* function);
// False when the name was not registered.
bool UnregisterCommandFunction(Key name);
// Null when none is registered under the name.
CommandFunction* FindCommandFunction(Key name);

// Argument `index` of a call as the function sees it: through the remap first (-1 or an index
// beyond the remap gives Key::INVALID); beyond the command's arguments Key::INVALID; an
// argument whose text begins with '%' is bound to the context's argument variable of the rest
// of its text (unset: Key::INVALID, the empty text's key); otherwise the argument's value.
Key GetArgumentKey(const CommandCall& call, int32_t index);
}  // namespace dca::legacy
