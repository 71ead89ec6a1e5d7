// Fuzz target: the rain splash configuration (a Lua data file) over arbitrary text, then a
// spawn, a frame and a draw with whatever it gave. Bad input is refused with a trace, never a
// crash, an endless loop or an unbounded allocation.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/math/camera.h"
#include "engine/util/random.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/rainsplashmaker.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Random random(1);
    ra::RainSplashMaker maker(random, "");
    if (!maker.LoadConfigurationText(text))
    {
        return 0;
    }
    ra::Atmosphere atmosphere;
    ra::WeatherSettings& weather = atmosphere.GetData().weather;
    weather.splashRate = 50.0f;
    weather.splashLifetime = 1.0f;
    weather.weatherType = maker.GetWeatherTypes().size() > 1 ? "rain1" : "neutral";
    maker.SetAtmosphere(&atmosphere);
    maker.Update(0.05f);
    const Math::Camera camera;
    maker.PrepareFrame(camera);
    for (uint32_t i = 0; i < maker.GetPendingCount(); ++i)
    {
        maker.SetPendingMaterial(i, Dictionary::Instance().GetKey("default"));
    }
    maker.Render(camera);
    return 0;
}
