/*
 * Reads and writes actions as data chunks and lets registered command functions precache what the
 * commands need. Reading takes a command's stored name and value pairs, finds its blueprint in the
 * CommandBPDatabase or makes a placeholder, and places the values by parameter name, so stored
 * data survives a reordering of the blueprint. Writing goes the other way in blueprint order, in
 * the newest version. Malformed input raises fs::Chunky::Exception inside the reader, and the
 * caller's action is assigned only after the whole chunk has been read.
 */
#include "shared/dataconditionaction/dcaaction.h"

#include <bitset>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

#include "engine/debug/content.h"
#include "engine/filesystem/chunky.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaactionchunk.h"
#include "shared/dataconditionaction/dcachunkread.h"

namespace dca
{
namespace
{
constexpr fs::ChunkId kActionChunk("ACTN");
// The version written; the reader takes 1 to 3. Version 1 holds the action's name in the chunk's
// body, later ones in its header, and version 3 adds a time to each command.
constexpr uint32_t kActionVersion = 3;
constexpr uint32_t kAmbientVersion = 1;
// Every text of an action (its name, command and parameter names, values) stays below this.
constexpr size_t kTextLimit = 128;
constexpr int kContentActions = 6;
// The least a command takes: a name length and a parameter count, and the time from version 3.
constexpr uint64_t kCommandBytes = 8;
constexpr uint64_t kTimedCommandBytes = 12;
// A parameter: two text lengths.
constexpr uint64_t kParameterBytes = 8;

// A text of kTextLimit bytes or more, or one holding a zero byte (a key's text ends there, so
// it would be written back cut short), is refused.
void CheckText(std::string_view text, const char* what)
{
    // 127 bytes is the longest text accepted.
    if (text.size() >= kTextLimit)
    {
        throw fs::Chunky::Exception(std::string("action: a ") + what + " of 128 bytes or more");
    }
    if (text.find('\0') != std::string_view::npos)
    {
        throw fs::Chunky::Exception(std::string("action: a ") + what + " holding a zero byte");
    }
}

std::string ReadText(fs::ByteStreamAdapter& in, const char* what)
{
    std::string text;
    in.ReadString(text, kTextLimit);
    CheckText(text, what);
    return text;
}

void CheckLimit(uint32_t count, uint32_t limit, const char* what)
{
    if (count > limit)
    {
        throw fs::Chunky::Exception(std::string("action: too many ") + what + " (" +
                                    std::to_string(count) + ")");
    }
}

ActionCommand::Argument ArgumentOfText(std::string_view text)
{
    ActionCommand::Argument argument;
    // The value keeps the whole text, sign included, so that writing restores it. "%target" gives
    // the value "%target" and the variable "target"; "target" sets no variable.
    argument.value = GetKey(std::string(text));
    if (!text.empty() && text.front() == '%')
    {
        argument.variable = GetKey(std::string(text.substr(1)));
    }
    return argument;
}

std::shared_ptr<const CommandBP> BlueprintOf(const std::string& name, int32_t parameterCount)
{
    CommandBPDatabase* database = CommandBPDatabase::Instance();
    if (database == nullptr)
    {
        // Without a database the placeholder belongs to this command alone; otherwise it is added
        // to the database, and later commands of the same name find it there.
        return MakePlaceholderCommandBP(name.c_str(), parameterCount);
    }
    if (std::shared_ptr<const CommandBP> bp = database->FindCommandBP(name.c_str()))
    {
        return bp;
    }
    return database->AddPlaceholder(name.c_str(), parameterCount);
}

// Reads one command's stored parameters into the blueprint's positions; the defaults fill the
// positions not given.
void ReadCommand(fs::Chunky& chunky, uint32_t version, ActionCommand& command)
{
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const std::string name = ReadText(in, "command name");
    const uint32_t count = chunky.ReadCount(kParameterBytes, "action: parameter");
    CheckLimit(count, kMaxCommandParameters, "parameters");
    std::vector<std::pair<std::string, std::string>> stored;
    stored.reserve(count);
    for (uint32_t p = 0; p < count; ++p)
    {
        // Read in a statement of its own because C++ does not fix the order in which arguments are
        // evaluated; two reads inside emplace_back could swap name and value.
        std::string parameter = ReadText(in, "parameter name");
        stored.emplace_back(std::move(parameter), ReadText(in, "parameter value"));
    }
    // The time follows the parameters in the stream, so it must be read after them. Older versions
    // get 0.
    command.time = version >= 3 ? in.ReadFloat() : 0.0f;

    command.bp = BlueprintOf(name, static_cast<int32_t>(count));
    const std::vector<CommandParameterBP>& parameters = command.bp->parameters;
    const bool placeholder = command.bp->help == kPlaceholderHelp;
    command.arguments.assign(parameters.size(), {});
    std::bitset<kMaxCommandParameters> marked;
    for (size_t g = 0; g < stored.size(); ++g)
    {
        const std::string& parameter = stored[g].first;
        // The parameter count serves as "not found". Given the blueprint (x, y, z) and a single
        // stored z, the search below yields position 2, and x and y take their defaults.
        size_t position = parameters.size();
        // When the counts agree, the same position is tried first. This also keeps two parameters
        // of equal name apart, which the search would both send to the first one.
        if (parameters.size() == stored.size() && parameters[g].name == parameter)
        {
            position = g;
        }
        else
        {
            for (size_t i = 0; i < parameters.size(); ++i)
            {
                if (parameters[i].name == parameter)
                {
                    position = i;
                    break;
                }
            }
        }
        // A placeholder knows no names: the value keeps its stored position, so that reading
        // and writing an action whose command is unknown does not lose its arguments.
        if (position == parameters.size() && placeholder && g < parameters.size() &&
            (g >= kMaxCommandParameters || !marked.test(g)))
        {
            position = g;
        }
        if (position == parameters.size())
        {
            continue;  // the blueprint lacks the name
        }
        // The stored count is limited, but the blueprint's is not, and a bitset throws its own
        // exception for a position outside its size. The defaults loop tests its index for the
        // same reason.
        if (position >= kMaxCommandParameters)
        {
            throw fs::Chunky::Exception("action: a parameter position beyond 128");
        }
        command.arguments[position] = ArgumentOfText(stored[g].second);
        marked.set(position);
    }
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        if (i >= kMaxCommandParameters || !marked.test(i))
        {
            command.arguments[i] = ArgumentOfText(parameters[i].defaultValue);
        }
    }
}
}  // namespace

void ReadActionChunk(fs::Chunky& chunky, Action& out)
{
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk(kActionChunk, kActionVersion);
    const uint32_t version = header.GetVersion();
    if (version < kAmbientVersion || version > kActionVersion)
    {
        throw fs::Chunky::Exception("action of unknown version " + std::to_string(version));
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    // Filled apart from the caller's object, so an exception on the way leaves out unchanged.
    Action action;
    if (version == kAmbientVersion)
    {
        action.name = GetKey(ReadText(in, "name"));
    }
    else
    {
        CheckText(header.GetName(), "name");
        action.name = GetKey(header.GetName());
    }
    const uint32_t count =
        chunky.ReadCount(version >= 3 ? kTimedCommandBytes : kCommandBytes, "action: command");
    CheckLimit(count, kMaxActionCommands, "commands");
    action.commands.resize(count);
    for (ActionCommand& command : action.commands)
    {
        ReadCommand(chunky, version, command);
    }
    chunky.PopChunk();
    out = std::move(action);
}

bool ReadAction(fs::Chunky& chunky, Action& out)
{
    // ReadActionChunk reports bad input by throwing; this form gives a bool instead.
    return detail::ReadOrRefuse(chunky, [&] { ReadActionChunk(chunky, out); });
}

void WriteAction(fs::Chunky& chunky, const Action& action)
{
    chunky.WriteDataChunk(kActionChunk, kActionVersion, fs::Chunky::kAnyReader,
                          GetString(action.name));
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(static_cast<uint32_t>(action.commands.size()));
    for (const ActionCommand& command : action.commands)
    {
        // The order of fields must mirror ReadCommand: name, count, pairs, time. Parameter names
        // come from the blueprint, so an action read with a placeholder is written with names such
        // as "Parameter 0".
        out.WriteString(command.GetName());
        const size_t parameterCount = command.bp ? command.bp->parameters.size() : 0;
        out.WriteUInt32(static_cast<uint32_t>(parameterCount));
        for (size_t p = 0; p < parameterCount; ++p)
        {
            out.WriteString(command.bp->parameters[p].name);
            // A missing argument still writes a text, because the reader expects as many pairs as
            // the count announced.
            out.WriteString(p < command.arguments.size() ? GetString(command.arguments[p].value)
                                                         : GetString(Key::INVALID));
        }
        out.WriteFloat(command.time);
    }
    chunky.PopChunk();
}

bool PrecacheAction(const Action& action, const char* source)
{
    const CommandBPDatabase* database = CommandBPDatabase::Instance();
    if (database == nullptr)
    {
        return true;
    }
    bool all = true;
    for (const ActionCommand& command : action.commands)
    {
        CommandFunction* function = database->FindFunction(command.GetName());
        // A command without a registered function is passed over and does not count as a failure.
        // The loop goes on after a failure, so each failing command is logged.
        if (function != nullptr && !function->Precache(command, source))
        {
            dbContent::LogMessage(dbContent::MT_Error, kContentActions, source,
                                  "Failure while precaching command <%s> from action <%s>",
                                  command.GetName(), GetString(action.name));
            all = false;
        }
    }
    return all;
}
}  // namespace dca
