-- The profile (Settings/playercfg.lua) the host of the lobby leg starts with: the map it hosted
-- last is the four-player map "Quad", so the match it hosts from the game list has four slots.
live = {
	LastUsedMapName = "mp_quad",
}
