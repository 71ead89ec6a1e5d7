-- A trail of grey smoke behind a moving emitter: puffs leave at 1 m/s, widen from 0.4 to 1.5 m
-- as they age, drift with a third of the wind, slow under a little drag and fade out over
-- 1.5 seconds; the emitter trails for 3 seconds.
effect = {
    class = "FXStreamerType",
    { name = "Duration", type = "VARTYPE_FLOAT", value = 3 },
    { name = "Length", type = "VARTYPE_FLOAT", value = 1.5 },
    { name = "LengthEpsilon", type = "VARTYPE_FLOAT", value = 0.1 },
    { name = "Speed", type = "VARTYPE_FLOAT", value = 1 },
    { name = "Drag", type = "VARTYPE_FLOAT", value = 0.2 },
    { name = "Wind", type = "VARTYPE_FLOAT", value = 0.3 },
    { name = "Detail", type = "VARTYPE_FLOAT", value = 0.1 },
    { name = "Billboard", type = "VARTYPE_INT", value = 3 },
    { name = "FrameWidth", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 0.4, 1, 1.5 } },
    { name = "Colour", type = "VARTYPE_ARRAY_TIMECOLOUR",
      value = { entry_00 = { 0, 110, 110, 110, 200 }, entry_01 = { 1, 150, 150, 150, 0 } } },
    { name = "LOD", type = "VARTYPE_INT", value = 7 },
    { name = "Shader", type = "VARTYPE_STRING", value = "fxshader_alpha" },
    { name = "tex0", type = "VARTYPE_STRING", value = "fx_puff.dds" },
}
