-- "terrain\default\bodyfall\infantry": an infantry body falling on a terrain material without
-- its own.
name = "terrain\\default\\bodyfall\\infantry"
commands = {
    { command = "sound_attach", time = 0,
      args = { { name = "patch", value = "bodyfall_default" }, { name = "marker", value = "" } } },
    { command = "splat_orphan", time = 0.1 },
}
