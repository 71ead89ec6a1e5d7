/*
 * Answers name questions about a command through its shared blueprint, treating a command without
 * one as nameless.
 */
#include <cstring>

#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaaction.h"

namespace dca
{
const char* ActionCommand::GetName() const
{
    return bp != nullptr ? bp->name.c_str() : "";
}

// A null name matches nothing; the first match ends the scan.
bool Action::UsesCommand(const char* command) const
{
    if (command == nullptr)
    {
        return false;
    }
    for (const ActionCommand& entry : commands)
    {
        if (entry.bp != nullptr && entry.bp->name == command)
        {
            return true;
        }
    }
    return false;
}
}  // namespace dca
