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
}
