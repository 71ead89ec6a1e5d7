#pragma once

// The record of one scenario (map) as the scenario lists hold it. A freshly built record is
// the empty scenario, against which the absence of a scenario is tested.

#include <cstdint>
#include <string>
#include <string_view>

class ScenarioInfo
{
public:
    // The longest path kept, in characters.
    static constexpr size_t kMaxPathLength = 255;

    ScenarioInfo() = default;

    void Assign(const ScenarioInfo& other) { *this = other; }
    // Same file type and the same path, ignoring ASCII case.
    bool IsSameScenario(const ScenarioInfo& other) const;
    bool IsDifferentScenario(const ScenarioInfo& other) const { return !IsSameScenario(other); }

    // Fields
    int32_t GetMaxPlayers() const { return m_maxPlayers; }
    void SetMaxPlayers(int32_t count) { m_maxPlayers = count; }
    int32_t GetFileType() const { return m_fileType; }
    void SetFileType(int32_t type) { m_fileType = type; }
    // The folder and file name without extension ("Data:Maps/PvP/ashen_ridge").
    const std::string& GetPath() const { return m_path; }
    // Keeps at most kMaxPathLength characters.
    void SetPath(std::string_view path);
    // The file name without folder and extension.
    std::string GetFileName() const;
    // The localised display name.
    const std::u16string& GetName() const { return m_name; }
    void SetName(std::u16string_view name) { m_name = name; }

private:
    int32_t m_maxPlayers = 0;
    int32_t m_fileType = 0;
    std::string m_path;
    std::u16string m_name;
};
