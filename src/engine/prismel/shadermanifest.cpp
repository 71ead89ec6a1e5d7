/*
 * Reads the Lua shader manifest into plain structures and expands the include lines of shader
 * sources. Load fetches the file and Parse evaluates it, then the readers descend from the shader
 * array into techniques and variables, each reading the table currently pushed on the Velloc. The
 * first fault ends the descent, and one shared Failure carries its path and message back to Parse.
 * Checks that span several entries run once those entries have been read singly. ExpandIncludes is
 * independent of all this and gets its files through a callback.
 */
#include "engine/prismel/shadermanifest.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocfile.h"
#include "engine/velloc/vellocsave.h"

namespace pm
{
namespace
{
// Both the global table looked up and the start of every path in a failure, as in
// "shaders[2].techniques[1].cull".
constexpr const char* kTableName = "shaders";
// What one uniform block may hold (the least GL_MAX_UNIFORM_BLOCK_SIZE GL promises).
constexpr uint32_t kMaxBlockBytes = 16384;

// One instance lives in Parse and is handed down by reference. Its contents mean something only
// after a reader has returned false.
struct Failure
{
    std::string key;
    std::string error;
};

// Reads the fields of one table of the manifest, naming the faulty field under `path`.
class FieldReader
{
public:
    // Keeps references, and the fields come from whichever table is current at the time of the
    // call. A reader must therefore be used while its entry's table is the pushed one.
    FieldReader(const Velloc& state, std::string path, Failure& failure)
        : m_state(state), m_path(std::move(path)), m_failure(failure)
    {
    }

    bool Fail(const char* field, std::string error)
    {
        // An empty field name blames the table itself and adds no dot. The result is false in
        // every case, so a caller can report and return in one statement.
        m_failure = {m_path + (field[0] != 0 ? "." : "") + field, std::move(error)};
        return false;
    }

    // A string of 1 .. maxLength characters that `valid` accepts; `fallback` when absent and
    // a fallback is given.
    bool String(const char* field, size_t maxLength, bool (*valid)(std::string_view),
                const char* fallback, std::string& out)
    {
        const int type = m_state.GetType(field);
        if (type == LUA_TNIL && fallback != nullptr)
        {
            // The fallback is taken as it is, without the length and character checks, so the
            // caller has to pass a valid one.
            out = fallback;
            return true;
        }
        std::string value;
        // The stored Lua type is compared before the value is fetched, so a number where a string
        // belongs is an error and not converted.
        if (type != LUA_TSTRING || !m_state.GetString(field, value))
        {
            return Fail(field, type == LUA_TNIL ? "is missing" : "is not a string");
        }
        if (value.empty() || value.size() > maxLength)
        {
            return Fail(field, "is not 1 .. " + std::to_string(maxLength) + " characters long");
        }
        if (!valid(value))
        {
            return Fail(field, "holds a character that is not allowed");
        }
        out = std::move(value);
        return true;
    }

    bool Integer(const char* field, int32_t minimum, int32_t maximum, const int32_t* fallback,
                 int32_t& out)
    {
        const int type = m_state.GetType(field);
        if (type == LUA_TNIL && fallback != nullptr)
        {
            out = *fallback;
            return true;
        }
        double value = 0.0;
        if (type != LUA_TNUMBER || !m_state.GetNumber(field, value))
        {
            return Fail(field, type == LUA_TNIL ? "is missing" : "is not a number");
        }
        // Written as a negated range so that NaN, which fails every comparison, is refused too.
        // Passing it also makes the cast below fit an int32_t: 3.0 gives 3, while 2.5 fails the
        // floor test.
        if (!(value >= minimum && value <= maximum) || value != std::floor(value))
        {
            return Fail(field, "is not a whole number within " + std::to_string(minimum) + " .. " +
                                   std::to_string(maximum));
        }
        out = static_cast<int32_t>(value);
        return true;
    }

    bool Boolean(const char* field, bool fallback, bool& out)
    {
        const int type = m_state.GetType(field);
        if (type == LUA_TNIL)
        {
            // Absence is no error for a boolean, so every caller has to supply a default.
            out = fallback;
            return true;
        }
        if (type != LUA_TBOOLEAN || !m_state.GetBoolean(field, out))
        {
            return Fail(field, "is not a boolean");
        }
        return true;
    }

    // One of the words; `fallback` (an index into them) when absent.
    template <size_t N>
    bool Word(const char* field, const char* const (&words)[N], int fallback, int& out)
    {
        const int type = m_state.GetType(field);
        if (type == LUA_TNIL)
        {
            out = fallback;
            return true;
        }
        std::string value;
        if (type != LUA_TSTRING || !m_state.GetString(field, value))
        {
            return Fail(field, "is not a string");
        }
        for (size_t i = 0; i < N; ++i)
        {
            if (value == words[i])
            {
                // The result is the position in the word list, which callers cast to an enum; the
                // list must follow the enum's order.
                out = static_cast<int>(i);
                return true;
            }
        }
        // Spells out the accepted words for the message, for example "is not one of none, back,
        // front".
        std::string list;
        for (const char* word : words)
        {
            list += list.empty() ? "" : ", ";
            list += word;
        }
        return Fail(field, "is not one of " + list);
    }

private:
    const Velloc& m_state;
    std::string m_path;
    Failure& m_failure;
};

bool IsIdentifier(std::string_view name)
{
    // GLSL reserves names that begin with "gl_" and allows no leading digit. The ranges below are
    // written out so that the result does not depend on the locale.
    if (name.empty() || (name[0] >= '0' && name[0] <= '9') || name.starts_with("gl_"))
    {
        return false;
    }
    for (const char c : name)
    {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_'))
        {
            return false;
        }
    }
    return true;
}

bool IsFileName(std::string_view name)
{
    return ShaderManifest::IsValidFileName(name);
}

// Runs `read` for each entry 1 .. count of the array field `field` of the current table, with
// the entry's table pushed; `path` names the array in failures.
template <typename Read>
bool ReadArray(Velloc& state, const char* field, const std::string& path, size_t maxCount,
               bool required, Failure& failure, Read read)
{
    const int type = state.GetType(field);
    if (type == LUA_TNIL && !required)
    {
        // An absent optional array counts as an empty one: `read` is not called and the caller's
        // vector stays empty.
        return true;
    }
    if (type != LUA_TTABLE || !state.PushTable(field))
    {
        failure = {path, type == LUA_TNIL ? "is missing" : "is not a table"};
        return false;
    }
    const int count = state.CountEntry();
    bool ok = true;
    // The lower bound is tested first, so a negative count does not reach the cast to size_t.
    if (count < (required ? 1 : 0) || static_cast<size_t>(count) > maxCount)
    {
        failure = {path, "holds " + std::to_string(count) + " entries, not " +
                             (required ? "1" : "0") + " .. " + std::to_string(maxCount)};
        ok = false;
    }
    for (int i = 1; ok && i <= count; ++i)
    {
        // Indices in paths start at 1, as in the Lua file.
        const std::string entry = path + "[" + std::to_string(i) + "]";
        if (!state.PushTable(i))
        {
            failure = {entry, "is not a table"};
            ok = false;
            // Nothing was pushed for this entry, so the loop is left without the inner pop; the
            // array's own pop still follows.
            break;
        }
        ok = read(entry);
        // Pops after a failed read as well. Each push has to be matched, or the caller's next
        // field would be looked up in the wrong table.
        state.PopTable();
    }
    state.PopTable();
    return ok;
}

// The optional "defines": a string of identifiers separated by spaces.
bool ReadDefines(Velloc& state, const std::string& path, std::vector<std::string>& out,
                 Failure& failure)
{
    const int type = state.GetType("defines");
    if (type == LUA_TNIL)
    {
        return true;
    }
    std::string text;
    if (type != LUA_TSTRING || !state.GetString("defines", text))
    {
        failure = {path + ".defines", "is not a string"};
        return false;
    }
    std::vector<std::string> names;
    size_t at = 0;
    while (at < text.size())
    {
        // The last name has no space after it, so the end is clamped to the text's length. For "A
        // B" the turns give "A", an empty piece between the two spaces that is skipped, and "B".
        const size_t end = std::min(text.find(' ', at), text.size());
        if (end > at)
        {
            const std::string name = text.substr(at, end - at);
            // Only a space separates names; a tab would stay inside a name and be refused here.
            // Repeats are refused as well.
            if (!IsIdentifier(name) || name.size() > ShaderManifest::kMaxNameLength ||
                std::find(names.begin(), names.end(), name) != names.end())
            {
                failure = {path + ".defines", "holds '" + name + "', not a new identifier"};
                return false;
            }
            names.push_back(name);
        }
        at = end + 1;
    }
    if (names.size() > ShaderManifest::kMaxDefines)
    {
        failure = {path + ".defines",
                   "names more than " + std::to_string(ShaderManifest::kMaxDefines)};
        return false;
    }
    // Assigned at the end, so a refused string leaves `out` as it was.
    out = std::move(names);
    return true;
}

bool ReadTechnique(Velloc& state, const std::string& path, ShaderManifest::Technique& out,
                   Failure& failure)
{
    // These two lists follow the order of TechniqueState::Cull and TechniqueState::Blend, because
    // the index found is cast to the enum. A word added in one place needs its value at the same
    // position in the other.
    static constexpr const char* kCulls[] = {"none", "back", "front"};
    static constexpr const char* kBlends[] = {"opaque", "alpha", "additive", "multiply",
                                              "premultiplied"};
    FieldReader field(state, path, failure);
    int cull = 0;
    int blend = 0;
    // Integer takes its fallback by address, hence a named constant. A technique without "stencil"
    // gets 0 and draws with the device's stencil state.
    static constexpr int32_t kNoStencil = 0;
    // The chain stops at the first faulty field, so that one is reported even if later ones are
    // wrong too. `out` may then be half filled, and Parse drops it. The defaults 1 and 0 stand for
    // "back" and "opaque".
    if (!field.String("name", ShaderManifest::kMaxNameLength, IsIdentifier, nullptr, out.name) ||
        !field.String("vertex", ShaderManifest::kMaxFileLength, IsFileName, nullptr,
                      out.vertexFile) ||
        !field.String("fragment", ShaderManifest::kMaxFileLength, IsFileName, nullptr,
                      out.fragmentFile) ||
        !field.Boolean("depth_test", true, out.state.depthTest) ||
        !field.Boolean("depth_write", true, out.state.depthWrite) ||
        !field.Boolean("colour_write", true, out.state.colourWrite) ||
        !field.Word("cull", kCulls, 1, cull) || !field.Word("blend", kBlends, 0, blend) ||
        !field.Integer("stencil", 0, 255, &kNoStencil, out.state.stencilEqual) ||
        !ReadDefines(state, path, out.defines, failure))
    {
        return false;
    }
    out.state.cull = static_cast<TechniqueState::Cull>(cull);
    out.state.blend = static_cast<TechniqueState::Blend>(blend);
    return true;
}

// The optional "default": a boolean for a bool, a number for an int or a float, an array of
// as many numbers as the type holds for a vector or a matrix; none for a texture.
bool ReadDefault(Velloc& state, ShaderManifest::Variable& out, FieldReader& field)
{
    const int type = state.GetType("default");
    if (type == LUA_TNIL)
    {
        // The value list stays empty, which ShaderDatabase's AddVariable takes as zero.
        return true;
    }
    const uint32_t components = ShaderDatabase::ComponentsOfCode(out.typeCode);
    // ReadVariable has already refused codes without a type, so no components can only mean a
    // texture at this point.
    if (components == 0)
    {
        return field.Fail("default", "is given for a texture");
    }
    if (out.typeCode == 10)
    {
        bool value = false;
        if (!field.Boolean("default", false, value))
        {
            return false;
        }
        // Defaults of every type are kept as floats, a bool as 1 or 0. The fallback passed above
        // is not reached, since an absent field has returned already.
        out.defaultValue.assign(1, value ? 1.0f : 0.0f);
        return true;
    }
    // The bound lies just under the largest float, so a double that passes can be narrowed without
    // overflow; NaN and infinities fail isfinite.
    const auto inRange = [](double value)
    { return std::isfinite(value) && std::fabs(value) <= 3.4e38; };
    if (components == 1)
    {
        double value = 0.0;
        if (type != LUA_TNUMBER || !state.GetNumber("default", value) || !inRange(value))
        {
            return field.Fail("default", "is not a finite number");
        }
        // An int default also travels as a float, which is exact up to 16777216; 16777217 would
        // come back as 16777216. Reading the field again through Integer applies that limit and
        // refuses fractions.
        if (out.typeCode == 0)
        {
            // Whole numbers a float holds exactly.
            constexpr int32_t kLimit = 1 << 24;
            int32_t whole = 0;
            if (!field.Integer("default", -kLimit, kLimit, nullptr, whole))
            {
                return false;
            }
            value = whole;
        }
        out.defaultValue.assign(1, static_cast<float>(value));
        return true;
    }
    if (type != LUA_TTABLE || !state.PushTable("default"))
    {
        return field.Fail("default",
                          "is not a table of " + std::to_string(components) + " numbers");
    }
    // The count must match exactly: a Vector3f takes three numbers, and two or four are both
    // refused.
    bool ok = state.CountEntry() == static_cast<int>(components);
    lua_State* lua = state.GetState();
    const int table = state.GetCurrentTableIndex();
    for (uint32_t i = 1; ok && i <= components; ++i)
    {
        lua_rawgeti(lua, table, static_cast<int>(i));
        // lua_type is used because lua_isnumber would also accept a string such as "1.5". The
        // value is popped below whether it passes or not, so each turn leaves the Lua stack at the
        // same height.
        ok = lua_type(lua, -1) == LUA_TNUMBER && inRange(lua_tonumber(lua, -1));
        if (ok)
        {
            out.defaultValue.push_back(static_cast<float>(lua_tonumber(lua, -1)));
        }
        lua_pop(lua, 1);
    }
    // Popped before the result is examined, so that the variable's own table is current again on
    // both ways out.
    state.PopTable();
    if (!ok)
    {
        // Drops the numbers stored before the faulty one.
        out.defaultValue.clear();
        return field.Fail("default",
                          "is not a table of " + std::to_string(components) + " numbers");
    }
    return true;
}

bool ReadVariable(Velloc& state, const std::string& path, ShaderManifest::Variable& out,
                  Failure& failure)
{
    static constexpr int32_t kPerMaterial = Shader::kPerMaterial;
    static constexpr int32_t kOne = 1;
    FieldReader field(state, path, failure);
    // The type has no fallback and must be given. Mode defaults to per material and count to 1.
    if (!field.String("name", ShaderManifest::kMaxNameLength, IsIdentifier, nullptr, out.name) ||
        !field.Integer("type", 0, 10, nullptr, out.typeCode) ||
        !field.Integer("mode", Shader::kPerMaterial, Shader::kPerInstance, &kPerMaterial,
                       out.mode) ||
        !field.Integer("count", 1, ShaderManifest::kMaxVariableCount, &kOne, out.count))
    {
        return false;
    }
    // The range 0 .. 10 has gaps: 2, 6 and 7 pass Integer and are refused here.
    if (ShaderDatabase::TypeInfoOfCode(out.typeCode) == nullptr)
    {
        return field.Fail("type", "names no variable type (" + std::to_string(out.typeCode) + ")");
    }
    // A texture variable is one sampler bound by name, so it cannot be an array.
    if (out.typeCode == 9 && out.count != 1)
    {
        return field.Fail("count", "is not 1 for a texture");
    }
    return ReadDefault(state, out, field);
}

// The checks across the entries of one shader: unique names and blocks GL can hold.
bool CheckShader(const ShaderManifest::Entry& entry, const std::string& path, Failure& failure)
{
    std::set<std::string> names;
    for (size_t i = 0; i < entry.techniques.size(); ++i)
    {
        if (!names.insert(entry.techniques[i].name).second)
        {
            failure = {path + ".techniques[" + std::to_string(i + 1) + "].name",
                       "repeats the technique '" + entry.techniques[i].name + "'"};
            return false;
        }
    }
    // The set is used again for the variables; clearing it lets a variable share its name with a
    // technique.
    names.clear();
    // Sized as the database will lay them out; the names go to a dictionary of this check
    // only, so that a refused file leaves nothing in the process-wide one.
    Dictionary scratch;
    RunTimeStruct::Layout blocks[2];
    for (size_t i = 0; i < entry.variables.size(); ++i)
    {
        const ShaderManifest::Variable& variable = entry.variables[i];
        const std::string at = path + ".variables[" + std::to_string(i + 1) + "]";
        if (!names.insert(variable.name).second)
        {
            failure = {at + ".name", "repeats the variable '" + variable.name + "'"};
            return false;
        }
        // ReadVariable has limited the mode to 0 or 1, so it can index the two blocks directly.
        RunTimeStruct::Layout& block = blocks[variable.mode];
        // The size is tested after each member, so the failure names the variable that crosses the
        // limit. A block of exactly 16384 bytes passes: 256 matrices of 64 bytes fill it, and any
        // further member is too much. A member the layout refuses gets the same message.
        if (!block.AddMember(scratch.GetKey(variable.name),
                             ShaderDatabase::TypeInfoOfCode(variable.typeCode),
                             static_cast<uint32_t>(variable.count)) ||
            block.GetStd140Size() > kMaxBlockBytes)
        {
            failure = {at, "makes the block of mode " + std::to_string(variable.mode) +
                               " larger than " + std::to_string(kMaxBlockBytes) + " bytes"};
            return false;
        }
    }
    return true;
}

bool ReadShader(Velloc& state, const std::string& path, ShaderManifest::Entry& out,
                Failure& failure)
{
    FieldReader field(state, path, failure);
    // The name has to be read first, as it is the fallback for "script" in the second call.
    if (!field.String("name", ShaderManifest::kMaxNameLength, IsIdentifier, nullptr, out.name) ||
        !field.String("script", ShaderManifest::kMaxNameLength, IsIdentifier, out.name.c_str(),
                      out.script))
    {
        return false;
    }
    const bool ok =
        ReadArray(state, "techniques", path + ".techniques", ShaderManifest::kMaxTechniques, true,
                  failure,
                  [&](const std::string& entry)
                  {
                      // The entry is added before it is read and filled in place. A failed one
                      // stays in the vector, which does no harm because the whole result is then
                      // discarded.
                      out.techniques.emplace_back();
                      return ReadTechnique(state, entry, out.techniques.back(), failure);
                  }) &&
        ReadArray(state, "variables", path + ".variables", ShaderManifest::kMaxVariables, false,
                  failure,
                  [&](const std::string& entry)
                  {
                      out.variables.emplace_back();
                      return ReadVariable(state, entry, out.variables.back(), failure);
                  });
    // Runs last because it relies on the modes, counts and type codes checked while reading.
    return ok && CheckShader(out, path, failure);
}
}  // namespace

bool ShaderManifest::IsValidFileName(std::string_view name)
{
    // Refusing a leading dot rules out "." and "..", and the characters allowed below include no
    // separator, so a name refers to a file directly in the folder.
    if (name.empty() || name.size() > kMaxFileLength || name[0] == '.')
    {
        return false;
    }
    for (const char c : name)
    {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '_' || c == '-' || c == '.'))
        {
            return false;
        }
    }
    return true;
}

bool ShaderManifest::Parse(std::string_view text, const char* chunkName, ShaderManifest& out,
                           std::string& key, std::string& error)
{
    if (text.size() > kMaxFileBytes)
    {
        // An empty key tells the caller that the fault lies with the file as a whole and not with
        // one field.
        key.clear();
        error = "the file is larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return false;
    }
    // The Lua state lasts for this call only; what is kept has been copied into strings and
    // numbers by then.
    Velloc state("shader_manifest", false);
    if (!VellocSave::LoadLuaText(state, text, chunkName, VellocSave::Mode::Data))
    {
        key.clear();
        error = state.GetLastError();
        return false;
    }
    // Filled aside so that `out` keeps its old contents when the manifest is refused.
    ShaderManifest read;
    Failure failure;
    bool ok = ReadArray(state, kTableName, kTableName, kMaxShaders, true, failure,
                        [&](const std::string& entry)
                        {
                            read.shaders.emplace_back();
                            return ReadShader(state, entry, read.shaders.back(), failure);
                        });
    std::set<std::string> names;
    std::set<std::string> scripts;
    for (size_t i = 0; ok && i < read.shaders.size(); ++i)
    {
        const Entry& shader = read.shaders[i];
        const std::string at = std::string(kTableName) + "[" + std::to_string(i + 1) + "]";
        if (!names.insert(shader.name).second)
        {
            failure = {at + ".name", "repeats the shader '" + shader.name + "'"};
            ok = false;
        }
        else if (!scripts.insert(shader.script).second)
        {
            failure = {at + ".script", "repeats the script '" + shader.script + "'"};
            ok = false;
        }
    }
    if (!ok)
    {
        key = failure.key;
        error = failure.error;
        return false;
    }
    out = std::move(read);
    return true;
}

bool ShaderManifest::Load(std::string_view shaderFolder, ShaderManifest& out)
{
    const std::string path = std::string(shaderFolder) + "/shaders.lua";
    std::string text;
    std::string key;
    std::string error;
    // If the file cannot be read, Parse is skipped and the key stays empty, which is why the trace
    // drops its space. The "@" is Lua's mark for a chunk name that is a file name.
    if (!velloc::ReadSourceFile(path, kMaxFileBytes, text, error) ||
        !Parse(text, ("@" + path).c_str(), out, key, error))
    {
        dbTracef("PRISMEL -- shader manifest %s: %s%s%s", path.c_str(), key.c_str(),
                 key.empty() ? "" : " ", error.c_str());
        return false;
    }
    return true;
}

namespace
{
bool ExpandInto(std::string_view source, const ShaderManifest::SourceReader& read, int32_t depth,
                std::vector<std::string>& expanded, std::string& out, std::string& error)
{
    size_t start = 0;
    while (start < source.size())
    {
        size_t end = source.find('\n', start);
        // The end lies past the newline, so copied lines keep their own line ending; a last line
        // without one runs to the end of the source.
        end = end == std::string_view::npos ? source.size() : end + 1;
        const std::string_view line = source.substr(start, end - start);
        start = end;
        const size_t first = line.find_first_not_of(" \t");
        // Eight is the length of "#include". Blanks before the # are accepted, but "# include"
        // with a blank after it is copied as an ordinary line.
        if (first == std::string_view::npos || line.substr(first, 8) != "#include")
        {
            out.append(line);
            continue;
        }
        std::string_view rest = line.substr(first + 8);
        const size_t open = rest.find_first_not_of(" \t");
        // For `#include "fog.glsl"` the rest begins with a blank, so `open` is 1 and `close` is
        // 10, and the name is the 8 characters from index 2. Only blanks and the line end may
        // follow the closing quote; a trailing comment makes the line malformed.
        const size_t close = open == std::string_view::npos ? open : rest.find('"', open + 1);
        if (open == std::string_view::npos || rest[open] != '"' ||
            close == std::string_view::npos ||
            rest.find_first_not_of(" \t\r\n", close + 1) != std::string_view::npos)
        {
            error = "a malformed include line";
            return false;
        }
        const std::string name(rest.substr(open + 1, close - open - 1));
        if (!ShaderManifest::IsValidFileName(name))
        {
            error = "the include \"" + name + "\" is not a plain file name";
            return false;
        }
        // The list is shared by all levels and starts with the root file, so a file that includes
        // itself gets an empty line too.
        if (std::find(expanded.begin(), expanded.end(), name) != expanded.end())
        {
            out.append("\n");  // expanded already: the line stays empty (line counts)
            continue;
        }
        // The root is at depth 0. Repeated includes were dealt with above, so they are accepted
        // even at the deepest level.
        if (depth >= ShaderManifest::kMaxIncludeDepth)
        {
            error = "includes nested deeper than " +
                    std::to_string(ShaderManifest::kMaxIncludeDepth) + " at \"" + name + "\"";
            return false;
        }
        std::string text;
        if (!read(name, text, error))
        {
            // The reader's own reason is kept at the end of the new message. Errors from deeper
            // levels pass through the recursion unchanged.
            error = "the include \"" + name + "\" cannot be read: " + error;
            return false;
        }
        // Recorded before descending, so that two files including each other end the recursion at
        // the second meeting.
        expanded.push_back(name);
        if (!ExpandInto(text, read, depth + 1, expanded, out, error))
        {
            return false;
        }
        // The include line was dropped along with its newline. Without this, a file lacking a
        // final newline would run its last line into the next line of the including file.
        if (!out.empty() && out.back() != '\n')
        {
            out.push_back('\n');
        }
    }
    return true;
}
}  // namespace

bool ShaderManifest::ExpandIncludes(std::string_view fileName, std::string_view source,
                                    const SourceReader& read, std::string& out, std::string& error)
{
    // The root's name goes in first, so an include leading back to it is not expanded again.
    std::vector<std::string> expanded{std::string(fileName)};
    std::string text;
    if (!ExpandInto(source, read, 0, expanded, text, error))
    {
        return false;
    }
    // `out` is replaced only on success; after a failure it still holds what the caller had in it.
    out = std::move(text);
    return true;
}
}  // namespace pm
