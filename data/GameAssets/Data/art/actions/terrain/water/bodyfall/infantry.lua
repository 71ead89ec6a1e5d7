-- "terrain\water\bodyfall\infantry": an infantry body falling into water (no splat).
name = "terrain\\water\\bodyfall\\infantry"
commands = {
    { command = "sound_attach", time = 0,
      args = { { name = "patch", value = "bodyfall_water" }, { name = "marker", value = "" } } },
}
