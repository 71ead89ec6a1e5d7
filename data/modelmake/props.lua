-- The sample props: a building block (walls and a flat roof, 4 x 3 x 4 units standing on
-- y = 0) and a crate (1 unit, two detail levels; its texture is a team-colour set with a red
-- variant; one bone "crate" at its centre, which its physics body, art/props/crate_physics.phyb,
-- binds to). Format: docs/formats/modelmake.md; textures: data/texmake/props.lua.
models = {
    {
        name = "art/props/building_block",
        materials = {
            {
                name = "art/materials/_block_wall", shader = "afl2_unit",
                textures = { diffuseTex = "art/props/block_wall" },
            },
            {
                name = "art/materials/_block_roof", shader = "afl2_unit",
                textures = { diffuseTex = "art/props/block_roof" },
            },
        },
        shapes = {
            -- Four walls, each 2 x 2 quads, the texture repeated twice across and down.
            {
                name = "walls", kind = "box", size = { 4, 3, 4 }, centre = { 0, 1.5, 0 },
                divisions = 2, faces = { "+x", "-x", "+z", "-z" }, uv_scale = { 2, 2 },
            },
            { name = "roof", kind = "grid", size = { 4, 4 }, centre = { 0, 3, 0 },
              divisions = { 4, 4 }, uv_scale = { 2, 2 } },
        },
        groups = {
            {
                name = "building_block_full",
                parts = {
                    { shape = "walls", material = "art/materials/_block_wall" },
                    { shape = "roof", material = "art/materials/_block_roof" },
                },
            },
        },
        levels = { "building_block_full" },
        attributes = {
            { name = "footprint", type = "vector2", value = { 4, 4 } },
            { name = "kind", type = "text", value = "building" },
        },
    },
    {
        name = "art/props/crate",
        bones = { { name = "crate", position = { 0, 0.5, 0 } } },
        materials = {
            {
                name = "art/materials/_crate", shader = "afl2_unit",
                textures = { diffuseTex = "art/props/crate_tem" },
                variables = { diffuseColour = { 1, 1, 1, 1 } },
            },
        },
        shapes = {
            { name = "box_full", kind = "box", size = { 1, 1, 1 }, centre = { 0, 0.5, 0 },
              divisions = 2 },
            { name = "box_low", kind = "box", size = { 1, 1, 1 }, centre = { 0, 0.5, 0 } },
        },
        groups = {
            { name = "crate_full", parts = { { shape = "box_full", material = "art/materials/_crate" } } },
            { name = "crate_low", parts = { { shape = "box_low", material = "art/materials/_crate" } } },
        },
        levels = { "crate_full", "crate_low" },
        attributes = {
            { name = "kind", type = "text", value = "crate" },
            { name = "mass", type = "float", value = 25 },
        },
    },
}
