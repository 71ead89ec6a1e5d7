-- The hero selection's squad window (docs/formats/frontendscene.md, "Scene scripts"): the hero
-- stands on the first numbered marker of the pedestal, seen from its camera marker.
background = "ui\\scenes\\squad_window"
unitMarker = "unit"
cameraMarker = "camera"
teamColour = "player"
teamColours = { player = "ember_tide" }
states = { variable = "squad_state", "intro", nil, "idle", "selected", nil, "fidget" }
introTime = 1.5
firstDuration = 6
secondDuration = 2
thirdDuration = 3
