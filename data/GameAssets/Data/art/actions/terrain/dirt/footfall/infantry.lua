-- "terrain\dirt\footfall\infantry": an infantry foot fall on dirt.
name = "terrain\\dirt\\footfall\\infantry"
commands = {
    { command = "sound_attach", time = 0,
      args = { { name = "patch", value = "footfall_dirt" }, { name = "marker", value = "" } } },
}
