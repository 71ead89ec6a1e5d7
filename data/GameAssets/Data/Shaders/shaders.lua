-- The shaders of the renderer: each names its script, its techniques (program files in this
-- folder and the draw state) and its variables. Format: docs/formats/shaders.md.
shaders = {
    {
        -- Untextured geometry: position and vertex colour.
        name = "rendersimple_notex",
        techniques = {
            { name = "default", vertex = "colour.vert", fragment = "colour.frag" },
        },
    },
    {
        -- Textured geometry: the texture "tex0" modulated by the vertex colour.
        name = "rendersimple",
        techniques = {
            { name = "default", vertex = "textured.vert", fragment = "textured.frag" },
            {
                name = "nodepth_nocull", vertex = "textured.vert", fragment = "textured.frag",
                depth_test = false, depth_write = false, cull = "none",
            },
        },
        variables = {
            { name = "tex0", type = 9, mode = 1 },
        },
    },
    {
        -- Screen-space drawing (the device's immediate draws): textured, alpha blended, neither
        -- depth nor culling. The debug drawing's techniques: "nodepth" and "wireframe_nodepth"
        -- over everything, "wireframe" (meshes) tested against the depth of the scene.
        name = "ui",
        techniques = {
            {
                name = "default", vertex = "textured.vert", fragment = "textured.frag",
                depth_test = false, depth_write = false, cull = "none", blend = "alpha",
            },
            {
                name = "nodepth", vertex = "textured.vert", fragment = "textured.frag",
                depth_test = false, depth_write = false, cull = "none", blend = "alpha",
            },
            {
                name = "wireframe", vertex = "textured.vert", fragment = "textured.frag",
                depth_write = false, cull = "none", blend = "alpha",
            },
            {
                name = "wireframe_nodepth", vertex = "textured.vert", fragment = "textured.frag",
                depth_test = false, depth_write = false, cull = "none", blend = "alpha",
            },
        },
        variables = {
            { name = "tex0", type = 9, mode = 1 },
        },
    },
    {
        -- Text (the font renderer): the vertex colour with the glyph coverage of one channel of
        -- the page texture "tex0" ("channelSelect" picks it) as alpha; alpha blended, neither
        -- depth nor culling.
        name = "font",
        techniques = {
            {
                name = "default", vertex = "textured.vert", fragment = "font.frag",
                depth_test = false, depth_write = false, cull = "none", blend = "alpha",
            },
        },
        variables = {
            { name = "tex0", type = 9, mode = 1 },
            { name = "channelSelect", type = 5, mode = 1 },
        },
    },
    {
        -- Models (units, props): "diffuseTex" (white without a texture) times "diffuseColour",
        -- lit by the object lighting; skinned by the palette, placed by "World".
        name = "afl2_unit",
        techniques = {
            { name = "default", vertex = "unit.vert", fragment = "unit.frag" },
        },
        variables = {
            { name = "World", type = 8, mode = 1,
              default = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 } },
            { name = "diffuseTex", type = 9 },
            { name = "diffuseColour", type = 5, default = { 1, 1, 1, 1 } },
        },
    },
    {
        -- Wargear carried by units: drawn as the models are.
        name = "afl2_wargear",
        techniques = {
            { name = "default", vertex = "unit.vert", fragment = "unit.frag" },
        },
        variables = {
            { name = "World", type = 8, mode = 1,
              default = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 } },
            { name = "diffuseTex", type = 9 },
            { name = "diffuseColour", type = 5, default = { 1, 1, 1, 1 } },
        },
    },
    {
        -- See-through models: as "afl2_unit", alpha blended, without depth writes.
        name = "afl2_unit_alpha",
        techniques = {
            {
                name = "default", vertex = "unit.vert", fragment = "unit.frag",
                depth_write = false, blend = "alpha",
            },
        },
        variables = {
            { name = "World", type = 8, mode = 1,
              default = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 } },
            { name = "diffuseTex", type = 9 },
            { name = "diffuseColour", type = 5, default = { 1, 1, 1, 1 } },
        },
    },
    {
        -- The shadow pass of models: depth only, skinned and placed as they are drawn.
        name = "shadow",
        techniques = {
            {
                name = "default", vertex = "unit.vert", fragment = "depth.frag",
                colour_write = false,
            },
        },
        variables = {
            { name = "World", type = 8, mode = 1,
              default = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 } },
        },
    },
    {
        -- The depth pre-pass of models: depth only, skinned and placed as they are drawn.
        name = "depthprepass",
        techniques = {
            {
                name = "default", vertex = "unit.vert", fragment = "depth.frag",
                colour_write = false,
            },
        },
        variables = {
            { name = "World", type = 8, mode = 1,
              default = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 } },
        },
    },
}
