#include "engine/corvane/collision/terraindeformmanager.h"

#include <algorithm>
#include <memory>

#include "engine/corvane/collision/heightfield.h"
#include "engine/corvane/collision/terrainmanager.h"
#include "engine/numbrel/detmath.h"

namespace
{
std::unique_ptr<TerrainDeformManager> g_manager;

// Lowers the samples inside the rotated ellipse of the shape around the centre; each change is
// recorded when a record is given.
void Deform(HeightField& field, const Math::Vector2f& centre, float rotation,
            const TerrainDeformShape& shape, TerrainDeformUndo* undo)
{
    const float halfWidth = std::max(shape.halfWidth, 1e-3f);
    const float halfLength = std::max(shape.halfLength, 1e-3f);
    const float reach = std::max(halfWidth, halfLength);
    const float spacing = field.GetSpacing();
    const float minX = field.GetMinX();
    const float minZ = field.GetMinZ();
    // The sample columns and rows whose positions may lie within reach, clamped to the field.
    const auto first = [spacing](float from, float low)
    { return static_cast<int32_t>(Numbrel::Floor((from - low) / spacing)); };
    const int32_t c0 = std::max(0, first(centre.x - reach, minX));
    const int32_t c1 = std::min(field.GetWidth() - 1, first(centre.x + reach, minX) + 1);
    const int32_t r0 = std::max(0, first(centre.y - reach, minZ));
    const int32_t r1 = std::min(field.GetHeight() - 1, first(centre.y + reach, minZ) + 1);
    const float cosR = Numbrel::Cos(rotation);
    const float sinR = Numbrel::Sin(rotation);
    for (int32_t row = r0; row <= r1; ++row)
    {
        const float dz = minZ + static_cast<float>(row) * spacing - centre.y;
        for (int32_t column = c0; column <= c1; ++column)
        {
            const float dx = minX + static_cast<float>(column) * spacing - centre.x;
            const float lx = (cosR * dx + sinR * dz) / halfWidth;
            const float lz = (cosR * dz - sinR * dx) / halfLength;
            const float q = lx * lx + lz * lz;
            if (q < 1.0f)
            {
                const float before = field.GetHeightAt(column, row);
                field.SetHeightAt(column, row, before - shape.depth * (1.0f - q));
                if (undo != nullptr)
                {
                    undo->samples.push_back({column, row, field.GetHeightAt(column, row) - before});
                }
            }
        }
    }
}
}  // namespace

bool TerrainDeformManager::Create()
{
    g_manager = std::make_unique<TerrainDeformManager>();
    return true;
}

void TerrainDeformManager::Destroy()
{
    g_manager.reset();
}

TerrainDeformManager* TerrainDeformManager::i()
{
    return g_manager.get();
}

void TerrainDeformManager::DefineShape(const std::string& name, const TerrainDeformShape& shape)
{
    m_shapes[name] = shape;
}

int32_t TerrainDeformManager::RegisterDeformation(std::string_view name)
{
    if (m_shapes.find(name) == m_shapes.end())
    {
        return RR_Failed;
    }
    return m_registered.emplace(name).second ? RR_Registered : RR_Known;
}

bool TerrainDeformManager::IsRegistered(std::string_view name) const
{
    return m_registered.find(name) != m_registered.end();
}

void TerrainDeformManager::BatchDeformation(const Math::Vector2f& centre, float rotation,
                                            const TerrainDeformDesc& description, UndoSink undo)
{
    const auto shape = m_shapes.find(description.name);
    if (shape != m_shapes.end() && IsRegistered(description.name))
    {
        TerrainDeformShape scaled = shape->second;
        scaled.depth *= description.verticalScale;
        scaled.halfWidth *= description.scale.x;
        scaled.halfLength *= description.scale.y;
        m_batch.push_back({centre, rotation, scaled, std::move(undo)});
    }
}

void TerrainDeformManager::ExecuteDeformations(TerrainManager& terrain)
{
    std::vector<Batched> batch;
    batch.swap(m_batch);
    for (Batched& deformation : batch)
    {
        std::unique_ptr<TerrainDeformUndo> undo;
        if (deformation.undo)
        {
            undo = std::make_unique<TerrainDeformUndo>();
            undo->id = m_nextID;
        }
        Deform(terrain.GetHeightFieldForDeformation(), deformation.centre, deformation.rotation,
               deformation.shape, undo.get());
        terrain.GetDeformationInterface().NotifyApplied(m_nextID++);
        if (deformation.undo)
        {
            deformation.undo(std::move(undo));
        }
    }
}

void TerrainDeformManager::UndoDeformation(TerrainManager& terrain, const TerrainDeformUndo& undo)
{
    HeightField& field = terrain.GetHeightFieldForDeformation();
    for (const TerrainDeformUndo::Sample& sample : undo.samples)
    {
        if (sample.column >= 0 && sample.row >= 0 && sample.column < field.GetWidth() &&
            sample.row < field.GetHeight())
        {
            field.SetHeightAt(sample.column, sample.row,
                              field.GetHeightAt(sample.column, sample.row) - sample.change);
        }
    }
    terrain.GetDeformationInterface().NotifyUndone(undo.id);
}
