-- One ember of an explosion: a bright billboard, white-yellow at first, glowing orange as it
-- lies on the ground and fading out after about two and a half seconds. The particle of
-- "explosion_burst".
effect = {
    class = "FXRingType",
    { name = "Duration", type = "VARTYPE_FLOAT", value = 2.6 },
    { name = "DurationEpsilon", type = "VARTYPE_FLOAT", value = 0.15 },
    { name = "RadiusEpsilon", type = "VARTYPE_FLOAT", value = 0.3 },
    { name = "Radius", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 0.3, 0.2, 0.18, 1, 0.1 } },
    { name = "Colour", type = "VARTYPE_ARRAY_TIMECOLOUR",
      value = { entry_00 = { 0, 255, 250, 200, 255 }, entry_01 = { 0.2, 255, 170, 60, 255 },
                entry_02 = { 1, 200, 60, 10, 0 } } },
    { name = "Billboard", type = "VARTYPE_BOOL", value = 1 },
    { name = "LOD", type = "VARTYPE_INT", value = 7 },
    { name = "Shader", type = "VARTYPE_STRING", value = "fxshader_additive" },
    { name = "tex0", type = "VARTYPE_STRING", value = "fx_glow.dds" },
}
