EmitterTileSize = 0
SplashEffects = { { name = "fx", followsurface = { texture = "a", endSize = { 1, 1 }, uvTiles = { 3, 0 } } } }
WeatherTypes = { { id = "rain1", displayName = "Rain" } }
MaterialID_Mappings = { { "default", { "fx" } } }
