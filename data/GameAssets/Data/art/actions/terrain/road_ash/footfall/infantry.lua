-- "terrain\road_ash\footfall\infantry": an infantry foot fall on road_ash.
name = "terrain\\road_ash\\footfall\\infantry"
commands = {
    { command = "sound_attach", time = 0,
      args = { { name = "patch", value = "footfall_road_ash" }, { name = "marker", value = "" } } },
}
