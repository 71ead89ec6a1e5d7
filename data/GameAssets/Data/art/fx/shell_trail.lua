-- A bright streak behind a flying shell: the ribbon keeps half a second of the path, 0.6 m wide
-- at the shell and narrowing as its points age (the width runs over the trail's 4 seconds, so
-- the half-second tail is about 0.54 m), runs from a hot yellow at the shell to a transparent
-- orange at its tail and fades over the last fifth of its 4 seconds. Drawn as a line beyond
-- 300 m.
effect = {
    class = "FXTrailType",
    { name = "Duration", type = "VARTYPE_FLOAT", value = 4 },
    { name = "Length", type = "VARTYPE_FLOAT", value = 0.5 },
    { name = "LengthEpsilon", type = "VARTYPE_FLOAT", value = 0.1 },
    { name = "FadeOutTime", type = "VARTYPE_FLOAT", value = 0.8 },
    { name = "Detail", type = "VARTYPE_FLOAT", value = 0.1 },
    { name = "Billboard", type = "VARTYPE_INT", value = 3 },
    { name = "LineDistance", type = "VARTYPE_FLOAT", value = 300 },
    { name = "FrameWidth", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 0.6, 1, 0.1 } },
    { name = "Colour", type = "VARTYPE_ARRAY_TIMECOLOUR",
      value = { entry_00 = { 0, 255, 240, 170, 255 }, entry_01 = { 1, 255, 140, 40, 0 } } },
    { name = "LOD", type = "VARTYPE_INT", value = 7 },
    { name = "Shader", type = "VARTYPE_STRING", value = "fxshader_additive" },
    { name = "tex0", type = "VARTYPE_STRING", value = "fx_glow.dds" },
}
