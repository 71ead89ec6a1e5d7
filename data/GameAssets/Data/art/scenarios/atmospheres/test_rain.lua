-- A rainy atmosphere for blending to: a grey sky, closer fog, rain of type "rain1" with its
-- streak texture (art/scenarios/textures/rain/rain_streak) and 50 splashes a second. Made into
-- test_rain.atmosphere by tools/atmosmake (docs/formats/atmosphere.md).

Atmosphere =
{
    sun = { heading = 30, pitch = 70, colour = 0xFFB4B8C0, intensity = 0.7, shadowIntensity = 0.3 },
    soldierLight = { heading = 30, pitch = 70, colour = 0xFFC0C4CC, intensity = 0.6, ambientFactor = 1 },
    fog =
    {
        start = 30, stop = 180,
        colours =
        {
            { position = 0.0, colour = 0xFF6E747C },
            { position = 1.0, colour = 0xFF585E68 },
        },
    },
    sky = { model = "art/sky/test_sky", rotation = 0, scale = 1, heightFactor = 0 },
    wind = { heading = 250, secondHeading = 240, pitch = 10, strength = 6, secondStrength = 4 },
    weather =
    {
        type = "rain1",
        rainTexture = "rain_streak",
        rainRate = 400,
        rainRateVariation = 0.2,
        fallSpeedBias = 2,
        speedVariation = 0.5,
        windInfluence = 1,
        streakWidth = 0.02,
        streakLength = 0.6,
        splashRate = 50,
        spawnCountVariation = 0.2,
        splashLifetime = 0.5,
        lifetimeVariation = 0.1,
        drawDistanceFactor = 1,
    },
}
