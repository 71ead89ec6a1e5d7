-- "terrain\ridge_rock\footfall\infantry": an infantry foot fall on ridge_rock.
name = "terrain\\ridge_rock\\footfall\\infantry"
commands = {
    { command = "sound_attach", time = 0,
      args = { { name = "patch", value = "footfall_ridge_rock" }, { name = "marker", value = "" } } },
}
