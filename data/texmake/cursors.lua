-- Mouse cursors (48 x 48, transparent around the mark): rings, crosses, arrows and small
-- signs whose hot spot the cursor list (Data/UI/cursor/cursorlist.lua) puts at the mark's
-- centre, at the tip of an arrow or at the foot of a flag's stem. The world cursors (the
-- names from "crsr" on) are the ones the in-game UI chooses over the map; the refused ones
-- repeat their allowed sign in red.
local clear = 0x00000000
local edge = 0xFF101010

-- A ring of `colour`: a dark outline disc, the ring, and a cleared middle.
local function ring(cx, cy, outer, inner, colour)
    return {
        { op = "disc", x = cx, y = cy, radius = outer + 1, colour = edge },
        { op = "disc", x = cx, y = cy, radius = outer, colour = colour },
        { op = "disc", x = cx, y = cy, radius = inner, colour = edge },
        { op = "disc", x = cx, y = cy, radius = inner - 1, colour = clear },
    }
end

local function cursor(name, paint)
    return { file = "UI/cursor/" .. name .. ".tga", width = 48, height = 48, paint = paint }
end

local function concat(...)
    local steps = {}
    for _, list in ipairs({ ... }) do
        for _, step in ipairs(list) do
            steps[#steps + 1] = step
        end
    end
    return steps
end

-- Each rectangle { x, y, width, height } in `colour` over a one-texel dark outline of them all.
local function outlined(rects, colour)
    local steps = {}
    for _, r in ipairs(rects) do
        steps[#steps + 1] = {
            op = "rect", x = r[1] - 1, y = r[2] - 1, width = r[3] + 2, height = r[4] + 2,
            colour = edge,
        }
    end
    for _, r in ipairs(rects) do
        steps[#steps + 1] = {
            op = "rect", x = r[1], y = r[2], width = r[3], height = r[4], colour = colour,
        }
    end
    return steps
end

-- A triangle centred on column `cx` in bands of two rows from row `y`: the first band
-- `first` texels wide, each next one `grow` wider (narrower when negative).
local function wedge(cx, y, bands, first, grow)
    local rects = {}
    for i = 0, bands - 1 do
        local width = first + grow * i
        rects[#rects + 1] = { cx - (width - width % 2) / 2, y + 2 * i, width, 2 }
    end
    return rects
end

-- Discs of `radius` along the line from (x0, y0) to (x1, y1), `count` of them.
local function stroke(x0, y0, x1, y1, count, radius, colour)
    local steps = {}
    for pass = 1, 2 do
        for i = 0, count - 1 do
            local t = i / (count - 1)
            steps[#steps + 1] = {
                op = "disc",
                x = x0 + (x1 - x0) * t,
                y = y0 + (y1 - y0) * t,
                radius = pass == 1 and radius + 1 or radius,
                colour = pass == 1 and edge or colour,
            }
        end
    end
    return steps
end

-- The lists of rectangles joined.
local function rects(...)
    local all = {}
    for _, list in ipairs({ ... }) do
        for _, r in ipairs(list) do
            all[#all + 1] = r
        end
    end
    return all
end

-- A shield: a square top and a point below, 20 texels wide, centred on (24, 24).
local shield = rects({ { 14, 8, 20, 18 } }, wedge(24, 26, 7, 18, -2))
-- An arrow pointing up and left from its tip (5, 5), with a short tail.
local pointer = { { 9, 23, 4, 4 }, { 11, 27, 4, 4 }, { 13, 31, 4, 4 }, { 15, 35, 4, 4 } }
for i = 0, 9 do
    local width = 1 + i + (i - i % 2) / 2
    if i == 9 then
        width = 6  -- the notch where the tail leaves the head
    end
    pointer[#pointer + 1] = { 5, 5 + 2 * i, width, 2 }
end
-- A flag: a stem whose foot is (24, 40) and a pennant pointing right.
local function flag(colour)
    return concat(ring(24, 40, 6, 4, colour), outlined({ { 23, 6, 2, 34 } }, 0xFFE8E8E8), outlined({
        { 25, 6, 4, 16 }, { 29, 7, 4, 14 }, { 33, 9, 4, 10 }, { 37, 11, 3, 6 },
    }, colour))
end
-- A house: a roof, walls and a dark door in the middle.
local function house(colour)
    return concat(outlined(rects(wedge(24, 8, 6, 4, 4), { { 12, 20, 24, 18 } }), colour),
        { { op = "rect", x = 21, y = 27, width = 6, height = 11, colour = edge } })
end

textures = {
    -- A small white dot in a grey ring.
    cursor("ui-noninteractive", concat(ring(24, 24, 7, 5, 0xFFC8C8C8), {
        { op = "disc", x = 24, y = 24, radius = 2.5, colour = edge },
        { op = "disc", x = 24, y = 24, radius = 1.5, colour = 0xFFFFFFFF },
    })),
    -- A wide gold ring.
    cursor("ui-interactive", concat(ring(24, 24, 11, 7, 0xFFE0B020), {
        { op = "disc", x = 24, y = 24, radius = 1.5, colour = 0xFFFFFFFF },
    })),
    -- A red ring crossed by four ticks.
    cursor("ui-attack", concat(ring(24, 24, 14, 11, 0xFFD03030), {
        { op = "rect", x = 23, y = 4, width = 2, height = 10, colour = 0xFFD03030 },
        { op = "rect", x = 23, y = 34, width = 2, height = 10, colour = 0xFFD03030 },
        { op = "rect", x = 4, y = 23, width = 10, height = 2, colour = 0xFFD03030 },
        { op = "rect", x = 34, y = 23, width = 10, height = 2, colour = 0xFFD03030 },
    })),
    -- A green flag on a stem whose foot is the hot spot (24, 40).
    cursor("ui-move", {
        { op = "rect", x = 22, y = 6, width = 4, height = 36, colour = edge },
        { op = "rect", x = 23, y = 7, width = 2, height = 34, colour = 0xFFE8E8E8 },
        { op = "rect", x = 25, y = 6, width = 16, height = 12, colour = edge },
        { op = "rect", x = 25, y = 7, width = 15, height = 10, colour = 0xFF30B040 },
        { op = "disc", x = 24, y = 40, radius = 3, colour = edge },
        { op = "disc", x = 24, y = 40, radius = 2, colour = 0xFF30B040 },
    }),
    -- The world's cursors.
    -- "crsr": a white arrow whose tip (5, 5) is the hot spot.
    cursor("crsr", outlined(pointer, 0xFFF0F0F0)),
    -- "crsr_atk": a red cross hair, four bars round a small ring.
    cursor("crsr_atk", concat(ring(24, 24, 5, 3, 0xFFD03030), outlined({
        { 23, 4, 2, 14 }, { 23, 30, 2, 14 }, { 4, 23, 14, 2 }, { 30, 23, 14, 2 },
    }, 0xFFD03030))),
    -- "atk_melee": an orange cross of two strokes.
    cursor("atk_melee", concat(stroke(12, 12, 36, 36, 13, 2, 0xFFE07020),
        stroke(36, 12, 12, 36, 13, 2, 0xFFE07020))),
    -- "mv_dsbld": a red ring crossed by a slash: no way there.
    cursor("mv_dsbld", concat(ring(24, 24, 14, 11, 0xFFD03030),
        stroke(16, 16, 32, 32, 9, 1.5, 0xFFD03030))),
    -- "cptr_pnt": a blue pennant over a ring; "cptr_pnt_dsbld" the same in red.
    cursor("cptr_pnt", flag(0xFF3070E0)),
    cursor("cptr_pnt_dsbld", flag(0xFFD03030)),
    -- "modal_build": a hammer, a grey head on a brown handle.
    cursor("modal_build", concat(outlined({ { 22, 16, 4, 26 } }, 0xFFA06830),
        outlined({ { 13, 8, 22, 8 } }, 0xFFB8B8C0))),
    -- "crsr_lc": a hollow yellow shield (light cover); "crsr_hc" a solid green one (heavy).
    cursor("crsr_lc", concat(outlined(shield, 0xFFE0C040), outlined(rects({ { 18, 12, 12, 14 } },
        wedge(24, 26, 4, 10, -2)), clear))),
    cursor("crsr_hc", outlined(shield, 0xFF30B040)),
    -- "grsn": a cream house with its door; "grsn_dsbld" the same in red.
    cursor("grsn", house(0xFFE8E0C8)),
    cursor("grsn_dsbld", house(0xFFD03030)),
    -- "ablty": a violet ring round a small white cross.
    cursor("ablty", concat(ring(24, 24, 11, 8, 0xFF9430D6),
        outlined({ { 23, 18, 2, 12 }, { 18, 23, 12, 2 } }, 0xFFFFFFFF))),
    -- "pickup": a cyan arrow pointing down at a bar; its tip (24, 33) is the hot spot.
    cursor("pickup", outlined(rects({ { 22, 8, 4, 14 } }, wedge(24, 22, 6, 12, -2),
        { { 14, 38, 20, 3 } }), 0xFF20C0D0)),
    -- "jumbo": a lime arrow pointing up out of the ring it lands in, the ring's centre (24, 36).
    cursor("jumbo", concat(ring(24, 36, 8, 5, 0xFFA5E331),
        outlined(rects(wedge(24, 6, 6, 2, 2), { { 22, 18, 4, 14 } }), 0xFFA5E331))),
}
