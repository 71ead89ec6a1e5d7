-- The rain's textures: the falling streak (art/scenarios/textures/rain, named by the weather
-- block of an atmosphere), the splash sheet of 2 x 2 rings that the splash effects of
-- Data/config/rainsplashes_materials.lua pick from, and the fallback effect's "BadSplashFX",
-- a magenta square that shows a material mapped to an effect that does not exist.
local clear = 0x00FFFFFF

textures = {
    {
        -- A pale blue-white streak down the middle, clear at the sides.
        file = "art/scenarios/textures/rain/rain_streak.tga",
        width = 16, height = 64,
        paint = {
            { op = "fill", colour = clear },
            { op = "rect", x = 6, y = 0, width = 4, height = 64, colour = 0x90D0E0F0 },
            { op = "rect", x = 7, y = 0, width = 2, height = 64, colour = 0xD0F0F8FF },
        },
    },
    {
        -- Four rings, one in each 32 x 32 quarter, of slightly different widths.
        file = "art/scenarios/textures/rainsplashes/splash_ring.tga",
        width = 64, height = 64,
        paint = {
            { op = "fill", colour = clear },
            { op = "disc", x = 16, y = 16, radius = 14, colour = 0xC0E8F0FF },
            { op = "disc", x = 16, y = 16, radius = 11, colour = clear },
            { op = "disc", x = 48, y = 16, radius = 13, colour = 0xC0E8F0FF },
            { op = "disc", x = 48, y = 16, radius = 9, colour = clear },
            { op = "disc", x = 16, y = 48, radius = 12, colour = 0xC0E8F0FF },
            { op = "disc", x = 16, y = 48, radius = 10, colour = clear },
            { op = "disc", x = 48, y = 48, radius = 14, colour = 0xC0E8F0FF },
            { op = "disc", x = 48, y = 48, radius = 8, colour = clear },
        },
    },
    {
        file = "art/scenarios/textures/rainsplashes/BadSplashFX.tga",
        width = 16, height = 16,
        paint = { { op = "fill", colour = 0xFFFF00FF } },
    },
}
