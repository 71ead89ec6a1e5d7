-- Effect textures: fragments for the effects' texture pack (one colour each, exact in 5:6:5),
-- the pack's default fragment, which shows nothing, and the soft shapes the sample effects draw
-- with (white, tinted by each effect's colour curve). The default fragment and the shapes are
-- committed under data/GameAssets/Data/art/fx, where the program finds them; a test keeps each
-- equal to what is painted here.
local function fragment(name, colour)
    return {
        file = "art/fx/frag_" .. name .. ".dds",
        width = 32, height = 32,
        format = "dxt5", mips = true,
        paint = { { op = "fill", colour = colour } },
    }
end

-- A round shape of 32 x 32 texels painted as discs from the rim inwards, each covering the
-- last: the texels at distance r from the centre take alpha(r / 16) (0 at the rim, 1 at the
-- centre). Discs are one texel apart, so the falloff is a stair of 16 steps.
local function shape(name, alpha)
    local steps = {}
    for radius = 16, 1, -1 do
        local a = 255 * alpha(radius / 16) + 0.5
        if a < 0 then a = 0 elseif a > 255 then a = 255 end
        a = a - a % 1
        steps[#steps + 1] = {
            op = "disc", x = 16, y = 16, radius = radius,
            colour = a * 0x1000000 + 0xFFFFFF,
        }
    end
    return {
        file = "art/fx/" .. name .. ".dds",
        width = 32, height = 32,
        format = "dxt5", mips = true,
        paint = steps,
    }
end

-- The heat haze's noise: 64 x 64 texels, red and green each an offset around the middle (0x80)
-- made of 63 overlapping discs of random place, size and shade drawn from a minimal-standard
-- generator (seed 1). Blue is 0 and alpha 255.
local function heatnoise()
    local seed = 1
    local function draw()
        seed = seed * 16807 % 2147483647
        return seed / 2147483647
    end
    local function whole(low, high) local v = low + (high - low) * draw() return v - v % 1 end
    local steps = { { op = "fill", colour = 0xFF808000 } }
    for _ = 1, 63 do
        steps[#steps + 1] = {
            op = "disc", x = whole(0, 64), y = whole(0, 64), radius = whole(3, 11),
            colour = 0xFF000000 + whole(32, 224) * 0x10000 + whole(32, 224) * 0x100,
        }
    end
    return {
        file = "art/fx/heatnoise.dds",
        width = 64, height = 64,
        format = "argb8", mips = false,
        paint = steps,
    }
end

textures = {
    heatnoise(),
    -- A glow: bright at the centre, falling away to nothing at the rim.
    shape("fx_glow", function(r) return (1 - r) * (1 - r) end),
    -- A smoke puff: thick over most of its area, thinning towards the rim.
    shape("fx_puff", function(r) return 0.8 * (1 - r * r) end),
    -- A ring: a soft band at three quarters of the radius, clear inside and out.
    shape("fx_ring", function(r)
        local d = (r > 0.72 and r - 0.72 or 0.72 - r) / 0.22
        return d < 1 and (1 - d * d) or 0
    end),
    fragment("orange", 0xFFFF8621),
    fragment("teal", 0xFF10B2A5),
    fragment("violet", 0xFF9430D6),
    fragment("lime", 0xFFA5E331),
    {
        file = "art/fx/fx_invisible.dds",
        width = 8, height = 8,
        format = "dxt5", mips = true,
        paint = { { op = "fill", colour = 0x00000000 } },
    },
}
