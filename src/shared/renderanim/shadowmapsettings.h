#pragma once

// The shadow-map settings and render target: the single instance that the render-animation
// module makes at start-up when none exists and deletes at shutdown. It follows the setting
// "Shadows" (the shadow level, 0 off to 3 high) through a settings callback while the settings
// store runs, and owns the 8 x 8 colour texture "Shadow texture dummy" made on the running
// device (none without one). Main thread.

#include <cstdint>
#include <memory>

namespace pm
{
class Texture;
}  // namespace pm

class ShadowMapSettings
{
public:
    static constexpr int32_t kDummySize = 8;
    static constexpr int32_t kMaxLevel = 3;

    // Makes the settings unless they exist; true when they exist afterwards.
    static bool Create();
    // Deletes the settings; nothing when there are none.
    static void Destroy();
    // Null when none exist.
    static ShadowMapSettings* Instance();

    ShadowMapSettings(const ShadowMapSettings&) = delete;
    ShadowMapSettings& operator=(const ShadowMapSettings&) = delete;
    // Unregisters the settings callback.
    ~ShadowMapSettings();

    // 0 to 3: the setting "Shadows" when the store ran at creation and holds 0 to 3, else 0;
    // then each value the callback is told.
    int32_t GetShadowLevel() const { return m_level; }
    // -1 when no callback is registered.
    int GetCallbackId() const { return m_callbackId; }
    // Null when no device ran at creation or it refused the texture.
    const pm::Texture* GetDummyTexture() const { return m_dummy.get(); }

private:
    class SettingsCallback;

    ShadowMapSettings();

    int32_t m_level = 0;
    std::unique_ptr<SettingsCallback> m_callback;
    int m_callbackId = -1;
    std::unique_ptr<pm::Texture> m_dummy;
};
