/*
 * Adds up reported pixel counts per shader over a period, shows them as a table of debug text and
 * can write them out as CSV. AddShaderPixels fills the records; Update sorts and draws them,
 * writes a requested dump and only then clears them if the period has ended. The Lua functions act
 * on the same single instance. Enabling, or changing the period or the sort mode, sets the elapsed
 * time to a full period, so the next Update with a positive dt closes it and counting starts
 * afresh.
 */
#include "game/viz/shaderstats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <lua.hpp>

#include "engine/util/debugrender.h"
#include "engine/util/logfile.h"
#include "engine/velloc/luabinding.h"
#include "engine/velloc/lualibman.h"
#include "engine/velloc/lualibrary.h"
#include "engine/velloc/velloc.h"

namespace
{
constexpr const char* kViewName = "World View";
constexpr const char* kFrame = "ShaderStats";
constexpr const char* kLibraryName = "ShaderStats";
constexpr uint32_t kTextColour = 0xFFFFFFFFu;
constexpr float kOriginX = 0.2f;
constexpr float kOriginY = 0.1f;
constexpr float kCountX = 0.6f;
constexpr float kHeadingY = 0.13f;
constexpr float kFirstRowY = 0.175f;  // the origin, 0.075 below
constexpr float kRowHeight = 0.03f;

void DrawText(float x, float y, const char* text)
{
    DebugRender::Text2D record;
    record.x = x;
    record.y = y;
    record.text = text;
    record.colour = kTextColour;
    DebugRender::Draw(record, kFrame);
}

// The Lua functions: no C++ object is alive when one raises a script error.
int LuaEnable(lua_State*)
{
    ShaderStats::Instance().Enable();
    return 0;
}

int LuaDisable(lua_State*)
{
    ShaderStats::Instance().Disable();
    return 0;
}

int LuaToggle(lua_State*)
{
    ShaderStats::Instance().Toggle();
    return 0;
}

int LuaSetUpdateTime(lua_State* state)
{
    // lua_tonumber would also convert a string such as "0.5"; testing the type first refuses it.
    // luaL_error does not return.
    if (lua_type(state, 1) != LUA_TNUMBER)
    {
        return luaL_error(state, "ShaderStats_SetUpdateTime: the argument is not a number");
    }
    ShaderStats::Instance().SetUpdateTime(static_cast<float>(lua_tonumber(state, 1)));
    return 0;
}

int LuaSortPixelCount(lua_State*)
{
    ShaderStats::Instance().SetSortMode(1);
    return 0;
}

int LuaSortShaderNames(lua_State*)
{
    ShaderStats::Instance().SetSortMode(0);
    return 0;
}

int LuaDumpToLogFile(lua_State*)
{
    ShaderStats::Instance().RequestDump();
    return 0;
}

const LuaBinding::StaticBound kFunctions[] = {
    {"ShaderStats_Enable", &LuaEnable},
    {"ShaderStats_Disable", &LuaDisable},
    {"ShaderStats_Toggle", &LuaToggle},
    {"ShaderStats_SetUpdateTime", &LuaSetUpdateTime},
    {"ShaderStats_SortPixelCount", &LuaSortPixelCount},
    {"ShaderStats_SortShaderNames", &LuaSortShaderNames},
    {"ShaderStats_DumpToLogFile", &LuaDumpToLogFile},
};

// The library "ShaderStats": registered from program start to exit.
class LuaProfile : public LuaLibrary
{
public:
    LuaProfile() { LuaLibMan::AddLibrary(kLibraryName, this); }
    ~LuaProfile() override { LuaLibMan::RemLibrary(kLibraryName, this); }
    bool Register(Velloc& state) override
    {
        // Unregister clears with the same table, so a new function needs only an entry there.
        LuaBinding::StaticBind(state, kFunctions, std::size(kFunctions));
        return true;
    }
    bool Unregister(Velloc& state) override
    {
        LuaBinding::StaticClear(state, kFunctions, std::size(kFunctions));
        return LuaLibrary::Unregister(state);
    }
};
LuaProfile g_library;
}  // namespace

ShaderStats& ShaderStats::Instance()
{
    static ShaderStats s_instance;
    return s_instance;
}

void ShaderStats::Enable()
{
    m_enabled = true;
    m_elapsed = m_updateTime;
}

void ShaderStats::Disable()
{
    m_enabled = false;
    m_records.clear();
    // Update turns the frame's auto-clear off, so without this the last table would stay on
    // screen.
    DebugRender::Clear(kFrame);
    m_elapsed = m_updateTime;
}

void ShaderStats::Toggle()
{
    if (m_enabled)
    {
        Disable();
    }
    else
    {
        Enable();
    }
}

void ShaderStats::SetUpdateTime(float seconds)
{
    m_updateTime = seconds;
    m_elapsed = m_updateTime;
}

void ShaderStats::SetSortMode(int32_t mode)
{
    m_sortMode = mode;
    m_elapsed = m_updateTime;
}

void ShaderStats::RequestDump()
{
    // Only sets a flag that Update acts on. A request made while disabled waits until Update runs
    // enabled again.
    m_dumpRequested = true;
}

void ShaderStats::AddShaderPixels(const char* shader, uint32_t pixels)
{
    if (!m_enabled || shader == nullptr)
    {
        return;
    }
    for (Record& record : m_records)
    {
        // Names are compared over the same length at which they are stored, so two that differ
        // only after 255 characters share one record.
        if (record.view == kViewName && std::strncmp(record.shader.c_str(), shader, kMaxName) == 0)
        {
            record.pixels += pixels;
            return;
        }
    }
    m_records.push_back({kViewName, std::string(shader, strnlen(shader, kMaxName)), pixels});
}

void ShaderStats::Update(float dt)
{
    if (!m_enabled)
    {
        return;
    }
    m_elapsed += dt;
    // With auto-clear off, the old text has to be removed here before the table is drawn anew.
    DebugRender::Clear(kFrame);
    DebugRender::SetAlwaysInFront(kFrame, true);
    DebugRender::SetAutoClear(kFrame, false);

    // Stable: equal keys keep the order the shaders were first reported.
    if (m_sortMode == 1)
    {
        // Largest pixel count first within a view.
        std::stable_sort(m_records.begin(), m_records.end(),
                         [](const Record& a, const Record& b)
                         { return a.view != b.view ? a.view < b.view : a.pixels > b.pixels; });
    }
    else if (m_sortMode == 0)
    {
        std::stable_sort(m_records.begin(), m_records.end(),
                         [](const Record& a, const Record& b)
                         { return a.view != b.view ? a.view < b.view : a.shader < b.shader; });
    }

    DrawText(kOriginX, kOriginY, "Shader Stats");
    DrawText(kOriginX, kHeadingY, "Shader");
    DrawText(kCountX, kHeadingY, "Pixel Count");
    // Limits only the rows on screen; the dump writes every record.
    const size_t shown = std::min(m_records.size(), static_cast<size_t>(kShownRows));
    for (size_t i = 0; i < shown; ++i)
    {
        const float y = kFirstRowY + kRowHeight * static_cast<float>(i);
        DrawText(kOriginX, y, m_records[i].shader.c_str());
        // Room enough for the largest 32-bit count, 4294967295, which is 10 digits and the
        // terminator.
        char count[16];
        std::snprintf(count, sizeof(count), "%u", m_records[i].pixels);
        DrawText(kCountX, y, count);
    }

    if (m_dumpRequested)
    {
        // Has to come before the clearing below, or the file could lack the period's counts. The
        // flag is dropped even if no log could be created, so a failed dump is not tried again.
        WriteDump();
        m_dumpRequested = false;
    }

    // The period ends: its counts go. A period that is not a positive number of seconds ends
    // at every update (repeated subtraction would never end).
    if (!(m_updateTime > 0.0f) || !std::isfinite(m_updateTime) || !std::isfinite(m_elapsed))
    {
        m_records.clear();
        m_elapsed = 0.0f;
    }
    else if (m_elapsed > m_updateTime)
    {
        m_records.clear();
        // What subtracting the period until elapsed is no longer greater leaves: (0, period].
        const float left = std::fmod(m_elapsed, m_updateTime);
        // With a period of 0.5, an elapsed 1.25 leaves 0.25. An elapsed 1.0 leaves 0 from fmod and
        // is set to 0.5, so the next positive dt ends the period again.
        m_elapsed = left > 0.0f ? left : m_updateTime;
    }
}

void ShaderStats::WriteDump()
{
    LogFile log;
    if (!log.CreateLog("ShaderStats", "csv", LogFile::kDateStamp, LogFile::kNoCrashReport,
                       LogFile::kNoAutoNewline, LogFile::kNoAutoFlush))
    {
        // m_lastDump keeps the path of the earlier log.
        return;
    }
    // The log is opened without automatic newlines, so each line brings its own.
    log.puts("View, Shader, Pixels\n");
    for (const Record& record : m_records)
    {
        log.printf("%s, %s, %u\n", record.view.c_str(), record.shader.c_str(), record.pixels);
    }
    m_lastDump = log.GetPath();
    log.Close();
}

void RegisterShaderStatsLibrary(lua_State* state)
{
    Velloc* owner = state != nullptr ? Velloc::GetLC(state) : nullptr;
    // The check lets this be called repeatedly for one state without registering twice.
    if (owner != nullptr && !owner->IsLibraryRegistered(kLibraryName))
    {
        owner->RegisterLibrary(kLibraryName);
    }
}
