/*
 * Collects the mesh models of a group, maps detail levels to model indexes, and reads and writes
 * the group's chunk. While reading, AddModel enters each model under its level, and FillLevelGaps
 * completes the table once the last model is in. The bag lists the models without owning them, so
 * a failed read retires them and their parts before the group is destroyed. Bounds, vertex counts
 * and splash samples cover the whole model list, not just the model drawn at one level.
 */
#include "shared/renderanim/meshmodelgroup.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/debug/content.h"
#include "engine/math/boxes.h"
#include "shared/renderanim/meshinstancemodelgroup.h"
#include "shared/renderanim/objectbag.h"
#include "shared/renderanim/renderanim.h"
#include "shared/renderanim/splashsampler.h"

namespace ra
{
namespace
{
constexpr fs::ChunkId kGroupChunk(MeshModelGroupLoad::kChunkId);
constexpr int kContentModels = 1;

int32_t ClampLevel(int32_t level)
{
    return std::clamp(level, 0, MeshModelGroup::kLevelCount - 1);
}
}  // namespace

MeshModelGroup::MeshModelGroup() = default;
MeshModelGroup::~MeshModelGroup() = default;

void MeshModelGroup::AddModel(std::unique_ptr<MeshModel> model)
{
    const int32_t level = ClampLevel(model->GetDetailLevel());
    // The list size before push_back is the index the new model will get. A model replaced at its
    // level stays in the list and still counts for bounds, vertices and saving.
    m_levels[static_cast<size_t>(level)] = static_cast<int32_t>(m_models.size());
    m_levelFilled[static_cast<size_t>(level)] = true;
    m_models.push_back(std::move(model));
}

MeshModel* MeshModelGroup::GetModel(uint32_t index) const
{
    return index < m_models.size() ? m_models[index].get() : nullptr;
}

int32_t MeshModelGroup::GetModelIndexForLevel(int32_t level) const
{
    // In a group without models this gives 0, for which GetModel returns null.
    return m_levels[static_cast<size_t>(ClampLevel(level))];
}

void MeshModelGroup::FillLevelGaps()
{
    // Going upwards lets one model fill a run of gaps. With model 0 at level 0 and model 1 at
    // level 2, the table 0,0,1,0,0 becomes 0,0,1,1,1. Level 0 has nothing below it and, without a
    // model of its own, keeps index 0, the first model added. The filled flags are not changed, so
    // copied entries are worked out again if this is called after another AddModel.
    for (size_t level = 1; level < m_levels.size(); ++level)
    {
        if (!m_levelFilled[level])
        {
            m_levels[level] = m_levels[level - 1];
        }
    }
}

std::unique_ptr<MeshInstance> MeshModelGroup::CreateInstance(int32_t leafIndex,
                                                             const MeshInstance* /*source*/)
{
    return std::make_unique<MeshInstanceModelGroup>(this, leafIndex);
}

bool MeshModelGroup::Prepare()
{
    for (const auto& model : m_models)
    {
        model->Prepare();
    }
    return true;
}

bool MeshModelGroup::GetBounds(const RunTimeStruct::Buffer& animation, const MeshInstance* instance,
                               Math::OBBf& out) const
{
    if (m_models.empty())
    {
        return false;
    }
    for (size_t i = 0; i < m_models.size(); ++i)
    {
        Math::OBBf box;
        if (!m_models[i]->GetBounds(animation, instance, box))
        {
            return false;
        }
        // As in MeshModel::GetBounds, out is complete only when true is returned.
        out = i == 0 ? box : Math::OBBUnionBounds(out, box);
    }
    return true;
}

uint32_t MeshModelGroup::GetVertexCount() const
{
    uint32_t count = 0;
    for (const auto& model : m_models)
    {
        count += model->GetVertexCount();
    }
    return count;
}

void MeshModelGroup::CollectSplashSamplers(SplashSampleTable& table, uint32_t node,
                                           float density) const
{
    for (size_t j = 0; j < m_models.size(); ++j)
    {
        const MeshModel* model = m_models[j].get();
        for (uint32_t part = 0; part < model->GetPartCount(); ++part)
        {
            SplashSampleRecord record;
            // The part is set first because the sampler gets nothing but the record and the
            // density.
            record.subMesh = model->GetPart(part);
            SplashSampler::Instance().SampleSubMesh(record, density);
            // The table only grows, so samples of other nodes are kept. For node 3 an empty table
            // gets four rows, the first three empty. Calling this again for the same node appends
            // a second set of records.
            if (table.size() <= node)
            {
                table.resize(node + 1);
            }
            if (table[node].size() <= j)
            {
                table[node].resize(j + 1);
            }
            table[node][j].push_back(std::move(record));
        }
    }
}

std::unique_ptr<MeshModelGroup> ReadMeshModelGroupChunk(fs::Chunky& reader, ObjectBag& bag)
{
    auto group = std::make_unique<MeshModelGroup>();
    const fs::Chunky::ChunkHeader folder =
        reader.ReadFolderChunk(kGroupChunk, MeshModelGroupLoad::kVersion);
    if (folder.GetVersion() < 1 || folder.GetVersion() > MeshModelGroupLoad::kVersion)
    {
        throw fs::Chunky::Exception("IMDG chunk of unknown version " +
                                    std::to_string(folder.GetVersion()));
    }
    group->SetName(folder.GetName().c_str());

    try
    {
        fs::Chunky::ChunkHeader next;
        while (reader.PeekNextChunk(next, true))
        {
            std::unique_ptr<Mesh> mesh = MeshLoaderRegistry::Instance().LoadObject(reader, bag);
            auto* model = dynamic_cast<MeshModel*>(mesh.get());
            if (model == nullptr)
            {
                throw std::runtime_error("Mesh model group '" + folder.GetName() + "': its part '" +
                                         mesh->GetName() + "' is not a mesh model");
            }
            // Only the table entry is clamped: the model keeps its own level, so a model of level
            // 5 is drawn at 4 but saved as 5 again.
            const int32_t level = model->GetDetailLevel();
            if (level < 0 || level >= MeshModelGroup::kLevelCount)
            {
                dbContent::LogMessage(dbContent::MT_Note, kContentModels, model->GetName(),
                                      "Detail level %d is out of range; drawn at level %d", level,
                                      std::clamp(level, 0, MeshModelGroup::kLevelCount - 1));
            }
            mesh.release();
            group->AddModel(std::unique_ptr<MeshModel>(model));
            bag.GetMeshes().Append(model, false);
        }
    }
    catch (...)
    {
        // The models die with the group: the bag must not find them, or their parts, any more.
        for (uint32_t i = 0; i < group->GetModelCount(); ++i)
        {
            bag.GetMeshes().Retire(group->GetModel(i));
            // The parts were listed in the bag when their model was read, so retiring the model
            // alone would leave entries pointing to destroyed meshes.
            RetireParts(*group->GetModel(i), bag);
        }
        throw;
    }
    // This has to wait for the last model, since models may come in any level order.
    group->FillLevelGaps();
    reader.PopChunk();
    return group;
}

void WriteMeshModelGroupChunk(fs::Chunky& writer, const MeshModelGroup& group)
{
    writer.WriteFolderChunkName(kGroupChunk, MeshModelGroupLoad::kVersion, group.GetName());
    // List order is kept because the reader rebuilds the table from it: of two models with the
    // same level, the later one must win again.
    for (uint32_t i = 0; i < group.GetModelCount(); ++i)
    {
        MeshLoaderRegistry::Instance().SaveObject(writer, *group.GetModel(i));
    }
    writer.PopChunk();
}
}  // namespace ra
