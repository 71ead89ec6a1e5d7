#include "game/viz/atmosphereblender.h"

#include <algorithm>
#include <memory>

namespace
{
std::unique_ptr<AtmosphereBlender> g_blender;
}  // namespace

void AtmosphereBlender::Create()
{
    g_blender = std::make_unique<AtmosphereBlender>();
}

void AtmosphereBlender::Destroy()
{
    g_blender.reset();
}

AtmosphereBlender* AtmosphereBlender::Instance()
{
    return g_blender.get();
}

void AtmosphereBlender::StartBlend(float seconds)
{
    m_duration = std::max(seconds, 0.0f);
    m_elapsed = 0.0f;
}

void AtmosphereBlender::Advance(float seconds)
{
    m_elapsed = std::min(m_elapsed + std::max(seconds, 0.0f), m_duration);
}

float AtmosphereBlender::GetBlend() const
{
    return m_duration > 0.0f ? m_elapsed / m_duration : 1.0f;
}
