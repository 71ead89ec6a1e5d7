#pragma once

// A mesh model group: owned mesh models, one per detail level it has, and a table from each
// detail level 0 to 4 to the model drawn at it (a level without a model of its own takes the
// model of the level below). Instanced as MeshInstanceModelGroup. Stored as an "IMDG" folder
// chunk (docs/formats/model.md), read and written by MeshModelGroupLoad.
//
// Read-only once read; main thread.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "shared/renderanim/mesh.h"
#include "shared/renderanim/meshmodel.h"

namespace ra
{
class ObjectBag;
struct SplashSampleRecord;

// Sampling records of a render model, by node of its main mesh group, then by model of that
// node's model group; filled on demand by CollectSplashSamplers.
using SplashSampleTable = std::vector<std::vector<std::vector<SplashSampleRecord>>>;

class MeshModelGroup : public Mesh
{
public:
    static constexpr int32_t kLevelCount = 5;

    MeshModelGroup();
    ~MeshModelGroup() override;

    // Models
    // Appends the model and makes it the model of its detail level (clamped to
    // 0..kLevelCount - 1); a later model of the same level replaces an earlier one.
    void AddModel(std::unique_ptr<MeshModel> model);
    uint32_t GetModelCount() const { return static_cast<uint32_t>(m_models.size()); }
    MeshModel* GetModel(uint32_t index) const;
    // The index of the model drawn at `level` (clamped to 0..kLevelCount - 1).
    int32_t GetModelIndexForLevel(int32_t level) const;
    const std::array<int32_t, kLevelCount>& GetLevelTable() const { return m_levels; }
    // Gives each level without a model of its own the model of the level below.
    void FillLevelGaps();

    // Mesh
    // A MeshInstanceModelGroup with a binding list per model; the source is ignored.
    std::unique_ptr<MeshInstance> CreateInstance(int32_t leafIndex,
                                                 const MeshInstance* source) override;
    bool Prepare() override;
    // The union of the models' boxes; false when any model has none (or there are none).
    bool GetBounds(const RunTimeStruct::Buffer& animation, const MeshInstance* instance,
                   Math::OBBf& out) const override;
    uint32_t GetVertexCount() const override;

    // Samples every part of every model for rain splashes at `density`, appending one record
    // per part to table[node][model index].
    void CollectSplashSamplers(SplashSampleTable& table, uint32_t node, float density) const;

private:
    std::vector<std::unique_ptr<MeshModel>> m_models;
    std::array<int32_t, kLevelCount> m_levels{};    // model index per detail level
    std::array<bool, kLevelCount> m_levelFilled{};  // whether a model of that level was added
};

// The "IMDG" chunk of a mesh model group.
// Its reader and writer; the loader below forwards to them (see its comments).
std::unique_ptr<MeshModelGroup> ReadMeshModelGroupChunk(fs::Chunky& reader, ObjectBag& bag);
void WriteMeshModelGroupChunk(fs::Chunky& writer, const MeshModelGroup& group);

struct MeshModelGroupLoad
{
    using Object = MeshModelGroup;
    static constexpr uint32_t kChunkId = fs::ChunkId("IMDG").Value();
    static constexpr uint32_t kVersion = 3;

    // Reads the folder at the reader's position; its models are also listed in the bag, not
    // owned by it. A model of a detail level above the last is filed under the last, with a
    // content message. Throws on anything it cannot read.
    static std::unique_ptr<MeshModelGroup> Load(fs::Chunky& reader, ObjectBag& bag)
    {
        return ReadMeshModelGroupChunk(reader, bag);
    }
    // The level table is not stored: the reader rebuilds it from the models' levels.
    static void Save(fs::Chunky& writer, const MeshModelGroup& group)
    {
        WriteMeshModelGroupChunk(writer, group);
    }
};
}  // namespace ra
