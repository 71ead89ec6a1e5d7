-- The physics-world environment of "debris_spray": chunks spin 90 degrees a second about x
-- and 180 about z, each up to half as fast again at random, and fall back on the default
-- environment when no body can be had.
effect = {
    class = "FXPhyWorldEnv",
    { name = "InitSpinRandom", type = "VARTYPE_BOOL", value = false },
    { name = "InitSpinX", type = "VARTYPE_FLOAT", value = 90 },
    { name = "InitSpinY", type = "VARTYPE_FLOAT", value = 0 },
    { name = "InitSpinZ", type = "VARTYPE_FLOAT", value = 180 },
    { name = "InitSpinEpsilonX", type = "VARTYPE_FLOAT", value = 0.5 },
    { name = "InitSpinEpsilonY", type = "VARTYPE_FLOAT", value = 0 },
    { name = "InitSpinEpsilonZ", type = "VARTYPE_FLOAT", value = 0.5 },
    { name = "Fallback_Environment", type = "VARTYPE_STRING", value = "default" },
}
