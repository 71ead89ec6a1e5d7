-- The default water textures: what the terrain's water draws with when its data names none
-- (or a name that does not load). The water manager's folders are
-- art\Scenarios\Textures\water\{colourWind, normalmaps, foam}; each holds "default".
textures = {
    {
        -- Deep blue with lighter bands: the water's colour under the wind's scroll.
        file = "art/Scenarios/Textures/water/colourWind/default.dds",
        width = 64, height = 64,
        mips = true,
        paint = {
            { op = "fill", colour = 0xFF1E5AA0 },
            { op = "stripes", period = 16, size = 4, rows = true, colour = 0xFF2466AC },
        },
    },
    {
        -- Gentle ripples: a low dome in each 16 x 16 cell of a flat normal map.
        file = "art/Scenarios/Textures/water/normalmaps/default.dds",
        width = 64, height = 64,
        mips = true,
        paint = {
            { op = "fill", colour = 0xFF8080FF },
            { op = "domes", size = 16, radius = 7, strength = 0.25 },
        },
    },
    {
        -- Plain white foam.
        file = "art/Scenarios/Textures/water/foam/default.dds",
        width = 16, height = 16,
        mips = true,
        paint = { { op = "fill", colour = 0xFFFFFFFF } },
    },
}
