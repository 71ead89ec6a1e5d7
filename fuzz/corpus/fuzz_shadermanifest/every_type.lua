shaders = {
    {
        name = "probe", script = "probe_script",
        techniques = {
            { name = "default", vertex = "a.vert", fragment = "a.frag", depth_test = false,
              depth_write = false, cull = "front", blend = "additive" },
        },
        variables = {
            { name = "i", type = 0 }, { name = "f", type = 1, count = 4 },
            { name = "v2", type = 3 }, { name = "v3", type = 4, mode = 1 },
            { name = "v4", type = 5, count = 2 }, { name = "m", type = 8 },
            { name = "t", type = 9, mode = 1 }, { name = "b", type = 10 },
        },
    },
}
