-- The grass blade textures (docs/formats/texmake.md, docs/formats/grass.md): for each blade of
-- the sample grass its normal, crushed and burnt texture, DXT3 with mips as the grass texture
-- pack places them. Blades are stripes of a few shades standing on a transparent ground; the
-- crushed texture is the lower half of them, the burnt one the same blades in charcoal.
local side = 64

local blades = {
    { name = "ash_blade", colour = 0xFF7E8A62, tip = 0xFFA8B088, period = 6, size = 2 },
    { name = "ash_tall", colour = 0xFF9C9470, tip = 0xFFC8C098, period = 10, size = 3 },
}

textures = {}
local function add(file, paint)
    textures[#textures + 1] = {
        file = "art/terrain_textures/grass/blades/textures/" .. file,
        width = side, height = side,
        format = "dxt3", mips = true,
        paint = paint,
    }
end

for i = 1, #blades do
    local blade = blades[i]
    local stalks = {
        { op = "fill", colour = 0x00000000 },
        { op = "stripes", period = blade.period, size = blade.size, colour = blade.colour },
        { op = "rect", x = 0, y = 0, width = side, height = 8, colour = 0x00000000 },
    }
    local tips = { op = "stripes", period = blade.period, size = 1, colour = blade.tip }
    local normal = { stalks[1], stalks[2], tips, stalks[3] }
    add(blade.name .. "_01.dds", normal)
    add(blade.name .. "_crushed_01.dds", {
        stalks[1], stalks[2], tips,
        { op = "rect", x = 0, y = 0, width = side, height = side / 2, colour = 0x00000000 },
    })
    add(blade.name .. "_burnt_01.dds", {
        stalks[1],
        { op = "stripes", period = blade.period, size = blade.size, colour = 0xFF2A2622 },
        stalks[3],
    })
end
