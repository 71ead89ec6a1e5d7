-- The ghost of "sun_flare", mirrored through the screen centre, drawn with the opposite level.
effect = {
    class = "FXLensFlareComponent",
    { name = "Offset", type = "VARTYPE_FLOAT", value = -0.6 },
    { name = "Scale", type = "VARTYPE_FLOAT", value = 0.05 },
    { name = "Rotation", type = "VARTYPE_FLOAT", value = 2 },
    { name = "Shader", type = "VARTYPE_STRING", value = "fxshader_alpha" },
    { name = "tex0", type = "VARTYPE_STRING", value = "fx_glow.dds" },
}
