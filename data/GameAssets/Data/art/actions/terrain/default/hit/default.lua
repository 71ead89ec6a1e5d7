-- "terrain\default\hit\default": a weapon hit on a terrain material without its own.
name = "terrain\\default\\hit\\default"
commands = {
    { command = "sound_attach", time = 0,
      args = { { name = "patch", value = "hit_default" }, { name = "marker", value = "" } } },
    { command = "splat_attach_fixed_pos", time = 0 },
}
