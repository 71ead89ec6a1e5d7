-- How many top mip levels textures drop at each texture-detail setting ("textureDetail":
-- 0 lowest .. 3 highest). Directories are matched anywhere in a texture's lower-cased path,
-- the first match winning. maxDropLevels holds one list per texture type, in the order
-- _dif, _emi, _nrm, _spc, _ocl, _tem and any other name; each list gives the drop at
-- detail 0, 1, 2 and 3. A drop of 12 means the texture is not loaded at all.
MipLevels_NumConfig = 4

MipLevels =
{
    -- Interface art keeps every level at every setting.
    {
        directory = "art\\ui",
        maxDropLevels =
        {
            { 0, 0, 0, 0 },
            { 0, 0, 0, 0 },
            { 0, 0, 0, 0 },
            { 0, 0, 0, 0 },
            { 0, 0, 0, 0 },
            { 0, 0, 0, 0 },
            { 0, 0, 0, 0 },
        },
    },
    -- Units and buildings of the races.
    {
        directory = "art\\races",
        maxDropLevels =
        {
            { 2, 1, 0, 0 },
            { 2, 1, 0, 0 },
            { 2, 1, 1, 0 },
            { 2, 2, 1, 0 },
            { 2, 2, 1, 0 },
            { 1, 0, 0, 0 },
            { 2, 1, 0, 0 },
        },
    },
    -- Effects.
    {
        directory = "art\\fx",
        maxDropLevels =
        {
            { 2, 1, 1, 0 },
            { 2, 1, 1, 0 },
            { 2, 1, 1, 0 },
            { 2, 1, 1, 0 },
            { 2, 1, 1, 0 },
            { 2, 1, 1, 0 },
            { 2, 1, 1, 0 },
        },
    },
    -- Terrain tiles and splats.
    {
        directory = "art\\terrain",
        maxDropLevels =
        {
            { 2, 1, 0, 0 },
            { 2, 1, 0, 0 },
            { 2, 1, 0, 0 },
            { 2, 1, 0, 0 },
            { 2, 1, 0, 0 },
            { 2, 1, 0, 0 },
            { 2, 1, 0, 0 },
        },
    },
}
