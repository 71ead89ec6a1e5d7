-- A ring of dust kicked up from the ground: it lies on the land under the effect (never on
-- water), spreads from 0.5 to 3 m and fades from a light brown over about 1.5 seconds, turning
-- slowly from a random start angle.
effect = {
    class = "FXRingType",
    { name = "Duration", type = "VARTYPE_FLOAT", value = 1.5 },
    { name = "DurationEpsilon", type = "VARTYPE_FLOAT", value = 0.2 },
    { name = "RadiusEpsilon", type = "VARTYPE_FLOAT", value = 0.25 },
    { name = "Radius", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 0.5, 1, 3 } },
    { name = "SpinY", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 3, 1, 1 } },
    { name = "Colour", type = "VARTYPE_ARRAY_TIMECOLOUR",
      value = { entry_00 = { 0, 170, 140, 100, 220 }, entry_01 = { 1, 150, 125, 95, 0 } } },
    { name = "FollowTerrain", type = "VARTYPE_INT", value = 2 },
    { name = "LOD", type = "VARTYPE_INT", value = 7 },
    { name = "Shader", type = "VARTYPE_STRING", value = "fxshader_alpha" },
    { name = "tex0", type = "VARTYPE_STRING", value = "fx_ring.dds" },
}
