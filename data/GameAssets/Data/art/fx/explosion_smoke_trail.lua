-- The trail of an explosion's smoke: dark grey puffs left behind the rising emitter, widening
-- from 0.5 to 1.6 m and fading over three tenths of a second; the emitter trails for one
-- second. The streamer of "explosion_smoke".
effect = {
    class = "FXStreamerType",
    { name = "Duration", type = "VARTYPE_FLOAT", value = 1 },
    { name = "Length", type = "VARTYPE_FLOAT", value = 0.3 },
    { name = "Speed", type = "VARTYPE_FLOAT", value = 1 },
    { name = "Drag", type = "VARTYPE_FLOAT", value = 0.3 },
    { name = "Wind", type = "VARTYPE_FLOAT", value = 0.3 },
    { name = "Detail", type = "VARTYPE_FLOAT", value = 0.1 },
    { name = "Billboard", type = "VARTYPE_INT", value = 3 },
    { name = "FrameWidth", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 0.5, 1, 1.6 } },
    { name = "Colour", type = "VARTYPE_ARRAY_TIMECOLOUR",
      value = { entry_00 = { 0, 90, 85, 80, 220 }, entry_01 = { 1, 130, 125, 120, 0 } } },
    { name = "LOD", type = "VARTYPE_INT", value = 7 },
    { name = "Shader", type = "VARTYPE_STRING", value = "fxshader_alpha" },
    { name = "tex0", type = "VARTYPE_STRING", value = "fx_puff.dds" },
}
