-- "terrain\dirt\bodyfall\infantry": an infantry body falling on dirt.
name = "terrain\\dirt\\bodyfall\\infantry"
commands = {
    { command = "sound_attach", time = 0,
      args = { { name = "patch", value = "bodyfall_dirt" }, { name = "marker", value = "" } } },
    { command = "splat_orphan", time = 0.1 },
}
