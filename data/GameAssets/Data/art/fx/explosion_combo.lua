-- An explosion on the ground: a burst of embers thrown up and out that fall, bounce and come to
-- rest on the ground, a shock ring spreading over the ground under it, a puff of smoke rising
-- from its centre and the flash lighting the ground around it for a quarter of a second.
effect = {
    class = "FXComboType",
    { name = "Fx1", type = "VARTYPE_STRING", value = "explosion_burst" },
    { name = "Fx2", type = "VARTYPE_STRING", value = "explosion_shock" },
    { name = "Fx3", type = "VARTYPE_STRING", value = "explosion_smoke" },
    { name = "Fx4", type = "VARTYPE_STRING", value = "muzzle_light" },
    { name = "LOD", type = "VARTYPE_INT", value = 7 },
}
