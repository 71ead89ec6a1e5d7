-- "terrain\default\footfall\infantry": an infantry foot fall on a terrain material without its
-- own.
name = "terrain\\default\\footfall\\infantry"
commands = {
    { command = "sound_attach", time = 0,
      args = { { name = "patch", value = "footfall_default" }, { name = "marker", value = "" } } },
}
