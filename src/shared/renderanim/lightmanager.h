#pragma once

// The object-lighting manager: the single instance that the render-animation module makes at
// start-up and destroys at shutdown. Main thread.

class LightManager
{
public:
    // Makes the manager; false (and nothing changed) when one exists already.
    static bool Create();
    // Deletes the manager; nothing when there is none.
    static void Destroy();
    // Null when none exists.
    static LightManager* Instance();

    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;
    ~LightManager() = default;

private:
    LightManager() = default;
};
