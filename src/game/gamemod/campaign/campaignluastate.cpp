/*
 * Keeps one Lua state for campaign scripts, loads each script into it once and calls functions by
 * name. A script is expected to leave a global table named after its file; the call wrappers look
 * their function up there and pass it, as a reference, to the typed calls of campaignluacall.
 * Scripts pull in further files through `import`, which compiles a file from the campaign folder
 * and runs it in the importing function's environment. ConfigureCampaignDataState sets up the
 * libraries, `import` and the handlers a state needs before scripts run in it. Loading and calling
 * hold the recursive binding lock.
 */
#include "game/gamemod/campaign/campaignluastate.h"

#include <cstring>
#include <mutex>
#include <string_view>

#include "engine/filesystem/filepath.h"
#include "engine/velloc/luabinding.h"
#include "engine/velloc/lualibman.h"
#include "engine/velloc/luastackguard.h"
#include "engine/velloc/luax.h"
#include "engine/velloc/vellocfile.h"
#include "engine/velloc/vellocsave.h"
#include "game/gamemod/campaign/campaigndataloading.h"
#include "game/gamemod/campaign/campaignluacall.h"
#include "game/gamemod/campaign/campaigntrace.h"

namespace
{
constexpr const char* kImportFolder = "DATA:Campaign/";
constexpr const char* kCampaignLuaLibrary = "campaign_lua";
constexpr const char* kLocalizerLibrary = "localizer";
// A data file's import statements at the most: each import reads and compiles a file, work the
// data run's instruction limit does not count.
constexpr lua_Number kMaxDataImports = 256;
constexpr const char* kDataImportCountKey = "campaign data imports";

// A name the import handler takes: relative, below the campaign folder, no alias, and short
// enough for a campaign path with its folder.
bool IsImportableName(std::string_view name)
{
    // The strict "less than" leaves room for the terminating zero: the folder prefix takes 14
    // characters, so a name may have at most the CampaignText size minus 15. Refusing "..", ':'
    // and a leading slash keeps the joined path below the campaign folder.
    return !name.empty() &&
           name.size() + std::strlen(kImportFolder) < std::tuple_size_v<CampaignText> &&
           name.find("..") == std::string_view::npos && name.find(':') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos && name.front() != '/' && name.front() != '\\';
}

// Pushes the environment of the Lua function that called the running C function (the globals
// when there is none): a data file's imports see only what the data file sees.
void PushCallerEnvironment(lua_State* thread)
{
    lua_Debug caller;
    // Level 0 is the running C function and level 1 its caller. The "f" option pushes that
    // caller's function onto the stack.
    if (lua_getstack(thread, 1, &caller) != 0 && lua_getinfo(thread, "f", &caller) != 0)
    {
        lua_getfenv(thread, -1);
        // Drops the function from beneath its environment, so exactly one value is left on either
        // way out.
        lua_remove(thread, -2);
        if (lua_istable(thread, -1))
        {
            return;
        }
        lua_pop(thread, 1);
    }
    lua_pushvalue(thread, LUA_GLOBALSINDEX);
}

// Counts an import of a data run (a state under an instruction limit); false once the data
// file has imported kMaxDataImports files.
bool CountDataImport(lua_State* thread)
{
    const Velloc* owner = Velloc::FindOwner(thread);
    // A state without an instruction limit, or one with no Velloc owner, imports without being
    // counted.
    if (owner == nullptr || owner->GetInstructionLimit() == 0)
    {
        return true;
    }
    lua_getfield(thread, LUA_REGISTRYINDEX, kDataImportCountKey);
    // The first import finds nil under the key, which lua_tonumber reads as 0. Counts 0 to 255
    // pass, so the 257th import is refused.
    const lua_Number count = lua_tonumber(thread, -1);
    lua_pop(thread, 1);
    if (count >= kMaxDataImports)
    {
        return false;
    }
    lua_pushnumber(thread, count + 1);
    lua_setfield(thread, LUA_REGISTRYINDEX, kDataImportCountKey);
    return true;
}

// "import(name)" of campaign states; a failure ends the calling script with its text.
int ImportFunction(lua_State* thread)
{
    const char* name = lua_tostring(thread, 1);
    // The count must be exactly one; a number is accepted as a name too, since lua_tostring
    // converts it.
    if (lua_gettop(thread) != 1 || name == nullptr)
    {
        throw LuaBinding::Exception("import expects one file name");
    }
    std::string error;
    if (!CampaignLuaState::CampaignImport(thread, name, &error))
    {
        throw LuaBinding::Exception(error);
    }
    return 0;
}

const LuaBinding::StaticBound kImportBinding[] = {{"import", &ImportFunction}};

void RegisterWhenPresent(Velloc& state, const char* name)
{
    // The two standard libraries are accepted without a lookup; any other name must be known to
    // LuaLibMan. An unknown name is skipped silently, and a library the state already has is not
    // registered twice.
    const bool standard = std::strcmp(name, Velloc::STDLIB_TABLE) == 0 ||
                          std::strcmp(name, Velloc::STDLIB_STRING) == 0;
    const bool known = standard || LuaLibMan::FindLibrary(name) != nullptr;
    if (known && !state.IsLibraryRegistered(name))
    {
        state.RegisterLibrary(name);
    }
}

// Looks the function up in the script's table and hands its reference to `call`, under the
// binding lock, with the stack as it was afterwards.
template <class Call>
bool CallScriptFunction(const char* scriptPath, CampaignLuaState& state, const char* function,
                        Call call)
{
    if (scriptPath == nullptr || *scriptPath == '\0' || function == nullptr || *function == '\0')
    {
        return false;
    }
    // Held from loading to the end of the call. LoadScriptOnce takes the same mutex again, which
    // works because it is recursive. Being declared first, the lock is released last, after the
    // reference and the stack guard are gone.
    const std::lock_guard<Plat::RecursiveMutex> hold(LuaBinding::GetMutex());
    CampaignText tableName{};
    // Loading comes first because running the script is what creates the table looked up below.
    if (!CampaignLuaState::LoadScriptOnce(state, scriptPath) ||
        !GetFileBaseName(scriptPath, tableName))
    {
        return false;
    }
    lua_State* lua = state.GetVelloc().GetState();
    const LuaStackGuard guard(lua);
    lua_pushstring(lua, tableName.data());
    // Raw access here and below ignores metatables, so only a table and a function really stored
    // under these names are found.
    lua_rawget(lua, LUA_GLOBALSINDEX);
    if (!lua_istable(lua, -1))
    {
        return false;
    }
    lua_pushstring(lua, function);
    lua_rawget(lua, -2);
    // The reference keeps the value alive once it is popped. A missing function gives a nil
    // reference and the call is not made; a value that is no function is refused later by the
    // typed call.
    const Velloc::RefFunction reference = Velloc::CreateRefFunction(lua, -1);
    lua_pop(lua, 1);
    return !reference.IsNil() && call(lua, reference);
}
}  // namespace

CampaignLuaState::CampaignLuaState() : m_state(std::make_unique<Velloc>("CampaignLuaState", true))
{
    ConfigureCampaignDataState(*m_state);
}

CampaignLuaState::~CampaignLuaState()
{
    // Runs before the member m_state is destroyed, so the state still exists here. The check is
    // needed because setup may have skipped a library.
    for (const char* name :
         {kCampaignLuaLibrary, kLocalizerLibrary, Velloc::STDLIB_TABLE, Velloc::STDLIB_STRING})
    {
        if (m_state->IsLibraryRegistered(name))
        {
            m_state->DeRegisterLibrary(name);
        }
    }
}

bool CampaignLuaState::LoadScriptOnce(CampaignLuaState& state, const char* scriptPath)
{
    if (scriptPath == nullptr || *scriptPath == '\0')
    {
        return false;
    }
    const std::lock_guard<Plat::RecursiveMutex> hold(LuaBinding::GetMutex());
    CampaignText path{};
    SetCampaignText(path, scriptPath);
    // A match returns true without running the script again, so globals it has changed since
    // loading keep their values.
    for (const CampaignText& loaded : state.m_loaded)
    {
        if (CampaignNameEquals(CampaignTextView(loaded), CampaignTextView(path)))
        {
            return true;
        }
    }
    if (!VellocSave::LoadLua(*state.m_state, scriptPath, VellocSave::Mode::Script))
    {
        return false;
    }
    // Recorded only after a successful load, so a script that failed is tried again on the next
    // call.
    state.m_loaded.push_back(path);
    return true;
}

bool CampaignLuaState::Call(const char* scriptPath, CampaignLuaState& state, const char* function)
{
    return CallScriptFunction(scriptPath, state, function, CallLuaReference);
}

bool CampaignLuaState::CallBool(const char* scriptPath, CampaignLuaState& state,
                                const char* function, bool& out)
{
    return CallScriptFunction(scriptPath, state, function,
                              [&out](lua_State* lua, const Velloc::RefBase& reference)
                              { return CallLuaBool(lua, reference, out); });
}

bool CampaignLuaState::CallInt(const char* scriptPath, CampaignLuaState& state,
                               const char* function, int32_t& out)
{
    return CallScriptFunction(scriptPath, state, function,
                              [&out](lua_State* lua, const Velloc::RefBase& reference)
                              { return CallLuaInt(lua, reference, out); });
}

bool CampaignLuaState::CallInt4(const char* scriptPath, CampaignLuaState& state,
                                const char* function, int32_t a, int32_t b, int32_t c, int32_t d,
                                int32_t& out)
{
    return CallScriptFunction(scriptPath, state, function,
                              [&](lua_State* lua, const Velloc::RefBase& reference) {
                                  return CallLuaIntWithFourNumbers(lua, reference, a, b, c, d, out);
                              });
}

bool CampaignLuaState::CallTextList(const char* scriptPath, CampaignLuaState& state,
                                    const char* function, std::vector<std::string>& out)
{
    return CallScriptFunction(scriptPath, state, function,
                              [&out](lua_State* lua, const Velloc::RefBase& reference)
                              { return CallLuaTextList(lua, reference, out); });
}

// This and the wrappers below fix the function name the script must define; a script without it
// gives false and leaves `out` unchanged.
bool CampaignLuaState::GetImmediateActivationLocation(const char* scriptPath,
                                                      CampaignLuaState& state, std::string& out)
{
    return CallScriptFunction(scriptPath, state, "GetImmediateActivationLocation",
                              [&out](lua_State* lua, const Velloc::RefBase& reference)
                              { return CallLuaText(lua, reference, out); });
}

bool CampaignLuaState::CallOnMissionOver(const char* scriptPath, CampaignLuaState& state,
                                         const char* text, bool& out)
{
    return CallScriptFunction(scriptPath, state, "OnMissionOver",
                              [&](lua_State* lua, const Velloc::RefBase& reference)
                              { return CallLuaBoolWithText(lua, reference, text, out); });
}

bool CampaignLuaState::CalculateExtraDeploymentBound(const char* scriptPath,
                                                     CampaignLuaState& state, int32_t value,
                                                     int32_t& out)
{
    return CallScriptFunction(scriptPath, state, "Campaign_CalculateExtraDeploymentBound",
                              [&](lua_State* lua, const Velloc::RefBase& reference)
                              { return CallLuaIntWithNumber(lua, reference, value, out); });
}

// The result may be a fraction and is returned as a float, unlike the deployment bound, which must
// be a whole number.
bool CampaignLuaState::GenerateMissionRewardXP(const char* scriptPath, CampaignLuaState& state,
                                               const char* text, float& out)
{
    return CallScriptFunction(scriptPath, state, "Campaign_GenerateMissionRewardXP",
                              [&](lua_State* lua, const Velloc::RefBase& reference)
                              { return CallLuaNumberWithText(lua, reference, text, out); });
}

bool CampaignLuaState::GetMissionLocation(const char* scriptPath, CampaignLuaState& state,
                                          const char* text, std::string& out)
{
    return CallScriptFunction(scriptPath, state, "GetMissionLocation",
                              [&](lua_State* lua, const Velloc::RefBase& reference)
                              { return CallLuaTextWithText(lua, reference, text, out); });
}

bool CampaignLuaState::CampaignImport(lua_State* thread, const char* fileName, std::string* error)
{
    // A null name becomes the empty one, which IsImportableName refuses, so it ends in the
    // ordinary failure path.
    const std::string_view name = fileName != nullptr ? fileName : "";
    const std::string path = std::string(kImportFolder) + std::string(name);
    // Starts as the general message and is replaced when a later step has a more exact one, such
    // as a compile or run error.
    std::string failure = "Unable to import: " + path;
    std::string text;
    fs::ByteStreamProxy stream;
    // The order matters: a refused name does not use up the import count, while an accepted name
    // whose file cannot be opened does.
    if (thread != nullptr && IsImportableName(name) && CountDataImport(thread))
    {
        stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
    }
    if (stream && velloc::ReadSourceStream(stream, velloc::kMaxSourceBytes, text, failure))
    {
        const LuaStackGuard guard(thread);
        // The leading "@" tells Lua that the chunk name is a file name, so script errors quote the
        // path and line.
        if (luax_loadtext(thread, text.data(), text.size(), ("@" + path).c_str()) != 0)
        {
            const char* message = lua_tostring(thread, -1);
            failure = message != nullptr ? message : "(no message)";
        }
        else
        {
            PushCallerEnvironment(thread);
            // Must happen before the call: the chunk's globals then land in the importer's
            // environment. With a sandboxed importer they would otherwise go to the state's
            // globals.
            lua_setfenv(thread, -2);
            // The error text is caught in `failure` and handed to the caller, which for `import`
            // raises it again in the importing script.
            if (luax_callprotected(thread, 0, 0, &failure))
            {
                return true;
            }
        }
    }
    CampaignTracef("%s", failure.c_str());
    if (error != nullptr)
    {
        *error = failure;
    }
    return false;
}

// Appends to `out` without clearing it. Reading stops at the first nil, so {"a", nil, "c"} gives
// only "a"; an entry that is neither string nor number is skipped, so {"a", true, 3} gives "a" and
// "3".
bool ReadLuaTextList(lua_State* state, int index, std::vector<std::string>& out)
{
    if (state == nullptr || !lua_istable(state, index))
    {
        return false;
    }
    const LuaStackGuard guard(state);
    // Pushing entries shifts relative indices, so a negative one is made absolute first: -1 with
    // four values on the stack becomes 4 - 1 + 1 = 4. Pseudo-indices, at or below
    // LUA_REGISTRYINDEX, do not shift and stay as they are.
    const int table =
        index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(state) + index + 1 : index;
    for (int i = 1;; ++i)
    {
        lua_rawgeti(state, table, i);
        if (lua_isnil(state, -1))
        {
            break;
        }
        size_t length = 0;
        // Converting a number rewrites only the copy on the stack; the table keeps its number.
        if (const char* text = lua_tolstring(state, -1, &length))
        {
            out.emplace_back(text, length);
        }
        // Popping each entry keeps the stack flat however long the list is. The final nil is left
        // to the guard.
        lua_pop(state, 1);
    }
    return true;
}

void ConfigureCampaignDataState(Velloc& state)
{
    RegisterWhenPresent(state, kCampaignLuaLibrary);
    RegisterWhenPresent(state, kLocalizerLibrary);
    RegisterWhenPresent(state, Velloc::STDLIB_TABLE);
    RegisterWhenPresent(state, Velloc::STDLIB_STRING);
    LuaBinding::StaticBind(state, kImportBinding, std::size(kImportBinding));
    state.SetOnPrint([](const char*) {}, false);
    // The handler discards the text, so callers learn of a failed script call from its false
    // result.
    state.SetOnAlert([](const char*) {}, false);
}
