-- The sample crate's physics (art/props/crate.model): one box of 1 unit standing on y = 0,
-- the whole of the "healthy" system. Made by physmake into
-- data/GameAssets/Data/art/props/crate_physics.phyb.
PhysicsBlueprint = {
    systems = {
        {
            name = "healthy",
            bodies = {
                { name = "crate", shape = "box", size = { 1, 1, 1 }, position = { 0, 0.5, 0 },
                  mass = 20, friction = 0.6, restitution = 0.2 },
            },
        },
    },
}
