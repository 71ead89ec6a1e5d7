-- The physics settings of the presentation's rigid-body world: gravity, world size, the
-- terrain's contact materials, the limits of each system-spec level and the contact
-- thresholds (docs/formats/physicsglobals.md). Every key is optional.

gravityVector = { 0, -9.8, 0 }
maxWorldSize = 1000

-- Restitution and friction of each terrain material, both within 0 to 1. "<default>" serves
-- the materials the list leaves out.
terrainMaterials = {
    { name = "<default>", restitution = 0.4, friction = 0.5 },
    { name = "dirt", restitution = 0.3, friction = 0.6 },
    { name = "ash", restitution = 0.2, friction = 0.55 },
    { name = "road_ash", restitution = 0.25, friction = 0.7 },
    { name = "ridge_rock", restitution = 0.5, friction = 0.8 },
    { name = "pond_mud", restitution = 0.05, friction = 0.35 },
}

SystemSpecs = {
    MinSpec = { numAllowedOrphans = 50, numAllowedOrphansAlt1 = 8, numAllowedPhyFX = 40, numAllowedPhantoms = 50 },
    MidSpec = { numAllowedOrphans = 100, numAllowedOrphansAlt1 = 15, numAllowedPhyFX = 100, numAllowedPhantoms = 100 },
    HighSpec = { numAllowedOrphans = 200, numAllowedOrphansAlt1 = 30, numAllowedPhyFX = 200, numAllowedPhantoms = 200 },
}

-- The contact manager: impacts and scrapes. Our sample bodies are light (a debris chunk of 4 kg,
-- a crate of 20 kg): a chunk landing from a throw takes some 20 to 30 at its hardest point, so
-- an impact needs 10 here rather than the built-in 250.
minImpactNormImpulse = 10
minImpactNormVelocity = 0.05
impactTimeout = 0.33
minScrapeTangentVelocity = 4.25
maxScrapeInactiveTimer = 0.5
minScrapeStartTimer = 0.0667
maxScrapeStaleContactInfo = 0.0667
maxNumImpacts = 4
maxNumScrapes = 4

-- Mass classes of the physics commands: up to maxMassSmall is small, up to maxMassMedium medium.
maxMassSmall = 20
maxMassMedium = 75
