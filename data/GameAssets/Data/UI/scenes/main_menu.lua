-- The main menu's backdrop scene (docs/formats/frontendscene.md): a building, no animations.
units = {}
weaponReadyTime = 0
