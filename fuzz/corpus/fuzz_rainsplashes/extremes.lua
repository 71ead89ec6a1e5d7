EmitterTileSize = -5
TexturePackSize = 1e9
SplashesPerObject = -3
ParticlesPerFramePerObject = 1e38
SplashEffects = {
  { name = "huge", billboard = { texture = "a", startSize = { 1e30, -1e30 }, endSize = { 0/0, 1 },
    uvTiles = { 1e30, 1e30 }, startAlpha = 1e30 } },
}
WeatherTypes = { { id = "rain1", displayName = "" } }
MaterialID_Mappings = { { "default", { "huge", "huge" } }, { "default", { "nosuch" } } }
