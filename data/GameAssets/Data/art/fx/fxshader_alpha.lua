-- The default shader of the "alpha" blend mode: one texture image (a grid of 1 by 1), no
-- texture of its own until a type's shader names one.
effect = {
    class = "FXShader",
    { name = "TileX", type = "VARTYPE_INT", value = 1 },
    { name = "TileY", type = "VARTYPE_INT", value = 1 },
}
