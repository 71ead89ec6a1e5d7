-- "terrain\ash\footfall\infantry": an infantry foot fall on ash.
name = "terrain\\ash\\footfall\\infantry"
commands = {
    { command = "sound_attach", time = 0,
      args = { { name = "patch", value = "footfall_ash" }, { name = "marker", value = "" } } },
}
