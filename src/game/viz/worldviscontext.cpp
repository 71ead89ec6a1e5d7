/*
 * Holds what the views of one world share and publishes part of it globally: the current context,
 * the current atmosphere and the material manager's splash maker. The constructor and
 * SetAtmosphere publish; the destructor withdraws an entry only if it still refers to this
 * context's own object, so a newer context's entries survive. The streaks receive the atmosphere
 * at each UpdateRain, while the splashes keep the one handed over by SetAtmosphere.
 */
#include "game/viz/worldviscontext.h"

#include "game/simvis/materialmanager.h"
#include "game/viz/atmosphereblender.h"
#include "game/viz/rainsplashground.h"
#include "game/viz/screenoverlays.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/cameramanager.h"
#include "shared/renderanim/rainparticles.h"
#include "shared/renderanim/rainsplashmaker.h"

namespace
{
WorldVisContext* g_current = nullptr;
}  // namespace

WorldVisContext::WorldVisContext()
    : m_overlays(std::make_unique<ScreenOverlays>()),
      m_rain(std::make_unique<ra::RainParticles>(m_random)),
      m_splashes(std::make_unique<ra::RainSplashMaker>(m_random)),
      m_splashGround(std::make_unique<RainSplashGround>(*m_splashes))
{
    // The animator visuals' materials reach the splashes through the material manager.
    if (MaterialManager* materials = MaterialManager::Instance())
    {
        materials->SetRainSplashMaker(m_splashes.get());
    }
    g_current = this;
}

WorldVisContext::~WorldVisContext()
{
    if (g_current == this)
    {
        g_current = nullptr;
    }
    // The terrain is the simulation world's; the atmosphere stops being current with it.
    MaterialManager* materials = MaterialManager::Instance();
    if (materials != nullptr && materials->GetRainSplashMaker() == m_splashes.get())
    {
        materials->SetRainSplashMaker(nullptr);
    }
    // The splash ground was built on a reference to the splash maker, so it goes first.
    m_splashGround.reset();
    m_splashes.reset();
    m_rain.reset();
    m_overlays.reset();
    if (m_atmosphere != nullptr && ra::Atmosphere::GetCurrent() == m_atmosphere.get())
    {
        ra::Atmosphere::SetCurrent(nullptr);
    }
    // Done while the atmosphere still exists, as the reset after it deletes the object.
    ForgetBlenderAtmosphere(m_atmosphere.get());
    m_atmosphere.reset();
    m_cameras.clear();
}

WorldVisContext* WorldVisContext::GetCurrent()
{
    return g_current;
}

void WorldVisContext::SetAtmosphere(std::unique_ptr<ra::Atmosphere> atmosphere)
{
    // The old atmosphere is withdrawn before the move below destroys it. A null argument is
    // allowed and leaves no current atmosphere.
    if (m_atmosphere != nullptr && ra::Atmosphere::GetCurrent() == m_atmosphere.get())
    {
        ra::Atmosphere::SetCurrent(nullptr);
    }
    ForgetBlenderAtmosphere(m_atmosphere.get());
    m_atmosphere = std::move(atmosphere);
    ra::Atmosphere::SetCurrent(m_atmosphere.get());
    m_splashes->SetAtmosphere(m_atmosphere.get());
}

void WorldVisContext::UpdateRain(float dt)
{
    m_rain->Update(m_atmosphere.get(), dt);
    m_splashes->Update(dt);
}

// The pointer is kept without ownership, so the camera must outlive its time on the stack. An
// ignored null must not be paired with PopCamera, which would remove the camera pushed before it.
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
