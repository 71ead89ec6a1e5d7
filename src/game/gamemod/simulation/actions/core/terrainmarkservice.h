#pragma once

// What the blueprint readers and the simulation ask of the mod's ground marks (craters and
// splats) without depending on the mod itself: the mod's terrain-deformation manager installs
// itself while it exists. Loaders hand it the names to precache; the terrain-hit placement
// queues deformations and undos through it (applied at the start of the next step on every
// machine), lays splats, names the terrain material under a point and tells the visual terrain
// layer where the ground changed. Simulation thread.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/corvane/collision/terraindeformmanager.h"
#include "engine/math/matrix.h"
#include "engine/math/vector.h"

class TerrainMarkService
{
public:
    virtual ~TerrainMarkService() = default;

    // The installed service; null when the mod has none.
    static TerrainMarkService* Instance();
    static void SetInstance(TerrainMarkService* service);

    // Precache lists
    virtual void AddDeformationName(const TerrainDeformDesc* description) = 0;
    virtual void AddSplatName(const std::string& name) = 0;

    // Ground changes, queued for the start of the next step.
    virtual void ApplyDeformation(const Math::Matrix43f& transform,
                                  const TerrainDeformDesc& description,
                                  TerrainDeformManager::UndoSink undo) = 0;
    virtual void UndoDeformation(std::unique_ptr<TerrainDeformUndo> undo) = 0;

    // Presentation: a splat decal (lifetime 0 stays, else ticks), the visual notice of a
    // change of the ground around a point.
    virtual uint32_t CreateSplat(const std::string& name, const Math::Vector3f& position,
                                 float size, int32_t lifetime, float rotation) = 0;
    virtual void NoticeTerrainChange(const Math::Vector3f& position, float radius) = 0;

    // The name of the terrain material at (x, z) ("" when unknown).
    virtual std::string GetTerrainMaterialName(float x, float z) const = 0;
};
