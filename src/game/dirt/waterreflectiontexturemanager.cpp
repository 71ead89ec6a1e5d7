#include "game/dirt/waterreflectiontexturemanager.h"

namespace Dirt
{
WaterReflectionTextureManager::WaterReflectionTextureManager() = default;
WaterReflectionTextureManager::~WaterReflectionTextureManager() = default;

void WaterReflectionTextureManager::SetSettings(const TerrainWaterSettings& settings)
{
    m_settings = settings;
}

void WaterReflectionTextureManager::SetTextureSource(TextureSource* source)
{
    m_source = source;
}

const pm::Texture* WaterReflectionTextureManager::GetReflectionTexture() const
{
    return m_reflectionTexture;
}

void WaterReflectionTextureManager::SetReflectionTexture(const pm::Texture* texture)
{
    m_reflectionTexture = texture;
}

const std::string& WaterReflectionTextureManager::GetColourWindName() const
{
    return m_settings.colourWindName;
}

const pm::Texture* WaterReflectionTextureManager::GetColourWindTexture() const
{
    return m_colourWind.texture.get();
}

bool WaterReflectionTextureManager::SetColourWindTexture(const std::string& name)
{
    m_settings.colourWindName = name;
    return LoadSlot(m_colourWind, kColourWindFolder, name);
}

const std::string& WaterReflectionTextureManager::GetNormalMapName() const
{
    return m_settings.normalMapName;
}

const pm::Texture* WaterReflectionTextureManager::GetNormalMap() const
{
    return m_normalMap.texture.get();
}

bool WaterReflectionTextureManager::SetNormalMap(const std::string& name)
{
    m_settings.normalMapName = name;
    return LoadSlot(m_normalMap, kNormalMapFolder, name);
}

const std::string& WaterReflectionTextureManager::GetFoamName() const
{
    return m_settings.foamName;
}

const pm::Texture* WaterReflectionTextureManager::GetFoamTexture() const
{
    return m_foam.texture.get();
}

bool WaterReflectionTextureManager::SetFoamTexture(const std::string& name)
{
    m_settings.foamName = name;
    return LoadSlot(m_foam, kFoamFolder, name);
}

float WaterReflectionTextureManager::GetWindSpeedScale() const
{
    return m_settings.windSpeedScale;
}

void WaterReflectionTextureManager::SetWindSpeedScale(float value)
{
    m_settings.windSpeedScale = value;
}

void WaterReflectionTextureManager::SetExtraScalar(float value)
{
    m_settings.value1 = value;
}

float WaterReflectionTextureManager::GetExtraScalar() const
{
    return m_settings.value1;
}

void WaterReflectionTextureManager::SetScreenRect(float x0, float x1, float y0, float y1)
{
    m_screenRect[0] = x0;
    m_screenRect[1] = x1;
    m_screenRect[2] = y0;
    m_screenRect[3] = y1;
}

void WaterReflectionTextureManager::SetAspectRatio(float x, float y)
{
    m_aspectRatio[0] = x;
    m_aspectRatio[1] = y;
}

void WaterReflectionTextureManager::SetColourWindScale(float x, float y)
{
    m_colourWindScale[0] = x;
    m_colourWindScale[1] = y;
}

float* WaterReflectionTextureManager::GetScreenScaleOffset(float out[4]) const
{
    out[0] = m_screenRect[1] - m_screenRect[0];
    out[1] = m_screenRect[3] - m_screenRect[2];
    out[2] = m_screenRect[0];
    out[3] = m_screenRect[2];
    return out;
}

// The scroll of the surface is not done yet.
void WaterReflectionTextureManager::UpdateWind(float /*elapsed*/, float /*angleDegrees*/,
                                               float /*speed*/)
{
}

// Names are not checked and nothing is loaded yet.
bool WaterReflectionTextureManager::IsPlainTextureName(const std::string& name)
{
    return !name.empty();
}

bool WaterReflectionTextureManager::LoadSlot(Slot& slot, const char* /*folder*/,
                                             const std::string& /*name*/)
{
    slot.texture.reset();
    return false;
}
}  // namespace Dirt
