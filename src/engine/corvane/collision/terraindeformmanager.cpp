#include "engine/corvane/collision/terraindeformmanager.h"

#include <algorithm>
#include <memory>

#include "engine/corvane/collision/heightfield.h"
#include "engine/corvane/collision/terrainmanager.h"
#include "engine/numbrel/detmath.h"

namespace
{
std::unique_ptr<TerrainDeformManager> g_manager;

// Lowers the samples inside the rotated ellipse of the shape around the centre.
void Deform(HeightField& field, const Math::Vector2f& centre, float rotation,
            const TerrainDeformShape& shape)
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
                field.SetHeightAt(column, row,
                                  field.GetHeightAt(column, row) - shape.depth * (1.0f - q));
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
                                            const TerrainDeformDesc& description)
{
    const auto shape = m_shapes.find(description.name);
    if (shape != m_shapes.end() && IsRegistered(description.name))
    {
        m_batch.push_back({centre, rotation, shape->second});
    }
}

void TerrainDeformManager::ExecuteDeformations(TerrainManager& terrain)
{
    std::vector<Batched> batch;
    batch.swap(m_batch);
    for (const Batched& deformation : batch)
    {
        Deform(terrain.GetHeightFieldForDeformation(), deformation.centre, deformation.rotation,
               deformation.shape);
        terrain.GetDeformationInterface().NotifyApplied(m_nextID++);
    }
}
