-- "terrain\pond_mud\bodyfall\infantry": an infantry body falling on pond_mud.
name = "terrain\\pond_mud\\bodyfall\\infantry"
commands = {
    { command = "sound_attach", time = 0,
      args = { { name = "patch", value = "bodyfall_pond_mud" }, { name = "marker", value = "" } } },
    { command = "splat_orphan", time = 0.1 },
}
