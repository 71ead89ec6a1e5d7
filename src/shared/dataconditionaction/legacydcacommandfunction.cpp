/*
 * Keeps one map from command names to command functions and resolves the arguments those functions
 * ask for. The map holds plain pointers and does not delete them.
 */
#include "shared/dataconditionaction/legacydcacommandfunction.h"

#include <map>

#include "shared/dataconditionaction/legacydcaactioncontainer.h"
#include "shared/dataconditionaction/legacydcacontext.h"

namespace dca::legacy
{
namespace
{
std::map<Key, CommandFunction*>& Registry()
{
    // A local static is built on first use, so registering during another file's static
    // initialisation also works.
    static std::map<Key, CommandFunction*> registry;
    return registry;
}
}  // namespace

bool RegisterCommandFunction(Key name, CommandFunction* function)
{
    if (!name.IsValid() || function == nullptr)
    {
        return false;
    }
    // An existing entry is left alone: the first function registered under a name stays.
    return Registry().emplace(name, function).second;
}

bool UnregisterCommandFunction(Key name)
{
    return Registry().erase(name) != 0;
}

CommandFunction* FindCommandFunction(Key name)
{
    const auto found = Registry().find(name);
    return found != Registry().end() ? found->second : nullptr;
}

Key GetArgumentKey(const CommandCall& call, int32_t index)
{
    if (call.command == nullptr)
    {
        return Key::INVALID;
    }
    if (call.remap != nullptr)
    {
        if (index < 0 || static_cast<size_t>(index) >= call.remapCount)
        {
            return Key::INVALID;
        }
        // With a remap of {2, -1}, parameter 0 reads argument 2, while parameter 1 becomes -1 and
        // fails the range test below.
        index = call.remap[index];
    }
    const auto& arguments = call.command->arguments;
    if (index < 0 || static_cast<size_t>(index) >= arguments.size())
    {
        return Key::INVALID;
    }
    const Key value = arguments[static_cast<size_t>(index)].second;
    const char* text = GetString(value);
    // A lone "%" is an ordinary value, and without a context "%x" is returned unresolved.
    if (text[0] == '%' && text[1] != '\0' && call.context != nullptr)
    {
        Key bound;
        return call.context->FindVariable(GetKey(text + 1), bound) ? bound : Key::INVALID;
    }
    return value;
}
}  // namespace dca::legacy
