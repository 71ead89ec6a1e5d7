-- The shock of an explosion: a flat ring of light on the ground under it that spreads from
-- 0.5 to 6 m and fades in six tenths of a second.
effect = {
    class = "FXRingType",
    { name = "Duration", type = "VARTYPE_FLOAT", value = 0.6 },
    { name = "Radius", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 0.5, 1, 6 } },
    { name = "Colour", type = "VARTYPE_ARRAY_TIMECOLOUR",
      value = { entry_00 = { 0, 255, 220, 150, 255 }, entry_01 = { 1, 255, 120, 40, 0 } } },
    { name = "FollowTerrain", type = "VARTYPE_INT", value = 3 },
    { name = "LOD", type = "VARTYPE_INT", value = 7 },
    { name = "Shader", type = "VARTYPE_STRING", value = "fxshader_additive" },
    { name = "tex0", type = "VARTYPE_STRING", value = "fx_ring.dds" },
}
