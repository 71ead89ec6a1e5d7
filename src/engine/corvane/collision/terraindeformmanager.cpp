/*
 * Queues named deformations and hands them to the terrain later. Registering a name loads its kind
 * through the reader; batching copies that kind, with the request's vertical scale, into the
 * batch; executing passes each request to the terrain and its undo record to the sink. The kind
 * carries the arithmetic for a sample's new height, while the manager only queues, counts and
 * passes on. The manager and the reader are separate globals, so replacing or destroying the
 * manager leaves the reader installed.
 */
#include "engine/corvane/collision/terraindeformmanager.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace
{
std::unique_ptr<TerrainDeformManager> g_manager;
TerrainDeformManager::KindReader g_reader;

// Relies on the enumerators running from 0 to 3 without a gap.
bool IsKnownDeformType(int32_t type)
{
    return type >= TerrainDeformDesc::DT_Additive && type <= TerrainDeformDesc::DT_AdditiveFromMin;
}
}  // namespace

// ---- kinds ----

bool TerrainDeformKind::Make(Definition definition, TerrainDeformKind& kind, std::string& error)
{
    // The sides are checked before the cell count is formed, which keeps the product at 65536 or
    // less and the reserve below at four times that.
    const auto side = [](int32_t value) { return value >= 1 && value <= kMaxMapSide; };
    if (!side(definition.mapWidth) || !side(definition.mapHeight))
    {
        error = "the map is " + std::to_string(definition.mapWidth) + " x " +
                std::to_string(definition.mapHeight) + ", not within 1 .. " +
                std::to_string(kMaxMapSide) + " a side";
        return false;
    }
    const size_t layerCount = definition.layers.size();
    if (layerCount < 1 || layerCount > static_cast<size_t>(kMaxLayers))
    {
        error = "the kind has " + std::to_string(layerCount) + " layers, not 1 .. " +
                std::to_string(kMaxLayers);
        return false;
    }
    const size_t cells =
        static_cast<size_t>(definition.mapWidth) * static_cast<size_t>(definition.mapHeight);
    auto values = std::make_shared<std::vector<float>>();
    values->reserve(cells * layerCount);
    for (size_t layer = 0; layer < layerCount; ++layer)
    {
        const std::vector<float>& layerValues = definition.layers[layer];
        if (layerValues.size() != cells)
        {
            error = "layer " + std::to_string(layer + 1) + " has " +
                    std::to_string(layerValues.size()) + " values, not " + std::to_string(cells);
            return false;
        }
        for (const float value : layerValues)
        {
            // The negated comparison also refuses NaN, which compares false with everything; the
            // radius test below is written the same way.
            if (!(std::fabs(value) <= kMaxValue))
            {
                error = "layer " + std::to_string(layer + 1) + " holds a value beyond +-100";
                return false;
            }
        }
        values->insert(values->end(), layerValues.begin(), layerValues.end());
    }
    if (!IsKnownDeformType(definition.deformType))
    {
        error = "unknown deform type " + std::to_string(definition.deformType);
        return false;
    }
    if (definition.coverKind < kNoCover || definition.coverKind > kMaxCoverKind)
    {
        error = "cover kind " + std::to_string(definition.coverKind) + " is not within -1 .. " +
                std::to_string(kMaxCoverKind);
        return false;
    }
    if (!(definition.coverRadius >= 0.0f && definition.coverRadius <= kMaxCoverRadius))
    {
        error = "the cover radius is not within 0 .. 256";
        return false;
    }
    // The first write to `kind` comes after the last check, so a step that can fail belongs above
    // this line.
    kind.m_values = std::move(values);
    kind.m_mapWidth = definition.mapWidth;
    kind.m_mapHeight = definition.mapHeight;
    kind.m_layerCount = static_cast<int32_t>(layerCount);
    kind.m_deformType = definition.deformType;
    kind.m_limited = definition.limited;
    kind.m_coverKind = definition.coverKind;
    kind.m_coverRadius = definition.coverRadius;
    kind.m_verticalScale = 1.0f;
    return true;
}

// Sets the scale rather than multiplying it: a copy at 2 asked for 3 ends at 3, and 20 ends at 16.
TerrainDeformKind TerrainDeformKind::WithVerticalScale(float scale) const
{
    TerrainDeformKind scaled = *this;
    scaled.m_verticalScale =
        std::isfinite(scale) ? std::clamp(scale, -kMaxVerticalScale, kMaxVerticalScale) : 0.0f;
    return scaled;
}

float TerrainDeformKind::NewHeight(int32_t layer, int32_t mapX, int32_t mapY, float current,
                                   float centre, float average, float lowest) const
{
    // On a map 4 wide and 3 high, layer 1, cell (2, 1) is (1 * 3 + 1) * 4 + 2 = 18. The index is
    // not range-checked, and a default-constructed kind has no map to read.
    const size_t index = (static_cast<size_t>(layer) * static_cast<size_t>(m_mapHeight) +
                          static_cast<size_t>(mapY)) *
                             static_cast<size_t>(m_mapWidth) +
                         static_cast<size_t>(mapX);
    const float value = (*m_values)[index] * m_verticalScale;
    // With a value of 1, a current height of 5 and a centre of 3, the additive type gives 6 and
    // the centre type 4. The three named cases ignore the current height, so a value of 0 levels
    // the ground to their reference instead of leaving it alone.
    switch (m_deformType)
    {
        case TerrainDeformDesc::DT_AdditiveFromCenter:
            return centre + value;
        case TerrainDeformDesc::DT_AdditiveFromAverage:
            return average + value;
        case TerrainDeformDesc::DT_AdditiveFromMin:
            return lowest + value;
        default:
            return current + value;
    }
}

// ---- the manager ----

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

void TerrainDeformManager::SetKindReader(KindReader reader)
{
    g_reader = std::move(reader);
}

void TerrainDeformManager::DefineKind(const std::string& name, TerrainDeformKind kind)
{
    m_kinds.insert_or_assign(name, std::move(kind));
}

// The pointer leads into the map: redefining the kind changes what it points at, and a reload that
// drops the kind ends its life.
const TerrainDeformKind* TerrainDeformManager::FindKind(std::string_view name) const
{
    const auto it = m_kinds.find(name);
    return it != m_kinds.end() ? &it->second : nullptr;
}

int32_t TerrainDeformManager::RegisterDeformation(std::string_view name)
{
    // A kind already put in by DefineKind needs no reader. A name whose kind a reload dropped is
    // still registered, so a successful read here answers RR_Known.
    if (FindKind(name) == nullptr)
    {
        TerrainDeformKind kind;
        if (name.empty() || !g_reader || !g_reader(std::string(name), kind))
        {
            return RR_Failed;
        }
        DefineKind(std::string(name), std::move(kind));
    }
    return m_registered.emplace(name).second ? RR_Registered : RR_Known;
}

bool TerrainDeformManager::IsRegistered(std::string_view name) const
{
    return m_registered.find(name) != m_registered.end();
}

void TerrainDeformManager::ReloadData()
{
    if (!g_reader)
    {
        return;
    }
    // In name order, so every machine reads alike.
    for (const std::string& name : m_registered)
    {
        TerrainDeformKind kind;
        if (g_reader(name, kind))
        {
            DefineKind(name, std::move(kind));
        }
        else
        {
            m_kinds.erase(name);
        }
    }
}

void TerrainDeformManager::BatchDeformation(const Math::Vector2f& centre, float rotation,
                                            const TerrainDeformDesc& description, UndoSink undo)
{
    // Both tests count: DefineKind alone registers nothing, and a registered name can lose its
    // kind in a reload. The request keeps its own copy, so a later reload does not alter it.
    const TerrainDeformKind* kind = FindKind(description.name);
    if (kind != nullptr && IsRegistered(description.name))
    {
        m_batch.push_back({centre, rotation, description.scale,
                           kind->WithVerticalScale(description.verticalScale), std::move(undo)});
    }
}

void TerrainDeformManager::ExecuteDeformations(SimTerrainDeformationInterface* terrain)
{
    // The batch is moved out first: a sink that batches another deformation then adds to the
    // emptied member, not to the vector being walked, and that request waits for the next call.
    std::vector<Batched> batch;
    batch.swap(m_batch);
    if (terrain == nullptr)
    {
        return;
    }
    for (Batched& request : batch)
    {
        const bool wantUndo = static_cast<bool>(request.undo);
        std::unique_ptr<TerrainDeformUndo> undo =
            terrain->Deform(request.centre.x, request.centre.y, request.size.x, request.size.y,
                            request.rotation, request.kind, wantUndo);
        ++m_applied;
        // The answer covers only the latest Deform, so it is read before the sink runs and before
        // the next request.
        if (terrain->WasLastDeformCapped())
        {
            ++m_limited;
        }
        if (wantUndo)
        {
            request.undo(std::move(undo));
        }
    }
}

bool TerrainDeformManager::UndoDeformation(SimTerrainDeformationInterface* terrain,
                                           TerrainDeformUndo* undo)
{
    return terrain != nullptr && terrain->Undo(undo);
}

void TerrainDeformManager::SetCounts(int32_t applied, int32_t limited)
{
    m_applied = applied;
    m_limited = limited;
}
