-- Rain splashes: the tuning of the splash maker, its splash effects, the weather types and
-- which effect each surface material shows under each weather type (docs/formats/rainsplashes.md).

TexturesPath = "art/scenarios/textures/rainsplashes/"
SurfaceOffset = 0.02
SplashesPerObject = 20
TexturePackSize = 256
EmitterTileSize = 64
ParticlesPerFramePerObject = 1
RequestedParticlesPerObjectFactor = 1

SplashEffects = {
    {
        name = "splash_ground",
        billboard = {
            texture = "splash_ring.png", startSize = { 0.1, 0.1 }, endSize = { 0.5, 0.3 },
            uvTiles = { 2, 2 }, surfaceOffset = 0.05, startAlpha = 1, endAlpha = 0,
        },
        followsurface = {
            texture = "splash_ring.png", startSize = { 0.2, 0.2 }, endSize = { 0.8, 0.8 },
            uvTiles = { 2, 2 }, surfaceOffset = 0.01, startAlpha = 0.8, endAlpha = 0,
        },
    },
    {
        name = "splash_water",
        followsurface = {
            texture = "splash_ring.png", startSize = { 0.3, 0.3 }, endSize = { 1.2, 1.2 },
            uvTiles = { 2, 2 }, surfaceOffset = 0.01, startAlpha = 1, endAlpha = 0,
        },
    },
}

-- rainIntensity: the weather counts for the "RainIntensity" sound control.
WeatherTypes = {
    { id = "rain1", displayName = "Light rain", rainIntensity = true },
    { id = "rain2", displayName = "Rain", rainIntensity = true },
    { id = "rain3", displayName = "Storm", rainIntensity = true },
    { id = "drizzle", displayName = "Drizzle", rainIntensity = false },
}

MaterialID_Mappings = {
    { "default", { "splash_ground", "splash_ground", "splash_ground", "splash_ground" } },
    { "grass", { "splash_ground", "splash_ground", "splash_ground", "splash_ground" } },
    { "water", { "splash_water", "splash_water", "splash_water", "splash_water" } },
}
