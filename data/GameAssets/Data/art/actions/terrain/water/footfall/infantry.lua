-- "terrain\water\footfall\infantry": an infantry foot fall on water.
name = "terrain\\water\\footfall\\infantry"
commands = {
    { command = "sound_attach", time = 0,
      args = { { name = "patch", value = "footfall_water" }, { name = "marker", value = "" } } },
}
