#pragma once

// The terrain's water reflection, driven every frame from the atmosphere of the world it was
// made with. One instance for the process; with the null render device it has nothing to
// scroll. It forgets its world when that world is destroyed, and takes the next match's. It
// hears the frame as an observer of the visual manager of the match that made or took it.

#include "game/viz/vizobserver.h"

class EngineWorld;

class WaterReflectionManager : public Viz::Observer
{
public:
    // Makes the instance on the first call. Later calls keep the instance and its world, unless
    // that world was destroyed: then the new one is taken. Each call joins the observers of
    // the visual manager when one exists. Always true.
    static bool CreateWaterReflection(EngineWorld& engineWorld);
    static WaterReflectionManager* Instance();
    // Called by EngineWorld::Destroy: a reflection made with that world forgets it.
    static void ForgetWorld(const EngineWorld& engineWorld);

    const EngineWorld* GetEngineWorld() const { return m_engineWorld; }

    // The per-frame tick; scrolls nothing without a render device.
    void OnUpdate(float seconds) override;

private:
    explicit WaterReflectionManager(EngineWorld& engineWorld) : m_engineWorld(&engineWorld) {}

    EngineWorld* m_engineWorld;
};
