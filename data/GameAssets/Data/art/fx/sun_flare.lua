-- The flare of a low sun: a bright glow on the light, a ring half way to the screen centre and
-- a faint ghost mirrored through it. It fades in over half a second once the sun is seen, out
-- over a quarter when something stands in front of it, and plays until it is stopped.
effect = {
    class = "FXLensFlareType",
    { name = "Fx1", type = "VARTYPE_STRING", value = "sun_flare_glow" },
    { name = "Fx2", type = "VARTYPE_STRING", value = "sun_flare_ring" },
    { name = "FX3", type = "VARTYPE_STRING", value = "sun_flare_ghost" },
    { name = "Duration", type = "VARTYPE_FLOAT", value = 0 },
    { name = "Colour", type = "VARTYPE_ARRAY_TIMECOLOUR",
      value = { entry_00 = { 0, 255, 255, 240, 210 }, entry_01 = { 1, 255, 255, 240, 210 } } },
    { name = "FadeInTime", type = "VARTYPE_FLOAT", value = 0.5 },
    { name = "FadeOutTime", type = "VARTYPE_FLOAT", value = 0.25 },
    { name = "FadeInTimeOpposite", type = "VARTYPE_FLOAT", value = 0.75 },
    { name = "FadeOutTimeOpposite", type = "VARTYPE_FLOAT", value = 0.25 },
    { name = "OcclusionRadius", type = "VARTYPE_FLOAT", value = 2 },
    { name = "DistanceScaleStart", type = "VARTYPE_FLOAT", value = 500 },
    { name = "DistanceScaleRange", type = "VARTYPE_FLOAT", value = 500 },
    { name = "LOD", type = "VARTYPE_INT", value = 7 },
}
