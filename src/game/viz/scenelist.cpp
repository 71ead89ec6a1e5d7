/*
 * Keeps the one SceneList and its names: additions go at the end, duplicates included, and a
 * removal takes the first match and keeps the rest in order.
 */
#include "game/viz/scenelist.h"

#include <algorithm>
#include <memory>

namespace
{
std::unique_ptr<SceneList> g_list;
}  // namespace

void SceneList::Create()
{
    // A second call frees the old list and starts an empty one.
    g_list = std::make_unique<SceneList>();
}

void SceneList::Destroy()
{
    g_list.reset();
}

SceneList* SceneList::Instance()
{
    return g_list.get();
}

void SceneList::AddScene(const std::string& name)
{
    m_scenes.push_back(name);
}

bool SceneList::RemoveScene(const std::string& name)
{
    const auto found = std::find(m_scenes.begin(), m_scenes.end(), name);
    if (found == m_scenes.end())
    {
        return false;
    }
    m_scenes.erase(found);
    return true;
}
