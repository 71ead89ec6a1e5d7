-- The minimap's blip pictures (32 x 32, transparent around the mark): white marks that the
-- minimap tints with each blip's colour, so every picture is opaque white at its centre. One
-- picture per blip kind, named as the kinds are.
local white = 0xFFFFFFFF
local clear = 0x00000000

local function blip(name, paint)
    return { file = "UI/textures/" .. name .. ".png", width = 32, height = 32, paint = paint }
end

local function disc(radius)
    return { { op = "disc", x = 16, y = 16, radius = radius, colour = white } }
end

local function ring(outer, inner)
    return {
        { op = "disc", x = 16, y = 16, radius = outer, colour = white },
        { op = "disc", x = 16, y = 16, radius = inner, colour = clear },
        { op = "disc", x = 16, y = 16, radius = 3, colour = white },
    }
end

local function square(side)
    local at = 16 - side / 2
    return { { op = "rect", x = at, y = at, width = side, height = side, colour = white } }
end

local function frame(side, edge)
    local at = 16 - side / 2
    return {
        { op = "rect", x = at, y = at, width = side, height = side, colour = white },
        { op = "rect", x = at + edge, y = at + edge, width = side - 2 * edge,
          height = side - 2 * edge, colour = clear },
        { op = "rect", x = 13, y = 13, width = 6, height = 6, colour = white },
    }
end

local function cross(long, wide)
    local at = 16 - long / 2
    local side = 16 - wide / 2
    return {
        { op = "rect", x = at, y = side, width = long, height = wide, colour = white },
        { op = "rect", x = side, y = at, width = wide, height = long, colour = white },
    }
end

local function bars(count)
    local steps = {}
    for i = 0, count - 1 do
        steps[#steps + 1] = { op = "rect", x = 6 + i * 7, y = 8, width = 5, height = 16,
                              colour = white }
    end
    steps[#steps + 1] = { op = "rect", x = 13, y = 13, width = 6, height = 6, colour = white }
    return steps
end

textures = {
    blip("generic/mm/VP", ring(14, 10)),
    blip("generic/mm/Requisition", frame(24, 4)),
    blip("generic/mm/Power", cross(24, 8)),
    blip("generic/mm/Squad", disc(7)),
    blip("generic/mm/Boss", disc(12)),
    blip("generic/mm/Building", square(14)),
    blip("generic/mm/Hero", ring(10, 6)),
    blip("generic/mm/DeadHero", cross(18, 4)),
    blip("generic/mm/Vehicle", square(10)),
    blip("neutral/minimap/stratagem_supply", frame(20, 3)),
    blip("neutral/minimap/stratagem_intel", ring(12, 9)),
    blip("neutral/minimap/stratagem_mentant", cross(20, 6)),
    blip("generic/mm/hq", square(22)),
    blip("generic/mm/vorrak_tunnel", ring(13, 7)),
    blip("generic/mm/veilpath_gate", frame(28, 5)),
    blip("generic/mm/turret", cross(14, 6)),
    blip("ordovars/hud/minimap/icon_relay_beacon", bars(3)),
    blip("generic/mm/forward_base", frame(16, 2)),
    blip("generic/mm/vp2", ring(15, 12)),
    blip("generic/mm/hq2", square(18)),
}
