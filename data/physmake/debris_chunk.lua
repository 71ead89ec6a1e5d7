-- The physics of the effects' debris chunk (art/fx/debris_chunk, the model of "debris_mesh"):
-- one box round the slab and its knob, the whole of the "healthy" system, so each chunk an
-- effect throws becomes one light body. Made by physmake into
-- data/GameAssets/Data/art/fx/debris_chunk_physics.phyb.
PhysicsBlueprint = {
    systems = {
        {
            name = "healthy",
            bodies = {
                { name = "chunk", shape = "box", size = { 0.8, 0.45, 0.5 },
                  position = { 0, 0.025, 0 }, mass = 4, friction = 0.7, restitution = 0.3 },
            },
        },
    },
}
