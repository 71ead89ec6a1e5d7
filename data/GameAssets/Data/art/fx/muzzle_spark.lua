-- One spark of a muzzle's flash: a small bright billboard that shrinks and fades from yellow to
-- orange in about a quarter of a second. The particle of "muzzle_spray".
effect = {
    class = "FXRingType",
    { name = "Duration", type = "VARTYPE_FLOAT", value = 0.25 },
    { name = "DurationEpsilon", type = "VARTYPE_FLOAT", value = 0.3 },
    { name = "RadiusEpsilon", type = "VARTYPE_FLOAT", value = 0.2 },
    { name = "Radius", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 0.15, 1, 0.04 } },
    { name = "Colour", type = "VARTYPE_ARRAY_TIMECOLOUR",
      value = { entry_00 = { 0, 255, 240, 160, 255 }, entry_01 = { 1, 255, 120, 30, 0 } } },
    { name = "Billboard", type = "VARTYPE_BOOL", value = 1 },
    { name = "LOD", type = "VARTYPE_INT", value = 7 },
    { name = "Shader", type = "VARTYPE_STRING", value = "fxshader_additive" },
    { name = "tex0", type = "VARTYPE_STRING", value = "fx_glow.dds" },
}
