#include "shared/renderanim/moviemanager.h"

#include <algorithm>
#include <memory>

#include "engine/debug/trace.h"

namespace
{
std::unique_ptr<MovieManager> g_manager;
}  // namespace

bool MovieManager::Create()
{
    if (g_manager != nullptr)
    {
        return false;
    }
    g_manager = std::make_unique<MovieManager>();
    return true;
}

void MovieManager::Destroy()
{
    if (g_manager == nullptr)
    {
        return;
    }
    for (const std::string& name : g_manager->m_open)
    {
        dbTracef("MOVIE -- Closing movie '%s'", name.c_str());
    }
    g_manager.reset();
}

MovieManager* MovieManager::Instance()
{
    return g_manager.get();
}

bool MovieManager::Open(const std::string& name)
{
    if (name.empty() || std::find(m_open.begin(), m_open.end(), name) != m_open.end())
    {
        return false;
    }
    m_open.push_back(name);
    return true;
}

bool MovieManager::Close(const std::string& name)
{
    const auto found = std::find(m_open.begin(), m_open.end(), name);
    if (found == m_open.end())
    {
        return false;
    }
    m_open.erase(found);
    return true;
}
