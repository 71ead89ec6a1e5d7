#pragma once

// The splats of the simulation's terrain deformation on the drawn ground. The deformation
// manager numbers its splats inside the step; this layer hands each request to the animator
// dispatch queue, and at the frame boundary, on the main thread, makes, removes or clears the
// splats of the terrain's splat compositor, mapping the manager's numbers to the compositor's
// handles. Nothing here is read back by the simulation.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "game/gamemod/mod/modterraindeformation.h"
#include "shared/renderanim/splatcompositorinterface.h"

class TerrainSplatLayer : public ModTerrainDeformation::SplatLayer
{
public:
    // Over the compositor (not owned); it must outlive the calls the queue still holds, or
    // Detach must have run first.
    explicit TerrainSplatLayer(SplatCompositorInterface& splats);
    ~TerrainSplatLayer() override;
    TerrainSplatLayer(const TerrainSplatLayer&) = delete;
    TerrainSplatLayer& operator=(const TerrainSplatLayer&) = delete;

    // Any thread (the step's): queued for the frame boundary.
    void CreateSplat(ModTerrainDeformation::SplatHandle handle, const std::string& name,
                     const Splat& splat) override;
    void DeleteSplat(ModTerrainDeformation::SplatHandle handle) override;
    void PrecacheSplat(const std::string& name) override;
    void ClearArea(const Math::Vector3f& position, float radius) override;

    // Calls still queued do nothing after this.
    void Detach();

    // Main thread: the splats the layer made that still exist.
    size_t GetLiveCount() const;

private:
    struct State
    {
        SplatCompositorInterface* splats = nullptr;
        std::unordered_map<ModTerrainDeformation::SplatHandle, SplatCompositorInterface::Handle>
            made;
    };
    std::shared_ptr<State> m_state;
};
