/*
 * Turns a Lua text that describes an action into a dca::Action and writes it as an action file,
 * and checks files that already exist. ReadDescription runs the text in a Lua state of its own and
 * walks its globals; the helpers work on the value on top of the Lua stack and leave the stack as
 * deep as they found it, on failure too. MakeActionFile chains reading, building and writing, and
 * touches the output only once everything before has succeeded. CheckFolder runs CheckActionFile
 * on each action file below a folder. Failures come back as false with a text in `error`.
 */
#include "actiondescription.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <set>

#include "engine/base/asciicase.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/wholefile.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "shared/dataconditionaction/commandbpdatabase.h"

namespace actionmake
{
namespace
{
// Below the bounds the "ACTN" reader sets for its texts.
constexpr size_t kMaxTextBytes = 127;

// A string field of the table on top of the stack, or a number written as text when
// `numbers` is set (an argument value, which may also be empty). False with `error` when it is
// missing, of another type, empty or too long.
bool ReadText(lua_State* lua, const char* field, const std::string& where, bool numbers,
              std::string& out, std::string& error)
{
    lua_getfield(lua, -1, field);
    const int type = lua_type(lua, -1);
    bool good = true;
    // The exact type is tested because lua_isstring also says yes to numbers, which would let a
    // number through as a name.
    if (type == LUA_TSTRING || (numbers && type == LUA_TNUMBER))
    {
        size_t size = 0;
        // For a number this changes the stack slot itself into a string. The slot is only a copy
        // of the field, so the table keeps its number.
        const char* text = lua_tolstring(lua, -1, &size);
        // The copy must be made before the pop below, since Lua may free the string once it is off
        // the stack. Taking the size from Lua keeps zero bytes in `out`, so that the check below
        // can find them.
        out.assign(text, size);
        if ((out.empty() && !numbers) || out.size() > kMaxTextBytes ||
            out.find('\0') != std::string::npos)
        {
            error = where + ": '" + field + "' must be a text of " + (numbers ? "0" : "1") +
                    " to 127 bytes";
            good = false;
        }
    }
    else
    {
        error = where + ": '" + field + "' must be a text" + (numbers ? " or a number" : "");
        good = false;
    }
    lua_pop(lua, 1);
    return good;
}

// The fields of the table on top of the stack are all among `allowed`.
bool OnlyFields(lua_State* lua, std::initializer_list<const char*> allowed,
                const std::string& where, std::string& error)
{
    // A nil key starts the walk. lua_next takes the key off and pushes the next key and its value,
    // or nothing at the end.
    lua_pushnil(lua);
    while (lua_next(lua, -2) != 0)
    {
        // Drops the value and leaves the key, which lua_next needs to find the following entry.
        lua_pop(lua, 1);
        // The type comes first because lua_tostring would change a number key into a string in
        // place, and lua_next would then lose its way.
        const bool named = lua_type(lua, -1) == LUA_TSTRING;
        const std::string key = named ? lua_tostring(lua, -1) : "?";
        if (!named || std::none_of(allowed.begin(), allowed.end(),
                                   [&](const char* field) { return key == field; }))
        {
            // Leaving in the middle of the walk, the key is still on the stack and has to go;
            // after a full walk lua_next has already removed it.
            lua_pop(lua, 1);
            error = where + ": unknown field '" + key + "'";
            return false;
        }
    }
    return true;
}

// The length of the array on top of the stack; false when it has other keys or more than
// `limit` entries, or fewer than `minimum`.
bool ArrayLength(lua_State* lua, size_t minimum, size_t limit, const std::string& where,
                 size_t& length, std::string& error)
{
    length = lua_objlen(lua, -1);
    size_t entries = 0;
    lua_pushnil(lua);
    while (lua_next(lua, -2) != 0)
    {
        lua_pop(lua, 1);
        ++entries;
    }
    // The length counts only the numbered part, the walk counts every entry. { a, b, x = c } has
    // length 2 but 3 entries and is refused.
    if (entries != length)
    {
        error = where + " must be a list (entries 1 to n, no names)";
        return false;
    }
    if (length < minimum || length > limit)
    {
        error = where + " must hold " + std::to_string(minimum) + " to " + std::to_string(limit) +
                " entries";
        return false;
    }
    return true;
}

bool ReadArgument(lua_State* lua, const std::string& where, CommandParameterBP& parameter,
                  dca::ActionCommand::Argument& argument, std::string& error)
{
    if (!lua_istable(lua, -1))
    {
        error = where + " must be a table {name=, value=}";
        return false;
    }
    std::string value;
    if (!OnlyFields(lua, {"name", "value"}, where, error) ||
        !ReadText(lua, "name", where, false, parameter.name, error) ||
        !ReadText(lua, "value", where, true, value, error))
    {
        return false;
    }
    // The value is kept whole, sign included. "%target" gives the key of "%target" as value and
    // the key of "target" as variable; a lone "%" or an empty value names no variable.
    argument.value = dca::GetKey(value);
    argument.variable =
        value.size() > 1 && value[0] == '%' ? dca::GetKey(value.substr(1)) : dca::Key::INVALID;
    return true;
}

bool ReadCommand(lua_State* lua, size_t index, dca::ActionCommand& out, std::string& error)
{
    std::string where = "command " + std::to_string(index);
    if (!lua_istable(lua, -1))
    {
        error = where + " must be a table";
        return false;
    }
    auto bp = std::make_shared<CommandBP>();
    if (!OnlyFields(lua, {"command", "time", "args"}, where, error) ||
        !ReadText(lua, "command", where, false, bp->name, error))
    {
        return false;
    }
    where += " (" + bp->name + ")";
    lua_getfield(lua, -1, "time");
    const int timeType = lua_type(lua, -1);
    // A missing time counts as 0, the same as one written as 0. The type is kept from before the
    // pop, so that a time of another type can be refused below.
    const double time = timeType == LUA_TNUMBER ? lua_tonumber(lua, -1) : 0.0;
    lua_pop(lua, 1);
    // NaN would pass both range checks, as every comparison with it is false, so isfinite has to
    // catch it.
    if ((timeType != LUA_TNIL && timeType != LUA_TNUMBER) || !std::isfinite(time) || time < 0.0 ||
        time > 3600.0)
    {
        error = where + ": 'time' must be a number of seconds from 0 to 3600";
        return false;
    }
    dca::ActionCommand command;
    command.time = static_cast<float>(time);
    lua_getfield(lua, -1, "args");
    if (!lua_isnil(lua, -1))
    {
        size_t count = 0;
        if (!lua_istable(lua, -1) ||
            !ArrayLength(lua, 0, dca::kMaxCommandParameters, where + ": 'args'", count, error))
        {
            // ArrayLength writes its own message. An error that is still empty means the value was
            // no table at all, which relies on `error` being empty when the command is read.
            if (error.empty())
            {
                error = where + ": 'args' must be a list";
            }
            lua_pop(lua, 1);
            return false;
        }
        std::set<std::string> names;
        for (size_t i = 1; i <= count; ++i)
        {
            lua_rawgeti(lua, -1, static_cast<int>(i));
            CommandParameterBP parameter;
            dca::ActionCommand::Argument argument;
            const std::string argumentWhere = where + " argument " + std::to_string(i);
            const bool read = ReadArgument(lua, argumentWhere, parameter, argument, error);
            // The entry is popped before the result is looked at, so from here on each way out has
            // only the 'args' value left to remove.
            lua_pop(lua, 1);
            if (!read)
            {
                lua_pop(lua, 1);
                return false;
            }
            // insert gives false in `second` when the name is already in the set.
            if (!names.insert(parameter.name).second)
            {
                error = argumentWhere + ": the name '" + parameter.name + "' is given twice";
                lua_pop(lua, 1);
                return false;
            }
            // The name goes into the blueprint and the value into the command, matched by position
            // alone, so both lists must grow together.
            bp->parameters.push_back(std::move(parameter));
            command.arguments.push_back(argument);
        }
    }
    lua_pop(lua, 1);
    command.bp = std::move(bp);
    // `out` is set only here, so a command that fails halfway leaves it as it was.
    out = std::move(command);
    return true;
}
}  // namespace

bool ReadDescription(std::string_view text, const char* chunkName, dca::Action& out,
                     std::string& error)
{
    // Checked before Lua sees the text, so an oversized description is never run.
    if (text.size() > kMaxDescriptionBytes)
    {
        error = "the description is larger than " + std::to_string(kMaxDescriptionBytes) + " bytes";
        return false;
    }
    // The state lives until this function returns. Whatever is taken from it must be copied by
    // then, not kept as a pointer into Lua.
    Velloc state("actionmake");
    if (!VellocSave::LoadLuaText(state, text, chunkName, VellocSave::Mode::Data))
    {
        error =
            state.GetLastError().empty() ? "the description does not run" : state.GetLastError();
        return false;
    }
    lua_State* lua = state.GetState();
    dca::Action action;
    lua_getglobal(lua, "name");
    // For a string lua_objlen gives its length in bytes, so the limit counts bytes and not
    // characters.
    const bool named = lua_type(lua, -1) == LUA_TSTRING && lua_objlen(lua, -1) > 0 &&
                       lua_objlen(lua, -1) <= kMaxTextBytes;
    if (named)
    {
        action.name = dca::GetKey(lua_tostring(lua, -1));
    }
    lua_pop(lua, 1);
    if (!named)
    {
        error = "'name' must be a text of 1 to 127 bytes";
        return false;
    }
    lua_getglobal(lua, "commands");
    size_t count = 0;
    if (!lua_istable(lua, -1))
    {
        lua_pop(lua, 1);
        error = "'commands' must be a list of commands";
        return false;
    }
    if (!ArrayLength(lua, 1, dca::kMaxActionCommands, "'commands'", count, error))
    {
        lua_pop(lua, 1);
        return false;
    }
    // All commands are made first, so that each one can be read straight into its place. Lua
    // counts from 1 and the vector from 0, hence i - 1.
    action.commands.resize(count);
    for (size_t i = 1; i <= count; ++i)
    {
        lua_rawgeti(lua, -1, static_cast<int>(i));
        const bool read = ReadCommand(lua, i, action.commands[i - 1], error);
        lua_pop(lua, 1);
        if (!read)
        {
            lua_pop(lua, 1);
            return false;
        }
    }
    lua_pop(lua, 1);
    // The caller's action is replaced only when every command was read.
    out = std::move(action);
    return true;
}

std::vector<uint8_t> BuildActionFile(const dca::Action& action)
{
    fs::RamStream stream;
    stream.Open(0);
    {
        // The writer has its own block, so it is destroyed before the bytes are taken from the
        // stream.
        fs::Chunky writer(stream);
        dca::WriteAction(writer, action);
    }
    // Copies the bytes, as the buffer belongs to the stream and goes away with it.
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

bool MakeActionFile(const std::string& description, const std::string& output, std::string& error)
{
    std::string text;
    std::string why;
    if (util::ReadWholeFile(description, kMaxDescriptionBytes, text, why) != util::ReadResult::kOk)
    {
        error = description + ": " + (why.empty() ? "cannot be read" : why);
        return false;
    }
    dca::Action action;
    // The file's path also serves as the chunk name, so Lua's own messages can say which file they
    // mean.
    if (!ReadDescription(text, description.c_str(), action, why))
    {
        error = description + ": " + why;
        return false;
    }
    const std::vector<uint8_t> bytes = BuildActionFile(action);
    // Only a view of `bytes`, which has to stay alive until the write is done.
    const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!util::WriteFileReplacing(output, data, why))
    {
        error = output + ": " + why;
        return false;
    }
    return true;
}

bool CheckActionFile(const std::string& path, std::string& error)
{
    std::string bytes;
    std::string why;
    // The limit is 16 * 1048576 = 16777216 bytes.
    if (util::ReadWholeFile(path, 16u << 20, bytes, why) != util::ReadResult::kOk)
    {
        error = why.empty() ? "cannot be read" : why;
        return false;
    }
    fs::RamStream stream;
    if (!stream.Attach(bytes.data(), bytes.size()))
    {
        error = "cannot be read";
        return false;
    }
    // Reading a broken file may throw. Turning that into an error text lets CheckFolder go on with
    // the other files.
    try
    {
        fs::Chunky reader(stream);
        dca::Action action;
        if (!dca::ReadAction(reader, action))
        {
            error = "no readable ACTN chunk";
            return false;
        }
        fs::Chunky::ChunkHeader next;
        // A good file ends after its action, so any further chunk makes it fail.
        if (reader.PeekNextChunk(next))
        {
            error = "more than one chunk";
            return false;
        }
    }
    catch (const std::exception& failure)
    {
        error = failure.what();
        return false;
    }
    return true;
}

// Returns how many files were found, not how many passed; 0 means there was nothing to check.
// Failures are added to the list, which is not cleared first.
size_t CheckFolder(const std::string& folder, std::vector<std::string>& failures)
{
    std::vector<std::string> paths;
    std::error_code walkError;
    // The error code versions are used, so a folder that cannot be opened ends the loop instead of
    // throwing.
    for (std::filesystem::recursive_directory_iterator it(folder, walkError), end;
         !walkError && it != end; it.increment(walkError))
    {
        if (it->is_regular_file() && base::EqualsNoCase(it->path().extension().string(), ".action"))
        {
            paths.push_back(it->path().string());
        }
    }
    // A walk that broke off counts as a failure, but the files found until then are still checked.
    if (walkError)
    {
        failures.push_back(folder + ": " + walkError.message());
    }
    // The order in which a folder is walked is not specified; sorting gives the failures the same
    // order on each run.
    std::sort(paths.begin(), paths.end());
    for (const std::string& path : paths)
    {
        std::string error;
        if (!CheckActionFile(path, error))
        {
            failures.push_back(path + ": " + error);
        }
    }
    return paths.size();
}
}  // namespace actionmake
