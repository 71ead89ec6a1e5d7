-- The demo set-up of a hosted match (docs/formats/pvp_demo.md): the map, and the race and hero
-- of the local player (the first slot of team 0) and of the computer enemy (the first slot of
-- team 1). Read as data.
DemoMap = "ember_crossing"
DemoPlayerRace = 1
DemoPlayerHero = 0
DemoEnemyRace = 0
DemoEnemyHero = 0
