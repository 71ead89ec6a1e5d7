-- The marks on the ground (docs/formats/texmake.md): the splat textures that shells and the
-- map lay on the ground (two craters and a scorch mark) and the road material that the map's
-- strip is drawn with. Each has its diffuse, specular and normal picture, as the splat and
-- strip packs load them ("_dif", "_spc", "_nrm").
textures = {}
local function add(file, side, paint)
    textures[#textures + 1] = { file = file, width = side, height = side, mips = true, paint = paint }
end

local function splat(name, side, paint, specular, dome)
    local folder = "art/terrain_textures/splats/"
    add(folder .. name .. "_dif.dds", side, paint)
    add(folder .. name .. "_spc.dds", side, { { op = "fill", colour = specular } })
    add(folder .. name .. "_nrm.dds", side,
        { { op = "domes", size = side, radius = dome, strength = 1 } })
end

-- A small crater: a dark rim of thrown earth round a black pit, transparent outside.
splat("crater_small", 64, {
    { op = "fill", colour = 0x00000000 },
    { op = "disc", x = 32, y = 32, radius = 30, colour = 0x90403428 },
    { op = "disc", x = 32, y = 32, radius = 22, colour = 0xD0281E16 },
    { op = "disc", x = 32, y = 32, radius = 12, colour = 0xF0100C08 },
}, 0xFF181818, 24)

-- A large crater: wider rings, the same colours.
splat("crater_large", 128, {
    { op = "fill", colour = 0x00000000 },
    { op = "disc", x = 64, y = 64, radius = 62, colour = 0x80483A2C },
    { op = "disc", x = 64, y = 64, radius = 48, colour = 0xC0302418 },
    { op = "disc", x = 64, y = 64, radius = 30, colour = 0xE0180F0A },
    { op = "disc", x = 64, y = 64, radius = 14, colour = 0xF8080604 },
}, 0xFF141414, 56)

-- A scorch mark: soft soot with no pit.
splat("scorch_01", 64, {
    { op = "fill", colour = 0x00000000 },
    { op = "disc", x = 32, y = 32, radius = 31, colour = 0x50201C18 },
    { op = "disc", x = 32, y = 32, radius = 24, colour = 0x90181410 },
    { op = "disc", x = 32, y = 32, radius = 14, colour = 0xC0100C0A },
}, 0xFF101010, 28)

-- The marks the sample mortar's shells leave (its terrain hit names them): a scorch, and one
-- browner where the ground is dirt.
splat("splat_scorch", 64, {
    { op = "fill", colour = 0x00000000 },
    { op = "disc", x = 32, y = 32, radius = 30, colour = 0x60201C18 },
    { op = "disc", x = 32, y = 32, radius = 20, colour = 0xB0141010 },
    { op = "disc", x = 32, y = 32, radius = 10, colour = 0xE00A0808 },
}, 0xFF101010, 26)
splat("splat_scorched_dirt", 64, {
    { op = "fill", colour = 0x00000000 },
    { op = "disc", x = 32, y = 32, radius = 30, colour = 0x70302014 },
    { op = "disc", x = 32, y = 32, radius = 20, colour = 0xB0201610 },
    { op = "disc", x = 32, y = 32, radius = 10, colour = 0xE0100B08 },
}, 0xFF121010, 26)

-- The ash road: packed dark earth with two pale wheel ruts and darker edges along the strip (the
-- texture's columns run along the road), opaque.
splat("road_ash", 64, {
    { op = "fill", colour = 0xFF6A5A48 },
    { op = "stripes", period = 64, size = 6, offset = 14, colour = 0xFF8A7A66 },
    { op = "stripes", period = 64, size = 6, offset = 44, colour = 0xFF8A7A66 },
    { op = "stripes", period = 64, size = 3, offset = 0, colour = 0xFF54483A },
    { op = "stripes", period = 64, size = 3, offset = 61, colour = 0xFF54483A },
}, 0xFF303030, 30)
