#pragma once

// An action: a named, timed list of commands. Each command names its command blueprint (name
// and parameters, from the command blueprint database) and stores one argument per blueprint
// parameter, in the blueprint's order, whatever order the file gave; an argument whose text
// begins with '%' is bound to the context's argument variable of the rest of the text.
// Commands may be in any time order; each runs once when its time is reached.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/util/dcakey.h"

namespace fs
{
class Chunky;
}

struct CommandBP;

namespace dca
{
struct ActionCommand
{
    struct Argument
    {
        Key value;     // the key of the argument's text
        Key variable;  // valid only for "%name": the key of "name"
        friend bool operator==(const Argument&, const Argument&) = default;
    };
    // Shared with the command blueprint database, so that an action outlives its release.
    std::shared_ptr<const CommandBP> bp;
    float time = 0.0f;
    std::vector<Argument> arguments;  // one per blueprint parameter
    // The blueprint's name ("" without one).
    const char* GetName() const;
    friend bool operator==(const ActionCommand& a, const ActionCommand& b)
    {
        return a.bp == b.bp && a.time == b.time && a.arguments == b.arguments;
    }
};

struct Action
{
    Key name;
    std::vector<ActionCommand> commands;  // file order
    // True when a command's blueprint has this name.
    bool UsesCommand(const char* command) const;
    friend bool operator==(const Action&, const Action&) = default;
};

// The most commands an action and the most parameters a command may store (larger counts are
// refused when read), and the most parameter positions one command may mark.
constexpr uint32_t kMaxActionCommands = 4096;
constexpr uint32_t kMaxCommandParameters = 128;

// 'ACTN' data chunk (docs/formats/dca.md): version 3 written; 3 and 2 (times 0) read, and
// version 1, the layout the ambient actions saved (name in the payload). The name comes from
// the chunk's name (from the payload in version 1). Commands are matched against the command
// blueprint database (CommandBPDatabase::Instance); a name it lacks gets a placeholder there
// (or a free-standing one when no database exists). Stored parameters go to the blueprint's
// position of the same name, unknown names are dropped, missing ones take the blueprint's
// default. Refused (false, `out` unchanged): a count beyond the bytes left or the limits, a
// text of 128 bytes or more or holding a zero byte, an unknown version.
bool ReadAction(fs::Chunky& chunky, Action& out);
void WriteAction(fs::Chunky& chunky, const Action& action);
// Precache of every command with a registered function; false for each failure (logged
// "Failure while precaching command <%s> from action <%s>"); commands without a function count
// as success.
bool PrecacheAction(const Action& action, const char* source);
}  // namespace dca
