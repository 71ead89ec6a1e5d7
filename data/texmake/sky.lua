-- The colour ramp of the test sky dome (data/modelmake/sky.lua): deep blue at the zenith (the
-- first row, v = 0) to a pale haze at the horizon and below (the last row).
textures = {
    {
        file = "art/sky/test_sky_ramp.tga",
        width = 4, height = 64,
        paint = { { op = "gradient", colour = 0xFF1030A0, colour2 = 0xFFC0D0E0, rows = true } },
    },
}
