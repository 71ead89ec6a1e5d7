#include "game/gameengine/scenarioinfo.h"

#include "engine/base/asciicase.h"

bool ScenarioInfo::IsSameScenario(const ScenarioInfo& other) const
{
    return m_fileType == other.m_fileType && base::EqualsNoCase(m_path, other.m_path);
}

void ScenarioInfo::SetPath(std::string_view path)
{
    m_path = path.substr(0, kMaxPathLength);
}

std::string ScenarioInfo::GetFileName() const
{
    const size_t folderEnd = m_path.find_last_of("/\\:");
    std::string name = folderEnd == std::string::npos ? m_path : m_path.substr(folderEnd + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos)
    {
        name.erase(dot);
    }
    return name;
}
