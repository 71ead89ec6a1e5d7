-- "terrain\ridge_rock\bodyfall\infantry": an infantry body falling on ridge_rock.
name = "terrain\\ridge_rock\\bodyfall\\infantry"
commands = {
    { command = "sound_attach", time = 0,
      args = { { name = "patch", value = "bodyfall_ridge_rock" }, { name = "marker", value = "" } } },
    { command = "splat_orphan", time = 0.1 },
}
