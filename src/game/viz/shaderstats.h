#pragma once

// How many pixels each shader of the world view drew over a short period: shown as debug text
// in the frame "ShaderStats" and, on request, written to the log file "ShaderStats" (.csv,
// first line "View, Shader, Pixels"). Switched by the Lua library "ShaderStats". Sorting is
// stable: ties keep the order the shaders were first reported. Main thread.

#include <cstdint>
#include <string>
#include <vector>

struct lua_State;

class ShaderStats
{
public:
    static constexpr size_t kMaxName = 255;
    static constexpr int32_t kShownRows = 25;

    struct Record
    {
        std::string view;    // "World View"
        std::string shader;  // at most 255 characters
        uint32_t pixels = 0;
    };

    static ShaderStats& Instance();

    void Enable();
    // Records emptied and the debug frame cleared.
    void Disable();
    void Toggle();
    bool IsEnabled() const { return m_enabled; }
    void SetUpdateTime(float seconds);
    // 1 by pixel count, 0 by names, anything else unsorted.
    void SetSortMode(int32_t mode);
    void RequestDump();

    // Nothing while disabled or for a null name.
    void AddShaderPixels(const char* shader, uint32_t pixels);
    void Update(float dt);

    const std::vector<Record>& GetRecords() const { return m_records; }
    // The path of the last log written (empty before one).
    const std::string& GetLastDumpPath() const { return m_lastDump; }

    // Tests: everything back to the start (disabled, period 0.01 s, sort 1, no records).
    void ResetForTest() { *this = ShaderStats(); }

private:
    void WriteDump();

    bool m_enabled = false;
    float m_elapsed = 0.0f;
    float m_updateTime = 0.01f;
    int32_t m_sortMode = 1;
    std::vector<Record> m_records;
    bool m_dumpRequested = false;
    std::string m_lastDump;
};

// Installs the library "ShaderStats" and its seven functions into the state of a Velloc (the
// library is known to LuaLibMan from program start to exit); nothing for a foreign state.
void RegisterShaderStatsLibrary(lua_State* state);
