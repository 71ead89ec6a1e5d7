-- A red laser: a 40 m ribbon, 0.3 m wide, along the effect's Y axis, split into 8 segments that
-- shiver with a little noise, glowing additively and fading out over its half-second life. Far
-- from the camera (beyond 300 m) it draws as a line. The whole length reads the middle column
-- of the glow (U held at 0.5), so the beam is even from end to end and soft at its edges.
effect = {
    class = "FXBeamType",
    { name = "Duration", type = "VARTYPE_FLOAT", value = 0.5 },
    { name = "Length", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 40, 1, 40 } },
    { name = "Noise", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 0.002, 1, 0.004 } },
    { name = "Segments", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 8, 1, 8 } },
    { name = "Texture_U_Offset", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, -0.5, 1, -0.5 } },
    { name = "Texture_U_Repeat", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 0, 1, 0 } },
    { name = "Width", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 0.3, 1, 0.2 } },
    { name = "Colour", type = "VARTYPE_ARRAY_TIMECOLOUR",
      value = { entry_00 = { 0, 255, 60, 40, 255 }, entry_01 = { 1, 255, 30, 20, 0 } } },
    { name = "LineDistance", type = "VARTYPE_FLOAT", value = 300 },
    { name = "Lighting", type = "VARTYPE_INT", value = 1 },
    { name = "LOD", type = "VARTYPE_INT", value = 7 },
    { name = "Shader", type = "VARTYPE_STRING", value = "fxshader_additive" },
    { name = "tex0", type = "VARTYPE_STRING", value = "fx_glow.dds" },
}
