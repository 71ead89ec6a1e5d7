/*
 * Combines the viewport height, the player's setting and a caller's factor into one clamped scale,
 * and applies such a factor to a movie's size and offsets. The setting's factor is fetched on
 * demand into one file-wide value that later calls reuse. The viewport functions read the movie's
 * size from the same parameters they write, so each call needs the unscaled size again.
 */
#include "game/gamemodui/panels/hudscale.h"

#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"

namespace
{
constexpr const char* kUIScaleSetting = "UIScale";
constexpr float kReferenceHeight = 1200.0f;
constexpr float kMinSettingFactor = 0.25f;
constexpr float kMinScale = 0.5f;
constexpr float kMaxScale = 1.0f;

// The "UIScale" factor; not above 0 while unread.
float g_settingFactor = -1.0f;

float SettingFactor()
{
    if (g_settingFactor > 0.0f)
    {
        return g_settingFactor;
    }
    if (!SystemConfig::IsInitialized())
    {
        return 1.0f;  // no store yet: read it once there is one
    }
    const int32_t percent =
        SystemConfig::Instance().GetSetting(Dictionary::Instance().GetKey(kUIScaleSetting));
    float factor = 1.0f;
    if (percent != SystemConfig::kUnset)
    {
        factor = static_cast<float>(percent) * 0.01f;
        // A setting of 10 gives 0.1 and is raised to 0.25. Zero and negative percentages end there
        // too, which keeps the stored factor above 0, the sign that it was read.
        if (!(factor > kMinSettingFactor))
        {
            factor = kMinSettingFactor;
        }
    }
    g_settingFactor = factor;
    return factor;
}
}  // namespace

float GetHUDScale(int32_t viewportHeight, float scale)
{
    // A height of 1080 with a setting of 80 and a scale of 1 gives 0.9 x 0.8 = 0.72; a height of
    // 2400 gives 1.6, cut to 1.
    const float s =
        static_cast<float>(viewportHeight) * (1.0f / kReferenceHeight) * SettingFactor() * scale;
    if (!(s >= kMinScale))
    {
        return kMinScale;  // also for a scale that is not a number
    }
    return s > kMaxScale ? kMaxScale : s;
}

void ScaleViewportByHUDScale(int32_t /*viewportWidth*/, int32_t viewportHeight, float scale,
                             int32_t& left, int32_t& top, int32_t& movieWidth, int32_t& movieHeight)
{
    const float s = GetHUDScale(viewportHeight, scale);
    movieWidth = static_cast<int32_t>(static_cast<float>(movieWidth) * s);
    movieHeight = static_cast<int32_t>(static_cast<float>(movieHeight) * s);
    left = 0;
    top = 0;
}

void PlaceScaledViewport(float factor, HUDPlacement placement, int32_t viewportWidth,
                         int32_t viewportHeight, int32_t& left, int32_t& top, int32_t& movieWidth,
                         int32_t& movieHeight)
{
    movieWidth = static_cast<int32_t>(static_cast<float>(movieWidth) * factor);
    movieHeight = static_cast<int32_t>(static_cast<float>(movieHeight) * factor);
    // Centres the truncated size, so the size must be written first.
    left = static_cast<int32_t>(static_cast<float>(viewportWidth) * 0.5f -
                                static_cast<float>(movieWidth) * 0.5f);
    top = placement == HUDPlacement::TopCentre
              ? 0
              : static_cast<int32_t>(static_cast<float>(viewportHeight) * 0.5f -
                                     static_cast<float>(movieHeight) * 0.5f);
}

void ResetHUDScaleForTest()
{
    g_settingFactor = -1.0f;
}
