-- A square of light that faces the camera and turns a full turn in the screen over its
-- 2 seconds, growing from 0.5 to 2 m and fading from white.
effect = {
    class = "FXExperimentalRingType",
    { name = "Duration", type = "VARTYPE_FLOAT", value = 2 },
    { name = "DurationEpsilon", type = "VARTYPE_FLOAT", value = 0.1 },
    { name = "RadiusEpsilon", type = "VARTYPE_FLOAT", value = 0.1 },
    { name = "Billboard", type = "VARTYPE_BOOL", value = 1 },
    { name = "Radius", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 0.5, 1, 2 } },
    { name = "Rotation", type = "VARTYPE_ARRAY_TIMEVECTOR3",
      value = { entry_00 = { 0, 0, 0, 0 }, entry_01 = { 1, 0, 0, 6.2831853 } } },
    { name = "Colour", type = "VARTYPE_ARRAY_TIMECOLOUR",
      value = { entry_00 = { 0, 255, 255, 255, 255 }, entry_01 = { 1, 255, 255, 255, 0 } } },
    { name = "LOD", type = "VARTYPE_INT", value = 7 },
    { name = "Shader", type = "VARTYPE_STRING", value = "fxshader_additive" },
    { name = "tex0", type = "VARTYPE_STRING", value = "fx_ring.dds" },
}
