-- The ring of "sun_flare", half way from the light to the screen centre; it turns once as the
-- flare line goes round.
effect = {
    class = "FXLensFlareComponent",
    { name = "Offset", type = "VARTYPE_FLOAT", value = 0.5 },
    { name = "Scale", type = "VARTYPE_FLOAT", value = 0.08 },
    { name = "Rotation", type = "VARTYPE_FLOAT", value = 1 },
    { name = "Shader", type = "VARTYPE_STRING", value = "fxshader_additive" },
    { name = "tex0", type = "VARTYPE_STRING", value = "fx_ring.dds" },
}
