-- "terrain\default\footfall\default": the foot fall on a terrain material without its own.
name = "terrain\\default\\footfall\\default"
commands = {
    { command = "sound_attach", time = 0,
      args = { { name = "patch", value = "footfall_default" }, { name = "marker", value = "" } } },
}
