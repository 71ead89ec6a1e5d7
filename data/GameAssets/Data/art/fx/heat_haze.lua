-- Heat haze over a fire or an engine: a square that bends the picture behind it, growing from
-- 1 to 3 m while it rises half a metre and fades out, for about 4 seconds; the noise animation
-- runs twice over its life.
effect = {
    class = "FXDisplacementType",
    { name = "Duration", type = "VARTYPE_FLOAT", value = 4 },
    { name = "DurationEpsilon", type = "VARTYPE_FLOAT", value = 0.1 },
    { name = "RadiusEpsilon", type = "VARTYPE_FLOAT", value = 0.2 },
    { name = "Radius", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 1, 1, 3 } },
    { name = "Offset", type = "VARTYPE_ARRAY_TIMEVECTOR3",
      value = { entry_00 = { 0, 0, 0, 0 }, entry_01 = { 1, 0, 0.5, 0 } } },
    { name = "Colour", type = "VARTYPE_ARRAY_TIMECOLOUR",
      value = { entry_00 = { 0, 255, 255, 255, 255 }, entry_01 = { 1, 255, 255, 255, 0 } } },
    { name = "AnimationRate", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 2, 1, 2 } },
    { name = "DepthOffset", type = "VARTYPE_FLOAT", value = -0.5 },
    { name = "LOD", type = "VARTYPE_INT", value = 7 },
}
