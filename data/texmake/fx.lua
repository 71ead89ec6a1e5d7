-- Effect textures: fragments for the effects' texture pack (one colour each, exact in 5:6:5)
-- and the pack's default fragment, which shows nothing (committed as
-- data/GameAssets/Data/art/fx/fx_invisible.dds, where the program finds it; a test keeps the two
-- equal).
local function fragment(name, colour)
    return {
        file = "art/fx/frag_" .. name .. ".dds",
        width = 32, height = 32,
        format = "dxt5", mips = true,
        paint = { { op = "fill", colour = colour } },
    }
end

textures = {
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
