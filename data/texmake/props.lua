-- The textures of the sample props (data/modelmake/props.lua): the building block's walls and
-- roof, and the crate's team-colour mask with its red variant, the set the "_tem" alias rule
-- with the variant "red" finds for crate_tem.
local mortar = 0xFFD8CCB8
local wall = {
    { op = "fill", colour = 0xFFA05A3C },
    { op = "stripes", period = 8, size = 1, rows = true, colour = mortar },
}
for course = 0, 7 do
    local joint = course % 2 == 0 and 15 or 31
    wall[#wall + 1] = { op = "rect", x = joint, y = course * 8, width = 1, height = 8, colour = mortar }
    wall[#wall + 1] = { op = "rect", x = joint + 32, y = course * 8, width = 1, height = 8, colour = mortar }
end

textures = {
    {
        -- Brick courses 8 rows high under mortar lines, the joints of every other course offset
        -- by half a brick (32 texels long).
        file = "art/props/block_wall.tga",
        width = 64, height = 64,
        paint = wall,
    },
    {
        -- Flat roof: grey slabs in a checker.
        file = "art/props/block_roof.tga",
        width = 64, height = 64,
        paint = { { op = "checker", size = 16, colour = 0xFF707478, colour2 = 0xFF5C6064 } },
    },
    {
        -- Planks with a frame and a team-colour band across the middle.
        file = "art/props/crate_tem.tga",
        width = 64, height = 64,
        paint = {
            { op = "fill", colour = 0xFFB08850 },
            { op = "stripes", period = 16, size = 1, colour = 0xFF80603A },
            { op = "border", size = 4, colour = 0xFF6A4A2A },
            { op = "rect", x = 4, y = 26, width = 56, height = 12, colour = 0xFF808080 },
        },
    },
    {
        file = "art/props/crate_tem_red.tga",
        width = 64, height = 64,
        paint = {
            { op = "fill", colour = 0xFFB08850 },
            { op = "stripes", period = 16, size = 1, colour = 0xFF80603A },
            { op = "border", size = 4, colour = 0xFF6A4A2A },
            { op = "rect", x = 4, y = 26, width = 56, height = 12, colour = 0xFFC02020 },
        },
    },
}
