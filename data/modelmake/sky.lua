-- The test sky dome ("art/sky/test_sky", the sky model of the sample atmosphere
-- "ash_fields_day"): a sphere seen from inside, its colour the vertical ramp of
-- data/texmake/sky.lua from the zenith down, neither lit nor fogged ("afl2_sky").
models = {
    {
        name = "art/sky/test_sky",
        materials = {
            { name = "art/materials/_sky_test", shader = "afl2_sky",
              textures = { diffuseTex = "art/sky/test_sky_ramp" } },
        },
        shapes = {
            { name = "dome", kind = "sphere", radius = 600, rings = 16, sides = 32, inward = true },
        },
        groups = { { name = "full", parts = { { shape = "dome", material = "art/materials/_sky_test" } } } },
        levels = { "full" },
    },
}
