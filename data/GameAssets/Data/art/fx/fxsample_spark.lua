-- A small combo sample: the fallback effect played once, the group growing from 1 to 2 times
-- its size over 2 seconds.
effect = {
    class = "FXComboType",
    { name = "Fx1", type = "VARTYPE_STRING", value = "badfx_empty" },
    { name = "LOD", type = "VARTYPE_INT", value = 7 },
    { name = "Duration_OffsetScale", type = "VARTYPE_FLOAT", value = 2 },
    { name = "Scale", type = "VARTYPE_ARRAY_TIMEFLOAT", value = { 0, 1, 1, 2 } },
}
