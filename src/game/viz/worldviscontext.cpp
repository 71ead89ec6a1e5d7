#include "game/viz/worldviscontext.h"

#include "game/viz/atmosphereblender.h"
#include "game/viz/screenoverlays.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/cameramanager.h"

WorldVisContext::WorldVisContext() : m_overlays(std::make_unique<ScreenOverlays>()) {}

WorldVisContext::~WorldVisContext()
{
    // The terrain is the simulation world's; the atmosphere stops being current with it.
    m_overlays.reset();
    if (m_atmosphere != nullptr && ra::Atmosphere::GetCurrent() == m_atmosphere.get())
    {
        ra::Atmosphere::SetCurrent(nullptr);
    }
    ForgetBlenderAtmosphere(m_atmosphere.get());
    m_atmosphere.reset();
    m_cameras.clear();
}

void WorldVisContext::SetAtmosphere(std::unique_ptr<ra::Atmosphere> atmosphere)
{
    if (m_atmosphere != nullptr && ra::Atmosphere::GetCurrent() == m_atmosphere.get())
    {
        ra::Atmosphere::SetCurrent(nullptr);
    }
    ForgetBlenderAtmosphere(m_atmosphere.get());
    m_atmosphere = std::move(atmosphere);
    ra::Atmosphere::SetCurrent(m_atmosphere.get());
}

void WorldVisContext::PushCamera(Math::Camera* camera)
{
    if (camera != nullptr)
    {
        m_cameras.push_back(camera);
    }
}

void WorldVisContext::PopCamera()
{
    if (!m_cameras.empty())
    {
        m_cameras.pop_back();
    }
}

Math::Camera* WorldVisContext::GetCurrentCamera() const
{
    if (!m_cameras.empty())
    {
        return m_cameras.back();
    }
    ra::CameraManager* cameras = ra::CameraManager::Instance();
    return cameras != nullptr ? &cameras->GetDefaultCamera() : nullptr;
}

bool WorldVisContext::ReadVisualSettings(fs::Chunky& chunky)
{
    return ReadGiantShadowMapSettings(chunky, m_giantShadowMap);
}

bool WorldVisContext::WriteVisualSettings(fs::Chunky& chunky) const
{
    return WriteGiantShadowMapSettings(chunky, m_giantShadowMap);
}

void GiantShadowMap::Update(const ra::Atmosphere* atmosphere, float dt)
{
    Scroll(atmosphere != nullptr ? atmosphere->GetWindHeading() : 0.0f, dt);
}
