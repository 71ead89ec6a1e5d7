-- Mouse cursors (48 x 48, transparent around the mark): rings and crosses whose hot spot the
-- cursor list (Data/UI/cursor/cursorlist.lua) puts at the mark's centre or, for "ui-move",
-- at the tip of its stem.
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
}
