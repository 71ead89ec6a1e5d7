-- "terrain\road_ash\bodyfall\infantry": an infantry body falling on road_ash.
name = "terrain\\road_ash\\bodyfall\\infantry"
commands = {
    { command = "sound_attach", time = 0,
      args = { { name = "patch", value = "bodyfall_road_ash" }, { name = "marker", value = "" } } },
    { command = "splat_orphan", time = 0.1 },
}
