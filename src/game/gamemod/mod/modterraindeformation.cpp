#include "game/gamemod/mod/modterraindeformation.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <utility>

#include "engine/corvane/collision/terrainmanager.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/chunky.h"
#include "engine/numbrel/detmath.h"
#include "engine/platform/options.h"
#include "engine/util/fourletterid.h"
#include "game/gamemod/mod/groundmaterial.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "shared/assist/taskinterface.h"

namespace
{
std::unique_ptr<ModTerrainDeformation> g_instance;

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr uint32_t kSaveVersion = 2;
constexpr uint32_t kFirstSaveVersion = 1;  // without the scales
// Per changed sample: its index and height.
constexpr uint64_t kSampleBytes = 8;
// Per queued deformation: centre, rotation, the name's length, its rotation and flag.
constexpr uint64_t kPendingBytes = 4 * 3 + 4 + 4 + 1;
constexpr uint64_t kTimedSplatBytes = 8;
constexpr size_t kMaxNameLength = 256;

// The visual update of one applied deformation, for presentation.
class VisualDeformationTask : public TaskInterface::Task
{
public:
    VisualDeformationTask(ModTerrainDeformation::VisualDeformation visual,
                          const Math::Vector2f& centre, float rotation,
                          TerrainDeformDesc description)
        : m_visual(std::move(visual)),
          m_centre(centre),
          m_rotation(rotation),
          m_description(std::move(description))
    {
    }
    int GetChannel() const override { return TaskInterface::TC_Presentation; }
    void Execute() override
    {
        if (m_visual)
        {
            m_visual(m_centre, m_rotation, m_description);
        }
    }

private:
    ModTerrainDeformation::VisualDeformation m_visual;
    Math::Vector2f m_centre;
    float m_rotation;
    TerrainDeformDesc m_description;
};
}  // namespace

bool ModTerrainDeformation::Create()
{
    g_instance = std::make_unique<ModTerrainDeformation>();
    TerrainMarkService::SetInstance(g_instance.get());
    return true;
}

void ModTerrainDeformation::Destroy()
{
    TerrainMarkService::SetInstance(nullptr);
    g_instance.reset();
}

ModTerrainDeformation* ModTerrainDeformation::Instance()
{
    return g_instance.get();
}

ModTerrainDeformation::~ModTerrainDeformation()
{
    ClearCallback();
}

void ModTerrainDeformation::AddDeformationName(const TerrainDeformDesc* description)
{
    if (description != nullptr && !description->name.empty())
    {
        m_deformationNames.push_back(description->name);
    }
}

void ModTerrainDeformation::AddSplatName(const std::string& name)
{
    m_splatNames.push_back(name);
}

void ModTerrainDeformation::Precache()
{
    if (Plat::Options::Exist("noprecache"))
    {
        return;
    }
    if (TerrainDeformManager* manager = TerrainDeformManager::i())
    {
        for (const std::string& name : m_deformationNames)
        {
            manager->RegisterDeformation(name);
        }
    }
    if (m_splats != nullptr)
    {
        for (const std::string& name : m_splatNames)
        {
            m_splats->PrecacheSplat(name);
        }
    }
    m_deformationNames.clear();
    m_splatNames.clear();
}

void ModTerrainDeformation::ApplyDeformation(const Math::Matrix43f& transform,
                                             const TerrainDeformDesc& description,
                                             TerrainDeformManager::UndoSink undo)
{
    if (description.name.empty() || TerrainDeformManager::i() == nullptr)
    {
        return;
    }
    float rotation = 0.0f;
    if (description.randomRotation)
    {
        const float u = g_World != nullptr ? g_World->GetRand(FourLetterID("DFRT")) : 0.0f;
        rotation = u * kTwoPi - kPi;
    }
    else
    {
        rotation = description.rotation + Numbrel::Atan2(transform.m[0][2], transform.m[0][0]);
    }
    m_pending.push_back(
        {{transform.m[3][0], transform.m[3][2]}, rotation, description, std::move(undo), {}});
}

void ModTerrainDeformation::UndoDeformation(std::unique_ptr<TerrainDeformUndo> undo)
{
    if (undo != nullptr)
    {
        m_pending.push_back({{0.0f, 0.0f}, 0.0f, {}, {}, std::move(undo)});
    }
}

void ModTerrainDeformation::ApplyPendingDeformations(TerrainManager& terrain, TaskInterface* tasks)
{
    std::vector<Pending> pending;
    pending.swap(m_pending);
    TerrainDeformManager* manager = TerrainDeformManager::i();
    for (Pending& deformation : pending)
    {
        if (manager != nullptr && deformation.undoing != nullptr)
        {
            manager->UndoDeformation(terrain, *deformation.undoing);
            continue;
        }
        if (manager == nullptr || manager->RegisterDeformation(deformation.description.name) ==
                                      TerrainDeformManager::RR_Failed)
        {
            continue;
        }
        manager->BatchDeformation(deformation.centre, deformation.rotation, deformation.description,
                                  std::move(deformation.undo));
        manager->ExecuteDeformations(terrain);
        if (tasks != nullptr)
        {
            tasks->AddTask(std::make_unique<VisualDeformationTask>(
                m_visual, deformation.centre, deformation.rotation, deformation.description));
        }
    }
}

ModTerrainDeformation::SplatHandle ModTerrainDeformation::CreateSplat(
    const std::string& name, const Math::Vector3f& position, float size, int32_t lifetime,
    float rotation)
{
    if (name.empty())
    {
        return kNullSplat;
    }
    SplatLayer::Splat splat;
    splat.x = position.x;
    splat.z = position.z;
    splat.width = size;
    splat.height = size;
    splat.rotation = rotation;
    splat.persistent = lifetime == 0 && m_persistentSplats;
    const SplatHandle handle =
        m_splats != nullptr ? m_splats->CreateSplat(name, splat) : m_nextSplat++;
    if (lifetime > 0)
    {
        const int32_t now = g_World != nullptr ? static_cast<int32_t>(g_World->GetTick()) : 0;
        m_timedSplats.push_back({handle, now + lifetime});
    }
    return handle;
}

void ModTerrainDeformation::ExpireSplats()
{
    const int32_t now = g_World != nullptr ? static_cast<int32_t>(g_World->GetTick()) : 0;
    std::vector<TimedSplat> kept;
    kept.reserve(m_timedSplats.size());
    for (const TimedSplat& timed : m_timedSplats)
    {
        if (timed.expiry <= now)
        {
            if (m_splats != nullptr)
            {
                m_splats->DeleteSplat(timed.handle);
            }
        }
        else
        {
            kept.push_back(timed);
        }
    }
    m_timedSplats = std::move(kept);
}

void ModTerrainDeformation::ClearTerrainArea(const Math::Vector3f& position, float radius)
{
    if (m_splats != nullptr)
    {
        m_splats->ClearArea(position, std::max(1.0f, 0.8f * radius));
    }
}

void ModTerrainDeformation::NoticeTerrainChange(const Math::Vector3f& position, float radius)
{
    if (m_splats != nullptr)
    {
        m_splats->ClearArea(position, radius);
    }
}

std::string ModTerrainDeformation::GetTerrainMaterialName(float x, float z) const
{
    const ModGameInterface* game = ModGameInterface::Instance();
    return game != nullptr
               ? GroundMaterialName(game->GetTerrain(), game->GetTerrainMaterials(), x, z)
               : std::string();
}

void ModTerrainDeformation::SetCallback(std::function<void(int32_t)> callback)
{
    if (!m_callback && callback && g_World != nullptr)
    {
        m_observed = g_World;
        m_observed->GetDeformationInterface().RegisterObserver(this);
    }
    else if (m_callback && !callback)
    {
        ClearCallback();
    }
    m_callback = std::move(callback);
}

void ModTerrainDeformation::ClearCallback()
{
    if (m_observed != nullptr)
    {
        m_observed->GetDeformationInterface().UnregisterObserver(this);
        m_observed = nullptr;
    }
    m_callback = nullptr;
}

void ModTerrainDeformation::Reset()
{
    m_timedSplats.clear();
    m_pending.clear();
    ClearCallback();
}

void ModTerrainDeformation::OnDeformationApplied(int32_t id)
{
    if (m_callback)
    {
        m_callback(id);
    }
}

void ModTerrainDeformation::OnDeformationUndone(int32_t id)
{
    if (m_callback)
    {
        m_callback(id);
    }
}

// ---- saved games ----

void ModTerrainDeformation::Save(fs::Chunky& chunky, const TerrainManager& terrain,
                                 const HeightField& base) const
{
    const HeightField& heights = terrain.GetHeightField();
    chunky.WriteDataChunk("TDFM", kSaveVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteInt32(heights.GetWidth());
    out.WriteInt32(heights.GetHeight());
    const bool sameSize =
        base.GetWidth() == heights.GetWidth() && base.GetHeight() == heights.GetHeight();
    std::vector<std::pair<uint32_t, float>> changed;
    for (int32_t row = 0; row < heights.GetHeight(); ++row)
    {
        for (int32_t column = 0; column < heights.GetWidth(); ++column)
        {
            const float height = heights.GetHeightAt(column, row);
            const float was = sameSize ? base.GetHeightAt(column, row) : 0.0f;
            if (std::bit_cast<uint32_t>(height) != std::bit_cast<uint32_t>(was))
            {
                changed.emplace_back(
                    static_cast<uint32_t>(row) * static_cast<uint32_t>(heights.GetWidth()) +
                        static_cast<uint32_t>(column),
                    height);
            }
        }
    }
    out.WriteUInt32(static_cast<uint32_t>(changed.size()));
    for (const auto& [index, height] : changed)
    {
        out.WriteUInt32(index);
        out.WriteFloat(height);
    }
    const auto applying = static_cast<uint32_t>(
        std::count_if(m_pending.begin(), m_pending.end(),
                      [](const Pending& pending) { return pending.undoing == nullptr; }));
    out.WriteUInt32(applying);
    for (const Pending& pending : m_pending)
    {
        if (pending.undoing != nullptr)
        {
            continue;
        }
        out.WriteFloat(pending.centre.x);
        out.WriteFloat(pending.centre.y);
        out.WriteFloat(pending.rotation);
        out.WriteString(pending.description.name);
        out.WriteFloat(pending.description.rotation);
        out.WriteBool(pending.description.randomRotation);
        out.WriteFloat(pending.description.verticalScale);
        out.WriteFloat(pending.description.scale.x);
        out.WriteFloat(pending.description.scale.y);
    }
    out.WriteUInt32(static_cast<uint32_t>(m_timedSplats.size()));
    for (const TimedSplat& timed : m_timedSplats)
    {
        out.WriteUInt32(timed.handle);
        out.WriteInt32(timed.expiry);
    }
    out.WriteUInt32(m_nextSplat);
    const TerrainDeformManager* manager = TerrainDeformManager::i();
    out.WriteInt32(manager != nullptr ? manager->GetAppliedCount() : 0);
    chunky.PopChunk();
}

bool ModTerrainDeformation::Load(fs::Chunky& chunky, TerrainManager& terrain)
{
    fs::Chunky::ChunkHeader next;
    if (!chunky.PeekNextChunk(next) || next.IsFolder() || next.GetId() != fs::ChunkId("TDFM"))
    {
        return false;
    }
    const uint32_t version = chunky.ReadDataChunk("TDFM", kSaveVersion).GetVersion();
    if (version != kSaveVersion && version != kFirstSaveVersion)
    {
        throw fs::Chunky::Exception("TDFM: unknown version");
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    HeightField& heights = terrain.GetHeightFieldForDeformation();
    const int32_t width = in.ReadInt32();
    const int32_t height = in.ReadInt32();
    if (width != heights.GetWidth() || height != heights.GetHeight())
    {
        throw fs::Chunky::Exception("TDFM: the terrain has another size");
    }
    const uint64_t samples = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    std::vector<std::pair<uint32_t, float>> changed(
        chunky.ReadCount(kSampleBytes, "deformed samples"));
    for (auto& [index, value] : changed)
    {
        index = in.ReadUInt32();
        value = in.ReadFloat();
        if (index >= samples)
        {
            throw fs::Chunky::Exception("TDFM: a sample outside the terrain");
        }
    }
    std::vector<Pending> pending(chunky.ReadCount(kPendingBytes, "queued deformations"));
    for (Pending& deformation : pending)
    {
        deformation.centre.x = in.ReadFloat();
        deformation.centre.y = in.ReadFloat();
        deformation.rotation = in.ReadFloat();
        in.ReadString(deformation.description.name, kMaxNameLength);
        deformation.description.rotation = in.ReadFloat();
        deformation.description.randomRotation = in.ReadBool();
        if (version >= kSaveVersion)
        {
            deformation.description.verticalScale = in.ReadFloat();
            deformation.description.scale.x = in.ReadFloat();
            deformation.description.scale.y = in.ReadFloat();
        }
    }
    std::vector<TimedSplat> timed(chunky.ReadCount(kTimedSplatBytes, "timed splats"));
    for (TimedSplat& splat : timed)
    {
        splat.handle = in.ReadUInt32();
        splat.expiry = in.ReadInt32();
    }
    const uint32_t nextSplat = in.ReadUInt32();
    const int32_t applied = in.ReadInt32();
    chunky.PopChunk();

    for (const auto& [index, value] : changed)
    {
        heights.SetHeightAt(static_cast<int32_t>(index % static_cast<uint32_t>(width)),
                            static_cast<int32_t>(index / static_cast<uint32_t>(width)), value);
    }
    m_pending = std::move(pending);
    m_timedSplats = std::move(timed);
    m_nextSplat = nextSplat;
    if (TerrainDeformManager* manager = TerrainDeformManager::i())
    {
        manager->SetAppliedCount(applied);
    }
    return true;
}
