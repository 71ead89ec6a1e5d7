#include "game/gamemod/mod/modterraindeformation.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "engine/corvane/collision/terrainmanager.h"
#include "engine/corvane/world.h"
#include "engine/numbrel/detmath.h"
#include "engine/platform/options.h"
#include "engine/util/fourletterid.h"
#include "shared/assist/taskinterface.h"

namespace
{
std::unique_ptr<ModTerrainDeformation> g_instance;

constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.1415927f;
constexpr int kPresentationChannel = 0;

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
    int GetChannel() const override { return kPresentationChannel; }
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
    return true;
}

void ModTerrainDeformation::Destroy()
{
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
                                             const TerrainDeformDesc& description)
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
    m_pending.push_back({{transform.m[3][0], transform.m[3][2]}, rotation, description});
}

void ModTerrainDeformation::ApplyPendingDeformations(TerrainManager& terrain, TaskInterface* tasks)
{
    std::vector<Pending> pending;
    pending.swap(m_pending);
    TerrainDeformManager* manager = TerrainDeformManager::i();
    for (const Pending& deformation : pending)
    {
        if (manager == nullptr || manager->RegisterDeformation(deformation.description.name) ==
                                      TerrainDeformManager::RR_Failed)
        {
            continue;
        }
        manager->BatchDeformation(deformation.centre, deformation.rotation,
                                  deformation.description);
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
    splat.persistent = lifetime == 0;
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
