-- The screenshot stamp, blended into the top right corner of every screenshot.
textures = {
    {
        file = "art/plug.tga",
        width = 128, height = 32,
        paint = {
            { op = "fill", colour = 0xFF1E3C78 },
            { op = "border", size = 2, colour = 0xFFFFFFFF },
            { op = "rect", x = 8, y = 12, width = 112, height = 8, colour = 0xFFF0C030 },
        },
    },
}
