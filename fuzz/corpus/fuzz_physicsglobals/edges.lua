gravityVector = { 1, 0/0 }
maxWorldSize = -1
terrainMaterials = { { name = "a", restitution = 0.5, friction = 0.5 }, { name = "b", friction = 2 }, "c" }
SystemSpecs = { midspec = { numAllowedOrphans = -3, numAllowedPhantoms = 12.9 }, UltraSpec = {}, [1] = 5 }
maxNumImpacts = -7
impactTimeout = 1/0
