-- A combo sample naming other samples by reference: the spark and the fallback effect, drawn
-- last-created first, near and middle distances only.
effect = {
    class = "FXComboType",
    { name = "Fx1", type = "VARTYPE_STRING", value = "fxsample_spark" },
    { name = "Fx2", type = "VARTYPE_STRING", value = "badfx_empty" },
    { name = "Invert_Draw_Order", type = "VARTYPE_BOOL", value = 1 },
    { name = "LOD", type = "VARTYPE_INT", value = 6 },
    { name = "Offset", type = "VARTYPE_ARRAY_TIMEVECTOR3",
      value = { entry_00 = { 0, 0, 0, 0 }, entry_01 = { 1, 0, 1.5, 0 } } },
}
