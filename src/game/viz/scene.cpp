/*
 * Owns the scenes of the running game in one global registry and runs them in two passes, first
 * the timed drawing, then the finishing steps. Each entry ties a scene to its profiling block and
 * an active flag, so a scene that is switched off keeps its place in the order.
 * CreateSceneRegistry has to come before AddScene. Adding and clearing also keep the separate
 * SceneList in step when one exists.
 */
#include "game/viz/scene.h"

#include <cstdio>
#include <vector>

#include "engine/base/asciicase.h"
#include "engine/util/perfblock.h"
#include "engine/util/statgraph.h"
#include "game/viz/scenelist.h"

namespace
{
struct SceneEntry
{
    bool active = true;
    std::unique_ptr<Scene::Scene> scene;
    std::unique_ptr<PerfBlock> timer;
};

struct SceneRegistry
{
    std::vector<SceneEntry> entries;
};

std::unique_ptr<SceneRegistry> g_registry;

// "Scene_<name>", cut to 255 characters.
std::string BlockName(const char* sceneName)
{
    char name[256];
    std::snprintf(name, sizeof(name), "Scene_%s", sceneName != nullptr ? sceneName : "");
    return name;
}

bool SameName(const char* a, const char* b)
{
    return base::EqualsNoCase(a != nullptr ? a : "", b != nullptr ? b : "");
}

// The pointer leads into the registry's vector, so it is good only until entries are added or
// cleared.
const SceneEntry* FindEntry(const char* name)
{
    if (g_registry == nullptr || name == nullptr)
    {
        return nullptr;
    }
    for (const SceneEntry& entry : g_registry->entries)
    {
        if (SameName(entry.scene->GetName(), name))
        {
            return &entry;
        }
    }
    return nullptr;
}
}  // namespace

void CreateSceneRegistry()
{
    if (g_registry == nullptr)
    {
        g_registry = std::make_unique<SceneRegistry>();
    }
}

void DestroySceneRegistry()
{
    ClearScenes();
    g_registry.reset();
}

bool HasSceneRegistry()
{
    return g_registry != nullptr;
}

void AddScene(std::unique_ptr<Scene::Scene> scene)
{
    // The parameter owns the scene, so without a registry the scene is destroyed on return.
    if (g_registry == nullptr || scene == nullptr)
    {
        return;
    }
    SceneEntry entry;
    entry.timer = std::make_unique<PerfBlock>(BlockName(scene->GetName()).c_str());
    // The visualisation layer's scene list names the scenes drawn (the engine's
    // "scene_togglestatgraph" goes through it).
    if (SceneList* list = SceneList::Instance())
    {
        list->AddScene(scene->GetName());
    }
    // Moved last, because the timer and the scene list above still read the name through `scene`.
    entry.scene = std::move(scene);
    g_registry->entries.push_back(std::move(entry));
}

Scene::Scene* FindScene(const char* name)
{
    const SceneEntry* entry = FindEntry(name);
    return entry != nullptr ? entry->scene.get() : nullptr;
}

void SetSceneActive(Scene::Scene* scene, bool active)
{
    if (g_registry == nullptr || scene == nullptr)
    {
        return;
    }
    for (SceneEntry& entry : g_registry->entries)
    {
        // Only addresses are compared, so the scene passed in is not dereferenced.
        if (entry.scene.get() == scene)
        {
            entry.active = active;
        }
    }
}

void SetAllScenesActive(bool active)
{
    if (g_registry == nullptr)
    {
        return;
    }
    for (SceneEntry& entry : g_registry->entries)
    {
        entry.active = active;
    }
}

void RunActiveScenes()
{
    if (g_registry == nullptr)
    {
        return;
    }
    // By index: a scene may add scenes while it draws (they run from the next frame on).
    std::vector<SceneEntry>& entries = g_registry->entries;
    const size_t count = entries.size();
    for (size_t i = 0; i < count && i < entries.size(); ++i)
    {
        if (entries[i].active)
        {
            // The entry is looked up by index at each step: a scene added during Render can move
            // the vector's storage, which would leave a held reference dangling.
            entries[i].timer->Start();
            entries[i].scene->Render();
            entries[i].timer->Stop();
        }
    }
    // Every scene has drawn: the finishing steps see all of it.
    for (size_t i = 0; i < count && i < entries.size(); ++i)
    {
        // The flag is read again here. A scene switched off during the first pass is not finished,
        // and one switched on after its turn is finished without having drawn.
        if (entries[i].active)
        {
            entries[i].scene->Finish();
        }
    }
}

void ClearScenes()
{
    if (g_registry == nullptr)
    {
        return;
    }
    // Taken out first: a scene's destructor sees an empty registry.
    std::vector<SceneEntry> entries = std::move(g_registry->entries);
    g_registry->entries.clear();
    if (SceneList* list = SceneList::Instance())
    {
        for (const SceneEntry& entry : entries)
        {
            // The names come from the scenes themselves, so they have to be removed from the list
            // before the scenes are destroyed below.
            list->RemoveScene(entry.scene->GetName());
        }
    }
    entries.clear();
}

void ToggleSceneStats()
{
    if (g_registry == nullptr)
    {
        return;
    }
    for (const SceneEntry& entry : g_registry->entries)
    {
        const StatGraph::Handle channel = entry.timer->GetChannel();
        // Each channel is flipped on its own, so a mix of shown and hidden graphs stays a mix,
        // inverted.
        StatGraph::ChannelEnable(channel, !StatGraph::ChannelEnabled(channel));
    }
}

int32_t GetSceneCount()
{
    return g_registry != nullptr ? static_cast<int32_t>(g_registry->entries.size()) : 0;
}

const char* GetSceneName(int32_t index)
{
    if (g_registry == nullptr || index < 0 || index >= GetSceneCount())
    {
        return nullptr;
    }
    return g_registry->entries[static_cast<size_t>(index)].scene->GetName();
}

double GetSceneMilliseconds(const char* name)
{
    const SceneEntry* entry = FindEntry(name);
    // The block reports seconds: 0.004 becomes 4.0 milliseconds.
    return entry != nullptr ? entry->timer->GetSeconds() * 1000.0 : 0.0;
}
