#include "engine/murmel/controlsource.h"

#include <map>
#include <mutex>

namespace murmel
{
namespace
{
std::mutex g_mutex;  // guards g_globals
std::map<std::string, float> g_globals;
}  // namespace

void ControlSource::setData(size_t index, float value)
{
    constexpr size_t kMaxControls = 256;  // the most a sound blueprint names
    if (index >= kMaxControls)
    {
        return;
    }
    if (index >= m_data.size())
    {
        m_data.resize(index + 1, 0.0f);
    }
    m_data[index] = value;
}

float ControlSource::data(size_t index) const
{
    return index < m_data.size() ? m_data[index] : 0.0f;
}

bool ControlSource::setGlobal(const char* name, float value)
{
    if (name == nullptr)
    {
        return false;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto found = g_globals.find(name);
    if (found == g_globals.end())
    {
        return false;
    }
    found->second = value;
    return true;
}

bool ControlSource::getGlobal(const char* name, float& value)
{
    if (name == nullptr)
    {
        return false;
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    const auto found = g_globals.find(name);
    if (found == g_globals.end())
    {
        return false;
    }
    value = found->second;
    return true;
}

void ControlSource::declareGlobals(const std::vector<std::string>& names)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_globals.clear();
    for (const std::string& name : names)
    {
        g_globals.emplace(name, 0.0f);
    }
}

void ControlSource::clearGlobals()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_globals.clear();
}
}  // namespace murmel
