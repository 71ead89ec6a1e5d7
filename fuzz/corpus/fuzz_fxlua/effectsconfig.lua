FXLODSettings = {
    { settingName = "low", near = 20, far = 40, objectLimit = 256, renderLimit = 128, maxLOD = 1 },
    { settingName = "ultra", near = 60, far = 120, objectLimit = 2048, renderLimit = 1024, maxLOD = 4 },
}
effect = {
    class = "FXComboType",
    { name = "Fx1", type = "VARTYPE_STRING", value = "anything" },
    { name = "Scale", type = "VARTYPE_VARYING_FLOAT", key_num = 3, mode = 2,
      time_array = { 0, 128, 255 }, knot_array = { 1, 2, 3 } },
    { name = "TileX", type = "VARTYPE_INT", value = 4 },
}
