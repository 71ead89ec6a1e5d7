-- "terrain\ash\bodyfall\infantry": an infantry body falling on ash.
name = "terrain\\ash\\bodyfall\\infantry"
commands = {
    { command = "sound_attach", time = 0,
      args = { { name = "patch", value = "bodyfall_ash" }, { name = "marker", value = "" } } },
    { command = "splat_orphan", time = 0.1 },
}
