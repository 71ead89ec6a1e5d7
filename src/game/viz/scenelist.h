#pragma once

// The scene list of the visualisation layer: the scenes that are drawn, in drawing order. One
// list, created by the "Scene" start-up step. Main thread.

#include <string>
#include <vector>

class SceneList
{
public:
    static void Create();
    static void Destroy();
    // Null before Create and after Destroy.
    static SceneList* Instance();

    void AddScene(const std::string& name);
    bool RemoveScene(const std::string& name);
    const std::vector<std::string>& GetScenes() const { return m_scenes; }

private:
    std::vector<std::string> m_scenes;
};
