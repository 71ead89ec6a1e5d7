-- The flash of a gun: a warm orange light half a metre above the muzzle, 6 m in radius, three
-- times as bright at first and dying away over a quarter of a second.
effect = {
    class = "FXLightType",
    { name = "Duration", type = "VARTYPE_FLOAT", value = 0.25 },
    { name = "Radius", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 6, 1, 4 } },
    { name = "Attenuation", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 0.1, 1, 0.1 } },
    { name = "Intensity_Multiplier", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 3, 1, 0 } },
    { name = "Colour", type = "VARTYPE_ARRAY_TIMECOLOUR",
      value = { entry_00 = { 0, 255, 200, 120, 255 }, entry_01 = { 1, 255, 140, 60, 255 } } },
    { name = "Offset", type = "VARTYPE_ARRAY_TIMEVECTOR3",
      value = { entry_00 = { 0, 0, 0.5, 0 }, entry_01 = { 1, 0, 0.5, 0 } } },
    { name = "LOD", type = "VARTYPE_INT", value = 7 },
}
