-- The debris of the sample mesh effect "debris_mesh": a broken chunk round the origin, a slab
-- with a smaller block on one end of its top, drawn with the mesh effects' shader "fxmesh" in a
-- stony brown (the effect's colour curve tints it). Format: docs/formats/modelmake.md.
models = {
    {
        name = "art/fx/debris_chunk",
        materials = {
            {
                name = "art/materials/_fx_debris", shader = "fxmesh",
                variables = { diffuseColour = { 0.6, 0.48, 0.36, 1 } },
            },
        },
        shapes = {
            { name = "slab", kind = "box", size = { 0.8, 0.2, 0.5 }, centre = { 0, -0.1, 0 } },
            { name = "knob", kind = "box", size = { 0.3, 0.25, 0.3 }, centre = { 0.2, 0.125, 0.05 } },
        },
        groups = {
            {
                name = "debris",
                parts = {
                    { shape = "slab", material = "art/materials/_fx_debris" },
                    { shape = "knob", material = "art/materials/_fx_debris" },
                },
            },
        },
        levels = { "debris" },
    },
}
