-- The ground's textures (docs/formats/texmake.md): the four tile textures of the sample maps'
-- ground materials, each a base colour under speckles of a darker and a lighter shade scattered
-- by a small generator of our own; the layer texture of each material's layer (its two tile
-- names both the material's, as scenariomake writes them) and the default layer texture that a
-- layer without names or with missing textures draws; and the default splat material.
local side = 128

-- A linear congruential generator: the same speckles on every build.
local function generator(seed)
    local state = seed
    return function(range)
        state = (state * 69069 + 1) % 4294967296
        local high = (state - state % 65536) / 65536
        return high % range
    end
end

-- Fill, then 62 discs of radius 2 to 6 in the two shades.
local function speckled(base, dark, light, seed)
    local next = generator(seed)
    local paint = { { op = "fill", colour = base } }
    for i = 1, 62 do
        paint[#paint + 1] = {
            op = "disc",
            x = next(side), y = next(side),
            radius = 2 + next(5),
            colour = i % 2 == 0 and dark or light,
        }
    end
    return paint
end

local grounds = {
    { name = "dirt", base = 0xFFA87C3C, dark = 0xFF8E6630, light = 0xFFBC9050, seed = 11 },
    { name = "ash", base = 0xFFB8B8B4, dark = 0xFFA2A29E, light = 0xFFCECECA, seed = 23 },
    { name = "ridge_rock", base = 0xFF5C544C, dark = 0xFF48423B, light = 0xFF6E665D, seed = 37 },
    { name = "pond_mud", base = 0xFF4C3620, dark = 0xFF3A2918, light = 0xFF5E442A, seed = 41 },
}

textures = {}
local function add(file, paint)
    textures[#textures + 1] = {
        file = file,
        width = side, height = side,
        mips = true,
        paint = paint,
    }
end

for i = 1, #grounds do
    local ground = grounds[i]
    local paint = speckled(ground.base, ground.dark, ground.light, ground.seed)
    add("art/terrain_textures/tiles/" .. ground.name .. "_dif.dds", paint)
    add("art/terrain_textures/layers/" .. ground.name .. "/" .. ground.name .. "/cubemap.dds", paint)
end

-- The default layer: a plain mid grey-brown.
add("art/terrain_textures/layers/default_textures/default/default_textures/default/cubemap.dds",
    { { op = "fill", colour = 0xFF807868 } })

-- The default splat: a soft dark scorch on transparent ground, a dull specular level and a
-- normal map of one low dome.
textures[#textures + 1] = {
    file = "art/terrain_textures/splats/default_splat_dif.dds",
    width = 64, height = 64, mips = true,
    paint = {
        { op = "fill", colour = 0x00000000 },
        { op = "disc", x = 32, y = 32, radius = 28, colour = 0x80302820 },
        { op = "disc", x = 32, y = 32, radius = 18, colour = 0xC0201810 },
    },
}
textures[#textures + 1] = {
    file = "art/terrain_textures/splats/default_splat_spc.dds",
    width = 64, height = 64, mips = true,
    paint = { { op = "fill", colour = 0xFF202020 } },
}
textures[#textures + 1] = {
    file = "art/terrain_textures/splats/default_splat_nrm.dds",
    width = 64, height = 64, mips = true,
    paint = { { op = "domes", size = 64, radius = 28, strength = 1 } },
}
