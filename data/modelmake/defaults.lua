-- The default model, drawn for every model name that does not load: a magenta cube of one unit
-- round the origin, untextured (the shader samples white without a texture).
-- Format: docs/formats/modelmake.md.
models = {
    {
        name = "art/defaults/missingrgm",
        materials = {
            {
                name = "art/materials/_missingrgm", shader = "afl2_unit",
                variables = { diffuseColour = { 1, 0, 1, 1 } },
            },
        },
        shapes = { { name = "cube", kind = "box", size = { 1, 1, 1 } } },
        groups = {
            { name = "missingrgm", parts = { { shape = "cube", material = "art/materials/_missingrgm" } } },
        },
        levels = { "missingrgm" },
    },
}
