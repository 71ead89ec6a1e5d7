/*
 * Passes the scripts' weather and atmosphere requests to the current world's rendering objects.
 * The rain and the splash maker are looked up anew on each call and no pointer is kept, so a
 * change of context between two calls is harmless. Atmosphere requests go to the free functions
 * for the current atmosphere.
 */
#include "game/game/src/app/lua/matchvisualside.h"

#include "game/viz/atmosphereblender.h"
#include "game/viz/worldviscontext.h"
#include "shared/renderanim/rainparticles.h"
#include "shared/renderanim/rainsplashmaker.h"

namespace
{
constexpr uint32_t kMaxSplashQuality = 3;

// Null in two cases: no current context, or a context that holds no splash maker. Callers test the
// one result for both.
ra::RainSplashMaker* CurrentSplashes()
{
    const WorldVisContext* context = WorldVisContext::GetCurrent();
    return context != nullptr ? context->GetRainSplashes() : nullptr;
}

ra::RainParticles* CurrentRain()
{
    const WorldVisContext* context = WorldVisContext::GetCurrent();
    return context != nullptr ? context->GetRain() : nullptr;
}
}  // namespace

int32_t MatchVisualSide::GetSplashQuality() const
{
    const ra::RainSplashMaker* splashes = CurrentSplashes();
    return splashes != nullptr ? splashes->GetRainDetail() : 0;
}

void MatchVisualSide::SetSplashQuality(uint32_t quality)
{
    ra::RainSplashMaker* splashes = CurrentSplashes();
    // The bound is tested while the value is still unsigned: a script's -1 arrives as 4294967295
    // and is ignored, not cast back to a negative level.
    if (splashes != nullptr && quality <= kMaxSplashQuality)
    {
        splashes->SetRainDetail(static_cast<int32_t>(quality));
    }
}

int32_t MatchVisualSide::GetRainMode() const
{
    const ra::RainParticles* rain = CurrentRain();
    return rain != nullptr ? rain->GetRainDetail() : 0;
}

void MatchVisualSide::SetRainMode(int32_t mode)
{
    if (ra::RainParticles* rain = CurrentRain())
    {
        // Unlike the splash quality, the mode is handed on without a range check.
        rain->SetRainDetail(mode);
    }
}

void MatchVisualSide::ClearRainSplashes()
{
    if (ra::RainSplashMaker* splashes = CurrentSplashes())
    {
        splashes->SetRainDetail(0);
    }
}

void MatchVisualSide::LoadAtmosphereFile(const std::string& path)
{
    LoadAtmosphereIntoCurrent(path);
}

void MatchVisualSide::ChangeAtmosphereOverTime(const std::string& path, float seconds)
{
    ChangeCurrentAtmosphereOverTime(path, seconds);
}
