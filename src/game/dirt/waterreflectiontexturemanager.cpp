/*
 * Keeps the terrain's water settings, turns the three texture names in them into textures through
 * an installed source, and moves the surface scroll with the wind. Names live in the settings and
 * outlast any source, while the textures live in slots that are refilled whenever a name, the
 * settings or the source changes. All of those paths end in LoadSlot, which decides between the
 * named texture, the default and none. UpdateWind works apart from this and touches only the wind
 * direction and the two pairs of scroll offsets.
 */
#include "game/dirt/waterreflectiontexturemanager.h"

#include <cmath>

#include "engine/debug/content.h"
#include "engine/numbrel/detmath.h"

namespace
{
constexpr size_t kMaxTextureNameLength = 259;
constexpr float kDegreesToRadians = 0.017453292f;
// Offsets are kept small: past this magnitude only their fraction is kept.
constexpr float kOffsetWrap = 60000.0f;

// Keeps a pair of scroll offsets small: a component past the wrap keeps its fraction, and the
// other one shrinks in the same ratio so the direction of the pair is kept.
void WrapPair(float& first, float& second)
{
    // With 60000.5 and 30000.25 the first becomes 0.5 and the second 30000.25 * 0.5 / 60000.5 =
    // 0.25, so the ratio of 2 to 1 holds. std::modf keeps the sign: -60000.5 becomes -0.5.
    auto wrap = [](float& value, float& other)
    {
        if (value > kOffsetWrap || value < -kOffsetWrap)
        {
            const float old = value;
            float whole = 0.0f;
            value = std::modf(old, &whole);
            if (old != 0.0f)
            {
                other = other * value / old;
            }
        }
    };
    // The second call sees the values the first has already shrunk. When both start past the wrap
    // at similar sizes, the first call usually brings both down and the second changes nothing.
    wrap(first, second);
    wrap(second, first);
}
}  // namespace

namespace Dirt
{
WaterReflectionTextureManager::WaterReflectionTextureManager() = default;
WaterReflectionTextureManager::~WaterReflectionTextureManager() = default;

void WaterReflectionTextureManager::SetSettings(const TerrainWaterSettings& settings)
{
    // Stored before loading, because LoadAll reads the names from m_settings. Without a source
    // they wait there until SetTextureSource.
    m_settings = settings;
    if (m_source != nullptr)
    {
        LoadAll();
    }
}

void WaterReflectionTextureManager::SetTextureSource(TextureSource* source)
{
    // Kept as a plain pointer and used by later name changes, so the source must outlive its
    // installation; pass null before destroying it.
    m_source = source;
    if (m_source != nullptr)
    {
        LoadAll();
    }
    else
    {
        // The textures are the source's device's: they go with it.
        m_colourWindTexture.texture.reset();
        m_normalMapTexture.texture.reset();
        m_foamTexture.texture.reset();
    }
}

void WaterReflectionTextureManager::LoadAll()
{
    // The answers are dropped: each slot falls back on its own, and one bad name does not stop the
    // other two.
    LoadSlot(m_colourWindTexture, kColourWindFolder, m_settings.colourWindName);
    LoadSlot(m_normalMapTexture, kNormalMapFolder, m_settings.normalMapName);
    LoadSlot(m_foamTexture, kFoamFolder, m_settings.foamName);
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
    return m_colourWindTexture.texture.get();
}

bool WaterReflectionTextureManager::SetColourWindTexture(const std::string& name)
{
    // The name is stored whatever the load answers, so after a refusal GetColourWindName still
    // gives the refused name while the slot holds the default. The normal map and foam setters do
    // the same.
    m_settings.colourWindName = name;
    return LoadSlot(m_colourWindTexture, kColourWindFolder, name);
}

const std::string& WaterReflectionTextureManager::GetNormalMapName() const
{
    return m_settings.normalMapName;
}

const pm::Texture* WaterReflectionTextureManager::GetNormalMap() const
{
    return m_normalMapTexture.texture.get();
}

bool WaterReflectionTextureManager::SetNormalMap(const std::string& name)
{
    m_settings.normalMapName = name;
    return LoadSlot(m_normalMapTexture, kNormalMapFolder, name);
}

const std::string& WaterReflectionTextureManager::GetFoamName() const
{
    return m_settings.foamName;
}

const pm::Texture* WaterReflectionTextureManager::GetFoamTexture() const
{
    return m_foamTexture.texture.get();
}

bool WaterReflectionTextureManager::SetFoamTexture(const std::string& name)
{
    m_settings.foamName = name;
    return LoadSlot(m_foamTexture, kFoamFolder, name);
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
    // Held in the settings, so GetSettings and SetSettings carry it along, unlike the bumpiness,
    // which is a member of its own.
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
    // Size first, then origin: a rectangle of x 0.25 to 0.75 and y 0 to 1 gives (0.5, 1, 0.25, 0).
    // A coordinate u from 0 to 1 then lands at u * out[0] + out[2].
    out[0] = m_screenRect[1] - m_screenRect[0];
    out[1] = m_screenRect[3] - m_screenRect[2];
    out[2] = m_screenRect[0];
    out[3] = m_screenRect[2];
    return out;
}

void WaterReflectionTextureManager::UpdateWind(float elapsed, float angleDegrees, float speed)
{
    const float angle = angleDegrees * kDegreesToRadians;
    const float sine = Numbrel::Sin(angle);
    const float cosine = Numbrel::Cos(angle);
    // Sine goes first, so angle 0 points along the second component and 90 degrees along the
    // first. The direction is updated even when `elapsed` or `speed` is 0.
    m_windDirection[0] = sine;
    m_windDirection[1] = cosine;
    // A distance: speed 2, scale 0.5 and 0.1 seconds scroll the first pair by 0.1 and the second
    // by 0.05.
    const float step = speed * m_settings.windSpeedScale * elapsed;
    const float dx = sine * step;
    const float dz = cosine * step;
    m_surfaceOffset[0] += dx;
    m_surfaceOffset[1] += dz;
    WrapPair(m_surfaceOffset[0], m_surfaceOffset[1]);
    // The second pair runs at half the rate from another start, so it reaches the wrap at a
    // different time and is wrapped on its own.
    m_surfaceOffset[2] += dx * 0.5f;
    m_surfaceOffset[3] += dz * 0.5f;
    WrapPair(m_surfaceOffset[2], m_surfaceOffset[3]);
}

bool WaterReflectionTextureManager::IsPlainTextureName(const std::string& name)
{
    // ".." is refused anywhere in the name, so "a..b" fails too, while a single dot as in
    // "foam.v2" passes.
    if (name.empty() || name.size() > kMaxTextureNameLength || name == "." ||
        name.find("..") != std::string::npos)
    {
        return false;
    }
    for (const char c : name)
    {
        // Plain char may be signed; without the cast, bytes from 0x80 up could compare as negative
        // and be refused as control characters.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || c == ':' || byte < 0x20 || byte == 0x7F)
        {
            return false;
        }
    }
    return true;
}

bool WaterReflectionTextureManager::LoadSlot(Slot& slot, const char* folder,
                                             const std::string& name)
{
    // Emptied first, so no way out of this method leaves the previous name's texture in the slot.
    slot.texture.reset();
    if (name.empty())
    {
        // No texture chosen: the default one.
        if (m_source != nullptr)
        {
            slot.texture = m_source->GetDefault(folder);
        }
        return true;
    }
    // Checked even without a source, so a setter gives the same refusal either way; the message
    // waits until a source is there.
    if (!IsPlainTextureName(name))
    {
        if (m_source != nullptr)
        {
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Data, folder,
                                  "Water texture name '%s' refused: not a plain file name",
                                  name.c_str());
            slot.texture = m_source->GetDefault(folder);
        }
        return false;
    }
    if (m_source == nullptr)
    {
        return true;  // kept; loaded when the drawing installs its source
    }
    // The extension is added here: "ripple" in the foam folder ends in "foam\ripple.dds", and a
    // name given as "ripple.dds" would look for "ripple.dds.dds".
    const std::string path = std::string("data:") + folder + "\\" + name + ".dds";
    slot.texture = m_source->Load(path);
    if (slot.texture != nullptr)
    {
        return true;
    }
    dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Data, folder,
                          "Unable to find texture '%s' - is it missing?", path.c_str());
    // The source may have no default either, in which case the slot stays null and the texture
    // getter returns null.
    slot.texture = m_source->GetDefault(folder);
    return false;
}
}  // namespace Dirt
