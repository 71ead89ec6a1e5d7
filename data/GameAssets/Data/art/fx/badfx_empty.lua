-- The fallback effect, loaded in place of an effect type whose file is missing: a combo with
-- no sub-effects, whose object finishes at once.
effect = {
    class = "FXComboType",
    { name = "LOD", type = "VARTYPE_INT", value = 7 },
}
