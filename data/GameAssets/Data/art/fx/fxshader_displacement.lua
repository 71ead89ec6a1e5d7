-- The shader of the heat-haze pass: the displacement shader class, one texture image (a grid
-- of 1 by 1); the pass gives it the frame copy and the noise texture.
effect = {
    class = "FXDisplacementShader",
    { name = "TileX", type = "VARTYPE_INT", value = 1 },
    { name = "TileY", type = "VARTYPE_INT", value = 1 },
}
