-- The campaign race selection's squad window (docs/formats/frontendscene.md, "Scene scripts"):
-- the race's squads stand in a row on the numbered markers of the pedestal.
background = "ui\\scenes\\squad_window"
unitMarker = "unit"
cameraMarker = "camera"
teamColour = "player"
teamColours = { player = "ember_tide" }
states = { variable = "squad_state", "intro", nil, "idle", "selected", nil, "fidget" }
introTime = 1
firstDuration = 8
secondDuration = 2
thirdDuration = 3
