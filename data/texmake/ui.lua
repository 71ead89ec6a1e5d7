-- User-interface textures: four framed quads and the ribbon of lines drawn over the ground.
local function quad(name, inside)
    return {
        file = "art/ui/quad_" .. name .. ".tga",
        width = 64, height = 64,
        paint = {
            { op = "fill", colour = 0xFFFFFFFF },
            { op = "rect", x = 4, y = 4, width = 56, height = 56, colour = inside },
        },
    }
end

textures = {
    quad("red", 0xFFD03030),
    quad("green", 0xFF30B040),
    quad("blue", 0xFF3050D0),
    quad("gold", 0xFFE0B020),
    {
        file = "art/ui/ribbon.dds",
        width = 64, height = 16,
        format = "argb8", mips = true,
        paint = { { op = "fill", colour = 0xFF20C0D0 } },
    },
}
