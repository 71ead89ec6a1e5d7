-- A texture set of each kind its name's suffix selects: diffuse, normal map, team-colour mask,
-- and the mask's red variant that the "_tem" alias rule finds.
textures = {
    {
        file = "art/test/tank_dif.dds",
        width = 64, height = 64,
        format = "dxt1", mips = true,
        paint = { { op = "checker", size = 16, colour = 0xFF8C795A, colour2 = 0xFF524931 } },
    },
    {
        file = "art/test/tank_nrm.dds",
        width = 64, height = 64,
        format = "dxt5", mips = true,
        paint = { { op = "domes", size = 32, radius = 12, strength = 0.75 } },
    },
    {
        file = "art/test/tank_tem.tga",
        width = 64, height = 64,
        paint = {
            { op = "fill", colour = 0xFF808080 },
            { op = "stripes", period = 32, size = 8, colour = 0xFFFFFFFF },
        },
    },
    {
        file = "art/test/tank_tem_red.png",
        width = 64, height = 64,
        paint = {
            { op = "fill", colour = 0xFFC02020 },
            { op = "stripes", period = 32, size = 8, colour = 0xFFFF4040 },
        },
    },
}
