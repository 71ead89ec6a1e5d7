/*
 * Tracks the shadow level from the "Shadows" setting and owns a small placeholder texture. The
 * constructor reads the level once and registers a callback that keeps it current, then makes the
 * texture if a device is running. The destructor unregisters the callback, and Create, Destroy and
 * Instance manage the single object.
 */
#include "shared/renderanim/shadowmapsettings.h"

#include "engine/prismel/device.h"
#include "engine/prismel/texture.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"

namespace
{
std::unique_ptr<ShadowMapSettings> g_shadowMapSettings;

Dictionary::Key ShadowsKey()
{
    return Dictionary::Instance().GetKey("Shadows");
}

// The level of a setting's value: 0 for values outside 0 to 3 (unset included).
int32_t LevelOfSetting(int32_t value)
{
    return value >= 0 && value <= ShadowMapSettings::kMaxLevel ? value : 0;
}
}  // namespace

class ShadowMapSettings::SettingsCallback : public SystemConfig::Callback
{
public:
    // The owner is held by reference, so the callback must not outlive it.
    explicit SettingsCallback(ShadowMapSettings& owner) : m_owner(owner) {}
    void OnSettingChanged(Dictionary::Key, int32_t, int32_t newValue) override
    {
        m_owner.m_level = LevelOfSetting(newValue);
    }

private:
    ShadowMapSettings& m_owner;
};

bool ShadowMapSettings::Create()
{
    if (g_shadowMapSettings == nullptr)
    {
        g_shadowMapSettings.reset(new ShadowMapSettings());
    }
    return true;
}

void ShadowMapSettings::Destroy()
{
    g_shadowMapSettings.reset();
}

ShadowMapSettings* ShadowMapSettings::Instance()
{
    return g_shadowMapSettings.get();
}

ShadowMapSettings::ShadowMapSettings() : m_callback(std::make_unique<SettingsCallback>(*this))
{
    if (SystemConfig::IsInitialized())
    {
        SystemConfig& config = SystemConfig::Instance();
        m_level = LevelOfSetting(config.GetSetting(ShadowsKey()));
        // -1 in m_callbackId marks a callback that was not registered; the destructor relies on
        // it.
        m_callbackId = config.RegisterCallback(m_callback.get(), {ShadowsKey()});
    }
    if (pm::Device* device = pm::Device::Instance())
    {
        // Without a device m_dummy gets no texture here.
        pm::Texture::Format format;
        format.width = kDummySize;
        format.height = kDummySize;
        m_dummy = device->CreateTexture(format, "Shadow texture dummy", pm::Texture::kUsageDefault);
    }
}

ShadowMapSettings::~ShadowMapSettings()
{
    // Runs before the members are destroyed, so SystemConfig drops the raw pointer while
    // m_callback still exists.
    if (m_callbackId != -1 && SystemConfig::IsInitialized())
    {
        SystemConfig::Instance().UnregisterCallback(m_callbackId);
    }
}
