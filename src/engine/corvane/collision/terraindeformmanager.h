#pragma once

// The deformations of the simulation terrain: named crater shapes, registered before use, that
// lower the world's height field around a centre under a rotation. Deformations are batched and
// then executed together, in batch order, into the terrain's heights; the terrain's observers
// hear of each. One process-wide manager, from the mod start-up's "TerrainDeformManager" entry
// to its unload. Simulation thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"

class TerrainManager;

// What a blueprint asks for: the deformation's name, its rotation (radians) or a random one,
// and how the shape is scaled: its depth by the vertical scale, its half extents by the scale.
// The deform type, the limited flag and the cover type travel with it for the visual side.
struct TerrainDeformDesc
{
    enum DeformType : int32_t
    {
        DT_Additive = 0,
        DT_AdditiveFromCenter = 1,
        DT_AdditiveFromAverage = 2,
        DT_AdditiveFromMin = 3,
    };

    std::string name;
    float rotation = 0.0f;
    bool randomRotation = false;
    float verticalScale = 1.0f;
    int32_t deformType = DT_Additive;
    bool limited = true;
    int32_t coverType = 0;
    Math::Vector2f scale{1.0f, 1.0f};
};

// What undoes one applied deformation: the height samples it changed and by how much. Undoing
// adds the changes back, so deformations applied after it keep their own share.
struct TerrainDeformUndo
{
    struct Sample
    {
        int32_t column;
        int32_t row;
        float change;
    };
    std::vector<Sample> samples;
    int32_t id = -1;  // the application's number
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

    // Receives the undo record of a batched deformation once it is applied.
    using UndoSink = std::function<void(std::unique_ptr<TerrainDeformUndo>)>;

    // Adds one deformation to the batch; a name without a registered shape is left out (and
    // the sink is never called).
    void BatchDeformation(const Math::Vector2f& centre, float rotation,
                          const TerrainDeformDesc& description, UndoSink undo = {});
    // Applies the batch in order to the terrain's heights and empties it; the terrain's
    // observers hear of each application.
    void ExecuteDeformations(TerrainManager& terrain);

    // Gives the samples their changes back; the terrain's observers hear of it. Samples
    // outside the terrain's field are skipped.
    void UndoDeformation(TerrainManager& terrain, const TerrainDeformUndo& undo);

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
        UndoSink undo;
    };

    std::map<std::string, TerrainDeformShape, std::less<>> m_shapes;
    std::set<std::string, std::less<>> m_registered;
    std::vector<Batched> m_batch;
    int32_t m_nextID = 0;
};
