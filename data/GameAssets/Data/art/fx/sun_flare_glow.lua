-- The glow of "sun_flare" on the light itself.
effect = {
    class = "FXLensFlareComponent",
    { name = "Offset", type = "VARTYPE_FLOAT", value = 1 },
    { name = "Scale", type = "VARTYPE_FLOAT", value = 0.2 },
    { name = "Rotation", type = "VARTYPE_FLOAT", value = 0 },
    { name = "Shader", type = "VARTYPE_STRING", value = "fxshader_additive" },
    { name = "tex0", type = "VARTYPE_STRING", value = "fx_glow.dds" },
}
