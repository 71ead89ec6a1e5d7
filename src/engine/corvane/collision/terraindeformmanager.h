#pragma once

// The deformations of the simulation terrain: named crater shapes, registered before use, that
// lower the world's height field around a centre under a rotation. Deformations are batched and
// then executed together, in batch order, into the terrain's heights; the terrain's observers
// hear of each. One process-wide manager, from the mod start-up's "TerrainDeformManager" entry
// to its unload. Simulation thread only.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"

class TerrainManager;

// What a blueprint asks for: the deformation's name, its rotation (radians) or a random one.
struct TerrainDeformDesc
{
    std::string name;
    float rotation = 0.0f;
    bool randomRotation = false;
};

// A crater: the terrain is lowered by depth x (1 - q) inside the ellipse of the half extents,
// q being the squared elliptic distance from the centre (0 at the centre, 1 on the rim).
struct TerrainDeformShape
{
    float halfWidth = 1.0f;   // along the rotated x axis
    float halfLength = 1.0f;  // along the rotated z axis
    float depth = 0.0f;
};

class TerrainDeformManager
{
public:
    enum RegisterResult : int32_t
    {
        RR_Registered = 0,  // first registration
        RR_Known = 1,       // registered before
        RR_Failed = 2,      // no deformation of that name
    };

    // The process-wide manager: made by Create, gone after Destroy; null in between.
    static bool Create();
    static void Destroy();
    static TerrainDeformManager* i();

    // The shapes the data defines by name; a second definition replaces the first.
    void DefineShape(const std::string& name, const TerrainDeformShape& shape);
    int32_t RegisterDeformation(std::string_view name);
    bool IsRegistered(std::string_view name) const;

    // Adds one deformation to the batch; a name without a registered shape is left out.
    void BatchDeformation(const Math::Vector2f& centre, float rotation,
                          const TerrainDeformDesc& description);
    // Applies the batch in order to the terrain's heights and empties it; the terrain's
    // observers hear of each application.
    void ExecuteDeformations(TerrainManager& terrain);

    size_t GetBatchedCount() const { return m_batch.size(); }
    int32_t GetAppliedCount() const { return m_nextID; }
    // A saved game continues the numbering of the notices.
    void SetAppliedCount(int32_t count) { m_nextID = count; }

private:
    struct Batched
    {
        Math::Vector2f centre;
        float rotation;
        TerrainDeformShape shape;
    };

    std::map<std::string, TerrainDeformShape, std::less<>> m_shapes;
    std::set<std::string, std::less<>> m_registered;
    std::vector<Batched> m_batch;
    int32_t m_nextID = 0;
};
