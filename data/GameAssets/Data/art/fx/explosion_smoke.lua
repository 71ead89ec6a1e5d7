-- The smoke of an explosion: its trail ("explosion_smoke_trail") waits half a second at the
-- centre, then climbs 3.5 m in the next half second and is gone soon after.
effect = {
    class = "FXComboType",
    { name = "Fx1", type = "VARTYPE_STRING", value = "explosion_smoke_trail" },
    { name = "Duration_OffsetScale", type = "VARTYPE_FLOAT", value = 1 },
    { name = "Offset", type = "VARTYPE_ARRAY_TIMEVECTOR3",
      value = { entry_00 = { 0, 0, 0, 0 }, entry_01 = { 0.55, 0, 0, 0 },
                entry_02 = { 1, 0, 3.5, 0 } } },
    { name = "LOD", type = "VARTYPE_INT", value = 7 },
}
