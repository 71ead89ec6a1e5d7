-- "terrain\pond_mud\footfall\infantry": an infantry foot fall on pond_mud.
name = "terrain\\pond_mud\\footfall\\infantry"
commands = {
    { command = "sound_attach", time = 0,
      args = { { name = "patch", value = "footfall_pond_mud" }, { name = "marker", value = "" } } },
}
